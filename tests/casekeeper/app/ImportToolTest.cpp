// The command-line import of scripts, run as the built program: it creates the archive, imports recordings as
// items, lists them, and refuses a duplicate with the archive's reason and exit code 1. Runs at the same time share
// one archive, a run killed at a chosen moment (during an analysis, in the middle of a copy) leaves what the next run
// finishes, and a job file placed by someone else never moves a recording.

#include "tests/casekeeper/core/ArchiveFixture.h"

#include "casekeeper/core/ArchiveLock.h"
#include "tests/support/ProgramRun.h"
#include "vcore/TextJoin.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace Velt::CaseKeeper::Test {
namespace {

class ImportToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("VELT_BIN_DIR");
        if (!bin || !fs::exists(fs::path(bin) / "CaseKeeperImport") || !fs::exists(fs::path(bin) / "Plugins"))
            GTEST_SKIP() << "CaseKeeperImport or the reader plug-ins are not built";
        if (const std::string missing = LoadIshneReader(); !missing.empty())
            GTEST_SKIP() << missing;
        m_Program = fs::path(bin) / "CaseKeeperImport";
        m_Archive = (m_Folder.Path() / "archive").string();
        fs::create_directories(m_Folder.Path() / "sources");
    }

    std::string Recording(const std::string& name, const SRecordingSpec& spec) const {
        const fs::path path = m_Folder.Path() / "sources" / name;
        WriteRecording(path, spec);
        return path.string();
    }
    TestSupport::SProgramRun Import(const std::vector<std::string>& arguments) const {
        return TestSupport::RunProgram(m_Program, arguments, m_Folder.Path(), m_Folder.Path());
    }
    // Starts the program with its outputs in <name>.out and <name>.err; with a file size limit, the kernel kills it
    // (SIGXFSZ) the moment it writes a file past that size.
    pid_t Start(const std::vector<std::string>& arguments, const std::string& name, rlim_t fileSizeLimit = 0) const {
        std::vector<std::string> words{m_Program.string()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const int out = ::open((m_Folder.Path() / (name + ".out")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open((m_Folder.Path() / (name + ".err")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            if (fileSizeLimit > 0) {
                const rlimit limit{fileSizeLimit, fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                ::signal(SIGXFSZ, SIG_DFL);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out);
        ::close(err);
        return pid;
    }
    static int Wait(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }
    std::string Output(const std::string& name) const { return TestSupport::ReadFileBytes(m_Folder.Path() / name); }

    // The items a listing run prints: their subject id and status, one line each, in subject order; the run's
    // failures fail the test.
    std::vector<std::string> ListedItems() const {
        const auto list = Import({m_Archive});
        EXPECT_EQ(list.exitCode, 0) << list.err;
        std::vector<std::string> items;
        std::istringstream lines(list.out);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> fields;
            std::istringstream cells(line);
            for (std::string cell; std::getline(cells, cell, '\t');)
                fields.push_back(cell);
            items.push_back(fields.size() >= 7 ? fields[1] + " " + fields[6] : line);
        }
        std::sort(items.begin(), items.end());
        return items;
    }
    // Job files, import markers, deleted folders and temporary files left anywhere in the archive.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(m_Archive)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("ToImport_", 0) == 0 || name.rfind("Analyze_", 0) == 0 || name.rfind(".", 0) == 0 ||
                name.find(".saving") != std::string::npos)
                names.push_back(fs::relative(entry.path(), m_Archive).string());
        }
        return names;
    }

    TestSupport::CTempFolder m_Folder{"casekeeper-import"};
    fs::path m_Program;
    std::string m_Archive;
};

TEST_F(ImportToolTest, ImportsIntoANewArchiveAndRefusesADuplicate) {
    const std::string recording = Recording("a.ecg", SRecordingSpec{"S-9", "Ada", "Smith", 8, 20, 100});

    const auto first = Import({m_Archive, recording});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "1\tS-9\tAda Smith\t15-Jan-2024 08:00:00.000\t20s \tISHNE\tNEW\n");
    EXPECT_TRUE(fs::exists(fs::path(m_Archive) / "data_1" / "a.ecg"));
    EXPECT_TRUE(fs::exists(recording)); // copied, not moved

    const auto again = Import({m_Archive, recording});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_THAT(again.err, HasSubstr("is a duplicate of ECG at item 1"));
}

// An item file with a few bytes changed may still read as an item; what it then holds must not be listed as the
// truth. The item file itself stays as it is.
TEST_F(ImportToolTest, AnItemFileWithChangedBytesIsListedAsDamagedAndKeptAsItIs) {
    const std::string recording = Recording("a.ecg", SRecordingSpec{"S-9", "Ada", "Smith", 8, 20, 100});
    ASSERT_EQ(Import({m_Archive, recording}).exitCode, 0);
    const fs::path itemFile = fs::path(m_Archive) / "data_1" / "data.velt";
    const std::string written = TestSupport::ReadFileBytes(itemFile);
    const std::size_t start = written.find("20240115080000");
    const std::size_t end = written.find("20240115080020");
    const std::size_t subject = written.find("S-9");
    const std::size_t name = written.find("a.ecg");
    ASSERT_TRUE(start != written.npos && end != written.npos && subject != written.npos && name != written.npos);
    // The length in milliseconds follows the end time: 20000 is 20 4E 00 00.
    const std::size_t length = written.find(std::string("\x20\x4E\x00\x00", 4), end);
    ASSERT_NE(length, written.npos);

    const struct {
        const char* what;
        std::vector<std::pair<std::size_t, char>> changes;
    } cases[] = {
        {"a start time that reads, one day later", {{start + 7, '6'}}},
        {"a start time that does not read", {{start + 4, ':'}}},
        {"a subject with a control character", {{subject + 1, '\x07'}}},
        {"a subject with a byte that is no character", {{subject + 1, '\x81'}}},
        {"a recording name with a control character", {{name + 1, '\x01'}}},
        {"a length of 20001 ms", {{length, '\x21'}}},
        // End and length agree with each other; only the recording's header tells.
        {"an end one second later and a length to match", {{end + 13, '1'}, {length, '\x08'}, {length + 1, '\x52'}}},
    };
    for (const auto& c : cases) {
        std::string damaged = written;
        for (const auto& [offset, byte] : c.changes)
            damaged[offset] = byte;
        std::ofstream(itemFile, std::ios::binary | std::ios::trunc) << damaged;
        const auto list = Import({m_Archive});
        EXPECT_EQ(list.exitCode, 0) << c.what << ": " << list.err;
        EXPECT_EQ(list.out, "1\tDAMAGED: the item file data.velt cannot be read\n") << c.what;
        EXPECT_EQ(TestSupport::ReadFileBytes(itemFile), damaged) << c.what;
    }
    std::ofstream(itemFile, std::ios::binary | std::ios::trunc) << written;
    EXPECT_EQ(Import({m_Archive}).out, "1\tS-9\tAda Smith\t15-Jan-2024 08:00:00.000\t20s \tISHNE\tNEW\n");
}

TEST_F(ImportToolTest, AskedForHelpItPrintsItsUsageAndEndsWellWhileAWrongLineIsRefused) {
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        bool usageOnOutput;
    } cases[] = {
        {{"--help"}, 0, true}, {{"-h"}, 0, true}, {{m_Archive, "--help"}, 0, true}, {{"--helpme", m_Archive}, 2, false},
        {{}, 2, false},
    };
    for (const auto& c : cases) {
        const auto run = Import(c.arguments);
        std::string line;
        for (const std::string& word : c.arguments) {
            line += word + " ";
        }
        EXPECT_EQ(run.exitCode, c.exitCode) << line << "\n" << run.err;
        EXPECT_EQ(run.out.find("Usage: CaseKeeperImport") != std::string::npos, c.usageOnOutput) << line;
        EXPECT_EQ(run.out.find("--analyze ") != std::string::npos, c.usageOnOutput) << line;
        EXPECT_EQ(run.err.find("Usage: CaseKeeperImport") != std::string::npos, !c.usageOnOutput) << line;
        if (c.usageOnOutput) {
            EXPECT_THAT(run.err, IsEmpty()) << line;
        }
    }
    EXPECT_FALSE(fs::exists(m_Archive)) << "a request for help made an archive";
}

TEST_F(ImportToolTest, ARunWaitsForAnotherCaseKeeperWorkingOnTheArchiveSayingSo) {
    const std::string first = Recording("first.ecg", {"S-1"});
    ASSERT_EQ(Import({m_Archive, first}).exitCode, 0);
    // Another CaseKeeper runs its jobs on the archive meanwhile.
    auto other = std::make_unique<CArchiveLock>();
    other->Acquire((fs::path(m_Archive) / kOptionsFolderName).string());
    const pid_t run = Start({m_Archive, Recording("second.ecg", {"S-2"})}, "waiting");
    const std::string said = m_Archive + ": another CaseKeeper is working on this archive; waiting until it is done";
    for (int i = 0; i < 1000 && Output("waiting.err").find(said) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_THAT(Output("waiting.err"), HasSubstr(said));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    EXPECT_EQ(::waitpid(run, &status, WNOHANG), 0) << "the run waits";
    other.reset();
    status = Wait(run);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << Output("waiting.err");
    EXPECT_EQ(ListedItems(), (std::vector<std::string>{"S-1 NEW", "S-2 NEW"}));
}

TEST_F(ImportToolTest, RunsAtOnceCreateOneArchiveAndImportEachRecordingOnce) {
    for (int round = 0; round < 4; ++round) {
        m_Archive = (m_Folder.Path() / ("archive-" + std::to_string(round))).string();
        std::vector<pid_t> runs;
        for (int run = 0; run < 2; ++run) {
            std::vector<std::string> arguments{m_Archive};
            for (int i = 0; i < 3; ++i)
                arguments.push_back(Recording(Velt::Core::Join({"r", std::to_string(run), std::to_string(i), ".ecg"}),
                                              {Velt::Core::Join({"S-", std::to_string(run), std::to_string(i)})}));
            runs.push_back(Start(arguments, "run" + std::to_string(run)));
        }
        for (int run = 0; run < 2; ++run) {
            const int status = Wait(runs[std::size_t(run)]);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "round " << round << ": " << Output("run" + std::to_string(run) + ".err");
        }
        EXPECT_THAT(ListedItems(),
                    ::testing::ElementsAre("S-00 NEW", "S-01 NEW", "S-02 NEW", "S-10 NEW", "S-11 NEW", "S-12 NEW"))
            << "round " << round;
    }
}

TEST_F(ImportToolTest, AJobFileOfAnotherRunNeverMovesARecording) {
    ASSERT_EQ(Import({m_Archive}).exitCode, 0);
    // Requests as a killed run of an earlier version and of this one would have left them, asking for a move.
    const std::string planted[] = {Recording("old.ecg", {"OLD"}), Recording("killed.ecg", {"KILLED"})};
    const std::string owners[] = {"CaseKeeperImport", "CaseKeeperImport-12345678-0000-0000-0000-000000000000"};
    for (int i = 0; i < 2; ++i)
        std::ofstream(fs::path(m_Archive) / "options" / ("ToImport_planted" + std::to_string(i)))
            << "{\"id\": \"" << owners[i] << "\", \"path\": \"" << planted[i] << "\", \"delete\": \"true\"}";

    const auto run = Import({m_Archive});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Taken over and imported, as copies: the recordings stay where they are.
    EXPECT_THAT(ListedItems(), ::testing::ElementsAre("KILLED NEW", "OLD NEW"));
    for (const std::string& path : planted)
        EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_THAT(Leftovers(), IsEmpty());
}

TEST_F(ImportToolTest, ARunKilledDuringAnAnalysisIsFinishedByTheNextRun) {
    std::vector<std::string> arguments{"--analyze", "--mainProgram=" + (m_Folder.Path() / "killing").string(),
                                       m_Archive};
    for (int i = 1; i <= 5; ++i) {
        arguments.push_back(Recording(Velt::Core::Join({"r", std::to_string(i), ".ecg"}),
                                      {Velt::Core::Join({"S-", std::to_string(i)})}));
        AnalysedSession(m_Folder.Path() / "analysed", arguments.back());
    }
    const fs::path log = m_Folder.Path() / "analyses.txt";
    WriteScript(m_Folder.Path() / "killing", AnalysingStandIn(m_Folder.Path() / "analysed", log, 2));
    WriteScript(m_Folder.Path() / "analysing", AnalysingStandIn(m_Folder.Path() / "analysed", log));
    const int status = Wait(Start(arguments, "killed"));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << Output("killed.err");

    const auto next = Import({"--analyze", "--mainProgram=" + (m_Folder.Path() / "analysing").string(), m_Archive});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_THAT(ListedItems(), ::testing::ElementsAre("S-1 UNCONFIRMED", "S-2 UNCONFIRMED", "S-3 UNCONFIRMED",
                                                      "S-4 UNCONFIRMED", "S-5 UNCONFIRMED"));
    EXPECT_THAT(Leftovers(), IsEmpty());
}

// The list of an analysing run is one line per item, whatever the main program writes on its console.
TEST_F(ImportToolTest, AnAnalysingRunListsItsItemsWithoutTheMainProgramsConsoleText) {
    const std::string recording = Recording("a.ecg", SRecordingSpec{"S-1", "Ada", "Smith", 8, 20, 100});
    AnalysedSession(m_Folder.Path() / "analysed", recording);
    WriteScript(m_Folder.Path() / "talking",
                "echo 'Qenda 3.2.0'\necho 'Starting operation/s'\n" +
                    AnalysingStandIn(m_Folder.Path() / "analysed", m_Folder.Path() / "analyses.txt"));
    const auto run =
        Import({"--analyze", "--mainProgram=" + (m_Folder.Path() / "talking").string(), m_Archive, recording});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find("Qenda"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Starting operation/s"), std::string::npos) << run.out;
    EXPECT_THAT(run.out, ::testing::MatchesRegex("1\tS-1\tAda Smith\t[^\n]*\n")) << run.out;
}

// Killed while the main program analyses a recording, the run takes the analysis with it: the main program ends
// too, rather than go on holding the recording.
TEST_F(ImportToolTest, AKilledRunEndsTheAnalysisItStarted) {
    const fs::path quorvel = fs::path(std::getenv("VELT_BIN_DIR")) / "Quorvel";
    if (!fs::exists(quorvel))
        GTEST_SKIP() << "Quorvel is not built";
    TestSupport::AdoptOrphans();
    const std::string recording = Recording("long.ecg", SRecordingSpec{"S-1", "Ada", "Smith", 8, 12 * 3600, 128});
    const pid_t importer = Start({"--analyze", "--mainProgram=" + quorvel.string(), m_Archive, recording}, "killed");
    // The main program the run started: a process whose parent is the run.
    const auto childOf = [](pid_t parent) {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
                continue;
            std::istringstream rest(line.substr(line.rfind(')') + 2));
            char state = 0;
            pid_t ppid = 0;
            rest >> state >> ppid;
            if (ppid == parent)
                return pid_t(std::stol(entry.path().filename().string()));
        }
        return pid_t(0);
    };
    pid_t analysis = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((analysis = childOf(importer)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(analysis, 0) << "the run started no analysis: " << Output("killed.err");
    // Well into its work: its recording open and its analysis begun.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(importer, SIGKILL);
    Wait(importer);
    int status = 0;
    pid_t ended = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((ended = ::waitpid(analysis, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended == 0)
        ::kill(analysis, SIGKILL);
    ASSERT_EQ(ended, analysis) << "the analysis went on after the run was killed";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << "the analysis ran on to its own end after the run was killed (status " << status << ")";
}

TEST_F(ImportToolTest, ARunKilledInTheMiddleOfACopyLeavesNothingBehindAndTheNextRunImportsIt) {
    const std::string small = Recording("small.ecg", {"SMALL"});
    const std::string large = Recording("large.ecg", {"LARGE", "Ada", "Smith", 9, 600, 500});
    const auto largeSize = fs::file_size(large);
    const int status = Wait(Start({m_Archive, small, large}, "killed", largeSize / 2));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status << Output("killed.err");
    // The kill came while half the recording was copied.
    bool partial = false;
    for (const auto& entry : fs::recursive_directory_iterator(m_Archive))
        partial = partial || (entry.path().filename() == "large.ecg" && fs::file_size(entry.path()) < largeSize);
    ASSERT_TRUE(partial);

    const auto next = Import({m_Archive});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_THAT(ListedItems(), ::testing::ElementsAre("LARGE NEW", "SMALL NEW"));
    EXPECT_THAT(Leftovers(), IsEmpty());
    // Every recording once and whole, and no other item folder holds anything.
    std::multiset<std::string> recordings;
    for (const auto& folder : fs::directory_iterator(m_Archive)) {
        if (folder.path().filename() == "options")
            continue;
        for (const auto& file : fs::directory_iterator(folder.path()))
            if (file.path().extension() == ".ecg") {
                recordings.insert(file.path().filename().string());
                EXPECT_EQ(fs::file_size(file.path()),
                          fs::file_size(m_Folder.Path() / "sources" / file.path().filename()));
            }
    }
    EXPECT_THAT(recordings, ::testing::ElementsAre("large.ecg", "small.ecg"));
}

} // namespace
} // namespace Velt::CaseKeeper::Test
