// "Run Beat Detection" as a person meets it: the real program on a recording without beats, the command chosen from
// the menu "Analysis", its progress window, then the pages that rest on typed beats (templates, trends, histograms,
// measures) showing what they found, a template relabelled and templates merged from the templates page's menu and
// both undone, and "Run Beat Measures" run on the beats found, its table exported with ST levels and the ST level
// plotted on the trends page. What the pages show is judged from the screen (how much of a page is drawn in colours
// other than its background), what the program holds from its probe and from the sessions it saves.

#include "session/SessionRecord.h"
#include "tests/support/GuiTest.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace Velt::TestSupport;
namespace fs = std::filesystem;

namespace {

class BeatDetectionGuiTest : public CGuiTest {
protected:
    // The share of a widget's area, sampled on a grid, drawn in other colours than its most frequent one.
    double Ink(const SWidget& widget) {
        std::map<unsigned, int> colours;
        int samples = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x, ++samples)
                ++colours[Pixel(widget.rect.At((x + 0.5) / 40, (y + 0.5) / 30))];
        int background = 0;
        for (const auto& [colour, n] : colours)
            background = std::max(background, n);
        return double(samples - background) / samples;
    }

    // The ink of a page once its drawing stands still: the same share in two looks with the program's answer to the
    // probe between them (a page just brought forward may still show what was there before).
    double SettledInk(const SWidget& widget) {
        double last = Ink(widget);
        for (int tries = 0; tries < 50; ++tries) {
            Probe();
            const double now = Ink(widget);
            if (now == last)
                return now;
            last = now;
        }
        return last;
    }

    // Waits until the widget shows more ink than the given share: a page brought forward paints a moment later, on
    // a busy machine later still. The share it showed last.
    double WaitForInk(const SWidget& widget, double more, const std::string& what) {
        double ink = 0;
        WaitFor(
            what, [&](const SProbe&) { return (ink = Ink(widget)) > more; }, 30000);
        return ink;
    }

    // The page of that window-layer class, shown.
    SWidget ShownPage(const std::string& tab, const std::string& cwnd) {
        EXPECT_TRUE(ClickTab(tab)) << "no tab " << tab;
        return WaitForWidget(SFind::Wnd(cwnd));
    }

    // The item of the popup menu opened last whose text begins so; null when none.
    static const SItem* ItemStarting(const SProbe& probe, const std::string& start) {
        const SWindow* popup = probe.Popup();
        if (popup)
            for (const SItem& item : popup->items)
                if (item.text.rfind(start, 0) == 0)
                    return &item;
        return nullptr;
    }

    static std::vector<std::vector<std::string>> CsvRows(const fs::path& path) {
        std::vector<std::vector<std::string>> rows;
        std::ifstream in(path, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> cells;
            std::istringstream cellsOfLine(line);
            for (std::string cell; std::getline(cellsOfLine, cell, ';');)
                cells.push_back(cell);
            rows.push_back(cells);
        }
        return rows;
    }

    long Beats(const SProbe& probe, const char* type) { return probe.Count(std::string("annotations.") + type); }

    // Saves the session from the menu and reads it back.
    Velt::Session::SessionRecord SavedSession(const fs::path& recording) {
        const fs::path session = fs::path(recording).replace_extension("ovra");
        fs::remove(session);
        ChooseMenu({"File", "Save Session"});
        WaitFor(
            "the session to be saved",
            [&](const SProbe& p) { return fs::exists(session) && p.State("modified") == "0"; }, 30000);
        Velt::Session::SessionRecord record;
        EXPECT_TRUE(record.ReadFromFile(session.string()));
        return record;
    }
};

TEST_F(BeatDetectionGuiTest, BeatDetectionFillsThePagesAndItsResultIsEditedAndMeasured) {
    // Ten minutes of three leads with frequent ventricular beats of three forms, so that there are templates of
    // ventricular beats to merge.
    SSyntheticHolterOptions options;
    options.durationSeconds = 600;
    options.mix = SEventMix::None();
    options.mix.vpbPerHour = 360;
    options.ventricularForms = 3;
    const fs::path recording = Folder() / "ten.ecg";
    CSyntheticHolter(options).WriteIshne(recording);
    StartProgram({"--input", recording.string()});
    WaitFor(
        "the recording to open", [&](const SProbe& p) { return p.State("recording") == recording.string(); }, 60000);
    // What the pages that rest on typed beats show of a recording without beats.
    const std::pair<const char*, const char*> pages[] = {{"Trends", "CTrendGraphs"}, {"Histograms", "CHistoView"}};
    std::map<std::string, double> before;
    for (const auto& [tab, cwnd] : pages)
        before[tab] = SettledInk(ShownPage(tab, cwnd));
    EXPECT_TRUE(ClickTab("Templates"));
    Snapshot("before");

    ChooseMenu({"Analysis", "Run Beat Detection"});
    WaitForWindow("Beat Detection", 20000);
    Snapshot("progress");
    const SProbe detected = WaitFor(
        "the beats to be detected",
        [&](const SProbe& p) { return !p.Window("Beat Detection") && Beats(p, "AT_BEAT_NORMAL") > 500; }, 120000);
    const long normal = Beats(detected, "AT_BEAT_NORMAL");
    const long ventricular = Beats(detected, "AT_BEAT_PVC");
    bool bd = false;
    for (const SWindow& window : detected.windows)
        for (const SWidget& widget : window.widgets)
            bd = bd || (widget.name.rfind("StatusPane", 0) == 0 && widget.text.rfind("BD", 0) == 0);
    EXPECT_TRUE(bd) << "the status bar does not show the beat detection";

    // The templates page shows the templates of the normal beats, and the other pages what they found.
    const SWidget normalGrid = WaitForWidget(SFind::Wnd("CScrollViewTemplatesType"));
    Snapshot("templates");
    EXPECT_GT(WaitForInk(normalGrid, 0.02, "the templates"), 0.02) << "the templates page shows no templates";
    for (const auto& [tab, cwnd] : pages) {
        const SWidget page = ShownPage(tab, cwnd);
        EXPECT_GT(WaitForInk(page, before[tab] + 0.05, std::string(tab) + " drawn"), before[tab] + 0.05)
            << tab << " shows little more than without beats";
        Snapshot(tab);
    }

    // The largest template of ventricular beats relabelled as normal from the templates page's menu, and undone.
    EXPECT_TRUE(ClickTab("Templates"));
    Click(WaitForWidget(SFind::Class("QCheckBox").WithText("V")));
    const SWidget grid = WaitForWidget(SFind::Wnd("CScrollViewTemplatesType"));
    const auto cell = [&](int index) { return SPoint{grid.rect.x + 12 + index * 72 + 30, grid.rect.y + 33 + 25}; };
    Click(cell(0));
    RightClick(cell(0));
    const SWindow menu = WaitForPopup();
    Snapshot("template-menu");
    ASSERT_NE(menu.Item("Relabel Beats As"), nullptr);
    Click(*menu.Item("Relabel Beats As"));
    const SProbe submenu = WaitFor("the relabel menu", [&](const SProbe& p) { return ItemStarting(p, "N:"); });
    Snapshot("relabel-menu");
    Click(*ItemStarting(submenu, "N:"));
    const SProbe relabelled =
        WaitFor("beats relabelled", [&](const SProbe& p) { return Beats(p, "AT_BEAT_PVC") < ventricular; });
    Snapshot("relabelled");
    EXPECT_EQ(Beats(relabelled, "AT_BEAT_NORMAL") + Beats(relabelled, "AT_BEAT_PVC"), normal + ventricular);
    Key("ctrl+z");
    WaitFor("the relabel undone", [&](const SProbe& p) {
        return Beats(p, "AT_BEAT_NORMAL") == normal && Beats(p, "AT_BEAT_PVC") == ventricular;
    });

    // The two largest templates of ventricular beats merged, and undone: the saved sessions hold a template fewer,
    // then as many as before.
    const std::size_t templatesBefore = SavedSession(recording).m_Templates.items.size();
    const SWidget shown = WaitForWidget(SFind::Wnd("CScrollViewTemplatesType"));
    ASSERT_EQ(shown.rect.y, grid.rect.y) << "the grid of ventricular templates moved";
    Click(cell(0));
    ClickWith("shift", cell(1));
    RightClick(cell(0));
    const SWindow mergeMenu = WaitForPopup();
    ASSERT_NE(mergeMenu.Item("Merge Selected Templates"), nullptr);
    EXPECT_TRUE(mergeMenu.Item("Merge Selected Templates")->enabled) << "two templates are selected";
    Click(*mergeMenu.Item("Merge Selected Templates"));
    WaitForNoPopup();
    Snapshot("merged");
    EXPECT_EQ(SavedSession(recording).m_Templates.items.size() + 1, templatesBefore);
    // The undo runs on a worker under a progress window that holds the menus: the session is saved once it ended.
    Key("ctrl+z");
    WaitFor(
        "the merge undone", [](const SProbe& p) { return p.State("modified") == "1" && !p.Busy(); }, 60000);
    EXPECT_EQ(SavedSession(recording).m_Templates.items.size(), templatesBefore);
    EXPECT_EQ(Beats(Probe(), "AT_BEAT_PVC"), ventricular);

    // The beat measures run on the beats found and fill the measures page.
    const double emptyMeasures = SettledInk(ShownPage("Measures Table", "CMeasureGrid"));
    ChooseMenu({"Beat Measures", "Run Beat Measures"});
    Click(WaitForWidget(SFind::Text("Yes")));
    // The measures are there once the program holds families and no progress window shows any more (on a busy
    // machine the progress window may not have come yet right after the answer).
    WaitFor(
        "the beat measures",
        [&](const SProbe& p) {
            return p.Count("families") > 0 && std::none_of(p.windows.begin(), p.windows.end(),
                                                           [](const SWindow& w) { return w.kind == "dialog"; });
        },
        120000);
    EXPECT_FALSE(SavedSession(recording).m_Families.items.empty());
    const SWidget measures = ShownPage("Measures Table", "CMeasureGrid");
    Snapshot("measures");
    EXPECT_GT(WaitForInk(measures, emptyMeasures + 0.05, "the measures drawn"), emptyMeasures + 0.05)
        << "the measures page shows little more than without measures";

    // The measures table exported from the menu holds an ST level for every family and lead: the ST module beside
    // the program has the ST points measured.
    const fs::path exported = Folder() / "measures";
    fs::create_directories(exported);
    ChooseMenu({"Beat Measures", "Export Measures"});
    // The folder chooser opens in the recording's folder, not in the folder the program runs in.
    const SProbe chooser =
        WaitFor("the folder chooser", [](const SProbe& p) { return p.Find(SFind::Name("lookInCombo")); });
    EXPECT_EQ(fs::path(chooser.Find(SFind::Name("lookInCombo"))->text), Folder());
    ChooseFile(exported, "export-chooser");
    WaitForWidget(SFind::Text("Measures exported successfully"));
    Snapshot("exported");
    PressButton("", "OK");
    std::vector<fs::path> tables;
    for (const auto& entry : fs::directory_iterator(exported))
        tables.push_back(entry.path());
    ASSERT_EQ(tables.size(), 1u) << "one table of the measures' one group";
    const std::vector<std::vector<std::string>> rows = CsvRows(tables.front());
    ASSERT_GT(rows.size(), 5u) << tables.front();
    int stColumns = 0;
    for (std::size_t column = 0; column < rows[0].size(); ++column) {
        if (rows[0][column].rfind("ST Elev.", 0) != 0)
            continue;
        ++stColumns;
        for (std::size_t row = 1; row < rows.size(); ++row) {
            ASSERT_GT(rows[row].size(), column) << tables.front();
            const std::string& value = rows[row][column];
            EXPECT_FALSE(value.empty() || value == "-") << rows[0][column] << " of row " << row << " is " << value;
        }
    }
    EXPECT_GE(stColumns, 2) << "an ST level for each lead the measures show";

    // The trends page offers the families' measures once they are made, and plots the ST level chosen by keys in
    // its list of quantities.
    const SWidget trends = ShownPage("Trends", "CTrendGraphs");
    const SProbe withMeasures = Probe();
    const SWidget* quantity = nullptr;
    for (const SWidget* combo : withMeasures.FindAll(SFind::Class("QComboBox").WithText("RR")))
        if (trends.rect.Contains(combo->rect.Centre()))
            quantity = combo;
    ASSERT_NE(quantity, nullptr) << "no list of quantities showing RR on the trends page";
    const std::string st = "ST Elev. Qon+100 (Fam)";
    Click(*quantity);
    // The open list's entry of the ST level, where it shows on the screen.
    const auto shownEntry = [&](const SProbe& p) -> std::optional<SPoint> {
        for (const SWindow& window : p.windows)
            for (const SWidget& widget : window.widgets)
                if (&widget != quantity && widget.cls != "QComboBox")
                    if (const SItem* entry = widget.Item(st);
                        entry && !entry->rect.Empty() && widget.rect.Contains(entry->rect.Centre()))
                        return entry->rect.Centre();
        return std::nullopt;
    };
    const SProbe open = WaitFor("the list of quantities", [&](const SProbe& p) { return shownEntry(p).has_value(); });
    Snapshot("quantities");
    Click(*shownEntry(open));
    WaitFor("the ST level chosen", [&](const SProbe& p) {
        const SWidget* chosen = p.Find(SFind::Class("QComboBox").WithText(st));
        return chosen && trends.rect.Contains(chosen->rect.Centre());
    });
    EXPECT_GT(WaitForInk(trends, before["Trends"] + 0.05, "the ST level plotted"), before["Trends"] + 0.05)
        << "the trends page draws no plot of the ST level";
    Snapshot("st-trend");
    // The measure's long title ("ST Elev. Qon+100 (Fam)" and its unit) stands clear of the axis lock button.
    const SProbe titled = Probe();
    const SWidget* view = titled.Find(SFind::Wnd("Trends::CGraphView"));
    ASSERT_NE(view, nullptr);
    int tx = 0, ty = 0, tw = 0, th = 0;
    ASSERT_EQ(std::sscanf(view->State("yTitle").c_str(), "%d,%d,%d,%d", &tx, &ty, &tw, &th), 4);
    const SWidget* lock = nullptr;
    for (const SWidget* button : titled.FindAll(SFind::Class("QPushButton").WithText("L")))
        if (view->rect.Contains(button->rect.Centre()))
            lock = button;
    ASSERT_NE(lock, nullptr) << "no lock button on the trends";
    EXPECT_GE(lock->rect.x, view->rect.x + tx + tw) << "the lock button covers the title";
    EXPECT_EQ(QuitProgram(), 0);
}

} // namespace
