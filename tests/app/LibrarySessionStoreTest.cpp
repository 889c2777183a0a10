// The application with its real session store: a saved session comes back when the recording is opened again, a
// failed save keeps the earlier session file, and a session of another recording is refused with its reason.

#include "app/QuorvelApp.h"
#include "model/Holter.h"
#include "platform/ui/Application.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
namespace AS = Velt::AnnotationSpecification;
using Quorvel::CQuorvelApp;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The beats of the recording; the opening adds the heart rates and extremes that a session lacks.
std::vector<double> BeatStarts(Velt::CHolter& recording) {
    std::vector<double> starts;
    for (const auto& annotation : recording.GetAnnotationSet())
        if (annotation->GetMode() == AS::AM_BEAT)
            starts.push_back(annotation->GetStart());
    return starts;
}

class LibrarySessionStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("VELT_BIN_DIR");
        if (!bin || !fs::exists(fs::path(bin) / "Plugins" / "IshneReader.so"))
            GTEST_SKIP() << "the ISHNE reader plug-in is not built";
        m_Plugins = fs::path(bin) / "Plugins";
        Velt::Platform::EnsureApplication();
        m_Folder = fs::temp_directory_path() / ("quorvel-session-" + std::to_string(::getpid()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
    }
    void TearDown() override {
        if (!m_Folder.empty())
            fs::remove_all(m_Folder);
    }

    void WriteRecording(int rate) const {
        Velt::TestSupport::SSyntheticHolterOptions options;
        options.durationSeconds = 30;
        options.leads = 2;
        options.samplingRate = rate;
        Velt::TestSupport::CSyntheticHolter(options).WriteIshne(m_Folder / "rec.ecg");
    }

    // Starts the application hidden with the recording open and the library's session store.
    std::unique_ptr<CQuorvelApp> Open() const {
        auto app = std::make_unique<CQuorvelApp>(
            std::vector<std::string>{"--hide", "--configFolder", (m_Folder / "cfg").string(), "--plugins",
                                     m_Plugins.string(), "--input", (m_Folder / "rec.ecg").string()});
        app->InitInstance();
        return app;
    }

    static void AddBeats(Velt::CHolter& recording, std::initializer_list<double> starts) {
        for (double start : starts)
            recording.GetAnnotationSet().AddAnnotationOfType(AS::AT_BEAT_NORMAL)->SetStart(start);
        recording.GetAnnotationSet().SortByTime();
    }

    std::set<std::string> FileNames() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_Folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    fs::path m_Plugins;
    fs::path m_Folder;
};

TEST_F(LibrarySessionStoreTest, SavedBeatsComeBackWhenTheRecordingIsOpenedAgain) {
    WriteRecording(200);
    std::vector<double> saved;
    {
        auto app = Open();
        ASSERT_NE(app->CurrentRecording(), nullptr);
        AddBeats(*app->CurrentRecording(), {1000, 2000, 3000});
        saved = BeatStarts(*app->CurrentRecording());
        ASSERT_TRUE(app->SaveSession(false));
    }
    ASSERT_TRUE(fs::is_regular_file(m_Folder / "rec.ovra"));
    EXPECT_EQ(FileNames(), (std::set<std::string>{"cfg", "rec.ecg", "rec.ovra"}));

    testing::internal::CaptureStdout();
    auto app = Open();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(app->CurrentRecording(), nullptr);
    EXPECT_EQ(out.find("Problem reading session file"), std::string::npos) << out;
    EXPECT_EQ(BeatStarts(*app->CurrentRecording()), saved);
}

TEST_F(LibrarySessionStoreTest, FailedSaveKeepsTheEarlierSessionAndSaysWhy) {
    WriteRecording(200);
    auto app = Open();
    ASSERT_NE(app->CurrentRecording(), nullptr);
    AddBeats(*app->CurrentRecording(), {1000});
    ASSERT_TRUE(app->SaveSession(false));
    const std::string earlier = ReadAll(m_Folder / "rec.ovra");
    ASSERT_FALSE(earlier.empty());

    // A file size limit makes the new session too large to write, whoever runs the test.
    AddBeats(*app->CurrentRecording(), {2000, 3000});
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStdout();
    const bool written = app->SaveSession(false);
    const std::string out = testing::internal::GetCapturedStdout();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    // The captured output met the limit too; the stream would stay failed and swallow every later test's output.
    std::cout.clear();

    EXPECT_FALSE(written);
    const std::string marker = "Unable to save session file!\n";
    const auto at = out.find(marker);
    ASSERT_NE(at, std::string::npos) << out;
    // Said once, then the reason on its own line.
    EXPECT_EQ(out.find("Unable to save session file!", at + 1), std::string::npos) << out;
    EXPECT_NE(out.find_first_not_of('\n', at + marker.size()), std::string::npos) << out;
    EXPECT_EQ(ReadAll(m_Folder / "rec.ovra"), earlier);
    EXPECT_EQ(FileNames(), (std::set<std::string>{"cfg", "rec.ecg", "rec.ovra"}));
}

TEST_F(LibrarySessionStoreTest, SessionOfAnotherRecordingIsRefusedAndKept) {
    WriteRecording(200);
    {
        auto app = Open();
        ASSERT_NE(app->CurrentRecording(), nullptr);
        AddBeats(*app->CurrentRecording(), {1000});
        ASSERT_TRUE(app->SaveSession(false));
    }
    const std::string session = ReadAll(m_Folder / "rec.ovra");
    // Another recording takes the same name: its session does not describe this signal.
    WriteRecording(250);
    testing::internal::CaptureStdout();
    auto app = Open();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(app->CurrentRecording(), nullptr);
    EXPECT_NE(out.find("Problem reading session file: "), std::string::npos) << out;
    EXPECT_NE(out.find("another recording"), std::string::npos) << out;
    EXPECT_EQ(ReadAll(m_Folder / "rec.ovra"), session);
}

TEST(SessionPathTest, SessionPathReplacesTheExtension) {
    EXPECT_EQ(Quorvel::SessionPathOf("/data/rec.ecg"), "/data/rec.ovra");
    EXPECT_EQ(Quorvel::SessionPathOf("/data/rec"), "/data/rec.ovra");
}

} // namespace
