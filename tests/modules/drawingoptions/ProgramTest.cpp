// "Generic Display" and "ShortCut Keys" of the menu "Options" as the program runs them: the sheet of the shared
// display options from DrawingOptions.so, and the dialog of the shared key table.

#include "framework/DataIds.h"
#include "framework/SharedObjects.h"
#include "graphics/optionpages/ShortCutKeysPPage.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"
#include "vcore/ShortCutKeys.h"

#include "tests/app/ShownProgram.h"

#include <QPushButton>
#include <QTabBar>

#include <gtest/gtest.h>

namespace {

namespace Shared = Velt::Framework::SharedObjects;
using Velt::Platform::CDialog;

// Stands for a view: counts the announcements of changed display options.
class CViewProbe : public Velt::Framework::CModule {
public:
    CViewProbe() : CModule("20_ViewProbe") {}
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned int id, boost::any&) override {
        if (id == Velt::Framework::DataIds::kDataOptionsChanged)
            ++m_iChanges;
    }
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    int m_iChanges = 0;
};

class OptionsCommandsProgramTest : public Velt::TestSupport::CShownProgramTest {
protected:
    void SetUp() override {
        SetUpProgram("options-commands-program");
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(Start());
        AddProbe(m_Probe);
    }
    // Runs the menu item with the answer acting on the dialog it opens; how many dialogs it opened.
    int Run(const char* item, const std::function<void(CDialog&)>& answer) {
        QAction* action = Item("Options", item);
        EXPECT_NE(action, nullptr) << item;
        if (!action)
            return 0;
        m_pFrame->UpdateCommandUI();
        EXPECT_TRUE(action->isEnabled()) << item;
        Velt::Platform::CScopedDialogAnswerer scoped(answer);
        action->trigger();
        return scoped.Calls();
    }

    CViewProbe m_Probe;
};

} // namespace

TEST_F(OptionsCommandsProgramTest, GenericDisplayShowsTheThreePagesAndAnnouncesOk) {
    std::vector<QString> tabs;
    bool apply = false;
    EXPECT_EQ(Run("Generic Display",
                  [&](CDialog& sheet) {
                      EXPECT_EQ(sheet.GetWindowText(), "Generic Display Options");
                      if (auto* bar = sheet.Widget()->findChild<QTabBar*>())
                          for (int i = 0; i < bar->count(); ++i)
                              tabs.push_back(bar->tabText(i));
                      for (QPushButton* button : sheet.Widget()->findChildren<QPushButton*>())
                          apply = apply || (button->isVisible() && button->text().contains("Apply"));
                      Velt::Platform::SaveSnapshot(sheet, "GenericDisplayOptions");
                      sheet.EndDialog(Velt::Platform::IDCANCEL);
                  }),
              1);
    EXPECT_EQ(tabs.size(), 3u);
    EXPECT_FALSE(apply);
    EXPECT_EQ(m_Probe.m_iChanges, 0); // Cancel tells nobody
    Run("Generic Display", [](CDialog& sheet) { Velt::Platform::PressButton(Velt::Platform::IDOK)(sheet); });
    EXPECT_EQ(m_Probe.m_iChanges, 1); // OK does, changed or not
}

TEST_F(OptionsCommandsProgramTest, ShortcutKeysDialogChangesTheTableOnlyOnOk) {
    auto* keys = m_App->Manager().FindSharedObject(Shared::kShortCutKeysMap).value_or(nullptr);
    ASSERT_NE(keys, nullptr);
    // The user gave "Save Session" another key; the dialog's "Restore All to defaults" brings Ctrl+S back.
    ASSERT_TRUE(keys->UpdateFeatureKeys("SaveSession", 17, 'K'));
    const Velt::Core::CShortCutKeys changed = *keys;
    Velt::Platform::CScopedAnswerer yes(
        [](const std::string&, const std::string&, unsigned) { return Velt::Platform::IDYES; });
    const auto restoreThen = [](int button) {
        return [button](CDialog& dialog) {
            auto& page = dynamic_cast<Velt::Graphics::CShortCutKeysPPage&>(dialog);
            EXPECT_GT(page.GroupList().GetItemCount(), 1);
            page.SendMessage(Velt::Platform::WM_COMMAND, Velt::Graphics::CShortCutKeysPPage::kRestoreId, 0);
            Velt::Platform::PressButton(button)(dialog);
        };
    };
    EXPECT_EQ(Run("ShortCut Keys", restoreThen(Velt::Platform::IDCANCEL)), 1);
    EXPECT_EQ(*keys, changed);
    Run("ShortCut Keys", restoreThen(Velt::Platform::IDOK));
    EXPECT_EQ(keys->OnKeyDown('S', Velt::Core::kCtrlFlag), "SaveSession");
    EXPECT_EQ(keys->OnKeyDown('K', Velt::Core::kCtrlFlag), "");
    // The modules' own keys are in the table too.
    EXPECT_EQ(keys->OnKeyDown('Z', Velt::Core::kCtrlFlag), "UndoAction");
}
