#include "plugins/kernel/InputPluginRegistry.h"

#include "model/FileSearch.h"
#include "plugins/kernel/PluginRevision.h"

#include <filesystem>
#include <stdexcept>

namespace Velt::PluginSystem {

CInputPluginRegistry::CInputPluginRegistry()
    : m_Revision(RevisionFromMark(kRevisionMark)), m_RevisionMark(kRevisionMark) {}

CInputPluginRegistry::~CInputPluginRegistry() = default;

void CInputPluginRegistry::Register(std::unique_ptr<CHolterManager> reader) {
    if (!reader)
        return;
    std::shared_ptr<CHolterManager> stored(std::move(reader));
    m_Readers[stored->GetFormatName()] = stored;
    Registered(stored.get());
}

void CInputPluginRegistry::GetExtensions(std::list<std::string>& out) const {
    out.clear();
    for (const auto& entry : m_Readers)
        out.push_back(entry.second->GetFileExtension());
}

void CInputPluginRegistry::GetFormatNames(std::list<std::string>& out) const {
    out.clear();
    for (const auto& entry : m_Readers)
        out.push_back(entry.second->GetFormatName());
}

std::unique_ptr<CHolter> CInputPluginRegistry::Open(const std::string& path) {
    CheckFilePath(path, false);
    // No reader is asked about a pipe or a device: testing it would wait for a writer or read without end.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw std::runtime_error("File '" + path + "' is not a regular file.");
    for (const auto& entry : m_Readers) {
        if (!entry.second->CanRead(path))
            continue;
        std::unique_ptr<CHolter> holter = entry.second->Open(path);
        // Readers add annotations in file order; every page expects them in time order.
        if (holter)
            holter->GetAnnotationSet().SortByTime();
        return holter;
    }
    throw std::runtime_error("Unsupported file: " + path);
}

} // namespace Velt::PluginSystem
