#pragma once
// An INI file read whole into memory (sections as children of the root, keys as children of their section).

#include <boost/property_tree/ptree.hpp>

#include <string>

namespace Velt {

class CIniFile {
public:
    // Reads the file; an unreadable or malformed file raises boost::property_tree::ini_parser::ini_parser_error.
    explicit CIniFile(const std::string& path);
    // The value of section.key; the empty text when absent or on any error. Never throws.
    std::string GetValue(const std::string& key, const std::string& section) const;
    const boost::property_tree::ptree& GetTree() const { return m_Tree; }

private:
    boost::property_tree::ptree m_Tree;
};

} // namespace Velt
