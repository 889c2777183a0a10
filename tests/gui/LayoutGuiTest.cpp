// The window's pieces as a person meets them in the real program: every page of a recording analysed with typed
// beats, templates, episodes and beat measures (a PNG of each), the pictures on the icon buttons, the about box,
// the caption of a message box, and a crash, which is reported in the configuration folder and said in a window.

#include "tests/support/GuiTest.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Velt::TestSupport;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class LayoutGuiTest : public CGuiTest {
protected:
    // Two hours with atrial fibrillation and pauses, analysed by a batch run of the program (beats typed,
    // templates, rhythm episodes, beat measures), its session beside it.
    fs::path AnalysedRecording() {
        SSyntheticHolterOptions options;
        options.durationSeconds = 2 * 3600;
        options.mix.afEpisodesPerHour = 1;
        options.mix.pausesPerHour = 2;
        const fs::path recording = Folder() / "analysed.ecg";
        CSyntheticHolter(options).WriteIshne(recording);
        AnalyseInBatch(recording, {"--analyzeBeat", "--analyzeRhythm", "--runQT", "--saveSession"});
        return recording;
    }

    // The crash reports below a folder.
    static std::vector<fs::path> CrashReports(const fs::path& folder) {
        std::vector<fs::path> reports;
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->path().filename().string().rfind("crash-", 0) == 0)
                reports.push_back(it->path());
        return reports;
    }
};

TEST_F(LayoutGuiTest, EveryPageOfAnAnalysedRecordingShowsItsControlsInPlace) {
    const fs::path recording = AnalysedRecording();
    ASSERT_FALSE(HasFailure());
    StartProgram({"--input", recording.string()});
    const SProbe opened = WaitFor(
        "the analysed recording", [&](const SProbe& p) { return p.State("recording") == recording.string(); }, 60000);
    const std::vector<std::string> tabs = PageTitles(opened);
    for (const char* page : {"Strip Editor", "Annotations Summary", "Templates", "Trends", "Rhythms", "Histograms",
                             "Table", "Measures Table"})
        EXPECT_NE(std::find(tabs.begin(), tabs.end(), page), tabs.end()) << "no page " << page;
    for (const std::string& tab : tabs) {
        SCOPED_TRACE(tab);
        ASSERT_TRUE(ClickTab(tab));
        // The page once it is in front and stands still: the click is taken a moment after it was sent.
        const SProbe shown = WaitForSettled("the page " + tab + " in front", [&](const SProbe& p) {
            return InFront(p, tab) ? p.Find(SFind::Name(tab)) : nullptr;
        });
        Snapshot("page-" + FileName(tab));
        const SWidget* page = shown.Find(SFind::Name(tab));
        ASSERT_NE(page, nullptr);
        if (tab == "Strip Editor") {
            // A first start on a three-lead recording: the lead count shown is the one drawn.
            const SWidget* leads = shown.Find(SFind::Id(260).In("Qenda"));
            ASSERT_NE(leads, nullptr) << "no lead count on the editor's toolbar";
            EXPECT_EQ(leads->text, "3 leads");
        }
        if (tab == "Table") {
            for (const SWidget* combo : shown.FindAll(SFind::Class("QComboBox"))) {
                if (page->rect.Contains(combo->rect.Centre())) {
                    EXPECT_LE(combo->rect.h, 30) << "a closed combo box is one line high";
                }
            }
        }
        if (tab == "Measures Table") {
            const SWidget* button = shown.Find(SFind::Id(6013));
            ASSERT_NE(button, nullptr) << "the page's own Export Measures button";
            EXPECT_EQ(button->text, "Export Measures");
        }
        if (tab == "Trends") {
            // The selection and view tools show pictures, not letters standing in for them.
            for (const int id : {6028, 6029, 6044, 6048, 6051, 6053}) {
                const SWidget* tool = shown.Find(SFind::Id(id));
                ASSERT_NE(tool, nullptr) << id;
                EXPECT_EQ(tool->text, "") << id;
            }
        }
    }
    // The Cut and Export command has its picture on the main toolbar.
    bool cut = false;
    const SProbe last = Probe();
    for (const SWidget* button : last.FindAll(SFind::Class("QToolButton")))
        cut = cut || button->tip == "Cut and Export Record" || button->text == "Cut and Export Record";
    EXPECT_TRUE(cut) << "no Cut and Export Record button on the toolbar";

    // The report's preview, as tall as the screen allows, stands inside the screen with its frame.
    ChooseMenu({"File", "Print Report"});
    WaitForWindow("Report Options", 60000);
    Click(WaitForWidget(SFind::Id(6010).In("Report Options")));
    WaitForWindow("Report Preview", 60000);
    SRect settled;
    const SProbe previewed = WaitFor("the preview to settle", [&](const SProbe& p) {
        const SWindow* window = p.Window("Report Preview");
        if (!window || !window->active)
            return false;
        const bool same = window->frame.y == settled.y && window->frame.h == settled.h;
        settled = window->frame;
        return same;
    });
    Snapshot("report-preview");
    const SWindow* preview = previewed.Window("Report Preview");
    ASSERT_NE(preview, nullptr);
    EXPECT_GE(preview->frame.y, 0);
    EXPECT_LE(preview->frame.y + preview->frame.h, 1024) << "the preview runs past the screen's bottom";
    PressButton("Report Preview", "OK");
    PressButton("Report Options", "Cancel");
    EXPECT_EQ(QuitProgram(), 0);

    // With the log shown as a pane of its own, the log keeps room for its columns and the editor beside it stays.
    StartProgram({"--logger", "--input", recording.string()});
    const SProbe withLog = WaitFor(
        "the analysed recording with the log",
        [&](const SProbe& p) { return p.State("recording") == recording.string() && p.Find(SFind::Name("Logger")); },
        60000);
    Snapshot("with-logger");
    const SWidget* log = withLog.Find(SFind::Name("Logger"));
    ASSERT_NE(log, nullptr);
    EXPECT_GE(log->rect.w, 250) << "the log's columns need room";
    const SWidget* editor = withLog.Find(SFind::Name("Strip Editor"));
    ASSERT_NE(editor, nullptr);
    EXPECT_GE(editor->rect.w, 300) << "the editor keeps room for its toolbar's combos";
    EXPECT_EQ(QuitProgram(), 0);
}

// The panes' tabs of the main window that are not shown whole (cut, elided, or scrolled out of the bar).
std::vector<std::string> TabsNotWhole(const SProbe& probe) {
    std::vector<std::string> notWhole;
    for (const SWidget* bar : probe.FindAll(SFind::Class("QTabBar").In("Qenda")))
        for (const SItem& tab : bar->items) {
            const bool inside = tab.rect.x >= bar->rect.x && tab.rect.x + tab.rect.w <= bar->rect.x + bar->rect.w;
            if (tab.cut || !inside)
                notWhole.push_back(tab.text);
        }
    return notWhole;
}

// The docked pane on a screen of a given size.
class PaneLayoutGuiTest : public CGuiTest {
protected:
    PaneLayoutGuiTest(int width, int height) : CGuiTest(width, height) {}

    // A first start, with a settings folder of its own, on a short recording; the probe once the pane stands still.
    SProbe FirstStartWithTheDockedPane(const fs::path& recording) {
        EXPECT_FALSE(fs::exists(ConfigFolder() / "MainFrame.txt")) << "not a first start";
        StartProgramOn(recording);
        const SProbe shown =
            WaitForSettled("the docked pane", [](const SProbe& p) { return p.Find(SFind::Name("FloatingView")); });
        Snapshot("first-start");
        return shown;
    }
};

// A screen as wide as a reviewing desk's.
class WideScreenLayoutGuiTest : public PaneLayoutGuiTest {
protected:
    WideScreenLayoutGuiTest() : PaneLayoutGuiTest(1920, 1080) {}
};

// A first start, with a settings folder of its own: every tab of the docked pane shows its whole title, none scrolled
// out of its bar, and the editor beside it keeps its toolbar's room; the next start keeps the width the pane had, and
// a pane narrowed by hand wraps its tabs into rows of whole titles.
TEST_F(WideScreenLayoutGuiTest, AtTheFirstStartEveryTabOfTheDockedPaneShowsItsWholeTitle) {
    const fs::path recording = MakeRecording("short.ecg", 10 * 60);
    const SProbe shown = FirstStartWithTheDockedPane(recording);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(TabsNotWhole(shown), std::vector<std::string>{});
    std::vector<std::string> left;
    for (const SWidget* bar : shown.FindAll(SFind::Class("QTabBar").In("Qenda")))
        if (shown.Find(SFind::Name("FloatingView"))->rect.Contains(bar->rect.Centre()))
            for (const SItem& tab : bar->items)
                left.push_back(tab.text);
    EXPECT_GE(left.size(), 5u) << "the docked pane's pages";
    const int width = shown.Find(SFind::Name("FloatingView"))->rect.w;
    const SWidget* editor = shown.Find(SFind::Name("Strip Editor"));
    ASSERT_NE(editor, nullptr);
    EXPECT_GE(editor->rect.w, 1000) << "the editor beside the pane keeps its toolbar's room";
    EXPECT_EQ(QuitProgram(), 0);

    // The next start: the pane as the last one left it, its tabs whole.
    StartProgramOn(recording);
    const SProbe settled =
        WaitForSettled("the docked pane again", [](const SProbe& p) { return p.Find(SFind::Name("FloatingView")); });
    Snapshot("next-start");
    EXPECT_EQ(settled.Find(SFind::Name("FloatingView"))->rect.w, width);
    EXPECT_EQ(TabsNotWhole(settled), std::vector<std::string>{});

    // Narrowed by a drag of its edge (the separator just right of it), the pane wraps its tabs into rows, each whole,
    // and a click on the last one brings it forward.
    const SRect wide = settled.Find(SFind::Name("FloatingView"))->rect;
    const SPoint edge{wide.x + wide.w + 2, wide.y + wide.h / 2};
    Drag(edge, {edge.x - width / 2, edge.y});
    WaitForSettled("the narrowed pane", [&](const SProbe& p) {
        const SWidget* pane = p.Find(SFind::Name("FloatingView"));
        return pane && pane->rect.w < width ? pane : nullptr;
    });
    Snapshot("narrowed");
    EXPECT_EQ(TabsNotWhole(Probe()), std::vector<std::string>{});
    ASSERT_FALSE(left.empty());
    ASSERT_TRUE(ClickTab(left.back()));
    const SProbe last = WaitFor("the last tab in front", [&](const SProbe& p) { return InFront(p, left.back()); });
    Snapshot("last-tab");
    for (const SWidget* bar : last.FindAll(SFind::Class("QTabBar").In("Qenda")))
        if (const SItem* tab = bar->Item(left.back())) {
            EXPECT_FALSE(tab->cut) << "the tab in front is cut";
        }
    EXPECT_EQ(QuitProgram(), 0);
}

// A screen as wide as a reviewing laptop's or an older desk's: the docked pane keeps its first 300 pixels.
class NarrowScreenLayoutGuiTest : public PaneLayoutGuiTest {
protected:
    NarrowScreenLayoutGuiTest() : PaneLayoutGuiTest(1280, 1024) {}

    struct SPaneTab {
        SItem tab;
        SRect bar;
    };

    // The tabs of the docked pane's sheet, in the order of its bars (rows) and of their tabs.
    static std::vector<SPaneTab> PaneTabs(const SProbe& probe) {
        std::vector<SPaneTab> tabs;
        const SWidget* pane = probe.Find(SFind::Name("FloatingView"));
        if (!pane)
            return tabs;
        for (const SWidget* bar : probe.FindAll(SFind::Class("QTabBar").In("Qenda")))
            if (pane->rect.Contains(bar->rect.Centre()))
                for (const SItem& tab : bar->items)
                    tabs.push_back({tab, bar->rect});
        return tabs;
    }

    // The titles of the pane's tabs, in the order of PaneTabs.
    static std::vector<std::string> PaneTitles(const SProbe& probe) {
        std::vector<std::string> titles;
        for (const SPaneTab& each : PaneTabs(probe))
            titles.push_back(each.tab.text);
        return titles;
    }

    // Every tab of the pane lies whole inside the pane, uncut, beside no other; the number of rows they take.
    static std::size_t ExpectEveryTabWholeInThePane(const SProbe& probe, const std::vector<std::string>& titles) {
        const SWidget* pane = probe.Find(SFind::Name("FloatingView"));
        EXPECT_NE(pane, nullptr);
        if (!pane)
            return 0;
        const std::vector<SPaneTab> tabs = PaneTabs(probe);
        std::vector<std::string> shown;
        std::vector<int> rows;
        for (const SPaneTab& each : tabs) {
            const SRect& r = each.tab.rect;
            shown.push_back(each.tab.text);
            EXPECT_FALSE(each.tab.cut) << each.tab.text << " is cut";
            EXPECT_TRUE(r.x >= pane->rect.x && r.x + r.w <= pane->rect.x + pane->rect.w && r.y >= pane->rect.y &&
                        r.y + r.h <= pane->rect.y + pane->rect.h)
                << each.tab.text << " reaches out of the pane";
            EXPECT_TRUE(r.x >= each.bar.x && r.x + r.w <= each.bar.x + each.bar.w)
                << each.tab.text << " out of its row";
            for (const SPaneTab& other : tabs)
                if (&other != &each) {
                    const SRect& o = other.tab.rect;
                    EXPECT_FALSE(r.x < o.x + o.w && o.x < r.x + r.w && r.y < o.y + o.h && o.y < r.y + r.h)
                        << each.tab.text << " lies over " << other.tab.text;
                }
            if (std::find(rows.begin(), rows.end(), each.bar.y) == rows.end())
                rows.push_back(each.bar.y);
        }
        std::vector<std::string> sortedShown = shown, sortedTitles = titles;
        std::sort(sortedShown.begin(), sortedShown.end());
        std::sort(sortedTitles.begin(), sortedTitles.end());
        EXPECT_EQ(sortedShown, sortedTitles) << "every page keeps its one tab";
        return rows.size();
    }

    // The tabs of the pane shown chosen (one, when all is well), each with whether its row is the lowest, the one
    // next to the page.
    static std::vector<std::pair<std::string, bool>> Chosen(const SProbe& probe) {
        std::vector<std::pair<std::string, bool>> chosen;
        int lowest = -1;
        for (const SPaneTab& each : PaneTabs(probe))
            lowest = std::max(lowest, each.bar.y);
        for (const SPaneTab& each : PaneTabs(probe))
            if (each.tab.checked)
                chosen.emplace_back(each.tab.text, each.bar.y == lowest);
        return chosen;
    }
    static std::vector<std::pair<std::string, bool>> ChosenNextToPage(const std::string& title) {
        return {{title, true}};
    }
};

// A first start at 1280 pixels: the pane keeps its 300 pixels and the editor its width, and the pane's tabs wrap into
// rows, each title whole, none scrolled; a click on the last tab brings its page forward with its row next to it; a
// pane narrowed or widened by a drag of its edge deals its tabs again into more or fewer rows, all whole.
TEST_F(NarrowScreenLayoutGuiTest, TheDockedPaneWrapsItsTabsIntoRowsOfWholeTitles) {
    const fs::path recording = MakeRecording("short.ecg", 10 * 60);
    const SProbe shown = FirstStartWithTheDockedPane(recording);
    ASSERT_FALSE(HasFailure());
    const std::vector<std::string> titles = PaneTitles(shown);
    ASSERT_GE(titles.size(), 5u) << "the docked pane's pages";
    for (const char* page : {"Templates", "Trends"})
        EXPECT_NE(std::find(titles.begin(), titles.end(), page), titles.end()) << "no tab " << page;
    const SRect first = shown.Find(SFind::Name("FloatingView"))->rect;
    EXPECT_LE(first.w, 320) << "the pane starts at its first width";
    const std::size_t firstRows = ExpectEveryTabWholeInThePane(shown, titles);
    EXPECT_GE(firstRows, 2u) << "the tabs were not wrapped";
    EXPECT_EQ(TabsNotWhole(shown), std::vector<std::string>{});
    const SWidget* editor = shown.Find(SFind::Name("Strip Editor"));
    ASSERT_NE(editor, nullptr);
    EXPECT_GE(editor->rect.w, 900) << "the editor beside the pane keeps its toolbar's room";
    EXPECT_EQ(Chosen(shown), ChosenNextToPage(titles.front()));

    // The last tab, whatever row it is in, brings its page forward; its row moves next to the page.
    const std::string last = titles.back();
    ASSERT_TRUE(ClickTab(last));
    const SProbe chosen = WaitForSettled("the last page in front", [&](const SProbe& p) -> const SWidget* {
        const SWidget* page = p.Find(SFind::Name(last));
        return page && Chosen(p) == ChosenNextToPage(last) ? page : nullptr;
    });
    Snapshot("last-tab");
    ExpectEveryTabWholeInThePane(chosen, titles);
    const SWidget* page = chosen.Find(SFind::Name(last));
    ASSERT_NE(page, nullptr);
    for (const SPaneTab& each : PaneTabs(chosen))
        EXPECT_LE(each.tab.rect.y + each.tab.rect.h, page->rect.y + 2) << each.tab.text << " lies over the page";

    // Narrowed by a drag of its edge (the separator just right of it), the pane takes more rows.
    const SPoint edge{first.x + first.w + 2, first.y + first.h / 2};
    // The button stays down until the pane has followed the pointer: the window applies a separator's last move a
    // moment after it, and a release before that (a busy machine) would leave the pane at a step on the way.
    const auto dragEdge = [&](SPoint from, SPoint to, const std::string& what,
                              const std::function<bool(int)>& reached) {
        Press(from);
        for (int i = 1; i <= 12; ++i)
            MoveTo({from.x + (to.x - from.x) * i / 12, to.y});
        WaitForSettled(what + " (button held)", [&](const SProbe& p) -> const SWidget* {
            const SWidget* pane = p.Find(SFind::Name("FloatingView"));
            return pane && reached(pane->rect.w) ? pane : nullptr;
        });
        Release(to);
        return WaitForSettled(what, [&](const SProbe& p) -> const SWidget* {
            const SWidget* pane = p.Find(SFind::Name("FloatingView"));
            return pane && reached(pane->rect.w) ? pane : nullptr;
        });
    };
    const SProbe narrow =
        dragEdge(edge, {edge.x - 130, edge.y}, "the narrowed pane", [&](int w) { return w < first.w - 60; });
    Snapshot("narrowed");
    const std::size_t narrowRows = ExpectEveryTabWholeInThePane(narrow, titles);
    EXPECT_GT(narrowRows, firstRows);
    EXPECT_EQ(Chosen(narrow), ChosenNextToPage(last));

    // Widened past its first width, it takes fewer rows than at first.
    const SRect narrowed = narrow.Find(SFind::Name("FloatingView"))->rect;
    const SPoint narrowEdge{narrowed.x + narrowed.w + 2, narrowed.y + narrowed.h / 2};
    const SProbe wide = dragEdge(narrowEdge, {first.x + first.w + 300, narrowEdge.y}, "the widened pane",
                                 [&](int w) { return w > first.w + 200; });
    Snapshot("widened");
    EXPECT_LT(ExpectEveryTabWholeInThePane(wide, titles), firstRows);
    EXPECT_EQ(Chosen(wide), ChosenNextToPage(last));

    // The first tab again, by a click, from wherever the rows put it.
    ASSERT_TRUE(ClickTab(titles.front()));
    const SProbe back = WaitForSettled("the first page in front", [&](const SProbe& p) -> const SWidget* {
        const SWidget* front = p.Find(SFind::Name(titles.front()));
        return front && Chosen(p) == ChosenNextToPage(titles.front()) ? front : nullptr;
    });
    Snapshot("first-tab-again");
    ExpectEveryTabWholeInThePane(back, titles);
    EXPECT_EQ(QuitProgram(), 0);
}

// With the keyboard in a page of the pane, Ctrl+Tab and Ctrl+Page Down bring the next page forward and Ctrl+Shift+Tab
// and Ctrl+Page Up the one before, round the ends, whatever row of tabs the page's tab lies in.
TEST_F(NarrowScreenLayoutGuiTest, TheKeysOfASheetStepThroughThePanesPages) {
    const fs::path recording = MakeRecording("short.ecg", 10 * 60);
    const SProbe shown = FirstStartWithTheDockedPane(recording);
    ASSERT_FALSE(HasFailure());
    const std::vector<std::string> titles = PaneTitles(shown);
    ASSERT_GE(titles.size(), 3u) << "the docked pane's pages";
    const SWidget* first = shown.Find(SFind::Name(titles.front()));
    ASSERT_NE(first, nullptr) << titles.front() << "'s page";
    Click(first->rect.At(0.5, 0.9));

    const auto inFront = [&](const std::string& title, const std::string& step) {
        const SProbe probe = WaitForSettled(title + " in front after " + step, [&](const SProbe& p) -> const SWidget* {
            const SWidget* page = p.Find(SFind::Name(title));
            return page && Chosen(p) == ChosenNextToPage(title) ? page : nullptr;
        });
        Snapshot(step);
        ExpectEveryTabWholeInThePane(probe, titles);
    };
    // The pages in their tabs' order, the first in front at the start, k pages on from it.
    const auto nth = [&](std::ptrdiff_t k) {
        const auto n = std::ptrdiff_t(titles.size());
        return titles[std::size_t((k % n + n) % n)];
    };
    Key("ctrl+Tab");
    inFront(nth(1), "ctrl-tab");
    Key("ctrl+Page_Down");
    inFront(nth(2), "ctrl-page-down");
    Key("ctrl+shift+Tab");
    inFront(nth(1), "ctrl-shift-tab");
    Key("ctrl+Page_Up");
    inFront(nth(0), "ctrl-page-up");
    Key("ctrl+shift+Tab");
    inFront(nth(-1), "round-the-start");
    Key("ctrl+Tab");
    inFront(nth(0), "round-the-end");
    EXPECT_EQ(QuitProgram(), 0);
}

TEST_F(LayoutGuiTest, AboutBoxShowsTheIconAndAMessageWithoutCaptionIsTitledWithTheProductName) {
    const fs::path recording = MakeRecording("short.ecg", 10 * 60);
    StartProgram({"--input", recording.string()});
    WaitFor(
        "the recording to open", [&](const SProbe& p) { return p.State("recording") == recording.string(); }, 60000);

    ChooseMenu({"Help", "About..."});
    const SWindow about = WaitForWindow("About Qenda");
    const SWidget* icon = about.Find(SFind::Id(1113));
    ASSERT_NE(icon, nullptr) << "no icon in the about box";
    // The icon's blue square shows where the box has its plain grey, once the box has painted it (a window just
    // shown paints a moment later).
    const SRect place = icon->rect;
    const auto coloured = [&] {
        int count = 0;
        for (int dy = 4; dy < place.h - 4; dy += 4)
            for (int dx = 4; dx < place.w - 4; dx += 4) {
                const unsigned pixel = Pixel({place.x + dx, place.y + dy});
                const int r = int(pixel >> 16) & 0xFF, g = int(pixel >> 8) & 0xFF, b = int(pixel) & 0xFF;
                count += (b - r > 40 || b - g > 40) ? 1 : 0;
            }
        return count;
    };
    WaitFor("the icon drawn", [&](const SProbe&) { return coloured() > 4; });
    Snapshot("about");
    PressButton("About Qenda", "OK");

    // The report command says there is nothing to print; its box has no caption of its own.
    ChooseMenu({"File", "Print Report"});
    const SProbe asked = WaitFor("a message titled Qenda", [](const SProbe& p) {
        for (const SWindow& w : p.windows)
            if (w.title == "Qenda")
                return true;
        return false;
    });
    Snapshot("message-caption");
    Key("Return");
    WaitFor("the message to close", [](const SProbe& p) {
        for (const SWindow& w : p.windows)
            if (w.title == "Qenda")
                return false;
        return true;
    });
    EXPECT_EQ(QuitProgram(), 0);
}

TEST_F(LayoutGuiTest, CrashIsReportedInTheConfigurationFolderAndSaidInAWindow) {
    StartProgram();
    const int pid = ProgramPid();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGSEGV);
    for (int i = 0; i < 300 && ProgramRunning(); ++i)
        std::this_thread::sleep_for(100ms);
    ASSERT_FALSE(ProgramRunning()) << "the crashed program did not end";

    const std::vector<fs::path> reports = CrashReports(ConfigHome());
    ASSERT_EQ(reports.size(), 1u) << "one report in the configuration folder";
    EXPECT_TRUE(fs::exists(reports[0].parent_path() / "Ver.txt")) << "the program's own folder: " << reports[0];
    std::stringstream text;
    text << std::ifstream(reports[0]).rdbuf();
    EXPECT_NE(text.str().find("Qenda v3.2.0 stopped unexpectedly: signal 11 (SIGSEGV"), std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find("Backtrace:\n"), std::string::npos);
    EXPECT_NE(ProgramErrorOutput().find("The crash report is in " + reports[0].string()), std::string::npos)
        << ProgramErrorOutput();

    // The program started again only to say so, in a message box titled with the product's name.
    bool said = false;
    for (int i = 0; i < 200 && !said; ++i) {
        for (const SXWindow& w : XWindows())
            said = said || w.title == "Qenda";
        if (!said)
            std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(said) << "no message about the crash";
    Snapshot("crash-message");
    Key("Return");
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = true;
        for (const SXWindow& w : XWindows())
            gone = gone && w.title != "Qenda";
        if (!gone)
            std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(gone) << "the message does not close with Return";
}

} // namespace
