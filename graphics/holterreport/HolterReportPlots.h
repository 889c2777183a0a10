#pragma once
// The two plots of the Holter report, drawn on any device context at a page scale s (device units per millimetre):
// the RR average plot (a tachogram of the mean RR per time window, with minimum-to-maximum lines and
// standard-deviation bands) and the time-rhythm plot (one row per rhythm type, a bar per episode). Both stand on a
// time axis with clock-time labels (DrawGridandAxisTimeBased), which other pages use as well.

#include "aecg/FdaDateTime.h"
#include "platform/gdi/DC.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <cstdint>
#include <vector>

namespace Velt {
class CHolterBase;
}

namespace Velt::Graphics {

// One window of the RR trend.
struct RRTrendPoint {
    int mean = 0;          // mean RR, ms (0: a window without values)
    int min = 0;           // smallest RR, ms
    int max = 0;           // largest RR, ms
    double sd = 0;         // sample standard deviation of the RR values, ms (0 for a single value)
    std::int64_t time = 0; // window start, ms from the recording start
    int span = 0;          // from the window start to the last RR value in it, ms
};

// Draws the value grid (bands of yMin to yMax in steps, labelled at the left) and the time grid with clock-time
// labels for (to - from) ms from start, and shrinks the rectangle to the plot area left inside. fullWidth keeps the
// left and right edges (no room for half a label at either end).
void DrawGridandAxisTimeBased(Velt::Platform::CDC* dc, Velt::Platform::CRect& rect, float s,
                              const Velt::Aecg::CFdaDateTime& start, std::int64_t from, std::int64_t to, int yMin,
                              int yMax, int step, int bands, bool fullWidth);

// The tick step of the time grid for a span of seconds, in seconds (at least 1).
int TimeGridStep(double spanSeconds);

// The RR trend of the recording in windows of windowSeconds (one point per RR value when below 1).
void ComputeRRTrend(Velt::CHolterBase* recording, int windowSeconds, std::vector<RRTrendPoint>& trend);

// The tachogram from start to end in the rectangle, on an RR scale of rrMin to rrMax ms (the data's range when
// they are equal); the highlight period, when not null, is shaded beneath it.
void DrawRRTachogram(Velt::Platform::CDC* dc, Velt::CHolterBase* recording, Velt::Platform::CRect rect, float s,
                     const Velt::Aecg::CFdaDateTime& start, const Velt::Aecg::CFdaDateTime& end, int rrMin, int rrMax,
                     bool showDeviation, bool showExtrema, int windowSeconds, bool fullWidth,
                     const boost::posix_time::time_period& highlight);

void PrintHolterReportRRAveragePlot(Velt::Platform::CDC* dc, Velt::CHolterBase* recording, Velt::Platform::CRect rect,
                                    float s, int rrMin, int rrMax, int windowMinutes, bool showExtrema,
                                    bool showDeviation, unsigned short language);

void PrintHolterReportRhythmsPlot(Velt::Platform::CDC* dc, Velt::CHolterBase* recording, Velt::Platform::CRect rect,
                                  float s, bool showAllRhythms, unsigned short language);

// The title of the RR average plot in the language.
std::string RRAveragePlotTitle(int windowMinutes, bool showExtrema, bool showDeviation, unsigned short language);

} // namespace Velt::Graphics
