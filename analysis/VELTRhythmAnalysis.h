#pragma once
// The rhythm (arrhythmia) analysis: reads the beats of a recording with their RR values, derives per-beat series
// (RR, mean RR of recent beats, reference RR), finds supraventricular premature beats, pauses, prolonged RR
// intervals, bradycardia, atrial fibrillation, ectopic patterns and tachycardias, and writes them as rhythm
// annotations whose children carry the episode's values. Analyze covers a whole recording; AnalyzeRange re-runs the
// ectopic patterns and tachycardias around an edit and keeps what it removed and inserted, for undo.

#include "analysis/VELTRhythmAnalysisOptions.h"
#include "analysis/VeltBeatDetectorOptions.h"

#include "logging/Logger.h"
#include "model/Holter.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velt::Sordel {

// True for the single beats, couplets, runs, bigeminies and trigeminies of supraventricular and ventricular beats.
bool IsEctopicBeatPattern(unsigned type);

// The rhythm annotation types that a new analysis of the recording keeps as the user left them (flutter, atrial
// tachycardia, ventricular fibrillation, flutter and torsade de pointes, the AV blocks, ST episodes), in the order the
// rhythm-analysis commands hand them over.
const std::vector<AnnotationSpecification::ANNOTATION_TYPE>& UserKeptRhythmTypes();
// True for an annotation the beat analysis of a whole recording replaces: beats, noise regions, the rhythm episodes
// but those the user keeps, RR values kept without their beats and the extreme values of the beats.
bool IsReplacedByBeatAnalysis(const CECGAnnotation& annotation);

// A copy of one annotation and copies of its children, in child order.
struct AnnotationWithChildren {
    explicit AnnotationWithChildren(const CECGAnnotation& a) : annotation(a) {}
    CECGAnnotation annotation;
    std::vector<CECGAnnotation> children;
};

class CVELTRhythmAnalysis {
public:
    using Position = CECGAnnotationSet::iterator;

    // One episode found and not yet written. Values of -1 are absent and get no child.
    struct RhythmEpisode {
        CECGAnnotationPtr annotation;
        int beats = -1;
        int minimumHR = -1;
        int firstRR = -1;
        int maximumHR = -1;
        int meanRR = -1;
    };

    struct RemovedRhythm {
        Position position;
        AnnotationWithChildren annotation;
    };

    explicit CVELTRhythmAnalysis(CVELTRhythmAnalysisOptions* options);
    ~CVELTRhythmAnalysis();
    CVELTRhythmAnalysis(const CVELTRhythmAnalysis&) = delete;
    CVELTRhythmAnalysis& operator=(const CVELTRhythmAnalysis&) = delete;

    // The whole analysis of the recording. Episodes equal (id, start, end) to an entry of doNotRecreate or keep are
    // not written again; the keep entries are re-inserted. "Invalid holter" / "Invalid annotationSet".
    void Analyze(CHolter* holter, CVeltBeatDetectorOptions* detectorOptions,
                 const std::vector<CECGAnnotation>* doNotRecreate = nullptr,
                 const std::vector<CECGAnnotation>* keep = nullptr);
    // Ectopic patterns and tachycardias over the annotations from first up to (not including) end, widened by the
    // analysis itself.
    void AnalyzeRange(CHolter* holter, Position first, Position end);

    // The rhythm annotations the last run removed, with their children.
    void GetRhythmAnnotations(std::vector<AnnotationWithChildren>& out) const;
    // The annotations the last run inserted, with their children.
    void GetInsertedAnnotations(std::vector<AnnotationWithChildren>& out) const;
    // Where the last run inserted them, in the order of GetInsertedAnnotations.
    const std::vector<Position>& GetInsertedPositions() const { return m_Inserted; }

    Logging::CLogger& GetLogger() { return m_Logger; }

    // The beats whose type the last run changed.
    const std::vector<Position>& GetChangedBeats() const { return m_Changed; }

private:
    struct Region {
        double start, end;
    };

    void Log(int level, const std::string& message);
    void CollectBeats(Position first, Position end, bool collectOldEpisodes);
    void BuildRRpSeries();
    // Lets go of the per-beat series and lists a run works with: megabytes a recorded day, which an analysis that
    // lives as long as its module would otherwise keep. What the run reports (changed, inserted and removed
    // annotations) stays.
    void ReleaseWorkingSet();
    void RemoveOldRhythms();
    void ReinsertRhythm(const CECGAnnotation& rhythm);
    void Commit();
    void WriteChildren(const RhythmEpisode& episode, Position at);
    bool IsListed(const CECGAnnotation& annotation) const;

    // Statistics over beats i to j of the beat list.
    int MeanRR(std::size_t i, std::size_t j, bool excludeV) const;
    void HeartRateRange(std::size_t i, std::size_t j, bool excludeV, int& minimum, int& maximum) const;

    // Steps of the analysis.
    void DetectAtrialFibrillation();
    void DetectPrematureBeats();
    void DetectPausesAndProlongedRR();
    void DetectBradycardia();
    void DetectPatterns(Position spanFirst, Position spanEnd, bool rangeMode);
    void UpdateTemplates(CVeltBeatDetectorOptions* detectorOptions);

    // Helpers of the premature-beat walk.
    std::size_t Reseed(std::size_t i);
    int WindowMean() const;
    bool IsPremature(std::size_t i, int reference) const;
    bool IsLongRR(int reference, int rr) const;
    std::int64_t Interval(std::size_t a, std::size_t b) const;
    void ClearBack(std::size_t i);
    void MakeSupraventricular(std::size_t b);
    bool InRegions(double t, const std::vector<Region>& regions) const;
    bool Overlaps(double a, double b, const std::vector<Region>& regions) const;

    unsigned Type(std::size_t i) const { return m_Beats[i]->data->GetType(); }
    double Start(std::size_t i) const { return m_Beats[i]->data->GetStart(); }
    bool IsCounted(std::size_t i) const;
    // Whether the signal between beats i - 1 and i is known: no noise region and no artefact lies between them.
    bool IsKnownSignalBefore(std::size_t i) const;
    int Option(const char* key) const { return m_pOptions->GetOption(key); }
    RhythmEpisode MakeEpisode(unsigned type, double start, double end) const;
    RhythmEpisode SingleBeatEpisode(std::size_t b, bool ventricular) const;

    CVELTRhythmAnalysisOptions* m_pOptions;
    Logging::CLogger m_Logger;
    CHolter* m_pHolter = nullptr;
    CECGAnnotationSet* m_pSet = nullptr;
    int m_nRate = 0;
    std::deque<int> m_RefWindow;
    // "PrematureIndex" as a fraction, read once per premature-beat step: it is asked for at every beat.
    float m_fPrematureIndex = 0;
    std::vector<int> m_RR;
    std::vector<int> m_RRp;
    std::vector<CECGAnnotationSet::Node*> m_Beats; // the nodes alone: half the size of positions
    std::vector<int> m_RefRR;
    bool m_bDetectSBeats = false;
    bool m_bFindRhythms = false;
    bool m_bFindAfibs = false;
    std::map<double, Position> m_Relabelled;
    std::vector<Position> m_Changed;
    std::vector<RemovedRhythm> m_Removed;
    std::vector<Position> m_Inserted;
    std::vector<CECGAnnotationPtr> m_Noise;
    // Per beat of the list, whether an artefact lies between it and the beat before it.
    std::vector<bool> m_ArtefactBefore;
    std::vector<RhythmEpisode> m_Found;
    const std::vector<CECGAnnotation>* m_pDoNotRecreate = nullptr;
    const std::vector<CECGAnnotation>* m_pKeep = nullptr;
};

} // namespace Velt::Sordel
