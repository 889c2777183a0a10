/*
 * Builds report pages as plain data: the report type picks the category rows, the plot of each
 * slot and their heights, and the setters change single parts afterwards. Both constructors end in
 * Defaults, which writes every field except Language and the two bitmap pointers, so these have to
 * be set before it runs or survive it. The setters check their arguments before they write, so a
 * refused call leaves the page as it was.
 */
#include "graphics/holterreport/HolterReportPage.h"

#include "graphics/holterreport/HolterReportTranslationTable.h"
#include "model/Rounding.h"

namespace Velt::Graphics {

using Velt::Platform::CBitmap;
using Velt::Platform::CSize;

const CSize CHolterReportPage::A4(210000, 297000);
const CSize CHolterReportPage::Letter(215900, 279400);

void CHolterReportPlotOptions::Defaults() {
    RRWindow = 5;
    RRMax = 1800;
    RRMin = 200;
    showExtrema = true;
    showDev = true;
    showAllRhythms = true;
}

CHolterReportPage::CHolterReportPage(unsigned short language, HOLTER_REPORT_TYPES type) : Language(language) {
    // With these types a slot would be marked HP_BITMAP while its bitmap pointer is still null.
    if (type == HRT_BITMAP || type == HRT_TWO_BITMAPS)
        type = HRT_EMPTY;
    Defaults(type);
}

CHolterReportPage::CHolterReportPage(unsigned short language, CBitmap* bitmap1, CBitmap* bitmap2) : Language(language) {
    if (bitmap1 && bitmap2) {
        Bitmap1 = bitmap1;
        Bitmap2 = bitmap2;
        Defaults(HRT_TWO_BITMAPS);
    } else if (bitmap1 || bitmap2) {
        // A single bitmap goes to slot 1 even when it was passed as the second one, since
        // HRT_BITMAP gives height to slot 1 only.
        Bitmap1 = bitmap1 ? bitmap1 : bitmap2;
        Defaults(HRT_BITMAP);
    } else {
        Defaults(HRT_EMPTY);
    }
}

// Fills the two category rows first; the summary types keep them and the others clear them again.
// The boxes take Language, which must be set by then.
void CHolterReportPage::Defaults(HOLTER_REPORT_TYPES type) {
    Rows.assign(2, {});
    RowHeights.resize(2, 0);
    Rows[0] = {CHolterCategory(HC_SUBJECT_DATA, 30, Language), CHolterCategory(HC_STUDY_VISIT_DATA, 40, Language),
               CHolterCategory(HC_MACHINE_DATA, 30, Language)};
    Rows[1] = {CHolterCategory(HC_ANALYSIS_DATA, 100, Language)};
    RowHeights = {15, 10};
    Title = CHolterReportTranslationTable().GetString(Language, 0);

    auto plots = [this](HOLTER_PLOTS plot1, int height1, HOLTER_PLOTS plot2, int height2) {
        Plot1 = plot1;
        Plot1Height = height1;
        Plot2 = plot2;
        Plot2Height = height2;
    };
    // Row and plot percentages together stay within 100: HRT_SUMMARY_RHYTHMS_RR takes 15 + 10 + 42
    // + 30 = 97.
    switch (type) {
    case HRT_SUMMARY_RR:
        plots(HP_NONE, 15, HP_RR_AVERAGE, 30);
        break;
    case HRT_SUMMARY:
        plots(HP_NONE, 0, HP_NONE, 0);
        break;
    case HRT_SUMMARY_RHYTHMS_RR:
        plots(HP_RHYTHMS, 42, HP_RR_AVERAGE, 30);
        break;
    case HRT_SUMMARY_RHYTHMS:
        plots(HP_NONE, 15, HP_RHYTHMS, 45);
        break;
    case HRT_BITMAP:
        Rows.clear();
        RowHeights.clear();
        plots(HP_BITMAP, 100, HP_NONE, 0);
        break;
    case HRT_TWO_BITMAPS:
        Rows.clear();
        RowHeights.clear();
        plots(HP_BITMAP, 50, HP_BITMAP, 50);
        break;
    default:
        Rows.clear();
        RowHeights.clear();
        plots(HP_NONE, 0, HP_NONE, 0);
        break;
    }

    FooterText = "%DATE-TIME%";
    FooterText2.clear();
    BitmapHeaderFileName.clear();
    HeaderTextLeft.clear();
    BitmapHeader = false;
    ShowLogo = false;
    HeaderTextRight = "%REPORT-TYPE%";
    HeaderHeight = 10;
    FooterHeight = 5;
    MarginTopBot = 5;
    MarginLeftRight = 5;
}

bool CHolterReportPage::SetPlot(HOLTER_PLOTS plot, short slot, int percentage) {
    // The cast turns a negative percentage into a huge number, so one comparison refuses both ends
    // of the range.
    if (static_cast<unsigned>(percentage) > 100)
        return false;
    if (slot == 1) {
        Plot1 = plot;
        Plot1Height = percentage;
    } else if (slot == 2) {
        Plot2 = plot;
        Plot2Height = percentage;
    } else {
        return false;
    }
    return true;
}

bool CHolterReportPage::SetBitmap(CBitmap* bitmap, short slot, int percentage) {
    // The slot is checked here too, because SetPlot would refuse it only after a bitmap pointer
    // had been overwritten.
    if (static_cast<unsigned>(percentage) > 100 || (slot != 1 && slot != 2))
        return false;
    (slot == 1 ? Bitmap1 : Bitmap2) = bitmap;
    return SetPlot(HP_BITMAP, slot, percentage);
}

bool CHolterReportPage::SetCategoryHeight(short row, int percentage) {
    if (static_cast<unsigned>(percentage) > 100 || row < 1)
        return false;
    // Only RowHeights grows, not Rows, so the two lists can differ in length. Rows skipped on the
    // way get height 0.
    if (RowHeights.size() < static_cast<std::size_t>(row))
        RowHeights.resize(static_cast<std::size_t>(row), 0);
    RowHeights[static_cast<std::size_t>(row) - 1] = percentage;
    return true;
}

bool CHolterReportPage::AddCategory(CHolterCategory category, short row) {
    if (row < 1)
        return false;
    if (Rows.size() < static_cast<std::size_t>(row))
        Rows.resize(static_cast<std::size_t>(row));
    Rows[static_cast<std::size_t>(row) - 1].push_back(std::move(category));
    return true;
}

CSize CHolterReportPage::GetPixelSize(const CSize& micrometres, unsigned dotsPerInch) {
    auto side = [dotsPerInch](long value) {
        // 2540 micrometres are a tenth of an inch. A4 at 300 dpi: 210000 / 2540 = 82.7, rounded to
        // 83 tenths, gives 83 x 300 / 10 = 2490 pixels.
        const auto tenths = static_cast<unsigned>(AddHalfAndTruncate(static_cast<double>(value) / 2540.0));
        return static_cast<int>(tenths * dotsPerInch / 10);
    };
    return CSize(side(micrometres.cx), side(micrometres.cy));
}

} // namespace Velt::Graphics
