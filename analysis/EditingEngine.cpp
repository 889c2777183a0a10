#include "analysis/EditingEngine.h"

#include "analysis/TemplateWaveformGenerator.h"
#include "analysis/VELTRhythmAnalysis.h"
#include "analysis/VELTRhythmAnalysisOptions.h"
#include "analysis/VeltBeatDetectorOptions.h"

#include "model/Holter.h"
#include "model/TemplateECG.h"

#include <memory>

namespace Velt::Sordel {

using Editing::Position;

struct CEditingEngine::SOwnOptions {
    std::unique_ptr<CVELTRhythmAnalysisOptions> rhythm;
    std::unique_ptr<CVeltBeatDetectorOptions> detector;
};

CEditingEngine::CEditingEngine(CVELTRhythmAnalysisOptions* rhythmOptions, CVeltBeatDetectorOptions* detectorOptions,
                               Logging::CLogger* logger)
    : m_pRhythmOptions(rhythmOptions), m_pDetectorOptions(detectorOptions), m_pLogger(logger),
      m_pOwn(std::make_unique<SOwnOptions>()) {}

CEditingEngine::~CEditingEngine() = default;

CVELTRhythmAnalysisOptions& CEditingEngine::RhythmOptions() {
    if (m_pRhythmOptions)
        return *m_pRhythmOptions;
    if (!m_pOwn->rhythm)
        m_pOwn->rhythm = std::make_unique<CVELTRhythmAnalysisOptions>();
    return *m_pOwn->rhythm;
}

CVeltBeatDetectorOptions& CEditingEngine::DetectorOptions() {
    if (m_pDetectorOptions)
        return *m_pDetectorOptions;
    if (!m_pOwn->detector)
        m_pOwn->detector = std::make_unique<CVeltBeatDetectorOptions>();
    return *m_pOwn->detector;
}

void CEditingEngine::DeleteBeatsFromTemplates(CHolter& holter, const std::vector<Position>& beats) {
    CTemplateWaveformGenerator generator(&holter, &DetectorOptions(), m_pLogger);
    generator.DeleteBeatsFromTemplates(beats);
}

void CEditingEngine::AddBeatsToTemplates(CHolter& holter, const std::vector<Position>& beats) {
    CTemplateWaveformGenerator generator(&holter, &DetectorOptions(), m_pLogger);
    generator.AddBeatsToTemplates(beats);
}

void CEditingEngine::MoveBeatsToNewTemplates(CHolter& holter, const std::vector<Position>& beats,
                                             AnnotationSpecification::ANNOTATION_TYPE type) {
    CTemplateWaveformGenerator generator(&holter, &DetectorOptions(), m_pLogger);
    generator.MoveBeatsToNewTemplates(beats, type);
}

void CEditingEngine::OnBeatShifted(CHolter& holter, const Position& beat) {
    if (!beat.node || !*beat)
        return;
    CTemplateECG* templ = holter.GetTemplates().GetTemplate((*beat)->GetTemplateNumber());
    if (!templ)
        return;
    CTemplateWaveformGenerator generator(&holter, &DetectorOptions(), m_pLogger);
    generator.ComputeTemplateWaveform(templ);
}

void CEditingEngine::OnTemplateShifted(CHolter& holter, CTemplateECG& templateECG) {
    CTemplateWaveformGenerator generator(&holter, &DetectorOptions(), m_pLogger);
    generator.ComputeTemplateWaveform(&templateECG);
}

Editing::IEditingEngine::RhythmChanges CEditingEngine::AnalyzeRhythmRange(CHolter& holter, Position first,
                                                                          Position end) {
    ++m_nRhythmRuns;
    CVELTRhythmAnalysis analysis(&RhythmOptions());
    analysis.AnalyzeRange(&holter, first, end);
    std::vector<AnnotationWithChildren> removed;
    analysis.GetRhythmAnnotations(removed);
    RhythmChanges changes;
    // Each entry is made in place, taking the children over or copying them straight from the tree, so that the
    // episodes of a day are copied once.
    changes.removed.reserve(removed.size());
    for (AnnotationWithChildren& item : removed)
        changes.removed.emplace_back(item.annotation).m_vChildren = std::move(item.children);
    changes.inserted.reserve(analysis.GetInsertedPositions().size());
    for (const Position& inserted : analysis.GetInsertedPositions())
        changes.inserted.emplace_back(**inserted).StoreChildren(inserted);
    return changes;
}

CEditingEngine& InstallDefaultEditingEngine() {
    static CEditingEngine engine;
    Editing::SetDefaultEditingEngine(&engine);
    return engine;
}

} // namespace Velt::Sordel
