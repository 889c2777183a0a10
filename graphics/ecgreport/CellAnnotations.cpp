/*
 * Converts sample positions to x and sample values to y around the cell's middle, and draws the
 * marks of one lead there. The device context overload wraps its device in a canvas and hands over
 * to the canvas overload, which walks annotation set 0, skips other leads and picks the shape by
 * mode. The lambdas at its top hold the coordinate rules that the cases share.
 */
#include "graphics/ecgreport/CellAnnotations.h"

#include "model/AnnotationTypes.h"
#include "model/Rounding.h"

#include <algorithm>
#include <cmath>

namespace Velt::Graphics {

using namespace Velt::Platform;
using namespace Velt::AnnotationSpecification;

namespace {

// Pairs the push of a font with its pop in the destructor, so the canvas gets its font back even
// when reading a sample throws.
class CFontScope {
public:
    CFontScope(CReportCanvas& canvas, const std::string& face, int height) : m_Canvas(canvas) {
        m_Canvas.PushFont(face, height);
    }
    ~CFontScope() { m_Canvas.PopFont(); }

private:
    CReportCanvas& m_Canvas;
};

} // namespace

void DrawCellAnnotations(CReportCanvas& canvas, CRect cell, const CLeadID& lead, float ppm,
                         const CReportBlockMatrix& matrix, double pps, double ppc, const CECG& ecg, int first,
                         int end) {
    CECGAnnotationSet* set = ecg.GetAnnotationSet(0);
    if (!matrix.PrintAnnotation || !set)
        return;
    const bool noLead = lead.GetSpec() == LeadSpecification::LEAD_NOT_PRESENT;
    const int vmin = std::min(cell.top, cell.bottom), vmax = std::max(cell.top, cell.bottom);
    const int cy = (cell.top + cell.bottom) / 2;
    // Half a tick's length. In a cell 400 pixels high, a tick without a lead has q = 200 and fills
    // the cell; on a trace q = 100 gives 200 pixels around the sample.
    const int q = noLead ? (vmax - vmin) / 2 : (vmax - vmin) / 4;
    const int fontHeight = ToPixel(matrix.GridOptions.FontSize * double(ppm));
    CFontScope font(canvas, "Arial Narrow", fontHeight);
    const CDataChannel<std::int16_t>* channel = noLead ? nullptr : ecg.FindLead(lead);
    const double offset = channel ? channel->GetOffset() : 0.0;

    // NaN counts as not shown. The range is half open, so a mark on the border of two adjoining
    // blocks is drawn in the later one.
    auto shown = [&](double p) { return !std::isnan(p) && first <= p && p < end; };
    auto xOf = [&](double p) { return ToPixel(cell.left + (offset + p - first) * pps); };
    // Takes the nearest sample, not below index 0, and subtracts because y grows downwards: cy =
    // 200, a sample of 50 and ppc = 0.4 give 180.
    auto yOf = [&](double p) {
        if (!channel)
            return cy;
        const auto index = static_cast<std::size_t>(std::max<std::int64_t>(0, AddHalfAndTruncate(p)));
        return ToPixel(cy - channel->At(index) * ppc);
    };

    for (auto it = set->begin(); it != set->end(); ++it) {
        const CECGAnnotation& annotation = **it;
        if (!(annotation.GetLeadID() == lead))
            continue;
        if (!noLead && !channel)
            continue;
        const double start = annotation.GetStart(), stop = annotation.GetEnd();
        const std::string label = annotation.GetAnnotationID().GetLabel();
        const auto mode = annotation.GetMode();
        // Set after the last continue, so that it is matched by the ResetPen below the switch; a
        // case must therefore leave with break.
        canvas.SetPen(PS_SOLID, 4.0f, 0);
        switch (mode) {
        case AM_WAVE:
        case AM_PACEMAKER_WAVE:
        case AM_BEAT:
        case AM_NOISE:
        case AM_RHYTHM:
        case AM_MARKER:
        case AM_TIME_PERIOD: {
            // Comparisons with NaN are false, so an annotation lacking one end passes here and can
            // still get the tick of the other.
            if (channel && (start > double(channel->size()) || stop > double(channel->size())))
                break;
            const bool hasStart = shown(start), hasEnd = shown(stop);
            int xs = 0, ys = 0, xe = 0, ye = 0;
            if (hasStart) {
                xs = xOf(start), ys = yOf(start);
                canvas.Line(xs, ys - q, xs, ys + q);
            }
            if (hasEnd) {
                xe = xOf(stop), ye = yOf(stop);
                canvas.Line(xe, ye - q, xe, ye + q);
            }
            if (!matrix.PrintLabel)
                break;
            if (hasStart && hasEnd) {
                const CSize size = canvas.Measure(label, 10);
                const int x = xs + (xe - xs) / 2 - size.cx / 2;
                // Starts under the lower tick and is pulled back to end at the cell's bottom: with
                // vmax = 400 and a text 30 high, y = 390 becomes 370.
                int y = std::max(ys, ye) + q;
                if (label == "QRS")
                    y += fontHeight;
                if (y + size.cy > vmax)
                    y = vmax - size.cy;
                canvas.Text(x, y, label);
            } else if ((hasStart || hasEnd) && mode == AM_MARKER) {
                // A marker with one end in the block has its label written downwards beside the
                // tick, a character at a time, from the tick's top but not above the cell.
                const int x = hasStart ? xs : xe;
                const int y0 = std::max((hasStart ? ys : ye) - q, vmin);
                for (std::size_t i = 0; i < label.size(); ++i) {
                    const std::string character(1, label[i]);
                    const CSize size = canvas.Measure(character, fontHeight);
                    canvas.Text(x + 5, y0 + int(i) * (size.cy - 2), character);
                }
            }
            break;
        }
        case AM_AMPLITUDE: {
            if (noLead || !shown(start) || !shown(stop))
                break;
            // A tenth of a second in pixels, the mark's reach to either side: 500 samples per
            // second at pps = 0.5 give w = 25.
            const double w = ecg.GetSampleRate() / 10.0 * pps;
            auto exact = [&](double p) { return cell.left + (offset + p - first) * pps; };
            const auto& extent = annotation.GetExtent();
            const int ys = ToPixel(cy - extent.GetSecondStart() * ppc);
            const int ye = ToPixel(cy - extent.GetSecondEnd() * ppc);
            const int a1 = ToPixel(exact(start) - w), a2 = ToPixel(a1 + 2 * w);
            const int b1 = ToPixel(exact(stop) - w), b2 = ToPixel(b1 + 2 * w);
            canvas.Line(a1, ys, a2, ys);
            canvas.Line(b1, ye, b2, ye);
            if (matrix.PrintLabel)
                canvas.Text((a2 + b2) / 2 - canvas.Measure(label, 10).cx / 2, (ys + ye) / 2, label);
            break;
        }
        case AM_TANGENT:
        case AM_LEVEL: {
            if (noLead || !shown(start) || !shown(stop))
                break;
            const auto& extent = annotation.GetExtent();
            const int x1 = xOf(start), x2 = xOf(stop);
            const int y1 = ToPixel(cy - extent.GetSecondStart() * ppc);
            canvas.Line(x1, y1, x2, ToPixel(cy - extent.GetSecondEnd() * ppc));
            if (matrix.PrintLabel) {
                const CSize size = canvas.Measure(label, 10);
                // The label stands above the height of the line's start when that value is zero or
                // more, and hangs below it when negative.
                canvas.Text((x1 + x2) / 2 - size.cx / 2, extent.GetSecondStart() >= 0.0 ? y1 - size.cy : y1, label);
            }
            break;
        }
        default:
            break;
        }
        canvas.ResetPen();
    }
}

void DrawCellAnnotations(CDC* dc, CRect cell, const CLeadID& lead, float ppm, const CReportBlockMatrix& matrix,
                         double pixelsPerSample, double pixelsPerCount, const CECG& ecg, int first, int end) {
    if (!dc)
        return;
    CDeviceReportCanvas canvas(dc);
    DrawCellAnnotations(canvas, cell, lead, ppm, matrix, pixelsPerSample, pixelsPerCount, ecg, first, end);
}

} // namespace Velt::Graphics
