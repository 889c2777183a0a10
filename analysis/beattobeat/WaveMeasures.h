#pragma once
// The T-wave morphology and ST measures of a representative beat. Both read the fiducial points the representative-beat
// measurement wrote into a family's annotation set and add their values to that set as measured values (mode 9, the
// measure's label), which the family then keeps.

#include <cstdint>

namespace Velt {
class CECG;
class CECGAnnotation;
class CECGAnnotationSet;
class CLeadID;
class CMedianECG;
} // namespace Velt

namespace Velt::Sordel {
class CQTAnalysisOptions;
}

namespace Velt::BeatToBeat {

// The first annotation of a fiducial-point type on a lead, at the top level of the set; null when there is none.
const CECGAnnotation* FindPointOnLead(const CECGAnnotationSet& set, unsigned type, const CLeadID& lead);
// Adds a measured value (mode 9, labelled) on the lead at the top level of the set.
void AddMeasuredValue(CECGAnnotationSet& set, const char* label, const CLeadID& lead, const char* text);

// ---- T wave: the cumulative absolute area around the isoelectric level from the S offset s to the T offset e.
// Each fails (false, outputs untouched) unless 0 <= s < e < n and 0 <= iso < n, and when the area up to the T offset is
// zero (no T wave to measure).

// The area in counts x ms (trunc(C[e-1] x ms + 0.5)).
bool TWaveArea(int n, const std::int16_t* samples, int& area, int s, int e, int iso, float fs);
// 100 x (time from the 50 % to the 97 % point) / (time from s to the 50 % point), rounded; fails when the 50 % point
// is s itself.
bool TWaveSymmetry(int n, const std::int16_t* samples, int& value, int s, int e, int iso, float fs);
// The time (ms) from s to the lo % point, or (hi > lo) from the lo % to the hi % point, and the area at its end.
// Also fails for lo or hi above 100 and for hi neither -1 nor above lo.
bool TWaveAreaTimes(int n, const std::int16_t* samples, int& area, int& time, int s, int e, int iso, float fs, int lo,
                    int hi);

// The T-wave measures of every channel of the beat (none when its RR is not positive), each on the channel's lead; a
// vector-magnitude channel is measured with the points of the global lead and stored under it.
void MeasureTWave(const CMedianECG& beat, CECGAnnotationSet& set);

// ---- ST segment.

// Least squares over m + 1 points: false when either variance is 0 (or there are fewer than two points).
bool LinearRegression(int m, const double* x, const double* y, double& slope, double& intercept, double& r2);
// LinearRegression of y against 0 ... count - 1.
bool RegressionOnIndex(int count, double& slope, const double* y);
// Rectangle sum of the elevation (uV) over [first, last] times the sample period (ms) of the channel.
float STArea(int first, int channel, const CECG& beat, int last, float level);
// Slope of the segment [first, last] in uV per ms; false when the regression fails.
bool STSlope(int last, int channel, double& slope, int first, const CECG& beat);
// Lowest and highest elevation (uV) over [first, last].
void STMinMax(int first, float& max, float& min, int last, int channel, float level, const CECG& beat);

// The ST measures of every channel that has a Q onset and an isoelectric point: the elevations at the options'
// points after the Q onset and, with several points, the area, slope, minimum and maximum of the segment they span.
// A point beyond the channel throws std::out_of_range.
void MeasureST(CECGAnnotationSet& set, const CECG& beat, const Sordel::CQTAnalysisOptions& options);

} // namespace Velt::BeatToBeat
