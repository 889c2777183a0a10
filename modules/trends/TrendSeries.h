#pragma once
// The trends page's data, without any window: the per-beat series taken once from a recording (beat positions,
// times, RR, heart rate, the labels of each beat and its predecessor, the sliding RR average), the label filters,
// and the points of one trend computed from the series (one point per beat) or from the measures of a families
// group (one point per family). The histogram and rhythm pages can build their RR and heart-rate series from the
// same functions.

#include "model/AnnotationID.h"
#include "model/ECGAnnotationSet.h"
#include "model/LeadID.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Velt {
class CHolterBase;
class CFamiliesGroup;
class CFamilyMeasuresManager;
} // namespace Velt

namespace Velt::Trends {

using BeatPosition = CECGAnnotationSet::iterator;

// The type that stands for "no previous beat" in a label pair: the first beat and a beat without RR.
inline constexpr int kNoPairType = 141;
// The label filter that lets every beat through.
inline constexpr int kAllLabels = -2;
// The value a family measure store holds for "no value".
inline constexpr double kNoMeasure = -2147483648.0;

// One element per beat taken (artefacts are left out), index-aligned. A long recording's series are megabytes: each
// beat is held by its node (BeatPosition(node) is its position), and the trends' points by the beats' indices here.
struct SBeatSeries {
    std::vector<CECGAnnotationSet::Node*> beats;
    std::vector<int> times;          // ms from the recording's start, rounded
    std::vector<int> rr;             // ms; -1 for a beat without RR
    std::vector<int> hr;             // beats per minute; -1 for a beat without heart rate
    std::vector<std::uint8_t> types; // the beat's annotation type
    std::vector<int> averageRR;      // -1 where RR is -1

    void Clear();
    bool Empty() const { return rr.empty(); }
    // (type of the previous beat, type of this beat); (kNoPairType, kNoPairType) for the first beat and a beat
    // without RR.
    std::pair<int, int> LabelPair(std::size_t i) const { return LabelPairAt(types, rr, i); }
    static std::pair<int, int> LabelPairAt(const std::vector<std::uint8_t>& types, const std::vector<int>& rr,
                                           std::size_t i) {
        if (i == 0 || rr[i] == -1)
            return {kNoPairType, kNoPairType};
        return {types[i - 1], types[i]};
    }
};

// Walks the recording's annotations once in tree order: every beat but artefacts, with the RR (type 42) and heart
// rate (type 41) found among its children (the last one found wins). Averages are not computed.
void CollectBeatSeries(const CHolterBase& recording, SBeatSeries& series);

// The mean of the RR values of the beats within the last windowSeconds, truncated, for each beat with an RR; the
// window slides by the times of the values it holds, so beats without RR never push a value out early.
void ComputeRRAverage(SBeatSeries& series, int windowSeconds);

// ---- label filters ----
struct SLabelFilter {
    int code;
    const char* text;
};
// In list order, "All" first.
const std::vector<SLabelFilter>& LabelFilterCatalogue();
bool MatchesLabelFilter(int code, int first, int second);
// The two beat letters of a pair filter ("N", "V"); nothing for the filters that name no pair.
std::optional<std::pair<std::string, std::string>> PairLetters(int code);

// ---- quantities ----
// Beat quantities give one point per beat; every other Y quantity is a family measure.
bool IsBeatQuantity(const std::string& quantity);
// The measure name of a list item: the text before " (Fam)" (the whole text when it has none).
std::string StripFamilySuffix(const std::string& name);
// The key under which a measure's Y limits are kept: every ST elevation measure shares "ST Ele".
std::string MeasureLimitsKey(const std::string& name);
// "[ms]" for "RR", "[bpm]" for "HR", empty otherwise.
std::string YUnit(const std::string& quantity);
// The lag a Y quantity implies: -1 for "DRR", -2 for "DRR2", 0 for the others.
int LagOfQuantity(const std::string& y);
// The measure identifier of a Y list item: a numeric measure labelled with the name for the family measures
// offered (knownLabels); otherwise the unknown marker (mode 15), as for "RR" and "RR (Fam)", whose points take the
// family's RR.
CAnnotationID MeasureIdOf(const std::string& name, const std::vector<std::string>& knownLabels);
// Default Y limits of a measure by its label (interval measures by their type).
std::pair<float, float> DefaultMeasureLimits(const std::string& label);

// ---- points ----
struct STrendChoice {
    std::string x = "Time";
    std::string y = "RR";
    int lag = 0;
    int labelFilter = kAllLabels;
    int pairBeat = 2; // with a pair filter: 1 plots the first beat of the pair, 2 the second
    bool average = false;
};

// Family points hold their values; beat points hold only their beats' indices in the series, whose values a
// CBeatPointValues reads from the series (a long recording's points are then not a second copy of its beats).
struct STrendPoints {
    std::vector<int> x;               // family points only
    std::vector<float> y;             // family points only
    std::vector<const char*> layouts; // family points only: "FAMILY"
    std::vector<std::uint32_t> beats; // beat points only: the index in the series of each point's beat
    std::vector<int> families;        // family points only: the family's position in its group

    void Clear();
    std::size_t Size() const { return beats.empty() ? x.size() : beats.size(); }
};

inline constexpr const char* kGoodLayout = "GOOD";
inline constexpr const char* kBadLayout = "BAD";
inline constexpr const char* kFamilyLayout = "FAMILY";

// The values of beat points under a choice, read from the series one beat (its index k there) at a time: what
// ComputeBeatPoints tests and what the graph draws. Valid while the series stays as it was.
class CBeatPointValues {
public:
    CBeatPointValues() = default;
    CBeatPointValues(const SBeatSeries& series, const STrendChoice& choice);

    const SBeatSeries* Series() const { return m_pSeries; }
    // Whether the choice draws the average with the points.
    bool HasAverage() const { return m_bAverage; }
    // The point of the beat: false when it gives none (no X, no Y, or k outside the series).
    bool Read(std::size_t k, int& x, float& y) const;
    // The average of the beat in the Y unit (a heart rate for Y "HR"); -1 for none or when the average is off.
    int Average(std::size_t k) const;
    // Whether the beat's point takes the layout "GOOD" (N and S beats), else "BAD".
    bool Good(std::size_t k) const;
    const char* Layout(std::size_t k) const { return Good(k) ? kGoodLayout : kBadLayout; }
    // The beat's node; null for k outside the series.
    CECGAnnotationSet::Node* Beat(std::size_t k) const {
        return k < m_pSeries->beats.size() ? m_pSeries->beats[k] : nullptr;
    }

private:
    enum class EQuantity { Time, RR, HR, Ratio, None };
    const SBeatSeries* m_pSeries = nullptr;
    EQuantity m_X = EQuantity::None, m_Y = EQuantity::None;
    int m_iLag = 0;
    bool m_bAverage = false;     // the average is drawn
    bool m_bWithAverage = false; // and the series holds it
};

// One point per beat of the series that passes the lag, the label filter and the value tests: points.beats.
void ComputeBeatPoints(const SBeatSeries& series, const STrendChoice& choice, STrendPoints& points);

// One point per family of the group with a value of the measure for the lead. With X time only groups of type 0
// or 1 give points.
void ComputeFamilyPoints(const CFamiliesGroup& group, CFamilyMeasuresManager& measures, unsigned sampleRate,
                         const STrendChoice& choice, const CLeadID& lead, const CAnnotationID& measure,
                         STrendPoints& points);

} // namespace Velt::Trends
