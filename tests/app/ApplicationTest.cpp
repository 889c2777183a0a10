// The application object in the test process: start-up in batch mode, the shared objects it publishes, and the
// save, close and confirm paths with a session store that records what it is asked to write.

#include "platform/ui/Application.h"
#include "app/Demographics.h"
#include "app/ProductInfo.h"
#include "app/QuorvelApp.h"
#include "framework/CommunicationManager.h"
#include "model/Holter.h"
#include "model/HolterMerger.h"
#include "model/editing/ChangedDataDetails.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/ModalAnswerer.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using Quorvel::CQuorvelApp;
using Velt::Editing::CHolterStatus;

namespace {

class CRecordingSessions : public Quorvel::ISessionStore {
public:
    bool LoadSessionFile(const std::string&, Velt::CHolter&, std::string& status) override {
        if (m_pStoredStatus->empty())
            return false;
        status = *m_pStoredStatus;
        return true;
    }
    bool SaveSessionFile(const std::string& path, const std::string& writer, Velt::CHolter&,
                         const std::string& status) override {
        if (!*m_pWritable)
            return false;
        ++*m_pSaves;
        m_LastPath = path;
        m_LastWriter = writer;
        *m_pLastStatus = status;
        return true;
    }
    std::string LastError() const override { return "read-only"; }

    bool* m_pWritable = nullptr;
    int* m_pSaves = nullptr;
    std::string* m_pLastStatus = nullptr;
    const std::string* m_pStoredStatus = nullptr;
    std::string m_LastPath;
    std::string m_LastWriter;
};

// Stands for an editing module: only registered modules may send.
class CProbeModule : public Velt::Framework::CModule {
public:
    CProbeModule() : CModule("RecordingEditor") {}
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned int, boost::any&) override {}
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void Edit() { SendNullData(Quorvel::kDataEdited, Quorvel::kStatusModuleName); }
    CHolterStatus Status() {
        CHolterStatus status;
        AskData(Quorvel::kDataStatus, &status, Quorvel::kStatusModuleName);
        return status;
    }
};

// Stands for an analysis module that reports a finished step under its own name.
class CAnalysisProbe : public Velt::Framework::CModule {
public:
    explicit CAnalysisProbe(const char* name) : CModule(name) {}
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned int, boost::any&) override {}
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void Report(Velt::Editing::CChangedDataDetails& changes) {
        SendData(Quorvel::kDataEdited, &changes, Quorvel::kStatusModuleName);
    }
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Velt::Platform::EnsureApplication();
        m_Folder = fs::temp_directory_path() / ("quorvel-app-" + std::to_string(::getpid()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
    }
    void TearDown() override {
        if (m_App)
            m_App->Manager().UnRegisterModule(&m_Probe);
        m_App.reset();
        fs::remove_all(m_Folder);
    }

    std::vector<std::string> BaseWords() const { return {"--hide", "--configFolder", (m_Folder / "cfg").string()}; }

    void Start(std::vector<std::string> words) {
        auto sessions = std::make_unique<CRecordingSessions>();
        sessions->m_pWritable = &m_bWritable;
        sessions->m_pSaves = &m_iSaves;
        sessions->m_pLastStatus = &m_LastStatus;
        sessions->m_pStoredStatus = &m_StoredStatus;
        m_App = std::make_unique<CQuorvelApp>(std::move(words), std::move(sessions));
        m_App->SetProcessStarter([this](const std::vector<std::string>& arguments) {
            m_Started.push_back(arguments);
            return true;
        });
        m_Result = m_App->InitInstance();
        m_App->Manager().RegisterModule(&m_Probe);
    }

    static void WriteRecording(const fs::path& path, int startMinute, int rate = 200) {
        Velt::TestSupport::SSyntheticHolterOptions options;
        options.durationSeconds = 30;
        options.leads = 2;
        options.samplingRate = rate;
        options.start.minute = startMinute;
        Velt::TestSupport::CSyntheticHolter(options).WriteIshne(path);
    }

    // Opens a short synthetic ISHNE recording through the kernel; false when the reader plug-in is not built.
    bool StartWithRecording(const std::vector<std::string>& extra = {}) {
        const char* bin = std::getenv("VELT_BIN_DIR");
        if (!bin || !fs::exists(fs::path(bin) / "Plugins" / "IshneReader.so"))
            return false;
        WriteRecording(m_Folder / "rec.ecg", 0);
        auto words = BaseWords();
        words.insert(words.end(),
                     {"--plugins", (fs::path(bin) / "Plugins").string(), "--input", (m_Folder / "rec.ecg").string()});
        words.insert(words.end(), extra.begin(), extra.end());
        Start(words);
        return m_App->CurrentRecording() != nullptr;
    }

    CHolterStatus Status() { return m_Probe.Status(); }
    void Edit() { m_Probe.Edit(); }

    fs::path m_Folder;
    CProbeModule m_Probe;
    std::unique_ptr<CQuorvelApp> m_App;
    std::optional<int> m_Result;
    bool m_bWritable = true;
    int m_iSaves = 0;
    std::string m_LastStatus;
    std::string m_StoredStatus; // the status line the next opened session holds
    std::vector<std::vector<std::string>> m_Started;
};

TEST_F(ApplicationTest, HiddenStartPublishesTheSharedObjectsAndEndsDone) {
    Start(BaseWords());
    ASSERT_TRUE(m_Result.has_value());
    EXPECT_EQ(*m_Result, 1);
    EXPECT_EQ(m_App->ConfigurationPath(), (m_Folder / "cfg").generic_string() + "/");
    EXPECT_FALSE(m_App->IsPerRunFolder());
    auto& manager = m_App->Manager();
    for (const char* name :
         {"QuorvelNameVersion", "Kernel", "ConfigurationPath", "GridOptions", "SignalOption", "AnnOptions",
          "SelectedRegionColor", "ShortCutKeysMap", "CalledFromPatientList", "DataEditingOptions",
          "AnnotationEditingOptions", "BeatDetectorOptions", "RhythmAnalysisOptions", "QTAnalysisOptions"})
        EXPECT_TRUE(manager.HasProperty(name)) << name;
    // The analysis options are published as pointers of their own classes, which is what the modules ask for.
    Velt::Sordel::CVeltBeatDetectorOptions* beatDetector = nullptr;
    manager.CopyProperty("BeatDetectorOptions", beatDetector);
    EXPECT_NE(beatDetector, nullptr);
    Velt::Sordel::CVELTRhythmAnalysisOptions* rhythm = nullptr;
    manager.CopyProperty("RhythmAnalysisOptions", rhythm);
    EXPECT_NE(rhythm, nullptr);
    Velt::Sordel::CQTAnalysisOptions* qt = nullptr;
    manager.CopyProperty("QTAnalysisOptions", qt);
    EXPECT_NE(qt, nullptr);
    std::string version;
    manager.CopyProperty("QuorvelNameVersion", version);
    EXPECT_EQ(version, "Qenda v3.2.0");
    Quorvel::Options::AnnotationRights* rights = nullptr;
    manager.CopyProperty("AnnotationEditingOptions", rights);
    EXPECT_EQ(rights, &m_App->GetOptions().AnnotationEditingOptions);
    EXPECT_EQ(m_App->GetOptions().ShortCutKeys.OnKeyDown(83, Quorvel::kCtrlFlag), "SaveSession");
    EXPECT_TRUE(manager.IsModuleRegistered("ConfirmStatus"));
}

TEST_F(ApplicationTest, ExitOfAProgramCaseKeeperStartedStartsCaseKeeperOnceWithAnArgumentVector) {
    auto words = BaseWords();
    words.push_back("--patList");
    Start(words);
    m_App->OnExit();
    EXPECT_TRUE(m_App->CanCloseMainFrame()); // closing the window afterwards starts nothing more
    ASSERT_EQ(m_Started.size(), 1u);
    const auto& arguments = m_Started.front();
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_EQ(fs::path(arguments[0]).filename(), "CaseKeeper");
    EXPECT_EQ(arguments[1], "--configFolder");
    EXPECT_EQ(arguments[2], m_App->ConfigurationPath());
}

TEST_F(ApplicationTest, FailedSaveKeepsTheEditsUnsaved) {
    if (!StartWithRecording())
        GTEST_SKIP() << "the ISHNE reader plug-in is not built";
    Edit();
    ASSERT_TRUE(Status().m_bModified);
    m_bWritable = false;
    EXPECT_FALSE(m_App->SaveSession(false));
    EXPECT_TRUE(Status().m_bModified);
    m_bWritable = true;
    EXPECT_TRUE(m_App->SaveSession(false));
    EXPECT_FALSE(Status().m_bModified);
    EXPECT_EQ(m_iSaves, 1);
    // The session holds the status line in its specified form, saved (not modified) and with the HR setting last.
    EXPECT_EQ(m_LastStatus.rfind("NEW||0", 0), 0u) << m_LastStatus;
    EXPECT_NE(m_LastStatus.find("$[OPTIONS]\nuseVbeatsForHR=0\n$||"), std::string::npos) << m_LastStatus;
    CHolterStatus stored;
    ASSERT_TRUE(stored.FromString(m_LastStatus));
    EXPECT_EQ(stored.GetText(CHolterStatus::DataEditingOptions), "[OPTIONS]\nuseVbeatsForHR=0\n");
}

TEST_F(ApplicationTest, BatchQuestionAboutUnsavedEditsSavesAndCloses) {
    if (!StartWithRecording())
        GTEST_SKIP() << "the ISHNE reader plug-in is not built";
    Edit();
    EXPECT_TRUE(m_App->AskToSave());
    EXPECT_EQ(m_iSaves, 1);
    EXPECT_EQ(m_App->CurrentRecording(), nullptr);
}

TEST_F(ApplicationTest, ConfirmCommandLocksSavesAndUnlocks) {
    if (!StartWithRecording())
        GTEST_SKIP() << "the ISHNE reader plug-in is not built";
    std::vector<std::string> texts;
    Velt::Platform::CScopedAnswerer answerer([&](const std::string& text, const std::string&, unsigned) {
        texts.push_back(text);
        return Velt::Platform::IDOK;
    });
    Edit();
    m_App->ConfirmModule().Execute();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts.back().rfind("Some editing has been performed since the last saving.", 0), 0u);
    EXPECT_EQ(Status().m_eStatus, Velt::Editing::NEW);
    EXPECT_EQ(m_iSaves, 0);

    ASSERT_TRUE(m_App->SaveSession(false));
    m_App->ConfirmModule().Execute();
    EXPECT_EQ(texts.back(), "The recording has been confirmed.\r\nModifications are no longer allowed");
    EXPECT_EQ(Status().m_eStatus, Velt::Editing::CONFIRMED);
    EXPECT_EQ(m_iSaves, 2); // the confirmation itself is written
    EXPECT_FALSE(m_App->SaveSession(false));
    EXPECT_EQ(m_iSaves, 2);
    Velt::Platform::CCmdUI ui;
    m_App->ConfirmModule().UpdateUI(&ui);
    EXPECT_EQ(ui.Text().value_or(""), "Uncomfirm Record");

    m_App->ConfirmModule().Execute();
    EXPECT_EQ(texts.back(), "The recording has been UN-confirmed.");
    EXPECT_EQ(Status().m_eStatus, Velt::Editing::UNCONFIRMED);
    EXPECT_EQ(m_iSaves, 3);
}

TEST_F(ApplicationTest, AnalysisStepIsRecordedWithTheOptionsInForce) {
    Start(BaseWords());
    auto& manager = m_App->Manager();
    Velt::Sordel::CVeltBeatDetectorOptions* detector = nullptr;
    manager.CopyProperty("BeatDetectorOptions", detector);
    ASSERT_NE(detector, nullptr);
    std::string detectorText;
    Velt::Sordel::BeatDetectorOptionsToIniText(*detector, detectorText);

    CAnalysisProbe quickScan("06A_QuickScan");
    manager.RegisterModule(&quickScan);
    Velt::Editing::CChangedDataDetails changes;
    changes.m_bStopped = true;
    quickScan.Report(changes);
    manager.UnRegisterModule(&quickScan);

    const CHolterStatus status = Status();
    EXPECT_EQ(status.m_eStatus, Velt::Editing::UNCONFIRMED);
    EXPECT_TRUE(status.m_bModified);
    EXPECT_EQ(status.GetProcessingCode(), "BDs  ");
    EXPECT_EQ(status.GetText(CHolterStatus::BeatDetectionVersion), CHolterStatus::kMerloEngine);
    EXPECT_EQ(status.GetText(CHolterStatus::ProgramVersion), Quorvel::kNameVersion);
    EXPECT_EQ(status.GetText(CHolterStatus::BeatDetectorOptions), detectorText);
}

TEST_F(ApplicationTest, StoredStatusLineIsRestoredOnOpening) {
    CHolterStatus confirmed;
    confirmed.SetBeatDetection(CHolterStatus::kMerloEngine, "Qenda v3.2.0");
    confirmed.m_eStatus = Velt::Editing::CONFIRMED;
    confirmed.SetText(CHolterStatus::DataEditingOptions, "[OPTIONS]\nuseVbeatsForHR=1\n");
    m_StoredStatus = confirmed.ToString();
    ::testing::internal::CaptureStdout();
    const bool opened = StartWithRecording();
    ::testing::internal::GetCapturedStdout();
    if (!opened)
        GTEST_SKIP() << "the ISHNE reader plug-in is not built";
    EXPECT_EQ(Status().m_eStatus, Velt::Editing::CONFIRMED);
    EXPECT_EQ(Status().GetProcessingCode(), "BD  ");
    // The recording's annotations were computed without V beats while the user's setting counts them.
    EXPECT_EQ(m_App->GetOptions().DataEditingOptions.m_bAnnotationsExcludeVBeats, 1);
    EXPECT_EQ(m_App->GetOptions().DataEditingOptions.m_bExcludeVBeats, 0);
    Edit();
    EXPECT_FALSE(Status().m_bModified); // a confirmed recording takes no edits
}

TEST_F(ApplicationTest, UnconfirmOptionReopensAConfirmedRecording) {
    CHolterStatus confirmed;
    confirmed.m_eStatus = Velt::Editing::CONFIRMED;
    m_StoredStatus = confirmed.ToString();
    ::testing::internal::CaptureStdout();
    const bool opened = StartWithRecording({"--unconfirm"});
    ::testing::internal::GetCapturedStdout();
    if (!opened)
        GTEST_SKIP() << "the ISHNE reader plug-in is not built";
    EXPECT_EQ(Status().m_eStatus, Velt::Editing::UNCONFIRMED);
}

TEST_F(ApplicationTest, OpenRecordCommandOpensTheChosenFileAndRemembersItsFormat) {
    if (!StartWithRecording())
        GTEST_SKIP() << "the ISHNE reader plug-in is not built";
    WriteRecording(m_Folder / "other.ECG", 5);
    std::string filter;
    Velt::Platform::CScopedFileAnswerer answer([&](const Velt::Platform::CFileChooserRequest& request) {
        filter = request.filter;
        return std::vector<std::string>{(m_Folder / "other.ECG").string()};
    });
    m_App->OnOpenRecord();
    ASSERT_NE(m_App->CurrentRecording(), nullptr);
    EXPECT_EQ(fs::path(m_App->CurrentRecording()->GetFilePath()).filename(), "other.ECG");
    EXPECT_EQ(m_App->GetOptions().m_LastOpenExtension, ".ecg");
    EXPECT_EQ(m_App->GetOptions().m_LastOpenFolder, m_Folder.string());
    EXPECT_NE(filter.find("All Files (*.*)"), std::string::npos) << filter;
}

TEST_F(ApplicationTest, DemographicsFileIsAppliedToTheOpenedRecording) {
    const fs::path ini = m_Folder / "demo.ini";
    std::ofstream(ini) << "[FIXED-INPUT]\nSUBJECTWEIGHT=72\nSUBJECTLASTNAME=Doe\nAT_HR=80\n"
                          "[SWITCH-INPUT]\nSUBJECTFULLNAME=SUBJECTLASTNAME\nREASONECG=SUBJECTMIDDLENAME\n";
    ::testing::internal::CaptureStdout();
    const bool opened = StartWithRecording({"--demographics", ini.string()});
    ::testing::internal::GetCapturedStdout();
    if (!opened)
        GTEST_SKIP() << "the ISHNE reader plug-in is not built";
    auto* document = m_App->CurrentRecording()->GetAnnotatedECG();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(Quorvel::GetDemographicItem("SUBJECTWEIGHT", document, ""), "72 Kg");
    EXPECT_EQ(Quorvel::GetDemographicItem("$SUBJECTFULLNAME$", document, ""), "Doe");
    EXPECT_EQ(Quorvel::GetDemographicItem("REASONECG", document, ""), "---");
    // A path from outside may not make the document grow without bound.
    EXPECT_THROW(
        Quorvel::SetDemographicItem(document, "/AnnotatedECG/component[2000000000]/series/code/@code", "x", ""),
        std::runtime_error);
    EXPECT_FALSE(Quorvel::SetDemographicItem(document, "AT_HR", "80", ""));
}

TEST_F(ApplicationTest, MergeJoinsALaterRecordingAndRefusesAnotherRate) {
    if (!StartWithRecording())
        GTEST_SKIP() << "the ISHNE reader plug-in is not built";
    WriteRecording(m_Folder / "later.ecg", 5);
    WriteRecording(m_Folder / "faster.ecg", 10, 250);
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(m_App->MergeRecord((m_Folder / "later.ecg").string()));
    EXPECT_FALSE(m_App->MergeRecord((m_Folder / "faster.ecg").string()));
    EXPECT_FALSE(m_App->MergeRecord((m_Folder / "missing.ecg").string()));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Loading holter to merge... DOR: 15-Jan-2024 08:05:00.000000 - 15-Jan-2024 08:05:30.000000 "
                       "[Length 00:00:30]\n"),
              std::string::npos)
        << out;
    EXPECT_NE(
        out.find("Unable to merge file: " + (m_Folder / "faster.ecg").string() + ", because : Different sample rate"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("Unable to open file: "), std::string::npos);
    // The merger stays current after the refusals, holding the two joined recordings.
    auto* merger = dynamic_cast<Velt::CHolterMerger*>(m_App->CurrentRecording());
    ASSERT_NE(merger, nullptr);
    EXPECT_EQ(Quorvel::FormatLength(merger->GetEndTime() - merger->GetStartTime()), "00:05:30");
}

} // namespace
