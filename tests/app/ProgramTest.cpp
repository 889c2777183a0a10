// Runs the built Quorvel as a child process, as scripts and CaseKeeper do, and checks its texts and exit codes.

#include "app/ConfigurationFolder.h"
#include "tests/support/IshneLayout.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SyntheticHolter.h"
#include "vcore/TextJoin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using SRun = Velt::TestSupport::SProgramRun;
using Velt::TestSupport::ReadFileBytes;

std::string ReadAll(const fs::path& path) {
    return ReadFileBytes(path);
}

class ProgramTest : public Velt::TestSupport::CProgramTest {
protected:
    void SetUp() override { SetUpProgram("quorvel-program"); }

    bool HasIshneReader() const { return fs::exists(m_Program.parent_path() / "Plugins" / "IshneReader.so"); }

    fs::path WriteShortRecording() {
        Velt::TestSupport::SSyntheticHolterOptions options;
        options.durationSeconds = 60;
        options.leads = 2;
        options.samplingRate = 200;
        const fs::path input = m_Folder / "short.ecg";
        Velt::TestSupport::CSyntheticHolter(options).WriteIshne(input);
        return input;
    }

    // The names in the recording's folder, apart from this fixture's own files.
    std::set<std::string> FileNames() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_Folder)) {
            const std::string name = entry.path().filename().string();
            if (name != "config" && name != "run")
                names.insert(name);
        }
        return names;
    }
};

const std::string kHeader = "\nQenda 3.2.0\n" + std::string(63, '-') + "\n";

TEST_F(ProgramTest, HelpPrintsTheUsageAndExitsWithMinusThree) {
    const SRun run = Run({"--hide", "--help"});
    EXPECT_EQ(run.exitCode, 253);
    EXPECT_EQ(run.out.rfind("\nUsage: Qenda.exe [Options]\n\nAvailable Options", 0), 0u) << run.out;
    for (const char* text : {"Input options:", "Path to input record ", "Automatically Save Session file",
                             "Plugins options:", "List loaded plugins.", "Help Options:", "Produce help message"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text;
    // Hidden options are never printed; the merging module's group comes after the help options.
    EXPECT_EQ(run.out.find("configFolder"), std::string::npos);
    const auto help = run.out.find("Help Options:");
    const auto merging = run.out.find("Merging options:");
    ASSERT_NE(merging, std::string::npos) << run.out;
    EXPECT_LT(help, merging);
    EXPECT_NE(run.out.find("--merge arg", merging), std::string::npos) << run.out;
}

TEST_F(ProgramTest, HelpWithInputOpensNothing) {
    const SRun run = Run({"--hide", "--help", "--input", (m_Folder / "missing.ecg").string()});
    EXPECT_EQ(run.exitCode, 253);
    EXPECT_EQ(run.out.find("Starting operation/s"), std::string::npos);
}

TEST_F(ProgramTest, VersionListsTheRegisteredModules) {
    const SRun run = Run({"--hide", "--version"});
    EXPECT_EQ(run.exitCode, 253);
    EXPECT_EQ(run.out.rfind("Qenda 3.2.0", 0), 0u) << run.out;
    const auto modules = run.out.find("\n\nRegistered Modules: \n");
    ASSERT_NE(modules, std::string::npos) << run.out;
    for (const char* name : {"01A_QuorvelApp\n", "01B_HolterStatus\n", "ConfirmStatus\n"})
        EXPECT_NE(run.out.find(name, modules), std::string::npos) << name;
    // The plug-ins by their files in the plug-in folder, without a separator in front.
    if (fs::exists(m_Program.parent_path() / "Plugins" / "IshneReader.so")) {
        EXPECT_NE(run.out.find("  -ISHNE Holter plugin "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(" (IshneReader.so)\n"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("(/"), std::string::npos) << run.out;
    }
}

TEST_F(ProgramTest, ListPluginsPrintsTheInputSectionAndTheHeader) {
    const SRun run = Run({"--hide", "--listPlugins"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.rfind("\nLoaded Plugins:\n\n*** INPUT Plugins *** \n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find(kHeader), std::string::npos);
}

TEST_F(ProgramTest, UnknownOptionIsAParseErrorWithExitCodeZero) {
    const SRun run = Run({"--hide", "--noSuchOption"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.err.find("Option parsing error: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("noSuchOption"), std::string::npos);
}

TEST_F(ProgramTest, ShortenedOptionNamesAreParseErrorsAndRunNothing) {
    // Each word begins the name of exactly one option (or of several): taken as that option, it would open the
    // recording, save its session, run an analysis or settle a configuration folder.
    const fs::path input = WriteShortRecording();
    const fs::path folder = m_Folder / "given";
    const struct {
        std::vector<std::string> words;
        const char* word;
    } cases[] = {
        {{"--hide", "--inp", input.string()}, "--inp"},
        {{"--hide", "--input", input.string(), "--save"}, "--save"},
        {{"--hide", "--input", input.string(), "--analyze"}, "--analyze"},
        {{"--hide", "--input", input.string(), "--analyzeBeatL"}, "--analyzeBeatL"},
        {{"--hide", "--input", input.string(), "--analyzeRhy", "--saveSession"}, "--analyzeRhy"},
        {{"--hide", "--input", input.string(), "--printRep", (m_Folder / "r.pdf").string()}, "--printRep"},
        {{"--hide", "--configF", folder.string()}, "--configF"},
        {{"--hid", "--input", input.string(), "--saveSession"}, "--hid"},
    };
    for (const auto& c : cases) {
        const SRun run = Run(c.words);
        EXPECT_EQ(run.exitCode, 0) << c.word << run.out << run.err;
        EXPECT_NE(run.err.find("Option parsing error: "), std::string::npos) << c.word << run.err;
        EXPECT_NE(run.err.find(Velt::Core::Join({"'", c.word, "'"})), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("Starting operation/s"), std::string::npos) << c.word << run.out;
        EXPECT_EQ(FileNames(), (std::set<std::string>{"short.ecg"})) << c.word;
    }
}

TEST_F(ProgramTest, HideWithoutInputPrintsTheHeaderAndEndsDone) {
    const SRun run = Run({"--hide"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, kHeader);
    // The per-run configuration folder is gone once the process ends.
    const fs::path defaultFolder = m_Folder / "config" / "Velt" / "Qenda";
    ASSERT_TRUE(fs::is_directory(defaultFolder));
    for (const auto& entry : fs::directory_iterator(defaultFolder))
        EXPECT_FALSE(entry.is_directory()) << entry.path();
}

// A batch run killed before its end leaves its own configuration folder; the next start-up removes it, and keeps the
// folder of a run that is still working.
TEST_F(ProgramTest, StartUpRemovesTheFoldersOfKilledRuns) {
    const fs::path defaultFolder = m_Folder / "config" / "Velt" / "Qenda";
    const fs::path killed = defaultFolder / "{11111111-2222-3333-4444-555555555555}";
    const fs::path live = defaultFolder / "{22222222-2222-3333-4444-555555555555}";
    for (const fs::path& folder : {killed, live}) {
        fs::create_directories(folder);
        std::ofstream(folder / "QuorvelOptions.txt") << "options";
    }
    std::ofstream(killed / ".run.lock").close();
    const Quorvel::CRunFolderLock lock(live.string());
    for (const fs::path& folder : {killed, live})
        fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_EQ(Run({"--hide"}).exitCode, 1);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(live / "QuorvelOptions.txt"));
}

// A batch run that crashes writes its crash report (version, signal, backtrace) into the program's configuration
// folder (not its own per-run folder, which the next run removes) and says where on standard error.
TEST_F(ProgramTest, CrashOfABatchRunIsReportedInTheConfigurationFolder) {
    if (!HasIshneReader())
        GTEST_SKIP() << "the ISHNE reader is not built";
    // A day and an hour: the long analysis runs for a while, and the crash comes while it does.
    Velt::TestSupport::SSyntheticHolterOptions options;
    options.leads = 1;
    options.samplingRate = 128;
    options.durationSeconds = 25 * 3600;
    options.mix = Velt::TestSupport::SEventMix::None();
    const fs::path input = m_Folder / "day.ecg";
    Velt::TestSupport::CSyntheticHolter(options).WriteIshne(input);
    Velt::TestSupport::CChildProgram program(
        m_Program, {"--hide", "--input", input.string(), "--analyzeBeatLong"},
        {"XDG_CONFIG_HOME=" + (m_Folder / "config").string(), "QT_QPA_PLATFORM=offscreen", "DISPLAY"},
        m_Folder / "run");
    ASSERT_GT(program.Pid(), 0);
    for (int i = 0; i < 600 && program.IsRunning() &&
                    ReadAll(m_Folder / "run" / "stdout.txt").find("Running") == std::string::npos;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(program.IsRunning()) << "the analysis ended before the crash";
    ::kill(program.Pid(), SIGSEGV);
    const SRun run = program.Wait(std::chrono::seconds(60));
    EXPECT_EQ(run.exitCode, -1) << "the program ends with the signal";

    const fs::path folder = m_Folder / "config" / "Velt" / "Qenda";
    std::vector<fs::path> reports;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().rfind("crash-", 0) == 0)
            reports.push_back(entry.path());
    ASSERT_EQ(reports.size(), 1u) << run.err;
    EXPECT_EQ(reports[0].parent_path(), folder);
    const std::string report = ReadAll(reports[0]);
    EXPECT_EQ(report.rfind("Qenda v3.2.0 stopped unexpectedly: signal 11 (SIGSEGV", 0), 0u) << report;
    EXPECT_NE(report.find("\nBacktrace:\n"), std::string::npos);
    EXPECT_GT(std::count(report.begin(), report.end(), '\n'), 5) << "a backtrace of several frames";
    EXPECT_NE(run.err.find("The crash report is in " + reports[0].string()), std::string::npos) << run.err;
}

TEST_F(ProgramTest, WithoutADisplayRunsHiddenInsteadOfWaiting) {
    const SRun run = Run({});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, kHeader);
    EXPECT_NE(run.err.find("No display available"), std::string::npos);
}

TEST_F(ProgramTest, CommandLinesThatCannotBeParsedEndWithZeroAlsoWithoutADisplay) {
    // Without a display the program adds --hide in front of the user's words, where no option can take it as its
    // value; it never becomes a windowed run that waits, nor a file name.
    const struct {
        std::vector<std::string> words;
        const char* reason;
    } cases[] = {
        {{"--input"}, "--input"},
        {{"--hide", "--input"}, "--input"},
        {{"rec.ecg"}, "unexpected argument 'rec.ecg' (a recording is named with --input)"},
        {{"--hide", "--saveSession", "rec.ecg"}, "unexpected argument 'rec.ecg'"},
    };
    for (const auto& c : cases) {
        const SRun run = Run(c.words);
        EXPECT_EQ(run.exitCode, 0) << c.words.back() << run.out << run.err;
        EXPECT_NE(run.err.find("Option parsing error: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("Unable to open file"), std::string::npos) << run.out;
    }
}

TEST_F(ProgramTest, ALineWithAMistakeStaysHiddenAndKeepsToItsOwnConfigurationFolder) {
    // A script whose variable came out empty: the value of the last option is missing. The run says so, and only
    // so, in the configuration folder the script gave, leaving the user's default folder alone.
    const fs::path given = m_Folder / "given";
    const SRun run = Run({"--configFolder", given.string(), "--hide", "--input"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.err.find("Option parsing error: the required argument for option '--input' is missing"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("No display available"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("propagateSizeHints"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(given / "Ver.txt"));
    EXPECT_TRUE(fs::is_empty(m_Folder / "config"));
}

TEST_F(ProgramTest, ABatchRunStoppedBySignalSaysSoEndsByItAndNeverLeavesAHalfWrittenSession) {
    if (!HasIshneReader() || !fs::exists(m_Program.parent_path() / "ScanEngine.so"))
        GTEST_SKIP() << "the ISHNE reader or the beat detection is not built";
    // Eight hours of one lead: the beat detection lasts long enough to be stopped in the middle.
    Velt::TestSupport::SSyntheticHolterOptions options;
    options.durationSeconds = 8 * 3600;
    options.leads = 1;
    options.samplingRate = 128;
    options.mix = Velt::TestSupport::SEventMix::None();
    const fs::path input = m_Folder / "night.ecg";
    Velt::TestSupport::CSyntheticHolter(options).WriteIshne(input);
    ASSERT_EQ(Run({"--hide", "--input", input.string(), "--saveSession"}).exitCode, 1);
    const fs::path session = m_Folder / "night.ovra";
    const std::string before = ReadAll(session);
    ASSERT_FALSE(before.empty());
    const std::set<std::string> names = FileNames();
    // A script's kill, Ctrl+C in a terminal and a terminal closed, in the middle of the beat detection; a kill as the
    // session is being saved, which comes once it is whole.
    const struct {
        int signal;
        const char* name;
        const char* when;
    } cases[] = {{SIGTERM, "SIGTERM", "Running beat detection"},
                 {SIGINT, "SIGINT", "Running beat detection"},
                 {SIGHUP, "SIGHUP", "Running beat detection"},
                 {SIGTERM, "SIGTERM", "Operation/s ended"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " after " + c.when);
        Velt::TestSupport::CChildProgram child(m_Program,
                                               {"--hide", "--input", input.string(), "--analyzeBeat", "--saveSession"},
                                               {"XDG_CONFIG_HOME=" + (m_Folder / "config").string(),
                                                "QT_QPA_PLATFORM=offscreen", "DISPLAY", "WAYLAND_DISPLAY"},
                                               m_Folder / "run");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ReadAll(m_Folder / "run" / "stdout.txt").find(c.when) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ::kill(child.Pid(), c.signal);
        const SRun run = child.Wait(std::chrono::seconds(60));
        EXPECT_EQ(run.signal, c.signal) << run.exitCode << run.out << run.err;
        const std::string stopped = std::string("Stopped by ") + c.name + ": the run ended ";
        const std::string notSaved = stopped + "before it was done; no session was saved";
        const std::string saved = stopped + "after its session was saved";
        // What the stop says is what lies beside the recording: the session as it was, or the new one whole.
        if (c.when == cases[0].when) {
            EXPECT_NE(run.err.find(notSaved), std::string::npos) << run.err;
            EXPECT_NE(run.out.find(notSaved), std::string::npos) << run.out;
            EXPECT_EQ(run.out.find("Beat detection done"), std::string::npos) << run.out;
        }
        if (run.err.find(saved) != std::string::npos) {
            EXPECT_NE(ReadAll(session), before);
            EXPECT_EQ(Run({"--hide", "--input", input.string()}).exitCode, 1) << "the new session reads";
        } else {
            EXPECT_NE(run.err.find(notSaved), std::string::npos) << run.err;
            EXPECT_EQ(ReadAll(session), before);
        }
        EXPECT_EQ(FileNames(), names);
    }
}

TEST_F(ProgramTest, ABatchRunWhoseConsoleIsNoLongerReadStillSavesItsSession) {
    if (!HasIshneReader())
        GTEST_SKIP() << "the ISHNE reader is not built";
    const fs::path input = WriteShortRecording();
    // A script that read the first line and closed its end of the pipe (| head -1): here closed before the start.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const std::string program = m_Program.string(), in = input.string(), home = (m_Folder / "config").string();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::signal(SIGPIPE, SIG_DFL);
        ::execl(program.c_str(), program.c_str(), "--hide", "--input", in.c_str(), "--saveSession", nullptr);
        ::_exit(127);
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    EXPECT_TRUE(fs::exists(m_Folder / "short.ovra"));
}

TEST_F(ProgramTest, MissingInputExitsMinusOneAndSavesNothing) {
    const fs::path input = m_Folder / "missing.ecg";
    const SRun run = Run({"--hide", "--input", input.string(), "--saveSession"});
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_NE(run.out.find("Starting operation/s\nReading waveforms and annotations...\n"), std::string::npos);
    EXPECT_NE(run.out.find("Unable to open file: " + input.string()), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Operation/s ended"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_Folder / "missing.ovra"));
}

// The configuration folder of an older version keeps the user's choices and its sub-folders; every other file of
// that version goes, and the version file is written anew.
TEST_F(ProgramTest, AnOlderVersionsConfigurationFolderKeepsOnlyTheUsersChoices) {
    const fs::path folder = m_Folder / "older";
    fs::create_directories(folder / "reports");
    std::ofstream(folder / "reports" / "Layout.bin") << "sub-folder";
    std::ofstream(folder / "Ver.txt", std::ios::binary) << "Qenda v3.1.0";
    std::ofstream(folder / "PatientList.txt") << "patients";
    std::ofstream(folder / "PredefinedReportStrings.txt") << "strings";
    for (const char* name : {"Kernel.txt", "MainFrame.txt", "Layout.bin", "ReportOptions.ini"})
        std::ofstream(folder / name) << "older version";
    const SRun run = Run({"--hide", "--configFolder", folder.string()});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_EQ(ReadAll(folder / "Ver.txt"), "Qenda v3.2.0");
    EXPECT_EQ(ReadAll(folder / "PatientList.txt"), "patients");
    EXPECT_EQ(ReadAll(folder / "PredefinedReportStrings.txt"), "strings");
    EXPECT_EQ(ReadAll(folder / "reports" / "Layout.bin"), "sub-folder");
    for (const char* name : {"Layout.bin", "ReportOptions.ini"})
        EXPECT_FALSE(fs::exists(folder / name)) << name;
    // What the program writes there itself is of this version.
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            EXPECT_NE(ReadAll(entry.path()), "older version") << entry.path();
        }
    }
}

TEST_F(ProgramTest, GivenConfigFolderIsUsedAndKept) {
    const fs::path folder = m_Folder / "given";
    fs::create_directories(folder);
    std::ofstream(folder / "notes.txt") << "user file";
    const SRun run = Run({"--hide", "--configFolder", folder.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ReadAll(folder / "Ver.txt"), "Qenda v3.2.0");
    EXPECT_EQ(ReadAll(folder / "notes.txt"), "user file");
}

// A batch analysis writes each settings and state file of its configuration folder at most once, and none whose
// content it does not change: a second run in the same folder replaces nothing there, and a file edited by hand into
// another form of the same settings is written once more in the program's own form. What is replaced is taken from
// the system calls of the runs (each replacement is a rename onto the file).
TEST_F(ProgramTest, ABatchAnalysisWritesOnlySettingsFilesWhoseContentChanges) {
    if (!fs::exists("/usr/bin/strace"))
        GTEST_SKIP() << "strace (scripts/packages.txt) is not installed";
    if (!HasIshneReader())
        GTEST_SKIP() << "the ISHNE reader plug-in is not built";
    const fs::path input = WriteShortRecording();
    const fs::path folder = m_Folder / "given";
    fs::create_directories(folder);
    // How many times the run renamed a file onto each name of the folder.
    const auto replaced = [&](const std::string& name) {
        const fs::path trace = m_Folder / "run" / (name + ".trace");
        const SRun run = Velt::TestSupport::RunProgram(
            "/usr/bin/strace",
            {"-f", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e", "trace=rename,renameat,renameat2", "-o", trace.string(),
             m_Program.string(), "--hide", "--configFolder", folder.string(), "--input", input.string(),
             "--analyzeBeat", "--analyzeRhythm", "--saveSession"},
            m_Folder / "config", m_Folder / "run");
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        std::map<std::string, int> counts;
        std::ifstream in(trace);
        const std::string prefix = "\"" + folder.string() + "/";
        for (std::string line; std::getline(in, line);) {
            // The destination is the last quoted path of a rename that succeeded.
            const std::size_t at = line.rfind(prefix);
            if (line.find("rename") == std::string::npos || at == std::string::npos ||
                line.find("= 0") == std::string::npos)
                continue;
            const std::size_t end = line.find('"', at + prefix.size());
            ++counts[line.substr(at + prefix.size(), end - at - prefix.size())];
        }
        return counts;
    };

    const std::map<std::string, int> first = replaced("first");
    for (const char* name : {"RhythmClassifierOptions.ini", "BeatByBeatOptions.ini", "ScanEngineOptions.ini",
                             "JitterCheckOptions.ini", "ExcerptWriter.txt"}) {
        EXPECT_TRUE(fs::is_regular_file(folder / name)) << name;
        EXPECT_EQ(first.count(name), 1u) << name;
    }
    for (const auto& [name, count] : first)
        EXPECT_EQ(count, 1) << name;

    EXPECT_EQ(replaced("second"), (std::map<std::string, int>{}));

    // The same settings written otherwise: with a comment, which the program's own form has not.
    const std::string own = ReadAll(folder / "RhythmClassifierOptions.ini");
    std::ofstream(folder / "RhythmClassifierOptions.ini", std::ios::binary) << "; edited by hand\n" << own;
    const std::map<std::string, int> third = replaced("third");
    EXPECT_EQ(third, (std::map<std::string, int>{{"RhythmClassifierOptions.ini", 1}}));
    EXPECT_EQ(ReadAll(folder / "RhythmClassifierOptions.ini"), own);
}

TEST_F(ProgramTest, ConfigurationFolderThatCannotBeMadeIsRefused) {
    // A file stands where the folders would go: neither the default folder below the user's configuration directory
    // nor a given folder below it can be made.
    const fs::path blocker = m_Folder / "blocker";
    std::ofstream(blocker) << "not a folder";
    const SRun byDefault = Velt::TestSupport::RunProgram(m_Program, {"--hide"}, blocker, m_Folder / "run");
    const SRun given = Run({"--hide", "--configFolder", (blocker / "cfg").string()});
    for (const SRun& run : {byDefault, given}) {
        EXPECT_EQ(run.exitCode, 254) << run.out << run.err;
        EXPECT_NE(run.out.find("Cannot create the configuration folder " + blocker.string()), std::string::npos)
            << run.out;
        EXPECT_NE(run.err.find("Cannot create the configuration folder " + blocker.string()), std::string::npos)
            << run.err;
        // Nothing goes on after the refusal: no option file is read elsewhere, no command line is run.
        EXPECT_EQ(run.out.find(std::string(63, '-')), std::string::npos) << run.out;
    }
}

TEST_F(ProgramTest, AnEmptyConfigurationFolderIsRefusedInsteadOfTakingTheRootFolder) {
    // A script's empty variable, in both forms.
    const bool rootHadOne = fs::exists("/Ver.txt");
    for (const std::vector<std::string>& words : {std::vector<std::string>{"--hide", "--configFolder", ""},
                                                  std::vector<std::string>{"--hide", "--configFolder="}}) {
        const SRun run = Run(words);
        EXPECT_EQ(run.exitCode, 254) << words.back() << run.out << run.err;
        for (const std::string* text : {&run.out, &run.err})
            EXPECT_NE(text->find("Cannot create the configuration folder named by --configFolder: the name is empty"),
                      std::string::npos)
                << *text;
        EXPECT_EQ(run.out.find(std::string(63, '-')), std::string::npos) << run.out;
        EXPECT_EQ(fs::exists("/Ver.txt"), rootHadOne);
        EXPECT_TRUE(fs::is_empty(m_Folder / "config"));
    }
}

TEST_F(ProgramTest, LoggerWritesTheLogOfTheConfigurationFolder) {
    if (!fs::exists(m_Program.parent_path() / "LogView.so"))
        GTEST_SKIP() << "the log page is not built";
    const fs::path folder = m_Folder / "given";
    const SRun given = Run({"--hide", "--logger", "--configFolder", folder.string()});
    EXPECT_EQ(given.exitCode, 1) << given.out << given.err;
    // The level file is made holding "0" (every record), and the log begins with its column header.
    EXPECT_EQ(ReadAll(folder / "LoggingConfig.txt"), "0");
    const std::string log = ReadAll(folder / "Logging.txt");
    EXPECT_NE(log.find("LOGGER NAME | LEVEL | TIME | SEQUENCE NUMBER"), std::string::npos) << log;
    EXPECT_NE(log.find("|INFO|"), std::string::npos) << log;
    EXPECT_NE(log.find("Registered Module 01A_QuorvelApp"), std::string::npos) << log;
    EXPECT_NE(log.find("Initialization complete"), std::string::npos) << log;

    // A batch run in a folder of its own keeps its log when the rest of the folder goes.
    const SRun perRun = Run({"--hide", "--logger"});
    EXPECT_EQ(perRun.exitCode, 1) << perRun.out << perRun.err;
    const std::string marker = "The log of this run is kept in ";
    const auto at = perRun.err.find(marker);
    ASSERT_NE(at, std::string::npos) << perRun.err;
    const fs::path kept = perRun.err.substr(at + marker.size(), perRun.err.find('\n', at) - at - marker.size());
    EXPECT_EQ(kept.parent_path().parent_path(), m_Folder / "config" / "Velt" / "Qenda");
    EXPECT_NE(ReadAll(kept).find("Initialization complete"), std::string::npos);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(kept.parent_path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Logging.txt"});

    // Without the switch, no log is made.
    const fs::path quiet = m_Folder / "quiet";
    EXPECT_EQ(Run({"--hide", "--configFolder", quiet.string()}).exitCode, 1);
    EXPECT_FALSE(fs::exists(quiet / "Logging.txt"));
}

TEST_F(ProgramTest, OpensAnIshneRecordingInBatchModeAndSavesItsSession) {
    const fs::path plugin = m_Program.parent_path() / "Plugins" / "IshneReader.so";
    if (!fs::exists(plugin))
        GTEST_SKIP() << "the ISHNE reader plug-in is not built";
    const fs::path input = WriteShortRecording();
    const SRun run = Run({"--hide", "--input", input.string(), "--saveSession"});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("Operation/s ended\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Unable to save session file!"), std::string::npos) << run.out;
    const fs::path session = m_Folder / "short.ovra";
    ASSERT_TRUE(fs::is_regular_file(session));
    EXPECT_GT(fs::file_size(session), 0u);
    // Only the session joins the recording: no temporary file is left beside it.
    EXPECT_EQ(FileNames(), (std::set<std::string>{"short.ecg", "short.ovra"}));

    // The second run opens the recording with the session it wrote.
    const SRun again = Run({"--hide", "--input", input.string(), "--saveSession"});
    EXPECT_EQ(again.exitCode, 1) << again.out << again.err;
    EXPECT_EQ(again.out.find("Problem reading session file"), std::string::npos) << again.out;
    EXPECT_EQ(again.out.find("Unable to save session file!"), std::string::npos) << again.out;
}

// A batch run maps the XML parser (Xerces-C, with the network and cryptography libraries the system's build of it
// links) only when it reads an annotated-ECG document: here the demographics a session keeps, when they are not what
// the recording's own document holds. Help, an analysis without a session and one beside a session of the same
// demographics read none; demographics edited since (by a demographics file) are read, and kept. Each run beside a
// session writes it again byte for byte.
TEST_F(ProgramTest, BatchRunsLoadTheXmlParserOnlyToReadADocument) {
    if (!HasIshneReader())
        GTEST_SKIP() << "the ISHNE reader plug-in is not built";
    const fs::path input = WriteShortRecording();
    const fs::path session = m_Folder / "short.ovra";
    const fs::path edits = m_Folder / "demographics.ini";
    std::ofstream(edits) << "[FIXED-INPUT]\nSUBJECTLASTNAME=Edited-Name\n";
    const fs::path run = m_Folder / "run";
    // The libraries a run loaded, as the system's loader lists them (one file per process).
    const auto loaded = [&](const std::vector<std::string>& arguments, int& exitCode) {
        Velt::TestSupport::CChildProgram child(m_Program, arguments,
                                               {"XDG_CONFIG_HOME=" + (m_Folder / "config").string(),
                                                "QT_QPA_PLATFORM=offscreen", "DISPLAY", "WAYLAND_DISPLAY",
                                                "LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + (run / "loader").string()},
                                               run);
        exitCode = child.Wait(std::chrono::seconds(120)).exitCode;
        std::string libraries;
        for (const auto& entry : fs::directory_iterator(run))
            if (entry.path().filename().string().rfind("loader.", 0) == 0) {
                libraries += ReadAll(entry.path());
                fs::remove(entry.path());
            }
        return libraries;
    };
    const std::vector<std::string> save{"--hide", "--input", input.string(), "--saveSession"};
    std::vector<std::string> edit = save;
    edit.insert(edit.end(), {"--demographics", edits.string()});
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int exitCode;
        bool readsADocument;
        bool sessionKept; // the session it found written again as it was
    } cases[] = {
        {"help", {"--hide", "--help"}, 253, false, false},
        {"analysis without a session", save, 1, false, false},
        {"the same beside the session it wrote", save, 1, false, true},
        {"demographics edited by a file", edit, 1, false, false},
        {"a run beside the session of the edited demographics", save, 1, true, true},
    };
    for (const auto& c : cases) {
        const std::string before = fs::exists(session) ? ReadAll(session) : std::string();
        int exitCode = -1;
        const std::string libraries = loaded(c.arguments, exitCode);
        EXPECT_EQ(exitCode, c.exitCode) << c.what;
        ASSERT_NE(libraries.find("VFrameWork.so"), std::string::npos) << c.what << ": no loader list\n" << libraries;
        EXPECT_EQ(libraries.find("libxerces-c") != std::string::npos, c.readsADocument) << c.what;
        EXPECT_EQ(libraries.find("AecgXmlReader.so") != std::string::npos, c.readsADocument) << c.what;
        if (c.sessionKept) {
            EXPECT_TRUE(ReadAll(session) == before) << c.what << ": the session changed";
        }
    }
    EXPECT_NE(ReadAll(session).find("Edited-Name"), std::string::npos);
}

// A session beside the recording that cannot be read is kept as it is: the run says so, saves nothing and ends with
// the error result. Each damaged session is the smallest that shows one way of being unreadable.
TEST_F(ProgramTest, SessionThatCannotBeReadIsKeptAndNothingIsSaved) {
    if (!HasIshneReader())
        GTEST_SKIP() << "the ISHNE reader plug-in is not built";
    const fs::path input = WriteShortRecording();
    const fs::path session = m_Folder / "short.ovra";
    ASSERT_EQ(Run({"--hide", "--input", input.string(), "--saveSession"}).exitCode, 1);
    const std::string good = ReadAll(session);
    // The session of a recording of another length.
    Velt::TestSupport::SSyntheticHolterOptions options;
    options.durationSeconds = 30;
    options.leads = 2;
    options.samplingRate = 200;
    Velt::TestSupport::CSyntheticHolter(options).WriteIshne(m_Folder / "other.ecg");
    ASSERT_EQ(Run({"--hide", "--input", (m_Folder / "other.ecg").string(), "--saveSession"}).exitCode, 1);
    const std::string other = ReadAll(m_Folder / "other.ovra");

    const std::pair<const char*, std::string> cases[] = {
        {"damaged", good.substr(0, good.size() / 2)},
        {"newer format", "OVRA 1.9" + good.substr(8)},
        {"another recording's", other},
    };
    for (const auto& [name, bytes] : cases) {
        std::ofstream(session, std::ios::binary | std::ios::trunc) << bytes;
        const SRun run = Run({"--hide", "--input", input.string(), "--saveSession"});
        EXPECT_EQ(run.exitCode, 254) << name << run.out << run.err;
        for (const std::string* text : {&run.out, &run.err}) {
            EXPECT_NE(text->find("Problem reading session file: "), std::string::npos) << name << *text;
            EXPECT_NE(text->find("Unable to save session file!\nThe session file \"" + session.string() +
                                 "\" could not be read"),
                      std::string::npos)
                << name << *text;
        }
        EXPECT_EQ(ReadAll(session), bytes) << name;
        EXPECT_EQ(FileNames(), (std::set<std::string>{"short.ecg", "short.ovra", "other.ecg", "other.ovra"}));
    }
}

// A save that fails on a full disk (here the file-size limit the program inherits) ends the run with the error
// result, the reason on standard error too, and the session as it was.
TEST_F(ProgramTest, FailedSaveEndsWithTheErrorResult) {
    if (!HasIshneReader())
        GTEST_SKIP() << "the ISHNE reader plug-in is not built";
    const fs::path input = WriteShortRecording();
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const SRun run = Run({"--hide", "--input", input.string(), "--saveSession"});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(run.exitCode, 254) << run.out << run.err;
    EXPECT_NE(run.out.find("Operation/s ended\nUnable to save session file!\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("Unable to save session file!\n"), std::string::npos) << run.err;
    EXPECT_EQ(FileNames(), std::set<std::string>{"short.ecg"});
}

// A recording whose header checksum does not match still opens, and the run still ends done; but the warning is on
// standard error in batch mode too, and the saved session keeps it with its record information.
TEST_F(ProgramTest, SuspectRecordingIsReadWithAWarningThatTheSessionKeeps) {
    if (!HasIshneReader())
        GTEST_SKIP() << "the ISHNE reader plug-in is not built";
    const fs::path input = WriteShortRecording();
    {
        std::fstream file(input, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(Velt::TestSupport::Ishne::kChecksumOffset);
        file.put('\x5A').put('\xA5');
    }
    const SRun run = Run({"--hide", "--input", input.string(), "--saveSession"});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::string warning =
        "Reading process information of " + input.string() + ":\n\tChecksum failed! Holter may be corrupted\n";
    EXPECT_NE(run.err.find(warning), std::string::npos) << run.err;
    EXPECT_NE(run.out.find(warning), std::string::npos) << run.out;
    EXPECT_NE(ReadAll(m_Folder / "short.ovra").find("Checksum failed! Holter may be corrupted"), std::string::npos);
}

// Files named by options that are missing or malformed end the run with the error result and say why on standard error.
TEST_F(ProgramTest, FilesNamedByOptionsThatCannotBeUsedEndWithTheErrorResult) {
    const SRun plugins = Run({"--hide", "--plugins", (m_Folder / "no-such-folder").string()});
    EXPECT_EQ(plugins.exitCode, 254) << plugins.out << plugins.err;
    EXPECT_NE(plugins.err.find("Plug-in folder not found: " + (m_Folder / "no-such-folder").string()),
              std::string::npos)
        << plugins.err;
    std::ofstream(m_Folder / "notes.txt") << "not a plug-in";
    EXPECT_EQ(Run({"--hide", "--plugins", (m_Folder / "notes.txt").string()}).exitCode, 254);

    if (!HasIshneReader())
        GTEST_SKIP() << "the ISHNE reader plug-in is not built";
    const fs::path input = WriteShortRecording();
    std::ofstream(m_Folder / "malformed.ini") << "[FIXED-INPUT]\nthis line is no key and value\n";
    for (const char* name : {"missing.ini", "malformed.ini"}) {
        const fs::path demographics = m_Folder / name;
        const SRun run = Run({"--hide", "--input", input.string(), "-d", demographics.string(), "--saveSession"});
        EXPECT_EQ(run.exitCode, 254) << name << run.out << run.err;
        EXPECT_NE(run.err.find(demographics.string()), std::string::npos) << name << run.err;
    }
}

// Something other than a regular file given as the recording is refused at once instead of being waited on.
TEST_F(ProgramTest, APipeAsTheRecordingIsRefused) {
    const fs::path pipe = m_Folder / "pipe.ecg";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const SRun run = Run({"--hide", "--input", pipe.string(), "--saveSession"});
    EXPECT_EQ(run.exitCode, 255) << run.out << run.err;
    EXPECT_NE(run.err.find("Unable to open file: " + pipe.string() + " is not a regular file"), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(m_Folder / "pipe.ovra"));
}

TEST_F(ProgramTest, SaveIntoAnUnwritableFolderFailsWithTheReasonAndLeavesNoFile) {
    const fs::path plugin = m_Program.parent_path() / "Plugins" / "IshneReader.so";
    if (!fs::exists(plugin))
        GTEST_SKIP() << "the ISHNE reader plug-in is not built";
    const fs::path input = WriteShortRecording();
    // A folder without write permission stops an ordinary user; the folder standing where the session belongs stops
    // the super-user too, so the save fails either way.
    fs::create_directory(m_Folder / "short.ovra");
    std::ofstream(m_Folder / "short.ovra" / "keep.txt") << "kept";
    const std::set<std::string> before = FileNames();
    fs::permissions(m_Folder, fs::perms::owner_read | fs::perms::owner_exec);
    const SRun run = Run({"--hide", "--input", input.string(), "--saveSession"});
    fs::permissions(m_Folder, fs::perms::owner_all);
    EXPECT_EQ(run.exitCode, 254) << run.out << run.err;
    const std::string marker = "Unable to save session file!\n";
    const auto at = run.out.find(marker);
    ASSERT_NE(at, std::string::npos) << run.out;
    // The reason follows on its own line.
    const std::string reason =
        run.out.substr(at + marker.size(), run.out.find('\n', at + marker.size()) - at - marker.size());
    EXPECT_FALSE(reason.empty()) << run.out;
    EXPECT_NE(run.out.find("Problem reading session file: The session file \"" + (m_Folder / "short.ovra").string() +
                           "\" is not a regular file"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(FileNames(), before);
    EXPECT_TRUE(fs::is_directory(m_Folder / "short.ovra"));
    EXPECT_EQ(ReadAll(m_Folder / "short.ovra" / "keep.txt"), "kept");
}

// The program and what it loads find their libraries where an installed copy has them, never in the build folder:
// the programs, libraries and module libraries beside themselves, the plug-ins one folder up.
TEST_F(ProgramTest, LibrarySearchPathsHoldOnlyWhatAnInstalledCopyNeeds) {
    const fs::path bin = m_Program.parent_path();
    if (!fs::exists("/usr/bin/readelf"))
        GTEST_SKIP() << "readelf (binutils) is not installed";
    const std::pair<fs::path, const char*> files[] = {
        {bin / "Quorvel", "$ORIGIN"},
        {bin / "CaseKeeper", "$ORIGIN"},
        {bin / "libVeltModel.so", "$ORIGIN"},
        {bin / "NotesView.so", "$ORIGIN"},
        {bin / "Plugins" / "IshneReader.so", "$ORIGIN/.."},
        {bin / "Plugins" / "PackedWriter.so", "$ORIGIN/.."},
    };
    for (const auto& [file, expected] : files) {
        if (!fs::exists(file))
            continue;
        const SRun run = Velt::TestSupport::RunProgram("/usr/bin/readelf", {"-d", file.string()}, m_Folder / "config",
                                                       m_Folder / "run");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const auto at = run.out.find("Library runpath: [");
        ASSERT_NE(at, std::string::npos) << file << run.out;
        const auto from = at + std::string("Library runpath: [").size();
        EXPECT_EQ(run.out.substr(from, run.out.find(']', from) - from), expected) << file;
        EXPECT_EQ(run.out.find("rpath"), std::string::npos) << file << run.out;
    }
}

} // namespace
