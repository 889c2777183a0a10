#pragma once
// The editing context of one editing step on the open recording: the step's record together with what the
// operations need (the recording, the engine services, the families groups, the data-editing options). Every
// operation changes the annotation tree, keeps the derived data (templates, families, RR and heart rate, rhythm
// episodes of the touched range) consistent and appends what it did to the record, which the caller then sends.

#include "model/editing/ChangedDataDetails.h"
#include "model/editing/DataEditingOptions.h"
#include "model/editing/EditingServices.h"

#include <utility>
#include <vector>

namespace Velt {
class CHolter;
class CTemplateECG;
namespace Logging {
class CLogger;
}
} // namespace Velt

namespace Velt::Editing {

// Start order for lists of new annotations; any comparison with an undefined start is false.
bool CompareAnnotationsByStart(CECGAnnotation a, CECGAnnotation b);
// A rhythm episode that joins with touching episodes of its type (pauses, long RR and single or coupled ectopic
// beats do not).
bool IsMergeableRhythm(const CECGAnnotation& annotation);

// Widens [start, end] by five valid beats on each side; changes nothing.
std::pair<Position, Position> WidenRangeByBeats(Position start, Position end, const CECGAnnotationSet& set);

class CDataEditing : public CChangedDataDetails {
public:
    // Takes the process-wide engine and job runner; the context owns none of its arguments.
    CDataEditing(CHolter* holter, Logging::CLogger* logger, CDataEditingOptions* options);

    void SetSilent(bool silent) { m_bSilent = silent; }
    bool IsSilent() const { return m_bSilent; }
    void SetEngine(IEditingEngine* engine) { m_pEngine = engine; }
    void SetJobRunner(IEditingJobRunner* runner) { m_pJobRunner = runner; }
    IEditingJobRunner* GetJobRunner() const { return m_pJobRunner; }
    // The families groups the beat operations keep current; until set, the recording's own groups as they stand at
    // each operation.
    void SetFamiliesGroups(std::vector<IFamiliesGroupEditing*> groups) {
        m_FamiliesGroups = std::move(groups);
        m_bFamiliesGroupsSet = true;
    }

    void RemoveBeatsFromFamilies(const std::vector<Position>& beats);
    void AddBeatsToFamilies(const std::vector<Position>& beats);

    // Beat operations; false at once without a recording or with an empty list.
    bool DeleteBeats(const std::vector<Position>& positions);
    bool InsertBeats(const std::vector<CChangesObject>& entries);
    bool ChangeBeatsType(const std::vector<Position>& positions, AnnotationSpecification::ANNOTATION_TYPE type);
    void RemoveBeatsFromSet(CECGAnnotationSet& set, const std::vector<Position>& positions);

    // Regions: what new regions absorb, which beats they hold, and what of other kinds they cover. Only read the tree.
    void FindSameTypeNextAndBeatsInside(std::vector<CECGAnnotation>& added, std::vector<Position>& absorbed,
                                        std::vector<Position>& beatsInside);
    void FindOverlappedAnnotations(std::vector<CECGAnnotation>& added, std::vector<Position>& toRemove,
                                   std::vector<Position>& toRelabel, AnnotationSpecification::ANNOTATION_TYPE& beatType,
                                   std::vector<CChangesObject>& remainders);

    bool InsertNoiseRegions(const std::vector<CChangesObject>& changes, bool updateExtremes);
    bool DeleteNoiseRegions(const std::vector<Position>& positions);
    void HandleDeletedAnnotations(std::vector<CECGAnnotation> deleted);

    bool InsertAnnotations(const std::vector<CChangesObject>& changes);
    bool InsertAnnotation(const CChangesObject& change);
    bool InsertRhythm(const CChangesObject& change);
    bool DeleteAnnotationsAt(const std::vector<Position>& positions);
    bool DeleteAnnotationsOfOneMode(const std::vector<Position>& positions,
                                    AnnotationSpecification::ANNOTATION_MODE mode);
    // Moves one beat's detection point; the beat keeps its place in start order.
    bool ShiftBeat(Position beat, int offset);
    // Moves the detection point of every beat of a template; the top level stays in start order.
    bool ShiftTemplateBeats(CTemplateECG* templateECG, int offset);

    void UpdateRRAndHR(bool updateExtremes, Position start, Position end);
    // The recording's extreme-value annotations (lowest and highest heart rate and RR): kept right after a step.
    // -1 means no value, -2 not asked for.
    void UpdateExtremesAll();
    // Makes the extreme-value annotations anew from the beats as they are labelled now (after an analysis relabelled
    // premature beats, say); nothing when the recording has none. True when they were remade.
    bool RemakeExtremeValues();
    void UpdateExtremeValues(Position start, Position end);
    bool PlaceExtremeValues(Position start, Position end, int rrMin, int rrMax, int hrMin, int hrMax);
    void ComputeExtremesInRange(Position start, Position end, int& rrMin, int& rrMax, int& hrMin, int& hrMax,
                                int rrMinBound, int rrMaxBound, int hrMinBound, int hrMaxBound) const;
    bool DeleteExtremeAnnotations(AnnotationSpecification::ANNOTATION_TYPE type, int oldValue, int newValue,
                                  Position start, Position end);
    void ReanalyzeRhythms(Position start, Position end);
    void ReanalyzeRhythmsIfNeeded(Position start, Position end);

    CHolter* GetHolter() const { return m_pHolter; }

    static constexpr std::size_t kLongDeletion = 100;
    static constexpr const char* kDeletingTitle = "Deleting Beats...please wait!";

private:
    void ChangeBeatsInFamilies(const std::vector<Position>& beats, bool remove);
    static void Append(std::vector<CChangesObject>& list, std::vector<CChangesObject>& entries);
    bool HasTemplates() const;
    // Erases the subtrees of the annotations that are still in the tree; ones already gone are skipped.
    void EraseStill(const std::vector<CECGAnnotationPtr>& annotations);
    static std::vector<CECGAnnotationPtr> Targets(const std::vector<Position>& positions);
    CECGAnnotationSet* Annotations() const;

    Logging::CLogger* m_pLogger = nullptr;
    CHolter* m_pHolter = nullptr;
    CDataEditingOptions* m_pOptions = nullptr;
    bool m_bSilent = false;
    IEditingEngine* m_pEngine = nullptr;
    IEditingJobRunner* m_pJobRunner = nullptr;
    std::vector<IFamiliesGroupEditing*> m_FamiliesGroups;
    bool m_bFamiliesGroupsSet = false;
};

} // namespace Velt::Editing
