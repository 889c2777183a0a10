/*
 * Draws one ECG area from back to front: grid, calibration pulse, then row by row the traces,
 * marks and names of the blocks, and last the time line. Seconds and millivolts become millimetres
 * through the two paper speeds, and millimetres become pixels through ppm. Within a row a running
 * x passes from block to block, rounded to whole pixels. The font pushed before the rows serves
 * the texts that follow and is popped at the end. The device context overload wraps its context in
 * a canvas and calls the main one.
 */
#include "graphics/ecgreport/BlockMatrixRenderer.h"

#include "graphics/ecgreport/CellAnnotations.h"
#include "graphics/report/ECGStrip.h"
#include "model/Rounding.h"

#include <algorithm>
#include <cmath>

namespace Velt::Graphics {

using namespace Velt::Platform;

namespace {

// The start caption of a row: written when its first block starts at another second than the reference row's.
void RowStartCaption(CReportCanvas& canvas, const CReportBlockMatrix& matrix, std::size_t row, int lastX0,
                     int rowBottom) {
    const auto& rows = matrix.Rows;
    // The reference is the row above; the top row takes the one below it, and a lone row is
    // compared with itself and so gets no caption. With rows starting at 0, 0 and 5 s only the
    // third is captioned.
    const std::size_t reference = row > 0 ? row - 1 : (rows.size() >= 2 ? 1 : 0);
    if (rows[row].empty() || rows[reference].empty())
        return;
    const float start = rows[row].front().SecStart();
    if (start == rows[reference].front().SecStart())
        return;
    const std::string text = FormatSeconds(start) + "s";
    canvas.Text(lastX0, rowBottom - canvas.Measure(text, 10).cy, text);
}

void TimeLine(CReportCanvas& canvas, const CReportBlockMatrix& matrix, const CRect& area, float ppm) {
    if (!matrix.ShowTimeLine || matrix.Rows.empty())
        return;
    double x = area.left;
    const CReportBlock* previous = nullptr;
    for (const CReportBlock& block : matrix.Rows.back()) {
        const int x0 = ToPixel(x);
        // x moves on by the block's time window: 2.5 s at 25 mm/s and 4 pixels per mm are 250
        // pixels. x0 keeps the left edge from before the move for the caption.
        x = ToPixel(x + (double(block.SecEnd()) - block.SecStart()) * matrix.XPaperSpeed * ppm);
        std::string text = FormatSeconds(block.SecStart()) + "s";
        // A jump in time between neighbours puts the previous block's end in front of this block's
        // start. The comparison is exact, so the smallest difference counts.
        if (previous && previous->SecEnd() != block.SecStart())
            text = FormatSeconds(previous->SecEnd()) + "s - " + text;
        canvas.Text(x0, area.bottom - canvas.Measure(text, 10).cy, text);
        previous = &block;
    }
}

} // namespace

void PrintReportBlockMatrix(CReportCanvas& canvas, CRect area, float ppm, const CReportBlockMatrix& matrix,
                            const CECG* ecg, bool printCalPulse) {
    // The negated test also turns away a NaN, which ppm <= 0 would let through; isfinite then
    // stops infinity.
    if (area.bottom - area.top <= 0 || !(ppm > 0.0f) || !std::isfinite(ppm))
        return;
    const int inset = static_cast<int>(ppm);
    area.top += inset;
    area.bottom -= inset;
    const int width = area.right - area.left, height = area.bottom - area.top;
    const double xSpeed = matrix.XPaperSpeed, ySpeed = matrix.YPaperSpeed;

    // A copy, because its font size is turned from millimetres into pixels here. The matrix keeps
    // millimetres, which PushFont below scales for itself.
    CGridOptions grid = matrix.GridOptions;
    grid.FontSize = ToPixel(grid.FontSize * double(ppm));
    // The extent is handed over in seconds and millivolts: 1000 pixels at 4 per mm and 25 mm/s are
    // 10 s. Testing both speeds first avoids dividing by zero.
    if (xSpeed > 0 && ySpeed > 0)
        canvas.Grid(area, float(width / ppm / xSpeed), float(height / ppm / ySpeed), 1, grid);
    if (printCalPulse) {
        const auto pulse = CalibrationPulsePoints(area, matrix.GridOptions, float(xSpeed), float(ySpeed), ppm);
        if (!pulse.empty()) {
            canvas.SetPen(PS_SOLID, 6.0f, canvas.IsPdf() ? 0 : matrix.SignalOptions.rgbColor);
            canvas.Polyline(pulse);
            canvas.ResetPen();
        }
    }
    canvas.PushFont("Arial", ToPixel(matrix.GridOptions.FontSize * double(ppm)));

    const auto& rows = matrix.Rows;
    // Cut to whole pixels so that the bands are equally high; the remainder stays below the last
    // row. 1003 pixels for 4 rows give 250 each and leave 3.
    const int rowHeight = rows.empty() ? 0 : static_cast<int>(height / double(rows.size()));
    for (std::size_t q = 0; ecg && q < rows.size(); ++q) {
        const int rowTop = ToPixel(area.top + double(q) * rowHeight);
        const int rowBottom = ToPixel(area.top + double(q + 1) * rowHeight);
        double x = area.left;
        int lastX0 = area.left;
        for (std::size_t b = 0; b < rows[q].size(); ++b) {
            const CReportBlock& block = rows[q][b];
            const double window = double(block.SecEnd()) - block.SecStart();
            int x0 = ToPixel(x);
            const int x1 = ToPixel(x + block.SecBlockDimension() * xSpeed * ppm);
            // A block longer than its window has the trace centred: 3 s for a window of 2.5 s, at
            // 25 mm/s and 4 pixels per mm, is 300 pixels wide and starts its trace 25 pixels in.
            if (block.SecBlockDimension() > window)
                x0 = ToPixel(x + (block.SecBlockDimension() - window) * 0.5 * xSpeed * ppm);
            // Going on from the rounded edge lets the next block start on the very pixel where
            // this one ends.
            x = x1;
            lastX0 = x0;
            const CRect cell(x0, rowTop, x1, rowBottom);
            std::string names;
            const auto& leads = block.LeadsRef();
            int first = 0, end = 0;
            double pps = 0.0, ppc = 0.0;
            for (std::size_t l = 0; l < leads.size(); ++l) {
                try {
                    const int rate = ecg->GetSampleRate();
                    const int resolution = ecg->GetResolution();
                    // Pixels per sample and pixels per count: 25 mm/s at 4 pixels per mm and 500
                    // Hz give 0.2 pixels per sample.
                    pps = xSpeed * ppm / rate;
                    ppc = ySpeed * ppm / resolution;
                    first = RoundFloatToInt(block.SecStart() * float(rate));
                    end = RoundFloatToInt(block.SecEnd() * float(rate));
                    const CLeadID lead(leads[l], "");
                    if (const CDataChannel<std::int16_t>* channel = ecg->FindLead(leads[l])) {
                        const long long f = channel->GetOffset(), n = static_cast<long long>(channel->size());
                        // The channel's first sample lies at f on the ECG's sample axis. If the
                        // window opens earlier, the trace is moved right by the missing samples:
                        // first 0, f 100 and 0.2 pixels per sample make 20 pixels.
                        const int xOffset = first < f ? ToPixel((f - first) * pps) : 0;
                        const long long from = std::max(0LL, first - f);
                        // The channel ends before the window begins. Going on to the next lead
                        // also passes over the marks and the name below.
                        if (from >= n)
                            continue;
                        // A window that closes before the channel starts gives an empty range, as
                        // the end is held at from. The check above guarantees from < n, which
                        // clamp needs for its bounds.
                        const long long to = std::clamp<long long>(end - f, from, n);
                        canvas.Signal(cell, channel->data() + from, channel->data() + to, pps, ppc, xOffset,
                                      matrix.SignalOptions, channel->GetInvalidSample());
                    }
                    // A single lead gets its own marks over the full cell. Several leads share one
                    // set, drawn after the last of them without a lead and in a cell cut by a
                    // fifth at top and bottom: 250 pixels leave 150.
                    if (leads.size() == 1)
                        DrawCellAnnotations(canvas, cell, lead, ppm, matrix, pps, ppc, *ecg, first, end);
                    else if (l + 1 == leads.size()) {
                        const int shrink = cell.Height() / 5;
                        const CRect inner(cell.left, cell.top + shrink, cell.right, cell.bottom - shrink);
                        DrawCellAnnotations(canvas, inner, CLeadID(LeadSpecification::LEAD_NOT_PRESENT, ""), ppm,
                                            matrix, pps, ppc, *ecg, first, end);
                    }
                    names += lead.GetLabel() + " ";
                } catch (const std::exception&) {
                    // What the lead drew stays; its name is left out and the next lead follows.
                    canvas.ResetPen();
                }
            }
            const CSize size = canvas.Measure(names, 0);
            // A single name stands 2 mm in from the trace's left edge, its lower edge 5 mm above
            // the middle of the cell; joined names go to the bottom of the row.
            if (leads.size() <= 1)
                canvas.Text(ToPixel(x0 + 2.0 * ppm), ToPixel((cell.top + cell.bottom) / 2.0 - 5.0 * ppm - size.cy),
                            names);
            else
                canvas.Text(x0, rowBottom - size.cy, names);
            // Dividers stand only between blocks, not after the last one, and cover the middle
            // half of the band.
            if (matrix.PrintLeadDivider && b + 1 < rows[q].size()) {
                canvas.SetPen(PS_SOLID, 2.0f, canvas.IsPdf() ? 0 : matrix.SignalOptions.rgbColor);
                canvas.Line(x1, ToPixel(rowTop + rowHeight * 0.25), x1, ToPixel(rowTop + rowHeight * 0.75));
                canvas.ResetPen();
            }
        }
        RowStartCaption(canvas, matrix, q, lastX0, rowBottom);
    }
    TimeLine(canvas, matrix, area, ppm);
    canvas.PopFont();
}

void PrintReportBlockMatrix(CDC* dc, CRect area, float ppm, const CReportBlockMatrix& matrix, const CECG* ecg,
                            bool printCalPulse) {
    if (!dc)
        return;
    CDeviceReportCanvas canvas(dc);
    PrintReportBlockMatrix(canvas, area, ppm, matrix, ecg, printCalPulse);
}

} // namespace Velt::Graphics
