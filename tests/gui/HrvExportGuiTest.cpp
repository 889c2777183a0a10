// HRV > Export HRV as a person uses it: the file chooser (in the recording's folder), the progress window, and a box
// that says why an export that cannot be written failed, naming the file and the system's reason; the next export
// writes the table.

#include "tests/support/GuiTest.h"
#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

using namespace Velt::TestSupport;
namespace fs = std::filesystem;

namespace {

class HrvExportGuiTest : public CGuiTest {};

TEST_F(HrvExportGuiTest, AnExportThatCannotBeWrittenSaysWhichFileAndWhy) {
    const fs::path recording = MakeRecording("short.ecg", 15 * 60);
    AnalyseInBatch(recording, {"--analyzeBeat", "--saveSession"});
    ASSERT_FALSE(HasFailure());
    StartProgramOn(recording);

    // The chooser opens in the recording's folder, not in the folder the program runs in.
    const fs::path missing = Folder() / "missing" / "hrv.csv";
    ChooseMenu({"HRV", "Export HRV"});
    const SProbe chooser =
        WaitFor("the file chooser", [](const SProbe& p) { return p.Find(SFind::Name("lookInCombo")); });
    EXPECT_EQ(fs::path(chooser.Find(SFind::Name("lookInCombo"))->text), Folder());
    ChooseFile(missing, "chooser");
    const auto isMessage = [](const SWindow& w) { return w.cls == "QMessageBox"; };
    const SProbe refused = WaitFor(
        "the box saying why",
        [&](const SProbe& p) { return std::any_of(p.windows.begin(), p.windows.end(), isMessage); }, 60000);
    std::string message;
    for (const SWindow& w : refused.windows)
        if (isMessage(w))
            for (const SWidget& widget : w.widgets)
                if (widget.cls == "QLabel")
                    message += widget.text;
    EXPECT_EQ(message, "Error exporting HRV file: the file " + missing.string() +
                           " cannot be written: No such file or directory");
    Snapshot("failure");
    PressButton("", "OK");
    EXPECT_FALSE(fs::exists(missing.parent_path()));

    // The name without its extension gets ".csv"; nothing else is left in the folder.
    const std::set<std::string> before = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder()))
            names.insert(entry.path().filename().string());
        return names;
    }();
    ChooseMenu({"HRV", "Export HRV"});
    ChooseFile(Folder() / "hrv");
    // The table is there once its export's worker has ended and its progress window, which holds the menus, has
    // closed.
    WaitFor(
        "the table", [&](const SProbe& p) { return fs::exists(Folder() / "hrv.csv") && !p.Busy(); }, 60000);
    EXPECT_EQ(ReadFileBytes(Folder() / "hrv.csv").rfind("Time bin;nRR;RR Mean;PNN50;SDNN;RMSSD\n", 0), 0u);
    Snapshot("written");
    std::set<std::string> after;
    for (const auto& entry : fs::directory_iterator(Folder()))
        after.insert(entry.path().filename().string());
    std::set<std::string> expected = before;
    expected.insert("hrv.csv");
    EXPECT_EQ(after, expected);
    EXPECT_EQ(QuitProgram(), 0);
}

} // namespace
