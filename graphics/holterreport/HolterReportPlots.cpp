/*
 * Draws the two plots of a Holter report, the averaged RR trend and the rhythm episodes as bars,
 * both over one shared time grid. For the trend, PrintHolterReportRRAveragePlot writes the title
 * and DrawRRTachogram reduces the RR values to windows, draws the grid and then the step line. The
 * grid function narrows the rectangle it is given, so data has to be scaled after that call. RR
 * values missing from the recording are added to its annotation set for the length of one read, so
 * computing a trend can change the set for a while.
 */
#include "graphics/holterreport/HolterReportPlots.h"

#include "graphics/holterreport/HolterDrawing.h"
#include "graphics/holterreport/HolterReportTranslationTable.h"
#include "graphics/holterreport/HolterTimes.h"
#include "model/HolterBase.h"
#include "model/TextFormat.h"
#include "model/editing/RRAnnotations.h"

#include <algorithm>
#include <cmath>

namespace Velt::Graphics {

using namespace Velt::Platform;
using namespace Velt::AnnotationSpecification;
using HolterDrawing::CDrawScope;
using HolterDrawing::kBlack;
using HolterDrawing::kWhite;
using HolterDrawing::Mm;

namespace {

constexpr COLORREF kMinorGrid = RGB(220, 220, 220);
constexpr COLORREF kMajorGrid = RGB(140, 140, 140);
constexpr COLORREF kHighlight = RGB(150, 150, 150);
constexpr COLORREF kDeviationBand = RGB(120, 120, 120);
constexpr COLORREF kAlternateRow = RGB(240, 240, 240);

void Line(CDC* dc, int x1, int y1, int x2, int y2) {
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

// The RR values of the set in pre-order as (ms from the start, value); made from the beats for the call when the
// set has none.
std::vector<std::pair<std::int64_t, int>> RRValues(CHolterBase* recording) {
    CECGAnnotationSet& set = recording->GetAnnotationSet();
    const unsigned rate = recording->GetSampleRate();
    // The beats' RR values are read where they are packed (the children they stand for, in their place), those
    // made here too.
    const CECGAnnotationSet::CPackedBeatValuesReader packed(set);
    // Remembers whether the values are made here, because only those may be deleted at the end;
    // values the set already had stay.
    const bool create = !set.HasAnnotationOfType(AT_RR_VALUE);
    if (create)
        Editing::ComputeRRAnnotations(&set, static_cast<int>(rate));
    std::vector<std::pair<std::int64_t, int>> values;
    const auto add = [&](const CECGAnnotation& annotation) {
        // A rate of 0 or a start that is not a number would give no usable time below.
        if (annotation.GetType() != AT_RR_VALUE || !rate || std::isnan(annotation.GetStart()))
            return;
        // Starts are in samples: sample 500 at 250 Hz becomes 2000 ms.
        values.emplace_back(static_cast<std::int64_t>(annotation.GetStart() / rate * 1000),
                            static_cast<int>(annotation.GetValue().GetNumber()));
    };
    try {
        for (auto it = set.begin(); it != set.end(); ++it) {
            if (*it)
                add(**it);
            CECGAnnotationSet::ForEachPackedChild(it.node, add);
        }
    } catch (...) {
        // Values left behind by a failed read would be taken for the recording's own by the next
        // call, which then would neither make nor remove them.
        if (create)
            set.DeleteAnnotations(CAnnotationID(AT_RR_VALUE));
        throw;
    }
    if (create)
        set.DeleteAnnotations(CAnnotationID(AT_RR_VALUE));
    return values;
}

// Gathers the RR values of one window. Close turns them into a trend point and empties the list,
// so one object serves all windows in turn. lastTime is not reset, as it is read only when the
// window has values.
struct CWindow {
    std::vector<int> values;
    std::int64_t lastTime = 0;

    RRTrendPoint Close(std::int64_t start) {
        RRTrendPoint point;
        point.time = start;
        if (!values.empty()) {
            double sum = 0;
            for (int v : values)
                sum += v;
            const double mean = sum / static_cast<double>(values.size());
            double squares = 0;
            for (int v : values)
                squares += (v - mean) * (v - mean);
            // The mean loses its fraction only here, after the squares were taken from the exact
            // one.
            point.mean = static_cast<int>(mean);
            point.min = *std::min_element(values.begin(), values.end());
            point.max = *std::max_element(values.begin(), values.end());
            // Sample deviation with n - 1: for 800 and 1000 the mean is 900, the squares add up to
            // 20000 and the result is about 141. A single value would divide by zero and gets 0.
            point.sd = values.size() > 1 ? std::sqrt(squares / static_cast<double>(values.size() - 1)) : 0.0;
            // The span ends at the last value, not at the window's end, so the line drawn for a
            // window covers only the time that has data.
            point.span = static_cast<int>(lastTime - start);
        }
        values.clear();
        return point;
    }
};

} // namespace

// Picks the seconds between time ticks: the largest step found by halving that is no longer a
// tenth of the span, then lowered to a step that suits a clock. 24 hours: a tenth is 8640, which
// gives two whole hours, 7200. One hour: a tenth is 360, so 3600 is halved to 225 and lowered to
// 60.
int TimeGridStep(double spanSeconds) {
    const long spanTenth = static_cast<long>(std::ceil(spanSeconds)) / 10;
    long step = spanTenth > 3600 ? 3600 * (spanTenth / 3600) : 3600;
    // The test for step > 0 ends the loop for a negative span, where a step halved to 0 would
    // still be above the tenth.
    while (step > spanTenth && step > 0)
        step /= 2;
    if (step >= 301 && step <= 599)
        step = 300;
    else if (step >= 61 && step <= 299)
        step = 60;
    else if (step >= 46 && step <= 59)
        step = 45;
    else if (step >= 31 && step <= 44)
        step = 30;
    else if (step >= 16 && step <= 29)
        step = 15;
    // Spans under ten seconds would halve the step to nothing.
    return static_cast<int>(std::max(step, 1L));
}

// Draws value and time grid with their labels. On return rect is the plot area proper: 3.75 mm
// less at the bottom for the time labels and, unless fullWidth is set, half a label less at either
// side, so callers must place their data by the changed rect. from and to are milliseconds; only
// their difference and the day number depend on them, while the clock labels count from start.
void DrawGridandAxisTimeBased(CDC* dc, CRect& rect, float s, const Aecg::CFdaDateTime& start, std::int64_t from,
                              std::int64_t to, int yMin, int yMax, int step, int bands, bool fullWidth) {
    CDrawScope scope(dc);
    scope.Font(2.5, s, FW_NORMAL);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(kBlack);
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    const CSize label = dc->GetTextExtent("D29 00:00:00");
    CPen tickPen(PS_SOLID, 1, kBlack), minorPen(PS_DOT, 1, kMinorGrid), majorPen(PS_DOT, 1, kMajorGrid);
    CPen* oldPen = dc->SelectObject(&tickPen);

    rect.bottom -= Mm(3.75, s);
    if (!fullWidth) {
        rect.left += label.cx / 2;
        rect.right -= label.cx / 2;
    }

    // Value grid, band by band from the top. Where two bands meet, the lower value of the upper band is written
    // above the line and the upper value of the lower band below it, so that the two never lie over each other.
    const int valueStep = step >= 1 ? step : (yMax - yMin) / 10;
    if (bands >= 1 && valueStep > 0 && yMax > yMin) {
        const int bandHeight = rect.Height() / bands;
        const double range = yMax - yMin;
        for (int band = 0; band < bands; ++band) {
            const int bandTop = rect.top + bandHeight * band;
            int lastLabel = 0;
            bool labelled = false;
            // The last value is cut to yMax, which is labelled but gets no line of its own: 200 to
            // 1700 in steps of 400 labels 200, 600, 1000, 1400 and 1700.
            for (long c = yMin;; c += valueStep) {
                const int value = static_cast<int>(std::min<long>(c, yMax));
                // yMax falls on the band's first pixel row and yMin on its last. In a band 401
                // high with a scale of 200 to 1800, the value 1000 lies 800 / 1600 x 400 = 200
                // below the top.
                const int y = bandTop + static_cast<int>((yMax - value) / range * (bandHeight - 1));
                const std::string text = FormatText("%d", value);
                int labelY = std::max<int>(bandTop, y - label.cy / 2);
                if (band + 1 < bands)
                    labelY = std::min<int>(labelY, bandTop + bandHeight - label.cy);
                // Labels closer than 1.2 text heights to the last one written are left out, while
                // their grid lines are still drawn.
                if (!labelled || std::abs(labelY - lastLabel) > 1.2 * label.cy) {
                    dc->TextOut(rect.left - dc->GetTextExtent(text + " -").cx, labelY, text);
                    lastLabel = labelY;
                    labelled = true;
                }
                if (value >= yMax)
                    break;
                if (value > yMin) {
                    dc->SelectObject(&majorPen);
                    Line(dc, rect.left, y, rect.right, y);
                }
                // The minor line halfway to the next value, held at yMax when the last stretch is
                // shorter than a full step.
                const double half = std::min<double>(value + valueStep / 2.0, yMax);
                const int yMinor = bandTop + static_cast<int>((yMax - half) / range * (bandHeight - 1));
                dc->SelectObject(&minorPen);
                Line(dc, rect.left, yMinor, rect.right, yMinor);
            }
        }
    }

    // Time grid.
    const double span = static_cast<double>(to - from) / 1000.0;
    const boost::posix_time::ptime startTime = start;
    if (span > 0 && !startTime.is_special() && rect.Width() > 1) {
        const long startSecond = static_cast<long>(startTime.time_of_day().total_seconds());
        // Both ends are seconds counted from midnight of the first day. They may run past 86400,
        // so the labels take the hour modulo 24.
        const long endSecond = startSecond + static_cast<long>(std::ceil(span));
        const int tickStep = TimeGridStep(span);
        auto xOf = [&](double t) {
            return rect.left + static_cast<int>((t - startSecond) / span * (rect.Width() - 1));
        };
        const int markLength = Mm(1.5, s);
        const int gap = dc->GetTextExtent("AAA").cx;
        int lastLabelEnd = std::numeric_limits<int>::min();
        long previousPlaced = startSecond;
        long previousTick = startSecond;
        for (long t = startSecond, index = 0;; ++index) {
            const bool first = index == 0;
            const bool last = t >= endSecond;
            long placed = t;
            // Ticks between the ends move back to a round clock time, while the first and the last
            // keep the real times of the section. Started at 09:07:30, a step of 300 reaches
            // 09:12:30 and is placed at 09:10:00; a step of 7200 reaches 11:07:30 and is placed at
            // 11:00:00.
            if (tickStep >= 60 && !first && !last) {
                const long minute = t / 60 % 60;
                const long rounded = tickStep >= 3600 ? 0 : minute - minute % (tickStep / 60);
                placed = t / 3600 * 3600 + rounded * 60;
            }
            const int x = xOf(placed);
            if (first || last) {
                dc->SelectObject(&tickPen);
                Line(dc, x, rect.bottom, x, rect.bottom + markLength);
            }
            if (!first) {
                // Lines every fifth of a step back to the previous tick: the tick's own line is a major one.
                const long anchor = last ? previousTick + tickStep : placed;
                // Goes backwards from the anchor until it meets the previous tick, which has its
                // own line. With a step of 300, a tick at 09:10:00 and the previous one at
                // 09:07:30, lines fall at 09:10, 09:09 and 09:08. At the last tick the anchor is
                // where a full step would have ended, so lines beyond the right edge are skipped
                // and the loop goes on.
                for (int k = 0; k < 5; ++k) {
                    const double lineTime = anchor - k * tickStep / 5.0;
                    if (lineTime <= previousPlaced)
                        break;
                    const int lx = xOf(lineTime);
                    if (lx >= rect.right)
                        continue;
                    dc->SelectObject(k == 0 ? &majorPen : &minorPen);
                    Line(dc, lx, rect.top, lx, rect.bottom);
                    if (k == 0) {
                        dc->SelectObject(&tickPen);
                        Line(dc, lx, rect.bottom, lx, rect.bottom + markLength);
                    }
                }
            }
            const long clock = placed;
            std::string text = FormatText("%02ld:%02ld:%02ld", clock / 3600 % 24, clock / 60 % 60, clock % 60);
            // Days count in stretches of 24 hours from the start, not from midnight: 90000 seconds
            // in, the label begins with D2.
            if (to > 86400000LL)
                text = FormatText("D%ld - ",
                                  static_cast<long>(std::floor((placed - startSecond + from / 1000) / 86400.0)) + 1) +
                       text;
            const int width = dc->GetTextExtent(text).cx;
            const int left = x - width / 2;
            // Labels between the ends keep a gap to the one before; the last one only must not
            // overlap it, and it alone may reach past the right edge.
            const int needed = (first || last) ? lastLabelEnd : lastLabelEnd + gap;
            if ((lastLabelEnd == std::numeric_limits<int>::min() || left > needed) &&
                (last || left + width < rect.right)) {
                dc->TextOut(left, rect.bottom + label.cy / 2, text);
                lastLabelEnd = left + width;
            }
            if (last)
                break;
            previousPlaced = placed;
            previousTick = t;
            // Steps on from the unrounded time, so rounding does not add up from tick to tick, and
            // stops exactly at the end, which makes that the last tick.
            t = std::min(t + tickStep, endSecond);
        }
    }
    // The three pens are locals, so the device context has to let go of them before they are
    // destroyed.
    dc->SelectObject(oldPen);
}

// Reduces the RR values to one point per window, or to one per value for a window of 0 seconds. It
// relies on the values coming in time order. A window takes the times after its begin up to and
// including its end. Empty windows between values get a point too, which DrawRRTachogram needs to
// leave gaps; after the last value only the window still open is added.
void ComputeRRTrend(CHolterBase* recording, int windowSeconds, std::vector<RRTrendPoint>& trend) {
    trend.clear();
    if (!recording)
        return;
    const std::vector<std::pair<std::int64_t, int>> values = RRValues(recording);
    const std::int64_t window = static_cast<std::int64_t>(windowSeconds) * 1000;
    if (window < 1) {
        for (const auto& [time, value] : values) {
            RRTrendPoint point;
            point.mean = value;
            point.time = time;
            trend.push_back(point);
        }
        return;
    }
    // An unknown length leaves the windows unbounded.
    const std::int64_t length =
        RecordingLengthMs(recording) > 0 ? RecordingLengthMs(recording) : std::numeric_limits<std::int64_t>::max();
    std::int64_t begin = 0;
    std::int64_t end = std::min(window, length);
    CWindow current;
    bool finished = false;
    for (const auto& [time, value] : values) {
        while (time > end && !finished) {
            trend.push_back(current.Close(begin));
            finished = end >= length;
            begin = end;
            // Compares with length - window, because end + window would overflow when the length
            // is unknown and set to the largest number. Windows of 5 minutes over 12 minutes end
            // at 300000, 600000 and 720000 ms, the last one being shorter.
            end = end > length - window ? length : end + window;
        }
        if (finished)
            break;
        // A value of -1 is left out of the mean, the extremes and the span.
        if (value != -1) {
            current.values.push_back(value);
            current.lastTime = time;
        }
    }
    if (!finished)
        trend.push_back(current.Close(begin));
}

// Draws the section from start to end of the recording's RR trend. The order matters: the grid
// call narrows rect, on which both scales depend, and the highlight is filled before the trend so
// that it lies under it. With fewer than two points or without a duration only the grid and the
// frame appear.
void DrawRRTachogram(CDC* dc, CHolterBase* recording, CRect rect, float s, const Aecg::CFdaDateTime& start,
                     const Aecg::CFdaDateTime& end, int rrMin, int rrMax, bool showDeviation, bool showExtrema,
                     int windowSeconds, bool fullWidth, const boost::posix_time::time_period& highlight) {
    if (!dc || !recording)
        return;
    CDrawScope scope(dc);
    const boost::posix_time::ptime startTime = start, endTime = end;
    const std::int64_t duration =
        startTime.is_special() || endTime.is_special() ? 0 : (endTime - startTime).total_milliseconds();
    std::vector<RRTrendPoint> trend;
    ComputeRRTrend(recording, windowSeconds, trend);

    DrawGridandAxisTimeBased(dc, rect, s, start, 0, duration, rrMin, rrMax, 200, 1, fullWidth);
    CBrush black(kBlack), highlightBrush(kHighlight), band(kDeviationBand);
    dc->FrameRect(&rect, &black);
    if (trend.size() < 2 || duration <= 0 || rect.Width() <= 0 || rect.Height() <= 0)
        return;

    // Trend times count from the start of the recording, the plot's from the start of the section;
    // this is the distance between the two.
    const std::int64_t offset = (startTime - RecordingStart(recording)).total_milliseconds();
    double low = rrMin, high = rrMax;
    // Equal limits ask for a scale fitted to the lowest and highest mean. Means of 0 stand for
    // empty windows and would pull the scale down. The grid has no value lines in this case.
    if (rrMin == rrMax) {
        low = high = 0;
        bool any = false;
        for (const RRTrendPoint& p : trend)
            if (p.mean != 0) {
                low = any ? std::min<double>(low, p.mean) : p.mean;
                high = any ? std::max<double>(high, p.mean) : p.mean;
                any = true;
            }
    }
    if (high <= low)
        return; // a flat scale has no height to draw on
    const double yScale = rect.Height() / (high - low);
    const double xScale = rect.Width() / static_cast<double>(duration);
    // Values off the scale run along the edge instead of leaving the plot. With a height of 400
    // and a scale of 200 to 1800, yScale is 0.25: 1000 lies 200 below the top, and 2000 would lie
    // 50 above it and is held at the top.
    auto yOf = [&](double value) {
        return std::clamp(rect.top + static_cast<int>((high - value) * yScale), static_cast<int>(rect.top),
                          static_cast<int>(rect.bottom) - 1);
    };

    if (!highlight.is_null()) {
        const int x1 = rect.left + static_cast<int>((highlight.begin() - startTime).total_milliseconds() * xScale);
        const int x2 = rect.left + static_cast<int>((highlight.end() - startTime).total_milliseconds() * xScale);
        CRect shade(std::max<int>(x1, rect.left), rect.top, std::min<int>(x2, rect.right), rect.bottom);
        if (shade.Width() > 0)
            dc->FillRect(&shade, &highlightBrush);
    }

    scope.Pen(PS_SOLID, std::max(1, static_cast<int>(s * 0.3f)), kBlack);
    scope.Brush(kBlack);
    CPen thin(PS_SOLID, 1, kBlack);
    const int minimumRadius = static_cast<int>(std::ceil(0.25 * s));
    // Starts at -2, so that the first window, whose predecessor would have index -1, is not joined
    // to anything.
    int previousIndex = -2, previousEnd = 0, previousY = 0;
    for (int i = 0; i < static_cast<int>(trend.size()); ++i) {
        const RRTrendPoint& p = trend[static_cast<std::size_t>(i)];
        if (p.time > offset + duration)
            break;
        // An empty window is passed over without moving previousIndex, which is what breaks the
        // line after it.
        if (p.time < offset || p.mean == 0)
            continue;
        const int x = rect.left + static_cast<int>((p.time - offset) * xScale);
        const int w = static_cast<int>(p.span * xScale);
        const int y = yOf(p.mean);
        if (showDeviation) {
            // The band is one deviation high in all, half above and half below the mean: 100 ms at
            // a yScale of 0.25 is 25, so 12 to either side.
            const int half = static_cast<int>(p.sd * yScale) / 2;
            CRect bandRect(x, std::max<int>(rect.top, y - half), x + w, std::min<int>(rect.bottom, y + half));
            if (bandRect.Width() > 0 && bandRect.Height() > 0)
                dc->FillRect(&bandRect, &band);
        }
        if (w > 0) {
            // A step line: windows that follow each other are joined, an empty window leaves a gap.
            if (previousIndex == i - 1)
                Line(dc, previousEnd, previousY, x, y);
            Line(dc, x, y, x + w, y);
        } else {
            // A window whose span is less than one pixel wide, as with single values, becomes a
            // dot with a radius of half a second on the time scale, but at least a quarter of a
            // millimetre.
            const int r = std::max(static_cast<int>(xScale * 500), minimumRadius);
            dc->Ellipse(x - r, y - r, x + r + 1, y + r + 1);
        }
        if (showExtrema) {
            CPen* old = dc->SelectObject(&thin);
            Line(dc, x + w / 2, yOf(p.min), x + w / 2, yOf(p.max));
            // Brings back the thick pen for the step line of the next window.
            dc->SelectObject(old);
        }
        previousIndex = i;
        previousEnd = x + w;
        previousY = y;
    }
}

// Names the extremes and the deviation only when they are drawn, so the title has to get the same
// flags as the plot.
std::string RRAveragePlotTitle(int windowMinutes, bool showExtrema, bool showDeviation, unsigned short language) {
    const CHolterReportTranslationTable table;
    std::string title = table.GetString(language, 35);
    if (showExtrema)
        title += " " + table.GetString(language, 36);
    if (showDeviation)
        title += " " + table.GetString(language, 37);
    title += ".";
    title += FormatText(" (%s = %d %s)", table.GetString(language, 38).c_str(), windowMinutes,
                        table.GetString(language, 39).c_str());
    return title;
}

// Writes the title one text height below the top and gives the rest, from two text heights down,
// to the tachogram for the whole recording. The title's drawing scope closes before that call. The
// window is passed on in seconds, and a period of zero length means no highlight.
void PrintHolterReportRRAveragePlot(CDC* dc, CHolterBase* recording, CRect rect, float s, int rrMin, int rrMax,
                                    int windowMinutes, bool showExtrema, bool showDeviation, unsigned short language) {
    if (!dc || !recording)
        return;
    int h = 0;
    {
        CDrawScope scope(dc);
        scope.Font(4, s, FW_BOLD);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(kBlack);
        dc->SetTextAlign(TA_LEFT | TA_TOP);
        const std::string title = RRAveragePlotTitle(windowMinutes, showExtrema, showDeviation, language);
        h = dc->GetTextExtent(title).cy;
        dc->TextOut(rect.left, rect.top + h, title);
    }
    rect.top += 2 * h;
    const boost::posix_time::ptime start = RecordingStart(recording);
    const boost::posix_time::ptime end = start + boost::posix_time::milliseconds(RecordingLengthMs(recording));
    DrawRRTachogram(dc, recording, rect, s, start, end, rrMin, rrMax, showDeviation, showExtrema, windowMinutes * 60,
                    false, boost::posix_time::time_period(start, boost::posix_time::time_duration(0, 0, 0)));
}

// Draws a row for each rhythm type with its name, its episode count and a bar per episode along
// the time axis. The rows are filled first, then the grid is laid over them, then the row lines
// are drawn again, and the bars come last.
void PrintHolterReportRhythmsPlot(CDC* dc, CHolterBase* recording, CRect rect, float s, bool showAllRhythms,
                                  unsigned short language) {
    if (!dc || !recording)
        return;
    CDrawScope scope(dc);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(kBlack);
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    scope.Font(3, s, FW_NORMAL);
    // Half a time label is kept free at both sides here, because the grid is called with fullWidth
    // and does not take that room itself.
    const int half = dc->GetTextExtent("00:00:00").cx / 2;
    rect.left += half;
    rect.right -= half;
    scope.Font(4, s, FW_BOLD);
    const CHolterReportTranslationTable table;
    const std::string title = table.GetString(language, 40);
    const int h = dc->GetTextExtent(title).cy;
    dc->TextOut(rect.left, rect.top + h, title);
    int labelHeight = Mm(3, s);
    scope.FontUnits(labelHeight, FW_NORMAL);

    CECGAnnotationSet& set = recording->GetAnnotationSet();
    const bool hasBeats = !set.GetAnnotationsOfMode(AM_BEAT).empty();
    // Without beats in the set, only the types listed here can get a row, even when every rhythm
    // is asked for.
    auto considered = [hasBeats](unsigned type) {
        if (hasBeats)
            return true;
        return type == AT_AFIB || type == AT_PAUSE || type == AT_ATRIAL_FLUTTER || type == AT_ATRIAL_TACHYCARDIA ||
               type == AT_VENT_TACHY || (type >= AT_AVB_1 && type <= AT_TORSADE_DE_POINTES);
    };
    std::vector<unsigned> rows;
    bool blocks = false;
    // Relies on the rhythm types being numbered in one run from AT_AFIB; the first type of another
    // mode ends the loop.
    for (unsigned type = AT_AFIB; GetAnnotationMode(type) == AM_RHYTHM; ++type) {
        if (type == AT_ST_DEPRESSION || type == AT_ST_ELEVATION || !considered(type))
            continue;
        if (!showAllRhythms && set.GetAnnotationsOfType(ANNOTATION_TYPE(type)).empty())
            continue;
        if (type >= AT_AVB_1 && type <= AT_AVB_3)
            blocks = true;
        else
            rows.push_back(type);
    }
    if (rows.empty()) {
        dc->TextOut(rect.left, rect.top + 4 * h, table.GetString(language, 41));
        return;
    }
    // One row at the bottom, under AT_AVB_1, stands for the four block types, whose episodes are
    // merged when the row is drawn.
    if (blocks)
        rows.push_back(AT_AVB_1);

    CRect area(rect.left, rect.top + 2 * h, rect.right, rect.bottom);
    const int count = static_cast<int>(rows.size());
    // A row takes at most a tenth of the area, so a few rows stay slim and the area shrinks to
    // them: at a height of 500, 4 rows get 50 each and the area becomes 200, while 20 rows get 25
    // each.
    const int rowHeight = std::max(1, std::min(area.Height() / 10, area.Height() / count));
    if (rowHeight * count < area.Height())
        area.bottom = area.top + rowHeight * count;
    auto rowLines = [&](bool fill) {
        CPen line(PS_SOLID, 1, kMajorGrid);
        CPen* old = dc->SelectObject(&line);
        for (int i = 0; i < count; ++i) {
            const int top = area.top + i * rowHeight;
            if (fill)
                dc->FillSolidRect(area.left, top, area.Width() - 2, rowHeight, i % 2 ? kAlternateRow : kWhite);
            if (i > 0)
                Line(dc, area.left, top, area.right, top);
        }
        dc->SelectObject(old);
    };
    rowLines(true);
    const std::int64_t lengthMs = RecordingLengthMs(recording);
    // The grid takes 3.75 mm off the bottom for its labels. Adding the same amount to a copy makes
    // its lower edge meet that of the rows.
    CRect grid(area.left, area.top, area.right, area.bottom + Mm(3.75, s));
    DrawGridandAxisTimeBased(dc, grid, s, RecordingStart(recording), 0, lengthMs, 0, 0, 0, 1, true);
    // The grid has crossed the row lines, so they are drawn again, without the fill that would
    // wipe the grid out.
    rowLines(false);
    CBrush black(kBlack);
    dc->FrameRect(&area, &black);

    // Shrinks the text until it leaves 2 mm of the row free, where the bars stand: with 2 mm as 20
    // units and a row of 45, a text height of 30 goes down to 24.
    while (Mm(2, s) + labelHeight >= rowHeight && labelHeight > 1)
        --labelHeight;
    scope.FontUnits(labelHeight, FW_NORMAL);
    const double samples = static_cast<double>(recording->GetSampleRate()) * (static_cast<double>(lengthMs) / 1000.0);
    // Pixels per sample, since episodes are placed by sample number.
    const double xScale = samples > 0 ? area.Width() / samples : 0.0;
    CPen barPen(PS_SOLID, 1, kBlack);
    CPen* oldPen = dc->SelectObject(&barPen);
    for (int i = 0; i < count; ++i) {
        const unsigned type = rows[static_cast<std::size_t>(i)];
        const int top = area.top + i * rowHeight;
        const int bottom = top + rowHeight;
        CECGAnnotationSet::AnnotationList episodes;
        if (type == AT_AVB_1) {
            for (const ANNOTATION_TYPE block : {AT_AVB_1, AT_AVB2_TYPE1, AT_AVB2_TYPE2, AT_AVB_3}) {
                const auto& found = set.GetAnnotationsOfType(block);
                episodes.insert(episodes.end(), found.begin(), found.end());
            }
        } else {
            episodes = set.GetAnnotationsOfType(ANNOTATION_TYPE(type));
        }
        const std::string name =
            type == AT_AVB_1 ? std::string("AVB") : GetAnnotationString(CAnnotationID(ANNOTATION_TYPE(type)), language);
        CRect labelRect(area.left + 2, top, area.right - 2, bottom);
        dc->DrawText(FormatText("%s (%zu)", name.c_str(), episodes.size()), &labelRect,
                     DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        for (const CECGAnnotationPtr& episode : episodes) {
            if (std::isnan(episode->GetStart()))
                continue;
            // An episode without an end is taken as a single moment and drawn as an upright line.
            const double endSample = std::isnan(episode->GetEnd()) ? episode->GetStart() : episode->GetEnd();
            int height = Mm(1, s);
            // Runs show their length in beats as height, 1 mm per beat, with 3 assumed when no
            // count is stored. With s = 10 and a row of 45, 5 beats ask for 50 and the limit of
            // nine tenths of the row makes it 40.
            if (type == AT_SV_RUN || type == AT_V_RUN) {
                const CECGAnnotationPtr beats = set.FindAnnotationOfType(AT_NR_OF_BEATS, episode.get());
                const double number = beats ? beats->GetValue().GetNumber() : 3.0;
                height = static_cast<int>(number * s);
            }
            height = std::min(height, static_cast<int>(0.9 * rowHeight));
            const int x1 = area.left + static_cast<int>(episode->GetStart() * xScale);
            const int x2 = area.left + static_cast<int>(endSample * xScale);
            // Episodes too short to fill a pixel column still get a line, so they do not vanish on
            // long recordings.
            if (x2 > x1) {
                CRect bar(x1, bottom - height, x2, bottom);
                dc->FillRect(&bar, &black);
            } else {
                Line(dc, x1, bottom - height, x1, bottom);
            }
        }
    }
    dc->SelectObject(oldPen);
}

} // namespace Velt::Graphics
