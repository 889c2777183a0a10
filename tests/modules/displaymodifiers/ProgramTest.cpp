// The display modifiers as the program runs them: loaded from DisplayModifiers.so into the menu "Display", shown in
// the status bar, switched by their menu items, the lead dialog and other modules' messages, changing what a page
// fetches and draws but never the recording's stored samples.

#include "framework/DataIds.h"
#include "framework/SharedObjects.h"
#include "graphics/viewer/ECGDrawing.h"
#include "model/Holter.h"
#include "model/HolterECG.h"
#include "platform/gdi/DC.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"

#include "tests/app/ShownProgram.h"

#include <QAbstractButton>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

using namespace Velt::Framework::DataIds;
namespace Names = Velt::Framework::ModuleNames;
namespace Shared = Velt::Framework::SharedObjects;

// Stands for a page: counts the announcements of changed modifiers and switches and asks modifiers as other modules
// do.
class CPageProbe : public Velt::Framework::CModule {
public:
    CPageProbe() : CModule("20_PageProbe") {}
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned int id, boost::any&) override {
        if (id == kDataModifiersChanged)
            ++m_iChanges;
    }
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void Switch(const char* modifier, bool on) { SendData(kDataModifierState, on, modifier); }
    bool State(const char* modifier) {
        bool state = false;
        AskData(kDataModifierState, &state, modifier);
        return state;
    }
    int m_iChanges = 0;
};

std::vector<std::int16_t> Lead(const Velt::CHolterECG& chunk, std::size_t index) {
    return {chunk[index]->begin(), chunk[index]->end()};
}

// The chunk as a page draws it, in one column of leads.
QImage Drawn(const Velt::CHolterECG& chunk) {
    Velt::Platform::CImageDC dc(800, 360);
    Velt::Graphics::CECGDrawOptions options;
    Velt::Graphics::DrawECG(&dc, &chunk, nullptr, Velt::Platform::CRect(0, 0, 800, 360), nullptr, options, true,
                            nullptr, nullptr, true, nullptr);
    return dc.Picture().copy();
}

class DisplayModifiersProgramTest : public Velt::TestSupport::CShownProgramTest {
protected:
    void SetUp() override {
        SetUpProgram("displaymodifiers-program");
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(Start());
        AddProbe(m_Probe);
    }

    Velt::CHolterECGPtr Fetch(bool modified) { return m_App->CurrentRecording()->GetECG(0u, 2000u, modified); }
    std::vector<Velt::LEAD_INVERSION_NODE>& Leads() {
        return *m_App->Manager().FindSharedObject(Shared::kLeadsIndexInversion).value();
    }

    CPageProbe m_Probe;
};

} // namespace

TEST_F(DisplayModifiersProgramTest, MenuItemsSwitchTheModifiersAndTheStatusBarShowsThem) {
    // The modifiers head the menu "Display" under their titled separator, with the layout commands after them.
    QAction* inversion = Item("Display", "Invert Leads (INL)");
    QAction* lowPass = Item("Display", "Low Pass Filter (LPF)");
    QAction* shift = Item("Display", "Correct Vertical Shift (CVS)");
    ASSERT_TRUE(inversion && lowPass && shift);
    QList<QAction*> items;
    for (QAction* popup : m_pFrame->menuBar()->actions())
        if (popup->text() == "Display")
            items = popup->menu()->actions();
    EXPECT_LT(items.indexOf(inversion), items.indexOf(lowPass));
    EXPECT_LT(items.indexOf(lowPass), items.indexOf(shift));
    EXPECT_LT(items.indexOf(shift), items.indexOf(Item("Display", "Restore Panels")));

    // The vertical shift correction is on from the start, the others off.
    m_pFrame->UpdateCommandUI();
    EXPECT_TRUE(shift->isChecked());
    EXPECT_FALSE(lowPass->isChecked());
    EXPECT_TRUE(m_Probe.State(Names::kVerticalShiftModuleName));
    EXPECT_EQ(m_pFrame->PaneText(Quorvel::kPaneVerticalShift), "CVS" + std::string(16, ' '));
    EXPECT_EQ(m_pFrame->PaneTip(Quorvel::kPaneLowPass), "Low Pass Filter : Deactivated");

    lowPass->trigger();
    EXPECT_EQ(m_Probe.m_iChanges, 1);
    m_pFrame->UpdateCommandUI();
    EXPECT_TRUE(lowPass->isChecked());
    EXPECT_TRUE(m_Probe.State(Names::kLowPassModuleName));
    EXPECT_EQ(m_pFrame->PaneText(Quorvel::kPaneLowPass), "LPF" + std::string(16, ' '));
    EXPECT_EQ(m_pFrame->PaneTip(Quorvel::kPaneLowPass), "Low Pass Filter : Activated");

    // Another module switches the correction off, as a page that needs the raw signal does.
    m_Probe.Switch(Names::kVerticalShiftModuleName, false);
    EXPECT_EQ(m_Probe.m_iChanges, 2);
    EXPECT_FALSE(m_Probe.State(Names::kVerticalShiftModuleName));
    EXPECT_EQ(m_pFrame->PaneText(Quorvel::kPaneVerticalShift), std::string(16, ' '));
    m_pFrame->resize(1000, 600);
    Velt::Platform::SaveSnapshot(m_pFrame->grab().toImage(), "DisplayModifiersStatusBar");
}

TEST_F(DisplayModifiersProgramTest, ModifiersChangeWhatPagesFetchAndDrawButNeverTheStoredSamples) {
    const auto stored = Fetch(false);
    m_Probe.Switch(Names::kVerticalShiftModuleName, false);
    const auto plain = Fetch(true);
    for (std::size_t lead = 0; lead < stored->size(); ++lead)
        EXPECT_EQ(Lead(*plain, lead), Lead(*stored, lead)) << "no modifier on, lead " << lead;

    // The low-pass filter smooths what is fetched with modifiers; switched on twice it still filters once.
    m_Probe.Switch(Names::kLowPassModuleName, true);
    const auto filtered = Fetch(true);
    m_Probe.Switch(Names::kLowPassModuleName, true);
    const auto again = Fetch(true);
    EXPECT_NE(Lead(*filtered, 0), Lead(*stored, 0));
    EXPECT_EQ(Lead(*again, 0), Lead(*filtered, 0));

    // A lead marked in the shared list and announced with -1 is shown inverted, after the filter.
    ASSERT_EQ(Leads().size(), 3u);
    Leads()[1].bInverted = true;
    m_Probe.Switch(Names::kLeadInversionModuleName, true);
    const auto inverted = Fetch(true);
    EXPECT_EQ(Lead(*inverted, 0), Lead(*filtered, 0));
    std::vector<std::int16_t> negated = Lead(*filtered, 1);
    for (auto& sample : negated)
        sample = std::int16_t(-sample);
    EXPECT_EQ(Lead(*inverted, 1), negated);

    // What a page draws follows; the recording's own samples never change.
    const QImage before = Drawn(*plain);
    const QImage after = Drawn(*inverted);
    EXPECT_NE(before, after);
    Velt::Platform::SaveSnapshot(before, "DisplayModifiersOff");
    Velt::Platform::SaveSnapshot(after, "DisplayModifiersLowPassAndSecondLeadInverted");
    const auto storedAfter = Fetch(false);
    for (std::size_t lead = 0; lead < stored->size(); ++lead)
        EXPECT_EQ(Lead(*storedAfter, lead), Lead(*stored, lead)) << lead;
}

TEST_F(DisplayModifiersProgramTest, LeadDialogChoosesTheInvertedLeads) {
    QAction* inversion = Item("Display", "Invert Leads (INL)");
    ASSERT_NE(inversion, nullptr);
    m_pFrame->UpdateCommandUI();
    EXPECT_TRUE(inversion->isEnabled());
    // Boxes of the dialog, by their texts.
    const auto boxes = [](Velt::Platform::CDialog& dialog) {
        std::vector<Velt::Platform::CButton*> found;
        for (QAbstractButton* button : dialog.Widget()->findChildren<QAbstractButton*>())
            if (auto* box = dynamic_cast<Velt::Platform::CButton*>(Velt::Platform::CWnd::FromWidget(button)))
                if (box->GetWindowText().rfind("Lead ", 0) == 0)
                    found.push_back(box);
        return found;
    };
    const auto run = [&](const std::function<void(Velt::Platform::CDialog&)>& answer) {
        Velt::Platform::CScopedDialogAnswerer scoped(answer);
        inversion->trigger();
        return scoped.Calls();
    };
    std::vector<std::string> labels;
    EXPECT_EQ(run([&](Velt::Platform::CDialog& dialog) {
                  EXPECT_EQ(dialog.GetWindowText(), " Select the leads to invert");
                  for (auto* box : boxes(dialog))
                      labels.push_back(box->GetWindowText());
                  boxes(dialog).at(2)->SetCheck(1);
                  Velt::Platform::SaveSnapshot(dialog, "LeadInversion");
                  Velt::Platform::PressButton(Velt::Platform::IDOK)(dialog);
              }),
              1);
    EXPECT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels.front().rfind("Lead ", 0), 0u);
    EXPECT_TRUE(Leads()[2].bInverted);
    EXPECT_TRUE(m_Probe.State(Names::kLeadInversionModuleName));
    EXPECT_EQ(m_pFrame->PaneText(Quorvel::kPaneLeadInversion), "INL" + std::string(16, ' '));

    // Cancel changes nothing; OK with every box cleared switches the inversion off.
    run([&](Velt::Platform::CDialog& dialog) {
        boxes(dialog).at(2)->SetCheck(0);
        Velt::Platform::PressButton(Velt::Platform::IDCANCEL)(dialog);
    });
    EXPECT_TRUE(Leads()[2].bInverted);
    run([&](Velt::Platform::CDialog& dialog) {
        EXPECT_EQ(boxes(dialog).at(2)->GetCheck(), 1);
        boxes(dialog).at(2)->SetCheck(0);
        Velt::Platform::PressButton(Velt::Platform::IDOK)(dialog);
    });
    EXPECT_FALSE(m_Probe.State(Names::kLeadInversionModuleName));
    m_Probe.Switch(Names::kVerticalShiftModuleName, false);
    EXPECT_EQ(Lead(*Fetch(true), 2), Lead(*Fetch(false), 2)); // nothing on: the stored samples come back
}

TEST_F(DisplayModifiersProgramTest, AnotherRecordingEndsTheInversionAndKeepsTheOtherModifiers) {
    Leads()[0].bInverted = true;
    m_Probe.Switch(Names::kLeadInversionModuleName, true);
    m_Probe.Switch(Names::kLowPassModuleName, true);
    const int before = m_Probe.m_iChanges;
    Velt::Platform::CScopedAnswerer answers(
        [](const std::string&, const std::string&, unsigned) { return Velt::Platform::IDNO; });
    m_App->LoadRecord(RecordingPath().string());
    ASSERT_NE(m_App->CurrentRecording(), nullptr);
    EXPECT_GT(m_Probe.m_iChanges, before);
    EXPECT_FALSE(m_Probe.State(Names::kLeadInversionModuleName));
    ASSERT_EQ(Leads().size(), 3u);
    EXPECT_FALSE(Leads()[0].bInverted);
    // The filter and the correction are on again for the new recording: the first fetch already shows them.
    EXPECT_TRUE(m_Probe.State(Names::kLowPassModuleName));
    EXPECT_TRUE(m_Probe.State(Names::kVerticalShiftModuleName));
    EXPECT_NE(Lead(*Fetch(true), 0), Lead(*Fetch(false), 0));
}
