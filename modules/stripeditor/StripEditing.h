#pragma once
// The strip editor's editing step: the shared editing context of the model with the few operations the editor adds
// (noise regions around selected beats, single-item forms of the shared operations) and the rule that decides
// whether a rhythm may be inserted or erased under the user's rhythm-editing options.

#include "model/editing/DataEditing.h"

#include <map>
#include <utility>
#include <vector>

namespace Velt::StripEditor {

using Velt::Editing::CChangesObject;
using Velt::Editing::Position;

// Annotation type -> (insertable, erasable).
using AnnotationRights = std::map<unsigned, std::pair<bool, bool>>;

class CDataEditing : public Velt::Editing::CDataEditing {
public:
    using Velt::Editing::CDataEditing::CDataEditing;

    // Marks the stretch around the selected beats as noise; 30 regions or more run as a job of the progress
    // dialog. True when the step's added list is not empty.
    bool CreateNoiseRegion(const std::vector<Position>& selection);
    bool AddBeat(const CECGAnnotation& beat);
    // On success the argument holds the region as it was stored.
    bool AddNoiseRegion(CChangesObject& region);
    bool DeleteRhythms(const std::vector<Position>& positions);
    bool AddRhythms(const std::vector<CChangesObject>& rhythms);

    static constexpr std::size_t kRegionsForJob = 30;
    static constexpr const char* kNoiseTitle = "Creating Noise Region...please wait!";
    static constexpr const char* kNoiseJob = "Creating Noise Region";
};

// The selected beats (mode 2; other annotations are passed over) as a sorted list of disjoint noise regions, each
// running from the nearest real beat (or unconfirmed beat) before a selected beat to the nearest one after it.
void BuildNoiseRegions(const CECGAnnotationSet& set, const std::vector<Position>& selection,
                       std::vector<CECGAnnotation>& regions);

// Whether an annotation may be erased (erase true) or inserted; only rhythms, ST episodes and ectopic patterns are
// ever refused.
bool CanEditAnnotation(CECGAnnotation annotation, bool erase, const AnnotationRights& rights, int rhythmErasingMode);

// Whether a relabel may give the annotation another beat type: a calibration pulse is the recorder's square wave,
// never a beat of the patient, so it keeps its type (it can still be deleted); every other beat may be relabelled.
bool IsRelabelable(const CECGAnnotation& annotation);

// What a deletion of the selection takes: when the selection starts with a beat (the menus then offer to delete the
// selected beats), only its beats, so that the episode outlined around them (the one picked in a list, or under the
// mouse) stays as it is; otherwise the whole selection.
std::vector<CECGAnnotation*> AnnotationsToDelete(const std::vector<CECGAnnotation*>& selection);

} // namespace Velt::StripEditor
