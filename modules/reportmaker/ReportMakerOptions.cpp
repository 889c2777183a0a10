#include "modules/reportmaker/ReportMakerOptions.h"

#include "model/IniFile.h"
#include "platform/os/PartialFile.h"

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Velt::ReportMaker {

namespace pt = boost::property_tree;

namespace {

// Whole decimal text (blanks around allowed); anything else is an error that ends the load.
long ParseInteger(const std::string& text) {
    std::size_t used = 0;
    const long value = std::stol(text, &used);
    while (used < text.size() && (text[used] == ' ' || text[used] == '\t' || text[used] == '\r'))
        ++used;
    if (used != text.size())
        throw std::invalid_argument("not a number: " + text);
    return value;
}

struct SBoolKey {
    const char* key;
    bool CReportMakerOptions::*field;
};

} // namespace

bool CompareModuleNames(const std::string& a, const std::string& b) {
    if (a == b)
        return false;
    auto rank = [](const std::string& name) {
        return name == "Table" ? 1 : name == "Strip Editor" ? 2 : name == "Templates" ? 3 : 0;
    };
    const int ra = rank(a), rb = rank(b);
    if (ra == 0 && rb == 0)
        return a < b;
    if (ra == 0 || rb == 0)
        return ra != 0;
    return ra < rb;
}

bool LoadReportOptions(const std::string& path, CReportMakerOptions& o, std::vector<ReportItem>& items) {
    o.PlotOptions.Defaults();
    o.showRRAvrPlot = o.showRhythmsPlot = o.PageSizeA4 = true;
    o.Language = 9;
    o.InitialDirectory = "C:";
    o.FullDisclosure = 0;
    o.MultidayMode = false;
    o.AfibList = o.PauseList = o.VTList = o.SVTList = o.VRunList = o.SRunList = false;
    try {
        if (path.empty())
            return false;
        const CIniFile ini(path);
        auto text = [&](const char* section, const std::string& key) { return ini.GetValue(key, section); };
        auto flag = [&](const char* key, bool& field) {
            const std::string value = text("Options", key);
            if (!value.empty())
                field = ParseInteger(value) != 0;
        };
        flag("showRRAvrPlot", o.showRRAvrPlot);
        flag("PageSizeA4", o.PageSizeA4);
        flag("showExtrema", o.PlotOptions.showExtrema);
        flag("showDev", o.PlotOptions.showDev);
        flag("showRhythmsPlot", o.showRhythmsPlot);
        flag("showAllRhythms", o.PlotOptions.showAllRhythms);
        if (const std::string value = text("Options", "RRWindow"); !value.empty())
            o.PlotOptions.RRWindow = static_cast<int>(ParseInteger(value));
        if (const std::string value = text("Options", "InitialDirectory"); !value.empty())
            o.InitialDirectory = value;
        if (const std::string value = text("Options", "FullDisclosure"); !value.empty()) {
            const long leads = ParseInteger(value);
            if (leads >= 1 && leads <= 3)
                o.FullDisclosure = static_cast<int>(leads);
        }
        flag("AfibList", o.AfibList);
        flag("PauseList", o.PauseList);
        flag("VTList", o.VTList);
        flag("SVTList", o.SVTList);
        flag("VRunList", o.VRunList);
        flag("SRunList", o.SRunList);
        for (ReportItem& item : items)
            if (const std::string value = text("Options", item.ModuleName); !value.empty())
                item.Selected = ParseInteger(value) != 0;
        o.CenterID = text("Params", "CenterID");
        if (const std::string value = text("Params", "Language"); !value.empty()) {
            const long index = ParseInteger(value);
            if (index >= 0 && index < long(std::size(kReportLanguages)))
                o.Language = kReportLanguages[index];
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool SaveReportOptions(const std::string& path, const CReportMakerOptions& o, const std::vector<ReportItem>& items) {
    pt::ptree tree;
    auto put = [&](const char* section, const std::string& key, const std::string& value) {
        tree.put(pt::ptree::path_type(std::string(section) + "." + key, '.'), value);
    };
    auto flag = [&](const char* key, bool value) { put("Options", key, value ? "1" : "0"); };
    flag("showRRAvrPlot", o.showRRAvrPlot);
    flag("PageSizeA4", o.PageSizeA4);
    flag("showExtrema", o.PlotOptions.showExtrema);
    flag("showDev", o.PlotOptions.showDev);
    flag("showRhythmsPlot", o.showRhythmsPlot);
    flag("showAllRhythms", o.PlotOptions.showAllRhythms);
    put("Options", "RRWindow", std::to_string(o.PlotOptions.RRWindow));
    put("Options", "InitialDirectory", o.InitialDirectory);
    flag("AfibList", o.AfibList);
    flag("PauseList", o.PauseList);
    flag("VTList", o.VTList);
    flag("SVTList", o.SVTList);
    flag("VRunList", o.VRunList);
    flag("SRunList", o.SRunList);
    for (const ReportItem& item : items)
        flag(item.ModuleName.c_str(), item.Selected);
    put("Params", "CenterID", o.CenterID);
    for (std::size_t i = 0; i < std::size(kReportLanguages); ++i)
        if (kReportLanguages[i] == o.Language)
            put("Params", "Language", std::to_string(i));
    // Written whole beside the file first, so that a failure never leaves half a file.
    try {
        std::ostringstream text;
        pt::write_ini(text, tree);
        CPartialFile partial(std::filesystem::path(path), kSharedFileMode);
        partial.Write(text.str());
        partial.Commit();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace Velt::ReportMaker
