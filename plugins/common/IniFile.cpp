#include "plugins/common/IniFile.h"

#include <boost/property_tree/ini_parser.hpp>

#include <stdexcept>

namespace pt = boost::property_tree;

namespace Velt::PluginSystem {

CIniFile::CIniFile(const std::string& path) {
    try {
        pt::ini_parser::read_ini(path, m_Tree);
    } catch (const pt::ini_parser_error& e) {
        throw std::runtime_error(e.what());
    }
}

bool CIniFile::HasSection(const std::string& section) const {
    const auto child = m_Tree.get_child_optional(pt::ptree::path_type(section, '\0'));
    return child.has_value();
}

void CIniFile::GetSection(const std::string& section, std::vector<std::pair<std::string, std::string>>& out) const {
    out.clear();
    const auto child = m_Tree.get_child_optional(pt::ptree::path_type(section, '\0'));
    if (!child)
        return;
    for (const auto& [key, value] : *child)
        out.emplace_back(key, value.get_value<std::string>());
}

std::vector<std::string> CIniFile::GetSectionLines(const std::string& section) const {
    std::vector<std::pair<std::string, std::string>> entries;
    GetSection(section, entries);
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    for (const auto& [key, value] : entries)
        lines.push_back(key + "=" + value);
    return lines;
}

std::string GetIniString(const std::string& key, const pt::ptree& tree, const std::string& section) {
    try {
        // Sections and keys are taken whole, so a "." inside a name does not make a deeper path.
        const auto sectionTree = tree.get_child_optional(pt::ptree::path_type(section, '\0'));
        if (!sectionTree)
            return {};
        const auto value = sectionTree->get_optional<std::string>(pt::ptree::path_type(key, '\0'));
        return value ? *value : std::string();
    } catch (...) {
        return {};
    }
}

bool SplitAtSeparator(const std::string& text, const std::string& separator, bool skipSeparator, std::string& before,
                      std::string& after) {
    before.clear();
    after.clear();
    const std::size_t at = separator.empty() ? std::string::npos : text.find(separator);
    if (at == std::string::npos)
        return false;
    before = text.substr(0, at);
    after = text.substr(skipSeparator ? at + separator.size() : at);
    return true;
}

} // namespace Velt::PluginSystem
