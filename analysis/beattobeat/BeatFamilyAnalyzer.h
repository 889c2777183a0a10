#pragma once
// The measurement of the beat families of a recording. For every family of every families group the analyzer obtains
// a representative beat (built from the family's excerpt for time families, the median of the beats' windows for RR
// families, the beat itself for one-beat families), has its fiducial points found and written as annotations,
// adds the ST and T-wave measures and hands them with the representative beat to the family. Families that cannot be
// measured are removed from their group.
//
// Run works on one thread (the progress dialog's worker); the progress, its text and the stop request may be read
// and set from any other thread meanwhile. Families can also be measured side by side (SetThreadCount): each family's
// measurement reads the recording and writes only its own family, and the results are the same as on one thread.

#include "analysis/QTAnalysisOptions.h"
#include "analysis/fiducials/FiducialPointStore.h"

#include "model/AnnotationTypes.h"
#include "model/FamilyGroupProperties.h"
#include "model/JobProgress.h"
#include "model/LeadID.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Velt {
class CBeatsFamily;
class CECGAnnotation;
class CECG;
class CECGAnnotationSet;
class CFamiliesGroup;
class CHolter;
class CLeadAnnotationMap;
class CMedianECG;
} // namespace Velt

namespace Velt::BeatToBeat {

// The interval and amplitude measures of a family, in their order: QT, QRS, PR, Pdur, QTp, TpTe, JTp, QTcB, QTcF,
// Tamp.
const std::vector<AnnotationSpecification::ANNOTATION_TYPE>& GetIntervalMeasureTypes();
// Twelve flags, element i is bit i of the mask: which channels (by position) are measured.
std::vector<int> LeadFlagsFromMask(std::int32_t mask);
// Whether a beat type takes part in a representative beat: X, C, V and E do not.
bool IsUsableBeatType(unsigned type);
// Removes the P onset and P end of every lead of a family's measures, or, with mayHaveP, those of each lead of the
// representative beat whose P wave (the largest departure from the level at its onset, up to its end) stays below
// 20 uV, and all of them when no lead keeps one: such a beat shows no P wave, whatever the search found.
void WithholdAbsentPWaves(CECGAnnotationSet& set, const CMedianECG* beat, bool mayHaveP);

// Sample-by-sample median of the values (0 for none; the mean of the two middle ones for an even count).
float MedianOfSamples(std::vector<std::int16_t> samples);
// Low-pass filters every channel in place (zero phase, 4th order, the channel's own rate); false at the first channel
// that cannot be filtered (shorter than 0.2 s, or a value that does not fit a sample), the later ones left as they are.
bool LowPassFilterECG(CECG& ecg, float cutoff);

class CBeatFamilyAnalyzer : public CJobProgress {
public:
    // analyzeST: whether ST analysis is available at all; ST measures are made when it is and "AnalyzeST" is set.
    CBeatFamilyAnalyzer(CHolter* recording, Sordel::CQTAnalysisOptions options, bool analyzeST);
    virtual ~CBeatFamilyAnalyzer();
    CBeatFamilyAnalyzer(const CBeatFamilyAnalyzer&) = delete;
    CBeatFamilyAnalyzer& operator=(const CBeatFamilyAnalyzer&) = delete;

    // Measures every family of every group of the recording. False without groups, when stopped (every group is
    // then removed from the recording) or when an error outside a family's measurement ends the run.
    bool Run();
    // Recomputes a family's ST and T-wave measures from its stored points and representative beat.
    void RemeasureFamily(CBeatsFamily& family);
    static int CountUsableBeats(const CBeatsFamily& family);

    // Families measured side by side (1: on the calling thread only).
    void SetThreadCount(unsigned threads) { m_nThreads = threads == 0 ? 1 : threads; }
    std::string GetProgressText() const;
    int GetDetectionOffset() const { return m_iDetectionOffset; }
    bool IsSTEnabled() const { return m_bSTEnabled; }
    const Sordel::CQTAnalysisOptions& Options() const { return m_Options; }

    // The parts of a family's measurement, by family type; true when the family was measured into the set.
    bool MeasureTimeFamily(CBeatsFamily& family, CECGAnnotationSet& set) const;
    bool MeasureRRFamily(CBeatsFamily& family, CECGAnnotationSet& set) const;
    bool MeasureSingleBeatFamily(CBeatsFamily* family, CECGAnnotationSet& set) const;

    // The excerpt of the recording that covers a time family's beats, with each beat's position in it (shifted by
    // the detection offset) and state (1 for beats that do not take part) under every kept channel and the global
    // lead. False when nothing could be read.
    bool BuildFamilyExcerpt(const std::vector<const CECGAnnotation*>& beats, std::shared_ptr<CECG>& excerpt,
                            Fiducials::LeadPointSeries& positions, Fiducials::LeadPointSeries& states) const;
    // The median of the 1.2 s windows around an RR family's beats, low-pass filtered at 40 Hz, with the mean RR of
    // the beats that opened an excerpt.
    bool BuildRRFamilyMedian(const CBeatsFamily& family, CMedianECG& median) const;
    // The leads and points the representative-beat measurement must produce.
    // Valid until the thread asks again.
    const CLeadAnnotationMap& DetectionRequest() const;
    // The measurement of a time or RR family into a set and a representative beat, leaving the family as it is.
    bool MeasureTimeFamilyInto(const CBeatsFamily& family, CECGAnnotationSet& set, CMedianECG& median) const;
    bool MeasureRRFamilyInto(const CBeatsFamily& family, CECGAnnotationSet& set, CMedianECG& median) const;

    // What a family's beats allow to be measured. A beat passes when its type takes part (not X, C, V or E), it lies
    // outside the recording's noise regions and, in a time family, no noise region lies between it and the family's
    // beat before it (so that the interval to that beat is a true RR interval).
    struct SFamilyChecks {
        int usable = 0;  // beats whose type takes part
        int passing = 0; // usable beats that pass
        int normal = 0;  // passing beats of type N
        // Fewer than half of the usable beats pass, or noise regions cover more than half of a time family's bin:
        // the family is not measured.
        bool mostlyInNoise = false;
        // At least half of the usable beats lie in atrial fibrillation or flutter.
        bool inAtrialFibrillation = false;
        // The RR intervals between consecutive passing beats vary from beat to beat (the median of their successive
        // differences above 12 % of the median interval, judged on four differences or more).
        bool irregular = false;
        // ST comes from families of normal beats outside noise: more than half of the passing beats are N, and the
        // family lies neither mostly in noise nor in atrial fibrillation or flutter (whose f waves ride on the ST
        // segment of the representative beat).
        bool CarriesST() const { return !mostlyInNoise && !inAtrialFibrillation && 2 * normal > passing; }
        // P points are kept only where the beats can have one consistent P wave before their QRS.
        bool MayHaveP() const { return !inAtrialFibrillation && !irregular; }
    };
    SFamilyChecks CheckFamily(const CBeatsFamily& family) const;

private:
    void ComputeDetectionOffset();
    // The recording's atrial fibrillation and flutter episodes and its noise regions, in samples, by start, joined
    // where they overlap or touch.
    void CollectEpisodes();
    bool BeatPasses(const CECGAnnotation& beat, const CECGAnnotation* previous) const;
    void MeasureGroups();
    void MeasureGroup(CFamiliesGroup& group);
    void SetProgressText(std::string text);
    void MeasureSTAndTWave(CECGAnnotationSet& set, const CMedianECG& beat, bool withST) const;
    bool HasSTMeasures(const CBeatsFamily& family) const;
    // The recording's channels (read once).
    const std::vector<CLeadID>& RecordingLeads() const;

    CHolter* m_pRecording;
    Sordel::CQTAnalysisOptions m_Options;
    int m_iDetectionOffset = 0;
    std::vector<std::pair<double, double>> m_AtrialEpisodes;
    std::vector<std::pair<double, double>> m_NoiseRegions;
    bool m_bSTEnabled = false;
    int m_iFamilyTotal = 0;
    float m_fProgressStep = 0;
    mutable std::mutex m_TextMutex;
    std::string m_sProgressText;
    unsigned m_nThreads = 1;
    // Families measured side by side read the recording one at a time.
    mutable std::mutex m_ReadMutex;
    mutable std::vector<CLeadID> m_RecordingLeads;
    mutable bool m_bLeadsKnown = false;
    bool m_bRunResult = false;
};

} // namespace Velt::BeatToBeat
