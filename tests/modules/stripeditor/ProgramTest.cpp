// The strip editor as the program shows it: Quorvel opened on the 25-hour sample recording (3 leads, 200 Hz, with
// its beats listed beside it) loads StripEditor.so into the right pane; keys pressed in the main window reach the
// page as its shortcut features, which move the window, step through a list of ventricular beats another page sent,
// relabel and delete beats and mark noise, each edit reaching the other modules as a change record.

#include "framework/AnnotationSelection.h"
#include "framework/DataIds.h"
#include "framework/Tab.h"
#include "model/AnnotationTypes.h"
#include "model/Holter.h"
#include "model/editing/ChangedDataDetails.h"
#include "modules/stripeditor/StripEditor.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"

#include "tests/app/ShownProgram.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <tuple>

namespace {

using namespace Velt;
using namespace Velt::Framework::DataIds;
using namespace Velt::AnnotationSpecification;
using Velt::StripEditor::CStripEditor;
using Velt::TestSupport::EBeatType;

// Stands for the other pages: sends a list of annotations and records what the editor tells everybody.
class CPageProbe : public Velt::Framework::CModule {
public:
    CPageProbe() : CModule("05_PageProbe") {}
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int id, boost::any& data) override {
        if (std::string(sender) != CStripEditor::kModuleName)
            return;
        if (id == kDataSelection)
            Velt::Framework::CastData(data, m_dCentre);
        if (id == kDataActiveAnnotation) {
            Velt::Framework::CAnnotationActive* active = nullptr;
            Velt::Framework::CastData(data, active);
            m_sActive = active->text;
            m_dActiveStart = active->annotation->GetStart();
        }
        if (id == kDataEdited) {
            Editing::CChangedDataDetails* details = nullptr;
            Velt::Framework::CastData(data, details);
            ++m_iEdits;
            m_LastEdit = *details;
        }
    }
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void SendList(Velt::Framework::CAnnotationsVector& list) { SendData(kDataAnnotationList, &list); }

    double m_dCentre = -1;
    std::string m_sActive;
    double m_dActiveStart = -1;
    int m_iEdits = 0;
    Editing::CChangedDataDetails m_LastEdit;
};

class StripEditorProgramTest : public Velt::TestSupport::CShownProgramTest {
protected:
    void SetUp() override {
        SetUpProgram("stripeditor-program");
        if (IsSkipped())
            return;
        ASSERT_TRUE(std::filesystem::exists(m_Bin / "StripEditor.so")) << "the strip editor page is not built";
        // The demo's sample: a day and an hour, three leads at 200 Hz, seed 1.
        Velt::TestSupport::SSyntheticHolterOptions options;
        options.durationSeconds = 25 * 3600;
        const Velt::TestSupport::CSyntheticHolter holter(options);
        std::ofstream list(std::filesystem::path(RecordingPath()).replace_extension("txt"), std::ios::binary);
        for (const Velt::TestSupport::SBeat& beat : holter.Truth().beats) {
            const int code = beat.type == EBeatType::Ventricular ? 2 : beat.type == EBeatType::Supraventricular ? 1 : 0;
            char line[32];
            std::snprintf(line, sizeof line, "%010lld,%06d,%03d\n", static_cast<long long>(beat.sample), 0, code);
            list << line;
        }
        list.close();
        ASSERT_NO_FATAL_FAILURE(Start(nullptr, {}, options));
        AddProbe(m_Probe);
        for (auto* tab : m_pFrame->findChildren<Velt::Framework::CTab*>())
            for (auto* page : tab->Pages())
                if (page->Name() == std::string(CStripEditor::kModuleName))
                    m_pEditor = dynamic_cast<CStripEditor*>(page);
        ASSERT_NE(m_pEditor, nullptr) << "the program did not load the strip editor into a pane";
        m_pFrame->show();
        m_pFrame->SetTabSelected(CStripEditor::kModuleName);
        m_pEditor->OnSetActive();
        m_pEditor->PageWidget()->window()->resize(1400, 800);
        QApplication::processEvents();
    }

    // A key pressed in the main window, as the user presses it.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        m_pFrame->activateWindow();
        QApplication::setActiveWindow(m_pFrame);
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(m_pFrame, &press);
        // The view marks the current item when it paints.
        m_pEditor->View().Widget()->repaint();
    }
    std::vector<CECGAnnotationPtr> OfType(ANNOTATION_TYPE type) {
        return m_App->CurrentRecording()->GetAnnotationSet().GetAnnotationsOfType(type);
    }
    CECGAnnotationPtr BeatAt(double start) {
        for (const CECGAnnotationPtr& beat :
             m_App->CurrentRecording()->GetAnnotationSet().GetAnnotationsOfMode(AM_BEAT))
            if (beat->GetStart() == start)
                return beat;
        return nullptr;
    }
    // Every annotation of the recording, in tree order, with its depth, kind, positions, lead and value.
    std::vector<std::string> Annotations() {
        std::vector<std::string> out;
        const auto& tree = m_App->CurrentRecording()->GetAnnotationSet().GetTree();
        const std::function<void(decltype(tree.begin_top()), decltype(tree.begin_top()), int)> walk =
            [&](auto from, auto to, int depth) {
                for (auto it = from; it != to; ++it) {
                    const CECGAnnotation& a = **it;
                    char line[256];
                    std::snprintf(line, sizeof line, "%d %u %u %s %.3f %.3f %d %s", depth, unsigned(a.GetMode()),
                                  unsigned(a.GetType()), a.GetAnnotationID().GetLabel().c_str(), a.GetStart(),
                                  a.GetEnd(), int(a.GetLeadID().GetSpec()), a.GetValueText().c_str());
                    out.push_back(line);
                    walk(tree.begin_children(it.node), tree.end_children(it.node), depth + 1);
                }
            };
        walk(tree.begin_top(), tree.end_top(), 0);
        return out;
    }
    // The entries of b that a lacks (as many times as they are missing), at most ten.
    static std::vector<std::string> Missing(std::vector<std::string> a, std::vector<std::string> b) {
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        std::vector<std::string> out;
        std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(out));
        if (out.size() > 10)
            out.resize(10);
        return out;
    }
    bool Shown(double start) {
        const auto& navigation = m_pEditor->Navigation();
        return navigation.WindowStart() < start && start < navigation.WindowStart() + navigation.GetPageSamples();
    }

    CPageProbe m_Probe;
    CStripEditor* m_pEditor = nullptr;
};

} // namespace

TEST_F(StripEditorProgramTest, KeysMoveTheWindowStepThroughVentricularBeatsAndEditThem) {
    auto& navigation = m_pEditor->Navigation();
    const std::vector<std::string> original = Annotations();
    // The record-export module lets the strips of the recording be exported.
    if (std::filesystem::exists(m_Bin / "ExcerptWriter.so")) {
        EXPECT_TRUE(m_pEditor->View().ExportAllowed());
    }
    ASSERT_NE(navigation.Page(), nullptr) << "the page shows no window of the recording";
    EXPECT_EQ(navigation.WindowStart(), 0u);
    ASSERT_EQ(navigation.GetPageSamples(), 2000); // 10 s at 200 Hz

    // Page and line steps, announced to the others with the centre sample.
    Press(Qt::Key_PageDown);
    EXPECT_EQ(navigation.WindowStart(), 2000u);
    EXPECT_EQ(m_Probe.m_dCentre, 3000.0);
    Press(Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(navigation.WindowStart(), 2200u);
    Press(Qt::Key_PageUp);
    EXPECT_EQ(navigation.WindowStart(), 200u);

    // Another page hands over the ventricular beats of the day; Tab and End go through them.
    const std::vector<CECGAnnotationPtr> ventricular = OfType(AT_BEAT_PVC);
    ASSERT_GT(ventricular.size(), 20u);
    Velt::Framework::CAnnotationsVector list;
    list.name = "Ventricular beats";
    list.annotations = ventricular;
    m_Probe.SendList(list);
    ASSERT_EQ(navigation.Selection().size(), ventricular.size());
    Press(Qt::Key_Tab);
    EXPECT_EQ(navigation.SelectionIndex(), 0);
    EXPECT_TRUE(Shown(ventricular[0]->GetStart()));
    EXPECT_EQ(m_Probe.m_sActive, "Ventricular beats ( 1 of " + std::to_string(ventricular.size()) + " )");
    Press(Qt::Key_End);
    EXPECT_EQ(navigation.SelectionIndex(), int(ventricular.size()) - 1);
    EXPECT_TRUE(Shown(ventricular.back()->GetStart()));
    EXPECT_GT(ventricular.back()->GetStart(), 24 * 3600 * 200.0);
    Press(Qt::Key_Home);
    Press(Qt::Key_Tab);
    EXPECT_EQ(navigation.SelectionIndex(), 1);
    const double second = ventricular[1]->GetStart();
    EXPECT_TRUE(Shown(second));
    EXPECT_EQ(m_Probe.m_dActiveStart, second);

    // N relabels the current beat to normal; the other modules get the change.
    const int edits = m_Probe.m_iEdits;
    Press(Qt::Key_N);
    ASSERT_EQ(m_Probe.m_iEdits, edits + 1);
    ASSERT_NE(BeatAt(second), nullptr);
    EXPECT_EQ(BeatAt(second)->GetType(), AT_BEAT_NORMAL);
    EXPECT_EQ(OfType(AT_BEAT_PVC).size(), ventricular.size() - 1);

    // Delete removes it; the selection forgets it and the next Tab shows the entry that took its place.
    Press(Qt::Key_Delete);
    ASSERT_EQ(m_Probe.m_iEdits, edits + 2);
    EXPECT_EQ(BeatAt(second), nullptr);
    ASSERT_EQ(m_Probe.m_LastEdit.m_vDeleted.size(), 1u);
    EXPECT_EQ(m_Probe.m_LastEdit.m_vDeleted[0].m_Annotation.GetStart(), second);
    EXPECT_EQ(navigation.Selection().size(), ventricular.size() - 1);
    Press(Qt::Key_Tab);
    EXPECT_EQ(navigation.SelectionIndex(), 1);
    const double third = ventricular[2]->GetStart();
    EXPECT_TRUE(Shown(third));

    // A marks the stretch around the current beat as noise.
    const std::size_t regions = m_App->CurrentRecording()->GetAnnotationSet().GetAnnotationsOfMode(AM_NOISE).size();
    Press(Qt::Key_A);
    ASSERT_EQ(m_Probe.m_iEdits, edits + 3);
    const auto noise = m_App->CurrentRecording()->GetAnnotationSet().GetAnnotationsOfMode(AM_NOISE);
    ASSERT_EQ(noise.size(), regions + 1);
    bool covers = false;
    for (const CECGAnnotationPtr& region : noise)
        covers = covers || (region->GetStart() < third && third < region->GetEnd());
    EXPECT_TRUE(covers);

    // The point menu of a right click on the next ventricular beat deletes it.
    Press(Qt::Key_Tab);
    const double fourth = ventricular[3]->GetStart();
    ASSERT_TRUE(Shown(fourth));
    Velt::Platform::CRect mark;
    ASSERT_GE(m_pEditor->View().GetMarkRect(fourth - navigation.WindowStart(), false, mark), 0);
    const QPointF at(mark.left + 2, (mark.top + mark.bottom) / 2);
    QWidget* view = m_pEditor->View().Widget();
    std::vector<std::string> offered;
    {
        Velt::Platform::CScopedMenuAnswerer answer([&](const Velt::Platform::CMenu& menu) {
            for (Velt::Platform::UINT i = 0; i < menu.GetMenuItemCount(); ++i)
                offered.push_back(menu.GetMenuString(i, Velt::Platform::MF_BYPOSITION));
            return menu.FindCommand("Delete Selected Beat");
        });
        for (auto [type, button, buttons] :
             {std::tuple{QEvent::MouseMove, Qt::NoButton, Qt::MouseButtons()},
              std::tuple{QEvent::MouseButtonPress, Qt::RightButton, Qt::MouseButtons(Qt::RightButton)},
              std::tuple{QEvent::MouseButtonRelease, Qt::RightButton, Qt::MouseButtons()}}) {
            QMouseEvent event(type, at, view->mapToGlobal(at), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(view, &event);
        }
        EXPECT_EQ(answer.Calls(), 1);
    }
    EXPECT_NE(std::find(offered.begin(), offered.end(), "Delete Selected Beat"), offered.end());
    // The menu shows the program's keys of its entries.
    EXPECT_TRUE(std::any_of(offered.begin(), offered.end(), [](const std::string& entry) {
        return entry.rfind("Adjust Detection Position\t", 0) == 0;
    })) << ::testing::PrintToString(offered);
    EXPECT_EQ(BeatAt(fourth), nullptr);
    EXPECT_EQ(m_Probe.m_iEdits, edits + 4);

    // Edit > Undo takes the four edits of the page back, one by one, to the recording as it was opened; Redo
    // brings the last one back.
    QAction* undo = Item("Edit", "Undo");
    ASSERT_NE(undo, nullptr);
    for (int step = 0; step < 4; ++step) {
        m_pFrame->UpdateCommandUI();
        ASSERT_TRUE(undo->isEnabled()) << "step " << step;
        undo->trigger();
    }
    const std::vector<std::string> undone = Annotations();
    EXPECT_EQ(undone.size(), original.size());
    EXPECT_TRUE(undone == original) << "only after undo: " << ::testing::PrintToString(Missing(original, undone))
                                    << "\nonly before the edits: "
                                    << ::testing::PrintToString(Missing(undone, original));
    QAction* redo = Item("Edit", "Redo");
    ASSERT_NE(redo, nullptr);
    m_pFrame->UpdateCommandUI();
    ASSERT_TRUE(redo->isEnabled());
    redo->trigger();
    EXPECT_NE(BeatAt(second), nullptr);
    EXPECT_EQ(BeatAt(second)->GetType(), AT_BEAT_NORMAL);
    EXPECT_EQ(OfType(AT_BEAT_PVC).size(), ventricular.size() - 1);

    // The rhythm episodes the recording was opened with: Tab brings each into view.
    const auto episodes = m_App->CurrentRecording()->GetAnnotationSet().GetAnnotationsOfMode(AM_RHYTHM);
    ASSERT_GT(episodes.size(), 2u);
    Velt::Framework::CAnnotationsVector rhythms;
    rhythms.name = "Episodes";
    rhythms.annotations = {episodes.begin() + 1, episodes.end()};
    m_Probe.SendList(rhythms);
    Press(Qt::Key_Tab);
    Press(Qt::Key_Tab);
    EXPECT_EQ(navigation.SelectionIndex(), 1);
    const double episode = episodes[2]->GetStart();
    EXPECT_LE(navigation.WindowStart(), episode);
    EXPECT_LT(episode, navigation.WindowStart() + navigation.GetPageSamples());
    EXPECT_EQ(m_Probe.m_sActive, "Episodes ( 2 of " + std::to_string(episodes.size() - 1) + " )");

    m_pEditor->PageWidget()->repaint();
    Velt::Platform::SaveSnapshot(m_pEditor->PageWidget()->grab().toImage(), "StripEditorProgramPage");

    // A confirmed recording is not edited from the keys; the selection still steps.
    Velt::Platform::CScopedAnswerer yes(
        [](const std::string&, const std::string&, unsigned) { return Velt::Platform::IDOK; });
    ASSERT_TRUE(m_App->SaveSession(false)); // only a saved recording is confirmed
    m_App->ConfirmModule().Execute();
    ASSERT_TRUE(m_pEditor->IsRecordConfirmed());
    const int confirmedEdits = m_Probe.m_iEdits;
    const std::size_t normals = OfType(AT_BEAT_NORMAL).size();
    Press(Qt::Key_Delete);
    Press(Qt::Key_V);
    Press(Qt::Key_A);
    EXPECT_EQ(m_Probe.m_iEdits, confirmedEdits);
    EXPECT_EQ(OfType(AT_BEAT_NORMAL).size(), normals);
    Press(Qt::Key_Tab);
    EXPECT_EQ(navigation.SelectionIndex(), 2);
}
