// The main program's command lines: an argument vector in which no name can split an argument or add an option.
#include "casekeeper/core/ProgramLauncher.h"

#include "tests/support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

using ::testing::ElementsAre;

namespace Velt::CaseKeeper::Test {

namespace {

TEST(ProgramLauncher, BuildsTheCommandLinesAsArgumentVectors) {
    const CProgramLauncher launcher("/opt/velt/Quorvel", "/home/u/cfg dir/");
    // A record path with blanks, quotes and what looks like an option stays one argument.
    const std::string record = "/arch/data_1/we\"ird --plugins=/tmp/evil.ecg";
    EXPECT_THAT(launcher.GetAnalysisCommandLine(record),
                ElementsAre("/opt/velt/Quorvel", "--patList", "--input=" + record, "--hide", "--analyzeBeat",
                            "--analyzeRhythm", "--saveSession", "--configFolder=/home/u/cfg dir/"));
    EXPECT_THAT(launcher.GetLongAnalysisCommandLine(record),
                ElementsAre("/opt/velt/Quorvel", "--patList", "--input=" + record, "--hide", "--analyzeBeatLong",
                            "--saveSession", "--configFolder=/home/u/cfg dir/"));
    EXPECT_THAT(launcher.GetOpenCommandLine(record, {}),
                ElementsAre("/opt/velt/Quorvel", "--patList", "--input=" + record, "--configFolder=/home/u/cfg dir/"));
    EXPECT_THAT(CProgramLauncher("/q", "").GetAnalysisCommandLine("/r.ecg"),
                ElementsAre("/q", "--patList", "--input=/r.ecg", "--hide", "--analyzeBeat", "--analyzeRhythm",
                            "--saveSession"));
    EXPECT_EQ(FormatOption("configFolder", ""), "--configFolder");
}

TEST(ProgramLauncher, WritesTheFollowingRecordingsForTheOpenCommand) {
    TestSupport::CTempFolder folder("casekeeper-launcher");
    const CProgramLauncher launcher("/q", folder.Path().string());
    const std::string list = folder.File(kNextFilesListName);
    EXPECT_THAT(launcher.GetOpenCommandLine("/a.ecg", {"/b b.ecg", "/c.ecg"}),
                ElementsAre("/q", "--patList", "--input=/a.ecg", "--configFolder=" + folder.Path().string(),
                            "--nextFilesPatList=" + list));
    std::ifstream in(list, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "/b b.ecg\r\n/c.ecg\r\n");

    // A list that cannot be written is an error, never an older list for the main program to browse.
    const CProgramLauncher nowhere("/q", (folder.Path() / "missing").string());
    EXPECT_THROW(nowhere.GetOpenCommandLine("/a.ecg", {"/b.ecg"}), std::runtime_error);
}

} // namespace

} // namespace Velt::CaseKeeper::Test
