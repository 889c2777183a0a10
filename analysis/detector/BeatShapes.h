#pragma once
// The beat detector's shapes: the small table of active beat shapes that every new QRS is matched against, and the
// larger table of template identities ("tid"s) that every shape that ever existed gets and every recorded beat
// carries. Joining folds similar tids of one class together when the table fills up and once more at the end.

#include "analysis/detector/DetectorUnits.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Velt::Sordel {

inline constexpr int kShapeWindow = 160; // samples per lead: 55 before the detection point to 104 after it
inline constexpr int kDetectionPoint = 55;
inline constexpr int kMaxDetectorLeads = 8;
inline constexpr std::uint16_t kNoTid = 32767;

// Class indices of the score vector, the classes of shapes and tids. The rules score only artefact, ventricular,
// supraventricular and normal; the others come from the joining of templates, a pacemaker spike, or the tables that
// write a class as an annotation type (classes 1 and 3 to 6 are never given: they are written as unknown and as
// artefact).
enum EBeatClass : int {
    kClassUnknown = 0,
    kClassArtefact = 2,
    kClassVentricularEscape = 7,
    kClassVentricular = 8,
    kClassToDecide = 9,
    kClassPaced = 10,
    kClassBigNoise = 11,
    kClassBundleBranchBlock = 12,
    kClassSupraventricular = 13,
    kClassPacedNormal = 14, // written as paced; a normal-like class to the timing rules, as paced and normal are
    kClassNormal = 15
};
inline constexpr int kBeatClasses = 16;

// The features of a shape's last measured beat that the classification rules test, as bits of its feature flags.
// Four start set on each measurement and are cleared by what they deny (`kStartFeatures`).
enum EBeatFeature : std::uint16_t {
    kFeatureAmplitudesNearDominant = 0x4,   // some lead valid in both shapes has both amplitudes near the dominant's
    kFeatureLikeDominant = 0x8,             // the width and every lead's amplitudes are near the dominant shape's
    kFeatureNoTallLead = 0x10,              // no lead's positive plus negative amplitude is above 30
    kFeatureNoBiphasicLead = 0x20,          // no lead has both amplitudes above 20
    kFeatureLargeAfterWave = 0x40,          // a large wave follows the QRS
    kFeatureAfterWaveUnlikeDominant = 0x80, // the after-wave values are far from the dominant shape's
    kFeatureSmooth = 0x100,                 // the QRS slopes add up to at most half its amplitudes
    kFeatureSmallLead = 0x200,              // some lead's positive plus negative amplitude is 30 or less
    kFeatureInverted = 0x400,               // some lead's main deflection has the opposite polarity to the dominant's
    kFeatureLargeForDetection = 0x800,      // some lead is large beside its detection level and the dominant shape
    kFeatureSlopesLikeDominant = 0x2000,    // the slope patterns agree with the dominant shape's more than they differ
    kFeatureEarlyLargeAfterWave = 0x4000,   // a large after-wave comes early
};
inline constexpr std::uint16_t kStartFeatures =
    kFeatureLikeDominant | kFeatureNoTallLead | kFeatureNoBiphasicLead | kFeatureSmooth;

// One lead of a shape: what the matching compares (the slope patterns of its window and the windows its
// deflections must fall in) and the values the features of its last measured beat gave.
struct SShapeLead {
    int extremaCount = 0;            // extrema of window samples 31 to 78 with a hysteresis of 10 units
    Units10uV positiveAmplitude = 0; // of the QRS, above the baseline
    Units10uV negativeAmplitude = 0; // of the QRS, below the baseline (as a positive value)
    Units10uV afterWaveValue = 0;    // the sample at the after-wave position
    int detectionLevel = 0;          // the lead's detection level at the beat (its channel's eighths / 8)
    int detectionPeak = 0;           // the lead's detection peak at the beat (its amplitude in the rules)
    std::uint16_t rising = 0;        // slope patterns of the waveform's QRS, as the slope registers hold them
    std::uint16_t falling = 0;
    int waveCount = 0;                              // the tolerance of the slope-pattern distance
    Units10uV positiveUpper = 0, positiveLower = 0; // the window the candidate's largest value must fall in
    Units10uV negativeUpper = 0, negativeLower = 0; // the window its smallest value must fall in
};

// An active beat shape (one slot of the table the matching scans). Times are sample-counter values, durations and
// positions inside the window internal samples, amplitudes detector units.
struct CBeatShape {
    std::uint16_t tid = 0; // 0 free slot
    int cls = kClassNormal;
    std::uint8_t invalidLeads = 0xFF;
    std::uint8_t uninitialisedLeads = 0xFF;
    bool flaggedNoise = false; // the shape joined the big-noise template: no beat matches it
    bool bornPremature = false;
    int mergedBeats = 0; // beats that updated the waveform (updates stop at 255)
    int beatCount = 0;
    InternalTime birthTime = 0;
    InternalTime lastTime = 0;
    InternalSamples lowerRRWindow = 0;
    InternalSamples upperRRWindow = 960;
    // Rhythm statistics.
    int dominance = 0;
    bool dominanceScored = false; // the dominance has been computed on one of the shape's beats
    InternalSamples meanRR = 0;
    InternalSamples rrDeviation = 0;
    InternalSamples rrTrend = 0;
    bool trendSet = false;
    InternalSamples trendDeviation = 0;
    InternalSamples trendWindow = 0;
    std::uint16_t sameShapeHistory = 0; // one bit per beat: it followed a beat of this shape
    int sameShapeCount = 0;
    // Features of the last measured beat (positions count window samples from the 10th).
    int largestLead = 0;
    int signChangeCount = 0;
    InternalSamples afterWavePosition = 0;
    InternalSamples afterWaveEnd = 0;
    int energy = 0;
    InternalSamples onset = 31;
    InternalSamples offset = 31;
    InternalSamples width = 0;
    std::uint16_t featureFlags = 0; // EBeatFeature bits
    std::array<SShapeLead, kMaxDetectorLeads> lead{};
    std::array<std::uint32_t, 16> votes{};
    std::array<std::array<std::int16_t, kShapeWindow>, kMaxDetectorLeads> wave{}; // detector units

    bool LeadValid(int l) const { return !(invalidLeads & (1u << l)); }
    bool Has(EBeatFeature feature) const { return (featureFlags & feature) != 0; }
    void Set(EBeatFeature feature) { featureFlags = std::uint16_t(featureFlags | feature); }
    void Clear(EBeatFeature feature) { featureFlags = std::uint16_t(featureFlags & ~unsigned(feature)); }
};

// The amplitude thresholds of the feature flags, of the classification rules and of the shapes' matching windows hold
// for a recording whose dominant QRS measures 1.3 mV from its peak to its trough in its largest lead (a usual sinus
// QRS); they scale with the recording's own dominant QRS, so that a recorder's gain, or a patient's small or large
// complexes, change no flag. (Fixed in microvolts, they made one record's normal template ventricular at 1x and 2x
// and not at 0.5x.) Before the dominant shape has been measured the thresholds hold as they stand.
class CAmplitudeScale {
public:
    static constexpr Units10uV kReferenceQrs = 130;

    CAmplitudeScale() = default;
    explicit CAmplitudeScale(const CBeatShape& dominant, int leads) {
        Units10uV largest = 0;
        for (int l = 0; l < leads; ++l)
            if (dominant.LeadValid(l))
                largest = std::max(largest, dominant.lead[std::size_t(l)].positiveAmplitude +
                                                dominant.lead[std::size_t(l)].negativeAmplitude);
        if (largest > 0)
            m_nQrs = std::clamp(largest, kReferenceQrs / 8, 8 * kReferenceQrs);
    }
    // A threshold given for the reference QRS, for this recording.
    int operator()(int threshold) const { return (threshold * m_nQrs + kReferenceQrs / 2) / kReferenceQrs; }

private:
    Units10uV m_nQrs = kReferenceQrs;
};

// The waves of one lead of a template, measured on window samples 42 to 65: status (0 measured, 1 too many waves,
// -1 none), amplitudes of five slots of alternating polarity (-, +, -, +, -), and the widths of the largest wave in
// the even and in the odd slots.
struct SWaveSignature {
    int status = -1;
    std::array<int, 5> amplitude{};
    int evenWidth = 0;
    int oddWidth = 0;
};
// "did not use all waves" sets overflow.
SWaveSignature MeasureWaves(const std::int16_t* samples24, bool& overflow);
// The distance of two templates' signatures over the leads (pass 1 or 2); -1 when they are not comparable.
int CompareWaveSignatures(const SWaveSignature* a, const SWaveSignature* b, int leads, int pass, int cls);

// A tid's record; its waveform windows are held by the table, one per lead of the recording.
struct STidRecord {
    std::uint32_t beatCount = 0;
    std::int16_t parent = 0;
    std::int16_t cls = 0;
    std::array<std::uint32_t, 16> votes{};
    std::int16_t width = 0;
    std::uint8_t invalidLeads = 0xFF;
    std::uint8_t active = 0;
};

// The class with the most votes: 8 first, then 15 down to 1, a later class only when it has strictly more.
int ClassByVotes(const std::array<std::uint32_t, 16>& votes);
// The class a template's votes give it: the class with the most votes, but normal, not ventricular, when its normal and
// supraventricular votes together outnumber its ventricular ones.
int TemplateClassByVotes(const std::array<std::uint32_t, 16>& votes);
// Wave count of a lead's rising and falling patterns (0 without any slope, at most 6).
int WaveCount(std::uint16_t rising, std::uint16_t falling);
// The set bits of a 32-bit word, counted without a library call (the matching calls this for every shape at
// every candidate sample).
inline int CountBits(std::uint32_t v) {
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0Fu;
    return int((v * 0x01010101u) >> 24);
}

// Slope-pattern distance of a candidate's registers to a shape's, or -1 when the lead fails.
inline int SlopePatternDistance(std::uint16_t u, std::uint16_t w, std::uint16_t shapeU, std::uint16_t shapeW,
                                int tolerance) {
    const unsigned x = unsigned(u ^ shapeU), y = unsigned(w ^ shapeW);
    if ((x & (x >> 1)) || (y & (y >> 1)))
        return -1;
    // Both 16-bit patterns counted in one word.
    const int d = CountBits((x << 16) | y);
    const int shared = CountBits((unsigned(u & shapeU) << 16) | unsigned(w & shapeW));
    if (d > tolerance || d > shared)
        return -1;
    return d;
}
// The rising and falling patterns of a window (16 four-sample differences of samples 46 to 65, the newest in
// bit 0) against the thresholds.
void WindowPatterns(const std::array<std::int16_t, kShapeWindow>& wave, int upper, int lower, std::uint16_t& rising,
                    std::uint16_t& falling);

class CTidTable {
public:
    void Init(int leads, int rate, int corrTemplateCnt, int targetTemplateCnt, bool treatSasN, int capacity);
    int GetCapacity() const { return m_nCapacity; }
    // The number of tids, 32766 when saturated.
    int GetCount() const { return m_nCount == kNoTid ? 32766 : m_nCount; }
    bool Saturated() const { return m_nCount == kNoTid; }
    // A new tid (kNoTid when saturated).
    std::uint16_t NewTid();
    STidRecord& Record(int tid) { return m_Records[std::size_t(tid)]; }
    const STidRecord& Record(int tid) const { return m_Records[std::size_t(tid)]; }
    // The waveform window of a lead (below the table's lead count) of a tid, detector units.
    const std::array<std::int16_t, kShapeWindow>& Wave(int tid, int lead) const {
        return m_Waves[std::size_t(tid) * std::size_t(m_nLeads) + std::size_t(lead)];
    }
    void Save(const CBeatShape& shape, bool active, int leads);
    // Frees the waveform windows, most of the table, which only the detection and the templates filled from the
    // table read; the records stay. Init makes them again.
    void ReleaseWaves() { std::vector<std::array<std::int16_t, kShapeWindow>>().swap(m_Waves); }
    // Joins the tids; returns the old-to-new map (index = old tid). Pass 0 joins tids of one class whose slope
    // signatures agree; every record then takes the class its votes give, and the table is compacted.
    // Log receives the joining messages (level 5).
    std::vector<std::uint16_t> Join(bool final, int dominantTid, const std::array<int, kMaxDetectorLeads>& upper,
                                    const std::array<int, kMaxDetectorLeads>& lower, int& joiningRuns,
                                    const std::function<void(const std::string&)>& log = {});
    int GetBigNoiseTid() const { return m_nBigNoise; }

private:
    // The beats and summed votes of each group being joined, by its root.
    struct SGroupTally {
        std::uint32_t beats = 0;
        std::array<std::uint32_t, 16> votes{};
    };
    enum class EJoinFit { Keeps, Carries, Retypes };
    // A group a template can join: its root, the score of the comparison and what the join does to its class.
    struct SJoinCandidate {
        int tid, score;
        EJoinFit fit;
    };
    void StartTallies();
    int ClassOfVotes(const std::array<std::uint32_t, 16>& votes) const;
    EJoinFit Fit(int root, int into) const;
    void JoinInto(int root, int into);
    template <typename Best> static int Choose(const std::vector<SJoinCandidate>& candidates, const Best& best);
    void JoinClassPass0(int cls, const std::array<int, kMaxDetectorLeads>& upper,
                        const std::array<int, kMaxDetectorLeads>& lower);
    void JoinClassByWaves(int cls, int pass, const std::function<void(const std::string&)>& log);
    int CountRoots() const;
    int BigNoiseSqueeze(int n, const std::function<void(const std::string&)>& log);
    int Root(int tid) const;
    std::array<std::int16_t, kShapeWindow>* Waves(int tid) {
        return m_Waves.data() + std::size_t(tid) * std::size_t(m_nLeads);
    }

    std::vector<STidRecord> m_Records;
    // The records' windows, m_nLeads per record in record order: sized by the recording's leads, not the most a
    // detector takes, as a table holds well over a thousand records on every day being detected.
    std::vector<std::array<std::int16_t, kShapeWindow>> m_Waves;
    int m_nCapacity = 0;
    int m_nCount = 0;
    int m_nLeads = 0;
    int m_nRate = 0;
    int m_nCorr = 150;
    int m_nTarget = 100;
    bool m_bTreatSasN = true;
    int m_nBigNoise = 0;
    std::vector<SGroupTally> m_Tallies;
};

} // namespace Velt::Sordel
