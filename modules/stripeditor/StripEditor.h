#pragma once
// "Strip Editor": the page in which the user scrolls the open recording strip by strip in the editable ECG view,
// steps through a selection of annotations or through the annotations of the window, and edits beats, noise regions
// and rhythms from the view's menus and from shortcut keys. Every edit is one editing step whose change record goes
// to all modules (data id 5); every announced move of the window tells the others its centre sample (data id 9).
// The page is a module of its own; it also brings the "Strip Editor" command of the menu "Options".

#include "framework/CommandModule.h"
#include "framework/GraphicModule.h"
#include "framework/ItemToPrint.h"
#include "framework/SharedObjects.h"
#include "graphics/holterreport/HolterReportTranslationTable.h"
#include "graphics/options/ECGViewOptions.h"
#include "graphics/viewer/ECGContainerWnd.h"
#include "modules/stripeditor/AutomaticStripOptionsModule.h"
#include "modules/stripeditor/AutomaticStrips.h"
#include "modules/stripeditor/EditableECGView.h"
#include "modules/stripeditor/EditorNavigation.h"
#include "modules/stripeditor/StripsForPrinting.h"
#include "platform/ui/Controls.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velt::Core {
class CShortCutKeys;
}

namespace Velt::StripEditor {

class CStripEditor;

// A small picture with a sign on it (a character or two of DejaVu Sans), for the page's own buttons.
Graphics::HICON SignIcon(const char* sign);

// "Strip Editor" of the menu "Options": the page's settings dialog.
class CStripEditorOptionsModule : public Velt::Framework::CCommandModule {
public:
    CStripEditorOptionsModule();
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned int, boost::any&) override {}
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void Execute() override;
    void UpdateUI(Velt::Framework::CCmdUI* pCmdUI) override;
    void SetPage(CStripEditor* page) { m_pPage = page; }

private:
    CStripEditor* m_pPage = nullptr;
};

class CStripEditor : public Velt::Framework::CGraphicModule {
public:
    enum : unsigned {
        IDC_CONTAINER = 6002,
        IDC_TIME_SCROLL = 6015,
        IDC_GOTO = 19010,
        IDC_PREVIOUS_PAGE = 19011,
        IDC_NEXT_PAGE = 19012,
        IDC_ROUND_TO_SECOND = 19018,
    };
    static constexpr const char* kModuleName = "Strip Editor";
    static constexpr const char* kViewerTitle = "Continuous ECG Viewer";

    CStripEditor();
    ~CStripEditor() override;

    // ---- the module ----
    void OnRegister() override;
    // The program is going away: the recording goes with it, so nothing of it is kept or drawn later.
    void OnUnregister() override;
    void ReceiveData(const char* sender, unsigned int id, boost::any& data) override;
    void ProvideData(const char* requester, unsigned int id, boost::any& data) override;
    Velt::Framework::CMultiCommandModule* GetMultiCommandModule() override { return &m_Commands; }

    // ---- the window ----
    bool OnInitDialog() override;
    void OnSetActive() override;
    void OnSize(Velt::Platform::UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnDestroy() override;
    void OnHScroll(Velt::Platform::UINT code, Velt::Platform::UINT pos, Velt::Platform::CWnd* bar) override;
    // Lays the page out and shows the window's ECG (full: the layout may have changed as well).
    void Display(bool full);
    // A full redraw once the message being handled has reached every module.
    void DisplayLater();
    void DisplayWhenIdle(unsigned generation);
    // The view draws no page any more and the page it drew is released.
    void ForgetShownPage();
    // The page is the active tab of a shown window (shortcut features run only then).
    bool IsPageActive() const;

    // ---- shortcut features ----
    void OnShortcut(const std::string& feature);
    void OnBeatShortcut(const std::string& feature);

    // ---- beat editing ----
    void RelabelSelectedBeats(ANNOTATION_TYPE type, bool fromKeyboard);
    void DeleteSelectedItems(int index);
    void AddBeatAt(ANNOTATION_TYPE type, Velt::Platform::CPoint point);
    void AdjustBeatDetectionPoint();
    void SelectRelatedTemplate();
    bool GetSelectedBeatsRange(CECGAnnotation& first, CECGAnnotation& last) const;
    void RefreshAfterEdit();

    // ---- noise regions and rhythms ----
    void AddNoiseRegionOnSelectedBeats();
    void AddNoiseRegionToEdge(Velt::Platform::CPoint point, bool fromBeginning);
    void AddNoiseRegionBetween(double start, double end);
    void AddRhythmOnSelectedBeats(ANNOTATION_TYPE type);
    void AddRhythmBetween(ANNOTATION_TYPE type, double start, double end);
    void ReshapeRhythm(CECGAnnotation* rhythm);
    void RelabelRhythms(const std::vector<CECGAnnotation*>& rhythms, ANNOTATION_TYPE type);

    // ---- navigation ----
    bool MoveToItem(bool forward, bool inTime, bool redisplay);
    // announce: the navigation text is sent (data id 7).
    bool MakeCurrentItem(const CECGAnnotation& annotation, bool announce);
    void GoToFirstInSelection();
    void GoToLastInSelection();
    void CenterSelectedItem();
    // Sends the navigation text with the current entry (data id 7) when the index is valid.
    void UpdateNavigationLabel(bool send);
    // Empties the selection and tells the other pages (an empty list, data id 8).
    void ResetCurrentSelection(bool redraw = true);
    void OnGoTo();
    void OnRoundToWholeSecond();
    void OnPreviousPage();
    void OnNextPage();
    // The window start with the fraction of a second dropped.
    int GetRoundedStartSample() const;
    // The time text of a scroll position: "D<n> " before the time past the first day.
    std::string FormatTrackTime(double position) const;
    // The sample at the centre position counted from the window start.
    int GetHalfPageSamples(int pageSamples, unsigned rate) const;

    // ---- display modes ----
    void OnEditSettings();
    void ToggleHideRhythms();
    void ToggleReviewMode();
    void ToggleMimicTemplateLayout();
    void ToggleLeadInversion(int lead);
    void ApplySharedDisplayOptions();
    void ApplyAnnotationOptions();
    void HideRhythmsAndInfo(Velt::Graphics::CAnnModesOptions& own);
    void OnViewOptionsChanged(Velt::Graphics::CHANGE_TYPE change);

    // ---- strips for printing and the report's strip pages (StripEditorStrips.cpp) ----
    bool ComputeStripForSpan(double start, double end, CStripToPrint& strip, bool warn);
    bool ComputeStripForAnnotations(const std::vector<const CECGAnnotation*>& annotations, CStripToPrint& strip,
                                    bool warn, double central);
    // The view's selection (and the clicked recording position) becomes a strip for the report.
    void SelectStripForPrinting(double position);
    void ChangeStripLength(int seconds, CStripToPrint& strip);
    void OnViewSelectedStrips();
    void ShowStrip(const CStripToPrint& strip);
    void LoadSelectedStrips();
    void PublishPrintStrips();
    // Moves the window by a number of samples (kept inside the recording) and shows it.
    void MoveStrip(double samples);
    // A wheel turn over the view (its key flags and delta).
    void OnViewWheel(unsigned flags, short delta);
    // Chooses the automatic strips again from the recording as it stands.
    void RebuildAutomaticStrips();
    // Rebuilds them when the recording's choice is no longer the one they were made from; otherwise they stay as
    // the strips dialog left them.
    void RefreshAutomaticStrips();
    bool IsMultidayAnalysisDone();
    StripList& SelectedStrips() { return m_SelectedStrips; }
    StripList& AutomaticStrips() { return m_AutomaticStrips; }
    const StripReportPlan& ReportPlan(int kind) { return m_ReportPlans[kind]; }
    const Velt::Core::CTranslationTable& Captions() const { return m_TranslationTable; }
    CAutomaticStripOptionsModule& AutomaticStripOptions() { return m_AutomaticStripsModule; }
    std::string OptionsFilePath() const;
    void ReadOptionsFile();
    // Reads the settings file and takes the shared display options, once: when the page is registered, or when its
    // window is made for a page that never was.
    void LoadSettings();
    void SaveOptions();

    // ---- state, for the page's own use and for tests ----
    CEditorNavigation& Navigation() { return m_Navigation; }
    CEditableECGView& View() { return *m_pView; }
    Velt::Graphics::CECGContainerWnd& Container() { return *m_pContainer; }
    Velt::Graphics::CECGViewOptions& ViewOptions() { return m_ViewOptions; }
    Velt::Graphics::CECGDrawOptions& OverviewOptions() { return m_OverviewOptions; }
    Velt::Platform::CScrollBar& TimeScroll() { return m_TimeScroll; }
    // The window's marker in the context view (client pixels) and the context view's pixels per sample.
    const Velt::Platform::CRect& OverviewMarker() const { return m_OverviewMarker; }
    double OverviewScale() const { return m_dOverviewScale; }
    // The stretch of the recording the context view shows, copied with its annotations at the last full display.
    const CHolterECGPtr& Overview() const { return m_pOverview; }
    const CEditableECGView::LabelTypes& InfoToDisplay() const { return m_OrigInfoToDisplay; }
    bool IsBeatEditingLocked();
    // Tells the view what the recording's status allows its point menu: adding beats, marking segments.
    void UpdateAnalysisState();
    bool IsRecordConfirmed();
    bool m_bCenterCurrentBeat = false;
    bool m_bDisplayOverviewView = true;
    bool m_bReviewMeasuresMode = false;
    bool m_bMimicTemplateLayout = false;
    bool m_bRhythmAnnotationsHidden = false;
    bool m_bReviewShown = false;

private:
    std::vector<SStripCandidate> AutomaticStripCandidates();
    void MakeAutomaticStrips(std::vector<SStripCandidate> candidates);
    // The strips' part of the page's messages: before the page's own handling (true: nothing else to do), after it,
    // the report's requests, the shortcut features and the toolbar button.
    bool ReceiveStripData(const char* sender, unsigned int id, boost::any& data);
    void AfterStripData(const char* sender, unsigned int id);
    void ProvideStripData(unsigned int id, boost::any& data);
    bool OnStripShortcut(const std::string& feature);
    void DrawStripReportPage(Velt::Framework::CItemToPrint& item);
    void CountStripReportPages(Velt::Framework::CItemToPrint& item);
    SStripFrame StripFrame() const;

    // Sends with the outbound communication switched on for the send. Every other send of the page is muted while
    // the page handles a message, so that what other modules tell it is not said back to them.
    // One editing step: the operation on a context made with the shared editing options (with another rhythm
    // erasing mode when one is given); its record goes to all modules when it changed something.
    bool EditingStep(const std::function<bool(CDataEditing&)>& operation, int rhythmErasing = -1);
    template <class T> T* Shared(const Velt::Framework::CSharedKey<T*>& key);
    bool SelectedAnnotations(std::vector<CECGAnnotation*>& selection) const;
    void SetWindowAndShow(double start, bool announce);
    void ClearViewSelection(bool forgetOnset, bool keepClicked = false);
    void LayOut();
    void CreateBottomRow();
    void AddToolbarButtons();
    void ConnectView();
    void NewRecording(CHolter* recording);
    void EditedData(const char* sender, const Velt::Editing::CChangedDataDetails* changes, bool signalChanged);
    void UpdateSelectedAnnotationsOfView();
    // The current items that were before an edit become what the edit made of them.
    void FollowCurrentItems(const CECGAnnotation& before, const CECGAnnotation& after);
    void ApplyMimicTemplateLayout();
    void FitOverviewLeads();
    void DrawOverview(Velt::Platform::CDC& dc);
    Velt::Platform::CRect EcgArea() const;

    Velt::Graphics::CECGViewOptions m_ViewOptions;
    Velt::Graphics::CECGViewOptions m_SavedViewOptions;
    Velt::Graphics::CECGDrawOptions m_OverviewOptions;
    Velt::Graphics::CChangeListenerConnection m_Listener;
    CEditableECGView::LabelTypes m_InfoToDisplay;
    CEditableECGView::LabelTypes m_OrigInfoToDisplay;
    std::vector<ANNOTATION_TYPE> m_BeatTypes;
    std::unique_ptr<CEditableECGView> m_pView;
    std::unique_ptr<Velt::Graphics::CECGContainerWnd> m_pContainer;
    CEditorNavigation m_Navigation;
    CHolter* m_pRecording = nullptr;
    Velt::Core::CShortCutKeys* m_pShortCutKeys = nullptr;
    std::string m_sConfigurationPath;
    bool m_bPageActive = false;
    bool m_bSelectionAllBeats = true;
    bool m_bReviewModeCopy = false;
    bool m_bMimicApplied = false;
    bool m_bDisplayEnabled = true;
    bool m_bOptionsEcho = false;
    bool m_bReportPresent = false;
    float m_fTemplateMimicSeconds = -1.0f;
    float m_fTemplateMimicMVolts = -1.0f;
    double m_dScrollScale = 1.0;
    Velt::Platform::CFont m_PageFont;
    Velt::Platform::CScrollBar m_TimeScroll;
    Velt::Platform::CButton m_RoundButton;
    Velt::Platform::CButton m_GoToButton;
    Velt::Platform::CButton m_PreviousButton;
    Velt::Platform::CButton m_NextButton;
    std::vector<boost::signals2::scoped_connection> m_ViewConnections;
    CHolterECGPtr m_pOverview;
    CHolterECGPtr m_pDisplayedPage;
    bool m_bDisplayPending = false;
    bool m_bSettingsLoaded = false;
    // Counts the recordings the page was given and let go of: a redraw asked for an earlier one is dropped.
    unsigned m_nDisplayGeneration = 0;
    Velt::Platform::CRect m_OverviewMarker;
    double m_dOverviewScale = 0;
    bool m_bDragging = false;
    Velt::Platform::CPoint m_DragOrigin;
    CStripEditorOptionsModule m_OptionsModule;
    CAutomaticStripOptionsModule m_AutomaticStripsModule;
    StripList m_SelectedStrips;
    StripList m_AutomaticStrips;
    // What the automatic strips were made from: the recording's choice, and the selected strips left out of them.
    std::vector<SStripCandidate> m_AutomaticCandidates;
    StripList m_AutomaticBesideSelected;
    std::map<int, StripReportPlan> m_ReportPlans;
    Velt::Graphics::CHolterReportTranslationTable m_TranslationTable;
    Velt::Framework::CMultiCommandModule m_Commands;

protected:
    void OnLButtonDown(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
    void OnLButtonUp(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
    void OnMouseMove(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
};

} // namespace Velt::StripEditor
