// The module library as the main program loads it: the toolbar images of the analysis command and the settings
// entries, which open two pages, or four once the open recording was analysed day by day, and write the settings
// file in the configuration folder.

#include "analysis/VELTRhythmAnalysisOptions.h"
#include "analysis/VeltBeatDetectorOptions.h"

#include "framework/CommandModule.h"
#include "framework/CommunicationManager.h"
#include "framework/DataIds.h"
#include "framework/GuiMessagePoster.h"
#include "framework/ModuleLoader.h"
#include "model/editing/ChangedDataDetails.h"
#include "model/editing/HolterStatus.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ModalAnswerer.h"
#include "tests/analysis/detector/SyntheticRecording.h"
#include "tests/support/BeatsOnlyRecording.h"

#include <QTabWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Velt::Platform;
using Velt::Framework::CCommandModule;
using Velt::Framework::CCommunicationManager;
using Velt::Framework::CMultiCommandModule;
using Velt::Sordel::CVeltBeatDetectorOptions;
using Velt::Sordel::CVELTRhythmAnalysisOptions;

namespace {

using namespace Velt::Framework::DataIds;
namespace Shared = Velt::Framework::SharedObjects;

// The recording status module of the main program, reduced to the copy of the status it hands out.
class CStatusModule : public Velt::Framework::CModule {
public:
    // Registers under the status module's own name, so that status requests addressed to that name
    // arrive here.
    CStatusModule() : CModule(Velt::Framework::ModuleNames::kStatusModuleName) {}
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned, boost::any&) override {}
    // The caller passes a pointer to a status of its own inside the any, and the answer is copied
    // into it. Another id, or an any holding something else, leaves the data as it was.
    void ProvideData(const char*, unsigned id, boost::any& data) override {
        if (failing)
            throw std::runtime_error("status unavailable");
        Velt::Editing::CHolterStatus* out = nullptr;
        // The comma drops the result of CastData and tests the pointer it filled in, so a failed
        // cast ends here without a write.
        if (id == kDataStatus && (Velt::Framework::CastData(data, out), out))
            *out = status;
    }
    Velt::Editing::CHolterStatus status;
    // Makes each request throw, whatever its id, from the moment a test sets it.
    bool failing = false;
};

// Keeps a copy of every change record the modules announce.
class CChangeListener : public Velt::Framework::CModule {
public:
    CChangeListener() : CModule("ChangeListener") {}
    void OnRegister() override {}
    void OnUnregister() override {}
    // The any holds only a pointer to the sender's record. The copy lets a test read the record
    // after the command has returned.
    void ReceiveData(const char*, unsigned id, boost::any& data) override {
        Velt::Editing::CChangedDataDetails* changes = nullptr;
        if (id == kDataEdited && (Velt::Framework::CastData(data, changes), changes))
            records.push_back(*changes);
    }
    void ProvideData(const char*, unsigned, boost::any&) override {}
    std::vector<Velt::Editing::CChangedDataDetails> records;
};

class ScanEngineModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        // Without the built library the tests are skipped, not failed. GoogleTest still calls
        // TearDown after a skip, so TearDown has to cope with members that were never filled.
        const char* bin = std::getenv("VELT_BIN_DIR");
        if (!bin || !fs::exists(fs::path(bin) / "ScanEngine.so"))
            GTEST_SKIP() << "ScanEngine.so is not built (VELT_BIN_DIR)";
        Velt::Framework::SetModuleFolder(bin);
        std::string error;
        library.reset(Velt::Framework::LoadExternalObject("ScanEngine.so", &error));
        // The same object as library, seen through its module interface. library owns it; modules
        // must not be used after library is reset.
        modules = dynamic_cast<CMultiCommandModule*>(library.get());
        ASSERT_NE(modules, nullptr) << error;
        ASSERT_EQ(modules->GetSize(), 3);

        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = fs::temp_directory_path() / ("scanengine-module-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        manager = std::make_unique<CCommunicationManager>();
        // The analysis sends its messages from the progress dialog's worker thread.
        Velt::Framework::InstallGuiMessagePoster(*manager);
        // Published before the modules are registered, because registering already writes the
        // settings file into this folder. The slash is added since the temporary path has none at
        // its end.
        manager->PublishSharedObject(Shared::kConfigurationPath, folder.string() + "/");
        manager->PublishSharedObject(Shared::kBeatDetectorOptions, &usedDetector);
        manager->PublishSharedObject(Shared::kRhythmAnalysisOptions, &usedRhythm);
        manager->RegisterModule(&statusModule);
        manager->RegisterModule(&listener);
        for (int i = 0; i < modules->GetSize(); ++i)
            manager->RegisterModule(modules->GetAt(i));
    }
    void TearDown() override {
        manager.reset(); // unregisters the modules before they go
        library.reset();
        // The module folder is set for the whole process, so it is emptied again for the tests
        // that follow.
        Velt::Framework::SetModuleFolder({});
        // The path is still empty when SetUp stopped before choosing a folder; there is nothing to
        // delete then.
        if (!folder.empty())
            fs::remove_all(folder);
    }

    CCommandModule* SettingsEntry() const { return modules->GetAt(1); }
    // The parameter type matters: boost::any stores the exact pointer type, so a derived recording
    // has to become a CHolter* before it is wrapped.
    void Open(Velt::CHolter* opened) {
        boost::any data(opened);
        SettingsEntry()->ReceiveData("Quorvel", kDataRecording, data);
    }
    // Runs the settings entry, answering the sheet by its tab titles; OK or Cancel as asked.
    std::vector<std::string> RunSettings(int button) {
        std::vector<std::string> titles;
        // Must exist before Execute, which opens the sheet and returns only when it is closed. If
        // the dialog has no tab widget the titles stay empty, and the comparison in the test
        // fails.
        CScopedDialogAnswerer answer([&](CDialog& dialog) {
            auto* tabs = dialog.Widget()->findChild<QTabWidget*>();
            for (int i = 0; tabs && i < tabs->count(); ++i)
                titles.push_back(tabs->tabText(i).toStdString());
            dialog.ClickButton(static_cast<UINT>(button));
        });
        SettingsEntry()->Execute();
        return titles;
    }

    std::unique_ptr<Velt::Framework::CObject> library;
    CMultiCommandModule* modules = nullptr;
    fs::path folder;
    CVeltBeatDetectorOptions usedDetector;
    CVELTRhythmAnalysisOptions usedRhythm;
    CStatusModule statusModule;
    CChangeListener listener;
    std::unique_ptr<CCommunicationManager> manager;
    Velt::Testing::CBeatsOnlyRecording recording{100};
};

} // namespace

TEST_F(ScanEngineModuleTest, AnalysisCommandCarriesItsToolbarImages) {
    CCommandModule* command = modules->GetAt(0);
    EXPECT_STREQ(command->Name(), "06F_ScanEngine");
    EXPECT_EQ(command->GetToolbarButtonBitmap()->Image().size(), QSize(16, 16));
    EXPECT_EQ(command->GetToolbarButtonDisabledBitmap()->Image().size(), QSize(16, 16));
    // The position is unsigned, so the -2 is cast to the same type; with 32 bits both sides are
    // 4294967294.
    EXPECT_EQ(command->GetToolbarButtonPosition(), static_cast<unsigned>(-2));
}

TEST_F(ScanEngineModuleTest, SettingsShowTwoPagesUntilTheRecordingWasAnalysedThenFour) {
    const std::vector<std::string> two = {"Beat Detection Settings", "Rhythm Analysis Settings"};
    EXPECT_EQ(RunSettings(IDCANCEL), two); // no recording
    Open(&recording);
    EXPECT_EQ(RunSettings(IDCANCEL), two); // not analysed yet
    statusModule.status.m_bMultidayAnalysis = true;
    EXPECT_EQ(RunSettings(IDCANCEL),
              std::vector<std::string>({"Beat Detection Settings Currently Used", "Beat Detection Settings",
                                        "Rhythm Analysis Settings Currently Used", "Rhythm Analysis Settings"}));
}

TEST_F(ScanEngineModuleTest, OkWritesTheSettingsFileOfTheConfigurationFolder) {
    const fs::path file = folder / "ScanEngineOptions.ini";
    ASSERT_TRUE(fs::exists(file)); // written when the entries registered
    CVELTRhythmAnalysisOptions rhythm;
    rhythm.SetPauseThreshold(7000);
    CVeltBeatDetectorOptions detector;
    // Goes into the file as 1 and must come out as 0 after OK, while the mask of 9 set next is
    // kept. The difference shows which values the entry sets itself and which it takes from the
    // file.
    detector.SetAutoMerge(1);
    detector.SetChnlMask(9);
    std::string text;
    std::string rhythmText;
    Velt::Sordel::BeatDetectorOptionsToIniText(detector, text);
    Velt::Sordel::RhythmAnalysisOptionsToIniText(rhythm, rhythmText);
    {
        // The stream lives in a block of its own, so the file is closed and complete before the
        // settings entry reads it. Truncating removes what registration wrote.
        std::ofstream out(file, std::ios::trunc);
        out << text << rhythmText;
    }
    // OK is pressed without any edit, so each difference between the file before and after comes
    // from the entry itself.
    RunSettings(IDOK);
    CVeltBeatDetectorOptions savedDetector;
    CVELTRhythmAnalysisOptions savedRhythm;
    savedDetector.LoadFromIniFile(file.string());
    savedRhythm.LoadFromIniFile(file.string());
    EXPECT_EQ(savedDetector.GetChnlMask(), 9);
    EXPECT_EQ(savedDetector.GetAutoMerge(), 0);
    EXPECT_EQ(savedRhythm.GetPauseThreshold(), 7000);
    // Detection of S beats was not set above, yet it is saved as 0, like the automatic merge.
    EXPECT_EQ(savedRhythm.GetDetectSBeats(), 0);
}

// The analysis command runs with settings of its own (no templates, no supraventricular beats); the settings the
// program shares with every later edit stay as they were, and the change record it announces can be undone.
TEST_F(ScanEngineModuleTest, AnalysisLeavesTheSharedSettingsAloneAndAnnouncesAnUndoableChange) {
    Velt::TestSupport::SSyntheticHolterOptions options;
    // One lead of two minutes at 128 Hz without special events keeps the run short and still gives
    // enough beats for the check of more than 100 annotations.
    options.leads = 1;
    options.samplingRate = 128;
    options.durationSeconds = 120;
    options.mix = Velt::TestSupport::SEventMix::None();
    Velt::TestSupport::CSyntheticRecording synthetic(options);
    CCommandModule* command = modules->GetAt(0);
    boost::any data(static_cast<Velt::CHolter*>(&synthetic));
    command->ReceiveData("Quorvel", kDataRecording, data);
    // Copies, not references: the modules hold the address of the originals, so only a copy taken
    // before the run can show a change.
    const CVeltBeatDetectorOptions sharedDetector = usedDetector;
    const CVELTRhythmAnalysisOptions sharedRhythm = usedRhythm;

    command->Execute();

    // An ASSERT, because front() on an empty list is undefined. Exactly one record is expected for
    // one run.
    ASSERT_EQ(listener.records.size(), 1u);
    const Velt::Editing::CChangedDataDetails& changes = listener.records.front();
    EXPECT_TRUE(changes.m_bHasSnapshot);
    EXPECT_FALSE(changes.m_bNotUndoable);
    EXPECT_FALSE(changes.m_bStopped);
    EXPECT_FALSE(changes.m_sBeatDetectorOptions.empty());
    // Shows that the analysis really ran. Otherwise the unchanged settings below would prove
    // nothing.
    EXPECT_GT(synthetic.GetAnnotationSet().Size(), 100u);
    EXPECT_EQ(usedDetector.GetDoTemplates(), sharedDetector.GetDoTemplates());
    EXPECT_EQ(usedDetector.GetStartMinute(), sharedDetector.GetStartMinute());
    EXPECT_EQ(usedDetector.GetEndMinute(), sharedDetector.GetEndMinute());
    EXPECT_EQ(usedRhythm.GetDetectSBeats(), sharedRhythm.GetDetectSBeats());
    // The analysis itself runs without templates. If the shared value were 0 from the start, the
    // comparison above would also hold after an overwrite, so it must be something else.
    EXPECT_NE(usedDetector.GetDoTemplates(), 0);
}

TEST_F(ScanEngineModuleTest, AStatusThatCannotBeReadLocksTheAnalysisInsteadOfCountingAsUnconfirmed) {
    recording.SetSamplesPerLead(100 * 3600 * 25); // 25 hours at 100 Hz: long enough for the analysis
    CCommandModule* analysis = modules->GetAt(0);
    boost::any data(static_cast<Velt::CHolter*>(&recording));
    analysis->ReceiveData("Quorvel", kDataRecording, data);
    Open(&recording);
    Velt::Platform::CCmdUI ui;
    analysis->UpdateUI(&ui);
    // The command is enabled while the status can be read, so the change to disabled below can
    // only come from the failure.
    EXPECT_TRUE(ui.IsEnabled());

    statusModule.failing = true;
    // The same failure is handled in two ways: UpdateUI lets no exception out and disables the
    // command, while Execute passes the error on to its caller.
    analysis->UpdateUI(&ui);
    EXPECT_FALSE(ui.IsEnabled());
    // The commands report the error (the main frame shows it) rather than run on a status they could not read.
    EXPECT_THROW(analysis->Execute(), std::runtime_error);
    EXPECT_THROW(SettingsEntry()->Execute(), std::runtime_error);
}
