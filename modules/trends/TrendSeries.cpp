/*
 * Turns a recording's beats into index-aligned series and picks a trend's points from them or from
 * a families group's measures. CollectBeatSeries empties the series first, so ComputeRRAverage has
 * to run after it. ComputeBeatPoints then puts the beats through the label rules and a
 * CBeatPointValues and keeps only the indices of those that pass; their values are read again
 * later from the unchanged series. Family points take a separate path that copies their values.
 */
#include "modules/trends/TrendSeries.h"

#include "analysis/beattobeat/BeatFamilyAnalyzer.h"
#include "model/BeatsFamily.h"
#include "model/FamiliesGroup.h"
#include "model/FamilyMeasuresManager.h"
#include "model/HolterBase.h"
#include "model/editing/RRAnnotations.h"
#include "plugins/kernel/MeasureRanges.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>
#include <optional>

namespace Velt::Trends {

using namespace AnnotationSpecification;

namespace {

// A child value as the series keep it: the number as a float, then an int; out of range gives INT_MIN, a value
// without a number -1 (counted as none).
int ChildValue(const std::optional<double>& number) {
    if (!number)
        return -1;
    const float value = static_cast<float>(*number);
    // float(INT_MAX) rounds up to 2147483648, one more than an int holds, so the upper test needs
    // >=; with > that value would reach the cast.
    if (!std::isfinite(value) || value < float(INT_MIN) || value >= float(INT_MAX))
        return INT_MIN;
    return static_cast<int>(value);
}

// A beat's RR value and heart rate, the last of each in its subtree.
void FindRRAndHR(const CECGAnnotationSet::Node* node, int& rr, int& hr) {
    // Each value visited overwrites the one before, so the last wins; rr and hr keep the caller's
    // -1 when none is found.
    Editing::ForEachBeatValue(node, Editing::EBeatValues::Subtree, [&](const Editing::SBeatValue& v) {
        (v.type == AT_RR_VALUE ? rr : hr) = ChildValue(v.number);
    });
}

constexpr int kN = AT_BEAT_NORMAL, kS = AT_BEAT_SPRVNT, kB = AT_BEAT_BBB, kV = AT_BEAT_PVC, kU = AT_BEAT_UNKNOWN;
constexpr int kAny = -1;

struct SPairRule {
    int code;
    int first;  // kAny: any type
    int second; // kAny: any type
};

// The pair filters: (code, first type, second type).
constexpr SPairRule kPairRules[] = {
    {0, kN, kN},    {1, kV, kV},    {2, kS, kS},    {5, kN, kV},    {6, kV, kN},    {3, kN, kS},    {4, kS, kN},
    {18, kN, kU},   {19, kU, kN},   {21, kN, kB},   {20, kB, kN},   {8, kAny, kN},  {9, kN, kAny},  {14, kAny, kV},
    {15, kV, kAny}, {12, kAny, kS}, {13, kS, kAny}, {10, kAny, kB}, {11, kB, kAny}, {16, kAny, kU}, {17, kU, kAny},
};

const char* Letter(int type) {
    switch (type) {
    case kN:
        return "N";
    case kS:
        return "S";
    case kB:
        return "B";
    case kV:
        return "V";
    case kU:
        return "U";
    default:
        return "";
    }
}

} // namespace

// averageRR has to go with the rest: CBeatPointValues takes any average series as long as rr for a
// computed one, so a leftover could pass for the new beats' averages.
void SBeatSeries::Clear() {
    beats.clear();
    times.clear();
    rr.clear();
    hr.clear();
    types.clear();
    averageRR.clear();
}

void CollectBeatSeries(const CHolterBase& recording, SBeatSeries& series) {
    series.Clear();
    const double rate = recording.GetSampleRate();
    if (rate <= 0)
        return;
    const CECGAnnotationSet& set = recording.GetAnnotationSet();
    // The beats' values are read where they are packed.
    const CECGAnnotationSet::CPackedBeatValuesReader packed(set);
    const auto taken = [](const CECGAnnotationPtr& annotation) {
        return annotation && annotation->GetMode() == AM_BEAT && annotation->GetType() != AT_BEAT_ARTEFACT;
    };
    // Counted first: six vectors grown by doubling would hold up to twice the room of a long recording's beats.
    std::size_t count = 0;
    for (auto it = set.begin(); it != set.end(); ++it)
        if (taken(*it)) {
            ++count;
            // A taken beat's subtree is passed over, as FindRRAndHR reads it by itself; other
            // annotations are still descended into, so beats below them are found.
            it.skip_children_once();
        }
    series.beats.reserve(count);
    series.times.reserve(count);
    series.rr.reserve(count);
    series.hr.reserve(count);
    series.types.reserve(count);
    for (auto it = set.begin(); it != set.end(); ++it) {
        const CECGAnnotationPtr& annotation = *it;
        if (!taken(annotation))
            continue;
        int rr = -1, hr = -1;
        FindRRAndHR(it.node, rr, hr);
        // One push to each of the five vectors per beat keeps index i the same beat in all;
        // averageRR stays empty until ComputeRRAverage.
        series.beats.push_back(it.node);
        series.times.push_back(static_cast<int>(std::lround(annotation->GetStart() / rate * 1000.0)));
        series.rr.push_back(rr);
        series.hr.push_back(hr);
        // The types are below 256 (AT_CUSTOM is 141); a number beyond, which no label filter or layout names,
        // stays beyond them as 255.
        series.types.push_back(static_cast<std::uint8_t>(std::min<int>(annotation->GetType(), 255)));
        it.skip_children_once();
    }
}

void ComputeRRAverage(SBeatSeries& series, int windowSeconds) {
    series.averageRR.clear();
    if (series.beats.empty())
        return;
    series.averageRR.reserve(series.rr.size());
    const long long window = static_cast<long long>(windowSeconds) * 1000;
    std::deque<std::pair<int, int>> values; // (time, rr) of the beats in the window, oldest first
    long long sum = 0;
    long long windowStart = 0; // the time of the oldest value in the window
    for (std::size_t i = 0; i < series.rr.size(); ++i) {
        // A beat without RR still gets an entry, to keep the indices aligned, but enters neither
        // sum nor window.
        if (series.rr[i] < 0) {
            series.averageRR.push_back(-1);
            continue;
        }
        // True only at the first beat with an RR: the removal below leaves at least one value in
        // the window.
        if (values.empty())
            windowStart = series.times[i];
        values.emplace_back(series.times[i], series.rr[i]);
        sum += series.rr[i];
        // The beat's own RR is already in, so the divisor is at least 1. RR values 800, 900 and
        // 1001 give 2701 / 3 = 900.
        series.averageRR.push_back(static_cast<int>(sum / static_cast<long long>(values.size())));
        if (series.times[i] - windowStart > window && values.size() > 1) {
            sum -= values.front().second;
            values.pop_front();
            windowStart = values.front().first;
        }
    }
}

// Built on the first call and kept until the program ends, so callers may hold the reference.
// Apart from -2 and -3, each code needs its row in kPairRules; without one it would match no beat.
const std::vector<SLabelFilter>& LabelFilterCatalogue() {
    static const std::vector<SLabelFilter> catalogue{
        {-2, "All"},      {0, "Only N-N"},  {1, "Only V-V"},  {2, "Only S-S"},  {5, "Only N-V"},  {6, "Only V-N"},
        {3, "Only N-S"},  {4, "Only S-N"},  {18, "Only N-U"}, {19, "Only U-N"}, {21, "Only N-B"}, {20, "Only B-N"},
        {8, "Only *-N"},  {9, "Only N-*"},  {14, "Only *-V"}, {15, "Only V-*"}, {12, "Only *-S"}, {13, "Only S-*"},
        {10, "Only *-B"}, {11, "Only B-*"}, {16, "Only *-U"}, {17, "Only U-*"}, {-3, "Not V"},
    };
    return catalogue;
}

// The order of the tests matters: "All" comes first and so keeps the beats without a pair, which
// every other filter refuses. -3 looks at the second beat only: V-N passes, N-V does not. The rest
// go by the table: code 8 (any, N) accepts V-N and refuses N-V.
bool MatchesLabelFilter(int code, int first, int second) {
    if (code == kAllLabels)
        return true;
    if (first == kNoPairType)
        return false;
    if (code == -3)
        return second != kV;
    for (const SPairRule& rule : kPairRules)
        if (rule.code == code)
            return (rule.first == kAny || rule.first == first) && (rule.second == kAny || rule.second == second);
    return false;
}

std::optional<std::pair<std::string, std::string>> PairLetters(int code) {
    for (const SPairRule& rule : kPairRules)
        if (rule.code == code && rule.first != kAny && rule.second != kAny)
            return std::make_pair(std::string(Letter(rule.first)), std::string(Letter(rule.second)));
    return std::nullopt;
}

bool IsBeatQuantity(const std::string& quantity) {
    return quantity == "RR" || quantity == "HR" || quantity == "DRR" || quantity == "DRR2";
}

std::string StripFamilySuffix(const std::string& name) {
    const auto at = name.find(" (Fam)");
    return at == std::string::npos ? name : name.substr(0, at);
}

std::string MeasureLimitsKey(const std::string& name) {
    const std::string key = StripFamilySuffix(name);
    // "ST Max Elev." and "ST Min Elev." do not contain "ST Ele", so they have to be named.
    if (key.find("ST Ele") != std::string::npos || key == "ST Max Elev." || key == "ST Min Elev.")
        return "ST Ele";
    return key;
}

std::string YUnit(const std::string& quantity) {
    if (quantity == "RR")
        return "[ms]";
    if (quantity == "HR")
        return "[bpm]";
    return {};
}

int LagOfQuantity(const std::string& y) {
    // Negative because CBeatPointValues::Read adds the lag to the beat's index: -1 reaches the
    // beat before.
    if (y == "DRR")
        return -1;
    if (y == "DRR2")
        return -2;
    return 0;
}

CAnnotationID MeasureIdOf(const std::string& name, const std::vector<std::string>& knownLabels) {
    const std::string label = StripFamilySuffix(name);
    for (const std::string& known : knownLabels)
        if (known == label)
            return CAnnotationID(AM_NUMERIC, label);
    return CAnnotationID(AM_UNKNOWN, "Unknown");
}

std::pair<float, float> DefaultMeasureLimits(const std::string& label) {
    int type = -1;
    for (ANNOTATION_TYPE interval : BeatToBeat::GetIntervalMeasureTypes())
        if (label == GetAnnotationTypeLabel(interval))
            type = interval;
    if (type == AT_QTPEAK || type == AT_QTcB || type == AT_QTcF)
        type = AT_QT;
    if (type == AT_TPEAKTEND || type == AT_JTPEAK)
        type = AT_PR;
    // A bound at the edge of the int range is no use for an axis, so 0 or 800 replaces it: INT_MIN
    // to 450 becomes 0 to 450. Without a range the text tests below decide.
    if (type >= 0)
        if (auto range = PluginSystem::FindMeasurePlausibilityRange(unsigned(type)))
            return {range->first <= float(INT_MIN) ? 0.f : range->first,
                    range->second >= 2147483648.f ? 800.f : range->second};
    if (label.find("ST Slope") != std::string::npos)
        return {0.f, 5.f};
    // Has to stand before the "T Area" test: "ST Area" contains that text and would get 10000 to
    // 50000.
    if (label.find("ST Area") != std::string::npos)
        return {-2000.f, 2000.f};
    if (label.find("T Area") != std::string::npos)
        return {10000.f, 50000.f};
    if (label.find("T SymArea") != std::string::npos)
        return {20.f, 100.f};
    return {-200.f, 200.f};
}

void STrendPoints::Clear() {
    x.clear();
    y.clear();
    layouts.clear();
    beats.clear();
    families.clear();
}

// Keeps a pointer to the series, which therefore has to outlive this object; a default-made object
// has none, and Read, Good and Beat need one. The average is read only if averageRR is as long as
// rr, as ComputeRRAverage leaves it.
CBeatPointValues::CBeatPointValues(const SBeatSeries& series, const STrendChoice& choice)
    : m_pSeries(&series), m_iLag(choice.lag), m_bAverage(choice.average),
      m_bWithAverage(choice.average && series.averageRR.size() == series.rr.size()) {
    const auto quantity = [](const std::string& name) {
        if (name == "RR")
            return EQuantity::RR;
        if (name == "HR")
            return EQuantity::HR;
        return EQuantity::None;
    };
    m_X = choice.x == "Time" ? EQuantity::Time : quantity(choice.x);
    // The name does not set the lag. With choice.lag at 0 a ratio would divide each RR by itself
    // and give 1, so the caller takes the lag from LagOfQuantity.
    m_Y = choice.y == "DRR" || choice.y == "DRR2" ? EQuantity::Ratio : quantity(choice.y);
}

bool CBeatPointValues::Read(std::size_t k, int& x, float& y) const {
    const SBeatSeries& s = *m_pSeries;
    const std::size_t count = s.rr.size();
    // Signed, because k is unsigned: beat 0 with lag -1 has to give -1 and be refused, not wrap to
    // a huge index.
    const long long lagged = static_cast<long long>(k) + m_iLag;
    if (k >= count || lagged < 0 || lagged >= static_cast<long long>(count))
        return false;
    const auto uk = std::size_t(lagged);
    switch (m_X) {
    case EQuantity::Time:
        x = s.times[k];
        break;
    case EQuantity::RR:
        x = s.rr[k];
        break;
    case EQuantity::HR:
        x = s.hr[k];
        break;
    default:
        x = -1;
    }
    if (x < 0)
        return false;
    switch (m_Y) {
    case EQuantity::RR:
        // Y takes the lagged beat while X stays with beat k, so X "RR" with lag -1 sets each RR
        // against the one before.
        y = float(s.rr[uk]);
        break;
    case EQuantity::HR:
        y = float(s.hr[k]);
        break;
    case EQuantity::Ratio: {
        const int previous = s.rr[uk];
        // A previous RR of 0 cannot divide. RR 900 after 750 gives 1.2.
        if (previous <= 0 || s.rr[k] < 0)
            return false;
        y = float(s.rr[k]) / float(previous);
        break;
    }
    default:
        y = -1.f;
    }
    return y >= 0;
}

// For Y "HR" this is the rate of the mean RR, not a mean of heart rates: 800 ms gives 60000 / 800
// = 75.
int CBeatPointValues::Average(std::size_t k) const {
    if (!m_bAverage || k >= m_pSeries->rr.size())
        return -1;
    const int average = m_bWithAverage ? m_pSeries->averageRR[k] : -1;
    // An average RR of 0 (RR children of value 0) has no heart rate.
    if (m_Y == EQuantity::HR)
        return average > 0 ? static_cast<int>(std::lround(60000.0 / average)) : -1;
    return average;
}

bool CBeatPointValues::Good(std::size_t k) const {
    const int type = k < m_pSeries->types.size() ? m_pSeries->types[k] : -1;
    return type == AT_BEAT_NORMAL || type == AT_BEAT_SPRVNT;
}

// The filter tests the pair that ends at beat i, but the point may belong to the pair's first
// beat. With types N, V and code 5 the match is at i = 1; pairBeat 1 stores index 0, pairBeat 2
// stores 1.
void ComputeBeatPoints(const SBeatSeries& series, const STrendChoice& choice, STrendPoints& points) {
    points.Clear();
    const int count = static_cast<int>(series.rr.size());
    const int lag = choice.lag;
    const bool pairFirst = choice.labelFilter >= 0 && choice.pairBeat == 1;
    const CBeatPointValues values(series, choice);
    // One walk over the beats notes which give a point (a bit each), so that a long recording's points then take
    // no more room than they need.
    std::vector<bool> point(std::size_t(std::max(count, 0)), false);
    std::size_t taken = 0;
    // The bounds keep i and i + lag inside the series: lag -2 starts at beat 2, lag 1 stops one
    // beat early.
    for (int i = std::max(0, -lag); i < std::min(count, count - lag); ++i) {
        const auto pair = series.LabelPair(std::size_t(i));
        if (!MatchesLabelFilter(choice.labelFilter, pair.first, pair.second))
            continue;
        // Read refuses a beat whose lagged partner falls outside the series.
        const int k = pairFirst ? i - 1 : i;
        if (k < 0)
            continue;
        int x = 0;
        float y = 0;
        if (!values.Read(std::size_t(k), x, y))
            continue;
        // Noted under i, not k; the second walk applies the same shift when it stores the index.
        point[std::size_t(i)] = true;
        ++taken;
    }
    points.beats.reserve(taken);
    for (int i = 0; i < count; ++i)
        if (point[std::size_t(i)])
            points.beats.push_back(std::uint32_t(pairFirst ? i - 1 : i));
}

void ComputeFamilyPoints(const CFamiliesGroup& group, CFamilyMeasuresManager& measures, unsigned sampleRate,
                         const STrendChoice& choice, const CLeadID& lead, const CAnnotationID& measure,
                         STrendPoints& points) {
    points.Clear();
    const bool xTime = choice.x == "Time";
    const int familyType = group.GetProperties().m_eFamilyType;
    if ((xTime && familyType != ECGFT_TIME && familyType != ECGFT_TIME_BEAT_TO_BEAT) || sampleRate == 0)
        return;
    const int families = static_cast<int>(std::min(group.GetFamilyCount(), measures.Tables().size()));
    const CAnnotationID rrId(AM_NUMERIC, "RR");
    const CLeadID noLead(LeadSpecification::LEAD_SPECIFICATION(-9), std::string());
    for (int c = 0; c < families; ++c) {
        const CBeatsFamily* family = group.GetFamilyByPos(unsigned(c));
        if (!family)
            continue;
        const int rr = measures.IsMeasureAvailable(c, noLead, rrId) ? int(measures.GetMeasure(c, noLead, rrId)) : -1;
        // Stays -1, and the family is skipped, when X is an unknown name or lacks its RR. A bin
        // start of 15000 samples at 250 per second gives 60000 ms.
        int x = -1;
        if (xTime)
            x = static_cast<int>(family->GetBinStart() * 1000.0 / sampleRate);
        else if (choice.x == "RR")
            x = rr;
        else if (choice.x == "HR" && rr > 0)
            x = static_cast<int>(std::lround(60000.0 / rr));
        if (x < 0)
            continue;
        double y;
        // The stored measure goes first; the family's RR steps in only for a Y name that strips to
        // "RR".
        if (measures.IsMeasureAvailable(c, lead, measure))
            y = measures.GetMeasure(c, lead, measure);
        else if (StripFamilySuffix(choice.y) == "RR")
            y = rr;
        else
            continue;
        if (y == kNoMeasure)
            continue;
        // The four are pushed together to stay aligned. beats stays empty, so STrendPoints::Size
        // counts x instead.
        points.x.push_back(x);
        points.y.push_back(float(y));
        points.families.push_back(c);
        points.layouts.push_back(kFamilyLayout);
    }
}

} // namespace Velt::Trends
