/*
 * Checks how the frame's layout options travel to a text file and back: which fields survive, how
 * the rectangle is laid out, and what a missing or damaged file leaves in the object. A last test
 * covers the module and toolbar lists of the frame configuration.
 */
#include "framework/MainFrameOptions.h"
#include "framework/MainFrameCfg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

using namespace Velt::Framework;

namespace {

// A file in this process's temporary folder, which goes with the process.
std::filesystem::path TempFile(const std::string& name) {
    struct Folder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("velt-framework-" + std::to_string(::getpid()));
        Folder() { std::filesystem::create_directories(path); }
        // The error code overload keeps a failed removal from throwing out of a destructor.
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    // Built on the first call and destroyed at normal process exit, so the tests share one folder
    // and must use different file names.
    static const Folder folder;
    return folder.path / name;
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MainFrameOptionsTest, RoundTripKeepsEverySavedField) {
    CMainFrameOptions options;
    options.iLeftPaneSize = 350;
    options.m_optionsLeftRightDockView.dwDockPos = AFX_IDW_DOCKBAR_RIGHT;
    options.m_optionsLeftRightDockView.rBarRect = CBarRect{10, 20, 310, 620};
    options.m_optionsLeftRightDockView.bVisible = false;
    options.m_optionsLeftRightDockView.dwDockStyle = CBRS_ALIGN_LEFT; // not saved
    options.m_sRightPaneTabSelected = "Strips";
    options.m_sLeftPaneTabSelected = "Histograms";
    options.m_sFloatingPaneTabSelected = "Log with spaces";
    const auto path = TempFile("RoundTrip.txt");
    ASSERT_TRUE(options.SerializeOptions(path.string()));

    CMainFrameOptions read;
    ASSERT_TRUE(read.DeserializeOptions(path.string()));
    EXPECT_EQ(read.iLeftPaneSize, 350);
    EXPECT_EQ(read.m_sRightPaneTabSelected, "Strips");
    EXPECT_EQ(read.m_sLeftPaneTabSelected, "Histograms");
    EXPECT_EQ(read.m_sFloatingPaneTabSelected, "Log with spaces");
    // The dock style is not stored, so the reading object still has its default; the expected copy
    // must take that value before the structures are compared whole.
    CFloatingViewOptions expected = options.m_optionsLeftRightDockView;
    expected.dwDockStyle = CBRS_ALIGN_ANY;
    EXPECT_EQ(read.m_optionsLeftRightDockView, expected);
}

TEST(MainFrameOptionsTest, StoresTheRectangleAsLeftRightTopBottom) {
    CMainFrameOptions options;
    options.m_optionsLeftRightDockView.rBarRect = CBarRect{1, 2, 3, 4};
    const auto path = TempFile("RectOrder.txt");
    ASSERT_TRUE(options.SerializeOptions(path.string()));
    const std::string text = ReadAll(path);
    // The rectangle is given as left 1, top 2, right 3, bottom 4, so the file must hold 1 3 2 4.
    EXPECT_NE(text.find(" 1 3 2 4 "), std::string::npos) << text;
    // A Boost text archive opens with the length of its signature: "22 " takes three characters,
    // so the signature starts at offset 3.
    EXPECT_EQ(text.find("serialization::archive"), 3u) << text;
}

TEST(MainFrameOptionsTest, MissingOrDamagedFilesLeaveTheDefaults) {
    CMainFrameOptions options;
    options.iLeftPaneSize = 999;
    EXPECT_FALSE(options.DeserializeOptions(TempFile("DoesNotExist.txt").string()));
    EXPECT_EQ(options.iLeftPaneSize, 999); // nothing changed

    // Two of the texts contain 350, yet the pane size must come out as 200: nothing from a failed
    // read may remain.
    for (const char* content : {"this is not an archive", "22 serialization::archive 18 0 0 350 0 0",
                                "22 serialization::archive 18 0 9 350"}) {
        const auto path = TempFile("Damaged.txt");
        std::ofstream(path) << content;
        EXPECT_FALSE(options.DeserializeOptions(path.string())) << content;
        // Unlike a missing file, a damaged one replaces the old 999 with the default.
        EXPECT_EQ(options.iLeftPaneSize, 200) << content;
        EXPECT_EQ(options.m_optionsLeftRightDockView.dwDockStyle, CBRS_ALIGN_ANY);
        // Moves the value off the default again, so the next text has to prove the reset by
        // itself.
        options.iLeftPaneSize = 999;
    }
}

TEST(MainFrameCfgTest, ListsKeepOneEntryPerNameAndSeparatorsHaveNoTooltip) {
    CMainFrameCfg cfg;
    cfg.AddFloatingModule("HistoView.dll");
    // A repeated name is dropped within one list, but the same name may still stand in another
    // list.
    cfg.AddFloatingModule("HistoView.dll");
    cfg.AddRightModule("HistoView.dll");
    EXPECT_EQ(cfg.m_FloatingModules.size(), 1u);
    EXPECT_EQ(cfg.m_RightModules.size(), 1u);

    EXPECT_FALSE(cfg.IsToolbarInitialized());
    cfg.InitToolbarImages(QImage(32, 16, QImage::Format_RGB32), QImage(), QSize(16, 16), 0xC0C0C0);
    cfg.AddToolbarButton(100, "Open");
    cfg.AddToolbarButton(0, "");
    cfg.AddToolbarButton(100, "Again");
    // Of the three entries only one counts: id 0 is a separator, and the second 100 adds a place
    // in the id list but neither a new tooltip nor a change to the first.
    EXPECT_EQ(cfg.GetToolbarButtonsNumber(), 1);
    EXPECT_EQ(cfg.m_ButtonTooltips.at(100), "Open");
    EXPECT_EQ(cfg.m_ButtonIds, (std::vector<unsigned>{100, 0, 100}));
    EXPECT_TRUE(cfg.IsToolbarInitialized());
}

} // namespace
