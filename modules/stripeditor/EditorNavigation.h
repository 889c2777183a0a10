#pragma once
// Where the strip editor is in the recording and what it steps through, without any window: the window shown (its
// ECG page read from the recording, the centre sample, page and line steps, bringing an annotation into view) and
// the two kinds of items (the entries of the page's selection, and the annotations of the window in time order).
// Positions of the ECG page's annotations count from the window start; the selection, the two current items and the
// recording hold recording positions. The current items are never shifted: any change of an annotation's position
// makes the recording index its annotations again before the next window is read, which a step must not pay for.

#include "model/Holter.h"
#include "model/editing/EditingServices.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Velt::StripEditor {

using Velt::Editing::Position;

// The annotation that stands for "no annotation" (custom mode 15 with a fixed GUID label).
const CECGAnnotation& NoAnnotation();
bool IsNoAnnotation(const CECGAnnotation& annotation);

// Adds the recording's protocol to its page's first annotation set, after the annotations copied from the
// recording: each time-point window and analysis window that overlaps the page as a time period labelled with its
// first text, each protocol event inside it as a time period of no length. Positions count from the page's start.
void AddProtocolToPage(const CHolterBase& recording, CHolterECG& page);

class CEditorNavigation {
public:
    CEditorNavigation();

    // A new recording (or none): the page is dropped; the window is not read yet.
    void SetRecording(CHolter* recording);
    CHolter* Recording() const { return m_pRecording; }
    CHolterECG* Page() const { return m_pPage.get(); }
    const CHolterECGPtr& PagePtr() const { return m_pPage; }
    void DropPage() { m_pPage.reset(); }
    // The first sample of the page shown (0 without one).
    unsigned WindowStart() const { return m_pPage ? m_pPage->GetStartSample() : 0; }

    // ---- the window ----
    void SetPageSeconds(float seconds) { m_fPageSeconds = seconds; }
    float PageSeconds() const { return m_fPageSeconds; }
    // Page seconds times the sample rate, rounded; 0 without a recording.
    int GetPageSamples() const;
    // Samples from the window start to the centre position; half a page unless the page's layout says otherwise.
    int GetHalfPageSamples() const;
    void SetHalfPageRule(std::function<int(int pageSamples, unsigned rate)> rule) { m_HalfPage = std::move(rule); }
    double CentreSample() const { return m_dCentreSample; }

    // Reads the window from start (clamped to the recording); false when nothing moved or nothing could be read
    // (the page is then dropped). The centre sample follows; with announce the announcer is told it.
    bool SetWindowStart(double start, bool announce);
    bool NextPage() { return SetWindowStart(double(WindowStart()) + GetPageSamples(), true); }
    bool PreviousPage() { return SetWindowStart(double(WindowStart()) - GetPageSamples(), true); }
    bool NextLine() { return SetWindowStart(double(WindowStart()) + GetPageSamples() / 10, true); }
    bool PreviousLine() { return SetWindowStart(double(WindowStart()) - GetPageSamples() / 10, true); }
    // Places the window again around the centre sample (at least half a page in).
    bool RecentreWindow(bool announce);
    // Reads the window again where it is (after the display modifiers or the leads changed).
    bool ReloadWindow(bool announce) { return SetWindowStart(WindowStart(), announce); }
    // Brings an annotation (recording positions) into view; false without a recording or a page.
    bool GoToAnnotation(const CECGAnnotation& annotation);
    // Always centre the current item, even when it is already in view.
    bool m_bCenterCurrentBeat = false;
    // Told the centre sample of every announced move.
    std::function<void(double)> m_Announce;

    // Copies the recording's annotations of the window into the page again (after an edit), with the protocol's
    // time windows and events that fall in it.
    void RefreshAnnotations();
    // The recording's node of an annotation of the page (page positions); false when it is not shown.
    bool FindAnnotationPosition(const CECGAnnotation& shown, Position& position) const;
    // The page's own copy of a recording annotation (its top-level index in the page), or null when not shown.
    CECGAnnotation* FindShown(const CECGAnnotation* annotation, std::size_t* index = nullptr) const;

    // ---- the selection ----
    void ResetSelection();
    void SetSelection(std::vector<CECGAnnotationPtr> selection, std::string label);
    const std::vector<CECGAnnotationPtr>& Selection() const { return m_Selection; }
    int SelectionIndex() const { return m_iSelectionIndex; }
    void SetSelectionIndex(int index) { m_iSelectionIndex = index; }
    bool SelectionItemDeleted() const { return m_bSelectionItemDeleted; }
    void SetSelectionItemDeleted(bool deleted) { m_bSelectionItemDeleted = deleted; }
    const std::string& SelectionLabel() const { return m_sSelectionLabel; }
    void SetSelectionLabel(std::string label) { m_sSelectionLabel = std::move(label); }
    // The entries whose annotation equals one of these (recording positions) leave the selection; the index keeps
    // pointing at the same entry, or at the one that took the place of a removed current entry.
    void RemoveFromSelection(const std::vector<CECGAnnotation>& removed);
    // "<label> ( i of n )" for a valid index, else empty.
    std::string NavigationText() const;

    // The current item of the selection and the current item in time (recording positions); null when unset.
    const CECGAnnotation* FirstSelected() const { return m_FirstSelected ? &*m_FirstSelected : nullptr; }
    const CECGAnnotation* SecondSelected() const { return m_SecondSelected ? &*m_SecondSelected : nullptr; }
    // Replaced by copying: assigning to an annotation counts as a change of position, after which the recording
    // indexes its annotations again before the next window is read.
    void SetFirstSelected(const CECGAnnotation* annotation) { Replace(m_FirstSelected, annotation); }
    void SetSecondSelected(const CECGAnnotation* annotation) { Replace(m_SecondSelected, annotation); }

    // ---- stepping ----
    // viewSelection: what the view has selected (page positions): the reference of a step in time.
    bool NextItem(bool inTime, const std::vector<CECGAnnotation*>& viewSelection);
    bool PreviousItem(bool inTime, const std::vector<CECGAnnotation*>& viewSelection);
    // The index in the page's top level of the reference (at offset samples before its page position: 0 for an
    // annotation of the page, the window start for one of the recording), or of the annotation next to it in time;
    // false when none.
    bool FindItemPosition(const CECGAnnotation* reference, double offset, bool forward,
                          const std::vector<CECGAnnotation*>& viewSelection, std::size_t& position) const;
    // Makes an entry of the selection (recording positions) the current item; false when it is none.
    bool MakeCurrentItem(const CECGAnnotation& annotation);

private:
    static void Replace(std::optional<CECGAnnotation>& item, const CECGAnnotation* annotation) {
        if (annotation)
            item.emplace(*annotation);
        else
            item.reset();
    }
    void ShowEntry();
    const CECGAnnotation* StepReference(bool forward, const std::vector<CECGAnnotation*>& viewSelection,
                                        double& offset) const;
    // The recording's copy of the page's top-level annotation at an index.
    CECGAnnotation SourceOf(std::size_t index) const;
    bool NextInTime(const std::vector<CECGAnnotation*>& viewSelection);
    bool PreviousInTime(const std::vector<CECGAnnotation*>& viewSelection);

    CHolter* m_pRecording = nullptr;
    CHolterECGPtr m_pPage;
    float m_fPageSeconds = 10.0f;
    double m_dCentreSample = 0;
    std::function<int(int, unsigned)> m_HalfPage;
    std::vector<CECGAnnotationPtr> m_Selection;
    int m_iSelectionIndex = -1;
    bool m_bSelectionItemDeleted = false;
    std::string m_sSelectionLabel;
    std::optional<CECGAnnotation> m_FirstSelected;
    std::optional<CECGAnnotation> m_SecondSelected;
};

} // namespace Velt::StripEditor
