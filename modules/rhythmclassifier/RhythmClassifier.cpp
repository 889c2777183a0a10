/*
 * Runs the rhythm analysis of an ECG recording from menu commands, shortcut keys and the command
 * line, and edits the settings it uses. A run command's Execute opens a progress dialog whose job
 * checks the recording, reloads the settings file, stores the recording's state, runs the engine
 * and, on success, sends one change record; the command line enters the same path without the
 * dialog. The modules share one SLibraryState: its settings path is set in OnRegister, which must
 * therefore come before a run, and its atrial-fibrillation lists are kept up by CRhythmClassifier
 * and read by each engine run. The permanent-fibrillation and delete commands bypass the engine
 * and edit the annotations directly.
 */
#include "modules/rhythmclassifier/RhythmClassifier.h"

#include "modules/scanengine/RhythmOptionsPropertyPage.h"
#include "modules/scanengine/ToolbarImages.h"

#include "analysis/BaseOptions.h"
#include "framework/AnnotationSelection.h"
#include "framework/CommandLineRun.h"
#include "framework/DataIds.h"
#include "framework/SharedObjects.h"
#include "graphics/dialogs/ProgressDialog.h"
#include "model/Holter.h"
#include "model/editing/ChangedDataDetails.h"
#include "model/editing/DataEditing.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Pen.h"
#include "platform/os/Console.h"
#include "platform/os/UserPrompt.h"
#include "session/SessionFile.h"
#include "vcore/ShortCutKeys.h"

#include <boost/program_options.hpp>

#include <algorithm>
#include <iostream>

namespace po = boost::program_options;

namespace Velt::RhythmClassifier {

using namespace Velt::Framework::DataIds;
using namespace Velt::AnnotationSpecification;
using Velt::Framework::ModuleNames::kStatusModuleName;
namespace Shared = Velt::Framework::SharedObjects;

namespace {

const char* const kNoBeats = "No beats are present.\nRhythm analysis cannot be performed.";
// Chosen by CheckRecording when the recording holds RR values but HasBeats finds no beats; without
// RR values the answer is kNoBeats.
const char* const kUntypedBeats = "The beats are those of the multi-day analysis, which have no types: run the beat "
                                  "detection (--analyzeBeat, or Run Beat Detection) first.\nRhythm analysis cannot "
                                  "be performed.";
const char* const kTooLong = "Current holter record length exceeds the maximum value available for rhythm "
                             "analysis.\nRhythm analysis cannot be performed.";
// Said only on the command line, where a confirmed record must not pass for an analysed one.
const char* const kConfirmed = "The record is confirmed.\nRhythm analysis cannot be performed.";
const char* const kGroup = "Rhythm Analysis";
constexpr int kShortcutModifier = 17;
// CRhythmClassifier uses this one description to declare the options, to check the settings file
// and to start the run, so the option names cannot drift apart between the three steps.
const Velt::Framework::SCommandLineRun kCommandLine{"Rhythm analysis options",
                                                    "analyzeRhythm",
                                                    "Run Rhythm Analysis",
                                                    "RhythmSetting",
                                                    "[Optional] Path to Rhythm Setting INI file",
                                                    "Rhythm analysis",
                                                    "The rhythm analysis was not performed"};

// The path stays empty without a manager. SettingsPathIn then yields a bare file name, which is
// relative to the working directory.
std::string ConfigurationPathOf(Velt::Framework::CCommunicationManager* manager) {
    std::string path;
    if (manager)
        manager->GetSharedObject(Shared::kConfigurationPath, path);
    return path;
}

// The toolbar image of the full analysis, 16 pixels square: an ECG strip of beats at uneven intervals, the longest
// gap marked underneath. Black stands for the toolbar's background and becomes the button face.
QImage RhythmToolbarImage(bool enabled) {
    // The coordinates below are fixed for a 16-pixel square and do not scale with n; a change of
    // kToolbarImageSize needs new points.
    constexpr int n = Velt::ScanEngine::kToolbarImageSize;
    QImage image(n, n, QImage::Format_RGB32);
    image.fill(Qt::black);
    using namespace Velt::Platform;
    {
        // The inner block ends the drawing, with the device context deleted and the pens gone,
        // before MapColour works on the pixels.
        CDC dc;
        dc.AttachImage(&image);
        CPen trace(PS_SOLID, 1, enabled ? RGB(200, 30, 40) : RGB(128, 128, 128));
        CPen* old = dc.SelectObject(&trace);
        // The beats peak at x = 2, 7 and 14, so the intervals are 5 and 7 pixels wide. The bracket
        // below spans 7 to 14, the longer one; move both together.
        const POINT strip[] = {{0, 9}, {1, 9},  {2, 3}, {3, 12}, {4, 9},  {6, 9},
                               {7, 3}, {8, 12}, {9, 9}, {13, 9}, {14, 3}, {15, 12}};
        dc.Polyline(strip, static_cast<int>(std::size(strip)));
        // The long interval between the second and the third beat.
        CPen mark(PS_SOLID, 1, enabled ? RGB(40, 90, 200) : RGB(160, 160, 160));
        dc.SelectObject(&mark);
        const POINT bracket[] = {{7, 13}, {7, 15}, {14, 15}, {14, 13}};
        dc.Polyline(bracket, static_cast<int>(std::size(bracket)));
        // A pen must not be destroyed while it is selected, so the first pen goes back in before
        // the two local pens leave scope.
        dc.SelectObject(old);
        dc.DeleteDC();
    }
    // Done after the drawing, so that just the pixels still black are replaced. None of the pens
    // is black, which keeps the strip and the bracket out of the replacement.
    Velt::ScanEngine::MapColour(image, RGB(0, 0, 0), GetSysColor(COLOR_BTNFACE));
    return image;
}

} // namespace

// Adds the separator only where it is missing: "/cfg" and "/cfg/" both give
// "/cfg/RhythmClassifierOptions.ini". An empty folder gets no separator, since that would point to
// the root directory.
std::string SettingsPathIn(const std::string& configurationFolder) {
    // One join for every module, so that the runs and the settings command name the same file.
    if (configurationFolder.empty() || configurationFolder.back() == '/')
        return configurationFolder + "RhythmClassifierOptions.ini";
    return configurationFolder + "/RhythmClassifierOptions.ini";
}

// The second argument is a default-constructed set, the reference that decides which keys differ
// and need writing.
bool SaveRhythmOptions(const Sordel::CVELTRhythmAnalysisOptions& options, const std::string& path) {
    return options.SaveToIniFile(path, Sordel::CVELTRhythmAnalysisOptions());
}

// ---------------------------------------------------------------------------------------------------------------

CRhythmClassifierBase::CRhythmClassifierBase(const char* name, SLibraryState& state)
    : CCommandModule(name), m_State(state), m_Analysis(&m_Options) {
    // m_Analysis was given the address of m_Options in the initialiser list. Members are built in
    // the order of the class declaration, so m_Options must stay declared before m_Analysis there.
    m_sMenuName = "Analysis";
    m_iMenuPosition = -2;
    m_iMenuItemPosition = -1;
    m_bMenuItemSeparatorBefore = false;
}

CRhythmClassifierBase::~CRhythmClassifierBase() = default;

// The path must be set first, as the load and the save below both use it. Each module derived from
// this class stores the same path in the shared state, so their order of registration does not
// matter. Without a manager nothing is set up.
void CRhythmClassifierBase::OnRegister() {
    if (!CommMngr())
        return;
    m_State.settingsPath = SettingsPathIn(ConfigurationPathOf(CommMngr()));
    m_Options.LoadFromIniFile(m_State.settingsPath);
    // Writing the loaded settings straight back brings the file into the form SaveRhythmOptions
    // produces. A file that the check rules out is left alone.
    if (Sordel::SettingsFileCanBeRewritten(m_State.settingsPath))
        SaveRhythmOptions(m_Options, m_State.settingsPath);
    SendData(kDataLogger, &m_Analysis.GetLogger());
    m_pShortCuts = CommMngr()->FindSharedObject(Shared::kShortCutKeysMap).value_or(nullptr);
    // A command whose Feature() is the empty string, such as the permanent-fibrillation mark, gets
    // no entry in the key table.
    if (m_pShortCuts && *Feature())
        m_pShortCuts->AddFeature(Feature(), kShortcutModifier, FeatureKey(), FeatureKeyLabel(), kGroup);
}

// The status module is asked at each call and nothing is cached, so a confirmation made meanwhile
// counts at once. The question can throw; UpdateUI catches that, because it runs while menus are
// refreshed.
bool CRhythmClassifierBase::IsRecordConfirmed() {
    return AskRegisteredModule<Velt::Editing::CHolterStatus>(kDataStatus, kStatusModuleName).m_eStatus ==
           Velt::Editing::CONFIRMED;
}

// The recording pointer is borrowed: it is dropped on kDataClear and must not be used after that.
// CRhythmClassifier replaces this method without calling it, so a new message kind for all modules
// has to be added there too.
void CRhythmClassifierBase::ReceiveData(const char*, unsigned int uiDataId, boost::any& data) {
    if (uiDataId == kDataClear)
        m_pRecording = nullptr;
    else if (uiDataId == kDataRecording)
        Velt::Framework::CastData(data, m_pRecording);
    else if (uiDataId == kDataShortcutFeature) {
        std::string feature;
        Velt::Framework::CastData(data, feature);
        HandleShortcut(feature);
    }
}

// Shortcut messages carry the feature's name, and each module reacts to its own name only.
// Outbound communication is switched on because the run has to send messages, then put back to the
// state it was found in.
void CRhythmClassifierBase::HandleShortcut(const std::string& feature) {
    if (!m_pRecording || feature != Feature())
        return;
    const bool wasOn = OutBoundCommunication();
    EnableOutBoundCommunication();
    Execute();
    if (!wasOn)
        DisableOutBoundCommunication();
}

void CRhythmClassifierBase::UpdateUI(Velt::Framework::CCmdUI* pCmdUI) {
    // The item shows its key (the key table may change it), as the other commands' items do.
    if (m_pShortCuts) {
        const std::string label = m_pShortCuts->GetFeatureFullLabel(Feature());
        // A tab separates the item's name from its key text. With an empty label the tab is left
        // out too.
        pCmdUI->SetText(m_sMenuItemName + (label.empty() ? "" : "\t" + label));
    }
    // The tests are chained so that the status module is asked only for an open recording that is
    // short enough. A missing or overlong recording disables the item without that question.
    bool enable = m_pRecording && !IsTooLongForRhythmAnalysis(*m_pRecording);
    try {
        enable = enable && !IsRecordConfirmed();
    } catch (const std::exception&) {
        enable = false; // a status that cannot be read keeps the recording closed to the analysis
    }
    pCmdUI->Enable(enable);
}

// An interactive run works inside the progress dialog's job, so its text is collected here and
// RunUnderProgress shows it afterwards. Two texts "A" and "B" are shown as "A", a line break, "B".
// Other runs write at once and flush the stream.
void CRhythmClassifierBase::Report(bool interactive, std::ostream& out, const std::string& text) {
    if (interactive)
        m_sPendingMessage += (m_sPendingMessage.empty() ? "" : "\n") + text;
    else
        out << text << std::endl;
}

// Tests in a fixed order: open recording, typed beats, length, confirmation. The length is looked
// at only when there are beats, and the status module is asked last. The callers go on only with
// Go. An interactive run says nothing for Nothing and Confirmed, while the command line gets a
// line for each refusal.
CRhythmClassifierBase::ECheck CRhythmClassifierBase::CheckRecording(bool interactive, std::ostream& out) {
    if (!m_pRecording) {
        if (!interactive)
            Report(false, out, "Problem during analisys: No recording is open.");
        return ECheck::Nothing;
    }
    // A recording without any annotation has no beats either: it is refused as such rather than passed over.
    const char* refusal = !HasBeats(*m_pRecording) ? (HasRRValues(*m_pRecording) ? kUntypedBeats : kNoBeats)
                          : IsTooLongForRhythmAnalysis(*m_pRecording) ? kTooLong
                                                                      : nullptr;
    if (refusal) {
        Report(interactive, out,
               interactive ? std::string(refusal) : "Problem during analisys: " + std::string(refusal));
        return ECheck::Refused;
    }
    if (IsRecordConfirmed()) {
        if (!interactive)
            Report(false, out, std::string("Problem during analisys: ") + kConfirmed);
        return ECheck::Confirmed;
    }
    return ECheck::Go;
}

// Gives the option set shared with the rest of the program, or null when there is no manager or no
// such object, so each caller tests the pointer before use.
Sordel::CVELTRhythmAnalysisOptions* CRhythmClassifierBase::SharedOptions() {
    return CommMngr() ? CommMngr()->FindSharedObject(Shared::kRhythmAnalysisOptions).value_or(nullptr) : nullptr;
}

void CRhythmClassifierBase::SendEmptyAnnotationList() {
    // An empty list with no name: the pages drop the lists they show before the run replaces the annotations.
    Velt::Framework::CAnnotationsVector empty;
    // The list lives on this stack frame, so receivers may use the pointer only during the call.
    SendData(kDataAnnotationList, &empty);
}

void CRhythmClassifierBase::SendChange(Editing::CChangedDataDetails& details) {
    SendData(kDataEdited, &details);
}

// Has to be called before the first change, because details is what RunAnalysisEngine hands to
// ChangeAllOrNothing as the state to go back to. CheckRecording must have passed, since the
// recording is used without a null test.
void CRhythmClassifierBase::StoreState(Editing::CChangedDataDetails& details) {
    const std::string status =
        AskRegisteredModule<Velt::Editing::CHolterStatus>(kDataStatus, kStatusModuleName).ToString();
    // The analysis that follows runs under ChangeAllOrNothing, which waits for the state once it is done.
    Session::BeginStoringFullState(details, *m_pRecording, status);
}

// Collects the rhythms that must survive, then runs the engine and the remake of the extreme
// values as one undoable unit. Errors are not caught here: they reach the calling run after the
// recording has been restored, and that run reports them.
void CRhythmClassifierBase::RunAnalysisEngine(const Editing::CChangedDataDetails& details) {
    // This can only switch the search off: a setting of 1 becomes 0 on a recording marked as
    // permanent atrial fibrillation, and 0 stays 0. The change is made in m_Options, so the shared
    // copy taken after a full or rhythms-only run shows it as well.
    m_Options.SetFindAfibs(m_Options.GetFindAfibs() && !m_State.af.permanentAf ? 1 : 0);
    std::vector<CECGAnnotation> preserved = m_State.af.manual;
    // The analysis reads the beats' RR values (and the extreme values their heart rates) where they are packed.
    const CECGAnnotationSet::CPackedBeatValuesReader packed(m_pRecording->GetAnnotationSet());
    // One walk over the recording's annotations, then type by type in the order of the kept types.
    const std::vector<ANNOTATION_TYPE>& kept = Sordel::UserKeptRhythmTypes();
    // Each entry pairs the position of the annotation's type in kept with a pointer into the
    // recording's own set. The pointers are good only while that set is unchanged, hence the
    // copies into preserved before the engine starts.
    std::vector<std::pair<std::size_t, const CECGAnnotation*>> found;
    for (const CECGAnnotationPtr& a : m_pRecording->GetAnnotationSet())
        if (const auto at = std::find(kept.begin(), kept.end(), a->GetType()); at != kept.end())
            found.emplace_back(std::size_t(at - kept.begin()), a.get());
    // The sort has to be stable to keep the recording's order within a type. With kept types A, B
    // and annotations B1, A1, B2 the pairs are (1,B1), (0,A1), (1,B2), and the result is A1, B1,
    // B2.
    std::stable_sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& [order, a] : found)
        preserved.push_back(*a);
    Sordel::CVeltBeatDetectorOptions* detector =
        CommMngr() ? CommMngr()->FindSharedObject(Shared::kBeatDetectorOptions).value_or(nullptr) : nullptr;
    // A run that stops half way (S beats relabelled, old rhythms gone) gives the recording back as it was.
    Editing::CDataEditingOptions* editing =
        CommMngr() ? CommMngr()->FindSharedObject(Shared::kDataEditingOptions).value_or(nullptr) : nullptr;
    // The remake of the extreme values belongs inside the callback: if it throws, the analysis
    // before it is undone too. Outside, a failure there would leave new rhythms beside old
    // extremes.
    Session::ChangeAllOrNothing(*m_pRecording, details, [&] {
        // The engine gets two lists from the shared state: the suppressed episodes as they are,
        // and the manual ones as the head of preserved, followed by the kept rhythms found above.
        m_Analysis.Analyze(m_pRecording, detector, &m_State.af.suppressed, &preserved);
        // The premature beats the analysis labelled leave the recording's RR extremes, as they leave the report's:
        // the window's "RR Min" event must not stay on one of them.
        Editing::CDataEditing(m_pRecording, CommMngr() ? CommMngr()->GetLogger() : nullptr, editing)
            .RemakeExtremeValues();
    });
}

// Returns true only after the change record has gone out. The inner handler covers the engine and
// gives its errors their own command-line prefix; errors from the preparation or from sending end
// in the outer handlers.
bool CRhythmClassifierBase::RunFullAnalysis(bool interactive, std::ostream& out) {
    if (CheckRecording(interactive, out) != ECheck::Go)
        return false;
    try {
        SendEmptyAnnotationList();
        // Read again at each run, because the settings command writes its result to the file and
        // does not touch this module's m_Options.
        m_Options.LoadFromIniFile(m_State.settingsPath);
        Editing::CChangedDataDetails details;
        StoreState(details);
        try {
            RunAnalysisEngine(details);
            // Reached only when the engine has finished, so the shared set describes the analysis
            // that is really in the recording. The settings command shows it as the settings
            // currently used.
            if (Sordel::CVELTRhythmAnalysisOptions* shared = SharedOptions())
                *shared = m_Options;
        } catch (const std::runtime_error& e) {
            Report(interactive, out,
                   interactive ? std::string(e.what()) : "Problem during analisys: " + std::string(e.what()));
            return false;
        }
        // Sent after the engine is done, so receivers never see a half-finished recording. A
        // failed run returns before this line and sends no change record.
        SendChange(details);
        return true;
    } catch (const std::runtime_error& e) {
        Report(interactive, out,
               interactive ? std::string(e.what()) : "Unable to perform Arrhythmia Analysis: " + std::string(e.what()));
    } catch (...) {
        Report(interactive, out,
               interactive ? "Unable to perform Arrhythmia Analysis: Unhandled expcetion"
                           : "Problem during analisys: Unhandled exception");
    }
    return false;
}

bool CRhythmClassifierBase::RunSBeatsOnly(bool interactive, std::ostream& out) {
    return RunOneStep(interactive, out, true);
}

bool CRhythmClassifierBase::RunRhythmsOnly(bool interactive, std::ostream& out) {
    return RunOneStep(interactive, out, false);
}

// Shares the frame of the full analysis but forces the two step switches. With sBeats true the
// rhythms switch is 0 and the S-beat switch 1; with false it is the other way round.
bool CRhythmClassifierBase::RunOneStep(bool interactive, std::ostream& out, bool sBeats) {
    if (CheckRecording(interactive, out) != ECheck::Go)
        return false;
    const std::string intro = sBeats ? "Unable to perform S Detection: " : "Unable to perform Rhythm Analysis: ";
    try {
        SendEmptyAnnotationList();
        Editing::CChangedDataDetails details;
        StoreState(details);
        m_Options.LoadFromIniFile(m_State.settingsPath);
        // The switches of the one step hold for this run only; the settings file never sees them.
        const int findRhythms = m_Options.GetFindRhythms(), detectS = m_Options.GetDetectSBeats();
        // Puts back the two switches as the file had them. It has to run on success and on failure
        // alike, otherwise m_Options would keep the forced values after this run.
        const auto restore = [&] {
            m_Options.SetFindRhythms(findRhythms);
            m_Options.SetDetectSBeats(detectS);
        };
        m_Options.SetFindRhythms(sBeats ? 0 : 1);
        m_Options.SetDetectSBeats(sBeats ? 1 : 0);
        try {
            RunAnalysisEngine(details);
            if (Sordel::CVELTRhythmAnalysisOptions* shared = SharedOptions()) {
                // An S-beat run updates three values of the shared set and leaves its rhythm
                // settings as the last rhythm run put them. A rhythm run replaces the whole set
                // except the premature index: with 30 in the shared set and 25 in the file, 30
                // remains. The copy is taken before restore(), so it carries the forced switches.
                if (sBeats) {
                    shared->SetPrematureIndex(m_Options.GetPrematureIndex());
                    shared->SetRRpWindowSize(m_Options.GetRRpWindowSize());
                    shared->SetDetectSBeats(1);
                } else {
                    // The premature index stays that of the last S-beat detection.
                    m_Options.SetPrematureIndex(shared->GetPrematureIndex());
                    *shared = m_Options;
                }
            }
        } catch (...) {
            // Catches whatever was thrown only to restore the switches; the rethrow leaves the
            // wording of the message to the outer handlers.
            restore();
            throw;
        }
        restore();
        SendChange(details);
        return true;
    } catch (const std::runtime_error& e) {
        Report(interactive, out, interactive ? std::string(e.what()) : intro + e.what());
    } catch (...) {
        Report(interactive, out,
               interactive ? intro + "Unhandled expcetion" : "Problem during analisys: Unhandled exception");
    }
    return false;
}

// Runs one of the Run methods, passed as a member pointer, as the single job of a modal dialog.
// The method's result is dropped: failures come back through m_sPendingMessage. std::cout only
// fills the parameter, because Report does not write to the stream in an interactive run.
void CRhythmClassifierBase::RunUnderProgress(const char* title, const char* job,
                                             bool (CRhythmClassifierBase::*run)(bool, std::ostream&)) {
    Velt::Platform::CWaitCursorScope wait;
    // Emptied before the job starts, so that a message from an earlier run is not shown again.
    m_sPendingMessage.clear();
    Velt::Graphics::CProgressDialog dialog(title, 500, true, false, false);
    dialog.SetSingleJOB(Velt::Graphics::CProgressDialog::CJob([this, run] { (this->*run)(true, std::cout); }, job));
    dialog.DoModal();
    // Shown on this thread, after the worker has ended.
    if (!m_sPendingMessage.empty())
        Velt::Platform::MessageBox(m_sPendingMessage, {}, Velt::Platform::MB_OK);
}

// ---------------------------------------------------------------------------------------------------------------

CRhythmClassifier::CRhythmClassifier(SLibraryState& state) : CRhythmClassifierBase("07A_RhythmClassifier", state) {
    // This is the one module of the library that sets up a toolbar button; the others are reached
    // through menus or keys.
    m_sMenuItemName = "Run Rhythm Analysis (Full)";
    m_bMenuItemSeparatorBefore = true;
    m_sMenuItemSeparatorString = "Rhythm Analysis";
    m_uiToolbarButtonPosition = 8;
    m_bToolbarButtonSeparatorBefore = false;
    m_bToolbarButtonSeparatorAfter = false;
    m_bmpToolbarButton.Attach(RhythmToolbarImage(true));
    m_bmpToolbarButtonDisabled.Attach(RhythmToolbarImage(false));
}

// Replaces the base method completely, because this module also keeps the shared
// atrial-fibrillation lists, relays shortcuts and serves the command line.
void CRhythmClassifier::ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) {
    const std::string from = sender ? sender : "";
    // Messages from the rhythms-only module are dropped, so the change record of such a run is not
    // passed to the fibrillation lists as if it were an edit by hand.
    if (from == "07C_ArrhythmiaAnalysisOnlyRhythmModule")
        return;
    if (uiDataId == kDataClear) {
        m_pRecording = nullptr;
        // The lists describe episodes of the recording that is going away, so they are emptied
        // with it.
        m_State.af.Clear();
    } else if (uiDataId == kDataRecording) {
        Velt::Framework::CastData(data, m_pRecording);
        if (m_pRecording) {
            EnableOutBoundCommunication();
            // The mark is read from the recording's annotations, so a recording stored with it
            // comes up as permanent fibrillation again. The modules that share the state see the
            // value too.
            m_State.af.permanentAf = IsPermanentAf(*m_pRecording);
        }
    } else if (uiDataId == kDataEdited) {
        if (!m_pRecording)
            return;
        Editing::CChangedDataDetails* details = nullptr;
        try {
            Velt::Framework::CastData(data, details);
        } catch (const std::exception&) {
            return; // a change record of another kind is not ours to follow
        }
        m_Options.LoadFromIniFile(m_State.settingsPath);
        // With a change record the lists follow that single edit, and the sender's name goes along
        // to OnChange. Without one there is nothing to follow, so just the permanent mark is read
        // afresh from the recording.
        if (details)
            m_State.af.OnChange(from, *details, *m_pRecording);
        else
            m_State.af.permanentAf = IsPermanentAf(*m_pRecording);
    } else if (uiDataId == kDataShortcutFeature) {
        std::string feature;
        Velt::Framework::CastData(data, feature);
        if (!m_pRecording)
            return;
        // Outbound communication is on before HandleShortcut is called, so that method finds it on
        // and leaves it on, and the two relays below can still be sent. The earlier state returns
        // only after them.
        const bool wasOn = OutBoundCommunication();
        EnableOutBoundCommunication();
        HandleShortcut(feature);
        // The name is passed on unfiltered: each receiver compares it with its own feature, and
        // the three names differ, so one key press starts at most one run.
        SendData(kDataShortcutFeature, feature, "07B_ArrhythmiaAnalysisOnlySDetectionModule");
        SendData(kDataShortcutFeature, feature, "07C_ArrhythmiaAnalysisOnlyRhythmModule");
        if (!wasOn)
            DisableOutBoundCommunication();
    } else if (uiDataId == kDataCommandLineCheck) {
        Velt::Framework::CheckSettingsFileOption(kCommandLine.settingOption, data, [](const std::string& path) {
            // The check loads into a scratch set, so testing a file named on the command line
            // leaves m_Options unchanged.
            Sordel::CVELTRhythmAnalysisOptions scratch;
            return scratch.LoadNamedSettingsFile(path);
        });
    } else if (uiDataId == kDataCommandLine) {
        po::variables_map* map = nullptr;
        Velt::Framework::CastData(data, map);
        if (!map)
            return;
        EnableOutBoundCommunication();
        // The run is started with interactive false: no progress dialog opens, and messages go to
        // the stream handed to the callback.
        Velt::Framework::RunFromCommandLine(
            kCommandLine, *map, m_State.settingsPath,
            [this](const std::string& path) { return m_Options.LoadNamedSettingsFile(path); },
            [this](std::ostream& out) { return RunFullAnalysis(false, out); });
    }
}

void CRhythmClassifier::ProvideData(const char*, unsigned int uiDataId, boost::any& data) {
    if (uiDataId == kDataCommandLine)
        Velt::Framework::AddCommandLineRunOptions(kCommandLine, data);
}

// Has no confirmation test of its own. RunFullAnalysis makes it through CheckRecording, which ends
// an interactive run on a confirmed record without a message.
void CRhythmClassifier::Execute() {
    if (!m_pRecording)
        return;
    RunUnderProgress("Rhythm analysis", "Analizing Rhythm....", &CRhythmClassifierBase::RunFullAnalysis);
}

CArrhythmiaAnalysisOnlySDetectionModule::CArrhythmiaAnalysisOnlySDetectionModule(SLibraryState& state)
    : CRhythmClassifierBase("07B_ArrhythmiaAnalysisOnlySDetectionModule", state) {
    m_sMenuItemName = "Detect S Beats Only";
}

void CArrhythmiaAnalysisOnlySDetectionModule::Execute() {
    // Tested here as well as in CheckRecording, so that no progress dialog opens for a confirmed
    // record.
    if (!m_pRecording || IsRecordConfirmed())
        return;
    RunUnderProgress("S Beats Detection", "Detecting S Beats....", &CRhythmClassifierBase::RunSBeatsOnly);
}

CArrhythmiaAnalysisOnlyRhythmModule::CArrhythmiaAnalysisOnlyRhythmModule(SLibraryState& state)
    : CRhythmClassifierBase("07C_ArrhythmiaAnalysisOnlyRhythmModule", state) {
    m_sMenuItemName = "Find Rhythms Only";
}

void CArrhythmiaAnalysisOnlyRhythmModule::OnRegister() {
    CRhythmClassifierBase::OnRegister();
    if (!CommMngr())
        return;
    Sordel::CVELTRhythmAnalysisOptions scratch;
    scratch.LoadFromIniFile(m_State.settingsPath);
    if (Sordel::SettingsFileCanBeRewritten(m_State.settingsPath))
        SaveRhythmOptions(scratch, m_State.settingsPath);
}

// Answers the question put to modules before printing. Returning without touching the list lets
// the printing go on; an entry with kPrePrintStop asks for it to be aborted.
void CArrhythmiaAnalysisOnlyRhythmModule::ProvideData(const char*, unsigned int uiDataId, boost::any& data) {
    if (uiDataId != kDataPrePrint)
        return;
    std::vector<std::pair<std::string, int>>* entries = nullptr;
    Velt::Framework::CastData(data, entries);
    // Needed before the status question below, which is itself a message to another module.
    EnableOutBoundCommunication();
    const Velt::Editing::CHolterStatus status =
        AskRegisteredModule<Velt::Editing::CHolterStatus>(kDataStatus, kStatusModuleName);
    // A confirmed record's analysis cannot be run again (and its report is the one that was signed).
    if (Velt::Platform::IsBatchMode() || !status.m_bRhythmAnalysisObsolete ||
        status.m_eStatus == Velt::Editing::CONFIRMED)
        return;
    // Reached only outside batch mode, for an unconfirmed record whose rhythm analysis is out of
    // date, so unattended printing is not held up by a dialog.
    const int answer = Velt::Platform::MessageBox(
        "Some changes affected the rhythm analysis, do you want to reperform it?\nYES: compute rhythm analysis and "
        "print\nNO: continue printing\nCANCEL: abort printing",
        {}, Velt::Platform::MB_YESNOCANCEL);
    // Execute opens a modal dialog, so the new rhythms are in the recording before this method
    // returns and the printing goes on. NO changes nothing.
    if (answer == Velt::Platform::IDYES)
        Execute();
    else if (answer == Velt::Platform::IDCANCEL && entries)
        entries->emplace_back(std::string(), kPrePrintStop);
}

void CArrhythmiaAnalysisOnlyRhythmModule::Execute() {
    if (!m_pRecording || IsRecordConfirmed())
        return;
    RunUnderProgress("Rhythm Detection", "Finding Rhythms....", &CRhythmClassifierBase::RunRhythmsOnly);
}

CArrhythmiaPermanentAfibModule::CArrhythmiaPermanentAfibModule(SLibraryState& state)
    : CRhythmClassifierBase("07D_ArrhythmiaPermanentAfibModule", state) {
    m_sMenuItemName = "Mark as Permanent Atrial Fibrillation";
}

void CArrhythmiaPermanentAfibModule::UpdateUI(Velt::Framework::CCmdUI* pCmdUI) {
    // Starts as true so that an exception leaves it true. Without a recording the assignment makes
    // it false, and the item is then disabled by the last lines of the method.
    bool confirmed = true;
    try {
        confirmed = m_pRecording && IsRecordConfirmed();
    } catch (const std::exception&) {
        // A status that cannot be asked keeps the command off, as on a confirmed record (asked at every refresh of
        // the menus, so not logged).
    }
    // Leaves before SetCheck, so the check mark is not updated for a confirmed record or an
    // unreadable status.
    if (confirmed && m_pRecording) {
        pCmdUI->Enable(false);
        return;
    }
    pCmdUI->Enable(m_pRecording != nullptr);
    pCmdUI->SetCheck(m_State.af.permanentAf ? 1 : 0);
}

// Flips the shared mark and then makes the annotations agree with it. Switching on inserts one
// fibrillation episode from 0 to WholeRecordingEnd; switching off deletes the AT_AFIB annotations.
// If the recording already carries the mark while the flag was off, the old episodes are deleted
// first and one new episode replaces them.
void CArrhythmiaPermanentAfibModule::Execute() {
    if (!m_pRecording || IsRecordConfirmed())
        return;
    m_State.af.permanentAf = !m_State.af.permanentAf;
    Editing::CDataEditingOptions* options =
        CommMngr() ? CommMngr()->FindSharedObject(Shared::kDataEditingOptions).value_or(nullptr) : nullptr;
    Editing::CDataEditing editing(m_pRecording, CommMngr() ? CommMngr()->GetLogger() : nullptr, options);
    bool changed = false;
    CECGAnnotationSet& set = m_pRecording->GetAnnotationSet();
    if (IsPermanentAf(*m_pRecording)) {
        // The positions are gathered first and deleted in one call, because deleting during the
        // walk would change the set under the iterator.
        std::vector<Editing::Position> positions;
        for (auto it = set.begin(); it != set.end(); ++it)
            if ((*it)->GetType() == AT_AFIB)
                positions.push_back(it);
        changed = editing.DeleteAnnotationsOfOneMode(positions, AM_RHYTHM) || changed;
    }
    if (m_State.af.permanentAf) {
        CECGAnnotation af{CAnnotationID(AT_AFIB)};
        af.SetStart(0);
        af.SetEnd(WholeRecordingEnd(*m_pRecording));
        // The call stands to the left of || on purpose: with changed first, a deletion above would
        // short-circuit the expression and the episode would not be inserted.
        changed = editing.InsertRhythm(Editing::CChangesObject(af)) || changed;
    }
    if (changed) {
        EnableOutBoundCommunication();
        // CRhythmClassifier::ReceiveData asks for a CChangedDataDetails pointer, and boost::any
        // matches exact types only, so the editing object is converted to that base before
        // sending. It is a local object, so receivers may use it only during the call.
        SendData(kDataEdited, static_cast<Editing::CChangedDataDetails*>(&editing));
    }
}

// ---------------------------------------------------------------------------------------------------------------

CDeleteAllRhythmsModule::CDeleteAllRhythmsModule() : CCommandModule("07E_ArrhythmiaAnalysisDeleteAllRhythmsModule") {
    m_sMenuName = "Analysis";
    m_iMenuPosition = -2;
    m_sMenuItemName = "Delete All Rhythms";
    m_iMenuItemPosition = -1;
    m_bMenuItemSeparatorBefore = false;
}

// This class derives directly from CCommandModule, not from CRhythmClassifierBase, and so needs
// its own status query.
bool CDeleteAllRhythmsModule::IsRecordConfirmed() {
    return AskRegisteredModule<Velt::Editing::CHolterStatus>(kDataStatus, kStatusModuleName).m_eStatus ==
           Velt::Editing::CONFIRMED;
}

void CDeleteAllRhythmsModule::ReceiveData(const char*, unsigned int uiDataId, boost::any& data) {
    if (uiDataId == kDataClear)
        m_pRecording = nullptr;
    else if (uiDataId == kDataRecording)
        Velt::Framework::CastData(data, m_pRecording);
}

void CDeleteAllRhythmsModule::UpdateUI(Velt::Framework::CCmdUI* pCmdUI) {
    bool enable = m_pRecording && !IsTooLongForRhythmAnalysis(*m_pRecording);
    try {
        // The annotations are searched for rhythms last, only when the cheaper conditions hold.
        // Without any rhythm the item is greyed.
        enable = enable && !IsRecordConfirmed() && HasRhythms(*m_pRecording);
    } catch (const std::exception&) {
        enable = false;
    }
    pCmdUI->Enable(enable);
}

// The confirmation test comes before the question, so a confirmed record does not even prompt. Any
// answer other than YES leaves the recording as it is.
void CDeleteAllRhythmsModule::Execute() {
    if (!m_pRecording || IsRecordConfirmed())
        return;
    if (Velt::Platform::MessageBox("This operation will reset all rhythm annotations.\r\nDo you want to proceed?", {},
                                   Velt::Platform::MB_YESNO) != Velt::Platform::IDYES)
        return;
    Editing::CDataEditingOptions* options =
        CommMngr() ? CommMngr()->FindSharedObject(Shared::kDataEditingOptions).value_or(nullptr) : nullptr;
    Editing::CDataEditing editing(m_pRecording, CommMngr() ? CommMngr()->GetLogger() : nullptr, options);
    // A reset removes the episodes and nothing else: the follow-ups of erasing one episode by hand (its span made a
    // noise region, its beats retyped) would delete or change the beats of every episode.
    editing.SetSilent(true);
    CECGAnnotationSet& set = m_pRecording->GetAnnotationSet();
    std::vector<Editing::Position> positions;
    // Selects by mode, not by type, so manual episodes and the permanent-fibrillation episode go
    // too. As in the permanent-fibrillation command, positions are collected first and deleted
    // together.
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
        if ((*it)->GetMode() == AM_RHYTHM)
            positions.push_back(Editing::Position(it));
    // The change record goes out only if something was deleted. CRhythmClassifier then updates the
    // shared fibrillation lists from it.
    if (editing.DeleteAnnotationsOfOneMode(positions, AM_RHYTHM)) {
        EnableOutBoundCommunication();
        SendData(kDataEdited, static_cast<Editing::CChangedDataDetails*>(&editing));
    }
}

// ---------------------------------------------------------------------------------------------------------------

CArrhythmiaAnalysisOptionsModule::CArrhythmiaAnalysisOptionsModule(const char* name) : CCommandModule(name) {
    m_bMenuItemSeparatorBefore = false;
    // CArrayModules creates this class twice, and the name alone decides the menu. The text must
    // match the one given to m_Options2 there; any other name lands in the "Analysis" menu.
    if (std::string(name) == "07Da_ArrhythmiaAnalysisOptionsModule2") {
        m_sMenuName = "Options";
        m_iMenuPosition = 3;
        m_sMenuItemName = "Rhythm Analysis";
        m_iMenuItemPosition = 13;
    } else {
        m_sMenuName = "Analysis";
        m_iMenuPosition = -2;
        m_sMenuItemName = "Rhythm Analysis Options";
        m_iMenuItemPosition = -1;
    }
}

void CArrhythmiaAnalysisOptionsModule::OnRegister() {
    if (!CommMngr())
        return;
    // Built with the same helper as the runs' path, so what this command saves is what the next
    // run loads.
    m_sSettingsPath = SettingsPathIn(ConfigurationPathOf(CommMngr()));
    Sordel::CVELTRhythmAnalysisOptions options;
    options.LoadFromIniFile(m_sSettingsPath);
    if (Sordel::SettingsFileCanBeRewritten(m_sSettingsPath))
        SaveRhythmOptions(options, m_sSettingsPath);
}

void CArrhythmiaAnalysisOptionsModule::ReceiveData(const char*, unsigned int uiDataId, boost::any& data) {
    if (uiDataId == kDataClear)
        m_pRecording = nullptr;
    else if (uiDataId == kDataRecording)
        Velt::Framework::CastData(data, m_pRecording);
}

// Edits the settings of the next run and, where the recording already has a rhythm analysis, shows
// those of the last one on a separate page. The page objects are declared before the sheet because
// the sheet holds their addresses and must be destroyed first.
void CArrhythmiaAnalysisOptionsModule::Execute() {
    Sordel::CVELTRhythmAnalysisOptions options;
    Sordel::WarnOfUnusableSettingsFile(m_sSettingsPath);
    options.LoadFromIniFile(m_sSettingsPath);
    Sordel::CRhythmOptionsPropertyPage page(options, false, false);
    Sordel::CVELTRhythmAnalysisOptions* shared =
        CommMngr() ? CommMngr()->FindSharedObject(Shared::kRhythmAnalysisOptions).value_or(nullptr) : nullptr;
    std::unique_ptr<Sordel::CRhythmOptionsPropertyPage> used;
    // The status module is asked only if it is registered; otherwise the command still works, with
    // the one editable page.
    if (m_pRecording && CommMngr() && CommMngr()->IsModuleRegistered(kStatusModuleName)) {
        EnableOutBoundCommunication();
        const Velt::Editing::CHolterStatus status =
            AskRegisteredModule<Velt::Editing::CHolterStatus>(kDataStatus, kStatusModuleName);
        if (status.m_bRhythmAnalysis && shared) {
            used = std::make_unique<Sordel::CRhythmOptionsPropertyPage>(*shared, true, false);
            used->m_psp.pszTitle = "Rhythm Analysis Settings Currently Used";
        }
    }
    Velt::Platform::CPropertySheet sheet("");
    sheet.m_psh.dwFlags |= Velt::Platform::PSH_NOAPPLYNOW;
    if (used)
        sheet.AddPage(used.get());
    sheet.AddPage(&page);
    if (sheet.DoModal() != Velt::Platform::IDOK)
        return;
    // Values are read back from page alone, so whatever happens on the "currently used" page has
    // no effect.
    page.GetOptions(options);
    // When the used page exists, the shared set records how the present rhythms were found and
    // must not be overwritten. The new values then reach it with the next successful run, which
    // reloads the file.
    if (!used && shared)
        *shared = options;
    if (!SaveRhythmOptions(options, m_sSettingsPath))
        // Closing the sheet with OK must not look like success when the settings were not kept.
        Velt::Platform::MessageBox("The rhythm analysis settings could not be written to " + m_sSettingsPath + ".", {},
                                   Velt::Platform::MB_OK | Velt::Platform::MB_ICONWARNING);
}

// ---------------------------------------------------------------------------------------------------------------

CArrayModules::CArrayModules()
    : m_Full(m_State), m_SOnly(m_State), m_RhythmsOnly(m_State), m_PermanentAf(m_State),
      m_Options("07Ca_ArrhythmiaAnalysisOptionsModule"), m_Options2("07Da_ArrhythmiaAnalysisOptionsModule2") {
    // The modules are members of this object and are passed by address. m_State is declared before
    // them in the class, so it exists when their references are bound and is destroyed after them.
    Add(&m_Full);
    Add(&m_SOnly);
    Add(&m_RhythmsOnly);
    Add(&m_PermanentAf);
    Add(&m_DeleteAll);
    Add(&m_Options);
    Add(&m_Options2);
}

CArrayModules::~CArrayModules() = default;

} // namespace Velt::RhythmClassifier

// Exports the container class alone; the seven command modules are reached through the list it
// builds.
VELT_EXPORT_MODULE_CLASS(Velt::RhythmClassifier::CArrayModules)
