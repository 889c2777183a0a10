// The about box both programs show, driven offscreen as a user would: its texts, and the two buttons a program binds.

#include "plugins/kernel/ui/AboutBox.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"
#include "plugins/kernel/Kernel.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <vector>

namespace {

using namespace Velt::Platform;
using Velt::PluginSystem::CAboutDlg;
using Velt::PluginSystem::RunAboutBox;

const Velt::PluginSystem::SAboutTexts kTexts{"Qenda", "3.2.0", "Reviews recordings.\r\nThanks to the testers."};

class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }
    static bool Visible(CDialog& dialog, UINT id) { return dialog.GetDlgItem(static_cast<int>(id))->IsWindowVisible(); }

    Velt::PluginSystem::CKernel kernel;
    std::vector<std::string> calls;
};

TEST_F(AboutBoxTest, ShowsTheProgramsTextsAndTheKernelsPluginList) {
    for (const bool loggerActive : {false, true}) {
        CScopedDialogAnswerer answer([&](CDialog& dialog) {
            EXPECT_EQ(dialog.GetWindowText(), "About Qenda");
            EXPECT_EQ(dialog.GetDlgItemText(CAboutDlg::IDC_SOFTWARE_NAME), "Qenda");
            EXPECT_EQ(dialog.GetDlgItemText(CAboutDlg::IDC_SOFTWARE_VERSION), "3.2.0");
            EXPECT_EQ(dialog.GetDlgItemText(CAboutDlg::IDC_SOFTWARE_NOTES), kTexts.notes);
            // No plug-in loaded: the kernel's text for an empty list, from its heading on (no blank line first).
            EXPECT_EQ(dialog.GetDlgItemText(CAboutDlg::IDC_PLUGINS_INFO), "Plugins: \r\n");
            EXPECT_EQ(static_cast<CAboutDlg&>(dialog).GetSoftwareIcon(), 128u);
            EXPECT_EQ(dialog.GetDlgItemText(CAboutDlg::IDC_BUTTON1), "Plugins");
            EXPECT_EQ(dialog.GetDlgItemText(CAboutDlg::IDC_BUTTON2), loggerActive ? "Deactivate Log" : "Activate Log");
            EXPECT_TRUE(Visible(dialog, CAboutDlg::IDC_BUTTON1));
            EXPECT_TRUE(Visible(dialog, CAboutDlg::IDC_BUTTON2));
            if (loggerActive) {
                QImage image(dialog.Widget()->size(), QImage::Format_ARGB32);
                image.fill(Qt::white);
                dialog.Widget()->render(&image);
                EXPECT_FALSE(SaveSnapshot(image, "AboutDlg").empty()) << image.width() << "x" << image.height();
            }
            dialog.ClickButton(IDOK);
        });
        EXPECT_EQ(
            RunAboutBox(
                kTexts, kernel, loggerActive, [&] { calls.push_back("plugins"); }, [&] { calls.push_back("restart"); }),
            IDOK);
        EXPECT_EQ(answer.Calls(), 1);
    }
    EXPECT_TRUE(calls.empty());
}

TEST_F(AboutBoxTest, PluginsButtonOpensOverTheBoxAndTheLogButtonClosesItFirst) {
    CScopedDialogAnswerer answer([&](CDialog& dialog) {
        dialog.ClickButton(CAboutDlg::IDC_BUTTON1);
        EXPECT_EQ(calls, std::vector<std::string>{"plugins"});
        EXPECT_FALSE(dialog.IsEnded()) << "the box stays open under the plug-in information";
        dialog.ClickButton(CAboutDlg::IDC_BUTTON2);
        EXPECT_TRUE(dialog.IsEnded());
        EXPECT_EQ(calls.size(), 1u) << "the restart waits until the box has gone";
    });
    const INT_PTR result = RunAboutBox(
        kTexts, kernel, false, [&] { calls.push_back("plugins"); }, [&] { calls.push_back("restart"); });
    EXPECT_EQ(result, static_cast<INT_PTR>(CAboutDlg::IDC_BUTTON2));
    EXPECT_EQ(calls, (std::vector<std::string>{"plugins", "restart"}));
}

TEST_F(AboutBoxTest, ButtonWithoutActionStaysHidden) {
    CAboutDlg about;
    about.SetButton(
        1, "Plugins", [&] { calls.push_back("plugins"); }, false);
    about.SetButton(
        3, "Nothing", [&] { calls.push_back("third"); }, false);
    CScopedDialogAnswerer answer([&](CDialog& dialog) {
        EXPECT_TRUE(Visible(dialog, CAboutDlg::IDC_BUTTON1));
        EXPECT_FALSE(Visible(dialog, CAboutDlg::IDC_BUTTON2));
        dialog.ClickButton(CAboutDlg::IDC_BUTTON2);
        dialog.ClickButton(IDCANCEL);
    });
    EXPECT_EQ(about.DoModal(), IDCANCEL);
    EXPECT_TRUE(calls.empty());
}

} // namespace
