#pragma once
// What the editing operations need from the layers above the model: the template generator and the rhythm analyser
// of the analysis engine, the families groups, and the runner of long jobs (a progress dialog in the program, a
// plain loop in tests and batch mode). The program or the analysis library installs the real ones; the model never
// links them.

#include "model/ECGAnnotationSet.h"
#include "model/editing/ChangedDataDetails.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Velt {
class CHolter;
class CTemplateECG;
} // namespace Velt

namespace Velt::Editing {

using Position = CECGAnnotationSet::iterator;

class IEditingEngine {
public:
    virtual ~IEditingEngine() = default;

    // Template membership and waveforms of the given beats.
    virtual void DeleteBeatsFromTemplates(CHolter& holter, const std::vector<Position>& beats) = 0;
    virtual void AddBeatsToTemplates(CHolter& holter, const std::vector<Position>& beats) = 0;
    virtual void MoveBeatsToNewTemplates(CHolter& holter, const std::vector<Position>& beats,
                                         AnnotationSpecification::ANNOTATION_TYPE type) = 0;

    // A beat's detection point moved (the beat may now sit at another node): its template's waveform is recomputed.
    virtual void OnBeatShifted(CHolter& /*holter*/, const Position& /*beat*/) {}
    // Every beat of the template moved: its waveform is recomputed.
    virtual void OnTemplateShifted(CHolter& /*holter*/, CTemplateECG& /*templateECG*/) {}

    // Re-runs the rhythm analysis over [first, end) with the rhythm options at their defaults (the user's saved
    // rhythm options are not read for an edit): takes the episodes of the range out of the tree and inserts the ones
    // it finds. Both lists are full copies.
    struct RhythmChanges {
        std::vector<CChangesObject> removed;
        std::vector<CChangesObject> inserted;
    };
    virtual RhythmChanges AnalyzeRhythmRange(CHolter& holter, Position first, Position end) = 0;
};

// One families group of the recording, seen through the operations the editing bookkeeping uses.
class IFamiliesGroupEditing {
public:
    virtual ~IFamiliesGroupEditing() = default;
    virtual std::string GetName() const = 0;
    // The family the beat belongs to, as a copy of its current state; none when the beat is in no family.
    virtual std::optional<CFamilyRecord> FindFamilyOfBeat(const Position& beat) const = 0;
    virtual void RemoveBeat(const Position& beat, bool deleteEmptyFamily) = 0;
    virtual void AddBeat(const Position& beat) = 0;
};

struct CEditingJob {
    std::string name;
    std::function<void()> run;
};

class IEditingJobRunner {
public:
    virtual ~IEditingJobRunner() = default;
    // Runs the jobs in order and returns after the last one; an exception of a job reaches the caller.
    virtual void Run(const std::string& title, std::vector<CEditingJob>& jobs) = 0;
};

// Runs the jobs one after the other on the calling thread.
class CSynchronousJobRunner : public IEditingJobRunner {
public:
    void Run(const std::string& title, std::vector<CEditingJob>& jobs) override;
    int Runs() const { return m_nRuns; }
    const std::string& LastTitle() const { return m_sLastTitle; }
    std::vector<std::string> LastJobNames() const { return m_LastJobNames; }

private:
    int m_nRuns = 0;
    std::string m_sLastTitle;
    std::vector<std::string> m_LastJobNames;
};

// Process-wide defaults that every new editing context takes (not owned; null for none). The job runner falls back
// to a synchronous runner.
void SetDefaultEditingEngine(IEditingEngine* engine);
IEditingEngine* DefaultEditingEngine();
void SetDefaultJobRunner(IEditingJobRunner* runner);
IEditingJobRunner* DefaultJobRunner();

} // namespace Velt::Editing
