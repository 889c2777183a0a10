/*
 * Builds one report page: its title, its ECG areas, its two rows of text boxes and the percentage
 * of the page body that each band gets. A page comes from a built-in type, from the viewer's
 * current options or from a Page element of a template. The template route starts from a built-in
 * layout, or from an almost empty one for RTS_CUSTOM, lets the element override it, and checks
 * widths and heights last, when all overrides are in.
 */
#include "graphics/ecgreport/ReportPage.h"

#include <boost/algorithm/string/predicate.hpp>

#include <stdexcept>

namespace Velt::Graphics {

namespace {

const char* const kTypeMissing =
    "Type attribute value into Page tag not valid ( RTS_ECG3x4, RTS_ECG3x4_AND_ONELONG, RTS_ECG6x2, "
    "RTS_ECG6x2_AND_ONELONG, RTS_ECG12x1, RTS_REPRESENTATIVE_BEAT, RTS_REPBEAT_SUPERIMPOSED, "
    "RTS_REPRESENTATIVE_BEAT_3x4, RTS_SINGLE_LEAD_30, RTS_SINGLE_LEAD_60, RTS_CUSTOM).";
const char* const kTypeUnknown =
    "Standard attribute value into Page tag not valid ( RTS_ECG3x4, RTS_ECG3x4_AND_ONELONG, RTS_ECG6x2, "
    "RTS_ECG6x2_AND_ONELONG, RTS_ECG12x1, RTS_REPRESENTATIVE_BEAT, RTS_REPBEAT_SUPERIMPOSED, "
    "RTS_REPRESENTATIVE_BEAT_3x4, RTS_SINGLE_LEAD_30, RTS_SINGLE_LEAD_60,RTS_ANNOTATIONS_TEXT).";
const char* const kHeightsTooLarge = "UpperCategories_HeightPercentage, LowerCategories_HeightPercentage, "
                                     "UpperECG_HeightPercentage and LowerECG_HeightPercentage sum exceeded 100%";
const char* const kHeightsNegative = "UpperCategories_HeightPercentage, LowerCategories_HeightPercentage, "
                                     "UpperECG_HeightPercentage and LowerECG_HeightPercentage must not be negative";

// Replaces the row rather than adding to it: an element without Category children leaves it empty,
// and children of other names are passed over.
void ReadCategories(const CXmlElement& element, std::vector<CCategory>& boxes) {
    boxes.clear();
    for (const CXmlElement* child = element.first_node(); child; child = child->next_sibling())
        if (HasName(*child, "Category")) {
            CCategory box(CTS_NONE, 0, "---");
            box.LoadFromXML(*child);
            boxes.push_back(box);
        }
}

// Summed in 64 bits, so that large widths from a template cannot overflow and slip under the limit
// of 100.
long long WidthSum(const std::vector<CCategory>& boxes) {
    long long sum = 0;
    for (const CCategory& box : boxes)
        sum += box.PercentDimension();
    return sum;
}

} // namespace

CReportPage::CReportPage(REPORT_TYPES type) {
    Defaults(type);
}

// Does not go through Defaults, so both box rows stay empty with height 0 and the ECG areas share
// the whole page body.
CReportPage::CReportPage(CECGViewOptions& options) : Title("ECG Report") {
    if (!options.bRhythmActive) {
        Title = "Representative Beat Report";
        // With DrawData off, printing takes a derived ECG in place of the recorded one.
        DrawData = false;
    }
    // The viewer has no calibration-pulse switch of its own for printing: the page prints one.
    PrintCalPulse = true;
    UpperECG.Init(options);
    // The two styles with a long lead split the body 80 to 20 and set up the lower area. The
    // others give 100 to the upper area and leave the lower one as its member initialiser made it.
    // A style outside -4 to -1 prints as 12 x 1.
    switch (options.ActiveViewOptions()->ViewStyle) {
    case -4:
        UpperECGHP = 80, LowerECGHP = 20, Type = RTS_ECG6x2_AND_ONELONG;
        LowerECG.Init(options);
        break;
    case -3:
        UpperECGHP = 100, Type = RTS_ECG6x2;
        break;
    case -2:
        UpperECGHP = 80, LowerECGHP = 20, Type = RTS_ECG3x4_AND_ONELONG;
        LowerECG.Init(options);
        break;
    case -1:
        UpperECGHP = 100, Type = RTS_ECG3x4;
        break;
    default:
        UpperECGHP = 100, Type = RTS_ECG12x1;
        break;
    }
}

// The table is indexed by type - 1, so its order must follow the numeric values of REPORT_TYPES: 4
// gives "6 x 2 + long Lead", while 0 and 12 give "Unknown". A new label needs the upper bound
// raised with it.
const char* CReportPage::DefaultLabel(int type) {
    static const char* const labels[] = {"3 x 4",
                                         "3 x 4 + long Lead",
                                         "6 x 2",
                                         "6 x 2 + long Lead",
                                         "12 x 1",
                                         "Representative Beat",
                                         "Single lead Report: 30 seconds",
                                         "Single lead Report: 60 seconds",
                                         "Annotations Text Report",
                                         "Representative Beat Superimposed",
                                         "Representative Beat 3 x 4"};
    return type >= 1 && type <= 11 ? labels[type - 1] : "Unknown";
}

// Sets every member of the page, so it can be called again on a used one. In each case the four
// heights add up to 100, for example 22 + 0 + 58 + 20 with a long lead and 22 + 0 + 39 + 39 for
// the representative beat.
void CReportPage::Defaults(REPORT_TYPES type) {
    Type = type;
    UpperCategoriesHP = 22;
    LowerCategoriesHP = 0;
    UpperCategories.clear();
    LowerCategories.clear();
    UpperCategories.emplace_back(CTS_STUDY_VISIT_DATA, 20, "---");
    UpperCategories.emplace_back(CTS_SUBJECT_DATA, 20, "---");
    DrawData = true;
    PrintCalPulse = true;
    Title = "ECG Report";
    // Completes the upper row: the two boxes of width 20 already there plus 20 and 40 make the
    // full 100.
    auto measurements = [this](CATEGORY_TYPES kind) {
        UpperCategories.emplace_back(kind, 20, "---");
        UpperCategories.emplace_back(CTS_ECG_INTERPRETATIONS, 40, "---");
    };
    switch (type) {
    case RTS_ECG3x4_AND_ONELONG:
    case RTS_ECG6x2_AND_ONELONG:
        measurements(CTS_ECG_MEASUREMENTS_RH);
        UpperECGHP = 58, LowerECGHP = 20;
        break;
    case RTS_REPRESENTATIVE_BEAT:
        measurements(CTS_ECG_MEASUREMENTS_RB);
        UpperECGHP = 39, LowerECGHP = 39;
        DrawData = false;
        Title = "Representative Beat Report";
        break;
    case RTS_ANNOTATIONS_TEXT:
        // Drops the two boxes added above, as this page consists of one full-width box in the
        // lower row.
        UpperCategories.clear();
        LowerCategories.emplace_back(CTS_ECG_ANNOTATIONS, 100, "---");
        UpperECGHP = 0, LowerECGHP = 0;
        UpperCategoriesHP = 0, LowerCategoriesHP = 100;
        PrintCalPulse = false;
        Title = "Annotations Text Report";
        break;
    case RTS_REPBEAT_SUPERIMPOSED:
    case RTS_REPRESENTATIVE_BEAT_3x4:
        measurements(CTS_ECG_MEASUREMENTS_RB);
        UpperECGHP = 78, LowerECGHP = 0;
        DrawData = false;
        Title = type == RTS_REPBEAT_SUPERIMPOSED ? "Representative Beat Superimposed Report"
                                                 : "Representative Beat 3x4 Report";
        break;
    // Also serves RTS_NONE, the single lead types and RTS_CUSTOM, so a page built without a type
    // still has a complete layout.
    default:
        measurements(CTS_ECG_MEASUREMENTS_RH);
        UpperECGHP = 78, LowerECGHP = 0;
        break;
    }
    UpperECG.Init(type);
    LowerECG.Init(type);
}

// Throws runtime_error on a bad template and does not roll back: the page may by then be partly
// overwritten, so callers should load into a page they can discard.
void CReportPage::LoadFromXML(const CXmlElement& element) {
    std::string type;
    LoadFieldFromXML(element, "<xmlattr>.Type", type);
    if (type.empty())
        throw std::runtime_error(kTypeMissing);
    using boost::algorithm::iequals;
    // These names match in any case. The three compared one by one below must be written exactly.
    static const std::pair<const char*, REPORT_TYPES> anyCase[] = {
        {"RTS_ECG3x4_AND_ONELONG", RTS_ECG3x4_AND_ONELONG},
        {"RTS_ECG6x2_AND_ONELONG", RTS_ECG6x2_AND_ONELONG},
        {"RTS_REPRESENTATIVE_BEAT", RTS_REPRESENTATIVE_BEAT},
        {"RTS_SINGLE_LEAD_30", RTS_SINGLE_LEAD_30},
        {"RTS_SINGLE_LEAD_60", RTS_SINGLE_LEAD_60},
        {"RTS_ANNOTATIONS_TEXT", RTS_ANNOTATIONS_TEXT},
        {"RTS_REPBEAT_SUPERIMPOSED", RTS_REPBEAT_SUPERIMPOSED},
        {"RTS_REPRESENTATIVE_BEAT_3x4", RTS_REPRESENTATIVE_BEAT_3x4}};
    bool builtIn = true;
    if (type == "RTS_ECG3x4") {
        Defaults(RTS_ECG3x4);
    } else if (type == "RTS_ECG6x2") {
        Defaults(RTS_ECG6x2);
    } else if (type == "RTS_ECG12x1") {
        Defaults(RTS_ECG12x1);
    } else {
        builtIn = false;
        for (const auto& [name, value] : anyCase)
            if (iequals(type, name)) {
                Defaults(value);
                builtIn = true;
                break;
            }
    }
    // A custom page starts with no boxes, no title and all height in the upper row. A template
    // that wants an ECG must therefore lower UpperCategoriesHP too: UpperECGHP 50 alone makes 150
    // and is refused. Type is not assigned here and keeps its earlier value.
    if (!builtIn) {
        if (type != "RTS_CUSTOM")
            throw std::runtime_error(kTypeUnknown);
        int drawData = 1;
        LoadFieldFromXML(element, "DrawData", drawData);
        DrawData = drawData == 1;
        UpperCategories.clear();
        LowerCategories.clear();
        Title.clear();
        UpperECGHP = 0, LowerECGHP = 0;
        UpperCategoriesHP = 100, LowerCategoriesHP = 0;
    }
    LoadFieldFromXML(element, "Title", Title);
    LoadFieldFromXML(element, "UpperECGHP", UpperECGHP);
    LoadFieldFromXML(element, "LowerECGHP", LowerECGHP);
    LoadFieldFromXML(element, "UpperCategoriesHP", UpperCategoriesHP);
    LoadFieldFromXML(element, "LowerCategoriesHP", LowerCategoriesHP);
    // Starts at 0 rather than at the type's default, so a template page prints the pulse just when
    // the element holds 1.
    int calPulse = 0;
    LoadFieldFromXML(element, "PrintCalPulse", calPulse);
    PrintCalPulse = calPulse == 1;
    if (const CXmlElement* upper = FindChild(element, "UpperECG")) {
        // The built-in rows go first, so that they do not mix with those of the element. The
        // height of the area is a separate setting and is not touched here.
        UpperECG.Rows.clear();
        UpperECG.LoadFromXML(*upper);
    }
    if (const CXmlElement* lower = FindChild(element, "LowerECG")) {
        LowerECG.Rows.clear();
        LowerECG.LoadFromXML(*lower);
    }
    if (const CXmlElement* boxes = FindChild(element, "UpperCategories"))
        ReadCategories(*boxes, UpperCategories);
    if (const CXmlElement* boxes = FindChild(element, "LowerCategories"))
        ReadCategories(*boxes, LowerCategories);
    // Exactly 100 is allowed, which the built-in rows use up. A template that replaces a row is
    // measured on the new boxes alone.
    if (WidthSum(UpperCategories) > 100)
        throw std::runtime_error("UpperCategories width sum exceeded 100%");
    if (WidthSum(LowerCategories) > 100)
        throw std::runtime_error("LowerCategories width sum exceeded 100%");
    // A negative band would turn the page's bands over one another.
    if (UpperECGHP < 0 || UpperCategoriesHP < 0 || LowerECGHP < 0 || LowerCategoriesHP < 0)
        throw std::runtime_error(kHeightsNegative);
    // Added in 64 bits, since four large ints could wrap to a small sum. Negative heights are
    // ruled out before, so none can offset another that is too large. 22 + 0 + 58 + 20 passes, one
    // more percent throws, and a smaller sum leaves blank space above the footer.
    if (static_cast<long long>(UpperECGHP) + UpperCategoriesHP + LowerECGHP + LowerCategoriesHP > 100)
        throw std::runtime_error(kHeightsTooLarge);
}

} // namespace Velt::Graphics
