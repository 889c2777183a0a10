// The measures page as the program shows it: Quorvel opened on a generated recording with its beat list, measured
// with --runQT, loads MeasureGrid.so as a floating page, and the page's table lists the families with their measures.

#include "framework/GraphicModule.h"
#include "framework/Tab.h"
#include "modules/measuregrid/MeasuresTable.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Snapshot.h"
#include "plugins/kernel/ui/FolderBrowser.h"

#include "tests/app/ShownProgram.h"
#include "tests/support/BeatList.h"
#include "tests/support/ProgramRun.h"

#include <QAction>
#include <QHeaderView>
#include <QTreeWidget>

#include <gtest/gtest.h>


namespace {

class MeasureGridPageTest : public Velt::TestSupport::CShownProgramTest {
protected:
    void SetUp() override {
        SetUpProgram("measuregrid-page");
        if (IsSkipped())
            return;
        if (!std::filesystem::exists(m_Bin / "MeasureGrid.so") || !std::filesystem::exists(m_Bin / "BeatByBeat.so"))
            GTEST_SKIP() << "the measures page or the beat measures are not built";
    }
};

} // namespace

TEST_F(MeasureGridPageTest, TheProgramShowsTheMeasuredFamilies) {
    Velt::TestSupport::SSyntheticHolterOptions options = DefaultRecording();
    options.durationSeconds = 120;
    options.mix = Velt::TestSupport::SEventMix::None();
    Velt::TestSupport::WriteBeatList(Velt::TestSupport::CSyntheticHolter(options), RecordingPath());
    ASSERT_NO_FATAL_FAILURE(Start(nullptr, {"--runQT"}, options));
    Velt::Framework::CGraphicModule* page = nullptr;
    for (auto* tab : m_pFrame->findChildren<Velt::Framework::CTab*>())
        for (auto* loaded : tab->Pages())
            if (loaded->Name() == std::string("Measures Table"))
                page = loaded;
    ASSERT_NE(page, nullptr) << "the program did not load the measures page into a pane";
    m_pFrame->SetTabSelected("Measures Table");
    QWidget* widget = page->PageWidget();
    widget->resize(900, 400);
    // The table is filled when the page paints.
    const QImage picture = widget->grab().toImage();
    auto* grid = widget->findChild<QTreeWidget*>();
    ASSERT_NE(grid, nullptr);
    ASSERT_GE(grid->columnCount(), 5);
    EXPECT_EQ(grid->headerItem()->text(0).toStdString(), "#");
    EXPECT_EQ(grid->headerItem()->text(3).toStdString(), "RR");
    EXPECT_TRUE(grid->headerItem()->text(4).startsWith("QT ("));
    ASSERT_GE(grid->topLevelItemCount(), 2);
    EXPECT_EQ(grid->topLevelItem(0)->text(0).toStdString(), "1");
    EXPECT_GT(grid->topLevelItem(0)->text(3).toDouble(), 300.0);
    Velt::Platform::SaveSnapshot(widget->grab().toImage(), "MeasureGridProgramPage");

    // The menu command exports into the folder the user picks; a second export asks before replacing the files.
    QAction* command = Item("Beat Measures", "Export Measures");
    ASSERT_NE(command, nullptr);
    m_pFrame->UpdateCommandUI();
    EXPECT_TRUE(command->isEnabled());
    const std::filesystem::path out = m_Folder / "csv";
    std::filesystem::create_directories(out);
    std::vector<std::string> startFolders;
    Velt::PluginSystem::CScopedFolderBrowserAnswerer folder([&](const Velt::PluginSystem::CFolderBrowser& browser) {
        startFolders.push_back(browser.GetInitialFolder());
        return std::optional<Velt::PluginSystem::CFolderChoice>(Velt::PluginSystem::CFolderChoice{out.string(), false});
    });
    std::vector<std::string> boxes;
    Velt::Platform::CScopedAnswerer answers([&](const std::string& text, const std::string&, unsigned) {
        boxes.push_back(text);
        return Velt::Platform::IDNO;
    });
    command->trigger();
    EXPECT_EQ(boxes, std::vector<std::string>{"Measures exported successfully"});
    const auto files = std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator());
    EXPECT_GE(files, 1);
    boxes.clear();
    command->trigger();
    EXPECT_EQ(boxes, std::vector<std::string>{"Some files will be overridden, do you want to proceed anyway?"});

    // The folder chosen is kept in MeasureGrid.txt, and the next export starts there, also in a new run.
    const std::string stored = Velt::TestSupport::ReadFileBytes(m_Folder / "cfg" / "MeasureGrid.txt");
    EXPECT_NE(stored.find("<LasUsedDir>" + out.string() + "</LasUsedDir>"), std::string::npos) << stored;
    ASSERT_EQ(startFolders.size(), 2u);
    EXPECT_EQ(startFolders[1].rfind(out.string(), 0), 0u) << startFolders[1];
    Velt::MeasureGrid::CTableViewOptions read;
    ASSERT_TRUE(read.Load((m_Folder / "cfg" / "MeasureGrid.txt").string()));
    EXPECT_EQ(read.LasUsedDir, out.string());
}
