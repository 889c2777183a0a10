// The command-line import of scripts, run as the built program: it creates the archive, imports recordings as
// items, lists them, and refuses a duplicate with the archive's reason and exit code 1.

#include "tests/casekeeper/core/ArchiveFixture.h"
#include "tests/support/ProgramRun.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace Velt::CaseKeeper::Test {
namespace {

TEST(ImportToolTest, ImportsIntoANewArchiveAndRefusesADuplicate) {
    const char* bin = std::getenv("VELT_BIN_DIR");
    if (!bin || !fs::exists(fs::path(bin) / "CaseKeeperImport") || !fs::exists(fs::path(bin) / "Plugins"))
        GTEST_SKIP() << "CaseKeeperImport or the reader plug-ins are not built";
    TestSupport::CTempFolder folder("casekeeper-import");
    const fs::path recording = folder.Path() / "a.ecg";
    WriteRecording(recording, SRecordingSpec{"S-9", "Ada", "Smith", 8, 20, 100});
    const std::string archive = (folder.Path() / "archive").string();
    const fs::path program = fs::path(bin) / "CaseKeeperImport";

    const auto first = TestSupport::RunProgram(program, {archive, recording.string()}, folder.Path(), folder.Path());
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "1\tS-9\tAda Smith\t15-Jan-2024 08:00:00.000\t20s \tISHNE\tNEW\n");
    EXPECT_TRUE(fs::exists(fs::path(archive) / "data_1" / "a.ecg"));
    EXPECT_TRUE(fs::exists(recording)); // copied, not moved

    const auto again = TestSupport::RunProgram(program, {archive, recording.string()}, folder.Path(), folder.Path());
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_THAT(again.err, HasSubstr("is a duplicate of ECG at item 1"));
}

} // namespace
} // namespace Velt::CaseKeeper::Test
