// Undo and redo as the program runs them: Undo.so loaded into the menu "Edit" and the toolbar, editing steps of a
// module kept from their change records, undone and redone through the menu and Ctrl+Z / Ctrl+Y, both by the
// inverse of each listed change and by the whole state a step kept.

#include "framework/DataIds.h"
#include "framework/SharedObjects.h"
#include "model/AnnotationTypes.h"
#include "model/Holter.h"
#include "model/editing/DataEditing.h"
#include "model/editing/HolterStatus.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Snapshot.h"
#include "session/SessionFile.h"

#include "tests/app/ShownProgram.h"

#include <QApplication>
#include <QKeyEvent>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

using namespace Velt::Framework::DataIds;
namespace Names = Velt::Framework::ModuleNames;
namespace Shared = Velt::Framework::SharedObjects;
using Velt::Editing::CDataEditing;

// Stands for an editing page: deletes beats through the editing layer and announces each step, as pages do.
class CEditorProbe : public Velt::Framework::CModule {
public:
    CEditorProbe() : CModule("05_EditorProbe") {}
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned int id, boost::any& data) override {
        if (id == kDataSelection)
            Velt::Framework::CastData(data, m_dSelection);
        if (id == kDataShowPage)
            ++m_iShowPage;
    }
    void ProvideData(const char*, unsigned int, boost::any&) override {}

    // Deletes the beat at that index of the recording's beats and announces the step.
    void DeleteBeat(Velt::CHolter& recording, std::size_t index) {
        Velt::Editing::CDataEditingOptions* options = nullptr;
        GetSharedObject(Shared::kDataEditingOptions, options);
        CDataEditing editing(&recording, nullptr, options);
        editing.SetSilent(true);
        auto& set = recording.GetAnnotationSet();
        const auto beats = Beats(recording);
        ASSERT_LT(index, beats.size());
        ASSERT_TRUE(editing.DeleteBeats({set.FindNode(beats[index].get())}));
        Velt::Editing::CChangedDataDetails& step = editing;
        SendData(kDataEdited, &step);
    }
    // Keeps the whole state, then deletes every beat at once, as an analysis that replaces them does.
    void DeleteAllBeatsKeepingTheState(Velt::CHolter& recording) {
        Velt::Editing::CChangedDataDetails step;
        Velt::Session::StoreFullState(step, recording, Velt::Editing::CHolterStatus().ToString());
        auto& set = recording.GetAnnotationSet();
        for (const auto& beat : Beats(recording))
            set.Erase(set.FindNode(beat.get()));
        SendData(kDataEdited, &step);
    }
    void Select(double position) { SendData(kDataSelection, position); }

    static std::vector<Velt::CECGAnnotationPtr> Beats(Velt::CHolter& recording) {
        return recording.GetAnnotationSet().GetAnnotationsOfMode(Velt::AnnotationSpecification::AM_BEAT);
    }

    double m_dSelection = -1;
    int m_iShowPage = 0;
};

class UndoProgramTest : public Velt::TestSupport::CShownProgramTest {
protected:
    void SetUp() override {
        SetUpProgram("undo-program");
        if (IsSkipped())
            return;
        auto options = DefaultRecording();
        options.mix = Velt::TestSupport::SEventMix::None();
        ASSERT_NO_FATAL_FAILURE(Start(nullptr, {}, options, true));
        AddProbe(m_Editor);
        ASSERT_GT(Beats().size(), 20u);
    }

    std::vector<Velt::CECGAnnotationPtr> Beats() { return CEditorProbe::Beats(*m_App->CurrentRecording()); }
    std::vector<double> Starts() {
        std::vector<double> starts;
        for (const auto& beat : Beats())
            starts.push_back(beat->GetStart());
        return starts;
    }
    bool Enabled(QAction* action) {
        m_pFrame->UpdateCommandUI();
        return action->isEnabled();
    }

    CEditorProbe m_Editor;
};

} // namespace

TEST_F(UndoProgramTest, UndoRevertsTheLastEditAndRedoBringsItBack) {
    QAction* undo = Item("Edit", "Undo");
    QAction* redo = Item("Edit", "Redo");
    ASSERT_TRUE(undo && redo);
    EXPECT_FALSE(Enabled(undo));
    EXPECT_FALSE(Enabled(redo));
    EXPECT_EQ(undo->text().toStdString(), "Undo\tCtrl+Z");

    const std::vector<double> original = Starts();
    m_Editor.Select(1234.0);
    m_Editor.DeleteBeat(*m_App->CurrentRecording(), 5);
    m_Editor.Select(5000.0);
    m_Editor.DeleteBeat(*m_App->CurrentRecording(), 10);
    const std::vector<double> edited = Starts();
    ASSERT_EQ(edited.size(), original.size() - 2);
    EXPECT_TRUE(Enabled(undo));

    // The newest step first: its beat comes back, the views go back to the position selected when it was made.
    undo->trigger();
    std::vector<double> once = Starts();
    EXPECT_EQ(once.size(), original.size() - 1);
    EXPECT_NE(std::find(once.begin(), once.end(), original[11]), once.end());
    EXPECT_EQ(std::find(once.begin(), once.end(), original[5]), once.end());
    EXPECT_EQ(m_Editor.m_dSelection, 5000.0);
    EXPECT_EQ(m_Editor.m_iShowPage, 0); // the request goes to the main frame only
    undo->trigger();
    EXPECT_EQ(Starts(), original);
    EXPECT_EQ(m_Editor.m_dSelection, 1234.0);
    EXPECT_FALSE(Enabled(undo));
    EXPECT_TRUE(Enabled(redo));

    // Redo brings the edits back in their order; undo takes them back again.
    redo->trigger();
    EXPECT_EQ(Starts(), once);
    redo->trigger();
    EXPECT_EQ(Starts(), edited);
    EXPECT_FALSE(Enabled(redo));
    undo->trigger();
    EXPECT_EQ(Starts(), once);

    // A new edit ends what could be redone.
    m_Editor.DeleteBeat(*m_App->CurrentRecording(), 0);
    EXPECT_FALSE(Enabled(redo));
    // The recording counts as edited.
    EXPECT_NE(m_pFrame->windowTitle().toStdString().find("(*)"), std::string::npos);
}

TEST_F(UndoProgramTest, AStepThatKeptTheWholeStateIsUndoneByLoadingItBack) {
    const std::vector<double> original = Starts();
    m_Editor.DeleteAllBeatsKeepingTheState(*m_App->CurrentRecording());
    ASSERT_TRUE(Beats().empty());
    // The menu items are brought up to date first, as the frame does before a menu opens: a disabled item would not
    // run.
    ASSERT_TRUE(Enabled(Item("Edit", "Undo")));
    Item("Edit", "Undo")->trigger();
    EXPECT_EQ(Starts(), original);
    ASSERT_TRUE(Enabled(Item("Edit", "Redo")));
    Item("Edit", "Redo")->trigger();
    EXPECT_TRUE(Beats().empty());
}

TEST_F(UndoProgramTest, KeepsFiveStepsAndFollowsTheKeysTheRecordingAndTheConfirmation) {
    const std::vector<double> original = Starts();
    for (int step = 0; step < 6; ++step)
        m_Editor.DeleteBeat(*m_App->CurrentRecording(), 0);
    // Ctrl+Z, as the key table delivers it to the module, five times: the oldest step stays done.
    m_pFrame->show();
    for (int i = 0; i < 6; ++i) {
        // The main window is active again once the undo's progress window has gone.
        m_pFrame->activateWindow();
        QApplication::setActiveWindow(m_pFrame);
        QKeyEvent ctrlZ(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, "z");
        QApplication::sendEvent(m_pFrame, &ctrlZ);
    }
    const std::vector<double> after = Starts();
    EXPECT_EQ(after.size(), original.size() - 1);
    EXPECT_EQ(std::vector<double>(original.begin() + 1, original.end()), after);
    EXPECT_FALSE(Enabled(Item("Edit", "Undo")));

    // A confirmed recording is not edited, not even by undo.
    m_Editor.DeleteBeat(*m_App->CurrentRecording(), 0);
    Velt::Platform::CScopedAnswerer yes(
        [](const std::string&, const std::string&, unsigned) { return Velt::Platform::IDOK; });
    ASSERT_TRUE(m_App->SaveSession(false)); // only a saved recording is confirmed
    m_App->ConfirmModule().Execute();
    EXPECT_FALSE(Enabled(Item("Edit", "Undo")));
    m_App->ConfirmModule().Execute();
    EXPECT_TRUE(Enabled(Item("Edit", "Undo")));

    // Another recording starts with nothing to undo.
    Velt::Platform::CScopedAnswerer no(
        [](const std::string&, const std::string&, unsigned) { return Velt::Platform::IDNO; });
    m_App->LoadRecord(RecordingPath().string());
    EXPECT_FALSE(Enabled(Item("Edit", "Undo")));
    EXPECT_FALSE(Enabled(Item("Edit", "Redo")));
    // The toolbar carries the undo button.
    bool button = false;
    for (QAction* action : m_pFrame->GetToolBar()->actions())
        button = button || action->toolTip().startsWith("Undo");
    EXPECT_TRUE(button);
    m_pFrame->resize(900, 500);
    Velt::Platform::SaveSnapshot(m_pFrame->grab().toImage(), "UndoInTheToolbar");
}
