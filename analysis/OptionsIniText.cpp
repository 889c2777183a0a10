#include "analysis/OptionsIniText.h"

#include <boost/format.hpp>
#include <boost/property_tree/ini_parser.hpp>

#include <sstream>

namespace Velt::Options {

boost::property_tree::ptree::path_type IniKeyPath(const std::string& section, const std::string& key) {
    return boost::property_tree::ptree::path_type((boost::format("%s.%s") % section % key).str(), '.');
}

bool ParseIniText(const std::string& text, boost::property_tree::ptree& tree) {
    try {
        boost::property_tree::ptree parsed;
        std::istringstream stream(text);
        boost::property_tree::ini_parser::read_ini(stream, parsed);
        tree.swap(parsed);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void WriteIniText(const boost::property_tree::ptree& tree, std::string& out) {
    try {
        std::ostringstream stream;
        boost::property_tree::ini_parser::write_ini(stream, tree);
        out = stream.str();
    } catch (const std::exception&) {
    }
}

} // namespace Velt::Options
