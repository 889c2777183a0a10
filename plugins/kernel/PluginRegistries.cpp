#include "plugins/kernel/PluginRegistries.h"

#include "plugins/kernel/MeasureRanges.h"

#include <filesystem>
#include <system_error>

namespace Velt::PluginSystem {

CSharedObjectRegistry::~CSharedObjectRegistry() {
    for (const auto& file : m_Files) {
        std::error_code error;
        std::filesystem::remove(file, error); // a file already gone or locked is no reason to fail at shut-down
    }
}

CValidationRegistry::CValidationRegistry()
    : m_Revision(RevisionFromMark(kRevisionMark)), m_RevisionMark(kRevisionMark) {
    m_Validation.m_Levels = ValidationLevels();
}

} // namespace Velt::PluginSystem
