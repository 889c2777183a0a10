#pragma once
// One page of the Holter report as the report module lays it out: a title, rows of category boxes with the share
// of the content height each row takes, two plot slots (a plot, a bitmap or nothing), header and footer texts and
// the margins, all in millimetres. Pages are plain values; the bitmaps they point to belong to the caller.

#include "graphics/holterreport/HolterCategory.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Rect.h"

#include <string>
#include <vector>

namespace Velt::Graphics {

enum HOLTER_PLOTS {
    HP_NONE = 0,
    HP_RR_AVERAGE = 1,
    HP_RHYTHMS = 2,
    HP_BITMAP = 3,
};

enum HOLTER_REPORT_TYPES {
    HRT_EMPTY = 0,
    HRT_SUMMARY_RR = 1,
    HRT_SUMMARY = 2,
    HRT_SUMMARY_RHYTHMS_RR = 3,
    HRT_SUMMARY_RHYTHMS = 4,
    HRT_BITMAP = 5,
    HRT_TWO_BITMAPS = 6,
};

// The parameters of the two plots, shared by every page of one print job.
class CHolterReportPlotOptions {
public:
    CHolterReportPlotOptions() { Defaults(); }
    CHolterReportPlotOptions(const CHolterReportPlotOptions&) = default;
    CHolterReportPlotOptions& operator=(const CHolterReportPlotOptions&) = default;
    virtual ~CHolterReportPlotOptions() = default;

    void Defaults();

    int RRWindow;        // minutes of one RR average window
    int RRMax;           // top of the RR scale, ms
    int RRMin;           // bottom of the RR scale, ms
    bool showExtrema;    // each window's minimum-to-maximum line
    bool showDev;        // each window's standard-deviation band
    bool showAllRhythms; // a row for every rhythm type, also those without episodes
};

class CHolterReportPage {
public:
    // Paper sizes in micrometres (portrait).
    static const Velt::Platform::CSize A4;
    static const Velt::Platform::CSize Letter;

    CHolterReportPage() : CHolterReportPage(9, HRT_EMPTY) {}
    // Bitmap types are made only by the bitmap constructor; here they give the empty page.
    CHolterReportPage(unsigned short language, HOLTER_REPORT_TYPES type);
    // A page of one bitmap (whichever is given) or of two; the empty page when both are null.
    CHolterReportPage(unsigned short language, Velt::Platform::CBitmap* bitmap1, Velt::Platform::CBitmap* bitmap2);
    CHolterReportPage(const CHolterReportPage&) = default;
    CHolterReportPage& operator=(const CHolterReportPage&) = default;
    virtual ~CHolterReportPage() = default;

    void Defaults(HOLTER_REPORT_TYPES type);
    // Slot 1 or 2 at a percentage of 0 to 100 of the content height; false (and no change) otherwise.
    bool SetPlot(HOLTER_PLOTS plot, short slot, int percentage);
    bool SetBitmap(Velt::Platform::CBitmap* bitmap, short slot, int percentage);
    // Rows count from 1; RowHeights grows to the row. False for a percentage outside 0 to 100 or a row below 1.
    bool SetCategoryHeight(short row, int percentage);
    // Appends the box at the right end of the row (counted from 1), adding empty rows as needed; false for a row
    // below 1.
    bool AddCategory(CHolterCategory category, short row);
    unsigned short GetLanguage() const { return Language; }

    // A size in micrometres at a resolution: each side rounded to whole tenths of an inch first.
    static Velt::Platform::CSize GetPixelSize(const Velt::Platform::CSize& micrometres, unsigned dotsPerInch);

    std::string Title;
    std::vector<std::vector<CHolterCategory>> Rows;
    std::vector<int> RowHeights;
    HOLTER_PLOTS Plot1 = HP_NONE;
    HOLTER_PLOTS Plot2 = HP_NONE;
    Velt::Platform::CBitmap* Bitmap1 = nullptr;
    Velt::Platform::CBitmap* Bitmap2 = nullptr;
    int Plot1Height = 0;
    int Plot2Height = 0;
    std::string FooterText;
    std::string FooterText2;
    bool BitmapHeader = false;
    bool ShowLogo = false;
    std::string BitmapHeaderFileName;
    std::string HeaderTextLeft;
    std::string HeaderTextRight;
    int HeaderHeight = 10;
    int FooterHeight = 5;
    int MarginTopBot = 5;
    int MarginLeftRight = 5;
    unsigned short Language = 9;
};

} // namespace Velt::Graphics
