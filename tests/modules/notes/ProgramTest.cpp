// The annotations page as the program shows it: Quorvel opened on a generated recording loads NotesView.so as a
// floating page, and the page's tree summarises the recording's annotations once its tab is shown.

#include "framework/GraphicModule.h"
#include "framework/Tab.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Snapshot.h"

#include "tests/app/ShownProgram.h"
#include "tests/support/BeatList.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class NotesViewProgramTest : public Velt::TestSupport::CShownProgramTest {
protected:
    void SetUp() override {
        SetUpProgram("notesview-program");
        if (IsSkipped())
            return;
        if (!std::filesystem::exists(m_Bin / "NotesView.so"))
            GTEST_SKIP() << "the annotations page is not built";
        const Velt::TestSupport::SSyntheticHolterOptions options = DefaultRecording();
        Velt::TestSupport::WriteBeatList(Velt::TestSupport::CSyntheticHolter(options), RecordingPath());
        ASSERT_NO_FATAL_FAILURE(Start(nullptr, {}, options));
    }
    Velt::Framework::CGraphicModule* Page(const char* name) {
        for (auto* tab : m_pFrame->findChildren<Velt::Framework::CTab*>())
            for (auto* page : tab->Pages())
                if (page->Name() == std::string(name))
                    return page;
        return nullptr;
    }
};

} // namespace

TEST_F(NotesViewProgramTest, TheProgramShowsTheAnnotationTree) {
    Velt::Framework::CGraphicModule* page = Page("Annotations Summary");
    ASSERT_NE(page, nullptr) << "the program did not load the annotations page into a pane";
    m_pFrame->SetTabSelected("Annotations Summary");
    page->OnSetActive();
    auto* tree = page->PageWidget()->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0).toStdString(), "Annotations");
    // The generated recording's beats are there, counted.
    bool beats = false;
    for (int i = 0; i < root->childCount(); ++i)
        beats = beats || root->child(i)->text(0).startsWith("Beat annotations: ");
    EXPECT_TRUE(beats);
    page->PageWidget()->resize(500, 400);
    Velt::Platform::SaveSnapshot(page->PageWidget()->grab().toImage(), "NotesViewProgramPage");
}
