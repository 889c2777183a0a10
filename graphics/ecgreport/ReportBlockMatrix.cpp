/*
 * Fills one ECG area with rows of lead blocks and sets the speeds, grid and print switches that go
 * with them. Both Init forms begin with the same reset and then choose a layout, so earlier rows
 * are lost; LoadFromXML instead adds rows to those present and changes just the settings its
 * element names. Two small builders turn lead tables into rows, either as consecutive time slices
 * or as one repeated window. MatrixNumber selects between upper and lower layouts and has to be
 * set before Init runs. Speeds and grid intervals are changed together, so the grid keeps matching
 * the scale of the traces.
 */
#include "graphics/ecgreport/ReportBlockMatrix.h"

#include <stdexcept>
#include <string>

namespace Velt::Graphics {

namespace {

using namespace Velt::LeadSpecification;
using LeadList = CReportBlock::LeadList;

const LeadList kTwelve = {LEAD_I,  LEAD_II, LEAD_III, LEAD_AVR, LEAD_AVL, LEAD_AVF,
                          LEAD_V1, LEAD_V2, LEAD_V3,  LEAD_V4,  LEAD_V5,  LEAD_V6};

// Rows of single-lead blocks side by side, each block `seconds` long from 0 on.
std::vector<CReportBlockMatrix::Row> SideBySide(const std::vector<LeadList>& rows, float seconds) {
    std::vector<CReportBlockMatrix::Row> result;
    for (const LeadList& leads : rows) {
        CReportBlockMatrix::Row row;
        // Both edges come from the index, so neighbouring blocks share the same boundary value and
        // the row runs on without a gap: with 2.5 s the third block covers 5.0 to 7.5 and four
        // blocks fill 10 s. Dimension 0 makes the cell as wide as its window.
        for (std::size_t i = 0; i < leads.size(); ++i)
            row.emplace_back(seconds * float(i), seconds * float(i + 1), LeadList{leads[i]}, 0.0f);
        result.push_back(row);
    }
    return result;
}

// Rows of single-lead blocks of one window and one cell width.
std::vector<CReportBlockMatrix::Row> Windows(const std::vector<LeadList>& rows, float start, float end,
                                             float dimension) {
    // A dimension above the window's length leaves spare paper in the cell: 1.2 s in a 1.65 s cell
    // leaves 0.45 s, and six such cells take 9.9 s of paper.
    std::vector<CReportBlockMatrix::Row> result;
    for (const LeadList& leads : rows) {
        CReportBlockMatrix::Row row;
        for (auto lead : leads)
            row.emplace_back(start, end, LeadList{lead}, dimension);
        result.push_back(row);
    }
    return result;
}

// Each inner list is one printed row, so the usual lead order reads down the columns: I, II, III,
// then aVR, aVL, aVF.
const std::vector<LeadList> k3x4 = {{LEAD_I, LEAD_AVR, LEAD_V1, LEAD_V4},
                                    {LEAD_II, LEAD_AVL, LEAD_V2, LEAD_V5},
                                    {LEAD_III, LEAD_AVF, LEAD_V3, LEAD_V6}};
const std::vector<LeadList> k6x2 = {{LEAD_I, LEAD_V1},   {LEAD_II, LEAD_V2},  {LEAD_III, LEAD_V3},
                                    {LEAD_AVR, LEAD_V4}, {LEAD_AVL, LEAD_V5}, {LEAD_AVF, LEAD_V6}};

// A flag child: 0 or 1 (read from the start of the text); any other text leaves the flag.
void ReadFlag(const CXmlElement& child, bool& flag) {
    int value = 0;
    if (ReadLeadingInt(ElementText(child), value) && (value == 0 || value == 1))
        flag = value == 1;
}

} // namespace

// The number is set in the initializer list because Init reads it; Init itself leaves it
// unchanged.
CReportBlockMatrix::CReportBlockMatrix(int number) : MatrixNumber(number) {
    Init(RTS_NONE);
}

// Change speeds through here rather than by the members alone, or the grid goes on stating the old
// ones.
void CReportBlockMatrix::SetSpeeds(int xSpeed, int ySpeed) {
    XPaperSpeed = xSpeed;
    YPaperSpeed = ySpeed;
    GridOptions.SetThickThinIntervals(float(xSpeed), float(ySpeed));
}

// The common settings come first and the page type then overrides them. A case that needs other
// speeds must call SetSpeeds after this reset, which puts back 25 and 10.
void CReportBlockMatrix::Init(REPORT_TYPES type) {
    Rows.clear();
    SignalOptions.Defaults();
    SignalOptions.rgbColor = 0;
    SignalOptions.PenWidth = 4;
    XPaperSpeed = 25;
    YPaperSpeed = 10;
    GridOptions.Defaults();
    GridOptions.bDrawFrame = true;
    // The border is drawn with the grid's own pen.
    GridOptions.bFrameInOwnColor = false;
    GridOptions.FontSize = 3;
    GridOptions.ThickPenStyle = 0;
    GridOptions.LineMode = 1;
    GridOptions.rgbGridColor = MakeColor(220, 110, 110);
    GridOptions.GridStyle = CGridOptions::GS_PAPER;
    GridOptions.SetThickThinIntervals(25.0f, 10.0f);
    ShowTimeLine = MatrixNumber != 0;
    PrintAnnotation = true;
    PrintLabel = false;
    PrintLeadDivider = false;

    const bool upper = MatrixNumber != 0;
    switch (type) {
    case RTS_ECG3x4:
    case RTS_ECG3x4_AND_ONELONG:
        // With or without the long strip in its name, the type gives the lower area the same
        // single 10 s row of lead II.
        Rows = upper ? SideBySide(k3x4, 2.5f) : Windows({{LEAD_II}}, 0.0f, 10.0f, 0.0f);
        ShowTimeLine = upper;
        break;
    case RTS_ECG6x2:
    case RTS_ECG6x2_AND_ONELONG:
        Rows = upper ? SideBySide(k6x2, 5.0f) : Windows({{LEAD_II}}, 0.0f, 10.0f, 0.0f);
        ShowTimeLine = upper;
        break;
    case RTS_ECG12x1:
        for (auto lead : kTwelve)
            Rows.push_back({CReportBlock(0.0f, 10.0f, {lead}, 0.0f)});
        ShowTimeLine = false;
        break;
    case RTS_REPRESENTATIVE_BEAT:
        if (upper) {
            Rows = Windows({{LEAD_I, LEAD_II, LEAD_III, LEAD_AVR, LEAD_AVL, LEAD_AVF},
                            {LEAD_V1, LEAD_V2, LEAD_V3, LEAD_V4, LEAD_V5, LEAD_V6}},
                           0.0f, 1.2f, 1.65f);
        } else {
            // The cell is 5.0 s wide at 50 mm/s, which is 250 mm of paper, as much as 10 s take at
            // 25 mm/s. All twelve leads share this one block.
            SetSpeeds(50, 20);
            Rows.push_back({CReportBlock(0.0f, 1.2f, kTwelve, 5.0f)});
        }
        ShowTimeLine = false;
        break;
    case RTS_SINGLE_LEAD_30:
    case RTS_SINGLE_LEAD_60: {
        // Each row continues where the one above ends: for i = 2 it covers 20 to 30 s.
        const int rows = type == RTS_SINGLE_LEAD_30 ? 3 : 6;
        for (int i = 0; i < rows; ++i)
            Rows.push_back({CReportBlock(10.0f * float(i), 10.0f * float(i + 1), {LEAD_II}, 0.0f)});
        ShowTimeLine = false;
        break;
    }
    case RTS_REPBEAT_SUPERIMPOSED:
        // Only the upper area gets a block; the lower one stays without rows and at the default
        // speeds.
        if (upper) {
            SetSpeeds(100, 40);
            Rows.push_back({CReportBlock(0.0f, 1.2f, kTwelve, 2.5f)});
        }
        ShowTimeLine = false;
        break;
    case RTS_REPRESENTATIVE_BEAT_3x4:
        if (upper) {
            SetSpeeds(50, 20);
            Rows = Windows(k3x4, 0.0f, 1.2f, 1.3f);
        }
        ShowTimeLine = false;
        break;
    // RTS_NONE ends here with no rows, which the constructor and the viewer form of Init use as a
    // clean start.
    default:
        break;
    }
}

// Both active option pointers are dereferenced at once, so the viewer must have view and grid
// options for its current mode.
void CReportBlockMatrix::Init(CECGViewOptions& options) {
    Init(RTS_NONE);
    const bool rhythm = options.bRhythmActive;
    const CViewOptions& view = *options.ActiveViewOptions();
    // The viewer's grid is only compared with known intervals further down; GridOptions keeps the
    // report's own settings.
    const CGridOptions& grid = *options.ActiveGridOptions();
    ShowTimeLine = rhythm;
    PrintLeadDivider = false;
    SetSpeeds(25, 10);
    const int style = view.ViewStyle;
    const bool grid3x4 = style == -2 || style == -1;
    const bool grid6x2 = style == -4 || style == -3;
    if ((grid3x4 || grid6x2) && MatrixNumber != 0) {
        const auto& layout = grid3x4 ? k3x4 : k6x2;
        if (rhythm) {
            Rows = SideBySide(layout, grid3x4 ? 2.5f : 5.0f);
        } else {
            SetSpeeds(50, 20);
            Rows = Windows(layout, 0.0f, 1.2f, grid3x4 ? 1.25f : 2.5f);
        }
    } else if (grid3x4 || grid6x2) {
        if (rhythm) {
            // Just the first long lead is printed, and without one the lower area has no rows.
            if (!view.LongLeads.empty())
                Rows.push_back({CReportBlock(0.0f, 10.0f, {view.LongLeads.front().GetSpec()}, 0.0f)});
        } else {
            SetSpeeds(50, 20);
            Rows.push_back({CReportBlock(0.0f, 1.2f, kTwelve, 5.0f)});
        }
    } else {
        // The view holds its start in milliseconds and blocks use seconds: 2500 gives 2.5.
        const float start = float(view.GetECGStartMillisec()) / 1000.0f;
        const int count = static_cast<int>(view.LeadsOrderSingleLine.size());
        for (int i = std::max(0, view.FirstLead); i < view.LeadPerColumn && i < count; ++i)
            Rows.push_back({CReportBlock(start, start + view.SecondsPerLead,
                                         {view.LeadsOrderSingleLine[static_cast<std::size_t>(i)].GetSpec()}, 0.0f)});
        auto gridIs = [&](int xThick, int xThin, int yThick, int yThin) {
            return grid.GridStyle == 1 && grid.GridXThick == xThick && grid.GridXThin == xThin &&
                   grid.GridYThick == yThick && grid.GridYThin == yThin;
        };
        // The speeds are inferred from the grid and the seconds per lead. The next test runs after
        // this one, so its speeds win when both apply.
        if (!rhythm || (view.SecondsPerLead <= 5.5f && gridIs(100, 20, 250, 50)))
            SetSpeeds(50, 20);
        if (view.SecondsPerLead <= 5.5f && gridIs(100, 20, 500, 10))
            SetSpeeds(50, 10);
    }
}

void CReportBlockMatrix::LoadFromXML(const CXmlElement& element) {
    static const std::string kTooManyBlocks =
        "Too many Row or Lead elements (at most " + std::to_string(kMostBlocksPerMatrix) + " blocks)";
    // Rows already present count towards the limit, since the ones read here are appended to them.
    std::size_t blocks = 0;
    for (const Row& row : Rows)
        blocks += row.size();
    for (const CXmlElement* child = element.first_node(); child; child = child->next_sibling()) {
        if (HasName(*child, "ShowTimeLine")) {
            ReadFlag(*child, ShowTimeLine);
        } else if (HasName(*child, "PrintAnnotation")) {
            ReadFlag(*child, PrintAnnotation);
        } else if (HasName(*child, "PrintLabel")) {
            ReadFlag(*child, PrintLabel);
        } else if (HasName(*child, "PrintLeadDivider")) {
            ReadFlag(*child, PrintLeadDivider);
        } else if (HasName(*child, "ShowSpeed")) {
            ReadFlag(*child, GridOptions.bDrawSpeedText);
        } else if (HasName(*child, "XPaperSpeed")) {
            ReadLeadingInt(ElementText(*child), XPaperSpeed);
            // Templates accept fewer speeds than Init sets: the 100 of the superimposed page would
            // be refused here.
            if (XPaperSpeed != 25 && XPaperSpeed != 50)
                throw std::runtime_error("XPaperSpeed tag not valid (25 or 50)");
            // Both current speeds are passed on, so the two speed tags may come in either order.
            GridOptions.SetThickThinIntervals(float(XPaperSpeed), float(YPaperSpeed));
        } else if (HasName(*child, "YPaperSpeed")) {
            ReadLeadingInt(ElementText(*child), YPaperSpeed);
            if (YPaperSpeed != 10 && YPaperSpeed != 20)
                throw std::runtime_error("YPaperSpeed tag not valid (10 or 20)");
            GridOptions.SetThickThinIntervals(float(XPaperSpeed), float(YPaperSpeed));
        } else if (HasName(*child, "Row")) {
            Row row;
            for (const CXmlElement* lead = child->first_node(); lead; lead = lead->next_sibling())
                if (HasName(*lead, "Lead")) {
                    // Counted before the block is built: the 1000th passes and the 1001st throws.
                    // The row is still local at that point, so a throw never leaves a half-read
                    // row in Rows.
                    if (++blocks > kMostBlocksPerMatrix)
                        throw std::runtime_error(kTooManyBlocks);
                    row.emplace_back(*lead);
                }
            // Rows need their own limit because a Row without Lead elements adds nothing to the
            // block count but is still appended.
            if (Rows.size() >= kMostBlocksPerMatrix)
                throw std::runtime_error(kTooManyBlocks);
            Rows.push_back(std::move(row));
        }
    }
}

} // namespace Velt::Graphics
