#include "analysis/hrv/HrvMeasures.h"

#include "analysis/BaseOptions.h"
#include "model/editing/RRAnnotations.h"
#include "vcore/TextJoin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <numeric>

namespace Velt::Hrv {

using namespace Velt::AnnotationSpecification;
using Node = CECGAnnotationSet::Node;
using Position = CECGAnnotationSet::iterator;
namespace pt = boost::posix_time;

namespace {

const char* const kLabels[] = {"RRmean", "PNN50", "SDNN", "RMSSD"};
constexpr std::int64_t kDayMs = 86400000;

bool IsNormalOrBbb(unsigned type) {
    return type == AT_BEAT_NORMAL || type == AT_BEAT_BBB;
}

// The interval of an RR-value annotation in whole milliseconds, truncated toward zero.
int RRValue(const CECGAnnotation& a) {
    return int(std::trunc(a.GetValue().GetNumber()));
}

// The type of the last beat before the position that is not an artefact; an artefact when there is none.
unsigned PreviousBeatType(const CECGAnnotationSet& set, Position position) {
    for (Position p = Editing::PreviousNode(set, position); p != set.end(); p = Editing::PreviousNode(set, p))
        if ((*p)->GetMode() == AM_BEAT && (*p)->GetType() != AT_BEAT_ARTEFACT)
            return (*p)->GetType();
    return AT_BEAT_ARTEFACT;
}

// The stretches of atrial fibrillation and atrial flutter, by start: the beats there are not of sinus origin, so
// their intervals are no normal-to-normal intervals.
class CNonSinusSpans {
public:
    explicit CNonSinusSpans(const CECGAnnotationSet& set) {
        // The episodes lie beside any packed RR values, so the tree is read as it stands, without unpacking.
        const auto& tree = set.TreeBesidePackedRRValues();
        for (auto it = tree.begin_top(); it != tree.end_top(); ++it) {
            const CECGAnnotation& a = **it;
            if ((a.GetType() == AT_AFIB || a.GetType() == AT_ATRIAL_FLUTTER) && a.GetMode() == AM_RHYTHM &&
                !std::isnan(a.GetStart()) && !std::isnan(a.GetEnd()))
                m_Spans.emplace_back(a.GetStart(), a.GetEnd());
        }
        std::sort(m_Spans.begin(), m_Spans.end());
        // Merged, so that the spans' ends rise with their starts and one search finds any overlap.
        std::vector<std::pair<double, double>> merged;
        for (const auto& span : m_Spans)
            if (!merged.empty() && span.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, span.second);
            else
                merged.push_back(span);
        m_Spans = std::move(merged);
    }
    // Whether the interval of rr milliseconds that ends at the sample position reaches into a stretch. The interval's
    // start is taken one millisecond early, since its length is truncated to whole milliseconds: the interval that
    // begins at a stretch's last beat is inside it.
    bool Holds(double end, int rr, double samplingRate) const {
        if (m_Spans.empty())
            return false;
        const double start = end - double(rr + 1) * samplingRate / 1000.0;
        // The first stretch that ends at or after the interval's start.
        const auto it =
            std::lower_bound(m_Spans.begin(), m_Spans.end(), start,
                             [](const std::pair<double, double>& span, double t) { return span.second < t; });
        return it != m_Spans.end() && it->first <= end;
    }

private:
    std::vector<std::pair<double, double>> m_Spans;
};

// RR values without their beats: an interval follows the one before when it begins where that one ended (within
// the rounding of the values to whole milliseconds). After a gap, where the beats between lay in noise and so were
// given no interval, the two intervals are not adjacent and their difference is no successive difference.
class CAdjacentIntervals {
public:
    explicit CAdjacentIntervals(double samplingRate) : m_SamplingRate(samplingRate) {}
    // Whether the interval of rr milliseconds that ends at the sample position begins where the last one given ended;
    // true when either position is not known.
    bool Follows(double end, int rr) {
        const double previous = m_LastEnd;
        m_LastEnd = end;
        if (std::isnan(previous) || std::isnan(end) || m_SamplingRate <= 0)
            return true;
        const double startMs = end * 1000.0 / m_SamplingRate - double(rr);
        return std::fabs(startMs - previous * 1000.0 / m_SamplingRate) <= kToleranceMs;
    }

private:
    // Half a millisecond of rounding of the value, up to one of its truncation, and a margin.
    static constexpr double kToleranceMs = 2.0;
    double m_SamplingRate;
    double m_LastEnd = std::numeric_limits<double>::quiet_NaN();
};

// What every range of one computation shares: whether the set holds beats, and the stretches whose intervals stay out.
struct SSetFacts {
    bool rrOnly = false;
    CNonSinusSpans nonSinus;
    double samplingRate = 0;
    explicit SSetFacts(const CECGAnnotationSet& set, unsigned rate)
        : rrOnly(!set.HasAnnotationOfMode(AM_BEAT)), nonSinus(set), samplingRate(rate) {}
};

// Collects the counted intervals and the successive differences of all ranges.
struct SAccumulator {
    std::vector<int> values;
    int previous = 0; // the last counted interval when the next one is adjacent to it, else 0
    int large = 0;
    double squaredDifferences = 0;
    int differences = 0;

    void Add(int rr) {
        values.push_back(rr);
        if (previous != 0) {
            if (rr > previous + 50 || rr < previous - 50)
                ++large;
            squaredDifferences += double(rr - previous) * double(rr - previous);
            ++differences;
        }
        previous = rr;
    }
    void Break() { previous = 0; }
};

void VisitRange(CECGAnnotationSet& set, const SRange& range, const SSetFacts& facts, SAccumulator& acc) {
    // Without beats no beat type is looked at, and the walk back would cross the whole set for every range.
    unsigned previousType =
        facts.rrOnly ? AT_BEAT_ARTEFACT : PreviousBeatType(set, Position(const_cast<Node*>(range.first)));
    acc.Break(); // differences never reach across the gap between two ranges
    // An interval inside atrial fibrillation or flutter is left out and breaks the sequence of differences.
    const auto add = [&](const CECGAnnotation& at, int rr) {
        if (facts.nonSinus.Holds(at.GetStart(), rr, facts.samplingRate)) {
            acc.Break();
            return false;
        }
        acc.Add(rr);
        return true;
    };
    CAdjacentIntervals adjacent(facts.samplingRate);
    for (Position p(const_cast<Node*>(range.first)); p != set.end(); ++p) {
        const bool last = p.node == range.last;
        const CECGAnnotation& a = **p;
        if (facts.rrOnly) {
            if (a.GetType() == AT_RR_VALUE) {
                const int rr = RRValue(a);
                if (!adjacent.Follows(a.GetStart(), rr))
                    acc.Break();
                add(a, rr);
            }
        } else if (a.GetMode() == AM_BEAT && a.GetType() != AT_BEAT_ARTEFACT) {
            bool counted = false;
            // The beat's first RR value, read where it lies (packed or a child).
            if (IsNormalOrBbb(a.GetType()) && IsNormalOrBbb(previousType))
                if (const auto rr = Editing::FirstBeatRRValue(p.node, Editing::EBeatValues::Children))
                    counted = add(a, int(std::trunc(rr->Number())));
            if (!counted)
                acc.Break();
            previousType = a.GetType();
        }
        if (last)
            break;
    }
}

void WriteAnnotation(CECGAnnotationSet& set, const char* label, const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    set.AddUndatedAnnotation(CAnnotationID(AM_NUMERIC, label), text);
}

std::string ClockTime(const pt::ptime& start, int seconds) {
    const pt::ptime t = start + pt::seconds(seconds);
    const auto date = t.date();
    const auto time = t.time_of_day();
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", int(date.year()), int(date.month()),
                  int(date.day()), int(time.hours()), int(time.minutes()), int(time.seconds()));
    return text;
}

std::string Numbers(const HRVParameters& p) {
    char text[128];
    std::snprintf(text, sizeof text, "%d;%d;%.2f;%.2f;%.2f", p.nRR, p.meanRR, double(p.pnn50), double(p.sdnn),
                  double(p.rmssd));
    return text;
}

// Whether a time of day lies in the period (both bounds included; a start not before the end crosses midnight).
bool InPeriod(const pt::time_duration& time, const pt::time_duration& start, const pt::time_duration& end) {
    if (start < end)
        return start <= time && time <= end;
    return time >= start || time <= end;
}

void DeleteHRVAnnotations(CECGAnnotationSet& set) {
    for (const char* label : kLabels)
        set.DeleteAnnotations(CAnnotationID(AM_NUMERIC, label));
}

// The measures of the counted intervals, written into the set as its HRV annotations when asked.
HRVParameters Summarise(CECGAnnotationSet& set, const SAccumulator& acc, bool writeAnnotations);

} // namespace

namespace {

HRVParameters ComputeWithFacts(CECGAnnotationSet& set, unsigned samplingRate, const std::vector<SRange>& ranges,
                               bool writeAnnotations, const SSetFacts& facts) {
    // The beats' RR values are read where they are packed; asked for one, the set would first make every packed
    // value an annotation.
    const CECGAnnotationSet::CPackedBeatValuesReader packed(set);
    if (writeAnnotations)
        DeleteHRVAnnotations(set);
    const bool hadRR = set.HasAnnotationOfType(AT_RR_VALUE);
    SAccumulator acc;
    for (const SRange& range : ranges) {
        if (!range.first)
            continue;
        if (range.last && range.first->data->GetStart() > range.last->data->GetStart())
            continue;
        if (!hadRR) {
            Position end = range.last ? Position(const_cast<Node*>(range.last)) : set.end();
            if (range.last) {
                end.skip_children_once();
                ++end;
            }
            Editing::ComputeRRAnnotations(&set, int(samplingRate), Position(const_cast<Node*>(range.first)), end);
        }
        VisitRange(set, range, facts, acc);
    }
    return Summarise(set, acc, writeAnnotations);
}

} // namespace

HRVParameters ComputeHRVParameters(CECGAnnotationSet& set, unsigned samplingRate, const std::vector<SRange>& ranges,
                                   bool writeAnnotations) {
    // The facts are read with the beats' values where they are packed, as the measures are.
    const CECGAnnotationSet::CPackedBeatValuesReader packed(set);
    return ComputeWithFacts(set, samplingRate, ranges, writeAnnotations, SSetFacts(set, samplingRate));
}

namespace {

HRVParameters Summarise(CECGAnnotationSet& set, const SAccumulator& acc, bool writeAnnotations) {
    HRVParameters result;
    const std::size_t n = acc.values.size();
    result.nRR = int(n);
    if (n > 0) {
        const double mean = std::accumulate(acc.values.begin(), acc.values.end(), 0.0) / double(n);
        const double pnn50 = double(acc.large) * 100.0 / double(n);
        result.meanRR = int(mean);
        result.pnn50 = float(pnn50);
        if (writeAnnotations) {
            WriteAnnotation(set, "RRmean", "%.2f ms", mean);
            WriteAnnotation(set, "PNN50", "%.2f %%", pnn50);
        }
        if (n > 1) {
            double squares = 0;
            for (int v : acc.values)
                squares += (v - mean) * (v - mean);
            const double sdnn = std::sqrt(squares / double(n - 1));
            result.sdnn = float(sdnn);
            if (writeAnnotations)
                WriteAnnotation(set, "SDNN", "%.2f ms", sdnn);
        }
    }
    if (acc.differences > 0) {
        const double rmssd = std::sqrt(acc.squaredDifferences / double(acc.differences));
        result.rmssd = float(rmssd);
        if (writeAnnotations)
            WriteAnnotation(set, "RMSSD", "%.2f ms", rmssd);
    }
    return result;
}

} // namespace

void UpdateHRVAnnotations(CHolter* recording) {
    if (!recording)
        return;
    CECGAnnotationSet& set = recording->GetAnnotationSet();
    const CECGAnnotationSet::CPackedBeatValuesReader packed(set);
    // The old HRV annotations go before the range is taken: they have no start and so lead the tree, and a range
    // that began at one of them would begin at a deleted node.
    DeleteHRVAnnotations(set);
    // A day-by-day analysis leaves RR values and no beats, most of the values packed (a week holds about a
    // million): they are counted where they lie, in the order unpacking would give them, without unpacking them.
    if (!set.PackedRRValues().empty() && !set.HasAnnotationOfMode(AM_BEAT)) {
        SAccumulator acc;
        const CNonSinusSpans nonSinus(set);
        const double rate = recording->GetSampleRate();
        CAdjacentIntervals adjacent(rate);
        const auto add = [&](double at, int rr) {
            if (!adjacent.Follows(at, rr))
                acc.Break();
            if (nonSinus.Holds(at, rr, rate))
                acc.Break();
            else
                acc.Add(rr);
        };
        set.VisitAsUnpacked(
            [&](const CECGAnnotation& a) {
                if (a.GetType() == AT_RR_VALUE)
                    add(a.GetStart(), RRValue(a));
            },
            [&](const SPackedRRValue& value) { add(value.start, value.milliseconds); });
        Summarise(set, acc, true);
        return;
    }
    std::vector<SRange> ranges;
    if (set.BeginTop() != set.EndTop())
        ranges.push_back({set.BeginTop().node, nullptr});
    ComputeHRVParameters(set, recording->GetSampleRate(), ranges, true);
}

std::vector<SRange> GetPeriodRanges(CHolter& recording, pt::time_duration start, pt::time_duration end, int day) {
    std::vector<SRange> ranges;
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    const double rate = recording.GetSampleRate();
    const pt::ptime startTime = recording.GetStartTime();
    const Node* first = nullptr;
    const Node* last = nullptr;
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it) {
        const CECGAnnotation& a = **it;
        if (a.GetMode() != AM_BEAT && a.GetType() != AT_RR_VALUE)
            continue;
        if (std::isnan(a.GetStart()) || rate <= 0)
            continue; // a position that is not known lies in no period
        const auto ms = std::int64_t(a.GetStart() / rate * 1000.0);
        if (day >= 1 && (ms < (day - 1) * kDayMs || ms >= day * kDayMs))
            continue;
        const pt::time_duration time = (startTime + pt::milliseconds(ms)).time_of_day();
        if (InPeriod(time, start, end)) {
            if (!first)
                first = it.node;
            last = it.node;
        } else if (first) {
            ranges.push_back({first, last});
            first = last = nullptr;
        }
    }
    if (first)
        ranges.push_back({first, last});
    return ranges;
}

namespace {

std::vector<HRVTimeBin> ComputeTimeBinsWithFacts(CHolter& recording, std::int16_t binLength, const SSetFacts& facts) {
    std::vector<HRVTimeBin> bins;
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    const unsigned rate = recording.GetSampleRate();
    const double B = double(binLength) * double(rate);
    if (B <= 0)
        return bins;
    const auto windowOf = [B](double start) {
        const double x = std::round(start); // halves away from zero
        return x <= 0 ? 0LL : static_cast<long long>(std::ceil(x / B)) - 1;
    };
    const auto close = [&](const Node* first, const Node* last, long long window) {
        HRVTimeBin bin;
        bin.start = int(double(window) * B / double(rate));
        bin.end = bin.start + binLength;
        bin.parameters = ComputeWithFacts(set, rate, {SRange{first, last}}, false, facts);
        bins.push_back(bin);
    };
    const Node* first = nullptr;
    const Node* last = nullptr;
    long long window = -1;
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it) {
        const double start = (*it)->GetStart();
        if (std::isnan(start)) {
            if (first)
                last = it.node;
            continue;
        }
        const long long w = windowOf(start);
        if (first && w != window) {
            close(first, last, window);
            first = nullptr;
        }
        if (!first) {
            first = it.node;
            window = w;
        }
        last = it.node;
    }
    if (first)
        close(first, last, window);
    return bins;
}

} // namespace

std::vector<HRVTimeBin> ComputeTimeBins(CHolter& recording, std::int16_t binLength) {
    return ComputeTimeBinsWithFacts(recording, binLength,
                                    SSetFacts(recording.GetAnnotationSet(), recording.GetSampleRate()));
}

std::string FormatTimeOfDay(const pt::time_duration& time) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(time.hours()), int(time.minutes()), int(time.seconds()));
    std::string result = text;
    const auto fraction = time.total_microseconds() % 1000000;
    if (fraction != 0) {
        std::snprintf(text, sizeof text, ".%06lld", static_cast<long long>(fraction));
        result += text;
    }
    return result;
}

void CHrvResults::Compute(CHolter& recording, const CHRVOptions& options) {
    if (!m_bStale)
        return;
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    const unsigned rate = recording.GetSampleRate();
    // The set's facts, the periods and the measures are all read with the beats' values where they are packed.
    const CECGAnnotationSet::CPackedBeatValuesReader packed(set);
    // What the set holds is asked once for all bins and periods: asking it for each of a week's 2000 bins made the
    // table's cost grow with the square of the recording's length.
    const SSetFacts facts(set, rate);
    const auto measure = [&](const std::vector<SRange>& ranges) {
        return ComputeWithFacts(set, rate, ranges, false, facts);
    };
    m_Bins = ComputeTimeBinsWithFacts(recording, options.binLength, facts);
    m_AllDays = measure(GetPeriodRanges(recording, options.dayStart, options.dayEnd, 0));
    m_AllNights = measure(GetPeriodRanges(recording, options.nightStart, options.nightEnd, 0));
    std::vector<SRange> all;
    if (set.BeginTop() != set.EndTop())
        all.push_back({set.BeginTop().node, nullptr});
    m_Entire = measure(all);
    const double daySamples = double(rate) * 86400.0;
    const int days = rate ? int(std::ceil(double(recording.GetSamplesPerLead()) / daySamples)) : 0;
    m_PerDayDays.clear();
    m_PerDayNights.clear();
    if (days > 1) {
        for (int d = 1; d <= days; ++d) {
            HRVTimeBin day, night;
            day.parameters = measure(GetPeriodRanges(recording, options.dayStart, options.dayEnd, d));
            night.parameters = measure(GetPeriodRanges(recording, options.nightStart, options.nightEnd, d));
            m_PerDayDays.push_back(day);
            m_PerDayNights.push_back(night);
        }
    }
    m_bStale = false;
    BuildLines(recording, options);
}

void CHrvResults::BuildLines(CHolter& recording, const CHRVOptions& options) {
    m_Lines.clear();
    m_Lines.push_back("Time bin;nRR;RR Mean;PNN50;SDNN;RMSSD");
    const pt::ptime start = recording.GetStartTime();
    for (const HRVTimeBin& bin : m_Bins)
        m_Lines.push_back(ClockTime(start, bin.start) + " - " + ClockTime(start, bin.end) + ";" +
                          Numbers(bin.parameters));
    const auto labelled = [](const std::string& label, const HRVParameters& p) { return label + ";" + Numbers(p); };
    const std::string day = FormatTimeOfDay(options.dayStart) + " - " + FormatTimeOfDay(options.dayEnd);
    const std::string night = FormatTimeOfDay(options.nightStart) + " - " + FormatTimeOfDay(options.nightEnd);
    for (std::size_t d = 0; d < m_PerDayDays.size(); ++d)
        m_Lines.push_back(
            labelled(Core::Join({"D", std::to_string(d + 1), " Day: ", day}), m_PerDayDays[d].parameters));
    for (std::size_t d = 0; d < m_PerDayNights.size(); ++d)
        m_Lines.push_back(
            labelled(Core::Join({"D", std::to_string(d + 1), " Night: ", night}), m_PerDayNights[d].parameters));
    m_Lines.push_back(labelled("All Days: " + day, m_AllDays));
    m_Lines.push_back(labelled("All Nights: " + night, m_AllNights));
    m_Lines.push_back("Entire Recording;" + Numbers(m_Entire));
}

CResult CHrvResults::Export(CHolter& recording, const CHRVOptions& options, const std::string& path) {
    Compute(recording, options);
    std::string text;
    for (const std::string& line : m_Lines)
        text += line + "\n";
    // A file that cannot be written whole is not left behind half written.
    return Sordel::ReplaceFileWithTextResult(path, text);
}

} // namespace Velt::Hrv
