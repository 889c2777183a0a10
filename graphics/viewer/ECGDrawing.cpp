/*
 * Draws an ECG with its grid, labels, calibration pulses and annotations into a rectangle of a
 * device. DrawECG prepares the target, the font and a CPass, takes sample rate and resolution from
 * the first channel, and picks one layout by view style: stacked or superimposed rows, a grid of
 * 12-lead cells, or lines of consecutive time. On a paper grid a layout first lets the grid adjust
 * the millivolts or seconds shown. It then derives h, pixels per sample, and v, pixels per count,
 * which traces, marks and pulses share. The options come by reference and are written to, so
 * adjusted scales stay with the caller after the drawing.
 */
#include "graphics/viewer/ECGDrawing.h"

#include "graphics/report/DrawingPrimitives.h"
#include "graphics/report/ECGStrip.h"
#include "graphics/viewer/AnnotationDrawing.h"
#include "graphics/viewer/LeadLayout.h"
#include "model/AecgLink.h"
#include "model/Rounding.h"
#include "platform/ui/PrinterDefaults.h"
#include "vcore/VeltColorref.h"
#include "vcore/ui/MemDC.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <locale>
#include <optional>
#include <sstream>

namespace Velt::Graphics {

using namespace Velt::Platform;
using Velt::Core::SmoothColor;

namespace {

using Channel = Velt::CShortDataChannel;

// Seconds of rhythm data a grid cell shows, of a long lead, and of a representative-beat cell.
constexpr double k6x2CellSeconds = 5.0;
// Four such cells, or two of 5 seconds, cover the 10 seconds of a long lead.
constexpr double k3x4CellSeconds = 2.5;
constexpr double kLongLeadSeconds = 10.0;
constexpr double kBeatSeconds = 1.2;

LOGFONT ToLogFont(const CLogFont& font) {
    LOGFONT lf;
    lf.lfHeight = font.lfHeight;
    lf.lfWidth = font.lfWidth;
    lf.lfEscapement = font.lfEscapement;
    lf.lfOrientation = font.lfOrientation;
    lf.lfWeight = font.lfWeight;
    lf.lfItalic = font.lfItalic;
    lf.lfUnderline = font.lfUnderline;
    lf.lfStrikeOut = font.lfStrikeOut;
    lf.lfCharSet = font.lfCharSet;
    lf.lfOutPrecision = font.lfOutPrecision;
    lf.lfClipPrecision = font.lfClipPrecision;
    lf.lfQuality = font.lfQuality;
    lf.lfPitchAndFamily = font.lfPitchAndFamily;
    SetFaceName(lf, font.lfFaceName);
    return lf;
}

// Rounds to the nearest sample, so that a product such as 1249.9999 gives 1250 and not 1249.
int RoundSamples(double samples) {
    return static_cast<int>(std::lround(samples));
}

// The start time of the ECG's series plus some seconds, in the view's date-time format; empty when there is none.
std::string DateTimeText(const CECG& ecg, const std::string& format, int plusSeconds) {
    const boost::posix_time::ptime start = Velt::AecgLink::GetSeriesEffectiveStart(ecg.GetSeries());
    if (start.is_special())
        return {};
    std::ostringstream text;
    // The locale takes ownership of the facet and deletes it, so the bare new needs no matching
    // delete.
    text.imbue(std::locale(std::locale::classic(), new boost::posix_time::time_facet(format.c_str())));
    text << start + boost::posix_time::seconds(plusSeconds);
    return text.str();
}

// One drawing pass: what every layout reads, and the scales it hands back.
struct CPass {
    // DrawECG fills the fields from here down to templates by position, so their order must match
    // its list.
    CDC* dc;
    const CECG& ecg;
    const CECGAnnotationSet* annotations;
    CRect rect;
    const std::vector<CECGAnnotation*>* selection;
    // The caller's own options, not a copy: layouts store adjusted scales here and change some
    // fields for a moment while drawing.
    CECGDrawOptions& o;
    bool rhythm;
    double* pixelsPerSample;
    double* pixelsPerCount;
    const CTemplatesContainer* templates;
    std::vector<CRect>* labelsDrawn = nullptr;
    int* labelsOverTrace = nullptr;
    std::vector<std::string>* labelTexts = nullptr;
    // The scales of every lead come from the first channel.
    const Channel* firstChannel = nullptr;
    // Both stay 0 without a first channel, so a layout must check firstChannel before it divides
    // by them.
    int rate = 0;
    int resolution = 0;

    CViewOptions& View() { return o.ViewOptions; }
    // Either pointer may be null. Layouts call this for one cell after another, so the caller ends
    // up with the scales of the last one.
    void ReturnScales(double h, double v) const {
        if (pixelsPerSample)
            *pixelsPerSample = h;
        if (pixelsPerCount)
            *pixelsPerCount = v;
    }
    // An index past the channels gives null, which the layouts skip like an absent lead.
    const Channel* ChannelAt(std::size_t index) const { return index < ecg.size() ? ecg[index].get() : nullptr; }
    void Annotations(const Channel* channel, const CRect& area, double h, double v, int first, int last,
                     std::vector<CRect>* occupied, const STraceUnderLabels* trace = nullptr) {
        std::vector<CRect> own;
        std::vector<CRect>& labels = occupied ? *occupied : own;
        // What is in the list already, such as a date text or a lead's label, was put there by the
        // layout and is not reported. With 2 entries before and 5 after, labelsDrawn gets the last
        // 3. It is an index and not an iterator because the list may reallocate as it grows.
        const std::size_t before = labels.size();
        DrawAnnotationSet(dc, annotations, &o.AnnOptions, channel, area, h, v, first, last, selection,
                          &o.SelectedAnnotationColor, templates, &labels, trace, labelsOverTrace, labelTexts);
        if (labelsDrawn)
            labelsDrawn->insert(labelsDrawn->end(), labels.begin() + std::ptrdiff_t(before), labels.end());
    }
    // The label of a lead as a callout in the grid colour; returns the rectangle it takes.
    CRect Label(const CRect& labelRect, const std::vector<std::string>& lines, const std::string& title = {}) {
        DrawTextA(dc, labelRect.TopLeft(), title, lines, o.GridOptions.rgbGridColor, false);
        // The text can be wider than the label rectangle: a 42 pixel text in a 30 pixel rectangle
        // takes 42, so annotation labels keep clear of all of it.
        int width = 0;
        for (const std::string& line : lines)
            width = std::max(width, static_cast<int>(dc->GetTextExtent(line).cx));
        return CRect(labelRect.left, labelRect.top, labelRect.left + std::max(width, labelRect.Width()),
                     labelRect.bottom);
    }
    // A negative width is a percentage of the pulse height: -50 at a height of 80 gives 40 pixels.
    int PulseWidth(int height) const {
        const int width = o.PulseOptions.Width;
        return width >= 0 ? width : static_cast<int>(height / 100.0 * -width);
    }
    void Trace(const Channel& channel, const CRect& lead, int first, int last, double h, double v, int xShift,
               int yOffset, const CRect* working) {
        // DrawSignal reads its colour from the shared options, so the vector magnitude's colour is
        // swapped in for this one call and put back for the next lead.
        const bool vectorMagnitude = channel.GetLeadID().GetSpec() == Velt::LeadSpecification::LEAD_VECTOR_MAGNITUDE;
        const ColorRef colour = o.SignalOptions.rgbColor;
        if (vectorMagnitude)
            o.SignalOptions.rgbColor = o.SignalOptions.rgbColorVectorMagnitude;
        // first is inclusive and last exclusive. Both are indexes into the channel, and the
        // callers must have limited them to its size.
        DrawSignal(dc, lead, channel.data() + first, channel.data() + last, h, v, xShift, yOffset, &o.SignalOptions,
                   channel.GetInvalidSample(), working);
        o.SignalOptions.rgbColor = colour;
    }

    // Draws from back to front: grid, label, pulse, annotations and at last the trace, so that
    // neither the grid nor the shading covers the signal. The annotations start from an empty list
    // of occupied places.
    void DrawLead(double seconds, float milliVolts, bool grid, bool label, bool pulse, const Channel& channel,
                  int first, int last, int xShift, const CRect& lead, double h, double v) {
        if (grid)
            DrawECGGrid(dc, lead, static_cast<float>(seconds), milliVolts, 1, &o.GridOptions);
        if (label)
            Label(GetLabelRect(lead, o, lead), {channel.GetLeadID().GetLabel()});
        if (pulse) {
            // The resolution is in counts per millivolt, so this is the height of 1 mV: 200 counts
            // at 0.2 pixels each give 40 pixels.
            const int height = static_cast<int>(channel.GetResolution() * v);
            // A lead of at most 1 mV is no taller than the pulse, so the pulse goes to its bottom
            // edge; in a taller lead it goes to the middle.
            const int y = milliVolts > 1.0f ? (lead.top + lead.bottom) / 2 : lead.bottom;
            DrawPulse(dc, {lead.right - PulseWidth(height) / 2 - 3, y}, height, &o.PulseOptions);
        }
        if (View().DisplayAnnotations)
            Annotations(&channel, lead, h, v, first, last, nullptr);
        Trace(channel, lead, first, last, h, v, xShift, 0, nullptr);
    }

    void StandardLayout();
    void GridLayout();
    void MultilineLayout();
};

// One row per lead, or all leads on top of each other in a single row when superimposed. The steps
// that change the scales must come before the grid and before h and v, or the trace would not
// match the grid lines.
void CPass::StandardLayout() {
    CViewOptions& view = View();
    if (view.DisplayTimeline != 0) {
        const CRect timeLine = GetTimeLineRect(rect, o);
        if (!timeLine.IsRectEmpty())
            DrawRuler(dc, timeLine, view.SecondsPerLead);
    }
    const CRect area = GetLeadRect(-1, -1, rect, o, rhythm);
    if (o.GridOptions.GridStyle == CGridOptions::GS_PAPER) {
        // Either the millivolts or the seconds are adjusted, not both, and the new value is taken
        // over only when the calculation returns true.
        if (o.GridOptions.bSquaredGridComputation) {
            float milliVolts = view.MilliVoltsPerLead;
            if (CGridOptions::CalcDisplayMVolt(milliVolts, area, view.ViewStyle, view.LeadPerColumn,
                                               view.SecondsPerLead, view.MilliVoltsPerLead, view.Superimposed, rhythm,
                                               o.GridOptions))
                view.MilliVoltsPerLead = milliVolts;
        } else {
            float seconds = view.SecondsPerLead;
            if (CGridOptions::CalcDisplaySeconds(seconds, area, view.ViewStyle, view.LeadPerColumn, view.SecondsPerLead,
                                                 view.MilliVoltsPerLead, view.Superimposed, rhythm, o.GridOptions))
                view.SecondsPerLead = seconds;
        }
    }
    const int rows = view.Superimposed ? 1 : view.LeadPerColumn;
    DrawECGGrid(dc, area, view.SecondsPerLead, view.MilliVoltsPerLead, rows, &o.GridOptions);

    std::vector<CRect> dateTime;
    if (view.bShowDateTime) {
        const std::string text = DateTimeText(ecg, view.DateTimeFormat, 0);
        if (!text.empty()) {
            dc->TextOut(area.left + 5, area.bottom - 15, text);
            dateTime.emplace_back(area.left + 5, area.bottom - 15, area.left + dc->GetTextExtent(text).cx, area.bottom);
        }
    }
    const auto mapping = GetLeadsOrderMapping(&ecg, view);
    // The grid and the date are drawn by now, so an ECG without leads still shows an empty sheet.
    // The check also keeps a rate of 0 out of the divisions below.
    if (mapping.empty() || !firstChannel)
        return;

    const double rowHeight = area.Height() / double(rows);
    // An area 1000 pixels wide, 10 seconds and 500 samples a second give h = 0.2; a row 100 pixels
    // high, 200 counts per millivolt and 2 mV give v = 0.25.
    const double h = area.Width() / (double(view.SecondsPerLead) * rate);
    const double v = rowHeight / (double(resolution) * view.MilliVoltsPerLead);
    ReturnScales(h, v);
    const int pulseHeight = static_cast<int>(v * resolution);
    // Annotations without a lead belong to the whole area, so this flag lets them be drawn once,
    // with the first lead that has samples to show. Superimposed leads show them whatever the
    // option says.
    bool leadless = view.Superimposed || view.GblAnnOnSupImpOFF;
    bool vectorMagnitudeDrawn = false;
    std::vector<std::string> labels;
    const unsigned start = view.GetECGStartSample(rate);
    const int samplesShown = RoundSamples(double(view.SecondsPerLead) * rate);

    // Superimposed leads share one pulse and one list of labels, drawn after the loop from the
    // place of the last row that had a trace.
    struct {
        bool drawn = false;
        CRect lead;
        CPoint pulse;
        int xShift = 0;
        int yOffset = 0;
    } lastRow;
    const int lastPosition = view.FirstLead + view.LeadPerColumn - 1;
    for (int position = view.FirstLead; position <= lastPosition; ++position) {
        // Each row starts with the date text alone, so labels keep clear of it but not of the
        // labels of other rows.
        std::vector<CRect> occupied = dateTime;
        if (position < 0 || position >= static_cast<int>(mapping.size()))
            continue;
        const Channel* channel = ChannelAt(mapping[position].second);
        if (!channel)
            continue;
        // Added before the samples are checked, so the combined list also names a lead that has no
        // data in the time shown.
        labels.push_back(channel->GetLeadID().GetLabel());
        const CRect lead = GetLeadRect(position - view.FirstLead, -1, rect, o, rhythm);
        // An inside pulse stands near the lead's right edge. Otherwise it is centred in the strip
        // right of the area: with edges at 950 and 1000 it stands at 975.
        const CPoint pulse(view.CalPulseInside ? lead.right - PulseWidth(pulseHeight) / 2 - 3
                                               : area.right + (rect.right - area.right) / 2,
                           view.MilliVoltsPerLead == 1.0f ? lead.bottom : static_cast<int>(rowHeight * 0.5 + lead.top));
        if (!view.Superimposed) {
            DrawPulse(dc, pulse, pulseHeight, &o.PulseOptions);
            if (view.bDisplayLabels)
                occupied.push_back(Label(GetLabelRect(lead, o, rect), {channel->GetLeadID().GetLabel()}));
        }
        if (view.bLeadSeparators && position != lastPosition) {
            dc->MoveTo(lead.left, lead.bottom);
            dc->LineTo(lead.right, lead.bottom);
        }
        // Superimposed leads fan out to both sides: with a shift of 3, positions 0, 1, 2 and 3 get
        // 0, -3, 6 and -9.
        const int yOffset = !view.Superimposed  ? 0
                            : position % 2 == 0 ? position * view.VerticalShift
                                                : -position * view.VerticalShift;
        const int offset = channel->GetOffset();
        // A channel may begin later than the recording. With start 0, offset 100 and h = 0.2 the
        // trace moves 20 pixels right; with start 600 and offset 100 it begins at its sample 500
        // unmoved. The signed 64-bit casts matter because start is unsigned and would turn a
        // negative offset into a huge number.
        int xShift = static_cast<long long>(start) < offset ? static_cast<int>((offset - double(start)) * h) : 0;
        xShift += view.HorizontalShift;
        const long long first = static_cast<long long>(start) >= offset ? static_cast<long long>(start) - offset : 0;
        // The view starts after the channel's end: the row keeps its label and pulse but gets no
        // trace.
        if (first >= static_cast<long long>(channel->size()))
            continue;
        // The extra sample closes the last interval, so the line reaches the right edge: 5000
        // intervals need 5001 points.
        const int last = static_cast<int>(std::min<long long>(channel->size(), first + samplesShown + 1));
        if (view.DisplayAnnotations) {
            // The labels stand over this lead's trace: the lead's own and, over the first lead, those of no lead.
            const STraceUnderLabels trace{.first = channel->data() + first,
                                          .end = channel->data() + last,
                                          .rect = lead,
                                          .pixelsPerSample = h,
                                          .pixelsPerCount = v,
                                          .xShift = xShift,
                                          .yOffset = yOffset,
                                          .signal = &o.SignalOptions,
                                          .moveLabels = o.LabelsBesideTrace};
            // Superimposed leads leave no single trace that labels could avoid, so none is passed.
            const STraceUnderLabels* under = view.Superimposed ? nullptr : &trace;
            if (!view.Superimposed)
                Annotations(channel, lead, h, v, static_cast<int>(first), last, &occupied, under);
            if (leadless) {
                leadless = false;
                // Uses the same list as the lead's own annotations, so these labels keep clear of
                // the ones just drawn.
                Annotations(nullptr, area, h, v, static_cast<int>(first), last, &occupied, under);
            }
        }
        if (channel->GetLeadID().GetSpec() == Velt::LeadSpecification::LEAD_VECTOR_MAGNITUDE)
            vectorMagnitudeDrawn = true;
        Trace(*channel, lead, static_cast<int>(first), last, h, v, xShift, yOffset, &area);
        lastRow = {true, lead, pulse, xShift, yOffset};
    }
    if (!view.Superimposed || !lastRow.drawn)
        return;
    // The vector magnitude joins the superimposed leads even when it is not among the rows shown.
    if (!vectorMagnitudeDrawn) {
        // It takes the rectangle and both shifts of the last row, so it lies among the leads
        // already drawn.
        if (const Channel* magnitude = ecg.FindLead(Velt::LeadSpecification::LEAD_VECTOR_MAGNITUDE)) {
            const int offset = magnitude->GetOffset();
            const long long first =
                static_cast<long long>(start) >= offset ? static_cast<long long>(start) - offset : 0;
            if (first < static_cast<long long>(magnitude->size())) {
                const int last = static_cast<int>(std::min<long long>(magnitude->size(), first + samplesShown + 1));
                Trace(*magnitude, lastRow.lead, static_cast<int>(first), last, h, v, lastRow.xShift, lastRow.yOffset,
                      &area);
            }
        }
    }
    DrawPulse(dc, lastRow.pulse, pulseHeight, &o.PulseOptions);
    if (view.bDisplayLabels)
        DrawTextA(dc, GetLabelRect(area, o, rect).TopLeft(), "Leads", labels, o.GridOptions.rgbGridColor, false);
}

// Draws the 12 leads in cells, column by column. Rhythm cells lie on one common grid with long
// leads below them, while beat cells each have their own grid and may be joined by one cell with
// all leads overlaid.
void CPass::GridLayout() {
    CViewOptions& view = View();
    std::int16_t rows = 0, columns = 0, lines = 0;
    GetRowsColumnsNumber(rows, columns, lines, o, rect);
    CRect area = rect;
    // In speed mode the cells keep their seconds but get another width: 1000 pixels, 10 reference
    // seconds and 20 seconds per lead leave 500 pixels, so the trace runs at half the speed.
    if (view.bSpeedMode)
        area.right = static_cast<int>(area.left + area.Width() * view.ReferenceSeconds / view.SecondsPerLead);
    const double cellSeconds = rhythm ? (columns == 2 ? k6x2CellSeconds : k3x4CellSeconds) : kBeatSeconds;

    if (rhythm) {
        if (o.GridOptions.GridStyle == CGridOptions::GS_PAPER) {
            o.GridOptions.bSquaredGridComputation = true;
            float milliVolts = view.MilliVoltsPerLead;
            if (CGridOptions::CalcDisplayMVolt(milliVolts, area, view.ViewStyle, view.LeadPerColumn,
                                               view.SecondsPerLead, view.MilliVoltsPerLead, view.Superimposed, true,
                                               o.GridOptions))
                view.MilliVoltsPerLead = milliVolts;
        }
        // The grid always fills the full width, whatever speed the cells are drawn at.
        DrawECGGrid(dc, rect, view.SecondsPerLead, view.MilliVoltsPerLead, lines, &o.GridOptions);
    }
    if (!firstChannel)
        return;

    const unsigned start = view.GetECGStartSample(rate);
    // Scrolling moves the cell instead of the samples: from sample 500 at h = 0.2 it goes 100
    // pixels left. Both edges move, so the width and the scale stay.
    auto moveByStart = [start](CRect& cell, double h) {
        cell.left = static_cast<int>(cell.left - start * h);
        cell.right = static_cast<int>(cell.right - start * h);
    };
    // The flag is changed cell by cell below, so that only the last column's grid may show the
    // speed, and is put back after the loops.
    const bool speedText = o.GridOptions.bDrawSpeedText;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            CRect cell = GetLeadRect(i, j, area, o, rhythm);
            // Beat cells draw their own grids, so the millivolts are fitted to each cell. The
            // result stays in the options and is the starting value for the next cell.
            if (!rhythm && o.GridOptions.GridStyle == CGridOptions::GS_PAPER) {
                o.GridOptions.bSquaredGridComputation = true;
                float milliVolts = view.MilliVoltsPerLead;
                if (CGridOptions::CalcDisplayMVolt(milliVolts, cell, view.ViewStyle, view.LeadPerColumn,
                                                   static_cast<float>(kBeatSeconds), view.MilliVoltsPerLead,
                                                   view.Superimposed, false, o.GridOptions))
                    view.MilliVoltsPerLead = milliVolts;
            }
            // The leads run down the columns: with 3 rows, row 1 of column 2 is index 7.
            const std::size_t index = static_cast<std::size_t>(rows * j + i);
            if (index >= Standard12Leads().size())
                continue;
            const Channel* channel = ecg.FindLead(Standard12Leads()[index]);
            if (!channel)
                continue;
            const double h = cell.Width() / (double(rate) * cellSeconds);
            const double v = cell.Height() / (double(resolution) * view.MilliVoltsPerLead);
            ReturnScales(h, v);

            int first = 0, xShift = 0;
            int count = RoundSamples(rate * cellSeconds);
            if (rhythm) {
                // A column continues where the one before it ends, unless all show the same time:
                // at 500 samples a second and 2.5 seconds, column 2 starts at sample 2500.
                const int columnOffset = view.bSameTimeInColumns ? 0 : RoundSamples(j * cellSeconds * rate);
                const int offset = channel->GetOffset();
                // Fits a channel that begins late into its column. With the column at 1250, an
                // offset of 200 gives first sample 1050; an offset of 1500 moves the trace right
                // by 250 samples and leaves 1000 of 1250 to draw.
                if (offset == 0) {
                    first = columnOffset;
                } else if (offset <= columnOffset) {
                    first = columnOffset - offset;
                } else {
                    xShift = static_cast<int>((offset - columnOffset) * h);
                    count -= offset - columnOffset;
                }
            }
            if (first >= static_cast<int>(channel->size()))
                continue;
            // A channel that begins after the cell's end makes count negative; taking 0 instead
            // keeps last from falling below first.
            const int last = std::min(static_cast<int>(channel->size()), first + std::max(count, 0));
            xShift += view.HorizontalShift;
            if (speedText)
                o.GridOptions.bDrawSpeedText = j == columns - 1;
            moveByStart(cell, h);

            if (view.DisplayAnnotations && view.GblAnnOnSupImpOFF) {
                // A beat cell shows the marks without a lead itself. In a rhythm they are drawn
                // once per column, with the bottom row, over the full height.
                if (!rhythm)
                    Annotations(nullptr, cell, h, v, first, last, nullptr);
                else if (i == rows - 1)
                    Annotations(nullptr, CRect(cell.left, rect.top, cell.right, rect.bottom), h, v, first, last,
                                nullptr);
            }
            // The rhythm grid is there already, so only beat cells draw one, and only the last
            // column has a pulse.
            DrawLead(cellSeconds, view.MilliVoltsPerLead, !rhythm, view.bDisplayLabels, j == columns - 1, *channel,
                     first, last, xShift, cell, h, v);

            if (rhythm && !view.bSameTimeInColumns && i == rows - 1) {
                // The time of the column in a small rounded tag under it.
                const COLORREF tag = SmoothColor(o.GridOptions.rgbGridColor, 0.3f);
                CPen pen(PS_SOLID, 1, tag);
                CBrush brush(tag);
                CPen* oldPen = dc->SelectObject(&pen);
                CBrush* oldBrush = dc->SelectObject(&brush);
                const int oldMode = dc->SetBkMode(TRANSPARENT);
                dc->RoundRect(cell.left + 2, cell.bottom - 12, cell.left + 19, cell.bottom - 1, 5, 5);
                CFont font;
                const LOGFONT lf = SystemFontWith(9, 400, "Small Fonts");
                font.CreateFontIndirect(&lf);
                CFont* oldFont = dc->SelectObject(&font);
                char text[32];
                // The start of the column in seconds: with cells of 2.5 seconds, column 2 reads
                // 5.0 s.
                std::snprintf(text, sizeof text, "%.1f s", j * cellSeconds);
                const CSize size = dc->GetTextExtent(text);
                dc->TextOut(cell.left - size.cx / 2 + 10, cell.bottom - size.cy / 2 - 7, text);
                // The earlier objects go back before font, brush and pen leave their scope,
                // because a GDI object must not be deleted while it is selected.
                dc->SelectObject(oldFont);
                dc->SetBkMode(oldMode);
                dc->SelectObject(oldBrush);
                dc->SelectObject(oldPen);
            }
            if (rhythm && j != columns - 1) {
                CPen pen(PS_SOLID, 1, SmoothColor(o.GridOptions.rgbGridColor, -0.4f));
                CPen* oldPen = dc->SelectObject(&pen);
                // The bar between two columns reaches a third of the height up and down from the
                // middle: 60 pixels in a cell 90 high.
                const int middle = (cell.top + cell.bottom) / 2, third = cell.Height() / 3;
                dc->Rectangle(cell.right, middle - third, cell.right + 2, middle + third);
                dc->SelectObject(oldPen);
            }
        }
    }
    o.GridOptions.bDrawSpeedText = speedText;

    if (rhythm) {
        // The style says how many strips there are and the list which leads they show; the smaller
        // count wins.
        const int longLeads = std::min<int>(LongLeadCount(view.ViewStyle), static_cast<int>(view.LongLeads.size()));
        for (int k = 0; k < longLeads; ++k) {
            CRect strip = GetLeadRect(rows + k, -1, area, o, rhythm);
            const Channel* channel = ecg.FindLead(view.LongLeads[k]);
            // The first long lead that the ECG lacks ends the strips, so those after it are not
            // drawn either.
            if (!channel)
                break;
            const double h = strip.Width() / (double(rate) * kLongLeadSeconds);
            const double v = strip.Height() / (double(resolution) * view.MilliVoltsPerLead);
            ReturnScales(h, v);
            moveByStart(strip, h);
            // The strip is drawn from the channel's first sample, so a late beginning becomes a
            // plain move to the right. The view's start is already in the moved strip.
            const int xShift = static_cast<int>(h * channel->GetOffset()) + view.HorizontalShift;
            const int last = std::min(static_cast<int>(channel->size()), RoundSamples(rate * kLongLeadSeconds));
            // The lead's own annotations are drawn once, with the lead.
            DrawLead(kLongLeadSeconds, view.MilliVoltsPerLead, false, view.bDisplayLabels, true, *channel, 0, last,
                     xShift, strip, h, v);
        }
        return;
    }
    if (view.ViewStyle != VS_3X4_LONG && view.ViewStyle != VS_6X2_LONG)
        return;
    // The overlap cell: every present lead of the 12 on top of each other, one grid and one pulse.
    std::vector<const Channel*> present;
    // Absent leads are dropped first, so that the last entry, which gets the pulse and the
    // annotations, is one that is really drawn.
    for (const CLeadID& lead : Standard12Leads())
        if (const Channel* channel = ecg.FindLead(lead))
            present.push_back(channel);
    const CRect overlap = GetLeadRect(-1, -1, area, o, false);
    for (std::size_t m = 0; m < present.size(); ++m) {
        const Channel& channel = *present[m];
        CRect cell = overlap;
        const double h = cell.Width() / (double(rate) * kBeatSeconds);
        const double v = cell.Height() / (double(resolution) * view.MilliVoltsPerLead);
        ReturnScales(h, v);
        moveByStart(cell, h);
        const int last = std::min(static_cast<int>(channel.size()), RoundSamples(rate * kBeatSeconds));
        const bool lastEntry = m + 1 == present.size();
        if (view.DisplayAnnotations && lastEntry)
            Annotations(nullptr, cell, h, v, 0, last, nullptr);
        const bool annotationsShown = view.DisplayAnnotations;
        // DrawLead would draw the annotations of each lead on top of each other here, so the
        // option is off during the call and then put back. The grid comes with the first lead
        // only, since a later one would cover the traces.
        view.DisplayAnnotations = false;
        DrawLead(kBeatSeconds, view.MilliVoltsPerLead, m == 0, false, lastEntry, channel, 0, last, view.HorizontalShift,
                 cell, h, v);
        view.DisplayAnnotations = annotationsShown;
    }
    if (view.bDisplayLabels && !present.empty())
        Label(GetLabelRect(overlap, o, overlap), {"All"});
}

// Breaks the recording into lines of equal duration, each with its leads in strips or
// superimposed. Strip a belongs to line a / perLine and shows lead a % perLine, counted from the
// first lead of the view.
void CPass::MultilineLayout() {
    CViewOptions& view = View();
    const CRect area = GetLeadRect(-1, -1, rect, o, true);
    std::int16_t rows = 0, columns = 0, lines = 0;
    GetRowsColumnsNumber(rows, columns, lines, o, area);
    const int perLine = std::max(1, view.LeadPerColumn);
    // With 3 lines of 2 leads there are 6 strips, and 30 seconds in all make 10 seconds a line.
    const int strips = lines * perLine;
    const double lineSeconds = view.SecondsPerLead / double(lines);
    const auto mapping = GetLeadsOrderMapping(&ecg, view);
    if (mapping.empty() || !firstChannel)
        return;

    if (o.GridOptions.GridStyle == CGridOptions::GS_PAPER) {
        o.GridOptions.bSquaredGridComputation = true;
        float milliVolts = view.MilliVoltsPerLead;
        if (CGridOptions::CalcDisplayMVolt(milliVolts, area, view.ViewStyle, view.Superimposed ? lines : strips,
                                           static_cast<float>(lineSeconds), view.MilliVoltsPerLead, false, true,
                                           o.GridOptions))
            view.MilliVoltsPerLead = milliVolts;
    }
    // Superimposed leads need one band per line, others one per strip. The grid and v both use
    // this count, so they stay in step.
    const int bands = view.Superimposed ? lines : strips;
    const double stripHeight = area.Height() / double(bands);
    DrawECGGrid(dc, area, static_cast<float>(lineSeconds), view.MilliVoltsPerLead, bands, &o.GridOptions);
    const double h = area.Width() / (double(rate) * lineSeconds);
    const double v = stripHeight / (double(resolution) * view.MilliVoltsPerLead);
    const int lineSamples = RoundSamples(rate * lineSeconds);
    auto lineFirst = [&](int strip) { return static_cast<int>(rate * lineSeconds * (strip / perLine)); };
    // The rectangle of the strip's whole line: strip 5 with 3 leads a line gives the top of strip
    // 3 to the bottom of strip 5. With one strip a line, or superimposed, it is the strip itself.
    auto lineRect = [&](int strip, const CRect& stripRect) {
        if (view.ViewStyle == VS_MULTILINE_1 || view.Superimposed)
            return stripRect;
        const int lineStart = strip - strip % perLine;
        return CRect(stripRect.left, GetLeadRect(lineStart, -1, rect, o, true).top, stripRect.right,
                     GetLeadRect(lineStart + perLine - 1, -1, rect, o, true).bottom);
    };
    auto lineDateTime = [&](int strip, const CRect& stripRect) {
        std::string text = DateTimeText(ecg, view.DateTimeFormat, static_cast<int>((strip / perLine) * lineSeconds));
        if (text.empty())
            return std::pair<std::string, CRect>();
        char seconds[48];
        std::snprintf(seconds, sizeof seconds, " [%.2f s]", lineSeconds);
        text += seconds;
        return std::pair{text, CRect(stripRect.left + 5, stripRect.bottom - 15,
                                     stripRect.left + dc->GetTextExtent(text).cx, stripRect.bottom)};
    };

    // First the marks without a lead, once per line (or per strip), so that they span the line's leads.
    if (view.DisplayAnnotations) {
        for (int c = 0; c < strips; ++c) {
            const CRect strip = GetLeadRect(c, -1, rect, o, true);
            const int first = lineFirst(c);
            const int last = first + lineSamples + 1;
            CRect annotationRect;
            std::vector<CRect> occupied;
            if (view.ViewStyle == VS_MULTILINE_1 || view.Superimposed) {
                annotationRect = strip;
            } else if ((c + 1) % perLine == 0) {
                // Only the last strip of a line comes here; the others keep an empty rectangle and
                // are skipped, so a line's marks are drawn once.
                annotationRect = lineRect(c, strip);
                const auto [text, textRect] = lineDateTime(c, strip);
                if (!text.empty())
                    occupied.push_back(textRect);
            }
            if (!annotationRect.IsRectEmpty())
                Annotations(nullptr, annotationRect, h, v, first, last, &occupied);
        }
    }
    ReturnScales(h, v);
    const int pulseHeight = static_cast<int>(resolution * v);

    std::vector<std::string> labels;
    // Called once at the end of a line; it empties the list so that the next line starts its own.
    auto superimposedLabels = [&](const CRect& strip, const CPoint& pulse) {
        DrawPulse(dc, pulse, pulseHeight, &o.PulseOptions);
        if (view.bDisplayLabels)
            DrawTextA(dc, GetLabelRect(strip, o, rect).TopLeft(), "Leads", labels, o.GridOptions.rgbGridColor, false);
        labels.clear();
    };
    // Each word becomes a line of the callout, so a label of two words takes two lines. A label
    // with no words is kept whole, so the list has at least one entry.
    auto words = [](const std::string& label) {
        std::vector<std::string> list;
        std::istringstream in(label);
        for (std::string word; in >> word;)
            list.push_back(word);
        if (list.empty())
            list.push_back(label);
        return list;
    };
    for (int a = 0; a < strips; ++a) {
        const int position = a % perLine + view.FirstLead;
        const CRect strip = GetLeadRect(a, -1, rect, o, true);
        const bool lastOfLine = (a + 1) % perLine == 0;
        const CPoint pulse((rect.right + strip.right) / 2, view.MilliVoltsPerLead == 1.0f
                                                               ? strip.bottom
                                                               : static_cast<int>(stripHeight * 0.5 + strip.top));
        std::vector<CRect> occupied;
        if (view.bShowDateTime && lastOfLine) {
            const auto [text, textRect] = lineDateTime(a, strip);
            if (!text.empty()) {
                dc->TextOut(strip.left + 5, strip.bottom - 15, text);
                occupied.push_back(textRect);
            }
        }
        if (position < 0 || position >= static_cast<int>(mapping.size())) {
            // A line can end on positions that have no lead; the pulse and the labels gathered so
            // far must still be drawn, and the list emptied.
            if (view.Superimposed && lastOfLine)
                superimposedLabels(strip, pulse);
            continue;
        }
        const Channel* channel = ChannelAt(mapping[position].second);
        if (!channel)
            continue;
        const std::vector<std::string> labelWords = words(channel->GetLeadID().GetLabel());
        labels.insert(labels.end(), labelWords.begin(), labelWords.end());
        if (view.Superimposed) {
            // Comes after the words of this lead were added, so the last lead of the line is in
            // the list too.
            if (lastOfLine)
                superimposedLabels(strip, pulse);
        } else {
            if (o.PulseOptions.bVisible)
                DrawPulse(dc, pulse, pulseHeight, &o.PulseOptions);
            if (view.bDisplayLabels)
                DrawTextA(dc, GetLabelRect(strip, o, rect).TopLeft(), "", labelWords, o.GridOptions.rgbGridColor,
                          false);
        }
        const int first = lineFirst(a);
        // A channel shorter than the time shown leaves its strips on the later lines without a
        // trace.
        if (first >= static_cast<int>(channel->size()))
            continue;
        const int last = std::min(static_cast<int>(channel->size()), first + lineSamples + 1);
        const int yOffset = !view.Superimposed  ? 0
                            : position % 2 == 0 ? position * view.VerticalShift
                                                : -position * view.VerticalShift;
        const CRect working = lineRect(a, strip);
        if (view.DisplayAnnotations && !view.Superimposed)
            Annotations(channel, strip, h, v, first, last, &occupied);
        Trace(*channel, strip, first, last, h, v, 0, yOffset, &working);
        // A dotted line marks where a new line of time begins; the first line needs none above it.
        if (a % perLine == 0 && a > 0) {
            CPen dotted(PS_DOT, 1, SmoothColor(o.GridOptions.rgbGridColor, -1.0f));
            CPen* oldPen = dc->SelectObject(&dotted);
            dc->MoveTo(rect.left, strip.top);
            dc->LineTo(rect.right, strip.top);
            dc->SelectObject(oldPen);
        }
    }
}

// Options a damaged file or a caller could hand over that no layout can divide by.
bool Drawable(const CViewOptions& view) {
    // Seconds and millivolts are divisors and the leads per column a row count, so they must be
    // positive. The reference seconds are only multiplied, so being finite is enough. The finite
    // tests also catch NaN.
    return std::isfinite(view.SecondsPerLead) && view.SecondsPerLead > 0.0f && std::isfinite(view.MilliVoltsPerLead) &&
           view.MilliVoltsPerLead > 0.0f && view.LeadPerColumn >= 1 && std::isfinite(view.ReferenceSeconds);
}

} // namespace

void DrawECG(CDC* dc, const CECG* ecg, const CECGAnnotationSet* annotations, CRect rect,
             const std::vector<CECGAnnotation*>* selection, CECGDrawOptions& options, bool rhythm,
             double* pixelsPerSample, double* pixelsPerCount, bool erase, const CTemplatesContainer* templates,
             std::vector<CRect>* labelsDrawn, int* labelsOverTrace, std::vector<std::string>* labelTexts) {
    if (!dc || !ecg)
        return;
    // Every window here paints through an image of its own, so a drawing into an image never shows half done: it
    // draws straight into it, clipped to the rectangle. Other devices (printers) get the memory context, which draws
    // on them directly too.
    std::optional<Velt::Core::CMemDC> buffer;
    CDC* target = dc;
    int saved = 0;
    if (dc->Image()) {
        // A saved state is not 0, so the number also tells the exits below whether there is
        // something to restore.
        saved = dc->SaveDC();
        dc->IntersectClipRect(&rect);
    } else {
        buffer.emplace(dc, &rect, !erase);
        target = &*buffer;
    }
    CDC& memory = *target;
    // Erases before the options are checked, so options that cannot be drawn leave a white
    // rectangle and not the old picture.
    if (erase && !rect.IsRectEmpty())
        memory.FillSolidRect(&rect, RGB(255, 255, 255));
    if (rect.IsRectEmpty() || !Drawable(options.ViewOptions)) {
        if (saved)
            dc->RestoreDC(saved);
        return;
    }

    CFont font;
    const LOGFONT lf = ToLogFont(options.LabelFont);
    font.CreateFontIndirect(&lf);
    CFont* oldFont = memory.SelectObject(&font);
    // The pass reads a copy of the selection made at the start. A null selection stays null and
    // does not become an empty one.
    const std::vector<CECGAnnotation*> selected = selection ? *selection : std::vector<CECGAnnotation*>();
    CPass pass{&memory, *ecg,   annotations,     rect,           selection ? &selected : nullptr,
               options, rhythm, pixelsPerSample, pixelsPerCount, templates};
    pass.labelsDrawn = labelsDrawn;
    pass.labelsOverTrace = labelsOverTrace;
    // Texts are gathered only together with the rectangles, so that entry i of one list belongs to
    // entry i of the other.
    pass.labelTexts = labelsDrawn ? labelTexts : nullptr;
    // The labels only raise the counter, so it has to start from 0 for each drawing.
    if (labelsOverTrace)
        *labelsOverTrace = 0;
    // An empty ECG or a null first channel leaves firstChannel null; the layouts then draw at most
    // the empty grid.
    if (!ecg->empty() && ecg->front()) {
        pass.firstChannel = ecg->front().get();
        pass.rate = pass.firstChannel->GetSampleRate();
        pass.resolution = pass.firstChannel->GetResolution();
    }
    // A paint must never end in an exception; whatever could not be drawn is left out, and the failure is logged.
    try {
        // The multiline test comes before the general one, which would send those styles to the
        // grid layout. An unknown style draws nothing beyond the erased background.
        const VIEW_STYLE style = options.ViewOptions.ViewStyle;
        if (style == VS_STANDARD)
            pass.StandardLayout();
        else if (CViewOptions::IsStyleMultiline(style))
            pass.MultilineLayout();
        else if (IsKnownViewStyle(style))
            pass.GridLayout();
    } catch (const std::exception& e) {
        std::cerr << "ECG drawing: the strip was left unfinished: " << e.what() << '\n';
    }
    // Also reached after a caught exception, so the font is deselected before it is destroyed at
    // the end of the function.
    memory.SelectObject(oldFont);
    if (saved)
        dc->RestoreDC(saved);
}

// Reads the current printer defaults, changes only the orientation and selects them again. The
// result is 1 also when there is no application or no defaults, so it does not tell whether
// anything changed.
int SetPrinterOrientation(Velt::Platform::CWinApp* app, short orientation) {
    Velt::Platform::CPrinterDefaults defaults;
    if (app && app->GetPrinterDeviceDefaults(defaults)) {
        defaults.orientation = orientation;
        app->SelectPrinter(defaults);
    }
    return 1;
}

int SetOrientationLandscape(Velt::Platform::CWinApp* app) {
    return SetPrinterOrientation(app, Velt::Platform::DMORIENT_LANDSCAPE);
}

} // namespace Velt::Graphics
