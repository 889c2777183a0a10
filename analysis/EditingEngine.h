#pragma once
// The analysis engine behind the editing layer: edits of beats reach the template generator (template membership
// and waveforms) and the rhythm analyser (episodes of the touched range) through the model's editing interface.

#include "model/editing/EditingServices.h"

#include <memory>

namespace Velt::Logging {
class CLogger;
}

namespace Velt::Sordel {

class CVELTRhythmAnalysisOptions;
class CVeltBeatDetectorOptions;

class CEditingEngine : public Editing::IEditingEngine {
public:
    // Options to use instead of the defaults (not owned; null for the defaults). Edits re-analyse rhythms with the
    // default rhythm options, which is what the installed default engine does.
    explicit CEditingEngine(CVELTRhythmAnalysisOptions* rhythmOptions = nullptr,
                            CVeltBeatDetectorOptions* detectorOptions = nullptr, Logging::CLogger* logger = nullptr);
    ~CEditingEngine() override;
    CEditingEngine(const CEditingEngine&) = delete;
    CEditingEngine& operator=(const CEditingEngine&) = delete;

    void SetRhythmOptions(CVELTRhythmAnalysisOptions* options) { m_pRhythmOptions = options; }
    void SetDetectorOptions(CVeltBeatDetectorOptions* options) { m_pDetectorOptions = options; }

    void DeleteBeatsFromTemplates(CHolter& holter, const std::vector<Editing::Position>& beats) override;
    void AddBeatsToTemplates(CHolter& holter, const std::vector<Editing::Position>& beats) override;
    void MoveBeatsToNewTemplates(CHolter& holter, const std::vector<Editing::Position>& beats,
                                 AnnotationSpecification::ANNOTATION_TYPE type) override;
    void OnBeatShifted(CHolter& holter, const Editing::Position& beat) override;
    void OnTemplateShifted(CHolter& holter, CTemplateECG& templateECG) override;
    RhythmChanges AnalyzeRhythmRange(CHolter& holter, Editing::Position first, Editing::Position end) override;

    // Number of rhythm re-analyses run so far.
    int RhythmRuns() const { return m_nRhythmRuns; }

private:
    CVELTRhythmAnalysisOptions& RhythmOptions();
    CVeltBeatDetectorOptions& DetectorOptions();

    CVELTRhythmAnalysisOptions* m_pRhythmOptions;
    CVeltBeatDetectorOptions* m_pDetectorOptions;
    Logging::CLogger* m_pLogger;
    struct SOwnOptions;
    std::unique_ptr<SOwnOptions> m_pOwn;
    int m_nRhythmRuns = 0;
};

// The engine every new editing context takes, made on first use with default options; returns it.
CEditingEngine& InstallDefaultEditingEngine();

} // namespace Velt::Sordel
