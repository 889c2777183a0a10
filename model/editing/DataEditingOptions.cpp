#include "model/editing/DataEditingOptions.h"

#include "model/IniFile.h"

#include <charconv>

namespace Velt::Editing {

void ApplyHRComputationOption(CDataEditingOptions& options, const std::string& text) {
    // A text that is not INI, or holds no such key, leaves the options as they are.
    boost::property_tree::ptree tree;
    if (!ParseIniText(text, tree))
        return;
    const std::string value = GetIniString("useVbeatsForHR", tree, "OPTIONS");
    int v = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (error != std::errc() || end != value.data() + value.size())
        return;
    options.m_bAnnotationsExcludeVBeats = v;
    if (v == options.bExcludeVBeatsFromHRComputationFromSettings)
        options.m_bExcludeVBeats = v;
}

} // namespace Velt::Editing
