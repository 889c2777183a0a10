// The trends page on a real X server (Xvfb, started by the test): Quorvel opened on a generated recording shows the
// page in its pane with the selectors, buttons and legend above the graph, every text inside its control, and with
// the buttons hidden only the graph and the small show button. Each state is written as a PNG
// (snapshots/smoke-Trends*.png). Skipped, saying why, without Xvfb.

#include "framework/GraphicModule.h"
#include "framework/Tab.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Snapshot.h"

#include "tests/app/ShownProgram.h"
#include "tests/smoke/XvfbServer.h"
#include "tests/support/BeatList.h"
#include "tests/support/WindowChecks.h"

#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

using namespace Velt::Platform;
using namespace Velt::TestSupport;

namespace {

// The shown controls of the page that reach past its right or bottom edge (the page does not scroll).
std::vector<std::string> ControlsCutByThePage(const QWidget& page) {
    std::vector<std::string> cut;
    for (const QWidget* child : page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && !page.rect().contains(child->geometry()))
            cut.push_back(child->metaObject()->className() + std::string(" at ") +
                          std::to_string(child->geometry().left()) + ", " + std::to_string(child->geometry().top()) +
                          " to " + std::to_string(child->geometry().right()) + ", " +
                          std::to_string(child->geometry().bottom()) + " in a page of " + std::to_string(page.width()) +
                          " x " + std::to_string(page.height()));
    return cut;
}

class TrendsSmokeTest : public CShownProgramTest {
protected:
    void SetUp() override {
        const std::string skip = StartQtOnXvfb();
        if (!skip.empty())
            GTEST_SKIP() << skip;
        SetUpProgram("trends-smoke");
        if (IsSkipped())
            return;
        if (!std::filesystem::exists(m_Bin / "TrendGraphs.so"))
            GTEST_SKIP() << "the trends page is not built";
    }
};

} // namespace

TEST_F(TrendsSmokeTest, PageShowsItsControlsWithTheirTextsInside) {
    SSyntheticHolterOptions options = DefaultRecording();
    options.durationSeconds = 300;
    WriteBeatList(CSyntheticHolter(options), RecordingPath());
    ASSERT_NO_FATAL_FAILURE(Start(nullptr, {}, options));
    Velt::Framework::CGraphicModule* page = nullptr;
    for (auto* tab : m_pFrame->findChildren<Velt::Framework::CTab*>())
        for (auto* loaded : tab->Pages())
            if (loaded->Name() == std::string("Trends"))
                page = loaded;
    ASSERT_NE(page, nullptr);
    m_pFrame->SetTabSelected("Trends");
    QWidget* widget = page->PageWidget();
    QWidget* window = widget->window();
    window->resize(1100, 650);
    window->show();
    ProcessEventsUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 3000);
    ProcessEventsUntil([] { return false; }, 100);
    ASSERT_TRUE(widget->isVisible());
    EXPECT_EQ(JoinLines(TextsThatDoNotFit(*widget)), "");
    EXPECT_EQ(JoinLines(ControlsCutByThePage(*widget)), "");
    EXPECT_FALSE(SaveSnapshot(widget->grab().toImage(), "smoke-TrendsPage").empty());

    // "Hide buttons": the graph takes the page.
    auto* hide = static_cast<CButton*>(page->GetDlgItem(6043));
    ASSERT_NE(hide, nullptr);
    hide->Click();
    ProcessEventsUntil([] { return false; }, 100);
    EXPECT_FALSE(page->GetDlgItem(6007)->IsWindowVisible());
    EXPECT_TRUE(page->GetDlgItem(6014)->IsWindowVisible());
    EXPECT_FALSE(SaveSnapshot(widget->grab().toImage(), "smoke-TrendsPageButtonsHidden").empty());
    hide->Click(); // as it was, for the options file
}
