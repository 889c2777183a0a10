/*
 * Describes an ECG report as plain settings plus a page list, and fills both from fixed defaults,
 * from the ECG viewer or from an XML template. Construction sets the defaults, and pages are then
 * appended by type, from viewer options or by a template. Loading a template overwrites single
 * settings, checks the paper and the space left on it, then appends the template's pages behind
 * those already present.
 */
#include "graphics/ecgreport/ReportOptions.h"

#include "graphics/holterreport/HolterReportPage.h"

#include <boost/algorithm/string/predicate.hpp>

#include <algorithm>
#include <stdexcept>
#include <sys/stat.h>

namespace Velt::Graphics {

// Landscape, width before height, in micrometres: 297 x 210 mm, and below it 11 x 8.5 inches as
// 279.4 x 215.9 mm.
const CReportSize CReportOptions::A4{297000, 210000};
const CReportSize CReportOptions::Letter{279400, 215900};

CReportOptions::CReportOptions() {
    Defaults();
}

void CReportOptions::Defaults() {
    FooterText = "Printed on $DATETIMENOW%A, %B %d, %Y, %H:%M:%S$";
    FooterTextPageCounter = "Page $PAGECURR$ of $PAGETOT$";
    HasHeaderBitmap = 0;
    BitmapHeaderFileName.clear();
    HeaderTextLeft.clear();
    HeaderTextRight = "$REPORTTYPE$";
    HeaderHeight = 10;
    FooterHeight = 5;
    MarginTopBot = 5;
    MarginLeftRight = 10;
    PageSize = A4;
}

void CReportOptions::AddDefaultPage(REPORT_TYPES type) {
    Pages.emplace_back(type);
}

void CReportOptions::AddPageCompatibleECGView(CECGViewOptions& options) {
    Pages.emplace_back(options);
}

CReportSize CReportOptions::GetPixelSize(CReportSize micrometres, int dotsPerInch) {
    // A negative resolution is raised to 0 first, since the conversion to unsigned would turn it
    // into a huge one.
    const Velt::Platform::CSize pixels = CHolterReportPage::GetPixelSize(
        Velt::Platform::CSize(int(micrometres.cx), int(micrometres.cy)), unsigned(std::max(dotsPerInch, 0)));
    return {pixels.cx, pixels.cy};
}

void CReportOptions::LoadConfigurationFromFile(const std::string& fileName) {
    struct stat info {};
    // A failing stat of whatever cause ends the load quietly, with the settings as they were.
    if (::stat(fileName.c_str(), &info) != 0)
        return;
    LoadConfiguration(CTemplateDocument::FromFile(fileName));
}

void CReportOptions::LoadConfiguration(const CTemplateDocument& document) {
    const CXmlElement& tree = document.Document();
    LoadFieldFromXML(tree, "Velt_Report.FooterText", FooterText);
    LoadFieldFromXML(tree, "Velt_Report.FooterTextPageCounter", FooterTextPageCounter);
    LoadFieldFromXML(tree, "Velt_Report.HeaderTextLeft", HeaderTextLeft);
    LoadFieldFromXML(tree, "Velt_Report.HeaderTextRight", HeaderTextRight);
    LoadFieldFromXML(tree, "Velt_Report.BitmapHeaderFileName", BitmapHeaderFileName);
    // Derived from the name just loaded, so the flag and the file name agree.
    HasHeaderBitmap = !BitmapHeaderFileName.empty();
    LoadFieldFromXML(tree, "Velt_Report.HeaderHeight", HeaderHeight);
    LoadFieldFromXML(tree, "Velt_Report.FooterHeight", FooterHeight);
    LoadFieldFromXML(tree, "Velt_Report.MarginTopBot", MarginTopBot);
    LoadFieldFromXML(tree, "Velt_Report.MarginLeftRight", MarginLeftRight);
    std::string paper = "A4";
    LoadFieldFromXML(tree, "Velt_Report.PageSize", paper);
    // A4 is compared exactly, Letter in any case: "letter" passes, "a4" reaches the throw.
    if (paper == "A4")
        PageSize = A4;
    else if (boost::algorithm::iequals(paper, "Letter"))
        PageSize = Letter;
    else
        throw std::runtime_error("PageSize tag value not valid (Letter or A4).");
    // Bands and margins must leave the page something to draw on.
    const long heightMm = PageSize.cy / 1000, widthMm = PageSize.cx / 1000;
    // Equality is refused as well. The defaults on A4 take 2 * 5 + 10 + 5 = 25 of 210 mm in height
    // and 2 * 10 = 20 of 297 mm in width.
    if (HeaderHeight < 0 || FooterHeight < 0 || MarginTopBot < 0 || MarginLeftRight < 0 ||
        2L * MarginTopBot + HeaderHeight + FooterHeight >= heightMm || 2L * MarginLeftRight >= widthMm)
        throw std::runtime_error("HeaderHeight, FooterHeight, MarginTopBot and MarginLeftRight must not be negative "
                                 "and must leave room on the page.");
    const CXmlElement* root = FindChild(tree, "Velt_Report");
    if (!root)
        throw std::runtime_error("No such node (Velt_Report)");
    std::size_t added = 0;
    for (const CXmlElement* child = root->first_node(); child; child = child->next_sibling())
        if (HasName(*child, "Page")) {
            // Counts this template's pages, not those already in the list. Page 1001 throws after
            // 1000 have been appended.
            if (++added > kMostTemplatePages)
                throw std::runtime_error("Too many Page elements (at most " + std::to_string(kMostTemplatePages) + ")");
            // Read into a local page first, so one that fails to load is not appended.
            CReportPage page(RTS_NONE);
            page.LoadFromXML(*child);
            Pages.push_back(page);
        }
}

} // namespace Velt::Graphics
