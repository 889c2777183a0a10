/*
 * Turns the fiducial points of a representative beat into T-wave and ST values, which are added as
 * numeric annotations to the same set the points came from. The points must therefore be in the
 * set before MeasureTWave or MeasureST is called, and a channel lacking a point it needs is
 * skipped. The T-wave measures all derive from one cumulative area table per channel, from which
 * times are read at given fractions of the total. The ST measures sample the signal at set delays
 * after the Q onset and describe the stretch between the first and last of them.
 */
#include "analysis/beattobeat/WaveMeasures.h"

#include "analysis/QTAnalysisOptions.h"
#include "analysis/fiducials/FiducialPointStore.h"
#include "model/ECGAnnotationSet.h"
#include "model/MedianECG.h"
#include "model/Rounding.h"
#include "model/TextFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace Velt::BeatToBeat {

using namespace AnnotationSpecification;

namespace {

// The cumulative absolute area C from s to the end of the signal (0 up to s) and its value at the T offset.
struct STWaveArea {
    std::vector<double> cumulative;
    double total = 0;

    // Adds trapezoids of the distance from the level at iso, so waves below the level count like
    // those above it. With a level of 10 and samples 10, 14, 16 from s on, the table reads 0, 2,
    // 7. The total is taken at e - 1 because the T offset itself is excluded.
    STWaveArea(int n, const std::int16_t* x, int s, int e, int iso) : cumulative(std::size_t(n), 0.0) {
        const double b = x[iso];
        for (int i = s + 1; i < n; ++i)
            cumulative[std::size_t(i)] =
                cumulative[std::size_t(i - 1)] + 0.5 * (std::fabs(x[i - 1] - b) + std::fabs(x[i] - b));
        total = cumulative[std::size_t(e - 1)];
    }
    // The last index i in [s, e) whose normalised area is at most the fraction; s itself always qualifies.
    int LastIndexAtMost(int s, int e, double fraction) const {
        // Divides by the total, so callers first make sure it is above zero. With areas 0, 2, 5, 8
        // and a total of 8, a fraction of 0.5 gives s + 1, as 5 / 8 is already above it.
        int found = s;
        for (int i = s; i < e; ++i)
            if (cumulative[std::size_t(i)] / total <= fraction)
                found = i;
        return found;
    }
};

// Must hold before an STWaveArea is made: its constructor reads the sample at iso and the table at
// e - 1 without checking either.
bool TWaveInputsValid(int n, int s, int e, int iso) {
    return s >= 0 && iso >= 0 && s < n && e < n && iso < n && s < e;
}

int TimeMs(int from, int to, float fs) {
    const float ms = 1000.0f / fs;
    return int(std::trunc(float(to - from) * ms));
}

// A label equal to a name but for the case of its ASCII letters (the labels are plain ASCII; no locale is consulted).
bool SameLabel(const std::string& label, const char* name) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    std::size_t i = 0;
    // The length test comes before the character is read, so a label shorter than the name ends
    // the comparison; the final test rejects a longer one.
    for (; name[i] != '\0'; ++i)
        if (i >= label.size() || lower(label[i]) != lower(name[i]))
            return false;
    return i == label.size();
}

// Two decimals as "%.2f" writes them in the C locale, whatever locale the program runs in (the values are read back as
// C numbers).
std::string TwoDecimals(double value) {
    char buffer[64];
    // A number too long for the buffer makes to_chars report an error, and FormatText takes over.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return written.ec == std::errc() ? std::string(buffer, written.ptr) : FormatText("%.2f", value);
}

} // namespace

// Numeric annotations are passed over, as they hold measured values and not positions. The first
// match wins, and the pointer refers to an annotation in the set, so it must not outlive it.
const CECGAnnotation* FindPointOnLead(const CECGAnnotationSet& set, unsigned type, const CLeadID& lead) {
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it) {
        const CECGAnnotation& annotation = **it;
        if (unsigned(annotation.GetType()) == type && annotation.GetMode() != AM_NUMERIC &&
            annotation.GetLeadID() == lead)
            return &annotation;
    }
    return nullptr;
}

void AddMeasuredValue(CECGAnnotationSet& set, const char* label, const CLeadID& lead, const char* text) {
    CECGAnnotationPtr added = set.AddCustomAnnotationUnder(AM_NUMERIC, label, nullptr);
    added->SetLeadID(lead);
    added->SetValue(text);
}

namespace {

// The T-wave measures of one wave whose inputs were checked; the cumulative area is made once per channel.
bool AreaOfWave(const STWaveArea& wave, int& area, float fs) {
    if (!(wave.total > 0))
        return false;
    const float ms = 1000.0f / fs;
    area = AddHalfAndTruncateToInt(wave.total * ms);
    return true;
}

// The limits are percentages of the total area. With hi at -1 the time runs from s to the lo
// point, otherwise from lo to hi: at 500 Hz, with s = 200, 25 % at 230 and 75 % at 250, "t25" is
// 60 ms and "t25_75" is 40 ms.
bool AreaTimesOfWave(const STWaveArea& wave, int& area, int& time, int s, int e, float fs, int lo, int hi) {
    if (lo > 100 || hi > 100 || (hi != -1 && hi <= lo))
        return false;
    if (!(wave.total > 0))
        return false;
    const int low = wave.LastIndexAtMost(s, e, lo / 100.0);
    if (hi == -1) {
        time = TimeMs(s, low, fs);
        area = int(std::trunc(wave.cumulative[std::size_t(low)]));
    } else {
        const int high = wave.LastIndexAtMost(s, e, hi / 100.0);
        time = TimeMs(low, high, fs);
        // The area runs from s up to the high point, not from the low one, and is in sample units
        // times samples, without the conversion to milliseconds that AreaOfWave makes.
        area = int(std::trunc(wave.cumulative[std::size_t(high)]));
    }
    return true;
}

// The time from 50 % to 97 % of the area as a percentage of the time from s to 50 %: 60 ms after
// 80 ms gives 75. A first time of 0 has no ratio and fails.
bool SymmetryOfWave(const STWaveArea& wave, int& value, int s, int e, float fs) {
    if (!(wave.total > 0))
        return false;
    const int t050 = TimeMs(s, wave.LastIndexAtMost(s, e, 0.5), fs);
    int area = 0, t5097 = 0;
    if (!AreaTimesOfWave(wave, area, t5097, s, e, fs, 50, 97) || t050 == 0)
        return false;
    value = RoundToIntChecked(t5097 * 100.0 / t050);
    return true;
}

} // namespace

bool TWaveArea(int n, const std::int16_t* samples, int& area, int s, int e, int iso, float fs) {
    if (!TWaveInputsValid(n, s, e, iso))
        return false;
    return AreaOfWave(STWaveArea(n, samples, s, e, iso), area, fs);
}

bool TWaveAreaTimes(int n, const std::int16_t* samples, int& area, int& time, int s, int e, int iso, float fs, int lo,
                    int hi) {
    if (!TWaveInputsValid(n, s, e, iso) || lo > 100 || hi > 100 || (hi != -1 && hi <= lo))
        return false;
    return AreaTimesOfWave(STWaveArea(n, samples, s, e, iso), area, time, s, e, fs, lo, hi);
}

bool TWaveSymmetry(int n, const std::int16_t* samples, int& value, int s, int e, int iso, float fs) {
    if (!TWaveInputsValid(n, s, e, iso))
        return false;
    return SymmetryOfWave(STWaveArea(n, samples, s, e, iso), value, s, e, fs);
}

void MeasureTWave(const CMedianECG& beat, CECGAnnotationSet& set) {
    // BuildRRFamilyMedian leaves the RR at 0 when it found no RR value; the negated test also
    // turns away a NaN.
    if (!(beat.m_fRR > 0) || beat.empty())
        return;
    const float fs = float(beat.GetSampleRate());
    for (const CDataChannelPtr& channel : beat) {
        // The vector magnitude carries the points of the global signal.
        const CLeadID lead = channel->GetLeadID().GetSpec() == LeadSpecification::LEAD_VECTOR_MAGNITUDE
                                 ? Fiducials::LeadFromCode(LeadSpecification::LEAD_NOT_PRESENT)
                                 : channel->GetLeadID();
        const CECGAnnotation* sOffset = FindPointOnLead(set, AT_SOFF, lead);
        const CECGAnnotation* iso = FindPointOnLead(set, AT_ISO, lead);
        const CECGAnnotation* tOffset = FindPointOnLead(set, AT_TOFF, lead);
        if (!sOffset || !iso || !tOffset)
            continue;
        const double sPos = sOffset->GetStart(), isoPos = iso->GetStart(), ePos = tOffset->GetStart();
        // Checked before the casts, because converting a NaN or a number beyond int's range is
        // undefined. The limit of 1e9 fits in an int.
        if (!(std::fabs(sPos) < 1e9 && std::fabs(isoPos) < 1e9 && std::fabs(ePos) < 1e9))
            continue;
        const int s = int(sPos), e = int(ePos), b = int(isoPos);
        const int n = int(channel->size());
        if (!TWaveInputsValid(n, s, e, b))
            continue;
        const STWaveArea wave(n, channel->data(), s, e, b);
        const float resolution = float(channel->GetResolution());
        try {
            for (const auto& [label, unit] : Sordel::CQTAnalysisOptions::GetTWaveMeasureLabels()) {
                // Reset for each label, so a label that matches no measure, or whose measure
                // fails, adds nothing.
                int value = 0, area = 0;
                bool measured = false;
                if (label == "T Area") {
                    measured = AreaOfWave(wave, area, fs);
                    if (measured)
                        value = RoundFloatToIntChecked(float(area) * (1.0f / resolution) * 1000.0f);
                } else if (SameLabel(label, "T SymArea")) {
                    measured = SymmetryOfWave(wave, value, s, e, fs);
                } else {
                    // Maps a label to its lower and upper percentage; -1 stands for a time counted
                    // from the S offset. The area AreaTimesOfWave also returns is not used here.
                    static const std::map<std::string, std::pair<int, int>> kPoints{
                        {"t25", {25, -1}},    {"t50", {50, -1}},    {"t75", {75, -1}},
                        {"t97", {97, -1}},    {"t25_50", {25, 50}}, {"t25_75", {25, 75}},
                        {"t50_75", {50, 75}}, {"t75_97", {75, 97}}, {"t20_80", {20, 80}}};
                    for (const auto& [name, range] : kPoints)
                        if (SameLabel(label, name.c_str())) {
                            measured = AreaTimesOfWave(wave, area, value, s, e, fs, range.first, range.second);
                            break;
                        }
                }
                if (measured)
                    AddMeasuredValue(set, label.c_str(), lead, TwoDecimals(double(value)).c_str());
            }
        } catch (const std::exception&) {
            // A value that cannot be rounded ends this channel's measures; the next channel is measured.
        }
    }
}

// Takes the number of points less one, so x and y must hold m + 1 values. For x = 0, 1, 2 and y =
// 1, 3, 5, m is 2, the variances are 1 and 4 and the covariance 2: slope 2, intercept 1, r2 1.
bool LinearRegression(int m, const double* x, const double* y, double& slope, double& intercept, double& r2) {
    if (m < 1)
        return false;
    const int count = m + 1;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int i = 0; i < count; ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        syy += y[i] * y[i];
        sxy += x[i] * y[i];
    }
    const double mx = sx / count, my = sy / count;
    const double varX = (sxx - count * mx * mx) / m;
    const double varY = (syy - count * my * my) / m;
    const double cov = (sxy - count * mx * my) / m;
    // Either variance at zero would make a division by zero, in the slope or in r2, so a constant
    // y fails too.
    if (varX == 0 || varY == 0)
        return false;
    slope = cov / varX;
    intercept = my - mx * slope;
    r2 = cov * cov / (varX * varY);
    return true;
}

bool RegressionOnIndex(int count, double& slope, const double* y) {
    if (count < 2)
        return false;
    std::vector<double> x(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        x[std::size_t(i)] = i;
    double intercept = 0, r2 = 0;
    return LinearRegression(count - 1, x.data(), y, slope, intercept, r2);
}

// A signed sum, unlike the T-wave area: parts below the level subtract. Both ends are included and
// each sample counts for one full period. With resolution 200, 500 Hz and level 100, samples 110
// and 120 give (50 + 100) * 2 = 300.
float STArea(int first, int channel, const CECG& beat, int last, float level) {
    const CShortDataChannel& lead = *beat.GetLead(unsigned(channel));
    const float r = float(lead.GetResolution());
    const float period = float(1000.0 / lead.GetSampleRate());
    float area = 0;
    for (int j = first; j <= last; ++j)
        area += float((1.0f / r) * 1000.0f * float(float(lead.At(std::size_t(j))) - level)) * period;
    return area;
}

bool STSlope(int last, int channel, double& slope, int first, const CECG& beat) {
    const CShortDataChannel& lead = *beat.GetLead(unsigned(channel));
    const double r = lead.GetResolution();
    std::vector<double> y;
    // The level is not subtracted, as a constant shift does not change a slope.
    for (int j = first; j <= last; ++j)
        y.push_back((1.0 / r) * lead.At(std::size_t(j)) * 1000.0);
    double perSample = 0;
    if (!RegressionOnIndex(int(y.size()), perSample, y.data()))
        return false;
    // Converts a slope per sample to one per millisecond: 2 per sample at 500 Hz becomes 1.
    slope = perSample * lead.GetSampleRate() / 1000.0;
    return true;
}

void STMinMax(int first, float& max, float& min, int last, int channel, float level, const CECG& beat) {
    const CShortDataChannel& lead = *beat.GetLead(unsigned(channel));
    const float r = float(lead.GetResolution());
    // Starting from the first sample, not from zero, keeps the extremes right when the whole
    // stretch lies on one side of the level.
    float low = lead.At(std::size_t(first)), high = low;
    for (int j = first; j <= last; ++j) {
        const float v = lead.At(std::size_t(j));
        low = std::min(low, v);
        high = std::max(high, v);
    }
    min = (low - level) * (1.0f / r) * 1000.0f;
    max = (high - level) * (1.0f / r) * 1000.0f;
}

// Has no handler of its own, so an exception from a rounding leaves the method, with the values of
// earlier channels already in the set.
void MeasureST(CECGAnnotationSet& set, const CECG& beat, const Sordel::CQTAnalysisOptions& options) {
    if (beat.empty())
        return;
    const int fs = beat.GetSampleRate();
    const int start = options.GetStartSTEPWindow();
    const int points = options.GetNrOfElevationPoints();
    const int interval = options.GetElevationPointsInterval();
    for (unsigned c = 0; c < beat.size(); ++c) {
        const CShortDataChannel& channel = *beat.GetLead(c);
        const CLeadID& lead = channel.GetLeadID();
        const CECGAnnotation* qOnset = FindPointOnLead(set, AT_QON, lead);
        const CECGAnnotation* iso = FindPointOnLead(set, AT_ISO, lead);
        if (!qOnset || !iso)
            continue;
        const double q = qOnset->GetStart();
        const double r = channel.GetResolution();
        const std::int16_t level = channel.At(std::size_t(std::trunc(iso->GetStart())));
        const int first = int(std::trunc(q + (start * fs) / 1000.0));
        std::map<int, int> elevations;
        int last = first;
        for (int k = 0; k < points; ++k) {
            // Offsets are milliseconds after the Q onset. With q = 200, 500 Hz, a start of 60 and
            // an interval of 20, four points fall on samples 230, 240, 250 and 260.
            const int offset = start + k * interval;
            const int index = int(std::trunc(q + (offset * fs) / 1000.0));
            const double sample = channel.At(std::size_t(index));
            elevations[offset] = RoundToIntChecked((sample - level) * (1.0 / r) * 1000.0);
            last = index;
        }
        // One point spans no stretch, so area, slope and extremes need at least two. They use
        // every sample from first to last, not just the chosen points.
        if (points > 1) {
            AddMeasuredValue(set, "ST Area", lead,
                             TwoDecimals(double(STArea(first, int(c), beat, last, float(level)))).c_str());
            double slope = 0;
            if (STSlope(last, int(c), slope, first, beat))
                AddMeasuredValue(set, "ST Slope", lead, TwoDecimals(slope).c_str());
            float high = 0, low = 0;
            STMinMax(first, high, low, last, int(c), float(level), beat);
            AddMeasuredValue(set, "ST Min Elev.", lead, std::to_string(RoundFloatToIntChecked(low)).c_str());
            AddMeasuredValue(set, "ST Max Elev.", lead, std::to_string(RoundFloatToIntChecked(high)).c_str());
        }
        // The map yields the offsets in ascending order, and each becomes part of its label, such
        // as "ST Elev. Qon+60".
        for (const auto& [offset, elevation] : elevations)
            AddMeasuredValue(set, ("ST Elev. Qon+" + std::to_string(offset)).c_str(), lead,
                             std::to_string(elevation).c_str());
    }
}

} // namespace Velt::BeatToBeat
