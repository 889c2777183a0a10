/*
 * Draws ECG annotations over one drawing rectangle: ticks at their ends, labels and shaded
 * regions. DrawAnnotationSet picks the annotations of one lead and hands them to DrawAnnotation,
 * which sets up the pixel geometry and the device context and chooses a drawing routine by mode.
 * Interval marks return the rectangle of their label, which joins the list of occupied rectangles,
 * so labels drawn later move away from earlier ones and the order of the set decides who keeps its
 * place. TraceMeets tells whether a box lies over the drawn signal, both for moving labels and for
 * counting those left on it. Text is measured and drawn in the font the caller has selected.
 */
#include "graphics/viewer/AnnotationDrawing.h"

#include "graphics/report/DrawingPrimitives.h"
#include "graphics/report/ECGStrip.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace Velt::Graphics {

using namespace Velt::Platform;
using namespace Velt::AnnotationSpecification;

namespace {

constexpr unsigned kShadeOpacity = 40;
// Moving a label past the others ends after this many moves even if the occupied list keeps it busy.
constexpr int kMostLabelMoves = 1000;

// The marks' geometry over one rectangle: positions (samples) and amplitudes (counts) to pixels.
struct CMarkGeometry {
    CRect rect;  // the drawing rectangle
    CRect inset; // 5 pixels in at the top and at the bottom
    // Pixel row of amplitude 0, halfway down the inset.
    int mid = 0;
    // Sample position that falls on the left edge when the offset is 0.
    int first = 0;
    int offset = 0;
    double pixelsPerSample = 0.0;
    double pixelsPerCount = 0.0;

    // With left 100, first 500, offset 0 and 0.5 pixels per sample, position 700 gives 100 + 200 *
    // 0.5 = 200. An undefined position gives no value, and callers must test for that before
    // drawing at it.
    std::optional<int> X(double position) const {
        if (std::isnan(position))
            return std::nullopt;
        const double x = rect.left + (position - first + offset) * pixelsPerSample;
        // Far outside any device: such a mark is simply off the rectangle.
        return static_cast<int>(std::clamp(x, -1.0e8, 1.0e8));
    }
    // Pixel rows grow downwards, so a positive amplitude lies above mid. NaN is replaced before
    // the clamp, because clamp would pass it through and its conversion to int is undefined.
    int Y(double amplitude) const {
        const double y = mid - amplitude * pixelsPerCount;
        return static_cast<int>(std::clamp(std::isnan(y) ? double(mid) : y, -1.0e8, 1.0e8));
    }
};

// Labels of these modes stand with their bottom at the lower end of the tick and dodge others
// upwards; the rest start at the upper end and dodge downwards.
bool HangsFromLowerEnd(ANNOTATION_MODE mode) {
    return mode == AM_NOISE || mode == AM_RHYTHM || mode == AM_NUMERIC || mode == AM_ALARM;
}

// The amplitude of the channel at a position (samples); none outside the channel or for an undefined position.
std::optional<int> AmplitudeAt(const CShortDataChannel* channel, double position) {
    // The range test has to come before the cast to an index: a negative or NaN position has no
    // valid std::size_t value.
    if (!channel || std::isnan(position) || position < 0.0 || position >= double(channel->size()))
        return std::nullopt;
    return (*channel)[static_cast<std::size_t>(position)];
}

// Later rules win: the annotation's own label, with the template's rank appended for a beat ("N"
// and rank 2 give "N2"), is replaced by a secondary label if one is set. A numeric value is added
// only without a secondary label, and an unconfirmed beat ends up as '*' whatever came before.
std::string LabelText(const CECGAnnotation& annotation, const CAnnOptions& options,
                      const CTemplatesContainer* templates) {
    std::string text = annotation.GetAnnotationID().GetLabel();
    if (options.DrawCategory && templates && annotation.GetMode() == AM_BEAT && annotation.HasTemplate()) {
        if (const CTemplateECG* beatTemplate = templates->GetTemplate(annotation.GetTemplateNumber()))
            text += std::to_string(beatTemplate->m_nRank);
    }
    if (!options.SecondaryLabel.empty())
        text = options.SecondaryLabel;
    else if (annotation.GetMode() == AM_NUMERIC) {
        // A measured value is read with its value ("HR max 132"): its name alone tells nothing.
        const std::string value = annotation.GetValueText();
        if (!value.empty())
            text += (text.empty() ? "" : " ") + value;
    }
    if (annotation.GetMode() == AM_UNCONFIRMED_BEAT)
        text = '*';
    return text;
}

// The first occupied rectangle the label meets (both compared 1 pixel smaller), or none.
const CRect* FirstMet(const CRect& label, const std::vector<CRect>& occupied) {
    for (const CRect& other : occupied) {
        // Shrinking both lets neighbours share up to 2 pixels: 0..10 and 8..18 become 1..9 and
        // 9..17, which do not meet.
        CRect a = label, b = other, overlap;
        a.DeflateRect(1, 1);
        b.DeflateRect(1, 1);
        if (overlap.IntersectRect(a, b))
            return &other;
    }
    return nullptr;
}

// The values an episode carries all stand at its start: each moves right past the label it meets, so that they
// read as one line beside the episode's name rather than a stack over the trace; one that would pass the right edge
// starts again at its mark one row higher.
void LineUpBesideOccupied(CRect& label, const std::vector<CRect>& occupied, const CRect& inside) {
    constexpr int kGap = 6;
    // The column of the mark itself, to which the label returns when a row is full.
    const int home = label.left;
    for (int moves = 0; moves < kMostLabelMoves; ++moves) {
        const CRect* met = FirstMet(label, occupied);
        if (!met)
            return;
        // A label at 100..140 that meets 90..130 moves to 136..176. The loop then tests the whole
        // list again, since the new place may be taken by another label.
        label.OffsetRect(met->right + kGap - label.left, 0);
        if (label.right > inside.right)
            label.OffsetRect(home - label.left, -std::max(1, label.Height()));
    }
}

// Moves the label off every occupied rectangle, up or down by the height of the one it meets, until none overlaps.
void AvoidOccupied(CRect& label, const std::vector<CRect>& occupied, bool upwards) {
    // The direction stays the same throughout, so the label cannot bounce between two neighbours.
    // A label at rows 20..34 that meets one at 18..32 goes down by 14 to 34..48 and is tested
    // again.
    for (int moves = 0; moves < kMostLabelMoves; ++moves) {
        const CRect* met = FirstMet(label, occupied);
        if (!met)
            return;
        // At least one pixel, so that a move always changes the place.
        const int step = std::max(1, met->Height());
        label.OffsetRect(0, upwards ? -step : step);
    }
}

// Without a list nothing counts as occupied.
bool MeetsAny(const CRect& label, const std::vector<CRect>* occupied) {
    return occupied && FirstMet(label, *occupied);
}

// A label over the trace moves sideways to the nearest place, on either side and within a few label heights, where
// it meets neither the trace nor another label and stays inside the drawing; where there is none it stays.
void MoveOffTrace(CRect& label, const STraceUnderLabels& trace, const std::vector<CRect>* occupied,
                  const CRect& inside) {
    if (!TraceMeets(trace, label))
        return;
    // Six times the longer side: a label 40 wide and 14 high looks up to 240 pixels to either
    // side.
    const int reach = std::max(label.Height(), label.Width()) * 6;
    // Distances grow from 1, so the first free place is also the nearest; at equal distance the
    // right side is tried first. The row never changes here.
    for (int distance = 1; distance <= reach; ++distance) {
        for (const int shift : {distance, -distance}) {
            CRect moved = label;
            moved.OffsetRect(shift, 0);
            if (moved.left < inside.left || moved.right > inside.right || MeetsAny(moved, occupied) ||
                TraceMeets(trace, moved))
                continue;
            label = moved;
            return;
        }
    }
}

// Draws marks that have a start, an end or both; a and b are the amplitudes in counts at those
// ends. Returns the rectangle of the label after all moves, which is empty when labels are off,
// for band regions and when neither end has a position.
CRect DrawIntervalMarks(CDC* dc, const CECGAnnotation& annotation, const CAnnOptions& options, const CMarkGeometry& g,
                        int a, int b, const std::vector<CRect>* occupied, const COLORREF* colourOverride,
                        const CTemplatesContainer* templates, const STraceUnderLabels* trace, std::string* drawnText) {
    const bool leadless = annotation.GetLeadID().GetSpec() == LeadSpecification::LEAD_NOT_PRESENT;
    // Half the length of a tick. With an inset 200 high, a leadless mark reaches 100 up and down,
    // the full height when it is centred on mid; a mark on a lead reaches 50 either side of its
    // amplitude.
    const int f = g.inset.Height() / (leadless ? 2 : 4);
    const ANNOTATION_MODE mode = annotation.GetMode();
    const std::optional<int> x1 = g.X(annotation.GetStart());
    const std::optional<int> x2 = g.X(annotation.GetEnd());
    const int y1 = g.Y(a), y2 = g.Y(b);
    auto inside = [&](int x) { return x >= g.rect.left && x <= g.rect.right; };
    if (options.DisplayCaliper) {
        // The ends are tested separately, so an interval running out of the rectangle still shows
        // the tick that lies within it.
        for (const auto& [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
            if (x && inside(*x)) {
                dc->MoveTo(*x, y - f);
                dc->LineTo(*x, y + f);
            }
        }
    }

    CRect label;
    if (options.DisplayLabel && !options.bBandRegion && (x1 || x2)) {
        const std::string text = LabelText(annotation, options, templates);
        // Written across, also for a mark with one end only: a label standing one letter under the other cannot
        // be read.
        CRect measure;
        // DT_CALCRECT only measures and draws nothing; DT_NOPREFIX keeps an ampersand in the text
        // from being taken as an underline mark.
        dc->DrawText(text, &measure, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        const int width = measure.Width();
        const int height = measure.Height();

        int left = 0, top = 0, markY = 0;
        // Between two ends the label is centred: ends at 100 and 300 with a width of 40 give left
        // 180. When one end is out of view it stands 2 pixels inside the visible end, and when
        // both are, in the middle of the rectangle.
        if (x1 && x2) {
            left = *x1 / 2 + *x2 / 2 - width / 2;
            if (*x1 < 0 && *x2 <= g.rect.right)
                left = *x2 - width - 2;
            else if (*x1 >= 0 && *x2 > g.rect.right)
                left = *x1 + 2;
            else if (*x1 < 0 && *x2 > g.rect.right)
                left = (g.rect.left + g.rect.right) / 2 - width / 2;
            top = (y1 + y2) / 2 - f;
            markY = (y1 + y2) / 2;
        } else {
            const int x = x1 ? *x1 : *x2;
            markY = x1 ? y1 : y2;
            // Beside a drawn tick the text starts 2 pixels to the right so that the line does not
            // cross it; without a tick it is centred on the position.
            left = options.DisplayCaliper ? x + 2 : x - width / 2;
            // A label that would run past the drawing's right edge stands on the mark's other side.
            if (left + width > g.inset.right)
                left = x - 2 - width;
            top = markY - f;
        }
        // Puts the bottom of the label at the lower end of the tick. This must precede the limit
        // below, which keeps a tall label from rising above the inset.
        if (HangsFromLowerEnd(mode))
            top = markY + f - height;
        top = std::max(top, static_cast<int>(g.inset.top));

        label = CRect(left, top, left + width, top + height);
        // Sideways moves come first. A label that found a free place here also meets no occupied
        // rectangle, so the step after this leaves it there; one that found none may still be
        // moved by that step.
        if (trace && trace->moveLabels)
            MoveOffTrace(label, *trace, occupied, g.inset);
        // Only numeric marks with a single end line up in a row; the others are stacked up or
        // down.
        if (occupied && mode == AM_NUMERIC && !(x1 && x2))
            LineUpBesideOccupied(label, *occupied, g.inset);
        else if (occupied)
            AvoidOccupied(label, *occupied, HangsFromLowerEnd(mode));

        // Only the top left corner decides: a label moved above the inset is not written, while
        // one that merely runs over the right or lower edge is.
        if (g.inset.PtInRect(CPoint(label.left, label.top))) {
            const COLORREF oldColour = dc->SetTextColor(options.LabelColor);
            dc->TextOut(label.left, label.top, text);
            dc->SetTextColor(oldColour);
        }
        if (drawnText)
            *drawnText = text;
    }

    // A colour override shades the mark even when its options have regions switched off.
    if (options.DisplayRegion || colourOverride) {
        const COLORREF colour = colourOverride ? *colourOverride : options.RegionColor.GetSolidColor();
        CRect region;
        if (x1 && x2) {
            // Clipped to the rectangle at the sides. An interval wholly outside ends up with left
            // beyond right, which counts as empty and is not shaded: 500..600 against a right edge
            // of 400 gives 500..400.
            region = CRect(std::max(*x1, static_cast<int>(g.rect.left)), std::min(y1 - f, y2 - f),
                           std::min(*x2, static_cast<int>(g.rect.right)), std::max(y1 + f, y2 + f));
        } else if (colourOverride && (x1 || x2)) {
            // A mark with one end has no width to shade, so the override colours 11 pixels around
            // it: position 100 gives 95..106.
            const int x = x1 ? *x1 : *x2;
            const int y = x1 ? y1 : y2;
            if (inside(x))
                region = CRect(x - 5, y - f, x + 6, y + f);
        }
        // A band keeps the horizontal extent but takes fixed rows: inset top 5 and BandOffset 20
        // give rows 20..30, whatever the amplitudes.
        if (options.bBandRegion && !region.IsRectEmpty()) {
            region.top = g.inset.top + options.BandOffset - 5;
            region.bottom = region.top + 10;
        }
        if (!region.IsRectEmpty())
            ShadeRect(dc, region, colour, kShadeOpacity);
    }
    return label;
}

// Marks two amplitudes with horizontal ticks, one at the start position and one at the end. Both
// positions and both amplitudes must be defined, otherwise nothing is drawn.
void DrawAmplitudeTicks(CDC* dc, const CECGAnnotation& annotation, const CAnnOptions& options, const CMarkGeometry& g,
                        const COLORREF* colourOverride) {
    const CAnnotationExtent& extent = annotation.GetExtent();
    const std::optional<int> start = g.X(annotation.GetStart()), end = g.X(annotation.GetEnd());
    if (!start || !end || std::isnan(extent.GetSecondStart()) || std::isnan(extent.GetSecondEnd()))
        return;
    // Half the width of a tick: an inset 180 high gives 30, so each tick is 60 pixels wide and
    // centred on its position.
    const int A = g.inset.Height() / 6;
    const int x1 = *start - A, right1 = x1 + 2 * A;
    const int x2 = *end - A, right2 = x2 + 2 * A;
    const int y1 = g.Y(extent.GetSecondStart()), y2 = g.Y(extent.GetSecondEnd());
    // Ticks, label and shading appear together or not at all.
    const bool visible = x1 >= g.rect.left && right2 <= g.rect.right;
    if (!visible)
        return;
    if (options.DisplayCaliper) {
        dc->MoveTo(x1, y1);
        dc->LineTo(right1, y1);
        dc->MoveTo(x2, y2);
        dc->LineTo(right2, y2);
    }
    if (options.DisplayLabel) {
        const std::string text =
            options.SecondaryLabel.empty() ? annotation.GetAnnotationID().GetLabel() : options.SecondaryLabel;
        const CSize size = dc->GetTextExtent(text);
        dc->TextOut((x1 + right2) / 2 - size.cx / 2, (y1 + y2) / 2 - size.cy / 2, text);
    }
    if (options.DisplayRegion || colourOverride) {
        // Minimum and maximum are needed because the second amplitude may lie above or below the
        // first. Equal rows make the region empty and leave it unshaded.
        CRect region(std::min(x1, x2), std::min(y1, y2), std::max(right1, right2), std::max(y1, y2));
        if (!region.IsRectEmpty())
            ShadeRect(dc, region, colourOverride ? *colourOverride : options.RegionColor.GetSolidColor(),
                      kShadeOpacity);
    }
}

// Draws a straight line between two points given by position and amplitude; an undefined amplitude
// counts as 0 and lies on the mid row.
void DrawLineMark(CDC* dc, const CECGAnnotation& annotation, const CAnnOptions& options, const CMarkGeometry& g,
                  const COLORREF* colourOverride) {
    const CAnnotationExtent& extent = annotation.GetExtent();
    const std::optional<int> start = g.X(annotation.GetStart()), end = g.X(annotation.GetEnd());
    if (!start || !end || annotation.GetLeadID().GetSpec() == LeadSpecification::LEAD_NOT_PRESENT)
        return;
    const double secondStart = extent.GetSecondStart(), secondEnd = extent.GetSecondEnd();
    const CPoint p1(*start, g.Y(std::isnan(secondStart) ? 0.0 : secondStart));
    const CPoint p2(*end, g.Y(std::isnan(secondEnd) ? 0.0 : secondEnd));
    // A flat line gets a band above and below it, a steep one a band on either side.
    const bool flat =
        p1.x != p2.x && std::fabs(static_cast<float>(p2.y - p1.y) / static_cast<float>(p2.x - p1.x)) < 0.1f;
    const int dx = flat ? 0 : 5, dy = flat ? 5 : 0;
    // The corners run round the band, both at the start and then both at the end in reverse order;
    // another order would make the polygon cross itself.
    const POINT band[4] = {
        {p1.x - dx, p1.y - dy}, {p1.x + dx, p1.y + dy}, {p2.x + dx, p2.y + dy}, {p2.x - dx, p2.y - dy}};
    const bool inside = g.inset.PtInRect(p1) && g.inset.PtInRect(p2);
    if (options.DisplayCaliper && inside) {
        dc->MoveTo(p1);
        dc->LineTo(p2);
    }
    if (options.DisplayLabel) {
        const std::string text = annotation.GetAnnotationID().GetLabel();
        const CSize size = dc->GetTextExtent(text);
        // The text stands above the start point, or below it for a negative amplitude. Written as
        // a negated comparison so that NaN goes with the non-negative case.
        const int top = !(secondStart < 0.0) ? p1.y - size.cy : p1.y;
        dc->TextOut((p1.x + p2.x) / 2 - size.cx / 2, top, text);
    }
    if ((options.DisplayRegion || colourOverride) && inside) {
        CRgn region;
        region.CreatePolygonRgn(band, 4, ALTERNATE);
        ShadeRgn(dc, region, colourOverride ? *colourOverride : options.RegionColor.GetSolidColor(), kShadeOpacity);
    }
}

} // namespace

bool TraceMeets(const STraceUnderLabels& trace, const CRect& box) {
    // The negated comparison also turns away a NaN scale, which would otherwise reach the
    // division.
    if (!trace.first || trace.end <= trace.first || !(trace.pixelsPerSample > 0.0) || box.IsRectEmpty())
        return false;
    // The samples drawn across the box's columns, with one more on each side for the lines coming in.
    const double offset = trace.signal ? trace.signal->SampleOffset : 0.0;
    const double x0 = double(trace.rect.left) + trace.xShift;
    // Turns the box's edges back into sample indices counted from trace.first. With x0 0, offset 0
    // and 0.5 pixels per sample, a box at 100..140 covers 200..280, widened to 199..281.
    const double from = std::floor((box.left - x0) / trace.pixelsPerSample - offset) - 1.0;
    const double to = std::ceil((box.right - x0) / trace.pixelsPerSample - offset) + 1.0;
    const double count = double(trace.end - trace.first);
    // Must precede the casts, since infinity and NaN have no integer value; it also drops boxes
    // wholly before or after the samples.
    if (!std::isfinite(from) || !std::isfinite(to) || to < 0.0 || from >= count)
        return false;
    const auto first = static_cast<std::ptrdiff_t>(std::max(0.0, from));
    const auto last = static_cast<std::ptrdiff_t>(std::min(count - 1.0, to));
    // The end pointer is exclusive, hence the added 1 to take in the last sample.
    const SSignalRows rows = SignalRows(trace.rect, trace.first + first, trace.first + last + 1, trace.pixelsPerCount,
                                        trace.yOffset, trace.signal);
    // Empty rows meet nothing, and rows that merely touch the box's edge do not count as meeting
    // it.
    return rows.top < rows.bottom && rows.top < box.bottom && rows.bottom > box.top;
}

// Draws one annotation if it belongs to the given channel and its options are enabled. The
// returned rectangle is filled only by interval marks; amplitude ticks and line marks draw their
// text without reporting a place.
CRect DrawAnnotation(CDC* dc, const CECGAnnotation* annotation, const CAnnOptions* options,
                     const CShortDataChannel* channel, CRect rect, double pixelsPerSample, double pixelsPerCount,
                     int first, int /*last*/, const std::vector<CRect>* occupied, const COLORREF* colourOverride,
                     const CTemplatesContainer* templates, const STraceUnderLabels* trace, std::string* labelText) {
    // Cleared before the early returns, so the caller never reads the text of a previous
    // annotation.
    if (labelText)
        labelText->clear();
    if (!dc || !annotation || !options || !options->Enabled)
        return {};
    const CLeadID noLead(LeadSpecification::LEAD_NOT_PRESENT, std::string());
    // With a channel the lead IDs must be equal; without one only annotations that belong to no
    // lead are drawn.
    if (channel ? !(annotation->GetLeadID() == channel->GetLeadID()) : !(annotation->GetLeadID() == noLead))
        return {};

    // The pen must outlive its selection: the old one is selected back at the end, before this one
    // is destroyed.
    CPen pen(PS_SOLID, 1, options->CaliperColor);
    CPen* oldPen = dc->SelectObject(&pen);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CMarkGeometry g;
    g.rect = rect;
    // Only top and bottom are inset. A rectangle with rows 0..210 gives 5..205 and a mid row of
    // 105.
    g.inset = CRect(rect.left, rect.top + 5, rect.right, rect.bottom - 5);
    g.mid = (g.inset.top + g.inset.bottom) / 2;
    g.first = first;
    g.offset = channel ? channel->GetOffset() : 0;
    g.pixelsPerSample = pixelsPerSample;
    g.pixelsPerCount = pixelsPerCount;

    CRect label;
    const ANNOTATION_MODE mode = annotation->GetMode();
    switch (mode) {
    case AM_AMPLITUDE:
        DrawAmplitudeTicks(dc, *annotation, *options, g, colourOverride);
        break;
    case AM_TANGENT:
    case AM_LEVEL:
        DrawLineMark(dc, *annotation, *options, g, colourOverride);
        break;
    case AM_INTERPRETATION:
    case AM_CONTAINER:
        break;
    default:
        // This comparison relies on the order of the enumeration: a mode placed after AM_ALARM
        // draws nothing unless it has its own case.
        if (mode <= AM_ALARM) {
            std::optional<int> a = AmplitudeAt(channel, annotation->GetStart());
            std::optional<int> b = AmplitudeAt(channel, annotation->GetEnd());
            // If only one end has a sample, the other takes its amplitude and both ticks stand
            // level. With neither, 0 places them around the mid row.
            if (!a)
                a = b;
            if (!b)
                b = a;
            label = DrawIntervalMarks(dc, *annotation, *options, g, a.value_or(0), b.value_or(0), occupied,
                                      colourOverride, templates, trace, labelText);
        }
        break;
    }
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldPen);
    return label;
}

// Draws the annotations of one lead in the order of the set. Lists and counter passed in are added
// to and not reset, so a caller can carry them from one call to the next.
void DrawAnnotationSet(CDC* dc, const CECGAnnotationSet* set, const CAnnModesOptions* options,
                       const CShortDataChannel* channel, CRect rect, double pixelsPerSample, double pixelsPerCount,
                       int first, int last, const std::vector<CECGAnnotation*>* selection,
                       const COLORREF* selectedColour, const CTemplatesContainer* templates,
                       std::vector<CRect>* occupied, const STraceUnderLabels* trace, int* labelsOverTrace,
                       std::vector<std::string>* labelTexts) {
    if (!dc || !set || !options)
        return;
    std::vector<CRect> own;
    // Without a list from the caller a local one is used, so the labels of this set still avoid
    // each other.
    std::vector<CRect>& labels = occupied ? *occupied : own;
    const int leadCode = channel ? channel->GetLeadID().GetSpec() : LeadSpecification::LEAD_NOT_PRESENT;
    for (auto it = set->begin(); it != set->end(); ++it) {
        const CECGAnnotation* annotation = it->get();
        if (!annotation || annotation->GetLeadID().GetSpec() != leadCode)
            continue;
        const CAnnOptions* annotationOptions = options->GetOptions(annotation->GetAnnotationID());
        if (!annotationOptions)
            continue;
        const COLORREF* colourOverride = nullptr;
        // Compared by value, not by address, so a selection holding copies of the annotations is
        // recognised too.
        if (selection && selectedColour &&
            std::any_of(selection->begin(), selection->end(),
                        [annotation](const CECGAnnotation* s) { return s && *s == *annotation; }))
            colourOverride = selectedColour;
        std::string text;
        const CRect label =
            DrawAnnotation(dc, annotation, annotationOptions, channel, rect, pixelsPerSample, pixelsPerCount, first,
                           last, &labels, colourOverride, templates, trace, labelTexts ? &text : nullptr);
        // Skipped labels add neither a rectangle nor a text, so the texts appended by this call
        // match its appended rectangles one to one.
        if (label.IsRectEmpty())
            continue;
        labels.push_back(label);
        if (labelTexts)
            labelTexts->push_back(text);
        // Tested at the label's final place, so this counts the labels that remain over the trace
        // after the moves.
        if (trace && labelsOverTrace && TraceMeets(*trace, label))
            ++*labelsOverTrace;
    }
}

} // namespace Velt::Graphics
