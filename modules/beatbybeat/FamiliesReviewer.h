#pragma once
// One review of a list of beat families in the family adjustment dialog: the representative beat of one family at a
// time with its fiducial points and measures, stepped through by the user, who moves, adds or removes points or
// clears all measures of a family. Every edit is applied to the family at once and the family is measured again, so
// that the dialog shows the new values. Cancel puts every edited family back; OK leaves the edits and hands the
// caller the families as they were before their first edit.

#include "analysis/QTAnalysisOptions.h"
#include "model/AnnotationID.h"
#include "model/BeatsFamily.h"
#include "model/LeadID.h"
#include "model/MedianECG.h"
#include "model/editing/ChangedDataDetails.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Velt::Core {
class CShortCutKeys;
}
namespace Velt::Platform {
class CWnd;
}
namespace Velt::StripEditor {
class CDlgBeatEditing;
}

namespace Velt::BeatByBeat {

// The marker of "clear all measures": a custom annotation of mode 15 with this label.
CAnnotationID ClearAllMeasuresId();

// Removes the family's fiducial point of the annotation's type on the annotation's lead; when one was removed, the
// interval and amplitude measures of every lead go too. The derived measures are then computed again. Null does
// nothing.
void RemoveFiducialPoint(CBeatsFamily& family, const CECGAnnotation* annotation);

class CFamiliesReviewer {
public:
    // keys and families are borrowed for the reviewer's life; entries of families may be null.
    CFamiliesReviewer(const Velt::Core::CShortCutKeys* keys, std::vector<CBeatsFamily*>* families,
                      Sordel::CQTAnalysisOptions options, bool stAnalysis, int firstIndex);
    ~CFamiliesReviewer();
    CFamiliesReviewer(const CFamiliesReviewer&) = delete;
    CFamiliesReviewer& operator=(const CFamiliesReviewer&) = delete;

    // Shows the families modally on the lead (the "Lead not present" lead: all leads); editing only when not
    // locked. True when the user closed the dialog with OK; false, with the edited families restored, otherwise, and
    // false without showing anything when the current family is missing.
    bool ShowReviewDialog(Velt::Platform::CWnd* parent, const CLeadID& lead, bool locked);
    // Copies of the families as they were before their first edit, in ascending position.
    std::vector<CBeatsFamily> GetEdits() const;
    // The positions of the edited families, ascending.
    std::vector<int> GetEditedPositions() const;

    // The dialog while it is open (tests drive it), the shown family and its description.
    StripEditor::CDlgBeatEditing* Dialog() const { return m_pDialog.get(); }
    int CurrentIndex() const { return m_iCurrent; }
    const std::string& FamilyText() const { return m_sFamilyText; }
    const CMedianECG& MedianECG() const { return m_MedianECG; }

    // What the dialog's notifications do: another family shown, and a point changed or removed (or, with the
    // clear-all marker, every measure of the family removed).
    bool LoadFamily(int index);
    void OnFamilyChanged(int index);
    void OnFamilyEdited(const CECGAnnotation& annotation, bool removed);

private:
    void UpdateFamilyText();
    void ShowFamilyText();

    std::unique_ptr<StripEditor::CDlgBeatEditing> m_pDialog;
    const Velt::Core::CShortCutKeys* m_pKeys;
    std::vector<CBeatsFamily*>* m_pFamilies;
    int m_iCurrent;
    CMedianECG m_MedianECG;
    bool m_bSTAnalysis;
    Sordel::CQTAnalysisOptions m_Options;
    std::map<int, CBeatsFamily> m_Edits;
    std::string m_sFamilyText;
};

// The key table the review dialog gets: the program's, with the four detection-position moves of the reviews.
Velt::Core::CShortCutKeys ReviewKeys(const Velt::Core::CShortCutKeys* program);

// The change record of an accepted review: every edited family as it was before the review, filed under the group
// name that groupOf gives for its position in the reviewed list. No families when nothing was edited.
Editing::CChangedDataDetails ReviewChanges(const CFamiliesReviewer& reviewer,
                                           const std::function<std::string(int position)>& groupOf);

// A review as the pages and commands run it: the dialog over families (first shown: firstIndex) on the lead, with
// the program's keys and the reviews' own moves, read-only when locked. After OK the change record of its edits
// (ReviewChanges); nothing after Cancel or when there is nothing to show.
std::optional<Editing::CChangedDataDetails>
ReviewFamilies(const Velt::Core::CShortCutKeys* programKeys, std::vector<CBeatsFamily*> families,
               Sordel::CQTAnalysisOptions options, bool stAnalysis, int firstIndex, const CLeadID& lead, bool locked,
               const std::function<std::string(int position)>& groupOf, Velt::Platform::CWnd* parent = nullptr);

} // namespace Velt::BeatByBeat
