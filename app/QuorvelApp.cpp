#include "app/QuorvelApp.h"
#include "analysis/VELTRhythmAnalysis.h"

#include "aecg/Series.h"
#include "analysis/EditingEngine.h"
#include "app/ArchiveItemUpdate.h"
#include "app/BatchStop.h"
#include "app/CommandLine.h"
#include "app/ConfigurationFolder.h"
#include "app/CrashReport.h"
#include "app/Demographics.h"
#include "app/EditingOptionsDlg.h"
#include "app/MainFrame.h"
#include "app/ProductInfo.h"
#include "app/ProgramImages.h"
#include "app/RecordInformation.h"
#include "framework/CommandLineFailure.h"
#include "framework/CommunicationManager.h"
#include "framework/MainFrameWnd.h"
#include "graphics/dialogs/ProgressDialog.h"
#include "model/FamiliesGroup.h"
#include "model/HolterMerger.h"
#include "model/RegularFile.h"
#include "model/editing/ChangedDataDetails.h"
#include "model/editing/DataEditing.h"
#include "model/editing/RRAnnotations.h"
#include "model/editing/ResetEditing.h"
#include "platform/os/Console.h"
#include "platform/os/Memory.h"
#include "platform/os/Paths.h"
#include "platform/os/Process.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/FileDialog.h"
#include "plugins/kernel/Kernel.h"
#include "plugins/kernel/ui/AboutBox.h"
#include "plugins/kernel/ui/PluginInfo.h"

#include <QApplication>
#include <set>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <boost/algorithm/string/predicate.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace po = boost::program_options;
namespace Shared = Velt::Framework::SharedObjects;
using namespace Velt::Platform;

namespace Quorvel {

namespace {

// Brings the option texts of an older session line to the form the analysis options write today.
class CAnalysisOptionsText : public Velt::Editing::IAnalysisOptionsText {
public:
    std::string NormaliseBeatDetectorText(const std::string& text) const override {
        Velt::Sordel::CVeltBeatDetectorOptions options;
        options.LoadFromIniText(text);
        std::string out;
        Velt::Sordel::BeatDetectorOptionsToIniText(options, out);
        return out;
    }
    std::string NormaliseRhythmAnalysisText(const std::string& text) const override {
        Velt::Sordel::CVELTRhythmAnalysisOptions options;
        options.LoadFromIniText(text);
        std::string out;
        Velt::Sordel::RhythmAnalysisOptionsToIniText(options, out);
        return out;
    }
    std::string NormaliseQTAnalysisText(const std::string& text) const override {
        Velt::Sordel::CQTAnalysisOptions options;
        Velt::Sordel::QTAnalysisOptionsFromText(text, options);
        std::string out;
        Velt::Sordel::QTAnalysisOptionsToText(out, options);
        return out;
    }
};

const char* const kNextRecordText = "Go to next selectd record";
const char* const kSaveSessionText = "Save Session";
const char* const kPreviousRecordText = "Go to previous selected record";
const char* const kCaseKeeperText = "CaseKeeper";

// Module libraries of the main frame, in the order they are named.
enum class EKind { Left, Right, Floating, Command, MultiCommand, Direct };
struct SLibrary {
    const char* name;
    EKind kind;
};
const SLibrary kLibraries[] = {
    {"DisplayModifiers.dll", EKind::MultiCommand},
    {"Undo.dll", EKind::MultiCommand},
    {"DrawingOptions.dll", EKind::Command},
    {"RecordingEditor.dll", EKind::MultiCommand},
    {"HlSevenExport.dll", EKind::MultiCommand},
    {"WindowList.dll", EKind::Floating},
    {"RestEcgView.dll", EKind::Right},
    {"SignalView.dll", EKind::Right},
    {"NotesView.dll", EKind::Floating},
    {"TemplateView.dll", EKind::Floating},
    {"TrendGraphs.dll", EKind::Floating},
    {"RhythmList.dll", EKind::Floating},
    {"HistoView.dll", EKind::Floating},
    {"ReviewTable.dll", EKind::Floating},
    {"StripEditor.dll", EKind::Right},
    {"QuickScan.dll", EKind::MultiCommand},
    {"RhythmClassifier.dll", EKind::MultiCommand},
    {"ScanEngine.dll", EKind::MultiCommand},
    {"RecordExport.dll", EKind::Command},
    {"ReportMaker.dll", EKind::Command},
    {"TemplateBuilder.dll", EKind::MultiCommand},
    {"BeatByBeat.dll", EKind::MultiCommand},
    {"MeasureGrid.dll", EKind::Floating},
    {"StepTool.dll", EKind::Direct},
    {"HrvMetrics.dll", EKind::MultiCommand},
    {"JitterCheck.dll", EKind::MultiCommand},
    {"AlertsView.dll", EKind::Floating},
    {"AlertCommands.dll", EKind::MultiCommand},
    {"RingTool.dll", EKind::Command},
    {"AlertReview.dll", EKind::MultiCommand},
    {"NoiseInjector.dll", EKind::MultiCommand},
    {"HrvTimeDomain.dll", EKind::MultiCommand},
    {"StSegment.dll", EKind::Command},
    {"ExcerptWriter.dll", EKind::Command},
    {"Rescaler.dll", EKind::Direct},
    {"DravekModule.dll", EKind::Direct},
};

} // namespace

std::string FormatDorTime(const boost::posix_time::ptime& time) {
    std::ostringstream out;
    out.imbue(std::locale(std::locale::classic(), new boost::posix_time::time_facet("%d-%b-%Y %H:%M:%S.%f")));
    out << time;
    return out.str();
}

std::string FormatLength(const boost::posix_time::time_duration& length) {
    const long long us = length.total_microseconds();
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", us / 3600000000LL, (us / 60000000LL) % 60,
                  (us / 1000000LL) % 60);
    return text;
}

std::string BuildOpenFilter(const std::list<std::string>& formatNames, const std::list<std::string>& extensions,
                            const std::string& lastExtension) {
    std::string preferred, others;
    auto name = formatNames.begin();
    for (auto extension = extensions.begin(); extension != extensions.end() && name != formatNames.end();
         ++extension, ++name) {
        const std::string entry = *name + " Files (*." + *extension + ")|*." + *extension + "|";
        (boost::iequals("." + *extension, lastExtension) ? preferred : others) += entry;
    }
    return preferred + others + "All Files (*.*)|*.*||";
}

CQuorvelApp::CQuorvelApp(std::vector<std::string> words, std::unique_ptr<ISessionStore> sessions)
    : CModule(kAppModuleName), m_Words(std::move(words)), m_pKernel(&Velt::PluginSystem::CKernel::Instance()),
      m_pManager(std::make_unique<Velt::Framework::CCommunicationManager>(kNameVersion)),
      m_pSessions(sessions ? std::move(sessions) : std::make_unique<CLibrarySessionStore>()),
      m_StartProcess(
          [](const std::vector<std::string>& arguments) { return Velt::Platform::StartProcess(arguments).bStarted; }),
      m_CaseKeeperProgram(Velt::Platform::ExecutableFolder() / "CaseKeeper") {
    Velt::Platform::SetMessageBoxCaption(kProductName);
}

CQuorvelApp::~CQuorvelApp() {
    m_pMainFrame.reset();
    m_pRecording.reset();
    m_pManager.reset();
    if (!m_bPerRunFolder)
        return;
    // A batch run's folder goes with it; a log the user asked for stays, alone in it.
    const std::filesystem::path log = std::filesystem::path(m_ConfigurationPath) / kLogFileName;
    std::error_code error;
    if (m_Options.bLoggerActive && std::filesystem::is_regular_file(log, error)) {
        RemoveAllBut(m_ConfigurationPath, kLogFileName);
        std::cerr << "The log of this run is kept in " << log.string() << std::endl;
    } else {
        RemoveFolder(m_ConfigurationPath, true);
    }
}

std::optional<int> CQuorvelApp::InitInstance() {
    m_pManager->SetOwnerThread();
    m_pManager->RegisterModule(this);
    m_pManager->RegisterModule(&m_StatusModule);

    const SEarlyOptions early = ParseEarlyCommandLine(m_Words);
    m_bWindowShown = !early.hide;
    m_bCalledFromPatientList = early.patList;
    m_bConfigFolderGiven = early.configFolderGiven;
    if (m_bConfigFolderGiven)
        m_ConfigurationPath = early.configFolder;

    if (const std::string problem = SetUpConfigurationFolder(); !problem.empty()) {
        // Without a folder of its own the program would read, and later write, its settings wherever it was started.
        m_pManager->GetLogger()->Log(Velt::Logging::SEVERE, __FILE__, __LINE__, problem);
        ReportFailure(problem, MB_OK | MB_ICONERROR);
        return kResultException;
    }
    // A crash report goes into the configuration folder; a batch run's own folder is removed by the next run, so
    // its report goes into the folder above it.
    const std::filesystem::path folder = std::filesystem::path(m_ConfigurationPath).parent_path(); // no last "/"
    SetCrashReportFolder(m_bPerRunFolder ? folder.parent_path() : folder);
    m_Options.Load(m_ConfigurationPath);
    // Every editing operation of the pages re-analyses rhythms and templates through the analysis engine.
    Velt::Sordel::InstallDefaultEditingEngine();
    m_Options.ShortCutKeys.AddFeature("SaveSession", 17, 83, "Save Session", "General");
    m_Options.ShortCutKeys.AddFeature("OpenPatientList", 0, 112, "Open CaseKeeper", "General");
    m_Options.ShortCutKeys.AddFeature("OpenPrevFile", 0, 113, "Go to previous selected record", "General");
    m_Options.ShortCutKeys.AddFeature("OpenNextFile", 0, 114, "Go to next selected record", "General");

    if (m_bWindowShown && !m_bCalledFromPatientList && m_Options.bShowPatientList) {
        if (IsCaseKeeperInstalled()) {
            // The user works from CaseKeeper: it takes this program's place, and this program ends.
            OnCaseKeeper();
            return 0;
        }
        m_pManager->GetLogger()->Log(Velt::Logging::WARNING, __FILE__, __LINE__,
                                     "CaseKeeper is to be shown at start-up but is not installed: " +
                                         m_CaseKeeperProgram.string());
    }
    if (early.logger)
        m_Options.bLoggerActive = true;
    else if (!m_bWindowShown)
        m_Options.bLoggerActive = false;

    PublishSharedObjects();
    m_pManager->LoadDllModule("RecordJoiner.dll");
    // The ST module has no page and no command: it only answers whether ST analysis is available, so it is loaded
    // the same way, before the frame's modules that ask it.
    m_pManager->LoadDllModule("Brisel.dll");
    CreateMainFrame();

    std::vector<std::string> names;
    m_pManager->GetRegisteredModules(names);
    auto* logger = m_pManager->GetLogger();
    for (const auto& name : names)
        logger->Log(Velt::Logging::INFO, __FILE__, __LINE__, "Registered Module " + name);
    logger->Log(Velt::Logging::INFO, __FILE__, __LINE__, "Configuration Path = " + m_ConfigurationPath);
    logger->Log(Velt::Logging::INFO, __FILE__, __LINE__, "Initialization complete");

    if (m_pMainFrame) {
        m_pMainFrame->hide();
        if (m_bWindowShown)
            m_pMainFrame->showMaximized();
    }

    const int result = ProcessCommandLine();
    if (result == kResultHelpPrinted || result == kResultParseError || !m_bWindowShown)
        return result;
    return std::nullopt;
}

void CQuorvelApp::ExitInstance() {
    m_Options.Save(m_ConfigurationPath);
}

void CQuorvelApp::KeepRecordingUntilProcessEnd() {
    if (!m_pRecording)
        return;
    // Its input files are closed now; what it holds beyond them is memory only.
    m_pRecording->CloseStreams();
    Velt::Platform::KeepUntilProcessEnd(std::move(m_pRecording));
}

std::string CQuorvelApp::SetUpConfigurationFolder() {
    m_bPerRunFolder = !m_bConfigFolderGiven && !m_bWindowShown;
    try {
        m_ConfigurationPath =
            MakeConfigurationPath(m_ConfigurationPath, m_bConfigFolderGiven, kProductName, m_bPerRunFolder);
    } catch (const std::exception& e) {
        m_bPerRunFolder = false;
        return std::string("Cannot create the configuration folder ") + e.what();
    }
    if (!SettleConfigurationFolder(m_ConfigurationPath, kNameVersion, !m_bConfigFolderGiven))
        return "Cannot create the configuration folder " + m_ConfigurationPath;
    if (m_bPerRunFolder)
        m_pRunFolderLock = std::make_unique<CRunFolderLock>(m_ConfigurationPath);
    if (!m_bConfigFolderGiven) {
        // The folders of batch runs that were killed before their end lie beside this run's own.
        std::filesystem::path defaultFolder = std::filesystem::path(m_ConfigurationPath).parent_path();
        if (m_bPerRunFolder)
            defaultFolder = defaultFolder.parent_path();
        RemoveStaleRunFolders(defaultFolder.string());
    }
    return {};
}

void CQuorvelApp::PublishSharedObjects() {
    auto& manager = *m_pManager;
    manager.PublishSharedObject(Shared::kQuorvelNameVersion, std::string(kNameVersion));
    manager.PublishSharedObject(Shared::kKernel, m_pKernel);
    manager.PublishSharedObject(Shared::kConfigurationPath, m_ConfigurationPath);
    manager.PublishSharedObject(Shared::kGridOptions, &m_Options.GridOptions);
    manager.PublishSharedObject(Shared::kSignalOption, &m_Options.SignalOptions);
    manager.PublishSharedObject(Shared::kAnnOptions, &m_Options.AnnOptions);
    manager.PublishSharedObject(Shared::kSelectedRegionColor, &m_Options.SelectedRegionColor);
    manager.PublishSharedObject(Shared::kShortCutKeysMap, &m_Options.ShortCutKeys);
    manager.PublishSharedObject(Shared::kBeatDetectorOptions, &m_BeatDetectorOptions);
    manager.PublishSharedObject(Shared::kRhythmAnalysisOptions, &m_RhythmAnalysisOptions);
    manager.PublishSharedObject(Shared::kQTAnalysisOptions, &m_QTAnalysisOptions);
    manager.PublishSharedObject(Shared::kFamiliesMeasuresManager, &m_FamiliesMeasures);
    manager.PublishSharedObject(Shared::kCalledFromPatientList, m_bCalledFromPatientList);
    manager.PublishSharedObject(Shared::kLeadsIndexInversion, &m_LeadsInversion);
    manager.PublishSharedObject(Shared::kDataEditingOptions, &m_Options.DataEditingOptions);
    PublishAnnotationEditingOptions();
}

void CQuorvelApp::PublishAnnotationEditingOptions() {
    bool multiday = false;
    if (m_pRecording)
        multiday = IsMultidayAnalysisDone() || Velt::IsTooLongForRhythmAnalysis(m_pRecording.get());
    Options::AnnotationRights* rights =
        multiday ? &m_Options.MultidayAnnotationEditingOptions : &m_Options.AnnotationEditingOptions;
    m_pManager->PublishSharedObject(Shared::kAnnotationEditingOptions, rights);
}

void CQuorvelApp::CreateMainFrame() {
    Velt::Framework::CMainFrameCfg cfg;
    using Velt::Framework::CMenuSpec;
    // A batch run loads every module as a windowed run does, but builds nothing of the window's own.
    if (!m_bWindowShown)
        cfg.SetNeverShown();
    cfg.AddStatusBar();
    cfg.SetIcon(ProgramIcon());
    std::vector<CMenuSpec> file{CMenuSpec::Item(ID_FILE_OPEN, "Open Record")};
    // Merging needs the merging module; without it the command is not offered at all.
    if (m_pManager->IsModuleRegistered(kMergerModuleName))
        file.push_back(CMenuSpec::Item(ID_OPEN_AND_MERGE, "Open&Merge Record"));
    for (const CMenuSpec& item :
         {CMenuSpec::Item(ID_NEXT_RECORD, kNextRecordText), CMenuSpec::Item(ID_PREVIOUS_RECORD, kPreviousRecordText),
          CMenuSpec::Item(ID_SAVE_SESSION, kSaveSessionText), CMenuSpec::Item(ID_RESET_EDITING, "Reset editing"),
          CMenuSpec::Separator(), CMenuSpec::Item(ID_RECORD_INFORMATION, "Record Information"),
          CMenuSpec::Item(ID_RECORD_DEMOGRAPHICS, "Record Demographics"), CMenuSpec::Separator(),
          CMenuSpec::Item(ID_CASEKEEPER, kCaseKeeperText), CMenuSpec::Separator(),
          CMenuSpec::Item(ID_APP_EXIT, "Exit")})
        file.push_back(item);
    cfg.SetMenu({CMenuSpec::Popup("File", file),
                 CMenuSpec::Popup("Options", {CMenuSpec::Item(ID_EDITING_SETTINGS, "Editing Settings"),
                                              CMenuSpec::Item(ID_ANNOTATION_EDITING, "Annotation Editing")}),
                 CMenuSpec::Popup("Help", {CMenuSpec::Item(ID_APP_ABOUT, "About...")})});
    // The toolbar is for a window on the screen. Drawing its pictures would start Qt's painting threads, which a batch
    // run would only have to wait out at its end; without them the frame builds no toolbar.
    if (m_bWindowShown)
        cfg.InitToolbarImages(ToolbarStrip(false), ToolbarStrip(true), QSize(kToolbarButtonSize, kToolbarButtonSize),
                              0);
    cfg.AddToolbarButton(ID_CASEKEEPER, kCaseKeeperText);
    cfg.AddToolbarButton(0, "");
    cfg.AddToolbarButton(ID_RECORD_DEMOGRAPHICS, "Record Demographics");
    cfg.AddToolbarButton(0, "");
    cfg.AddToolbarButton(ID_SAVE_SESSION, kSaveSessionText);
    cfg.AddToolbarButton(0, "");
    cfg.AddToolbarButton(ID_APP_ABOUT, "About...");
    if (m_Options.bLoggerActive)
        cfg.AddLeftModule("LogView.dll");
    for (const auto& library : kLibraries) {
        switch (library.kind) {
        case EKind::Left:
            cfg.AddLeftModule(library.name);
            break;
        case EKind::Right:
            cfg.AddRightModule(library.name);
            break;
        case EKind::Floating:
            cfg.AddFloatingModule(library.name);
            break;
        case EKind::Command:
            cfg.AddCommandModule(library.name);
            break;
        case EKind::MultiCommand:
            cfg.AddMultiCommandsModule(library.name);
            break;
        case EKind::Direct:
            m_pManager->LoadDllModule(library.name);
            break;
        }
    }
    m_pMainFrame = std::make_unique<CMainFrame>(*this, m_ConfigurationPath, cfg);
    // The key table's dialog is not part of the program yet: the module dispatches keys but has no menu item.
    // An open popup menu owns the keyboard (its own keys, Escape) even though the main window stays the active one.
    m_ShortCutKeysModule.SetOtherWindowActive(
        [this] { return QApplication::activePopupWidget() || QApplication::activeWindow() != m_pMainFrame.get(); });
    m_pMainFrame->RegisterCommand(&m_ShortCutKeysModule);
    m_pMainFrame->RegisterCommand(&m_ConfirmModule);
    for (Velt::Framework::CCommandModule* layout :
         std::initializer_list<Velt::Framework::CCommandModule*>{&m_LayoutRestore, &m_LayoutSwitch, &m_LayoutInvert})
        m_pMainFrame->RegisterCommand(layout);
}

void CQuorvelApp::BuildOptionsDescription(po::options_description& complete, po::options_description& visible,
                                          bool askModules) {
    ModuleGroupsCallback groups;
    if (askModules) {
        groups = [this](po::options_description& description) {
            std::vector<std::string> names;
            m_pManager->GetRegisteredModules(names);
            for (const auto& name : names)
                AskData(kDataCommandLine, &description, name);
        };
    }
    Quorvel::BuildOptionsDescription(complete, visible, groups, m_pManager->IsModuleRegistered(kMergerModuleName));
}

int CQuorvelApp::ProcessCommandLine() {
    po::options_description visible(UsageCaption(), 80);
    po::options_description complete(80);
    BuildOptionsDescription(complete, visible, true);
    po::variables_map map;
    try {
        map = ParseFullCommandLine(m_Words, complete);
    } catch (const po::error& e) {
        std::cerr << "Option parsing error: " << e.what() << std::endl;
        return kResultParseError;
    } catch (...) {
        std::cerr << "Unknown option parsing exception" << std::endl;
        return kResultParseError;
    }
    if (map.count("help")) {
        PrintHelp(std::cout, visible);
        std::cout << std::flush;
        return kResultHelpPrinted;
    }
    if (map.count("version")) {
        std::cout << kProductName << " " << kProductVersion << "\n"
                  << "Holter recording review and analysis\n"
                  << "Loaded plug-ins:" << m_pKernel->ListPlugins("\n") << "\n\n"
                  << "Registered Modules: \n";
        std::vector<std::string> names;
        m_pManager->GetRegisteredModules(names);
        for (const auto& name : names)
            std::cout << name << "\n";
        std::cout << std::flush;
        return kResultHelpPrinted;
    }
    m_bRunFailed = false;
    m_bCalledFromPatientList = map.count("patList") != 0;
    m_pManager->PublishSharedObject(Shared::kCalledFromPatientList, m_bCalledFromPatientList);
    LoadPluginFolders(map);
    if (map.count("hide")) {
        m_bWindowShown = false;
        std::cout << "\n" << kProductName << " " << kProductVersion << "\n" << std::string(63, '-') << "\n";
    }
    if (!map.count("input"))
        return m_bRunFailed ? kResultException : kResultDone;
    return RunInput(map);
}

int CQuorvelApp::RunInput(const po::variables_map& map) {
    const std::string input = map["input"].as<std::string>();
    const std::string demographics = map.count("demographics") ? map["demographics"].as<std::string>() : "";
    // The analyses that ran before an operation failed: their results are in the recording only.
    std::vector<std::string> stepsDone;
    try {
        CheckCommandLineSettings(map);
        std::cout << "Starting operation/s\n"
                  << "Reading waveforms and annotations...\n"
                  << std::flush;
        SendNullData(kDataClear);
        m_bMergesFollow = map.count("merge") != 0;
        m_bWholeAnalysisFollows = map.count("analyzeBeatLong") != 0 && !m_bMergesFollow;
        m_bBeatAnalysisFollows = !m_bWindowShown && OnlyBeatAnalysisAndRhythms(map);
        const bool opened = OpenRecord(input, demographics, true);
        m_bMergesFollow = false;
        m_bWholeAnalysisFollows = false;
        m_bBeatAnalysisFollows = false;
        if (opened)
            SendData(kDataRecording, m_pRecording.get());
        SendNullData(kDataLoadingEnded);
        std::cout << "\n";
        if (!opened)
            return kResultCannotOpen;
        if (map.count("merge")) {
            ReportMerge(map["merge"].as<std::vector<std::string>>());
            // The recordings merged do not make the recording the session beside the first describes.
            if (!m_PendingMergedSession.empty())
                ReportFailure("Problem reading session file: " + m_PendingMergedSessionText, MB_OK);
        }
        po::variables_map* parsed = const_cast<po::variables_map*>(&map);
        // One module at a time, in the modules' order: after an operation failed, the others do not run (a
        // broadcast would serve every module and so report one failure as often as modules share its option).
        std::vector<std::string> modules;
        m_pManager->GetRegisteredModules(modules);
        for (const std::string& module : modules)
            if (module != Name()) {
                const std::vector<std::string> steps = AnalysisStepsAskedOf(module, map);
                SendData(kDataCommandLine, parsed, module);
                stepsDone.insert(stepsDone.end(), steps.begin(), steps.end());
            }
        std::cout << "Operation/s ended\n" << std::flush;
        if (map.count("saveSession")) {
            // A confirmed record is written only by its confirmation: a run that asked for its session says so.
            if (IsRecordConfirmed())
                ReportFailure("The session was not saved: the record is confirmed, and a confirmed record is saved "
                              "only when it is confirmed",
                              MB_OK);
            else {
                CBatchStopDeferred wholeSession;
                wholeSession.SetSaved(SaveSession(false));
            }
        }
        if (m_bCalledFromPatientList && map.count("nextFilesPatList")) {
            std::list<std::string> files{input};
            for (auto& line : ReadNextFilesList(map["nextFilesPatList"].as<std::string>()))
                files.push_back(std::move(line));
            SetNextFiles(std::move(files));
        }
    } catch (const Velt::Framework::CCommandLineFailure&) {
        // The module has told the user what failed. The operations after it did not run, and the session is not
        // saved: what a half-done command line left in the recording never replaces the session beside it.
        if (map.count("saveSession")) {
            std::string text = "The session was not saved: an operation of the command line failed";
            if (!stepsDone.empty()) {
                std::string steps;
                for (const std::string& step : stepsDone)
                    steps += " --" + step;
                text += "\nThe results of" + steps + ", which ran before it, were not saved either. To keep them, " +
                        "run those steps with --saveSession first, then the others in a run of their own";
            }
            std::cout << text << std::endl;
            if (!m_bWindowShown)
                std::cerr << text << std::endl;
        }
        return kResultException;
    } catch (const std::exception& e) {
        ReportFailure("Unhandled exception while working on file " + input + "\n" + e.what(), MB_OK);
        return kResultException;
    } catch (...) {
        ReportFailure("Unhandled exception while working on file " + input, MB_OK);
        return kResultException;
    }
    // A failure the run went on after (a session that could not be read or saved, a demographics file, a plug-in
    // folder or a recording to merge that could not be used) still makes the run's result an error.
    return m_bRunFailed ? kResultException : kResultDone;
}

bool OnlyBeatAnalysisAndRhythms(const po::variables_map& map) {
    // The steps that run in this order whatever the command line's (the beat analysis, then the rhythm analysis of
    // its beats, then the save) and the settings they read: nothing reads the old beats before the analysis replaces
    // them, and a failed step saves nothing. Any other option may read them (an export, a merge, a measure), and the
    // session is then read whole.
    static const std::set<std::string> kTaken = {"input",           "hide",          "analyzeBeat",
                                                 "analyzeRhythm",   "saveSession",   "configFolder",
                                                 "BeatSettingLong", "RhythmSetting", "analysisThreads"};
    if (!map.count("analyzeBeat"))
        return false;
    for (const auto& [name, value] : map)
        if (!value.defaulted() && !kTaken.count(name))
            return false;
    return true;
}

void CQuorvelApp::CheckCommandLineSettings(const po::variables_map& map) {
    // Every settings file the command line names is checked before the recording is read and any operation runs: a
    // file that cannot be used ends the run at once, rather than after the analyses before its own.
    po::variables_map* parsed = const_cast<po::variables_map*>(&map);
    std::vector<std::string> modules;
    m_pManager->GetRegisteredModules(modules);
    for (const std::string& module : modules)
        if (module != Name())
            SendData(kDataCommandLineCheck, parsed, module);
}

std::vector<std::string> CQuorvelApp::AnalysisStepsAskedOf(const std::string& module, const po::variables_map& map) {
    // The analyses whose results live in the recording until its session is saved (exports write their own files).
    static const char* const kAnalyses[] = {"analyzeBeat", "analyzeBeatLong", "analyzeRhythm", "runQT",
                                            "triggerJitter"};
    po::options_description description;
    AskData(kDataCommandLine, &description, module);
    std::vector<std::string> steps;
    for (const char* step : kAnalyses)
        if (map.count(step) && description.find_nothrow(step, false))
            steps.emplace_back(step);
    return steps;
}

void CQuorvelApp::ReportMerge(const std::vector<std::string>& paths) {
    std::cout << "First holter DOR: " << FormatDorTime(m_pRecording->GetStartTime()) << " - "
              << FormatDorTime(m_pRecording->GetEndTime()) << " [Length "
              << FormatLength(m_pRecording->GetEndTime() - m_pRecording->GetStartTime()) << "]\n\n";
    int merged = 1;
    for (const auto& path : paths)
        if (MergeRecord(path))
            ++merged;
    std::cout << "\nMerged holters: " << merged << " of " << paths.size() + 1 << "\n";
    if (auto* merger = dynamic_cast<Velt::CHolterMerger*>(m_pRecording.get())) {
        try {
            std::cout << merger->Describe();
        } catch (const std::exception& e) {
            // The description is information only: the merge itself is done.
            std::cerr << "The merged recording cannot be described: " << e.what() << std::endl;
        }
    }
    std::cout << std::flush;
}

void CQuorvelApp::LoadPluginFolders(const po::variables_map& map) {
    const bool recurse = map.count("recursePlugins") != 0;
    if (map.count("plugins")) {
        for (const auto& folder : map["plugins"].as<std::vector<std::string>>()) {
            std::error_code error;
            const std::filesystem::file_status status = std::filesystem::status(folder, error);
            // The kernel passes over a path that is neither a folder nor a plug-in library without a word.
            if (!std::filesystem::exists(status)) {
                ReportFailure("Plug-in folder not found: " + folder, MB_OK | MB_ICONERROR);
                continue;
            }
            if (!std::filesystem::is_directory(status) &&
                std::filesystem::path(folder).extension() != Velt::PluginSystem::kPluginExtension) {
                ReportFailure("Not a plug-in folder or plug-in library: " + folder, MB_OK | MB_ICONERROR);
                continue;
            }
            try {
                m_pKernel->LoadPluginsFromFolder(folder, Velt::PluginSystem::kPluginExtension, recurse);
            } catch (const std::runtime_error& e) {
                m_pManager->GetLogger()->Log(Velt::Logging::WARNING, __FILE__, __LINE__, e.what());
                ReportFailure(e.what(), MB_OK | MB_ICONERROR);
            }
        }
    }
    if (map.count("listPlugins")) {
        std::list<std::string> names;
        m_pKernel->GetInputRegistry().GetFormatNames(names);
        std::cout << "\nLoaded Plugins:\n\n*** INPUT Plugins *** \n";
        for (const auto& name : names)
            std::cout << name << "\n";
        names.clear();
        m_pKernel->GetOutputRegistry().GetNames(names);
        if (!names.empty()) {
            std::cout << "\n*** OUTPUT Plugins *** \n";
            for (const auto& name : names)
                std::cout << name << "\n";
        }
        std::cout << "\n" << std::flush;
    }
}

bool CQuorvelApp::PreTranslateKeyDown(int virtualKey, char modifierFlags) {
    return m_ShortCutKeysModule.OnKeyDown(virtualKey, modifierFlags);
}

int CQuorvelApp::ShowMessage(const std::string& text, unsigned type) {
    if (m_bWindowShown)
        return MessageBox(text, kProductName, type);
    std::cout << text << std::endl;
    return IDOK;
}

void CQuorvelApp::ReportReadingMessages(const Velt::CHolter& recording) {
    const std::vector<Velt::CReadingMessage> messages = recording.GetReadingProcessInfo();
    if (messages.empty())
        return;
    // What the reader found suspect (a checksum that does not match, a date no calendar has) is told when the
    // recording opens, in batch mode too: the recording is read, but the user must know it may be corrupted.
    std::string text = "Reading process information of " + recording.GetFilePath() + ":";
    for (const Velt::CReadingMessage& message : messages)
        text += "\n\t" + message.text;
    if (!m_bWindowShown)
        std::cerr << text << std::endl;
    ShowMessage(text, MB_OK | MB_ICONWARNING);
}

void CQuorvelApp::ReportFailure(const std::string& text, unsigned type) {
    m_bRunFailed = true;
    // A script reads failures from standard error; the console text stays where users and CaseKeeper read it.
    if (!m_bWindowShown)
        std::cerr << text << std::endl;
    ShowMessage(text, type);
}

Velt::Editing::CHolterStatus CQuorvelApp::AskStatus() {
    Velt::Editing::CHolterStatus status;
    const COutBoundOn on(*this);
    AskData(kDataStatus, &status, kStatusModuleName);
    return status;
}

void CQuorvelApp::SendStatus(Velt::Editing::CHolterStatus& status) {
    SendDataNow(kDataStatus, &status, kStatusModuleName);
}

std::string HRComputationQuestion(bool excludeInSettings, bool excludeInSession) {
    const auto word = [](bool exclude) { return exclude ? "Exclude " : "Include "; };
    return std::string("The 'HR computation' setting loaded from the session file is different than the current "
                       "one.\n\n - Current: ") +
           word(excludeInSettings) +
           "V beats from HR computation\n - From loaded recording: " + word(excludeInSession) +
           "V beats from HR computation\n\nDo you want to use the setting loaded from the recording?\n - YES: the "
           "setting is turned to the one specified in the loaded file.\n - NO: use the current selected option (HR "
           "and the related events may change).";
}

namespace {

// Seconds of the trailing window over which a beat's heart rate is averaged.
constexpr int kHeartRateAveraging = 10;

// The analysis options kept in a status line go back into the options objects; an empty text leaves its object as
// it is.
void RestoreAnalysisOptions(const Velt::Editing::CHolterStatus& status,
                            Velt::Sordel::CVeltBeatDetectorOptions& beatDetector,
                            Velt::Sordel::CVELTRhythmAnalysisOptions& rhythm, Velt::Sordel::CQTAnalysisOptions& qt) {
    using Velt::Editing::CHolterStatus;
    if (const std::string& text = status.GetText(CHolterStatus::BeatDetectorOptions); !text.empty())
        beatDetector.LoadFromIniText(text);
    if (const std::string& text = status.GetText(CHolterStatus::RhythmAnalysisOptions); !text.empty())
        rhythm.LoadFromIniText(text);
    if (const std::string& text = status.GetText(CHolterStatus::QTAnalysisOptions); !text.empty())
        Velt::Sordel::QTAnalysisOptionsFromText(text, qt);
}

// The name of the software that analysed the recording, as its annotation set's first author carries it.
std::string AnalysisSoftwareOf(const Velt::CECGAnnotationSet& set) {
    Velt::Aecg::CFdaAnnotationSet* fda = set.GetFdaAnnotationSet();
    if (!fda || fda->m_Author.size() == 0)
        return {};
    return fda->m_Author.GetAt(0).m_AssignedEntity.m_AssignedAuthorType.m_AssignedDevice.m_SoftwareName.m_Text;
}

} // namespace

bool CQuorvelApp::OpenRecord(const std::string& path, const std::string& demographicsPath, bool closeFirst) {
    if (closeFirst)
        CloseRecord();
    m_BeatDetectorOptions.ResetDefaults();
    m_RhythmAnalysisOptions.ResetDefaults();
    m_Options.DataEditingOptions.m_bAnnotationsExcludeVBeats =
        m_Options.DataEditingOptions.bExcludeVBeatsFromHRComputationFromSettings;
    const std::shared_ptr<Velt::CHolter> previous = m_pRecording;
    CWaitCursorScope wait;
    const auto fail = [this](const std::exception& e) {
        m_pManager->GetLogger()->Log(Velt::Logging::WARNING, __FILE__, __LINE__, e.what());
        ReportFailure(e.what(), MB_OK | MB_ICONERROR);
    };
    try {
        // A pipe or a device would make the open wait for a writer, or read without end.
        std::error_code error;
        if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error))
            throw std::runtime_error("Unable to open file: " + path + " is not a regular file");
        if (const Velt::CRegularFile probe(path); !probe.IsOpen())
            throw std::runtime_error("Unable to open file: " + path + ": " + probe.Error());
        std::unique_ptr<Velt::CHolter> opened = m_pKernel->GetInputRegistry().Open(path);
        if (!opened)
            throw std::runtime_error("Unsupported file: " + path);
        m_pRecording = std::move(opened);
        if (m_pRecording->GetAnnotationSet().Size() > 0) {
            Velt::Editing::CHolterStatus status = AskStatus();
            status.SetOriginalAnnotations();
            SendStatus(status);
        }
        ReportReadingMessages(*m_pRecording);
    } catch (const std::exception& e) {
        // Whatever this open made current goes again: the previous recording (none after a close) stays.
        m_pRecording = previous;
        fail(e);
        return false;
    }
    m_ArchiveClaim.Claim(path);
    try {
        LoadSessionAndCompleteAnnotations();
    } catch (const CMergedSessionError& e) {
        // Told now only when no merge follows that could give the recording the session describes.
        if (!m_bMergesFollow)
            ReportFailure(std::string("Problem reading session file: ") + e.what(), MB_OK);
    } catch (const std::runtime_error& e) {
        // The recording stays open with whatever the session had already put into it.
        ReportFailure(std::string("Problem reading session file: ") + e.what(), MB_OK);
    } catch (const std::exception& e) {
        fail(e);
        return true;
    }
    try {
        if (!demographicsPath.empty())
            ApplyDemographicsFile(demographicsPath, m_pRecording->GetAnnotatedECG());
        PublishAnnotationEditingOptions();
    } catch (const std::exception& e) {
        fail(e);
    }
    return true;
}

void CQuorvelApp::LoadSessionAndCompleteAnnotations() {
    using namespace Velt::AnnotationSpecification;
    Velt::CHolter& recording = *m_pRecording;
    Velt::CECGAnnotationSet& set = recording.GetAnnotationSet();
    std::string storedStatus;
    const std::string sessionPath = SessionPathOf(recording.GetFilePath());
    bool sessionLoaded = false;
    try {
        // Before a beat analysis that replaces them, the old beats (and what is made of them) are left unread.
        sessionLoaded = m_bBeatAnalysisFollows ? m_pSessions->LoadSessionFileFor(sessionPath, recording, storedStatus,
                                                                                 Velt::Sordel::IsReplacedByBeatAnalysis)
                                               : m_pSessions->LoadSessionFile(sessionPath, recording, storedStatus);
    } catch (const CMergedSessionError& e) {
        m_UnreadSessions.insert(sessionPath);
        // Only the first recording's: a recording opened to be merged in is not where the merger's session lies.
        if (m_PendingMergedSession.empty()) {
            m_PendingMergedSession = sessionPath;
            m_PendingMergedSessionText = e.what();
        }
        throw;
    } catch (const std::exception&) {
        // A later save would put a nearly empty session in place of the one that could not be read.
        m_UnreadSessions.insert(sessionPath);
        throw;
    }
    const std::string analysisSoftware = AnalysisSoftwareOf(set);

    Velt::Editing::CHolterStatus status = AskStatus();
    if (!storedStatus.empty()) {
        Velt::Editing::CHolterStatus read;
        const CAnalysisOptionsText normaliser;
        if (read.FromString(storedStatus) || read.RestoreFromOptionsText(storedStatus, analysisSoftware, &normaliser)) {
            status = read;
            SendStatus(status);
        }
    }
    RestoreAnalysisOptions(status, m_BeatDetectorOptions, m_RhythmAnalysisOptions, m_QTAnalysisOptions);
    status.RestoreDataEditingOptions(m_Options.DataEditingOptions);
    m_QTAnalysisOptions.ConvertLegacyPeriod(recording);

    const auto& editing = m_Options.DataEditingOptions;
    if (!status.m_bMultidayAnalysis &&
        editing.m_bAnnotationsExcludeVBeats != editing.bExcludeVBeatsFromHRComputationFromSettings) {
        if (m_bWindowShown && !IsBeatEditingLocked())
            AskHRComputationSetting();
    }

    if (m_bWholeAnalysisFollows)
        return;
    const int rate = int(recording.GetSampleRate());
    if (!sessionLoaded)
        Velt::Editing::ComputeRRAnnotations(&set, rate);
    // Heart rates, extreme values and rhythms are made from beats. A set without any (a day-by-day analysis keeps
    // RR values only, most of them packed) has nothing to complete, and walking it would unpack them all.
    if (!set.HasAnnotationOfMode(AM_BEAT) && !set.HasAnnotationOfMode(AM_UNCONFIRMED_BEAT))
        return;
    // The editing pages may have put objects of their own in place of the application's.
    Velt::Editing::CDataEditingOptions* options = nullptr;
    m_pManager->GetSharedObject(Shared::kDataEditingOptions, options);
    if (!options)
        options = &m_Options.DataEditingOptions;
    // The beats' values are read where the session left them packed; asked for a heart rate, the set would first
    // make every packed one an annotation.
    const Velt::CECGAnnotationSet::CPackedBeatValuesReader packed(set);
    if (set.PackedBeatHRCount() == 0 && !set.FindAnnotationOfType(AT_HR))
        Velt::Editing::ComputeHRAnnotations(&set, rate, options->m_bExcludeVBeats != 0, kHeartRateAveraging);
    Velt::Editing::CDataEditing completion(&recording, m_pManager->GetLogger(), options);
    if (!set.FindAnnotationOfType(AT_HR_MIN))
        completion.PlaceExtremeValues(set.begin(), set.end(), -1, -1, -1, -1);
    completion.ReanalyzeRhythms(set.begin(), set.end());
}

void CQuorvelApp::AskHRComputationSetting() {
    auto& editing = m_Options.DataEditingOptions;
    const std::string question = HRComputationQuestion(editing.bExcludeVBeatsFromHRComputationFromSettings != 0,
                                                       editing.m_bAnnotationsExcludeVBeats != 0);
    if (MessageBox(question, kProductName, MB_YESNO) == IDYES) {
        editing.bExcludeVBeatsFromHRComputationFromSettings = editing.m_bAnnotationsExcludeVBeats;
        editing.m_bExcludeVBeats = editing.m_bAnnotationsExcludeVBeats;
    } else {
        editing.m_bExcludeVBeats = editing.bExcludeVBeatsFromHRComputationFromSettings;
    }
}

bool CQuorvelApp::RunsInteractively() const {
    return m_bWindowShown && !IsBatchMode();
}

void CQuorvelApp::LoadRecord(const std::string& path) {
    if (!AskToSave())
        return;
    ReadRecord(path);
}

void CQuorvelApp::ReadRecord(const std::string& path) {
    const COutBoundOn on(*this);
    if (RunsInteractively()) {
        // The open sends its status messages and shows its questions from the dialog's worker thread; the
        // communication manager and the message boxes carry them over to this thread, which waits in the dialog.
        Velt::Graphics::CProgressDialog progress("Loading record File", 500, true, false, false);
        progress.SetSingleJOB(Velt::Graphics::CProgressDialog::JobPair([this, path] { OpenRecord(path, "", true); },
                                                                       "Reading waveforms and annotations"));
        SendNullData(kDataClear);
        m_bOpenRunning = true;
        struct SOpenEnds {
            bool& running;
            ~SOpenEnds() { running = false; }
        } ends{m_bOpenRunning};
        progress.DoModal();
    } else {
        SendNullData(kDataClear);
        OpenRecord(path, "", true);
    }
    if (m_pRecording) {
        SendData(kDataRecording, m_pRecording.get());
        m_pManager->GetLogger()->Log(Velt::Logging::FINE, __FILE__, __LINE__,
                                     "Read file: " + m_pRecording->GetFilePath() + " sampling rate " +
                                         std::to_string(m_pRecording->GetSampleRate()) + " Hz [" +
                                         FormatLength(m_pRecording->GetEndTime() - m_pRecording->GetStartTime()) + "]");
    }
    SendNullData(kDataLoadingEnded);
}

std::string CQuorvelApp::AskRecordFileName() {
    std::list<std::string> names, extensions;
    m_pKernel->GetInputRegistry().GetFormatNames(names);
    if (names.empty()) {
        const char* text = "No input plugins loaded. No file can be opened.";
        if (m_bWindowShown)
            MessageBox(text, kProductName, MB_OK | MB_ICONERROR);
        else
            std::cout << text << std::endl;
        return {};
    }
    m_pKernel->GetInputRegistry().GetExtensions(extensions);
    const std::string filter = BuildOpenFilter(names, extensions, m_Options.m_LastOpenExtension);
    CFileDialog dialog(true, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST,
                       filter.c_str());
    dialog.m_ofn.lpstrInitialDir = m_Options.m_LastOpenFolder;
    if (dialog.DoModal() != IDOK || dialog.GetPathName().empty())
        return {};
    const std::filesystem::path chosen = dialog.GetPathName();
    m_Options.m_LastOpenFolder = chosen.parent_path().string();
    std::string extension = chosen.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    m_Options.m_LastOpenExtension = extension;
    return chosen.string();
}

void CQuorvelApp::OnOpenRecord() {
    if (m_bCalledFromPatientList)
        return;
    const std::string path = AskRecordFileName();
    if (path.empty())
        return;
    CWaitCursorScope wait;
    LoadRecord(path);
}

void CQuorvelApp::OnOpenAndMerge() {
    if (!m_pRecording || IsBeatEditingLocked())
        return;
    const std::string path = AskRecordFileName();
    if (!path.empty())
        MergeRecord(path);
}

void CQuorvelApp::SetNextFiles(std::list<std::string> files) {
    m_NextFiles = std::move(files);
    m_NextFile = m_NextFiles.begin();
}

const std::string* CQuorvelApp::CurrentNextFile() const {
    return m_NextFile == m_NextFiles.end() ? nullptr : &*m_NextFile;
}

void CQuorvelApp::OnNextRecord() {
    if (m_NextFiles.empty() || m_NextFile == m_NextFiles.end() || std::next(m_NextFile) == m_NextFiles.end())
        return;
    if (!AskToSave())
        return;
    ++m_NextFile;
    CWaitCursorScope wait;
    ReadRecord(*m_NextFile);
}

void CQuorvelApp::OnPreviousRecord() {
    if (m_NextFiles.empty() || m_NextFile == m_NextFiles.begin() || m_NextFile == m_NextFiles.end())
        return;
    if (!AskToSave())
        return;
    --m_NextFile;
    CWaitCursorScope wait;
    ReadRecord(*m_NextFile);
}

std::string MenuTextWithShortcut(const std::string& text, const std::string& shortcutLabel) {
    return text.substr(0, text.find('\t')) + "\t" + shortcutLabel;
}

void CQuorvelApp::OnUpdateNextRecord(Velt::Framework::CCmdUI* pCmdUI) {
    pCmdUI->SetText(MenuTextWithShortcut(kNextRecordText, m_Options.ShortCutKeys.GetFeatureFullLabel("OpenNextFile")));
    pCmdUI->Enable(!m_NextFiles.empty() && m_NextFile != m_NextFiles.end() &&
                   std::next(m_NextFile) != m_NextFiles.end());
}

void CQuorvelApp::OnUpdatePreviousRecord(Velt::Framework::CCmdUI* pCmdUI) {
    pCmdUI->SetText(
        MenuTextWithShortcut(kPreviousRecordText, m_Options.ShortCutKeys.GetFeatureFullLabel("OpenPrevFile")));
    pCmdUI->Enable(!m_NextFiles.empty() && m_NextFile != m_NextFiles.begin());
}

void CQuorvelApp::OnResetEditing() {
    if (!m_pRecording)
        return;
    // The edits are written first, so the open below finds nothing unsaved and asks nothing.
    SaveSession(false);
    const std::string path = m_pRecording->GetFilePath();
    if (!Velt::Editing::ConfirmAndResetEditing(path))
        return;
    CWaitCursorScope wait;
    LoadRecord(path);
}

void CQuorvelApp::OnUpdateResetEditing(Velt::Framework::CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_pRecording && !IsBeatEditingLocked());
}

bool CQuorvelApp::SaveSession(bool confirmed) {
    if (!m_pRecording)
        return false;
    Velt::Editing::CHolterStatus status = AskStatus();
    if (status.m_eStatus == Velt::Editing::CONFIRMED && !confirmed)
        return false;
    CWaitCursorScope wait;
    Velt::Editing::CHolterStatus saved = status;
    saved.SetDataEditingOptions(m_Options.DataEditingOptions);
    saved.MarkSaved();
    const std::string path = SessionPathOf(m_pRecording->GetFilePath());
    std::string reason;
    bool written = false;
    if (m_UnreadSessions.count(path))
        reason = "The session file \"" + path +
                 "\" could not be read when the recording was opened; it is kept as it is and nothing was saved";
    else if (const Velt::CResult saving =
                 m_pSessions->SaveSessionFile(path, kNameVersion, *m_pRecording, saved.ToString());
             !(written = saving.Ok()))
        reason = saving.Text();
    if (!written) {
        m_pManager->GetLogger()->Log(Velt::Logging::WARNING, __FILE__, __LINE__, reason);
        ReportFailure("Unable to save session file!\n" + reason, MB_OK | MB_ICONERROR);
        // The edits are still unsaved: the status keeps its modified flag so the next question is asked.
        return false;
    }
    SendStatus(saved);
    return true;
}

bool CQuorvelApp::AskToSave() {
    if (!m_pRecording)
        return true;
    const Velt::Editing::CHolterStatus status = AskStatus();
    if (status.m_eStatus != Velt::Editing::CONFIRMED && status.m_bModified) {
        const int answer = ShowMessage("Some editing has been performed since the last save.\r\nDo you want to save "
                                       "the data before continuing?\r\n\r\nBy clicking 'NO' you will lose the "
                                       "modifications",
                                       MB_YESNOCANCEL);
        if (answer == IDCANCEL)
            return false;
        if (answer == IDYES || answer == IDOK)
            SaveSession(false);
    }
    SendNullDataNow(kDataClosing);
    CloseRecord();
    return true;
}

void CQuorvelApp::AddTestProbeState(std::vector<std::pair<std::string, std::string>>& values) const {
    if (m_bOpenRunning) {
        values.emplace_back("recording", "");
        values.emplace_back("opening", "1");
        return;
    }
    values.emplace_back("recording", m_pRecording ? m_pRecording->GetFilePath() : "");
    if (!m_pRecording)
        return;
    const Velt::Editing::CHolterStatus& status = m_StatusModule.Status();
    values.emplace_back("modified", status.m_bModified ? "1" : "0");
    // An analysis under its progress window changes the annotations on its own thread: they are counted once it ends.
    if (Velt::Graphics::CProgressDialog::AnyWorkerRunning()) {
        values.emplace_back("analysing", "1");
        return;
    }
    values.emplace_back("strips", std::to_string(m_pRecording->GetStrips().size()));
    std::size_t families = 0;
    for (const auto& group : m_pRecording->GetFamiliesGroups())
        families += group ? group->GetFamilyCount() : 0;
    values.emplace_back("families", std::to_string(families));
    std::map<std::string, int> counts;
    const Velt::CECGAnnotationSet& annotations = m_pRecording->GetAnnotationSet();
    // Counted as the top level stands once unpacked, without unpacking; "packedRR" tells how many are still packed.
    // The beats' packed values lie below the top level.
    const Velt::CECGAnnotationSet::CPackedBeatValuesReader packedBeatValues(annotations);
    const auto& tree = annotations.TreeBesidePackedRRValues();
    for (auto top = tree.begin_top(); top != tree.end_top(); ++top) {
        ++counts[std::string("annotations.") + Velt::AnnotationSpecification::GetAnnotationTypeName((*top)->GetType())];
        ++counts[std::string("modes.") + Velt::AnnotationSpecification::GetAnnotationModeName((*top)->GetMode())];
        if ((*top)->GetAnnotationID().IsCustom())
            ++counts["custom." + (*top)->GetAnnotationID().GetLabel()];
    }
    if (const int packed = int(annotations.PackedRRValues().size())) {
        const Velt::CAnnotationID rr(Velt::AnnotationSpecification::AT_RR_VALUE);
        counts[std::string("annotations.") + Velt::AnnotationSpecification::GetAnnotationTypeName(rr.GetType())] +=
            packed;
        counts[std::string("modes.") + Velt::AnnotationSpecification::GetAnnotationModeName(rr.GetMode())] += packed;
    }
    values.emplace_back("packedRR", std::to_string(annotations.PackedRRValues().size()));
    // The beats' RR values and heart rates still packed in their nodes (counted in none of the above).
    values.emplace_back("packedBeatRR", std::to_string(annotations.PackedBeatRRCount()));
    values.emplace_back("packedBeatHR", std::to_string(annotations.PackedBeatHRCount()));
    for (const auto& [type, count] : counts)
        values.emplace_back(type, std::to_string(count));
}

void CQuorvelApp::CloseRecord() {
    // CaseKeeper reads the archive item when the program returns the recording to it.
    if (m_pRecording && m_bCalledFromPatientList)
        UpdateArchiveItem(*m_pRecording, AskStatus(), *m_pSessions, m_pManager->GetLogger());
    m_pRecording.reset();
    m_ArchiveClaim.Release();
    m_UnreadSessions.clear();
    m_PendingMergedSession.clear();
}

bool CQuorvelApp::MergeRecord(const std::string& path) {
    if (path.empty() || !m_pRecording)
        return false;
    auto merger = std::dynamic_pointer_cast<Velt::CHolterMerger>(m_pRecording);
    if (!merger)
        merger = std::make_shared<Velt::CHolterMerger>(m_pRecording, m_pManager->GetLogger());
    CWaitCursorScope wait;
    if (!OpenRecord(path, "", false)) {
        m_pRecording = merger->GetPieces().size() > 1 ? merger : merger->GetPieces().front().recording;
        return false;
    }
    std::shared_ptr<Velt::CHolter> added = m_pRecording;
    if (!merger->AddHolter(added)) {
        // A join that was asked for and refused fails the run as a file that cannot be opened does.
        ReportFailure("Unable to merge file: " + path + ", because : " + merger->GetLastError(), MB_OK);
        m_pRecording = merger;
        return false;
    }
    const std::string text = "Loading holter to merge... DOR: " + FormatDorTime(added->GetStartTime()) + " - " +
                             FormatDorTime(added->GetEndTime()) + " [Length " +
                             FormatLength(added->GetEndTime() - added->GetStartTime()) + "]";
    {
        const COutBoundOn on(*this);
        SendNullData(kDataClear);
        m_pRecording = merger;
        LoadPendingMergedSession();
        SendData(kDataRecording, m_pRecording.get());
        SendNullData(kDataLoadingEnded);
    }
    std::cout << text << std::endl;
    return true;
}

void CQuorvelApp::LoadPendingMergedSession() {
    const std::string path = SessionPathOf(m_pRecording->GetFilePath());
    if (m_PendingMergedSession != path)
        return;
    m_UnreadSessions.erase(path);
    m_PendingMergedSession.clear();
    try {
        LoadSessionAndCompleteAnnotations();
    } catch (const CMergedSessionError&) {
        // More recordings are still to be merged: it stays pending, and unread.
    } catch (const std::runtime_error& e) {
        ReportFailure(std::string("Problem reading session file: ") + e.what(), MB_OK);
    }
}

bool CQuorvelApp::IsRecordConfirmed() {
    return AskStatus().m_eStatus == Velt::Editing::CONFIRMED;
}

bool CQuorvelApp::IsMultidayAnalysisDone() {
    return AskStatus().m_bMultidayAnalysis;
}

bool CQuorvelApp::CanCloseMainFrame() {
    if (!AskToSave())
        return false;
    if (m_bCalledFromPatientList) {
        // Leaving a recording that CaseKeeper opened hands the user back to it, once.
        m_bCalledFromPatientList = false;
        StartCaseKeeper();
    }
    return true;
}

std::vector<std::string> CQuorvelApp::CaseKeeperArguments() const {
    return {m_CaseKeeperProgram.string(), "--configFolder", m_ConfigurationPath};
}

bool CQuorvelApp::IsCaseKeeperInstalled() const {
    std::error_code error;
    return std::filesystem::is_regular_file(m_CaseKeeperProgram, error) &&
           ::access(m_CaseKeeperProgram.c_str(), X_OK) == 0;
}

void CQuorvelApp::StartCaseKeeper() {
    if (!m_StartProcess(CaseKeeperArguments()))
        m_pManager->GetLogger()->Log(Velt::Logging::WARNING, __FILE__, __LINE__, "Cannot start CaseKeeper");
}

void CQuorvelApp::OnCaseKeeper() {
    if (!IsCaseKeeperInstalled()) {
        // Reached through its shortcut key: the program would otherwise close with nothing to take its place.
        ShowMessage("CaseKeeper is not installed: " + m_CaseKeeperProgram.string(), MB_OK | MB_ICONERROR);
        return;
    }
    if (!AskToSave())
        return;
    m_bCalledFromPatientList = false;
    ExitInstance();
    StartCaseKeeper();
    CloseRecord();
    if (m_pMainFrame)
        m_pMainFrame->close();
}

void CQuorvelApp::OnExit() {
    // Cancel in the question about unsaved edits always cancels the exit, also for a program CaseKeeper started.
    if (!AskToSave())
        return;
    if (m_bCalledFromPatientList) {
        m_bCalledFromPatientList = false;
        StartCaseKeeper();
    }
    CloseRecord();
    if (m_pMainFrame)
        m_pMainFrame->close();
}

void CQuorvelApp::Restart() {
    if (MessageBox("This operation will restart the application.\r\nDo you want to proceed?", kProductName, MB_YESNO) !=
        IDYES)
        return;
    if (!AskToSave())
        return;
    m_Options.bLoggerActive = !m_Options.bLoggerActive;
    ExitInstance();
    m_StartProcess({Velt::Platform::ExecutablePath().string()});
    m_bCalledFromPatientList = false;
    CloseRecord();
    if (m_pMainFrame)
        m_pMainFrame->close();
}

void CQuorvelApp::OnCommand(unsigned int id) {
    switch (id) {
    case ID_SAVE_SESSION:
        SaveSession(false);
        break;
    case ID_APP_EXIT:
        OnExit();
        break;
    case ID_CASEKEEPER:
        OnCaseKeeper();
        break;
    case ID_RESTART:
        Restart();
        break;
    case ID_FILE_OPEN:
        OnOpenRecord();
        break;
    case ID_OPEN_AND_MERGE:
        OnOpenAndMerge();
        break;
    case ID_NEXT_RECORD:
        OnNextRecord();
        break;
    case ID_PREVIOUS_RECORD:
        OnPreviousRecord();
        break;
    case ID_RESET_EDITING:
        OnResetEditing();
        break;
    case ID_ANNOTATION_EDITING:
        OnAnnotationEditingOptions();
        break;
    case ID_EDITING_SETTINGS:
        if (!m_pRecording || !IsMultidayAnalysisDone())
            OnEditingSettings();
        break;
    case ID_RECORD_INFORMATION:
        OnRecordInformation();
        break;
    case ID_RECORD_DEMOGRAPHICS:
        OnRecordDemographics();
        break;
    case ID_APP_ABOUT:
        Velt::PluginSystem::RunAboutBox(
            {kProductName, kProductVersion, kAboutNotes}, *m_pKernel, m_Options.bLoggerActive,
            [this] { Velt::PluginSystem::ShowPluginInfo(m_Options.KernelOptions, *m_pKernel); }, [this] { Restart(); });
        break;
    default:
        break;
    }
}

void CQuorvelApp::OnUpdateCommand(Velt::Framework::CCmdUI* pCmdUI) {
    switch (pCmdUI->m_nID) {
    case ID_FILE_OPEN:
        // A recording that CaseKeeper opened is left through CaseKeeper.
        pCmdUI->Enable(!m_bCalledFromPatientList);
        break;
    case ID_NEXT_RECORD:
        OnUpdateNextRecord(pCmdUI);
        break;
    case ID_PREVIOUS_RECORD:
        OnUpdatePreviousRecord(pCmdUI);
        break;
    case ID_RESET_EDITING:
        OnUpdateResetEditing(pCmdUI);
        break;
    case ID_SAVE_SESSION:
        // A confirmed recording is saved only by the confirmation itself.
        pCmdUI->SetText(
            MenuTextWithShortcut(kSaveSessionText, m_Options.ShortCutKeys.GetFeatureFullLabel("SaveSession")));
        pCmdUI->Enable(m_pRecording && !IsRecordConfirmed());
        break;
    case ID_OPEN_AND_MERGE:
        pCmdUI->Enable(m_pRecording && !IsBeatEditingLocked());
        break;
    case ID_EDITING_SETTINGS:
        // After a multiday analysis the recording's editing settings are those the analysis ran with.
        pCmdUI->Enable(!m_pRecording || !IsMultidayAnalysisDone());
        break;
    case ID_CASEKEEPER:
        pCmdUI->SetText(
            MenuTextWithShortcut(kCaseKeeperText, m_Options.ShortCutKeys.GetFeatureFullLabel("OpenPatientList")));
        pCmdUI->Enable(IsCaseKeeperInstalled());
        break;
    case ID_RECORD_INFORMATION:
    case ID_RECORD_DEMOGRAPHICS:
        pCmdUI->Enable(m_pRecording != nullptr);
        break;
    default:
        pCmdUI->Enable(true);
        break;
    }
}

void CQuorvelApp::OnAnnotationEditingOptions() {
    CAnnotationEditingDlg dialog(m_Options.AnnotationEditingOptions);
    if (dialog.DoModal() != IDOK)
        return;
    m_pManager->PublishSharedObject(Shared::kAnnotationEditingOptions, &m_Options.AnnotationEditingOptions);
    SendNullDataNow(kDataOptionsChanged);
}

void CQuorvelApp::OnEditingSettings() {
    CEditingOptionsDlg dialog(m_Options.DataEditingOptions);
    if (dialog.DoModal() == IDOK)
        m_pManager->PublishSharedObject(Shared::kDataEditingOptions, &m_Options.DataEditingOptions);
}

void CQuorvelApp::OnRecordInformation() {
    if (m_pRecording)
        ShowRecordInformation(*m_pRecording);
}

void CQuorvelApp::OnRecordDemographics() {
    if (!m_pRecording)
        return;
    if (!EditRecordDemographics(*m_pRecording, IsRecordConfirmed(), nullptr))
        return;
    // The demographics are saved with the session; the edit itself cannot be undone step by step.
    Velt::Editing::CChangedDataDetails changes;
    changes.m_bNotUndoable = true;
    SendDataNow(kDataEdited, &changes);
}

void CQuorvelApp::ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) {
    if (uiDataId == kDataEdited) {
        PublishAnnotationEditingOptions();
        return;
    }
    if (uiDataId != kDataShortcutFeature)
        return;
    std::string feature;
    Velt::Framework::CastData(data, feature);
    // A module cannot send while it handles a message, so the application switches its sending on for the command.
    const COutBoundOn on(*this);
    if (feature == "SaveSession")
        SaveSession(sender && std::string(sender) == "ConfirmStatus");
    else if (feature == "OpenNextFile")
        OnNextRecord();
    else if (feature == "OpenPrevFile")
        OnPreviousRecord();
    else if (feature == "OpenPatientList")
        OnCaseKeeper();
}

} // namespace Quorvel
