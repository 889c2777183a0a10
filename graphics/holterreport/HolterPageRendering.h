#pragma once
// Draws one Holter report page on a device context in its current mapping, one unit per pixel of the page size:
// the white sheet, the header band with the title (or a header bitmap, and the logo), the rows of category boxes,
// the two plot slots and the footer with the page counter. Every size of the page is in millimetres, turned into
// units with s = page width x 1000 / paper width in micrometres. The boxes keep the lines they compute.

#include "graphics/holterreport/HolterReportPage.h"
#include "platform/gdi/DC.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <QImage>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace Velt {
class CHolterBase;
}

namespace Velt::Graphics {

// drawPicture, when given, draws a slot's picture in place of DrawDIB, at the same step of the page.
using HolterSlotPictureDrawing =
    std::function<void(Velt::Platform::CDC* dc, const Velt::Platform::CRect& slot, Velt::Platform::CBitmap* picture)>;
void PrintPageOfHolterReport(Velt::Platform::CDC* dc, Velt::Platform::CSize pageSize, Velt::Platform::CSize paperSize,
                             Velt::CHolterBase* recording, CHolterReportPage& page, CHolterReportPlotOptions options,
                             int pageNumber, int pageCount, const HolterSlotPictureDrawing& drawPicture = {});

// Where each pixel of a slot comes from when DrawDIB draws a 32-bit RGB picture of the size given into the slot of
// a page of the size given, through a context without a transform: the picture's column for each column of the
// slot and its row for each row of it, -1 where the drawing leaves the page's pixels as they are. It is taken from
// two small pictures drawn so, one a column per pixel and one a row per pixel, so that it is the drawing's own.
struct SSlotPixels {
    Velt::Platform::CRect slot;
    std::vector<int> columns, rows;
    // The columns in stretches that show consecutive columns of the picture: from the slot's column first on, count
    // of them show the picture's columns from column on (made by SlotPixelsOf, for ComposeRow).
    struct SStretch {
        int first = 0;
        int column = 0;
        int count = 0;
    };
    std::vector<SStretch> stretches;
    // Whether every column of the slot shows a column of the picture.
    bool EveryColumn() const {
        return std::all_of(columns.begin(), columns.end(), [](int column) { return column >= 0; });
    }
    // The picture's row that page row y shows, -1 for none.
    int SourceRow(int y) const {
        const int i = y - slot.top;
        return i < 0 || i >= static_cast<int>(rows.size()) ? -1 : rows[static_cast<std::size_t>(i)];
    }
    // Writes the pixels of the picture's row (SourceRow(y)) that page row y shows over that row's pixels (the
    // page's width).
    void ComposeRow(const QRgb* pictureRow, int y, QRgb* row, int pageWidth) const;
};
SSlotPixels SlotPixelsOf(Velt::Platform::CSize picture, const Velt::Platform::CRect& slot,
                         Velt::Platform::CSize pageSize);

// The bands of a page in device units.
struct CHolterPageLayout {
    float Scale = 0; // units per millimetre
    Velt::Platform::CRect Sheet, Header, Footer, Content;
    std::vector<Velt::Platform::CRect> Rows;
    Velt::Platform::CRect Slot1, Slot2;
};
CHolterPageLayout LayOutHolterPage(const CHolterReportPage& page, Velt::Platform::CSize pageSize,
                                   Velt::Platform::CSize paperSize);

// The left footer text: the two footer texts joined by a blank, "%DATE-TIME%" written as "Printed on " and the
// date and time in words ("Friday, December 18, 2026 09:05:00").
std::string HolterFooterText(const CHolterReportPage& page, const boost::posix_time::ptime& now);

// The drawing steps, in the order the page runs them.
void DrawHolterPageHeader(Velt::Platform::CDC* dc, Velt::Platform::CRect rect, const CHolterReportPage& page, float s);
void DrawHolterCategoryRow(Velt::Platform::CDC* dc, Velt::Platform::CRect rect, std::vector<CHolterCategory>& row,
                           float s, Velt::CHolterBase* recording);
void DrawHolterPlotSlot(Velt::Platform::CDC* dc, Velt::Platform::CRect rect, HOLTER_PLOTS plot, float s,
                        Velt::CHolterBase* recording, const CHolterReportPlotOptions& options, unsigned short language);
void DrawHolterPageFooter(Velt::Platform::CDC* dc, Velt::Platform::CRect rect, int pageNumber, int pageCount,
                          const CHolterReportPage& page, float s);

// The maker's logo drawn at the left of the header.
Velt::Platform::CBitmap& HolterReportLogo();

} // namespace Velt::Graphics
