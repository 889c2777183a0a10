#pragma once
// Keeps beat templates consistent with their beats: moves beats between templates, recomputes each template's
// averaged waveform (1.2 s per lead from 0.4 s before the beat), and merges templates of one beat type whose
// waveforms correlate. Long jobs report a stage, a status text and a progress that another thread reads, and stop
// when asked; a stopped generation leaves the recording without templates.

#include "analysis/TemplatesModifier.h"
#include "analysis/VeltBeatDetectorOptions.h"

#include "model/AnnotationTypes.h"
#include "model/Holter.h"
#include "model/JobProgress.h"
#include "model/editing/ChangedDataDetails.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace Velt::Logging {
class CLogger;
}

namespace Velt::Sordel {

class CTemplateWaveformGenerator : public CTemplatesModifier, public CJobProgress {
public:
    // Each change holds the annotation after and before it.
    using ChangeList = std::vector<Editing::CChangesObject>;

    // Bound to the recording's templates container, with its annotation set as beat source.
    // "CTemplateWaveformGenerator: pHolterDoc is NULL" for a null recording; the templates container must exist.
    CTemplateWaveformGenerator(CHolter* holter, CVeltBeatDetectorOptions* options, Logging::CLogger* logger);
    CTemplateWaveformGenerator(CHolter* holter, CECGAnnotationSet* beatSource, CTemplatesContainer* templates,
                               CVeltBeatDetectorOptions* options, Logging::CLogger* logger);

    void ComputeTemplateWaveform(CTemplateECG* templ);
    void DeleteBeatsFromTemplates(const std::vector<BeatPosition>& beats);
    void AddBeatsToTemplates(const std::vector<BeatPosition>& beats);
    void MoveBeatsToNewTemplates(const std::vector<BeatPosition>& beats,
                                 AnnotationSpecification::ANNOTATION_TYPE newType);
    void ShiftBeat(BeatPosition beat, double shift, ChangeList* changes);
    void ShiftTemplateBeats(CTemplateECG* templ, double shift, ChangeList* changes);
    void MergeTemplates(const std::vector<CTemplateECG*>& templates, bool recompute, ChangeList* changes);
    // Gives each beat of the template a template of its own (of the beat's type, with its waveform), numbered from
    // `first` on in the template's order, and erases the template; the templates are ranked once at the end. Each
    // beat's move is appended to changes (the beat after it, then before).
    void ExplodeTemplate(CTemplateECG* templ, int first, ChangeList* changes);
    bool TryMergeTemplates(CTemplateECG* a, CTemplateECG* b, bool recompute);
    void AutoMergeTemplate(CTemplateECG* templ);

    // Builds every template from the beat source, computes the waveforms and merges; false when stopped.
    bool GenerateTemplates();
    // Merges the correlated templates of every beat type; false when stopped.
    bool MergeTemplatesOfTypes();
    void MergeTemplatesOfType(int beatType, float progressEnd);
    // The merge of all types as a job of its own.
    bool AutoMergeTemplates() { return MergeTemplatesOfTypes(); }

    // Shared with the thread that shows the progress.
    int GetStage() const { return m_nStage.load(); }
    // The overall percentage over the three stages and their shares.
    int GetProgress() const override;
    std::string GetStatusText() const;
    // Shares of the three stages in the overall progress; -1 leaves a share to be set by the job that runs first.
    void SetShares(int adding, int waveform, int merging);

    const std::vector<int>& GetUsedLeads() const { return m_vUsedLeads; }

    // The normalized cross-correlation of two equally long segments, the best over lags -maxLag to maxLag.
    static double NormalizedCrossCorrelation(const std::vector<double>& x, const std::vector<double>& y, int maxLag);
    // The indexes of the beats a template of n beats averages when at most maxBeats are used.
    static std::vector<int> SelectBeats(int n, int maxBeats);

private:
    static CTemplatesContainer* CheckedTemplates(CHolter* holter, CTemplatesContainer* templates);
    void SetStatusText(const std::string& text);
    void Log(const std::string& message, int line) const;
    int HighestTemplateNumber() const;
    void EmptyTemplates();

    std::vector<int> m_vUsedLeads;
    CVeltBeatDetectorOptions* m_pOptions;
    Logging::CLogger* m_pLogger;
    CHolter* m_pHolter;
    CECGAnnotationSet* m_pBeatSource;

    mutable std::mutex m_StatusMutex;
    std::string m_StatusText;
    std::atomic<int> m_nStage{0};
    std::atomic<float> m_fAddingProgress{0};
    std::atomic<float> m_fWaveformProgress{0};
    std::atomic<float> m_fMergingProgress{0};
    std::atomic<int> m_nAddingShare{-1};
    std::atomic<int> m_nWaveformShare{-1};
    std::atomic<int> m_nMergingShare{-1};
};

} // namespace Velt::Sordel
