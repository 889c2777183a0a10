#pragma once
// One ECG area of a report page: rows of blocks (top to bottom, blocks left to right), the paper speeds, the grid
// and trace options and the print switches. Built for a page type, copied from what the ECG viewer shows, or read
// from a template's UpperECG/LowerECG element.

#include "graphics/ecgreport/ReportBlock.h"
#include "graphics/ecgreport/ReportTypes.h"
#include "graphics/ecgreport/TemplateXml.h"
#include "graphics/options/ECGViewOptions.h"
#include "graphics/options/GridOptions.h"
#include "graphics/options/SignalOptions.h"

#include <vector>

namespace Velt::Graphics {

// A template's ECG area holds at most this many blocks (a 12-lead page has 13): each is a trace to draw.
inline constexpr std::size_t kMostBlocksPerMatrix = 1000;

class CReportBlockMatrix {
public:
    using Row = std::vector<CReportBlock>;

    // Number 1 is the upper area of a page, 0 the lower one.
    explicit CReportBlockMatrix(int number = 1);
    CReportBlockMatrix(const CReportBlockMatrix&) = default;
    CReportBlockMatrix& operator=(const CReportBlockMatrix&) = default;
    virtual ~CReportBlockMatrix() = default;

    // Replaces everything by the layout of the page type.
    void Init(REPORT_TYPES type);
    // Replaces everything by the layout the viewer shows.
    void Init(CECGViewOptions& options);
    // Reads an UpperECG/LowerECG element, appending its rows. Errors: "XPaperSpeed tag not valid (25 or 50)",
    // "YPaperSpeed tag not valid (10 or 20)", "Too many Row or Lead elements (at most 1000 blocks)".
    void LoadFromXML(const CXmlElement& element);

    // Sets both speeds and the grid intervals that state them.
    void SetSpeeds(int xSpeed, int ySpeed);

    std::vector<Row> Rows;
    CGridOptions GridOptions;
    CSignalOptions SignalOptions;
    int XPaperSpeed = 25;
    int YPaperSpeed = 10;
    bool ShowTimeLine = true;
    bool PrintAnnotation = true;
    bool PrintLabel = false;
    bool PrintLeadDivider = false;
    int MatrixNumber = 1;
};

} // namespace Velt::Graphics
