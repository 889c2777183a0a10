#include "model/editing/DataEditingOptions.h"

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <charconv>
#include <sstream>

namespace Velt::Editing {

void ApplyHRComputationOption(CDataEditingOptions& options, const std::string& text) {
    try {
        boost::property_tree::ptree tree;
        std::istringstream stream(text);
        boost::property_tree::read_ini(stream, tree);
        const auto section = tree.find("OPTIONS");
        if (section == tree.not_found())
            return;
        for (const auto& key : section->second) {
            if (key.first != "useVbeatsForHR")
                continue;
            const std::string value = key.second.data();
            int v = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), v);
            if (error != std::errc() || end != value.data() + value.size())
                return;
            options.m_bAnnotationsExcludeVBeats = v;
            if (v == options.bExcludeVBeatsFromHRComputationFromSettings)
                options.m_bExcludeVBeats = v;
            return;
        }
    } catch (const std::exception&) {
        // A text that is not INI leaves the options as they are.
    }
}

} // namespace Velt::Editing
