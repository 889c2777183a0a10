#include "model/IniFile.h"

#include "model/TextFormat.h"

#include <boost/property_tree/ini_parser.hpp>

namespace Velt {

CIniFile::CIniFile(const std::string& path) {
    boost::property_tree::ini_parser::read_ini(path, m_Tree);
}

std::string CIniFile::GetValue(const std::string& key, const std::string& section) const {
    try {
        const std::string path = FormatText("%s.%s", section.c_str(), key.c_str());
        return m_Tree.get<std::string>(boost::property_tree::ptree::path_type(path, '.'), std::string());
    } catch (...) {
        return std::string();
    }
}

} // namespace Velt
