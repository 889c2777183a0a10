#pragma once
// The strip editor's ECG view: the viewer's ECG view with the page's overlays (current-position marker, events under
// review, the Ctrl multi-selection), a hit region for every shown annotation (hover, drag selection, tooltips) and
// the editing menus of a left-button release (the selection menu) and a right-button release (the point menu). The
// view never edits the recording's beats itself: every request leaves as one of its signals, which the page binds to
// its command handlers. Only detailed-analysis segments are added here, after the segment dialog. Positions of the
// shown annotations are samples from the window start; onsets, offsets and report strips are recording samples.

#include "graphics/viewer/ECGView.h"
#include "model/editing/DataEditingOptions.h"
#include "modules/stripeditor/AnnotationHighlighter.h"
#include "modules/stripeditor/StripEditing.h"
#include "modules/stripeditor/StripGeometry.h"
#include "vcore/ShortCutKeys.h"

#include <boost/signals2/signal.hpp>

#include <string>
#include <utility>
#include <vector>

namespace Velt {
class CHolter;
}

namespace Velt::StripEditor {

using AnnotationSpecification::ANNOTATION_TYPE;

class CEditableECGView : public Graphics::CECGView {
public:
    using LabelTypes = std::vector<std::pair<ANNOTATION_TYPE, bool>>;

    // Menu command ids.
    enum : unsigned {
        ID_ADD_RHYTHM = 3278, // + index in the rhythm list; + 21 + index for the AV blocks
        ID_ADD_NOISE = 3378,
        ID_ADD_BEAT = 3379, // + beat type index
        ID_RELABEL = 3479,  // + beat type index
        ID_CANCEL = 3580,
        ID_ADJUST_BEAT = 3581,
        ID_SELECT_TEMPLATE = 3582,
        ID_STRIP_FOR_REPORT = 3583,
        ID_CENTER = 3584,
        ID_INVERT_LEAD = 3585,
        ID_RESIZE_RHYTHM = 3586, // + candidate
        ID_NOISE_TO_END = 3677,
        ID_NOISE_FROM_START = 3678,
        ID_GO_TO_BEGINNING = 3679, // + position in the selection
        ID_GO_TO_END = 3697,       // + position in the selection
        ID_ONSET = 3707,           // offset when an onset is pending, else + rhythm index
        ID_RESET_ONSET = 3708,
        ID_NOISE_ONSET = 3728,
        ID_AV_ONSET = 3729, // + AV index
        ID_RENAME = 3747,   // + renamable index
        ID_CREATE_SEGMENT = 3827,
        ID_SEGMENT_ONSET = 3828,
        ID_SEGMENT_OFFSET = 3829,
        ID_RESET_SEGMENT = 3830,
        ID_DELETE = 3877,
        ID_DELETE_ONE = 3878, // + position in the selection
    };

    CEditableECGView(Graphics::CECGViewOptions& options, const LabelTypes* labelTypes,
                     const std::vector<ANNOTATION_TYPE>* beatTypes);
    ~CEditableECGView() override;

    // The sixteen editing requests.
    boost::signals2::signal<void(ANNOTATION_TYPE, bool)> m_sigChangeBeatsType;
    boost::signals2::signal<void(int)> m_sigDeleteAnnotations;
    boost::signals2::signal<void(ANNOTATION_TYPE)> m_sigAddRhythm;
    boost::signals2::signal<void(ANNOTATION_TYPE, Velt::Platform::CPoint)> m_sigAddBeat;
    boost::signals2::signal<void()> m_sigAdjustBeat;
    boost::signals2::signal<void()> m_sigAddNoiseRegion;
    boost::signals2::signal<void(Velt::Platform::CPoint, bool)> m_sigAddNoiseToEdge;
    boost::signals2::signal<void()> m_sigSelectRelatedTemplate;
    boost::signals2::signal<void(double)> m_sigSelectStripForReport;
    boost::signals2::signal<void(Velt::Platform::CPoint)> m_sigCenterPoint;
    boost::signals2::signal<void(int)> m_sigInvertLead;
    boost::signals2::signal<void(CECGAnnotation*, bool)> m_sigGoToAnnotationEdge;
    boost::signals2::signal<void(CECGAnnotation*)> m_sigResizeRhythm;
    boost::signals2::signal<void(ANNOTATION_TYPE, double, double)> m_sigAddRhythmFromOnset;
    boost::signals2::signal<void(double, double)> m_sigAddNoiseFromOnset;
    boost::signals2::signal<void(std::vector<CECGAnnotation*>, ANNOTATION_TYPE)> m_sigRenameRhythms;

    // What the page tells the view.
    void SetEditingLocked(bool locked);
    bool IsEditingLocked() const { return m_bEditingLocked; }
    void SetReportPresent(bool present) { m_bReportPresent = present; }
    // Whether strips of the recording may be exported (the record-export module says so for each recording).
    void SetExportAllowed(bool allowed) { m_bExportAllowed = allowed; }
    bool ExportAllowed() const { return m_bExportAllowed; }
    const Velt::Core::CShortCutKeys* ShortCutKeys() const { return m_pShortCutKeys; }
    void SetCurrentEvent(CECGAnnotation* event) { m_pCurrentEvent = event; }
    void SetFocusAnnotation(CECGAnnotation* annotation) { m_pFocusAnnotation = annotation; }
    void SetRecording(CHolter* recording) { m_pRecording = recording; }
    void SetWindow(double firstSample, boost::posix_time::ptime startTime) {
        m_dWindowStart = firstSample;
        m_WindowStartTime = startTime;
    }
    void SetReviewMode(bool reviewMode, bool reviewingBeats) {
        m_bReviewMode = reviewMode;
        m_bReviewingBeats = reviewingBeats;
    }
    void SetMarkerPosition(double position) { m_dMarkerPosition = position; }
    void SetOverlayAnnotations(std::vector<CECGAnnotation> overlays) { m_Overlays = std::move(overlays); }
    void SetSegmentsAvailable(bool available) { m_bSegmentsAvailable = available; }
    // The program's shortcut table, whose keys the menus show next to their entries; null shows none.
    void SetShortCutKeys(const Velt::Core::CShortCutKeys* keys) { m_pShortCutKeys = keys; }
    // The named "AnnotationEditingOptions" and "DataEditingOptions"; null leaves the rules at their defaults.
    void SetEditingRules(const AnnotationRights* rights, const Editing::CDataEditingOptions* options) {
        m_pRights = rights;
        m_pEditingOptions = options;
    }
    // What the page knows of the recording's status.
    void SetAnalysisState(bool beatDetectionRun, bool multidayDone) {
        m_bBeatDetectionRun = beatDetectionRun;
        m_bMultidayDone = multidayDone;
    }

    // What the keys and the menus act on: the list of the menu being answered; else the Ctrl multi-selection; else
    // what a click or a drag selected; else the highlighted annotations. True when not empty.
    bool GetSelectedAnnotations(std::vector<CECGAnnotation*>& selection) const;
    // Empties the multi-selection and the clicked selection (kept with keepClicked: an edit or a move of the window
    // leaves the annotations the user picked selected wherever they are shown).
    void ClearSelection(bool forgetOnset, bool keepClicked = false);
    // The shown annotations a click or a drag selected that are still shown.
    std::vector<CECGAnnotation*> ClickedSelection() const;
    // A point with a coordinate -1 means the cursor position. True when the position is 0 or more.
    bool GetSamplePositionAt(double& position, Velt::Platform::CPoint point) const;
    int GetMarkRect(double position, bool beatBox, Velt::Platform::CRect& rect) const {
        return m_Geometry.GetMarkRect(position, beatBox, rect);
    }
    std::vector<Velt::Platform::CRect> GetAnnotationRects(const CECGAnnotation& annotation) const {
        return m_Geometry.GetAnnotationRects(annotation);
    }
    bool HitTestLeadLabel(Velt::Platform::CPoint point, int& lead) const;
    // The tooltip of the highlighted annotations (empty when the mouse did not move).
    std::string GetToolTipText() const;
    // Forgets the tooltip areas; with create, the tooltip is on (also for an inactive window) and areas are added at
    // the next paint; without, no tooltip is shown.
    void RecreateToolTip(bool create);
    // What the tooltip shows for a point: the text when the point lies in an annotation's area, else empty. The
    // areas are the beats' boxes, then what the noise regions, rhythms, alarms and measured values add to them.
    std::string ToolTipAt(Velt::Platform::CPoint point, Velt::Platform::CRect* area = nullptr);
    // The last text handed to the tooltip.
    const std::string& LastToolTip() const { return m_strToolTip; }
    // Shades the interval's rectangles (recording samples less the window start) on the window.
    void FlashInterval(double start, double end);

    const CStripGeometry& Geometry() const { return m_Geometry; }
    // The RR labels of the last paint, and whether they were drawn (not when the page is too long or they crowd).
    const std::vector<CIntervalLabel>& IntervalLabels() const { return m_IntervalLabels; }
    bool IntervalLabelsShown() const { return m_bIntervalLabelsShown; }
    CAnnotationHighlighter& Highlighter() { return m_Highlighter; }
    const std::vector<std::pair<CECGAnnotation, CECGAnnotation*>>& MultiSelection() const { return m_MultiSelection; }
    double PendingOnset() const { return m_dPendingOnset; }
    const CAnnotationID& PendingOnsetId() const { return m_PendingOnsetId; }
    double SegmentOnset() const { return m_dSegmentOnset; }
    // The selection menu's information lines for a selection.
    std::vector<std::string> GetSelectionInfo(const std::vector<CECGAnnotation*>& selection) const;

    void OnInitialUpdate() override;
    void InvalidateFromChange(Graphics::CHANGE_TYPE) override {}
    void OnRButtonUp(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
    // The shown window (first sample and time), the highlighted and multi-selected annotations, a pending onset.
    void ProbeState(Velt::Platform::ProbeValues& values) const override;

    // The menus, built for a selection (for tests and the page's shortcut keys).
    void BuildSelectionMenu(Velt::Platform::CMenu& menu, const std::vector<CECGAnnotation*>& selection,
                            Velt::Platform::CPoint point, std::vector<CECGAnnotation*>& candidates,
                            Velt::Platform::CMenu& rhythms, Velt::Platform::CMenu& avBlocks,
                            Velt::Platform::CMenu& relabel);

protected:
    void OnDraw(Velt::Platform::CDC* dc) override;
    void OnMouseMove(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
    void OnLButtonDown(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
    void OnLButtonUp(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
    // The tooltip request of the window (the mouse rested on it).
    bool PreTranslateEvent(QEvent* event) override;

private:
    bool ReviewingEvents() const { return m_bReviewMode && !m_bReviewingBeats; }
    bool CaliperMode() const { return m_Options.CaliperFlags != 0; }
    void RebuildHitRegions();
    void DrawOutline(Velt::Platform::CDC* dc, const std::vector<Velt::Platform::CRect>& rects,
                     Velt::Platform::COLORREF colour, int width);
    void PruneMultiSelection();
    void DrawIntervalLabels(Velt::Platform::CDC* dc);
    void OpenSelectionMenu(Velt::Platform::CPoint point, const std::vector<CECGAnnotation*>& selection);
    void OpenPointMenu(Velt::Platform::CPoint point);
    // The entries both menus end with: go to the edges of what lies outside the window, the report strip, centring.
    void AppendClosingEntries(Velt::Platform::CMenu& menu, const std::vector<CECGAnnotation*>& selection,
                              Velt::Platform::CPoint point);
    // Runs a closing entry; false when the id is none of them.
    bool RunClosingEntry(Velt::Platform::UINT id, Velt::Platform::CPoint point,
                         const std::vector<CECGAnnotation*>& selection);
    // What a click or a drag selected becomes the clicked selection (kept in recording samples).
    void SetClickedSelection(const std::vector<CECGAnnotation*>& selection);
    bool CanEdit(const CECGAnnotation& annotation, bool erase) const;
    // "N: Normal" with the key of its relabel feature.
    std::string RelabelText(ANNOTATION_TYPE type) const;
    double WindowSamples() const;
    // The recording sample under the point; "Invalid point!" and false when there is none.
    bool RecordingSampleAt(Velt::Platform::CPoint point, double& sample);
    void SetSegmentOffset(double offset);
    Velt::Platform::UINT Track(Velt::Platform::CMenu& menu, Velt::Platform::CPoint point, int lift);

    CAnnotationHighlighter m_Highlighter;
    CStripGeometry m_Geometry;
    const std::vector<ANNOTATION_TYPE>* m_pBeatTypes = nullptr;
    const LabelTypes* m_pLabelTypes = nullptr;
    const AnnotationRights* m_pRights = nullptr;
    const Editing::CDataEditingOptions* m_pEditingOptions = nullptr;
    bool m_bDragging = false;
    bool m_bClickPending = false;
    bool m_bMenuDismissed = false;
    bool m_bEditingLocked = false;
    bool m_bReportPresent = false;
    bool m_bExportAllowed = false;
    bool m_bMouseMoved = true;
    bool m_bReviewingBeats = false;
    bool m_bReviewMode = false;
    bool m_bSegmentsAvailable = false;
    bool m_bBeatDetectionRun = false;
    bool m_bMultidayDone = false;
    CECGAnnotation* m_pCurrentEvent = nullptr;
    CECGAnnotation* m_pFocusAnnotation = nullptr;
    double m_dMarkerPosition = -1;
    double m_dWindowStart = 0;
    boost::posix_time::ptime m_WindowStartTime;
    Velt::Platform::CPoint m_ptLastMouse{-1, -1};
    std::vector<std::pair<CECGAnnotation, CECGAnnotation*>> m_MultiSelection;
    // What the last click or drag selected, moved to recording samples; found again among the shown annotations by
    // mode and position, so that a relabelled beat stays selected.
    std::vector<CECGAnnotation> m_ClickedSelection;
    // The list a menu shows while its choice runs.
    const std::vector<CECGAnnotation*>* m_pMenuList = nullptr;
    Velt::Platform::CPoint m_ptPressed{-1, -1};
    std::vector<CECGAnnotation> m_Overlays;
    double m_dPendingOnset = -1;
    CAnnotationID m_PendingOnsetId;
    double m_dSegmentOnset = -1;
    CHolter* m_pRecording = nullptr;
    const Velt::Core::CShortCutKeys* m_pShortCutKeys = nullptr;
    bool m_bToolTip = false;
    std::vector<Velt::Platform::CRect> m_ToolTipAreas;
    std::string m_strToolTip;
    std::vector<CIntervalLabel> m_IntervalLabels;
    bool m_bIntervalLabelsShown = false;
    int m_iIntervalLineHeight = 1;
};

// The rhythm types offered for adding, the AV blocks, and the rhythms that can be shortened or widened.
const std::vector<ANNOTATION_TYPE>& AddableRhythms();
const std::vector<ANNOTATION_TYPE>& AVBlocks();
const std::vector<ANNOTATION_TYPE>& ResizableRhythms();
const std::vector<ANNOTATION_TYPE>& RenamableRhythms();

} // namespace Velt::StripEditor
