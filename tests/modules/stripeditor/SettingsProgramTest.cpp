// The editor page's settings files through the program: Quorvel in the test process keeps the page's view settings
// in "StripEditor.txt" of its configuration folder from one run to the next, and "Options > Automatic Strips
// Selection" keeps its choice in "AutomaticStrips.txt" and makes the page choose its automatic strips again.

#include "modules/stripeditor/AutomaticStrips.h"
#include "modules/stripeditor/DlgAutomaticStrips.h"
#include "modules/stripeditor/StripEditor.h"

#include "model/AnnotationTypes.h"
#include "model/Holter.h"
#include "platform/ui/ModalAnswerer.h"

#include "tests/app/ShownProgram.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

using namespace Velt;
using namespace Velt::AnnotationSpecification;
using Velt::StripEditor::CStripEditor;

class StripEditorSettingsProgramTest : public Velt::TestSupport::CShownProgramTest {
protected:
    void SetUp() override {
        SetUpProgram("stripeditor-settings");
        if (IsSkipped())
            return;
        if (!std::filesystem::exists(m_Bin / "StripEditor.so"))
            GTEST_SKIP() << "the strip editor page is not built";
        ASSERT_NO_FATAL_FAILURE(Start());
    }
    CStripEditor* Editor() {
        CStripEditor* page = LoadedPage<CStripEditor>(CStripEditor::kModuleName);
        if (page)
            page->PageWidget(); // the page's window reads the settings when it is made
        return page;
    }
};

} // namespace

TEST_F(StripEditorSettingsProgramTest, ViewSettingsAndAutomaticStripChoicesAreKept) {
    CStripEditor* page = Editor();
    ASSERT_NE(page, nullptr) << "the program did not load the strip editor";
    EXPECT_FALSE(page->m_bCenterCurrentBeat);
    page->m_bCenterCurrentBeat = true;
    page->m_bReviewMeasuresMode = true;

    // Two pauses in the recording; the longest gives the automatic strip until pauses are switched off.
    for (const auto& [from, to] : {std::pair{10.0, 12.5}, std::pair{30.0, 33.0}}) {
        CECGAnnotationPtr pause = m_App->CurrentRecording()->GetAnnotationSet().AddAnnotationOfType(AT_PAUSE);
        pause->SetStart(from * 200);
        pause->SetEnd(to * 200);
    }
    QAction* command = Item("Options", "Automatic Strips Selection");
    ASSERT_NE(command, nullptr);
    {
        Velt::Platform::CScopedDialogAnswerer answer([](Velt::Platform::CDialog& shown) {
            auto& dialog = dynamic_cast<Velt::StripEditor::CDlgAutoStripSelection&>(shown);
            EXPECT_TRUE(dialog.Rhythms().GetCheck(2)); // Pause
            shown.ClickButton(Velt::Platform::IDOK);
        });
        command->trigger();
    }
    ASSERT_EQ(page->AutomaticStrips().size(), 1u);
    EXPECT_EQ(page->AutomaticStrips()[0].m_dStart, 28 * 200); // 7 s around the 3 s pause
    {
        Velt::Platform::CScopedDialogAnswerer answer([](Velt::Platform::CDialog& shown) {
            auto& dialog = dynamic_cast<Velt::StripEditor::CDlgAutoStripSelection&>(shown);
            dialog.Rhythms().SetCheck(2, Velt::Platform::FALSE);
            shown.ClickButton(Velt::Platform::IDOK);
        });
        command->trigger();
    }
    EXPECT_TRUE(page->AutomaticStrips().empty());
    const std::filesystem::path options = m_Folder / "cfg" / "AutomaticStrips.txt";
    ASSERT_TRUE(std::filesystem::exists(options));
    EXPECT_FALSE(Velt::StripEditor::ReadAutomaticStripsOptions(options.string()).m_RhythmsToPrint.at(AT_PAUSE));

    // The page writes its settings when the program closes, and the next run reads them.
    m_App.reset();
    EXPECT_TRUE(std::filesystem::exists(m_Folder / "cfg" / "StripEditor.txt"));
    ASSERT_NO_FATAL_FAILURE(StartOnRecording());
    page = Editor();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->m_bCenterCurrentBeat);
    EXPECT_TRUE(page->m_bReviewMeasuresMode);
}
