// The report as a person saves it with a fresh configuration: File > Print Report, Save PDF, the paper size, and the
// file chooser, which proposes the recording's own folder (never the Windows drive of the options' default); a save
// that fails says why, and the next one is proposed a folder that exists again.

#include "tests/support/GuiTest.h"
#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Velt::TestSupport;
namespace fs = std::filesystem;

namespace {

class ReportFolderGuiTest : public CGuiTest {
protected:
    // The report dialog's Save PDF, the paper size kept, then the file chooser.
    void OpenPdfChooser() {
        ChooseMenu({"File", "Print Report"});
        WaitForWindow("Report Options", 60000);
        Click(WaitForWidget(SFind::Id(6001).In("Report Options")));
        WaitForWindow("Save PDF");
        PressButton("Save PDF", "OK");
    }
};

TEST_F(ReportFolderGuiTest, SavePdfProposesTheRecordingsFolderAndSaysWhyASaveFailed) {
    const fs::path recording = MakeAnalysedRecording("day.ecg");
    ASSERT_FALSE(HasFailure());
    StartProgramOn(recording);
    OpenPdfChooser();
    const SProbe chooser = WaitFor("the file chooser", [](const SProbe& p) {
        return p.Find(SFind::Name("fileNameEdit")) && p.Find(SFind::Name("lookInCombo"));
    });
    Snapshot("proposed");
    EXPECT_EQ(chooser.Find(SFind::Name("fileNameEdit"))->text, "day-Report");
    EXPECT_EQ(fs::path(chooser.Find(SFind::Name("lookInCombo"))->text), Folder());

    // A folder that is not there: the message names it.
    ChooseFile(Folder() / "missing" / "night.pdf");
    const SProbe refused = WaitFor(
        "the reason of the failure",
        [](const SProbe& p) {
            for (const SWindow& w : p.windows)
                if (w.cls == "QMessageBox")
                    return true;
            return false;
        },
        120000);
    std::string message;
    for (const SWindow& w : refused.windows)
        if (w.cls == "QMessageBox")
            for (const SWidget& widget : w.widgets)
                if (widget.cls == "QLabel")
                    message += widget.text;
    EXPECT_NE(message.find("Cannot save the PDF file!"), std::string::npos) << message;
    EXPECT_NE(message.find((Folder() / "missing").string() + " does not exist"), std::string::npos) << message;
    Snapshot("failure");
    PressButton("", "OK");

    // The next save is proposed the recording's folder again, and writes the report there.
    OpenPdfChooser();
    const SProbe again =
        WaitFor("the file chooser", [](const SProbe& p) { return p.Find(SFind::Name("lookInCombo")); });
    EXPECT_EQ(fs::path(again.Find(SFind::Name("lookInCombo"))->text), Folder());
    ChooseFile(Folder() / "day-Report.pdf", "chooser-again");
    // Written once its worker has ended and its progress window, which holds the menus, has closed.
    WaitFor(
        "the PDF", [&](const SProbe& p) { return fs::exists(Folder() / "day-Report.pdf") && !p.Busy(); }, 180000);
    EXPECT_EQ(ReadFileBytes(Folder() / "day-Report.pdf").substr(0, 5), "%PDF-");
    Snapshot("saved");
    EXPECT_EQ(QuitProgram(), 0);
}

} // namespace
