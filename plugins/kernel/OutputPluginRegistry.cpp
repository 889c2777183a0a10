#include "plugins/kernel/OutputPluginRegistry.h"

#include "plugins/kernel/PluginRevision.h"

#include <stdexcept>

namespace Velt::PluginSystem {

COutputPluginRegistry::COutputPluginRegistry()
    : m_RevisionMark(kRevisionMark), m_Revision(RevisionFromMark(kRevisionMark)) {}

COutputPluginRegistry::~COutputPluginRegistry() = default;

void COutputPluginRegistry::Register(CHolterOutPutInterface* writer) {
    if (!writer)
        return;
    m_Writers[writer->GetName()] = writer;
    Registered(writer->GetName());
}

void COutputPluginRegistry::GetNames(std::list<std::string>& out) const {
    out.clear();
    for (const auto& entry : m_Writers)
        out.push_back(entry.first);
}

CHolterOutPutInterface* COutputPluginRegistry::Find(const std::string& name) const {
    auto it = m_Writers.find(name);
    return it == m_Writers.end() ? nullptr : it->second;
}

void COutputPluginRegistry::Save(CHolter* holter, const std::string& name, const std::string& path) {
    CHolterOutPutInterface* writer = Find(name);
    if (!writer)
        throw std::runtime_error("Output format " + name + " is not supported");
    writer->Save(holter, path);
}

} // namespace Velt::PluginSystem
