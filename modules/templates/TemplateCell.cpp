/*
 * Turns one beat template into a picture inside a given rectangle. DrawTemplateCell asks
 * ComputeWindow how many samples on either side of the QRS reference belong to the chosen complex
 * type, and ComputeWindow takes that reference from FindQrsReference; a failure in either leaves
 * the cell undrawn. The window's length gives the time scale that the grid, the marks and the
 * traces share, so that they line up. Nothing is kept from one call to the next.
 */
#include "modules/templates/TemplateCell.h"

#include "graphics/report/DrawingPrimitives.h"
#include "graphics/report/ECGStrip.h"
#include "graphics/viewer/AnnotationDrawing.h"
#include "model/AnnotationTypes.h"

#include <algorithm>
#include <cmath>

namespace Velt::TemplateView {

using namespace Velt::Platform;
namespace AS = Velt::AnnotationSpecification;

int CheckedComplexType(int complexType) {
    return complexType >= kPQRST && complexType <= kQRST ? complexType : kQRS;
}

// A Q onset takes precedence even when it is ambiguous: with two onsets the answer is false, and
// the detection mark is not tried instead. The output is written before the uniqueness test, so
// callers must look at the result before using it.
bool FindQrsReference(const CTemplateECG& templ, double& reference) {
    const CECGAnnotationSet* set = templ.GetAnnotationSetCount() > 0 ? templ.GetAnnotationSet(0) : nullptr;
    if (!set)
        return false;
    int onsets = 0, marks = 0;
    double onset = 0, mark = 0;
    for (auto it = set->begin(); it != set->end(); ++it) {
        const CECGAnnotation& annotation = **it;
        if (annotation.GetType() == AS::AT_QON) {
            ++onsets;
            onset = annotation.GetStart();
        } else if (int(annotation.GetType()) == templ.m_nBeatType) {
            ++marks;
            mark = annotation.GetStart();
        }
    }
    if (onsets > 0) {
        reference = onset;
        return onsets == 1 && !std::isnan(onset);
    }
    reference = mark;
    return marks == 1 && !std::isnan(mark);
}

// With 500 samples a second and the reference at 150, PQRST gives 150 before and 600 - 150 = 450
// after, which is 1.2 s; PQRS gives 150 and 100, which is 0.5 s. A reference at 0 leaves PQRST and
// PQRS without a window, since the side before it must be positive.
float ComputeWindow(const CTemplateECG& templ, int complexType, int& before, int& after) {
    before = after = -1;
    double reference = 0;
    if (templ.empty() || !FindQrsReference(templ, reference))
        return -1;
    const int fs = templ.GetSampleRate();
    const int q = int(reference);
    switch (complexType) {
    case kPQRST:
        before = q;
        after = int(fs * 1.2) - q;
        break;
    case kPQRS:
        before = q;
        after = int(fs * 0.2);
        break;
    case kQRS:
        before = int(fs * 0.2);
        after = int(fs * 0.2);
        break;
    case kQRST:
        before = int(fs * 0.2);
        after = int(fs * 0.8);
        break;
    default:
        return -1;
    }
    if (before > 0 && after > 0 && fs > 0)
        return float(before + after) / float(fs);
    return -1;
}

void DrawTemplateCell(CDC* dc, CRect cell, const CTemplateECG& templ, const Graphics::CECGViewOptions& options,
                      int complexType, const std::vector<int>& leads, bool drawLabels, bool drawPulses) {
    int before = 0, after = 0;
    const float seconds = ComputeWindow(templ, complexType, before, after);
    double reference = 0;
    if (seconds <= 0 || !FindQrsReference(templ, reference) || cell.Width() <= 0 || cell.Height() <= 0)
        return;
    // The cell's own copy of the active options: painting never changes the page's settings.
    Graphics::CECGDrawOptions draw = options.bRhythmActive ? options.RhythmOptions : options.RepBeatOptions;
    Graphics::CViewOptions& view = draw.ViewOptions;
    const Graphics::CGridOptions& grid = draw.GridOptions;
    view.SecondsPerLead = seconds;
    if (grid.GridStyle == 1) {
        float squared = view.MilliVoltsPerLead;
        if (Graphics::CGridOptions::CalcDisplayMVolt(squared, cell, view.ViewStyle, int(leads.size()), seconds,
                                                     view.MilliVoltsPerLead, view.Superimposed, true, grid))
            view.MilliVoltsPerLead = squared;
    }
    // A millivolt range of zero or less would end up as a divisor in the vertical scale, so 1 mV
    // stands in for it.
    const float milliVolts = view.MilliVoltsPerLead > 0 ? view.MilliVoltsPerLead : 1.0f;
    const int rows = view.Superimposed ? 1 : std::max<int>(1, int(leads.size()));
    Graphics::DrawECGGrid(dc, cell, seconds, milliVolts, rows, &grid);

    const double fs = templ.GetSampleRate();
    const double resolution = templ.GetResolution();
    const double rowHeight = double(cell.Height()) / rows;
    // Pixels per sample: a cell 240 pixels wide showing 1.2 s at 500 samples a second holds 600
    // samples, so each takes 0.4 pixel.
    const double sx = double(cell.Width()) / (double(seconds) * fs);
    const double sy = resolution > 0 ? rowHeight / (double(milliVolts) * resolution) : 0;
    const int pulseHeight = int(resolution * sy);

    const Graphics::CPulseOptions& pulse = draw.PulseOptions;
    CPen pulsePen(pulse.PenStyle, pulse.PenWidth, pulse.rgbPulseColor);
    const int q = int(reference);
    bool marksDrawn = false;
    for (std::size_t r = 0; r < leads.size(); ++r) {
        const int c = leads[r];
        // A skipped lead still uses up its row when the leads are stacked, because the row comes
        // from the position in the list and not from the number of traces drawn.
        if (c < 0 || std::size_t(c) >= templ.size() || !templ[std::size_t(c)])
            continue;
        const CShortDataChannel& channel = *templ[std::size_t(c)];
        const int row = view.Superimposed ? 0 : int(r);
        CRect leadRect(cell.left, cell.top + int(row * rowHeight), cell.right, cell.top + int((row + 1) * rowHeight));
        if (drawPulses) {
            CPen* old = dc->SelectObject(&pulsePen);
            // At 1 mV per row the pulse is as tall as the row itself, so it has to stand on the
            // bottom edge; at other scales it starts from the middle.
            const int y = milliVolts == 1.0f ? leadRect.bottom : int(rowHeight * 0.5 + leadRect.top);
            const int w = int(fs * 0.2 * sx);
            const int t = int(sx * 10);
            const int right = leadRect.right;
            const POINT points[] = {{right - 2 * t - w, y},       {right - t - w, y}, {right - t - w, y - pulseHeight},
                                    {right - t, y - pulseHeight}, {right - t, y},     {right, y}};
            dc->Polyline(points, 6);
            dc->SelectObject(old);
        }
        if (drawLabels && !view.Superimposed)
            Graphics::DrawTextA(dc, CPoint(leadRect.left + 2, leadRect.top + 2), std::string(),
                                channel.GetLeadID().GetLabel(), grid.rgbGridColor, true);
        int offset = 0;
        if (view.Superimposed) {
            // Traces alternate about the first one: 0, -k, +2k, -3k ... with no step set they share one baseline.
            constexpr int step = 0;
            offset = step * (r % 2 == 0 ? int(r) : -int(r));
        }
        // Both ends are clamped to the channel, because the pointers given to DrawSignal are
        // formed from them and must stay inside its samples.
        const int first = before > q ? 0 : q - before;
        const int end = std::min<int>(q + after, int(channel.size()));
        if (first >= int(channel.size()) || end <= first)
            continue;
        // The marks span the whole cell, not one row, so they are drawn once, along with the first
        // lead that has samples in the window.
        if (!marksDrawn) {
            marksDrawn = true;
            Graphics::DrawAnnotationSet(dc, templ.GetAnnotationSet(0), &draw.AnnOptions, nullptr, cell, sx, sy, first,
                                        first + int(std::lround(double(seconds) * fs)), nullptr, nullptr, nullptr,
                                        nullptr);
        }
        Graphics::DrawSignal(dc, leadRect, channel.data() + first, channel.data() + end, sx, sy, 0, offset,
                             &draw.SignalOptions, channel.GetInvalidSample(), &cell);
    }
}

} // namespace Velt::TemplateView
