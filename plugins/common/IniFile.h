#pragma once
// INI files as the plug-ins read them: the property-tree INI reader (sections in brackets, key=value lines, ";"
// comments, blanks around keys and values trimmed), looked up as section.key.

#include <boost/property_tree/ptree.hpp>

#include <string>
#include <utility>
#include <vector>

namespace Velt::PluginSystem {

class CIniFile {
public:
    // Reads the file; a missing or malformed file raises std::runtime_error with the reader's text.
    explicit CIniFile(const std::string& path);

    const boost::property_tree::ptree& GetTree() const { return m_Tree; }
    bool HasSection(const std::string& section) const;
    // Every key of the section with its value, in file order; an absent section gives an empty list.
    void GetSection(const std::string& section, std::vector<std::pair<std::string, std::string>>& out) const;
    // Every entry of the section as "key=value", in file order.
    std::vector<std::string> GetSectionLines(const std::string& section) const;

private:
    boost::property_tree::ptree m_Tree;
};

// The value of section.key; the empty text when the key is missing or not a plain value. Never throws.
std::string GetIniString(const std::string& key, const boost::property_tree::ptree& tree, const std::string& section);

// Splits the text at the first separator: false (both outputs empty) when there is none; otherwise before is the
// text up to it, and after the rest, from behind the separator when skipSeparator is set, else from it on.
bool SplitAtSeparator(const std::string& text, const std::string& separator, bool skipSeparator, std::string& before,
                      std::string& after);

} // namespace Velt::PluginSystem
