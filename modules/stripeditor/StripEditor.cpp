/*
 * Shows a window of a recording as an ECG strip, moves it through time and turns what the user
 * marks into edits. Messages, shortcuts, toolbar clicks and view signals change the state in
 * m_Navigation (window, selection, current items), and Display then passes that state to the view.
 * Edits run through EditingStep, which tells the other modules, and are followed by
 * RefreshAfterEdit. The view counts samples from the start of its window and the recording from
 * its own start, so positions are shifted by WindowStart between the two.
 */
#include "modules/stripeditor/StripEditor.h"

#include "graphics/controls/GraphicsIcons.h"
#include "modules/stripeditor/DlgBeatEditing.h"
#include "modules/stripeditor/DlgSQEOptions.h"
#include "modules/stripeditor/StripCaptions.h"

#include "analysis/VeltBeatDetectorOptions.h"
#include "framework/AnnotationSelection.h"
#include "framework/DataIds.h"
#include "graphics/dialogs/ProgressDialog.h"
#include "graphics/optionpages/DlgDemogEditDate.h"
#include "graphics/report/DrawingPrimitives.h"
#include "graphics/viewer/ECGDrawing.h"
#include "graphics/viewer/LeadLayout.h"
#include "model/LeadInversion.h"
#include "model/editing/HolterStatus.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/PaintDC.h"
#include "vcore/ShortCutKeys.h"
#include "vcore/VeltColorref.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

namespace Velt::StripEditor {

using namespace Velt::Platform;
using namespace Velt::Framework::DataIds;
using namespace Velt::AnnotationSpecification;
namespace Names = Velt::Framework::ModuleNames;
namespace Keys = Velt::Framework::SharedObjects;
using Velt::Framework::ALL_MODULES;
using Velt::Framework::CAnnotationActive;
using Velt::Framework::CAnnotationsVector;

namespace {

constexpr const char* kNoEcg = "No ECG loaded";
// Rhythm erasing modes of an editing step: a rhythm taken away leaves its beats as they are, or (for supraventricular
// and ventricular runs) gives them back the normal label. Reshaping keeps the beats: it puts the rhythm back at once
// over the same beats, which relabelling them would have turned normal.
constexpr int kKeepBeats = 0;
constexpr int kRelabelBeatsOfRemovedRuns = 2;
// LayOut starts the bottom row's buttons after this width and OnPaint draws the mode text inside
// it, so both must use the same value.
constexpr int kModeBoxWidth = 275;

// The name comes back as plain text in OnShortcut and is compared there letter by letter,
// including spellings such as the small "s" in "GoToPrevInselection". Renaming a feature in the
// table alone would leave its key without effect.
struct SFeature {
    const char* name;
    int modifier;
    int key;
    const char* description;
};

// The features of the page in registration order; the beat features follow, built from the beat letters.
const SFeature kFeatures[] = {
    {"MoveBeatRight_1", 0, 39, "Adjust detection position to the right (by 1 sample)"},
    {"MoveBeatLeft_1", 0, 37, "Adjust detection position to the left (by 1 sample)"},
    {"MoveBeatRight_10", 16, 39, "Adjust detection position to the right (by 10 samples)"},
    {"MoveBeatLeft_10", 16, 37, "Adjust detection position to the left (by 10 samples)"},
    {"ScrollToNextPage", 0, 34, "Scroll to next page"},
    {"ScrollToPrevPage", 0, 33, "Scroll to previous page"},
    {"ScrollToNextLine", 16, 34, "Scroll to next line (1/10 of page)"},
    {"ScrollToPrevLine", 16, 33, "Scroll to previous line (1/10 of page)"},
    {"GoToNextInSelection", 0, 9, "Go to next item in selection"},
    {"GoToPrevInselection", 16, 9, "Go to previous item in selection"},
    {"GoToFirstInSelection", 0, 36, "Go to first item in selection"},
    {"GoToLastInselection", 0, 35, "Go to last item in selection"},
    {"CenterSelectedBeat", 0, 32, "Center selected item"},
    {"GoToNext", 0, 81, "Go to next item in time"},
    {"GoToPrev", 16, 81, "Go to previous item in time"},
    {"Delete", 0, 46, "Delete selected item"},
    {"MoveBeat_BeatEditor", 0, 77, "Adjust beat detection point"},
    {"SelectRelatedTemplate", 0, 84, "Select related template"},
    {"SelectStripForPrinting", 0, 45, "Select strips for printing"},
    {"ReviewSelectStripForPrinting", 17, 45, "Review selected strips for printing"},
};

// A progress window is shown: its job may be changing the recording on the worker thread right now. (A test answers
// the window without making it modal, so the shown windows are looked at rather than the modal one.)
bool ProgressWindowShown() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && dynamic_cast<Graphics::CProgressDialog*>(CWnd::FromWidget(window)))
            return true;
    return false;
}

// Standard leads match by code, custom leads by label ignoring case.
bool LeadsMatch(const CLeadID& a, const CLeadID& b) {
    return a == b;
}

} // namespace

// Draws a short UTF-8 text as a 24 by 24 icon on a transparent ground. The painter is a local
// declared after the image, so it has finished with the image before the caller gets to use it.
Graphics::HICON SignIcon(const char* sign) {
    auto image = std::make_shared<QImage>(24, 24, QImage::Format_ARGB32);
    image->fill(Qt::transparent);
    QPainter painter(image.get());
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font("DejaVu Sans");
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 90));
    painter.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, QString::fromUtf8(sign));
    return image;
}

// ---- the settings command ----

CStripEditorOptionsModule::CStripEditorOptionsModule() : CCommandModule("Strip Editor Options") {
    m_sMenuName = "Options";
    m_iMenuPosition = 3;
    m_sMenuItemName = "Strip Editor";
    m_iMenuItemPosition = 5;
    m_bMenuItemSeparatorBefore = true;
    m_sMenuItemSeparatorString = "Tools Display Options";
}

// The page enters itself in OnInitDialog and takes itself out in OnDestroy, so the command does
// nothing, and is shown disabled, while there is no page window.
void CStripEditorOptionsModule::Execute() {
    if (m_pPage)
        m_pPage->OnEditSettings();
}

void CStripEditorOptionsModule::UpdateUI(Velt::Framework::CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_pPage != nullptr);
}

// ---- construction and registration ----

CStripEditor::CStripEditor() : CGraphicModule(kModuleName, "StripEditor") {
    // Two maps are kept: the original holds what the user chose, the other what is shown now.
    // Hiding the rhythms sets the second to false, and ApplyAnnotationOptions later restores it
    // from the first.
    m_OrigInfoToDisplay = {{AT_RR_VALUE, true}, {AT_RRp_VALUE, false}};
    m_InfoToDisplay = m_OrigInfoToDisplay;
    m_BeatTypes = {AT_BEAT_NORMAL, AT_BEAT_PVC,  AT_BEAT_SPRVNT, AT_BEAT_CALIB,   AT_BEAT_BBB,
                   AT_BEAT_PACE,   AT_BEAT_VESC, AT_BEAT_FUSION, AT_BEAT_UNKNOWN, AT_BEAT_ARTEFACT};
    Graphics::CViewOptions& overview = m_OverviewOptions.ViewOptions;
    overview.MilliVoltsPerLead = 2.0f;
    overview.SecondsPerLead = 120.0f;
    overview.LeadPerColumn = 3;
    // The view receives the addresses of the two members, so later changes to the shown values
    // must be made in these same objects. That is why they are refilled and never replaced by
    // other objects.
    m_pView = std::make_unique<CEditableECGView>(m_ViewOptions, &m_InfoToDisplay, &m_BeatTypes);
    m_pContainer = std::make_unique<Graphics::CECGContainerWnd>(m_ViewOptions, m_pView.get());
    // The navigation cannot know how many rows a multiline layout has, so it asks the page where
    // the middle of the window lies.
    m_Navigation.SetHalfPageRule([this](int page, unsigned rate) { return GetHalfPageSamples(page, rate); });
    // Announced window moves go out as the centre sample. ReceiveData handles the same message
    // with announce false, so following another module's move is not answered with a new message.
    m_Navigation.m_Announce = [this](double centre) { SendData(kDataSelection, centre); };
    m_Commands.Add(&m_OptionsModule);
    m_Commands.Add(&m_AutomaticStripsModule);
    AddStripCaptions(m_TranslationTable);

    MapCommand(IDC_GOTO, [this] { OnGoTo(); });
    MapCommand(IDC_ROUND_TO_SECOND, [this] { OnRoundToWholeSecond(); });
    MapCommand(IDC_PREVIOUS_PAGE, [this] { OnPreviousPage(); });
    MapCommand(IDC_NEXT_PAGE, [this] { OnNextPage(); });
    // The button is live only when rounding would move the window, so it greys out once the strip
    // starts on a whole second.
    MapUpdateCommandUI(IDC_ROUND_TO_SECOND, [this](CCmdUI* ui) {
        ui->Enable(m_pRecording && m_Navigation.Page() && GetRoundedStartSample() != int(m_Navigation.WindowStart()));
    });
    MapUpdateCommandUI(IDC_PREVIOUS_PAGE,
                       [this](CCmdUI* ui) { ui->Enable(m_Navigation.Page() && m_Navigation.WindowStart() > 0); });
    // The sum is formed in double, as window start plus page length need not fit an int on a long
    // recording. The button goes off as soon as the window reaches the last sample.
    MapUpdateCommandUI(IDC_NEXT_PAGE, [this](CCmdUI* ui) {
        ui->Enable(m_pRecording && m_Navigation.Page() &&
                   double(m_Navigation.WindowStart()) + m_Navigation.GetPageSamples() <
                       double(m_pRecording->GetSamplesPerLead()));
    });
}

CStripEditor::~CStripEditor() {
    // The connections go first, so that no signal of the view or the options calls into a page
    // that is being taken down. The window follows while the members its handlers use still exist.
    m_ViewConnections.clear();
    m_Listener.Disconnect();
    if (IsWindow())
        DestroyWindow();
}

// Looks up an object that another module publishes and gives null when there is no communication
// manager, when the lookup throws, or when the published pointer is null. Callers have to test the
// result. They ask again at each use instead of keeping the pointer, with the exception of the
// shortcut map stored in OnRegister.
template <class T> T* CStripEditor::Shared(const Velt::Framework::CSharedKey<T*>& key) {
    T* value = nullptr;
    if (!CommMngr())
        return nullptr;
    try {
        GetSharedObject(key, value);
    } catch (const std::exception&) {
        value = nullptr;
    }
    return value;
}

// Without a communication manager nobody can be asked for the status, and the recording counts as
// not confirmed, which leaves editing open.
bool CStripEditor::IsRecordConfirmed() {
    if (!CommMngr())
        return false;
    return AskRegisteredModule<Editing::CHolterStatus>(kDataStatus, Names::kStatusModuleName).m_eStatus ==
           Editing::CONFIRMED;
}

bool CStripEditor::IsBeatEditingLocked() {
    return IsRecordConfirmed();
}

// Without a communication manager a default status is used. Segments need strictly more than 24
// hours: at 250 samples per second the recording must have more than 86400 x 250 = 21,600,000
// samples.
void CStripEditor::UpdateAnalysisState() {
    const Editing::CHolterStatus status =
        CommMngr() ? AskRegisteredModule<Editing::CHolterStatus>(kDataStatus, Names::kStatusModuleName)
                   : Editing::CHolterStatus();
    m_pView->SetAnalysisState(status.m_bBeatDetection, status.m_bMultidayAnalysis);
    // Detailed-analysis segments are marked on recordings of more than a day that the standard beat detection has
    // not analysed; the view checks the length and the count of segments again when it opens its menu.
    m_pView->SetSegmentsAvailable(m_pRecording && !status.m_bBeatDetection &&
                                  m_pRecording->GetSamplesPerLead() > 86400.0 * m_pRecording->GetSampleRate());
}

void CStripEditor::OnRegister() {
    // The strips a recording brings are laid out with the settings, also by a page that never makes its window.
    LoadSettings();
    // The title must be set before the features are registered, because for a confirmed recording
    // it is also the name of their shortcut group.
    if (IsRecordConfirmed())
        SetTitle(kViewerTitle);
    m_pShortCutKeys = Shared(Keys::kShortCutKeysMap);
    m_pView->SetShortCutKeys(m_pShortCutKeys);
    if (!m_pShortCutKeys)
        return;
    const std::string group = IsRecordConfirmed() ? GetTitle() : std::string(kModuleName);
    for (const SFeature& feature : kFeatures)
        m_pShortCutKeys->AddFeature(feature.name, feature.modifier, feature.key, feature.description, group);
    // Builds a rename and an add feature for each beat type. A type with the letter V gives
    // "SQE_RenameBeatTo_V" and "SQE_AddBeat_V", both on the key V and told apart by the modifier.
    // OnBeatShortcut finds the verb in the name and reads the letter from its last character, so
    // the letter has to stay last.
    for (const char* verb : {"RenameBeatTo_", "AddBeat_"}) {
        const bool add = std::string(verb) == "AddBeat_";
        for (unsigned type = AT_BEAT_UNKNOWN; type <= AT_BEAT_FUSION; ++type) {
            // The key of a beat type is its letter.
            const char letter = GetBeatTypeLetter(type)[0];
            const std::string name = std::string("SQE_") + verb + letter;
            const std::string description = add ? std::string("Add new ") + GetBeatTypeName(type) + " beat"
                                                : std::string("Relabel selected beat to ") + GetBeatTypeName(type);
            m_pShortCutKeys->AddFeature(name, add ? 16 : 0, letter, description, group);
        }
    }
    m_pShortCutKeys->AddFeature("SQEAddNoiseRegion", 0, 65, "Add noise region", group);
}

// ---- messages ----

void CStripEditor::ForgetShownPage() {
    // The view borrows the page it draws and the recording's templates: it lets go of them first.
    m_pView->Display(nullptr, nullptr, 0, 0, nullptr);
    // Released only now, after the view was given null in its place. In the other order the view
    // would for a moment point at a page that may already be freed.
    m_pDisplayedPage.reset();
}

void CStripEditor::OnUnregister() {
    // The page's window is not destroyed when the program closes: the settings are kept here.
    SaveOptions();
    // Pages outlive the program's run (their windows are only taken out of the frame); the recording does not.
    ++m_nDisplayGeneration;
    // The raised generation makes a waiting DisplayWhenIdle return early, and on that path it does
    // not clear this flag. Left set, the flag would make DisplayLater ignore requests from then
    // on.
    m_bDisplayPending = false;
    ForgetShownPage();
    m_pRecording = nullptr;
    m_Navigation.SetRecording(nullptr);
    m_Navigation.ResetSelection();
    m_pOverview.reset();
    m_pView->SetRecording(nullptr);
}

// ReceiveStripData gets the message first, and when it returns true neither the switch nor
// AfterStripData sees it. For the others AfterStripData runs last, when the page has already taken
// up the change.
void CStripEditor::ReceiveData(const char* sender, unsigned int id, boost::any& data) {
    if (ReceiveStripData(sender, id, data))
        return;
    switch (id) {
    case kDataClear:
        // Order matters when the recording goes away: waiting redraws are cancelled, the view lets
        // go of the page it draws, and only then are the pointers to the recording dropped. The
        // final Display finds nothing loaded and hides the controls.
        ++m_nDisplayGeneration;
        m_bDisplayPending = false;
        ForgetShownPage();
        m_ViewOptions.ActiveViewOptions()->FirstLead = 0;
        m_pRecording = nullptr;
        m_Navigation.SetRecording(nullptr);
        m_Navigation.ResetSelection();
        m_pOverview.reset();
        m_pView->SetRecording(nullptr);
        ClearViewSelection(true);
        if (m_pContainer->IsWindow())
            m_pContainer->OnChangeECG();
        Display(true);
        break;
    case kDataLoadingEnded:
        // Once loading has ended the main frame is asked to bring this page to the front, but only
        // if NewRecording accepted the recording.
        if (m_pRecording)
            SendDataNow(kDataShowPage, std::pair<std::string, std::list<std::string>>(kModuleName, {}),
                        Names::kMainFrameModuleName);
        break;
    case kDataClosing:
        // The page keeps drawing nothing of the recording from here on.
        m_pRecording = nullptr;
        m_Navigation.SetRecording(nullptr);
        break;
    case kDataRecording: {
        CHolter* recording = nullptr;
        Velt::Framework::CastData(data, recording);
        NewRecording(recording);
        break;
    }
    case kDataEdited:
    case kDataModifiersChanged: {
        // Stays null for a change of the modifiers, which has no list of edited annotations.
        // EditedData then leaves the selection alone and redraws at once.
        Editing::CChangedDataDetails* changes = nullptr;
        if (!data.empty() && id == kDataEdited)
            Velt::Framework::CastData(data, changes);
        EditedData(sender, changes, id == kDataModifiersChanged);
        break;
    }
    case kDataOptionsChanged:
        // The lock depends on the confirmation status, so it is asked for again here and not only
        // when a recording arrives.
        m_pView->SetEditingLocked(IsBeatEditingLocked());
        ApplySharedDisplayOptions();
        Display(true);
        break;
    case kDataActiveAnnotation:
        try {
            // A payload of another kind names no item.
            CAnnotationActive* const* active = boost::any_cast<CAnnotationActive*>(&data);
            // The current item another module names is followed without saying it back.
            if (active && *active && (*active)->annotation && MakeCurrentItem(*(*active)->annotation, false))
                Display(true);
        } catch (const std::exception& e) {
            LogError(__FILE__, __LINE__, "The item another page made current was not shown", e);
        }
        break;
    case kDataAnnotationList: {
        // A payload of another kind is passed over: the page keeps its selection rather than failing the sender.
        CAnnotationsVector* const* payload = boost::any_cast<CAnnotationsVector*>(&data);
        if (!payload)
            break;
        CAnnotationsVector* list = *payload;
        // The old selection goes before the new one is set, so that a null or empty list also
        // leaves no earlier entries behind.
        m_Navigation.ResetSelection();
        if (list)
            m_Navigation.SetSelection(list->annotations, list->name);
        if (!list || list->annotations.empty()) {
            // The analysis runs announce their new annotations with an empty list from their progress window's job:
            // the page is drawn once the job has ended.
            ResetCurrentSelection(!ProgressWindowShown());
            // Asked again rather than remembered, since ResetCurrentSelection has sent messages in
            // between.
            if (ProgressWindowShown())
                DisplayLater();
        } else {
            ApplyAnnotationOptions();
            Display(true);
        }
        break;
    }
    case kDataSelection: {
        double centre = 0;
        Velt::Framework::CastData(data, centre);
        // The message names the centre while the window is set by its start. With a half page of
        // 1250 samples, centre 5000 gives start 3750, and centre 800 gives 0. Announce is false,
        // because the sender knows the position already.
        SetWindowAndShow(std::max(0.0, centre - m_Navigation.GetHalfPageSamples()), false);
        break;
    }
    case kDataShortcutFeature: {
        std::string feature;
        Velt::Framework::CastData(data, feature);
        if (IsPageActive()) {
            // Moves caused by a key must reach the other modules even when the page's outgoing
            // messages are switched off. They are enabled for the length of the shortcut, and the
            // earlier state is put back afterwards.
            const bool wasOn = OutBoundCommunication();
            EnableOutBoundCommunication();
            OnShortcut(feature);
            if (!wasOn)
                DisableOutBoundCommunication();
        }
        break;
    }
    default:
        break;
    }
    AfterStripData(sender, id);
}

void CStripEditor::ProvideData(const char*, unsigned int id, boost::any& data) {
    ProvideStripData(id, data);
}

void CStripEditor::NewRecording(CHolter* recording) {
    // Selection and marks belong to the recording shown so far, so they are cleared before the
    // pointer changes to the new one.
    m_Navigation.ResetSelection();
    ClearViewSelection(true);
    m_pView->SetEditingLocked(IsBeatEditingLocked());
    m_pRecording = recording;
    m_Navigation.SetRecording(recording);
    m_pOverview.reset();
    // Must come before SetWindowStart below, which loads a page of this length.
    m_Navigation.SetPageSeconds(m_ViewOptions.RhythmViewOptions()->SecondsPerLead);
    if (recording && recording->GetNumberOfLeads() > 0) {
        // A layout of more leads than the recording has would leave empty rows.
        Graphics::CViewOptions& view = *m_ViewOptions.RhythmViewOptions();
        const int leadsBefore = view.LeadPerColumn;
        // With a layout of 12 leads and a recording of 3, the count becomes 3 and the first lead
        // goes back to 0, so that no row points past the last channel.
        view.LeadPerColumn = std::min(view.LeadPerColumn, recording->GetNumberOfLeads());
        view.FirstLead = 0;
        // The toolbar's lead count shows the layout drawn, not the one asked for before ("12 leads" over three).
        if (view.LeadPerColumn != leadsBefore)
            m_ViewOptions.NotifyChange(-1, Graphics::CT_OPTIONS);
    }
    // A window at sample 0 that cannot be set means there is nothing to show, as with a null
    // recording. The page then drops the pointer again and the rest of the method treats it as "no
    // recording".
    if (!m_Navigation.SetWindowStart(0, false)) {
        m_pRecording = nullptr;
        m_Navigation.SetRecording(nullptr);
    } else {
        SendDataNow(kDataSelection, m_Navigation.CentreSample(), ALL_MODULES);
        // The record-export module says whether strips of this recording may be exported.
        bool exportAllowed = false;
        try {
            // If the question cannot be answered, the export stays off: the exception is turned
            // into false and does not stop the recording from being shown.
            exportAllowed = AskRegisteredModule<bool>(kDataModifierState, "AAA_Cutter_RecordExport");
        } catch (const std::exception&) {
            exportAllowed = false;
        }
        m_pView->SetExportAllowed(exportAllowed);
    }
    m_bReportPresent = CommMngr() && CommMngr()->IsModuleRegistered("UM_Report");
    m_pView->SetReportPresent(m_bReportPresent);
    // Passes on m_pRecording and not the parameter, since a recording whose first window failed
    // has been set to null above.
    m_pView->SetRecording(m_pRecording);
    m_pView->SetEditingRules(Shared(Keys::kAnnotationEditingOptions), Shared(Keys::kDataEditingOptions));
    if (m_pRecording)
        FitOverviewLeads();
    if (m_pContainer->IsWindow())
        m_pContainer->OnChangeECG();
    Display(true);
}

// Gives the context view a lead list that fits the recording. Configured leads that exist are kept
// in their order, and free rows are filled with other channels in channel order. For example, I,
// V2, V5 in three rows over a recording with V5 and II becomes two rows with V5, II.
void CStripEditor::FitOverviewLeads() {
    Graphics::CViewOptions& overview = m_OverviewOptions.ViewOptions;
    const CHolterECG* page = m_Navigation.Page();
    if (!page)
        return;
    std::vector<CLeadID> order;
    for (const CLeadID& lead : overview.LeadsOrderSingleLine)
        for (std::size_t c = 0; c < page->size(); ++c)
            if (LeadsMatch(lead, (*page)[c]->GetLeadID())) {
                order.push_back(lead);
                break;
            }
    const int channels = int(page->size());
    // The number of rows only shrinks here. It is not raised again for a later recording with more
    // channels.
    if (channels < overview.LeadPerColumn) {
        overview.LeadPerColumn = channels;
        if (int(order.size()) > channels)
            order.resize(std::size_t(channels));
    }
    // Fills the remaining rows with channels not yet in the list, so that a recording without any
    // of the configured leads still gets a context view.
    for (std::size_t c = 0; c < page->size() && int(order.size()) < overview.LeadPerColumn; ++c) {
        const CLeadID& lead = (*page)[c]->GetLeadID();
        if (std::none_of(order.begin(), order.end(), [&](const CLeadID& o) { return LeadsMatch(o, lead); }))
            order.push_back(lead);
    }
    // More configured leads may exist in the recording than there are rows, and the surplus is cut
    // from the end. The max keeps a negative row count from turning into a huge size.
    if (int(order.size()) > overview.LeadPerColumn)
        order.resize(std::size_t(std::max(0, overview.LeadPerColumn)));
    overview.LeadsOrderSingleLine = order;
}

void CStripEditor::EditedData(const char* sender, const Velt::Editing::CChangedDataDetails* changes,
                              bool signalChanged) {
    ClearViewSelection(true);
    if (m_pRecording && m_Navigation.Page()) {
        if (changes && !m_Navigation.Selection().empty()) {
            // With a snapshot the whole selection is given up. Otherwise only the deleted
            // annotations leave it, and the user can go on stepping through the rest.
            if (changes->m_bHasSnapshot) {
                m_Navigation.ResetSelection();
            } else {
                std::vector<CECGAnnotation> removed;
                for (const Editing::CChangesObject& change : changes->m_vDeleted)
                    removed.push_back(change.m_Annotation);
                m_Navigation.RemoveFromSelection(removed);
            }
        }
        // Loads the window again around the same place, so the page's copies show the edited
        // annotations. It is not announced, as the strip has not moved for the other modules.
        m_Navigation.RecentreWindow(false);
    }
    (void)sender;
    // The other modules hear of an edit after this page: a redraw now would paint their windows too, before they
    // have let go of what the edit removed. A changed signal is drawn at once, the context view with it.
    if (signalChanged)
        Display(true);
    else
        DisplayLater();
}

// Puts off drawing until control is back in the event loop. While one redraw is waiting, further
// requests are absorbed, so a burst of edits is drawn once. The widget is the timer's context,
// hence the test for a window.
void CStripEditor::DisplayLater() {
    if (m_bDisplayPending || !IsWindow())
        return;
    m_bDisplayPending = true;
    const unsigned generation = m_nDisplayGeneration;
    QTimer::singleShot(0, Widget(), [this, generation] { DisplayWhenIdle(generation); });
}

void CStripEditor::DisplayWhenIdle(unsigned generation) {
    // Asked for a recording the page has let go of since.
    if (generation != m_nDisplayGeneration)
        return;
    // A modal window, or a progress window whose job may be changing the recording on its own thread, goes first.
    if (QApplication::activeModalWidget() || ProgressWindowShown()) {
        // Looks again every 20 milliseconds. The pending flag stays set during the wait, so no
        // second chain of timers can start beside this one, and the generation goes along so that
        // a change of recording ends the chain.
        QTimer::singleShot(20, Widget(), [this, generation] { DisplayWhenIdle(generation); });
        return;
    }
    m_bDisplayPending = false;
    // Only the window's own page is shown again: an edit leaves the signal of the context view as it was, and a job
    // may still be changing the recording.
    Display(false);
}

// ---- the window ----

void CStripEditor::LoadSettings() {
    // Called from OnRegister and again from OnInitDialog. The guard keeps the second call from
    // overwriting options changed in between with those in the file.
    if (m_bSettingsLoaded)
        return;
    m_bSettingsLoaded = true;
    // A host that publishes no configuration folder keeps the options in the working folder.
    if (CommMngr())
        m_sConfigurationPath = CommMngr()->FindSharedObject(Keys::kConfigurationPath).value_or(m_sConfigurationPath);
    // The file is read first, because the assignments after it fix certain values whatever the
    // file says: the mimic layout starts switched off, for example, and the time ruler is on.
    ReadOptionsFile();
    m_bReviewModeCopy = m_bReviewMeasuresMode;
    m_bMimicTemplateLayout = false;
    m_bReviewShown = false;

    Graphics::CViewOptions& view = *m_ViewOptions.RhythmViewOptions();
    m_ViewOptions.bRhythmActive = true;
    view.SecondsChoices = {5, 10, 20, 30, 60, 120};
    view.MultilineSecondsChoices = {40, 60, 120, 180, 240, 300, 360, 600, 1200, 1800};
    // The time ruler above the strip.
    view.DisplayTimeline = 1;
    view.bShowDateTime = false;
    // A stored page length that the single-line choices do not offer, say 15 seconds, is replaced
    // by 10, so the toolbar can show it. Multiline layouts have their own choices and are left as
    // they are.
    if (std::find(view.SecondsChoices.begin(), view.SecondsChoices.end(), view.SecondsPerLead) ==
            view.SecondsChoices.end() &&
        !Graphics::CViewOptions::IsStyleMultiline(view.ViewStyle))
        view.SecondsPerLead = 10;
    m_Navigation.SetPageSeconds(view.SecondsPerLead);

    // The context view is a bare trace for orientation: grid, pulse, labels and time line are
    // switched off here, whatever the file held for them.
    Graphics::CViewOptions& overview = m_OverviewOptions.ViewOptions;
    m_OverviewOptions.GridOptions.rgbGridColor = RGB(100, 100, 100);
    m_OverviewOptions.GridOptions.bDrawGrid = false;
    m_OverviewOptions.PulseOptions.bVisible = false;
    overview.Superimposed = false;
    overview.ViewStyle = Graphics::VS_STANDARD;
    overview.DisplayTimeline = 0;
    overview.bShowDateTime = false;
    overview.bDisplayLabels = false;
    ApplySharedDisplayOptions();
}

bool CStripEditor::OnInitDialog() {
    m_pView->SetEditingLocked(IsBeatEditingLocked());
    LoadSettings();

    // The page's own font: its template's 8-point sans serif.
    LOGFONT font = CFont::FromStock(SYSTEM_FONT)->LogFont();
    // A negative height asks for the character height in pixels: 8 points at 96 dots per inch are
    // 8 x 96 / 72 = 10.7, rounded to 11.
    font.lfHeight = -11;
    font.lfWidth = 0;
    font.lfWeight = 400;
    SetFaceName(font, "MS Sans Serif");
    m_PageFont.CreateFontIndirect(&font);
    CreateBottomRow();

    if (!m_pContainer->Create(this, true, false, true, IDC_CONTAINER,
                              m_sConfigurationPath.empty() ? std::string() : m_sConfigurationPath + "Toolbar.txt"))
        return false;
    // The view becomes a child of the container, so the container has to exist first. Its
    // rectangle is only a start value, which the container's layout replaces.
    if (!m_pView->Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), m_pContainer.get(), IDC_CONTAINER))
        return false;
    m_pView->OnInitialUpdate();
    for (unsigned id : {1025u, 1030u, 1032u, 1031u})
        m_pContainer->DeleteButton(id);
    ConnectView();
    // Connected after view and container are created, so that a change of options during their
    // creation does not reach a page that is half built.
    m_Listener =
        m_ViewOptions.ConnectForChanges([this](Graphics::CHANGE_TYPE change) { OnViewOptionsChanged(change); });
    AddToolbarButtons();
    // The pane keeps the page wide enough for the toolbar's combos, however far the panes beside it are widened.
    constexpr int kLeastPageWidth = 300;
    if (QWidget* page = Widget())
        page->setMinimumWidth(kLeastPageWidth);
    // From here on the settings command in the menu has a page to act on; OnDestroy takes it back.
    m_OptionsModule.SetPage(this);
    LayOut();
    return true;
}

// The rectangles given here are placeholders, and LayOut puts the controls in place.
// OnViewOptionsChanged rewrites the two page tooltips when the page length changes, so the wording
// in both places should stay the same.
void CStripEditor::CreateBottomRow() {
    m_TimeScroll.Create("", WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 0, 100, 30), this, IDC_TIME_SCROLL);
    const DWORD style = WS_CHILD | WS_VISIBLE | BS_ICON | BS_PUSHLIKE;
    m_RoundButton.Create("", style, CRect(0, 0, 100, 30), this, IDC_ROUND_TO_SECOND);
    m_GoToButton.Create("", style, CRect(0, 0, 100, 30), this, IDC_GOTO);
    m_PreviousButton.Create("", style, CRect(0, 0, 100, 30), this, IDC_PREVIOUS_PAGE);
    m_NextButton.Create("", style, CRect(0, 0, 100, 30), this, IDC_NEXT_PAGE);
    Graphics::SetButtonIcon(m_PreviousButton, Graphics::LoadGraphicsIcon(Graphics::Icon::kIconScrollPageLeft, 16, 16));
    Graphics::SetButtonIcon(m_NextButton, Graphics::LoadGraphicsIcon(Graphics::Icon::kIconScrollPageRight, 16, 16));
    Graphics::SetButtonIcon(m_RoundButton, Graphics::LoadGraphicsIcon(Graphics::Icon::kIconRoundTo, 16, 16));
    Graphics::SetButtonIcon(m_GoToButton, Graphics::LoadGraphicsIcon(Graphics::Icon::kIconGoNextTime, 16, 16));
    m_RoundButton.Widget()->setToolTip("Round to whole second");
    m_GoToButton.Widget()->setToolTip("GoTo");
    const int seconds = int(m_Navigation.PageSeconds());
    char text[64];
    std::snprintf(text, sizeof text, "Visualize previous %d seconds", seconds);
    m_PreviousButton.Widget()->setToolTip(text);
    std::snprintf(text, sizeof text, "Visualize next %d seconds", seconds);
    m_NextButton.Widget()->setToolTip(text);
}

// A button is added with two callbacks: one for the click, and one that sets its check mark and
// enabled state. Display asks for the second through UpdateControlsState, so a handler that
// changes the state only has to end in Display for the toolbar to follow.
void CStripEditor::AddToolbarButtons() {
    // The page's own buttons show a sign; the navigation buttons and the settings share the graphics icons.
    auto add = [this](Graphics::HICON icon, const char* tip, std::function<void()> click,
                      std::function<void(CCmdUI*)> update) {
        m_pContainer->AddButton(
            std::move(icon), tip, -1, [click] { click(); }, [update](CCmdUI* ui) { update(ui); });
    };
    const auto shared = [](int code) { return Graphics::LoadGraphicsIcon(code, 24, 24); };
    auto loaded = [this] { return m_pRecording && m_Navigation.Page(); };
    // A reference and not a copy: the lambdas run long after this method has returned and must see
    // the selection of that moment. This holds as long as Selection() returns the navigation's own
    // list and not a temporary.
    const auto& selection = m_Navigation.Selection();
    add(
        SignIcon("\u25B2"), "Change lead",
        [this] {
            int& first = m_ViewOptions.ActiveViewOptions()->FirstLead;
            first = std::max(0, first - 1);
            Display(true);
        },
        [this, loaded](CCmdUI* ui) {
            ui->SetCheck(0);
            ui->Enable(loaded() && m_ViewOptions.ActiveViewOptions()->FirstLead > 0);
        });
    add(
        SignIcon("\u25BC"), "Change lead",
        [this] {
            // Without a page the channel count is 0 and the first lead stays at 0. Otherwise it
            // stops at the last channel, so the index cannot leave the recording.
            const int channels = m_Navigation.Page() ? int(m_Navigation.Page()->size()) : 0;
            int& first = m_ViewOptions.ActiveViewOptions()->FirstLead;
            first = std::min(std::max(0, channels - 1), first + 1);
            Display(true);
        },
        [this, loaded](CCmdUI* ui) {
            ui->SetCheck(0);
            const int channels = m_Navigation.Page() ? int(m_Navigation.Page()->size()) : 0;
            const Graphics::CViewOptions& view = *m_ViewOptions.ActiveViewOptions();
            // Enabled until the last row shows the last channel. With 12 channels in 3 rows the
            // first lead can be moved on from 8 to 9, which shows channels 9 to 11, and then the
            // button goes off.
            ui->Enable(loaded() && view.FirstLead < channels - view.LeadPerColumn);
        });
    add(
        SignIcon("\u2716"), "Reset current selection", [this] { ResetCurrentSelection(); },
        [&selection](CCmdUI* ui) {
            ui->SetCheck(0);
            ui->Enable(!selection.empty());
        });
    add(
        shared(Graphics::Icon::kIconGoToFirst), "Go to first item in selection", [this] { GoToFirstInSelection(); },
        [this, &selection](CCmdUI* ui) {
            ui->SetCheck(0);
            const int index = m_Navigation.SelectionIndex();
            ui->Enable(0 < index && index < int(selection.size()));
        });
    add(
        shared(Graphics::Icon::kIconGoPrevious), "Go to previous item in selection",
        [this] { MoveToItem(false, false, true); },
        [this, &selection](CCmdUI* ui) {
            ui->SetCheck(0);
            ui->Enable(m_Navigation.SelectionIndex() > 0 && !selection.empty());
        });
    add(
        shared(Graphics::Icon::kIconCenter), "Center selected item", [this] { CenterSelectedItem(); },
        [this, &selection](CCmdUI* ui) {
            // Centring needs a current item that still exists, hence the range test and the test
            // for a deleted item.
            ui->SetCheck(0);
            const int index = m_Navigation.SelectionIndex();
            ui->Enable(0 <= index && index < int(selection.size()) && !m_Navigation.SelectionItemDeleted());
        });
    add(
        shared(Graphics::Icon::kIconGoNext), "Go to next item in selection", [this] { MoveToItem(true, false, true); },
        [this, &selection](CCmdUI* ui) {
            // An index below 0, when no item is current yet, passes this test too if the list is
            // not empty. The button for the last item asks for a current item first.
            ui->SetCheck(0);
            ui->Enable(m_Navigation.SelectionIndex() < int(selection.size()) - 1 && !selection.empty());
        });
    add(
        shared(Graphics::Icon::kIconGoToLast), "Go to last item in selection", [this] { GoToLastInSelection(); },
        [this, &selection](CCmdUI* ui) {
            ui->SetCheck(0);
            const int index = m_Navigation.SelectionIndex();
            ui->Enable(0 <= index && index < int(selection.size()) - 1);
        });
    add(
        shared(Graphics::Icon::kIconSettings), "Edit Settings", [this] { OnEditSettings(); },
        [](CCmdUI* ui) {
            ui->SetCheck(0);
            ui->Enable(TRUE);
        });
    add(
        SignIcon("\u2630"), "View Selected Strip", [this] { OnViewSelectedStrips(); },
        [this](CCmdUI* ui) {
            ui->SetCheck(0);
            ui->Enable(!m_SelectedStrips.empty() || !m_AutomaticStrips.empty());
        });
    add(
        SignIcon("H"), "Hide Rhythm Annotations and Info", [this] { ToggleHideRhythms(); },
        [this](CCmdUI* ui) { ui->SetCheck(m_bRhythmAnnotationsHidden ? 1 : 0); });
    add(
        SignIcon("R"), "Events && Beats Review", [this] { ToggleReviewMode(); },
        [this](CCmdUI* ui) { ui->SetCheck(m_bReviewMeasuresMode ? 1 : 0); });
    add(
        SignIcon("M"), "Mimic Template Layout", [this] { ToggleMimicTemplateLayout(); },
        [this](CCmdUI* ui) {
            ui->SetCheck(m_bMimicTemplateLayout ? 1 : 0);
            // Without templates there is no layout to follow, so the button is disabled until the
            // recording has some.
            ui->Enable(m_pRecording && !m_pRecording->GetTemplates().empty());
        });
}

// Wires the view's signals to the page's operations, so the view knows nothing of editing steps or
// messages. The connections are held in m_ViewConnections, which the destructor empties before
// anything else.
void CStripEditor::ConnectView() {
    CEditableECGView& view = *m_pView;
    auto keep = [this](boost::signals2::connection connection) { m_ViewConnections.emplace_back(connection); };
    keep(m_pContainer->m_MouseWheelSignal.connect(
        [this](unsigned flags, short delta, CPoint) { OnViewWheel(flags, delta); }));
    keep(view.m_sigChangeBeatsType.connect(
        [this](ANNOTATION_TYPE type, bool flag) { RelabelSelectedBeats(type, flag); }));
    keep(view.m_sigDeleteAnnotations.connect([this](int index) { DeleteSelectedItems(index); }));
    keep(view.m_sigAddBeat.connect([this](ANNOTATION_TYPE type, CPoint point) { AddBeatAt(type, point); }));
    keep(view.m_sigAdjustBeat.connect([this] { AdjustBeatDetectionPoint(); }));
    keep(view.m_sigSelectRelatedTemplate.connect([this] { SelectRelatedTemplate(); }));
    keep(view.m_sigAddRhythm.connect([this](ANNOTATION_TYPE type) { AddRhythmOnSelectedBeats(type); }));
    keep(view.m_sigAddNoiseRegion.connect([this] { AddNoiseRegionOnSelectedBeats(); }));
    keep(view.m_sigAddNoiseToEdge.connect([this](CPoint point, bool begin) { AddNoiseRegionToEdge(point, begin); }));
    keep(view.m_sigResizeRhythm.connect([this](CECGAnnotation* rhythm) { ReshapeRhythm(rhythm); }));
    keep(view.m_sigAddRhythmFromOnset.connect(
        [this](ANNOTATION_TYPE type, double start, double end) { AddRhythmBetween(type, start, end); }));
    keep(view.m_sigAddNoiseFromOnset.connect([this](double start, double end) { AddNoiseRegionBetween(start, end); }));
    keep(view.m_sigRenameRhythms.connect(
        [this](std::vector<CECGAnnotation*> rhythms, ANNOTATION_TYPE type) { RelabelRhythms(rhythms, type); }));
    keep(view.m_sigInvertLead.connect([this](int lead) { ToggleLeadInversion(lead); }));
    keep(view.m_sigSelectStripForReport.connect([this](double position) { SelectStripForPrinting(position); }));
    keep(view.m_sigCenterPoint.connect([this](CPoint point) {
        double position = -1;
        if (!m_Navigation.Page() || !m_pView->GetSamplePositionAt(position, point))
            return;
        const int half = m_Navigation.GetHalfPageSamples();
        // The centre is kept at least half a page from the beginning, so the window start cannot
        // become negative: with a half page of 1250, a click at sample 400 gives centre 1250 and
        // start 0.
        const double centre = std::max(position + m_Navigation.WindowStart(), double(half));
        SetWindowAndShow(centre - half, true);
    }));
    keep(view.m_sigGoToAnnotationEdge.connect([this](CECGAnnotation* annotation, bool) {
        if (!annotation || !m_pRecording || !m_Navigation.Page())
            return;
        // One rate's worth of samples is one second, so the window begins a second before the
        // annotation's end. With the window at 10000, an end 5000 into it and 250 samples per
        // second, the new start is 14750.
        const double rate = m_Navigation.Page()->GetSampleRate();
        SetWindowAndShow(double(m_Navigation.WindowStart()) + annotation->GetEnd() - rate, true);
    }));
}

void CStripEditor::OnSetActive() {
    m_bPageActive = true;
}

bool CStripEditor::IsPageActive() const {
    // A page whose tab was left is hidden; the flag alone would outlive the switch.
    return m_bPageActive && IsWindow() && Widget()->isVisible();
}

void CStripEditor::OnSize(UINT, int, int) {
    LayOut();
    // The main window can be resized while a progress window's job changes the recording on its own thread: the
    // page, which copies the recording's annotations, is drawn once the job has ended.
    if (ProgressWindowShown())
        DisplayLater();
    else
        Display(true);
}

// The rectangle for the strip, without the bottom row. OnPaint's context view takes its upper edge
// from the bottom of this area, so both share one computation.
CRect CStripEditor::EcgArea() const {
    CRect client = GetClientRect();
    client.DeflateRect(2, 2);
    CRect area = client;
    area.DeflateRect(2, 2);
    area.bottom -= GetSystemMetrics(SM_CXVSCROLL);
    const Graphics::CViewOptions& view = *const_cast<Graphics::CECGViewOptions&>(m_ViewOptions).ActiveViewOptions();
    // The strip gets three quarters of the height when the context view is shown. The division
    // comes first and drops the remainder: 402 pixels give 100 x 3 = 300.
    if (Graphics::CViewOptions::IsStyleStandard(view.ViewStyle) && m_bDisplayOverviewView)
        area.bottom = area.top + area.Height() / 4 * 3;
    return area;
}

void CStripEditor::LayOut() {
    // Sizes can arrive before CreateBottomRow has run, so the existence of the scroll bar is
    // tested as well as that of the page.
    if (!IsWindow() || !m_TimeScroll.IsWindow())
        return;
    CRect client = GetClientRect();
    client.DeflateRect(2, 2);
    const int h = GetSystemMetrics(SM_CXVSCROLL);
    const int top = client.bottom - h;
    int x = client.left + kModeBoxWidth;
    m_GoToButton.MoveWindow(x, top, h + 5, h);
    x += h + 5;
    m_RoundButton.MoveWindow(x, top, h + 5, h);
    x += h + 5;
    m_PreviousButton.MoveWindow(x, top, h, h);
    x += h;
    // The scroll bar takes what is left between the buttons on the left and the next-page button,
    // but at least 10 pixels, so that a very narrow page does not give it a negative width.
    m_TimeScroll.MoveWindow(x, top, std::max(10, int(client.right) - h - x), h);
    m_NextButton.MoveWindow(client.right - h, top, h, h);
    if (m_pContainer->IsWindow())
        m_pContainer->SetPos(EcgArea());
}

// Brings the window on screen in line with the navigation, the options and the selection. With
// full false the stretch of the context view is not read again, which keeps dragging and redraws
// after edits light. Without a recording it only hides the controls, and OnPaint writes the notice
// in their place.
void CStripEditor::Display(bool full) {
    if (!IsWindow() || !m_pContainer->IsWindow())
        return;
    const bool loaded = m_pRecording && m_Navigation.Page();
    for (CWnd* control : {static_cast<CWnd*>(&m_TimeScroll), static_cast<CWnd*>(&m_RoundButton),
                          static_cast<CWnd*>(&m_GoToButton), static_cast<CWnd*>(&m_PreviousButton),
                          static_cast<CWnd*>(&m_NextButton), static_cast<CWnd*>(m_pContainer.get())})
        control->ShowWindow(loaded ? SW_SHOW : SW_HIDE);
    if (!loaded) {
        Invalidate();
        return;
    }
    CHolterECG* page = m_Navigation.Page();
    const double start = m_Navigation.WindowStart();
    if (m_bDisplayEnabled) {
        const double range = std::max(0.0, double(m_pRecording->GetSamplesPerLead()) - m_Navigation.GetPageSamples());
        // A scroll bar counts in ints: very long recordings scroll in steps of several samples.
        m_dScrollScale = std::max(1.0, std::ceil(range / 1.0e9));
        m_TimeScroll.SetScrollRange(0, int(range / m_dScrollScale));
        m_TimeScroll.SetScrollPos(int(start / m_dScrollScale));
        m_TimeScroll.EnableScrollBar(ESB_ENABLE_BOTH);
    }
    // Done in each Display because the markers point at copies inside the current page, and those
    // copies change whenever another page is loaded.
    UpdateSelectedAnnotationsOfView();
    std::vector<CECGAnnotation> overlays;
    const double end = start + page->GetSampleCount();
    for (const CECGAnnotationPtr& item : m_Navigation.Selection()) {
        // Beats and RR values are points and count when they lie in [start, end). Other items
        // count when their stretch meets the window. With a window of 1000 to 2000, a beat at 2000
        // is outside, while an episode from 900 to 1000 is still inside.
        const bool point = item->GetMode() == AM_BEAT || item->GetType() == AT_RR_VALUE;
        const bool inside = point ? (item->GetStart() >= start && item->GetStart() < end)
                                  : (item->GetStart() < end && item->GetEnd() >= start);
        if (inside)
            overlays.push_back(*item);
    }
    m_pView->SetOverlayAnnotations(std::move(overlays));
    std::string text;
    const CECGAnnotation* first = m_Navigation.FirstSelected();
    if (first && first->GetMode() == AM_ALARM)
        text = "Selected Alarm:\r\n" + first->GetAnnotationID().GetLabel();
    m_pView->SetWindow(start, m_pRecording->GetSampleTime(int(start)));
    // The marker is given in samples from the window start, unlike CentreSample, which counts from
    // the start of the recording.
    m_pView->SetMarkerPosition(m_Navigation.CentreSample() - start);
    m_pView->SetReviewMode(m_bReviewShown, m_bSelectionAllBeats);
    UpdateAnalysisState();
    // Repeated here because a change of the view style or of the context setting alters the height
    // left for the strip without a resize message.
    LayOut();
    if (full && m_bDisplayOverviewView &&
        Graphics::CViewOptions::IsStyleStandard(m_ViewOptions.ActiveViewOptions()->ViewStyle)) {
        const int rate = int(m_pRecording->GetSampleRate());
        const int samples = int(std::lround(double(m_OverviewOptions.ViewOptions.SecondsPerLead) * rate));
        // Centres the context stretch on the middle of the page. At 250 samples per second, 120
        // seconds are 30000 samples, so a page of 2500 starting at 100000 gives 100000 + 1250 -
        // 15000 = 86250. Near the end of the recording the stretch is moved back until it fits,
        // but never before sample 0.
        double overviewStart = std::max(0.0, start + m_Navigation.GetPageSamples() / 2 - samples / 2);
        if (overviewStart + samples > m_pRecording->GetSamplesPerLead())
            overviewStart = std::max(0.0, double(m_pRecording->GetSamplesPerLead()) - samples);
        try {
            m_pOverview = m_pRecording->GetECG(unsigned(overviewStart), unsigned(std::max(samples, 1)), true);
        } catch (const std::exception&) {
            // A stretch that cannot be read only costs the context view: DrawOverview finds no
            // page and returns, and the strip is still drawn.
            m_pOverview.reset();
        }
    }
    // The view draws this page until the next redraw, also when the window has moved meanwhile.
    m_pDisplayedPage = m_Navigation.PagePtr();
    m_pContainer->Display(page, 0, text, RGB(0, 0, 128), 15, &m_pRecording->GetTemplates());
    if (page->GetAnnotationSetCount() > 0)
        m_pView->Display(page->GetAnnotationSet(0), true);
    // Buttons are refreshed last, as their enabled state depends on the window, selection and
    // options settled above.
    m_pContainer->UpdateControlsState(this, FALSE);
    UpdateDialogControls(this, FALSE);
    m_pView->Invalidate();
    Invalidate();
}

void CStripEditor::UpdateSelectedAnnotationsOfView() {
    // The view marks the page's own copies of the current items (none when they lie outside the window).
    m_pView->SetCurrentEvent(m_Navigation.FindShown(m_Navigation.FirstSelected()));
    m_pView->SetFocusAnnotation(m_Navigation.FindShown(m_Navigation.SecondSelected()));
}

// The current items are found by value, so an edited beat would no longer match the one
// remembered. Callers copy the annotation before the step and pass that copy here with the edited
// one, and the item stays current under its new label or position.
void CStripEditor::FollowCurrentItems(const CECGAnnotation& before, const CECGAnnotation& after) {
    if (m_Navigation.FirstSelected() && *m_Navigation.FirstSelected() == before)
        m_Navigation.SetFirstSelected(&after);
    if (m_Navigation.SecondSelected() && *m_Navigation.SecondSelected() == before)
        m_Navigation.SetSecondSelected(&after);
}

void CStripEditor::OnPaint() {
    CPaintDC dc(this);
    const CRect client = GetClientRect();
    if (!m_pRecording || !m_Navigation.Page()) {
        dc.FillSolidRect(&client, GetSysColor(COLOR_MENU));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(0, 0, 0));
        // The previous font is selected back before leaving, because a drawing context must not be
        // left holding an object it does not own.
        CFont* oldFont = dc.SelectObject(&m_PageFont);
        dc.TextOut(10, 10, kNoEcg);
        dc.SelectObject(oldFont);
        return;
    }
    dc.FillSolidRect(&client, GetSysColor(COLOR_MENU));
    if (m_bDisplayOverviewView && Graphics::CViewOptions::IsStyleStandard(m_ViewOptions.ActiveViewOptions()->ViewStyle))
        DrawOverview(dc);
    CRect inner = client;
    inner.DeflateRect(2, 2);
    const int h = GetSystemMetrics(SM_CXVSCROLL);
    CRect box(inner.left, inner.bottom - h, inner.left + kModeBoxWidth, inner.bottom);
    dc.FillSolidRect(&box, GetSysColor(COLOR_MENU));
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = static_cast<CBrush*>(dc.SelectStockObject(HOLLOW_BRUSH));
    dc.Rectangle(&box);
    // Brush and pen go back before the local pen is destroyed at the end of the method; a pen
    // still selected in the context would be deleted in use.
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    CFont* oldFont = dc.SelectObject(&m_PageFont);
    dc.TextOut(box.left + 2, box.top + 2,
               m_bReviewShown ? "Events & Beats Review Mode ON" : "Events & Beats Review Mode OFF");
    dc.SelectObject(oldFont);
}

void CStripEditor::DrawOverview(CDC& dc) {
    if (!m_pOverview)
        return;
    const CRect area = EcgArea();
    const int h = GetSystemMetrics(SM_CXVSCROLL);
    CRect client = GetClientRect();
    client.DeflateRect(2, 2);
    // The strip of window between the lower edge of the ECG area and the bottom row. A rectangle
    // under 10 pixels in either direction is not worth drawing and is left out.
    CRect rect(area.left, area.bottom + 2, area.right - h, client.bottom - h - 2);
    if (rect.Height() < 10 || rect.Width() < 10)
        return;
    double scale = 0;
    Graphics::DrawECG(&dc, m_pOverview.get(), nullptr, rect, nullptr, m_OverviewOptions, true, &scale, nullptr, true,
                      nullptr);
    // DrawECG returns the scale in pixels per sample. The comparison is written so that NaN is
    // refused along with zero and negative values, as the scale is a divisor in OnMouseMove.
    if (!(scale > 0))
        return;
    m_dOverviewScale = scale;
    const double windowStart = m_Navigation.WindowStart();
    const double overviewStart = m_pOverview->GetStartSample();
    // The marker is as wide as the page is long in the context view: 2500 samples at 0.02 pixels
    // per sample are 50 pixels.
    const double width = m_Navigation.GetPageSamples() * scale;
    double left = rect.left + (windowStart - overviewStart) * scale;
    double right = left + width;
    if (left < rect.left) {
        right -= rect.left - left;
        left = rect.left;
    }
    right = std::min(right, double(rect.right));
    // Kept as a member because OnLButtonDown tests the mouse against it: what was last painted is
    // what can be dragged.
    m_OverviewMarker = CRect(int(left), rect.top, int(right), rect.bottom);
    const COLORREF colour = m_OverviewOptions.GridOptions.rgbGridColor;
    CRect marker = m_OverviewMarker;
    Graphics::ShadeRect(&dc, marker, colour, 50);
    CPen pen(PS_SOLID, 1, Velt::Core::SmoothColor(colour, 0.3f));
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = static_cast<CBrush*>(dc.SelectStockObject(HOLLOW_BRUSH));
    dc.Rectangle(&m_OverviewMarker);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

void CStripEditor::OnLButtonDown(UINT, CPoint point) {
    if (m_OverviewMarker.PtInRect(point)) {
        m_bDragging = true;
        m_DragOrigin = point;
    }
}

void CStripEditor::OnLButtonUp(UINT, CPoint) {
    if (!m_bDragging)
        return;
    m_bDragging = false;
    // While dragging, only the strip was redrawn. The full redraw at the end reads the context
    // stretch anew around the place where the window was dropped.
    Display(true);
}

void CStripEditor::OnMouseMove(UINT flags, CPoint point) {
    if (!m_bDragging)
        return;
    // The button may have been released where this window did not receive the message, so a move
    // without the button ends the drag as well.
    if (!(flags & MK_LBUTTON)) {
        m_bDragging = false;
        Display(true);
        return;
    }
    if (!(m_dOverviewScale > 0))
        return;
    // Pixels become samples through the scale: 3 pixels at 0.02 pixels per sample are 150 samples.
    // A movement of less than one sample leaves the origin where it is, so slow movements add up
    // and are not lost.
    const int samples = int((point.x - m_DragOrigin.x) / m_dOverviewScale);
    if (samples == 0)
        return;
    m_Navigation.SetWindowStart(double(m_Navigation.WindowStart()) + samples, true);
    m_DragOrigin = point;
    Display(false);
}

void CStripEditor::OnDestroy() {
    // Options are written while the window still exists. OnUnregister saves them as well, for a
    // program end at which the window is not destroyed.
    SaveOptions();
    m_Listener.Disconnect();
    m_OptionsModule.SetPage(nullptr);
    QToolTip::hideText();
}

void CStripEditor::ClearViewSelection(bool forgetOnset, bool keepClicked) {
    // What the view marked belongs to the window it showed: the marks go with the selection.
    m_pView->ClearSelection(forgetOnset, keepClicked);
    m_pView->Highlighter().Clear();
}

// The common way to move the window: set it, drop the marks made in the old one, draw everything.
// The onset marked for an episode survives, so that the user can mark the start, scroll on, and
// mark the end in another window.
void CStripEditor::SetWindowAndShow(double start, bool announce) {
    m_Navigation.SetWindowStart(start, announce);
    ClearViewSelection(false, true);
    Display(true);
}

// ---- the bottom row ----

void CStripEditor::OnHScroll(UINT code, UINT pos, CWnd*) {
    if (!m_pRecording || !m_Navigation.Page())
        return;
    const double start = m_Navigation.WindowStart();
    // The arrow steps divide in whole samples, so a page of 2500 moves by 250. The targets are not
    // limited here; the start is passed to the navigation as computed.
    const int page = m_Navigation.GetPageSamples();
    switch (code) {
    case SB_LINELEFT:
        SetWindowAndShow(start - page / 10, true);
        break;
    case SB_LINERIGHT:
        SetWindowAndShow(start + page / 10, true);
        break;
    case SB_PAGELEFT:
        SetWindowAndShow(start - page, true);
        break;
    case SB_PAGERIGHT:
        SetWindowAndShow(start + page, true);
        break;
    case SB_THUMBPOSITION:
        QToolTip::hideText();
        // The thumb counts in scroll steps, and the factor set by Display turns them back into
        // samples.
        SetWindowAndShow(double(int(pos)) * m_dScrollScale, true);
        break;
    case SB_THUMBTRACK:
        // While the thumb is dragged only the time under it is shown. The window moves on release,
        // so no page is loaded for the positions passed on the way.
        QToolTip::showText(QCursor::pos(), QString::fromStdString(FormatTrackTime(double(int(pos)) * m_dScrollScale)),
                           m_TimeScroll.Widget());
        break;
    default:
        break;
    }
}

std::string CStripEditor::FormatTrackTime(double position) const {
    if (!m_pRecording || m_pRecording->GetSampleRate() == 0)
        return {};
    const boost::posix_time::ptime begin = m_pRecording->GetStartTime();
    if (begin.is_special())
        return {};
    // Milliseconds are formed in floating point and then cut: sample 500 at 250 samples per second
    // is 1000 / 250 x 500 = 2000 ms.
    const auto ms = static_cast<long long>(1000.0 / m_pRecording->GetSampleRate() * position);
    const boost::posix_time::ptime time = begin + boost::posix_time::milliseconds(ms);
    std::ostringstream out;
    // The locale takes ownership of the facet and deletes it, so the bare new needs no matching
    // delete.
    out.imbue(std::locale(std::locale::classic(), new boost::posix_time::time_facet("%d-%b-%Y %H:%M:%S.%f")));
    out << time;
    const auto elapsed = time - begin;
    // Up to and including 24 hours the date and time stand alone. Later positions get the day in
    // front: 30 hours after the start, 30 / 24 + 1 gives "D2".
    if (elapsed.total_seconds() <= 86400)
        return out.str();
    return "D" + std::to_string(elapsed.hours() / 24 + 1) + " " + out.str();
}

int CStripEditor::GetRoundedStartSample() const {
    if (!m_pRecording || !m_Navigation.Page())
        return 0;
    const boost::posix_time::ptime time = m_pRecording->GetSampleTime(int(m_Navigation.WindowStart()));
    if (time.is_special())
        return int(m_Navigation.WindowStart());
    // The seconds of the day are taken without their fraction, so the time is always rounded down:
    // 10:00:05.7 becomes 10:00:05. An undefined time has already returned the present start, which
    // also keeps the button disabled.
    const boost::posix_time::ptime whole(time.date(), boost::posix_time::seconds(time.time_of_day().total_seconds()));
    return m_pRecording->TimeToSample(whole);
}

void CStripEditor::OnRoundToWholeSecond() {
    if (m_pRecording)
        SetWindowAndShow(GetRoundedStartSample(), true);
}

void CStripEditor::OnPreviousPage() {
    m_Navigation.PreviousPage();
    ClearViewSelection(false, true);
    Display(true);
    // Clicking gave the button the keyboard focus, which is passed on to the parent window here.
    if (GetParent())
        GetParent()->SetFocus();
}

void CStripEditor::OnNextPage() {
    m_Navigation.NextPage();
    ClearViewSelection(false, true);
    Display(true);
    if (GetParent())
        GetParent()->SetFocus();
}

void CStripEditor::OnGoTo() {
    if (!m_pRecording)
        return;
    // Used both for writing the text into the dialog and for reading the answer, so the two
    // directions cannot drift apart.
    static constexpr const char* kFormat = "%d-%b-%Y %H:%M:%S";
    std::ostringstream out;
    out.imbue(std::locale(std::locale::classic(), new boost::posix_time::time_facet(kFormat)));
    out << m_pRecording->GetSampleTime(int(m_Navigation.WindowStart()));
    std::string value = out.str();
    ::CDlgDemogEditDate dialog(::CDlgDemogEditDate::DT_POSITION, &value, "GoTo Dialog", this);
    // The dialog gets the bounds of the recording, so it has the range in which a position makes
    // sense.
    dialog.m_minPosition = Aecg::CFdaDateTime(m_pRecording->GetStartTime());
    dialog.m_maxPosition = Aecg::CFdaDateTime(m_pRecording->GetEndTime());
    if (dialog.DoModal() == IDOK) {
        std::istringstream in(value);
        in.imbue(std::locale(std::locale::classic(), new boost::posix_time::time_input_facet(kFormat)));
        // A default ptime is "not a date time". If the text cannot be parsed the value stays that
        // way, and the strip does not move. A valid time becomes the start of the window, not its
        // centre.
        boost::posix_time::ptime time;
        in >> time;
        if (!time.is_special())
            SetWindowAndShow(m_pRecording->TimeToSample(time), true);
    }
    if (GetParent())
        GetParent()->SetFocus();
}

int CStripEditor::GetHalfPageSamples(int pageSamples, unsigned rate) const {
    // The const_casts are there because this const method reads the options through accessors
    // called on a non-const object; nothing is changed through them.
    const Graphics::CViewOptions& view = *const_cast<Graphics::CECGViewOptions&>(m_ViewOptions).ActiveViewOptions();
    if (!Graphics::CViewOptions::IsStyleMultiline(view.ViewStyle) || !m_pView->IsWindow())
        return pageSamples / 2;
    std::int16_t rows = 0, columns = 0, lines = 0;
    Graphics::GetRowsColumnsNumber(rows, columns, lines,
                                   *const_cast<Graphics::CECGViewOptions&>(m_ViewOptions).ActiveECGDrawOptions(),
                                   m_pView->GetECGRect());
    if (rows <= 0)
        return pageSamples / 2;
    // The seconds per lead cover all rows together. With an even number of rows the half would
    // fall on a row break, so the middle of the row above is taken: 60 seconds in 4 rows at 250
    // samples per second give 3 x 15 x 250 x 0.5 = 5625 samples, or 22.5 seconds, the middle of
    // the second row. With an odd number, half the page is already the middle of a row.
    const double perRow = double(view.SecondsPerLead) / rows;
    if (!(perRow > 0))
        return 0;
    if (rows % 2 == 0)
        return int((rows - 1) * perRow * rate * 0.5);
    return int(double(view.SecondsPerLead) * rate * 0.5);
}

// ---- shortcut features ----

void CStripEditor::OnShortcut(const std::string& feature) {
    if (!m_pRecording || !m_Navigation.Page())
        return;
    const int size = int(m_Navigation.Selection().size());
    const int index = m_Navigation.SelectionIndex();
    // Stepping in time is off while editing is locked, whereas stepping inside the selection below
    // stays possible.
    if (feature == "GoToNext" || feature == "GoToPrev") {
        if (!IsBeatEditingLocked())
            MoveToItem(feature == "GoToNext", true, true);
    } else if (feature == "GoToNextInSelection" || feature == "GoToPrevInselection") {
        MoveToItem(feature == "GoToNextInSelection", false, true);
    } else if (feature == "GoToFirstInSelection") {
        if (index > 0 && index < size)
            GoToFirstInSelection();
        else if (size == 0)
            MoveStrip(-double(m_pRecording->GetSamplesPerLead())); // no selection: the recording's start
    } else if (feature == "GoToLastInselection") {
        if (index >= 0 && index < size - 1)
            GoToLastInSelection();
        else if (size == 0)
            MoveStrip(double(m_pRecording->GetSamplesPerLead())); // no selection: its end
    } else if (feature == "MoveBeatRight_1" || feature == "MoveBeatLeft_1" || feature == "MoveBeatRight_10" ||
               feature == "MoveBeatLeft_10") {
        // The beat adjustment dialog takes these keys while it is open; on the page the arrows move the strip, a
        // tenth of the page at a time, a whole page with Shift.
        const int step =
            feature.back() == '0' ? m_Navigation.GetPageSamples() : std::max(1, m_Navigation.GetPageSamples() / 10);
        // The direction is read from the feature's name and the distance from its last character,
        // since only the "_10" features end in 0. With a page of 2500 samples the steps are 2500
        // and 250.
        MoveStrip(feature.find("Right") != std::string::npos ? step : -step);
    } else if (feature == "CenterSelectedBeat") {
        if (index >= 0 && index < size)
            CenterSelectedItem();
    } else if (feature == "ScrollToNextPage" || feature == "ScrollToPrevPage" || feature == "ScrollToNextLine" ||
               feature == "ScrollToPrevLine") {
        const bool moved = feature == "ScrollToNextPage"   ? m_Navigation.NextPage()
                           : feature == "ScrollToPrevPage" ? m_Navigation.PreviousPage()
                           : feature == "ScrollToNextLine" ? m_Navigation.NextLine()
                                                           : m_Navigation.PreviousLine();
        // At either end of the recording the window does not move; then the marks stay and nothing
        // is redrawn.
        if (moved) {
            ClearViewSelection(false, true);
            Display(true);
        }
    } else if (feature == "Delete") {
        if (!IsBeatEditingLocked())
            DeleteSelectedItems(-1);
    } else if (feature == "MoveBeat_BeatEditor") {
        // The adjustment dialog catches its own keys while it is open.
        if (!IsBeatEditingLocked())
            AdjustBeatDetectionPoint();
    } else if (feature == "SQEAddNoiseRegion") {
        if (!IsBeatEditingLocked())
            AddNoiseRegionOnSelectedBeats();
    } else if (feature == "SelectRelatedTemplate") {
        SelectRelatedTemplate();
    } else if (OnStripShortcut(feature)) {
    } else if (!IsBeatEditingLocked()) {
        // Reached only by names that no branch above knows and OnStripShortcut did not take. The
        // empty branch before it is deliberate in effect: the call in its condition has done the
        // work.
        OnBeatShortcut(feature);
    }
}

void CStripEditor::MoveStrip(double samples) {
    const double start = double(m_Navigation.WindowStart()) + samples;
    // The target is limited to the last full page, so a shift by the whole length of the
    // recording, as used for its start and end, lands exactly on the first or last window. The max
    // covers recordings shorter than a page.
    const double last = std::max(0.0, double(m_pRecording->GetSamplesPerLead()) - m_Navigation.GetPageSamples());
    if (m_Navigation.SetWindowStart(std::clamp(start, 0.0, last), true)) {
        ClearViewSelection(false, true);
        Display(true);
    }
}

void CStripEditor::OnViewWheel(unsigned flags, short delta) {
    if (!m_pRecording || !m_Navigation.Page() || delta == 0)
        return;
    // The view turns hidden leads into sight with the wheel; where every lead shows, and always with Shift, the
    // wheel moves the strip in time: a tenth of the page a notch, forward when turned towards the user.
    const Graphics::CViewOptions& view = *m_ViewOptions.ActiveViewOptions();
    const bool leadsHidden = int(m_Navigation.Page()->size()) > std::max(1, view.LeadPerColumn);
    if (leadsHidden && !(flags & MK_SHIFT))
        return;
    // One notch is 120, and turning towards the user gives negative values: -240 is 2 notches,
    // which with a page of 2500 samples moves the strip 500 forward. Finer wheels give fractions
    // of a notch, which is why this is a double.
    const double notches = -double(delta) / 120.0;
    MoveStrip(notches * std::max(1, m_Navigation.GetPageSamples() / 10));
}

void CStripEditor::OnBeatShortcut(const std::string& feature) {
    const bool rename = feature.find("RenameBeatTo_") != std::string::npos;
    const bool add = feature.find("AddBeat_") != std::string::npos;
    if ((!rename && !add) || feature.empty())
        return;
    // The beat letter is the last character of names such as "SQE_AddBeat_V". It is looked up
    // among the types this page offers, and a letter that none of them has does nothing.
    const std::string letter(1, feature.back());
    for (ANNOTATION_TYPE type : m_BeatTypes) {
        if (letter != GetBeatTypeLetter(type))
            continue;
        if (type == AT_CUSTOM)
            return;
        if (rename)
            RelabelSelectedBeats(type, true);
        else
            AddBeatAt(type, CPoint(-1, -1));
        return;
    }
}

// ---- the editing step ----

bool CStripEditor::EditingStep(const std::function<bool(CDataEditing&)>& operation, int rhythmErasing) {
    if (!m_pRecording)
        return false;
    // A value of 0 or more replaces the rhythm erasing mode for this step only. It is written into
    // a copy, so the options the other modules share stay as the user set them. With a negative
    // value the step works with the shared options themselves, which may be null.
    Editing::CDataEditingOptions* shared = Shared(Keys::kDataEditingOptions);
    Editing::CDataEditingOptions copy = shared ? *shared : Editing::CDataEditingOptions();
    if (rhythmErasing >= 0)
        copy.m_iRhythmErasing = rhythmErasing;
    CDataEditing step(m_pRecording, GetLogger(), rhythmErasing >= 0 ? &copy : shared);
    const bool changed = operation(step);
    // The operation's return value decides whether anyone hears of the edit, so it has to be true
    // whenever something was changed. The record belongs to the local step, so receivers may use
    // the pointer only while the message is being delivered.
    if (changed) {
        Editing::CChangedDataDetails& details = step;
        SendData(kDataEdited, &details);
    }
    return changed;
}

// Gives the view's marked annotations, which are the page's copies with positions counted from the
// window start. False also covers an empty selection, so callers may use front() after true.
bool CStripEditor::SelectedAnnotations(std::vector<CECGAnnotation*>& selection) const {
    selection.clear();
    return m_pView->GetSelectedAnnotations(selection) && !selection.empty();
}

void CStripEditor::RefreshAfterEdit() {
    // The page's copies are renewed first; clearing and drawing after that work on the annotations
    // as the edit left them.
    m_Navigation.RefreshAnnotations();
    // What the user picked stays picked where it still is, so that the next key acts on it too.
    ClearViewSelection(true, true);
    Display(true);
}

bool CStripEditor::GetSelectedBeatsRange(CECGAnnotation& first, CECGAnnotation& last) const {
    std::vector<CECGAnnotation*> selection;
    if (!SelectedAnnotations(selection))
        return false;
    const CECGAnnotation* low = nullptr;
    const CECGAnnotation* high = nullptr;
    for (const CECGAnnotation* annotation : selection) {
        // One annotation that is not a beat makes the whole range invalid, since a region or
        // rhythm is to be spanned between beats alone.
        if (annotation->GetMode() != AM_BEAT)
            return false;
        // The earliest and latest beat are searched by position, so the order in which the user
        // marked them does not matter. A single beat comes back as both first and last.
        if (!low || annotation->GetStart() < low->GetStart())
            low = annotation;
        if (!high || annotation->GetStart() > high->GetStart())
            high = annotation;
    }
    if (!low)
        return false;
    first = *low;
    last = *high;
    return true;
}

void CStripEditor::RelabelSelectedBeats(ANNOTATION_TYPE type, bool) {
    std::vector<CECGAnnotation*> selection;
    if (!m_pRecording || !SelectedAnnotations(selection))
        return;
    std::vector<Position> positions;
    for (const CECGAnnotation* annotation : selection) {
        Position position;
        // Calibration pulses and annotations that cannot be found in the recording are left out,
        // while the other beats are still relabelled. The step needs positions in the recording's
        // tree, not the page's copies.
        if (IsRelabelable(*annotation) && m_Navigation.FindAnnotationPosition(*annotation, position))
            positions.push_back(position);
    }
    // A single relabelled beat stays the current item under its new type.
    const CECGAnnotation reference =
        selection.size() == 1 && positions.size() == 1 ? **positions.front() : NoAnnotation();
    const bool changed =
        !positions.empty() && EditingStep([&](CDataEditing& step) { return step.ChangeBeatsType(positions, type); });
    // The reference holds the beat as it was, and the position now gives it under its new type.
    // This relies on the position still naming the same beat after the step.
    if (changed && !IsNoAnnotation(reference))
        FollowCurrentItems(reference, **positions.front());
    RefreshAfterEdit();
}

void CStripEditor::DeleteSelectedItems(int index) {
    std::vector<CECGAnnotation*> selection;
    if (!m_pRecording || !SelectedAnnotations(selection))
        return;
    // An index picks one annotation of the selection, and -1 takes what AnnotationsToDelete makes
    // of the whole. An index outside the list does nothing.
    if (index != -1) {
        if (index < 0 || index >= int(selection.size()))
            return;
        selection = {selection[std::size_t(index)]};
    } else {
        selection = AnnotationsToDelete(selection);
    }
    const AnnotationRights* rights = Shared(Keys::kAnnotationEditingOptions);
    const Editing::CDataEditingOptions* options = Shared(Keys::kDataEditingOptions);
    // Stands in when no rights are published. CanEditAnnotation then finds no entry and lets
    // rhythms be erased, but with missing options the mode is 0, which refuses the ectopic
    // patterns.
    const AnnotationRights none;
    std::vector<Position> positions;
    std::vector<CECGAnnotation> removed;
    for (const CECGAnnotation* annotation : selection) {
        Position position;
        if (!m_Navigation.FindAnnotationPosition(*annotation, position))
            continue;
        if (!CanEditAnnotation(*annotation, true, rights ? *rights : none, options ? options->m_iRhythmErasing : 0))
            continue;
        positions.push_back(position);
        // A copy of the annotation is kept for the selection, because the position no longer leads
        // to it once the step has deleted it.
        removed.push_back(**position);
    }
    if (positions.empty())
        return;
    // The selection forgets them before the step sends its record, so that no page is shown a removed entry.
    m_Navigation.SetSelectionItemDeleted(false);
    m_Navigation.RemoveFromSelection(removed);
    EditingStep([&](CDataEditing& step) { return step.DeleteAnnotationsAt(positions); });
    RefreshAfterEdit();
}

void CStripEditor::AddBeatAt(ANNOTATION_TYPE type, CPoint point) {
    if (!m_pRecording || !m_Navigation.Page())
        return;
    double position = -1;
    if (!m_pView->GetSamplePositionAt(position, point))
        return;
    std::vector<CECGAnnotation*> selection;
    SelectedAnnotations(selection);
    // With a beat or a noise region marked no beat is added, since the command would then be aimed
    // at that annotation.
    for (const CECGAnnotation* annotation : selection)
        if (annotation->GetMode() == AM_BEAT || annotation->GetMode() == AM_NOISE)
            return;
    CECGAnnotation beat{CAnnotationID(type)};
    // The view answered in samples from the window start, and the recording needs them from its
    // own start.
    beat.SetStart(position + m_Navigation.WindowStart());
    EditingStep([&](CDataEditing& step) { return step.AddBeat(beat); });
    RefreshAfterEdit();
}

void CStripEditor::AdjustBeatDetectionPoint() {
    std::vector<CECGAnnotation*> selection;
    if (!m_pRecording || !SelectedAnnotations(selection) || selection.size() != 1 ||
        selection.front()->GetMode() != AM_BEAT || std::isnan(selection.front()->GetStart()))
        return;
    const CECGAnnotation before = *selection.front();
    const unsigned rate = m_pRecording->GetSampleRate();
    // The dialog works on a stretch of 1.2 seconds, 300 samples at 250 per second. The beat is put
    // about half way into it, or a quarter of the way in multiline layouts, but the stretch does
    // not start before sample 0.
    const auto length = static_cast<unsigned>(float(rate) * 1.2f);
    const bool multiline = Graphics::CViewOptions::IsStyleMultiline(m_ViewOptions.ActiveViewOptions()->ViewStyle);
    const double lead = double(rate) * double(1.2f) * (multiline ? 0.25 : 0.5);
    const double recordingPosition = before.GetStart() + m_Navigation.WindowStart();
    const double windowStart = std::max(0.0, std::trunc(recordingPosition - lead));
    CHolterECGPtr window;
    try {
        window = m_pRecording->GetECG(unsigned(windowStart), length, true);
    } catch (const std::exception&) {
        return;
    }
    if (!window)
        return;
    CECGAnnotation beat(before);
    // Moves the copy from the page's count into that of the dialog's stretch. A beat 700 into a
    // page starting at 10000 stands at 10700, so in a stretch starting at 10549 it is placed at
    // 151.
    beat.Shift(double(m_Navigation.WindowStart()) - window->GetStartSample());
    // Static, so that the reference given to the dialog stays valid when no shortcut map is
    // published.
    static const Velt::Core::CShortCutKeys kNoKeys;
    CDlgBeatEditing dialog(window.get(), &beat, m_ViewOptions, m_pShortCutKeys ? *m_pShortCutKeys : kNoKeys, AM_BEAT,
                           false, this, 0, 0, false, 500);
    if (dialog.DoModal() != IDOK)
        return;
    // After this the beat counts from the start of the recording, as does the stored one it is
    // compared with below.
    beat.Shift(window->GetStartSample());
    Position position;
    if (!m_Navigation.FindAnnotationPosition(before, position))
        return;
    // Cut towards zero to whole samples. A move of less than one sample gives 0 and makes no
    // editing step.
    const int shift = int(std::trunc(beat.GetStart() - (*position)->GetStart()));
    if (shift == 0)
        return;
    // Copied before the step, because the position shows the shifted beat afterwards and
    // FollowCurrentItems needs the old one to compare with.
    const CECGAnnotation previous = **position;
    if (EditingStep([&](CDataEditing& step) { return step.ShiftBeat(position, shift); }))
        FollowCurrentItems(previous, **position);
    RefreshAfterEdit();
}

void CStripEditor::SelectRelatedTemplate() {
    std::vector<CECGAnnotation*> selection;
    if (!m_pRecording || !SelectedAnnotations(selection) || selection.size() != 1)
        return;
    // A copy, as the calls below clear the marks and may load another page, after which the view's
    // pointer need not be valid. Template number -1 means that the beat belongs to no template.
    const CECGAnnotation beat = *selection.front();
    if (beat.GetMode() != AM_BEAT || beat.GetTemplateNumber() == -1)
        return;
    CTemplateECG* found = m_pRecording->GetTemplates().GetTemplate(beat.GetTemplateNumber());
    if (!found)
        return;
    m_Navigation.ResetSelection();
    CAnnotationsVector list;
    std::vector<CECGAnnotationPtr> entries;
    for (const CTemplateECG::BeatPosition& position : found->m_vBeats) {
        // The same beats are collected twice: one list goes to the other modules in the message,
        // the other becomes this page's own selection.
        list.annotations.push_back(*position);
        entries.push_back(*position);
    }
    list.name = std::string("Beats from Template ") + GetBeatTypeLetter(unsigned(found->m_nBeatType)) +
                std::to_string(found->m_nTemplateNumber);
    m_Navigation.SetSelection(entries, list.name);
    SendData(kDataAnnotationList, &list);
    if (!list.annotations.empty()) {
        CAnnotationActive active;
        // The others are first told that the first beat of the list is current. The call at the
        // end of the method then makes the beat the user picked current and announces that
        // instead.
        active.annotation = list.annotations.front().get();
        active.text = list.name + " ( 1 of " + std::to_string(list.annotations.size()) + " )";
        SendData(kDataActiveAnnotation, &active);
    }
    try {
        SendData(kDataShowPage, std::pair<std::string, std::list<std::string>>("Templates", {}),
                 Names::kMainFrameModuleName);
    } catch (const std::exception&) {
        // Without the templates page the selection still holds.
    }
    CECGAnnotation recordingBeat(beat);
    // MakeCurrentItem expects a position counted from the start of the recording, so the page's
    // offset is added to the copy.
    recordingBeat.Shift(m_Navigation.WindowStart());
    if (MakeCurrentItem(recordingBeat, true))
        Display(true);
}

// ---- noise regions and rhythms ----

void CStripEditor::AddNoiseRegionOnSelectedBeats() {
    CECGAnnotation first(NoAnnotation()), last(NoAnnotation());
    if (!m_pRecording || !GetSelectedBeatsRange(first, last))
        return;
    // A single beat has no stretch of its own, so CreateNoiseRegion extends it to the neighbouring
    // beats. With several beats the region runs exactly from the first to the last of them.
    if (first == last) {
        Position position;
        if (m_Navigation.FindAnnotationPosition(first, position))
            EditingStep([&](CDataEditing& step) { return step.CreateNoiseRegion({position}); });
    } else {
        CECGAnnotation region(NoiseRegionAnnotationID());
        region.SetStart(first.GetStart() + m_Navigation.WindowStart());
        region.SetEnd(last.GetStart() + m_Navigation.WindowStart());
        CChangesObject change(region);
        EditingStep([&](CDataEditing& step) { return step.AddNoiseRegion(change); });
    }
    RefreshAfterEdit();
}

void CStripEditor::AddNoiseRegionToEdge(CPoint point, bool fromBeginning) {
    double position = -1;
    if (!m_pRecording || !m_Navigation.Page() || !m_pView->GetSamplePositionAt(position, point))
        return;
    position += m_Navigation.WindowStart();
    // The region runs either from sample 0 to the clicked point or from that point to the end of
    // the recording.
    AddNoiseRegionBetween(fromBeginning ? 0.0 : position,
                          fromBeginning ? position : double(m_pRecording->GetSamplesPerLead()));
}

// Start and end are already counted from the start of the recording here, so callers that hold
// window positions have to add the window start before.
void CStripEditor::AddNoiseRegionBetween(double start, double end) {
    if (!m_pRecording)
        return;
    CECGAnnotation region(NoiseRegionAnnotationID());
    region.SetStart(start);
    region.SetEnd(end);
    CChangesObject change(region);
    EditingStep([&](CDataEditing& step) { return step.AddNoiseRegion(change); });
    RefreshAfterEdit();
}

void CStripEditor::AddRhythmOnSelectedBeats(ANNOTATION_TYPE type) {
    CECGAnnotation first(NoAnnotation()), last(NoAnnotation());
    if (!m_pRecording || !GetSelectedBeatsRange(first, last))
        return;
    CECGAnnotation rhythm{CAnnotationID(type)};
    // The range comes from the page's copies, hence the added window start for both ends.
    rhythm.SetStart(first.GetStart() + m_Navigation.WindowStart());
    rhythm.SetEnd(last.GetStart() + m_Navigation.WindowStart());
    EditingStep([&](CDataEditing& step) { return step.InsertRhythm(CChangesObject(rhythm)); });
    RefreshAfterEdit();
}

void CStripEditor::AddRhythmBetween(ANNOTATION_TYPE type, double start, double end) {
    if (!m_pRecording)
        return;
    bool startFound = false, endFound = false;
    const CECGAnnotationSet& set = m_pRecording->GetAnnotationSet();
    // Moves each mark to the first beat at or after it, confirmed or not. Marks at 1000 and 2000
    // with beats at 900, 1100, 1900 and 2150 give a rhythm from 1100 to 2150. A mark with no beat
    // after it keeps its place. The loop ends as soon as both are found.
    for (auto it = set.begin(); it != set.end() && !(startFound && endFound); ++it) {
        const ANNOTATION_MODE mode = (*it)->GetMode();
        if (mode != AM_BEAT && mode != AM_UNCONFIRMED_BEAT)
            continue;
        const double at = (*it)->GetStart();
        if (!startFound && !(at < start)) {
            start = at;
            startFound = true;
        }
        if (!endFound && !(at < end)) {
            end = at;
            endFound = true;
        }
    }
    CECGAnnotation rhythm{CAnnotationID(type)};
    rhythm.SetStart(start);
    rhythm.SetEnd(end);
    EditingStep([&](CDataEditing& step) { return step.InsertRhythm(CChangesObject(rhythm)); });
    RefreshAfterEdit();
}

void CStripEditor::ReshapeRhythm(CECGAnnotation* rhythm) {
    CECGAnnotation first(NoAnnotation()), last(NoAnnotation());
    std::vector<CECGAnnotation*> selection;
    if (!m_pRecording || !rhythm || !SelectedAnnotations(selection) || !GetSelectedBeatsRange(first, last))
        return;
    Position position;
    if (!m_Navigation.FindAnnotationPosition(*rhythm, position))
        return;
    // Rhythm and beats all come from the page here, so they can be compared directly. The offset
    // is added only at the end, to the pieces to be inserted.
    const double s = rhythm->GetStart(), e = rhythm->GetEnd(), f = first.GetStart(), l = last.GetStart();
    CECGAnnotation reshaped(*rhythm);
    std::vector<CChangesObject> added;
    // A selection that starts or ends on an edge of the rhythm moves this edge to its other end.
    // For a rhythm from 100 to 500, beats 100 to 200 shorten it to 200-500, and beats 500 to 600
    // lengthen it to 100-600. The two tests on l do the same for selections ending on an edge.
    if (s == f)
        reshaped.SetStart(l);
    if (e == f)
        reshaped.SetEnd(l);
    if (s == l)
        reshaped.SetStart(f);
    if (e == l)
        reshaped.SetEnd(f);
    // A selection strictly inside cuts its stretch out and leaves two rhythms: 100 to 500 with
    // beats 200 to 300 becomes 100-200 and 300-500.
    if (s < f && e > f && s < l && e > l) {
        reshaped.SetEnd(f);
        CECGAnnotation second(*rhythm);
        second.SetStart(l);
        second.Shift(m_Navigation.WindowStart());
        added.emplace_back(second);
    }
    reshaped.Shift(m_Navigation.WindowStart());
    added.emplace_back(reshaped);
    EditingStep(
        [&](CDataEditing& step) {
            // Both calls are made before the results are combined, so the insertion cannot be
            // skipped. The old rhythm goes first, to be out of the way of the new one, and a
            // single step makes the other modules hear of one edit.
            const bool deleted = step.DeleteRhythms({position});
            const bool inserted = step.AddRhythms(added);
            return deleted || inserted;
        },
        kKeepBeats);
    RefreshAfterEdit();
}

void CStripEditor::RelabelRhythms(const std::vector<CECGAnnotation*>& rhythms, ANNOTATION_TYPE type) {
    if (!m_pRecording)
        return;
    std::vector<Position> positions;
    std::vector<CChangesObject> added;
    for (const CECGAnnotation* rhythm : rhythms) {
        Position position;
        if (!rhythm || !m_Navigation.FindAnnotationPosition(*rhythm, position))
            continue;
        positions.push_back(position);
        CECGAnnotation copy(*rhythm);
        copy.Shift(m_Navigation.WindowStart());
        // Only the type changes; the copy keeps the other values of the old rhythm. Originals and
        // copies are gathered for the whole list first, so that all of them are exchanged within
        // one step.
        copy.SetAnnotationID(CAnnotationID(type));
        added.emplace_back(copy);
    }
    if (!positions.empty())
        EditingStep(
            [&](CDataEditing& step) {
                const bool deleted = step.DeleteRhythms(positions);
                const bool inserted = step.AddRhythms(added);
                return deleted || inserted;
            },
            kRelabelBeatsOfRemovedRuns);
    RefreshAfterEdit();
}

// ---- navigation ----

bool CStripEditor::MoveToItem(bool forward, bool inTime, bool redisplay) {
    std::vector<CECGAnnotation*> viewSelection;
    // Stepping in time can start from what the user has marked in the view. For steps inside the
    // selection the index is enough, and the list stays empty.
    if (inTime)
        SelectedAnnotations(viewSelection);
    // The setting belongs to the page, and the navigation gets it anew before it moves, which is
    // how CenterSelectedItem can switch it for a single move.
    m_Navigation.m_bCenterCurrentBeat = m_bCenterCurrentBeat;
    const bool moved =
        forward ? m_Navigation.NextItem(inTime, viewSelection) : m_Navigation.PreviousItem(inTime, viewSelection);
    if (!moved)
        return false;
    // Only now may the marks go, because the annotations gathered above were still needed for
    // finding the next item.
    ClearViewSelection(false);
    UpdateNavigationLabel(true);
    if (redisplay)
        Display(true);
    return true;
}

// Expects a position counted from the start of the recording. It does not draw, so callers have to
// call Display after true. Announce is false when another module named the item, so that the
// message is not sent back.
bool CStripEditor::MakeCurrentItem(const CECGAnnotation& annotation, bool announce) {
    m_Navigation.m_bCenterCurrentBeat = m_bCenterCurrentBeat;
    if (!m_Navigation.MakeCurrentItem(annotation))
        return false;
    ClearViewSelection(false);
    UpdateNavigationLabel(announce);
    return true;
}

void CStripEditor::UpdateNavigationLabel(bool send) {
    const int index = m_Navigation.SelectionIndex();
    // Nothing is sent while no item of the selection is current, as after a step in time without a
    // list, since the message has to point at an entry.
    if (!send || index < 0 || index >= int(m_Navigation.Selection().size()))
        return;
    CAnnotationActive active;
    active.text = m_Navigation.NavigationText();
    active.annotation = m_Navigation.Selection()[std::size_t(index)].get();
    SendData(kDataActiveAnnotation, &active);
}

void CStripEditor::GoToFirstInSelection() {
    // Puts the index on the second entry and steps back once, so that the ordinary step does the
    // moving, labelling and drawing.
    m_Navigation.SetSelectionIndex(1);
    m_Navigation.SetSelectionItemDeleted(false);
    MoveToItem(false, false, true);
}

void CStripEditor::GoToLastInSelection() {
    // The mirror image: one before the last, then a step forward. With 5 entries the index goes to
    // 3 and the step ends on 4.
    m_Navigation.SetSelectionIndex(int(m_Navigation.Selection().size()) - 2);
    m_Navigation.SetSelectionItemDeleted(false);
    MoveToItem(true, false, true);
}

void CStripEditor::CenterSelectedItem() {
    const bool keep = m_bCenterCurrentBeat;
    m_bCenterCurrentBeat = true;
    const int index = m_Navigation.SelectionIndex();
    m_Navigation.SetSelectionItemDeleted(false);
    // Centres by stepping away and back: from index 3 it is set to 2 and moved forward to 3, and
    // from 0 it is set to 1 and moved back. The centring option is forced on for this one step and
    // then restored to the user's choice.
    if (index <= 0) {
        m_Navigation.SetSelectionIndex(index + 1);
        MoveToItem(false, false, true);
    } else {
        m_Navigation.SetSelectionIndex(index - 1);
        MoveToItem(true, false, true);
    }
    m_bCenterCurrentBeat = keep;
}

void CStripEditor::ResetCurrentSelection(bool redraw) {
    m_Navigation.ResetSelection();
    // An empty list tells the other modules that the selection is gone. The annotation options
    // follow, as the review mode hides kinds according to the selection and has nothing to go by
    // without one.
    CAnnotationsVector empty;
    SendData(kDataAnnotationList, &empty);
    ApplyAnnotationOptions();
    ClearViewSelection(false);
    if (redraw)
        Display(true);
}

// ---- display modes ----

void CStripEditor::ApplySharedDisplayOptions() {
    // Each shared object is optional: where one is not published, the page's present setting
    // stays.
    if (Graphics::CGridOptions* grid = Shared(Keys::kGridOptions))
        m_ViewOptions.SetGridOptions(*grid);
    if (Graphics::CSignalOptions* signal = Shared(Keys::kSignalOption))
        m_ViewOptions.SetSignalOptions(*signal);
    ApplyAnnotationOptions();
    if (Velt::Core::CVeltColorref* colour = Shared(Keys::kSelectedRegionColor))
        m_ViewOptions.SetSelectedAnnotationColor(colour->GetSolidColor());
}

void CStripEditor::HideRhythmsAndInfo(Graphics::CAnnModesOptions& own) {
    const AnnotationRights* rights = Shared(Keys::kAnnotationEditingOptions);
    const Editing::CDataEditingOptions* editing = Shared(Keys::kDataEditingOptions);
    const AnnotationRights none;
    const Graphics::CAnnOptions* rhythmMode = own.GetOptions(AM_RHYTHM);
    // Walks through the type codes from 80 as long as they belong to rhythms. Rhythms the user may
    // erase stay visible, so that they can still be edited; the others are switched off.
    for (unsigned type = 80; GetAnnotationMode(type) == AM_RHYTHM; ++type) {
        const CECGAnnotation rhythm{CAnnotationID(ANNOTATION_TYPE(type))};
        if (CanEditAnnotation(rhythm, true, rights ? *rights : none, editing ? editing->m_iRhythmErasing : 0))
            continue;
        if (Graphics::CAnnOptions* options = own.GetOptions(ANNOTATION_TYPE(type))) {
            options->Enabled = false;
        } else if (rhythmMode) {
            // A type without options of its own follows those of its mode. It gets a switched-off
            // copy of them, because changing the mode's options would hide the erasable rhythms as
            // well.
            Graphics::CAnnOptions copy = *rhythmMode;
            copy.Enabled = false;
            own.SetOptions(ANNOTATION_TYPE(type), copy);
        }
    }
    // For these modes calipers and regions go, and so do the labels, except those of confirmed and
    // unconfirmed beats, whose letters stay readable.
    for (int mode : {0, 1, 2, 13, 5, 12, 6, 8, 7}) {
        Graphics::CAnnOptions* options = own.GetOptions(ANNOTATION_MODE(mode));
        if (!options)
            continue;
        options->DisplayCaliper = false;
        options->DisplayRegion = false;
        if (mode != AM_BEAT && mode != AM_UNCONFIRMED_BEAT)
            options->DisplayLabel = false;
        own.SetOptions(ANNOTATION_MODE(mode), Graphics::CAnnOptions(*options), mode != AM_BEAT);
    }
    // Beat types may have options of their own beside those of the beat mode, so calipers and
    // regions are switched off there too.
    for (unsigned type = AT_BEAT_UNKNOWN; type <= AT_BEAT_FUSION; ++type)
        if (Graphics::CAnnOptions* options = own.GetOptions(ANNOTATION_TYPE(type))) {
            options->DisplayCaliper = false;
            options->DisplayRegion = false;
        }
}

// Chooses one of three sets of options: rhythms hidden, review of the selection, or the shared
// options as they are. The first two work on a copy, so what the page hides for itself stays
// visible in the other modules. It does not draw, which is left to the caller.
void CStripEditor::ApplyAnnotationOptions() {
    m_bReviewShown = false;
    Graphics::CAnnModesOptions* shared = Shared(Keys::kAnnOptions);
    if (!shared)
        return;
    if (m_bRhythmAnnotationsHidden) {
        Graphics::CAnnModesOptions own = *shared;
        HideRhythmsAndInfo(own);
        m_ViewOptions.SetAnnotationOptions(own);
        // Changed in place, since the view holds the address of this map.
        for (auto& entry : m_InfoToDisplay)
            entry.second = false;
        return;
    }
    const auto& selection = m_Navigation.Selection();
    if (m_bReviewMeasuresMode && !selection.empty()) {
        // Only the kinds under review are drawn, with the noise regions.
        m_bReviewShown = true;
        Graphics::CAnnModesOptions own = *shared;
        // First everything but the beats is switched off, by type and by mode, and then the kinds
        // under review are switched on again. Beats are never switched off, which is why a
        // selection of beats alone needs no second pass.
        for (auto& [type, options] : own.m_mOptType)
            if (type >= 80 && GetAnnotationMode(type) != AM_BEAT)
                options.Enabled = false;
        for (auto& [mode, options] : own.m_mOptMode)
            if (mode != AM_BEAT)
                options.Enabled = false;
        // A set, because a selection may hold thousands of items of only a few kinds, and the
        // options are needed once per kind.
        std::set<std::pair<unsigned, unsigned>> kinds;
        for (const CECGAnnotationPtr& item : selection)
            kinds.emplace(item->GetType(), item->GetMode());
        m_bSelectionAllBeats =
            std::all_of(kinds.begin(), kinds.end(), [](const auto& kind) { return kind.second == AM_BEAT; });
        if (!m_bSelectionAllBeats) {
            for (const auto& [type, mode] : kinds) {
                Graphics::CAnnOptions* own_type = type == AT_CUSTOM ? nullptr : own.GetOptions(ANNOTATION_TYPE(type));
                Graphics::CAnnOptions* own_mode = own.GetOptions(ANNOTATION_MODE(mode));
                if (type == AT_CUSTOM) {
                    if (own_mode)
                        own_mode->Enabled = true;
                } else if (own_type) {
                    own_type->Enabled = true;
                } else if (own_mode) {
                    // The mode itself stays off and only this type gets a switched-on copy of its
                    // options. Enabling the mode would bring back its other types too.
                    Graphics::CAnnOptions copy = *own_mode;
                    copy.Enabled = true;
                    own.SetOptions(ANNOTATION_TYPE(type), copy);
                }
            }
        }
        if (Graphics::CAnnOptions* noise = own.GetOptions(AM_NOISE))
            noise->Enabled = true;
        m_ViewOptions.SetAnnotationOptions(own);
    } else {
        m_ViewOptions.SetAnnotationOptions(*shared);
    }
    // Brings back the user's choice of values after a time in which the rhythms were hidden; the
    // branch for hidden rhythms returns before this line.
    m_InfoToDisplay = m_OrigInfoToDisplay;
}

void CStripEditor::OnViewOptionsChanged(Graphics::CHANGE_TYPE) {
    if (!m_Navigation.Page())
        return;
    const Graphics::CViewOptions& view = *m_ViewOptions.RhythmViewOptions();
    // While the template layout is applied, scale changes made by the user are remembered and used
    // the next time it is switched on.
    if (m_bMimicTemplateLayout && m_bMimicApplied) {
        m_fTemplateMimicSeconds = view.SecondsPerLead;
        m_fTemplateMimicMVolts = view.MilliVoltsPerLead;
    }
    if (m_bOptionsEcho) {
        m_bOptionsEcho = false;
        return;
    }
    // A new page length has to reach the navigation before the window is loaded again around its
    // centre. The tooltips name the length, and their buttons are tested because options can
    // change before the bottom row exists.
    if (m_Navigation.PageSeconds() != view.SecondsPerLead) {
        m_Navigation.SetPageSeconds(view.SecondsPerLead);
        char text[64];
        std::snprintf(text, sizeof text, "Visualize previous %d seconds", int(view.SecondsPerLead));
        if (m_PreviousButton.IsWindow())
            m_PreviousButton.Widget()->setToolTip(text);
        std::snprintf(text, sizeof text, "Visualize next %d seconds", int(view.SecondsPerLead));
        if (m_NextButton.IsWindow())
            m_NextButton.Widget()->setToolTip(text);
        m_Navigation.RecentreWindow(true);
    }
    Display(true);
}

void CStripEditor::ToggleHideRhythms() {
    if (m_bRhythmAnnotationsHidden) {
        m_bRhythmAnnotationsHidden = false;
        // Hiding and review exclude each other. Hiding switches the review off, and the copy
        // remembers whether it was on so that showing the rhythms again can restore it.
        m_bReviewMeasuresMode = m_bReviewModeCopy;
    } else {
        m_bRhythmAnnotationsHidden = true;
        m_bReviewMeasuresMode = false;
    }
    ApplyAnnotationOptions();
    Display(true);
}

void CStripEditor::ToggleReviewMode() {
    m_bReviewMeasuresMode = !m_bReviewMeasuresMode;
    m_bReviewModeCopy = m_bReviewMeasuresMode;
    // Review needs the rhythms visible, so switching it on ends the hiding. The copy is kept equal
    // to the mode here, so a later hide and show comes back to this choice.
    if (m_bReviewMeasuresMode)
        m_bRhythmAnnotationsHidden = false;
    ApplyAnnotationOptions();
    Display(true);
}

void CStripEditor::ToggleMimicTemplateLayout() {
    m_bMimicTemplateLayout = !m_bMimicTemplateLayout;
    ApplyMimicTemplateLayout();
}

void CStripEditor::ApplyMimicTemplateLayout() {
    // Kept false until the layout is complete, so that OnViewOptionsChanged does not take the
    // notification sent below for a scale chosen by the user.
    m_bMimicApplied = false;
    if (m_bMimicTemplateLayout) {
        // The whole set of options is saved, not just the scale, so leaving the layout brings back
        // style, leads and scale together.
        m_SavedViewOptions = m_ViewOptions;
        Graphics::CViewOptions& view = *m_ViewOptions.ActiveViewOptions();
        view.ViewStyle = Graphics::VS_STANDARD;
        // A negative value means that no scale has been remembered yet. The layout then starts
        // with 2 seconds and the present amplitude.
        if (m_fTemplateMimicSeconds < 0)
            m_fTemplateMimicSeconds = 2.0f;
        if (m_fTemplateMimicMVolts < 0)
            m_fTemplateMimicMVolts = view.MilliVoltsPerLead;
        view.SecondsPerLead = m_fTemplateMimicSeconds;
        view.MilliVoltsPerLead = m_fTemplateMimicMVolts;
        // The leads the templates are made of, in channel order.
        std::vector<CLeadID> order;
        const CHolterECG* page = m_Navigation.Page();
        if (const Sordel::CVeltBeatDetectorOptions* detector = Shared(Keys::kBeatDetectorOptions); detector && page) {
            // Bit c of the mask stands for channel c, for the first 12 channels at most. A mask of
            // 5 (binary 101) takes channels 0 and 2.
            const std::int32_t mask = detector->GetChnlMaskTemplates();
            for (std::size_t c = 0; c < std::min<std::size_t>(page->size(), 12); ++c)
                if (mask & (1 << c))
                    order.push_back((*page)[c]->GetLeadID());
        }
        // Without template leads the layout keeps its leads: a layout of no lead would have nothing to draw.
        if (!order.empty()) {
            view.LeadsOrderSingleLine = order;
            view.LeadPerColumn = int(order.size());
        }
        m_ViewOptions.NotifyChange(-1, Graphics::CT_SCALE);
        m_bMimicApplied = true;
    } else {
        // With this flag off Display does not touch the scroll bar, so a redraw during the
        // exchange of options cannot set it from a half-restored state. The notification after it
        // updates everything.
        m_bDisplayEnabled = false;
        m_ViewOptions = m_SavedViewOptions;
        m_bDisplayEnabled = true;
        m_ViewOptions.NotifyChange(-1, Graphics::CT_SCALE);
    }
}

void CStripEditor::ToggleLeadInversion(int lead) {
    // The list is shared, so the flag is flipped in place and the other users of the list see it
    // too. A lead index outside the list, or a list not published, leaves everything as it is.
    auto* leads = Shared(Keys::kLeadsIndexInversion);
    if (!leads || lead < 0 || std::size_t(lead) >= leads->size())
        return;
    (*leads)[std::size_t(lead)].bInverted = !(*leads)[std::size_t(lead)].bInverted;
    bool any = false;
    // The other module is told only whether at least one lead is inverted, so turning back one of
    // two inverted leads still sends true.
    for (const auto& node : *leads)
        any = any || node.bInverted;
    try {
        SendData(kDataModifierState, any, Names::kLeadInversionModuleName);
    } catch (const std::exception& e) {
        // The inversion is made; only the toolbar's mark of it may lag.
        LogError(__FILE__, __LINE__, "The lead inversion module was not told of the inversion", e);
    }
    // The page in memory was read before the inversion changed, so it has to be loaded again
    // before it is drawn.
    m_Navigation.ReloadWindow(true);
    Display(true);
}

void CStripEditor::OnEditSettings() {
    // The dialog's value for centring runs the other way round from the member: 0 means centred.
    // It is turned back with "== 0" after OK.
    int centring = m_bCenterCurrentBeat ? 0 : 1;
    int overview = m_bDisplayOverviewView ? 1 : 0;
    int review = m_bReviewMeasuresMode ? 1 : 0;
    int mimic = m_bMimicTemplateLayout ? 1 : 0;
    // The context view's options are edited in a copy and taken over after OK, so cancelling
    // leaves them unchanged.
    Graphics::CECGDrawOptions context = m_OverviewOptions;
    const bool viewer = GetTitle() == kViewerTitle;
    CDlgSQEOptions dialog(m_OrigInfoToDisplay, centring, overview, review, mimic, context, m_Navigation.Page(), viewer,
                          this);
    if (dialog.DoModal() != IDOK)
        return;
    m_bCenterCurrentBeat = centring == 0;
    m_bDisplayOverviewView = overview != 0;
    m_bReviewMeasuresMode = review != 0;
    m_bReviewModeCopy = m_bReviewMeasuresMode;
    // Applied only on a real change. Applying the template layout a second time would save the
    // layout itself as the options to return to, and the user's own would be lost.
    if ((mimic != 0) != m_bMimicTemplateLayout) {
        m_bMimicTemplateLayout = mimic != 0;
        ApplyMimicTemplateLayout();
    }
    m_OverviewOptions = context;
    // While rhythms are hidden the shown values stay off. The new choice rests in the original
    // map, and ApplyAnnotationOptions takes it up when the rhythms are shown again.
    if (!m_bRhythmAnnotationsHidden)
        m_InfoToDisplay = m_OrigInfoToDisplay;
    ApplyAnnotationOptions();
    LayOut();
    Display(true);
}

} // namespace Velt::StripEditor
