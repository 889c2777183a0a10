#include "graphics/holterreport/HolterPageRendering.h"

#include "graphics/holterreport/HolterDrawing.h"
#include "graphics/holterreport/HolterReportPlots.h"
#include "graphics/report/ReportRect.h"
#include "vcore/ui/DrawBmp.h"

#include <boost/algorithm/string/replace.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <locale>
#include <memory>
#include <sstream>

namespace Velt::Graphics {

using namespace Velt::Platform;
using HolterDrawing::CDrawScope;
using HolterDrawing::kBlack;
using HolterDrawing::kWhite;
using HolterDrawing::Mm;

namespace {

std::string LongDateTime(const boost::posix_time::ptime& now) {
    std::ostringstream text;
    text.imbue(std::locale(std::locale::classic(), new boost::posix_time::time_facet("%A, %B %d, %Y %H:%M:%S")));
    text << now;
    return text.str();
}

} // namespace

CHolterPageLayout LayOutHolterPage(const CHolterReportPage& page, CSize pageSize, CSize paperSize) {
    CHolterPageLayout layout;
    const float s =
        paperSize.cx > 0 ? static_cast<float>(pageSize.cx) * 1000.0f / static_cast<float>(paperSize.cx) : 0.0f;
    layout.Scale = s;
    layout.Sheet = CRect(0, 0, pageSize.cx, pageSize.cy);
    const CRect inner(Mm(page.MarginLeftRight, s), Mm(page.MarginTopBot, s), pageSize.cx - Mm(page.MarginLeftRight, s),
                      pageSize.cy - Mm(page.MarginTopBot, s));
    layout.Header = CRect(inner.left, inner.top, inner.right, inner.top + Mm(page.HeaderHeight, s));
    layout.Footer = CRect(inner.left, inner.bottom - Mm(page.FooterHeight, s), inner.right, inner.bottom);
    layout.Content = CRect(inner.left, layout.Header.bottom, inner.right, layout.Footer.top);
    const int c = layout.Content.Height();
    auto percent = [c](int p) { return static_cast<int>(static_cast<long long>(c) * p / 100); };

    const int firstTop = layout.Header.bottom + Mm(3, s);
    int top = firstTop;
    for (std::size_t i = 0; i < page.Rows.size(); ++i) {
        const int height = i < page.RowHeights.size() ? percent(page.RowHeights[i]) : 0;
        int bottom = top + height;
        if (i > 0)
            bottom = std::min(bottom, firstTop + c - Mm(3, s));
        layout.Rows.emplace_back(inner.left, top, inner.right, bottom);
        top = bottom;
    }
    const int slot1Top = layout.Rows.empty() ? layout.Header.bottom : layout.Rows.back().bottom;
    layout.Slot1 = CRect(inner.left, slot1Top, inner.right, slot1Top + percent(page.Plot1Height));
    const int slot2Top = layout.Slot1.bottom + Mm(5, s);
    layout.Slot2 = CRect(inner.left, slot2Top, inner.right, slot2Top + percent(page.Plot2Height));
    return layout;
}

void PrintPageOfHolterReport(CDC* dc, CSize pageSize, CSize paperSize, CHolterBase* recording, CHolterReportPage& page,
                             CHolterReportPlotOptions options, int pageNumber, int pageCount,
                             const HolterSlotPictureDrawing& drawPicture) {
    if (!dc)
        return;
    const CHolterPageLayout layout = LayOutHolterPage(page, pageSize, paperSize);
    const float s = layout.Scale;
    dc->FillSolidRect(&layout.Sheet, kWhite);
    DrawHolterPageHeader(dc, layout.Header, page, s);
    for (std::size_t i = 0; i < page.Rows.size(); ++i)
        DrawHolterCategoryRow(dc, layout.Rows[i], page.Rows[i], s, recording);
    const std::pair<HOLTER_PLOTS, CBitmap*> slotAreas[] = {{page.Plot1, page.Bitmap1}, {page.Plot2, page.Bitmap2}};
    const CRect slotRects[] = {layout.Slot1, layout.Slot2};
    for (int i = 0; i < 2; ++i) {
        CRect rect = slotRects[i];
        if (slotAreas[i].first == HP_BITMAP && drawPicture)
            drawPicture(dc, rect, slotAreas[i].second);
        else if (slotAreas[i].first == HP_BITMAP)
            Velt::Core::DrawDIB(dc, slotAreas[i].second, &rect);
        else
            DrawHolterPlotSlot(dc, rect, slotAreas[i].first, s, recording, options, page.Language);
    }
    DrawHolterPageFooter(dc, layout.Footer, pageNumber, pageCount, page, s);
}

SSlotPixels SlotPixelsOf(CSize picture, const CRect& slot, CSize pageSize) {
    SSlotPixels pixels;
    pixels.slot = slot;
    pixels.columns.assign(static_cast<std::size_t>(std::max(0, slot.Width())), -1);
    pixels.rows.assign(static_cast<std::size_t>(std::max(0, slot.Height())), -1);
    if (picture.cx <= 0 || picture.cy <= 0 || slot.IsRectEmpty() || pageSize.cx <= 0 || pageSize.cy <= 0)
        return pixels;
    // A probe is stretched when the picture is: the drawing may take another way for a picture drawn at its size.
    const bool stretched = picture.cx != slot.Width() || picture.cy != slot.Height();
    constexpr QRgb kUntouched = 0xFFFFFFFFu;
    // Draws a picture of the size given whose pixels name their column (or row) into a page of the size given, with
    // the slot there, and reads back which pixel each place took.
    const auto probe = [&](CSize size, CSize page, const CRect& target, bool byColumn) {
        QImage source(size.cx, size.cy, QImage::Format_RGB32);
        for (int y = 0; y < size.cy; ++y) {
            auto* row = reinterpret_cast<QRgb*>(source.scanLine(y));
            for (int x = 0; x < size.cx; ++x)
                row[x] = 0xFF000000u | static_cast<QRgb>(byColumn ? x : y);
        }
        CBitmap bitmap;
        bitmap.Attach(source);
        CImageDC dc(page.cx, page.cy);
        CRect rect = target;
        Velt::Core::DrawDIB(&dc, &bitmap, &rect);
        dc.DeleteDC();
        const QImage& drawn = dc.Picture();
        std::vector<int>& found = byColumn ? pixels.columns : pixels.rows;
        for (std::size_t i = 0; i < found.size(); ++i) {
            const int x = byColumn ? slot.left + static_cast<int>(i) : 0;
            const int y = byColumn ? 0 : slot.top + static_cast<int>(i);
            if (x < 0 || y < 0 || x >= drawn.width() || y >= drawn.height())
                continue;
            const QRgb pixel = reinterpret_cast<const QRgb*>(drawn.constScanLine(y))[x];
            found[i] = pixel == kUntouched ? -1 : static_cast<int>(pixel & 0xFFFFFFu);
        }
    };
    // Columns: the picture's width, two rows, into a page two rows high (three when only the width is stretched).
    const int probeRows = stretched && picture.cx == slot.Width() ? 3 : 2;
    probe(CSize(picture.cx, 2), CSize(pageSize.cx, probeRows), CRect(slot.left, 0, slot.right, probeRows), true);
    const int probeColumns = stretched && picture.cy == slot.Height() ? 3 : 2;
    probe(CSize(2, picture.cy), CSize(probeColumns, pageSize.cy), CRect(0, slot.top, probeColumns, slot.bottom), false);
    for (int j = 0; j < static_cast<int>(pixels.columns.size()); ++j) {
        const int column = pixels.columns[static_cast<std::size_t>(j)];
        if (column < 0)
            continue;
        SSlotPixels::SStretch* last = pixels.stretches.empty() ? nullptr : &pixels.stretches.back();
        if (last && last->first + last->count == j && last->column + last->count == column)
            ++last->count;
        else
            pixels.stretches.push_back({j, column, 1});
    }
    return pixels;
}

void SSlotPixels::ComposeRow(const QRgb* from, int y, QRgb* row, int pageWidth) const {
    if (SourceRow(y) < 0)
        return;
    const int first = std::max(0, -slot.left);
    const int last = std::min(static_cast<int>(columns.size()), pageWidth - slot.left);
    QRgb* to = row + slot.left;
    // Stretch by stretch: a picture shrunk a little into its slot leaves out a column now and then.
    for (const SStretch& stretch : stretches) {
        const int begin = std::max(first, stretch.first), end = std::min(last, stretch.first + stretch.count);
        if (begin < end)
            std::copy(from + stretch.column + (begin - stretch.first), from + stretch.column + (end - stretch.first),
                      to + begin);
    }
}

void DrawHolterPageHeader(CDC* dc, CRect rect, const CHolterReportPage& page, float s) {
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    if (page.BitmapHeader) {
        Velt::Core::DrawBmp(dc, page.BitmapHeaderFileName, &rect);
        return;
    }
    CDrawScope scope(dc);
    scope.Pen(PS_SOLID, Mm(0.5, s), kBlack);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(kBlack);
    // Inside the band, so that a bitmap or a row right below does not cover it.
    dc->MoveTo(rect.left, rect.bottom - 1);
    dc->LineTo(rect.right, rect.bottom - 1);

    std::string right = page.HeaderTextRight;
    if (right.find("%REPORT-TYPE%") != std::string::npos)
        right = page.Title;
    const bool both = !page.HeaderTextLeft.empty() && !page.HeaderTextRight.empty();
    const int space = both ? rect.Width() / 2 : rect.Width();
    // The text shrinks in steps of half a millimetre until it fits its space (or the font is gone).
    auto fitted = [&](const std::string& text) {
        double height = 7;
        scope.Font(height, s, FW_BOLD);
        while (!text.empty() && dc->GetTextExtent(text).cx >= space && Mm(height - 0.5, s) > 0) {
            height -= 0.5;
            scope.Font(height, s, FW_BOLD);
        }
    };
    fitted(right);
    dc->SetTextAlign(TA_RIGHT | TA_BOTTOM);
    dc->TextOut(rect.right, rect.bottom, right);
    fitted(page.HeaderTextLeft);
    dc->SetTextAlign(TA_LEFT | TA_BOTTOM);
    dc->TextOut(rect.left, rect.bottom, page.HeaderTextLeft);

    if (page.ShowLogo) {
        CRect logo(rect.left, rect.top, rect.left + rect.Height() * 2 / 3, rect.bottom - Mm(0.5, s));
        Velt::Core::DrawBmp(dc, &HolterReportLogo(), &logo);
    }
}

void DrawHolterCategoryRow(CDC* dc, CRect rect, std::vector<CHolterCategory>& row, float s, CHolterBase* recording) {
    if (row.empty())
        return;
    const int top = rect.top + Mm(1, s);
    const int bottom = rect.bottom - Mm(1, s);
    const int gap = Mm(2, s);
    const double unit = (rect.Width() - static_cast<double>(row.size() - 1) * gap) / 100.0;
    int left = rect.left;
    bool drawn = false;
    for (CHolterCategory& box : row) {
        if (box.PercentDimension() <= 0)
            continue;
        if (drawn)
            left += gap;
        const int width = static_cast<int>(box.PercentDimension() * unit);
        CReportRectOptions options = box.Options();
        options.FontHeight = static_cast<int>(options.FontHeight * s);
        options.PenWidth = static_cast<int>(options.PenWidth * s / 4);
        std::vector<std::string> lines = box.Items(recording);
        const std::string title = box.Title();
        DrawReportRect(dc, CRect(left, top, left + width, bottom), title.c_str(), &lines, &options, false);
        left += width;
        drawn = true;
    }
}

void DrawHolterPlotSlot(CDC* dc, CRect rect, HOLTER_PLOTS plot, float s, CHolterBase* recording,
                        const CHolterReportPlotOptions& options, unsigned short language) {
    if (plot == HP_RR_AVERAGE)
        PrintHolterReportRRAveragePlot(dc, recording, rect, s, options.RRMin, options.RRMax, options.RRWindow,
                                       options.showExtrema, options.showDev, language);
    else if (plot == HP_RHYTHMS)
        PrintHolterReportRhythmsPlot(dc, recording, rect, s, options.showAllRhythms, language);
}

std::string HolterFooterText(const CHolterReportPage& page, const boost::posix_time::ptime& now) {
    std::string text = page.FooterText + " " + page.FooterText2;
    boost::algorithm::replace_all(text, "%DATE-TIME%", "Printed on " + LongDateTime(now));
    return text;
}

void DrawHolterPageFooter(CDC* dc, CRect rect, int pageNumber, int pageCount, const CHolterReportPage& page, float s) {
    if (rect.Height() <= 0)
        return;
    CDrawScope scope(dc);
    scope.Pen(PS_SOLID, 2, kBlack);
    scope.Font(3, s, FW_NORMAL);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(kBlack);
    dc->MoveTo(rect.left, rect.top);
    dc->LineTo(rect.right, rect.top);
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    dc->TextOut(rect.right, rect.top, "Page " + std::to_string(pageNumber) + " of " + std::to_string(pageCount));
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->TextOut(rect.left, rect.top, HolterFooterText(page, boost::posix_time::second_clock::local_time()));
}

CBitmap& HolterReportLogo() {
    // A heart beat on a red tile, drawn once.
    static const std::unique_ptr<CBitmap> logo = [] {
        auto bitmap = std::make_unique<CBitmap>();
        CImageDC dc(64, 96, RGB(200, 30, 40));
        CPen pen(PS_SOLID, 5, kWhite);
        CPen* old = dc.SelectObject(&pen);
        const POINT trace[] = {{4, 60}, {18, 60}, {24, 48}, {30, 76}, {36, 18}, {42, 70}, {46, 60}, {60, 60}};
        dc.Polyline(trace, static_cast<int>(std::size(trace)));
        dc.SelectObject(old);
        dc.DeleteDC();
        bitmap->Attach(dc.Picture().copy());
        return bitmap;
    }();
    return *logo;
}

} // namespace Velt::Graphics
