#pragma once
// INI text of the option classes: both kinds of options keep their keys under "<section>.<key>" in a property tree
// and read and write it as INI text through these helpers.

#include <boost/property_tree/ptree.hpp>

#include <string>

namespace Velt::Options {

// The tree path of one key in a section; only '.' separates, so a key may hold any other character.
boost::property_tree::ptree::path_type IniKeyPath(const std::string& section, const std::string& key);

// Parses INI text into tree; false (tree as it was) when the text does not parse.
bool ParseIniText(const std::string& text, boost::property_tree::ptree& tree);

// Writes tree as INI text into out; out is left as it was on failure.
void WriteIniText(const boost::property_tree::ptree& tree, std::string& out);

} // namespace Velt::Options
