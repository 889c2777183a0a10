#pragma once
// One page of the generic ECG report: from top to bottom a row of text boxes, the upper ECG area, the lower ECG
// area and a second row of boxes, each band a percentage of the page body.

#include "graphics/ecgreport/Category.h"
#include "graphics/ecgreport/ReportBlockMatrix.h"
#include "graphics/ecgreport/ReportTypes.h"
#include "graphics/ecgreport/TemplateXml.h"
#include "graphics/options/ECGViewOptions.h"

#include <string>
#include <vector>

namespace Velt::Graphics {

class CReportPage {
public:
    explicit CReportPage(REPORT_TYPES type = RTS_NONE);
    // The page that prints what the viewer shows.
    explicit CReportPage(CECGViewOptions& options);
    CReportPage(const CReportPage&) = default;
    CReportPage& operator=(const CReportPage&) = default;
    virtual ~CReportPage() = default;

    // The built-in page of the type.
    void Defaults(REPORT_TYPES type);
    // Reads a Page element of a template (errors as their texts say; see the template format).
    void LoadFromXML(const CXmlElement& element);
    // "3 x 4", "6 x 2 + long Lead", ...; "Unknown" for other values.
    static const char* DefaultLabel(int type);

    std::string Title;
    REPORT_TYPES Type = RTS_NONE;
    CReportBlockMatrix UpperECG{1};
    CReportBlockMatrix LowerECG{0};
    std::vector<CCategory> UpperCategories;
    std::vector<CCategory> LowerCategories;
    int UpperCategoriesHP = 0;
    int LowerCategoriesHP = 0;
    int UpperECGHP = 0;
    int LowerECGHP = 0;
    bool DrawData = true;
    bool PrintCalPulse = true;
};

} // namespace Velt::Graphics
