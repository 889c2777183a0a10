#include "plugins/ishne/ISHNEHolterManager.h"

#include "plugins/ishne/ISHNEHolter.h"
#include "plugins/ishne/IshneHeader.h"

namespace Velt {

bool CISHNEHolterManager::CanRead(const std::string& path) {
    return Ishne::IsIshneFile(path);
}

std::unique_ptr<CHolter> CISHNEHolterManager::Open(const std::string& path) {
    return std::make_unique<CISHNEHolter>(path, m_LibraryPath);
}

} // namespace Velt
