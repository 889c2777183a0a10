// Beat measures as a person runs them from the window on a recording that ends inside a 30-s bin: Run Beat Measures,
// Save Session, then the recording opened again: the session opens (no refusal) with the ST episodes it saved, each
// ending with the recording.

#include "model/AnnotationTypes.h"
#include "session/CodeMaps.h"
#include "session/SessionRecord.h"
#include "tests/support/GuiTest.h"
#include "tests/support/SyntheticBeatRecording.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace Velt::TestSupport;
namespace fs = std::filesystem;

namespace {

class BeatMeasuresGuiTest : public CGuiTest {};

// The ST elevation episodes of the session beside the recording, as (start, end) in samples.
std::vector<std::pair<double, double>> SavedElevations(const fs::path& session) {
    Velt::Session::SessionRecord record;
    EXPECT_TRUE(record.ReadFromFile(session.string())) << session;
    std::vector<std::pair<double, double>> found;
    for (const auto& item : record.m_Rhythms.items)
        if (Velt::Session::RhythmCodeToType(item.code) == Velt::AnnotationSpecification::AT_ST_ELEVATION)
            found.emplace_back(item.start, item.end);
    return found;
}

TEST_F(BeatMeasuresGuiTest, ASessionOfARecordingEndingInsideABinOpensAgain) {
    // Fifty seconds of three leads, ST elevated from the first beat to the last: two bins, the second past the end.
    constexpr double kSeconds = 50;
    SSyntheticBeatOptions options = STShiftedBeatOptions();
    options.stShiftFromSeconds = 0;
    options.stShiftToSeconds = kSeconds + 1;
    const fs::path recording = Folder() / "fifty.ecg", session = Folder() / "fifty.ovra";
    CSyntheticBeatRecording(options, kSeconds).WriteIshne(recording);
    const double samples = kSeconds * options.sampleRate;

    StartProgramOn(recording);
    ChooseMenu({"Beat Measures", "Run Beat Measures"});
    Click(WaitForWidget(SFind::Text("Yes")));
    const SProbe measured = WaitFor(
        "the ST episodes",
        [](const SProbe& p) {
            return p.Count("annotations.AT_ST_ELEVATION") > 0 &&
                   std::none_of(p.windows.begin(), p.windows.end(),
                                [](const SWindow& w) { return w.kind == "dialog"; });
        },
        120000);
    const long episodes = measured.Count("annotations.AT_ST_ELEVATION");
    Snapshot("measured");
    ChooseMenu({"File", "Save Session"});
    WaitFor(
        "the session to be saved", [&](const SProbe& p) { return fs::exists(session) && p.State("modified") == "0"; },
        30000);
    // One episode per lead the measures show, from the first bin's start to the recording's last sample.
    const std::vector<std::pair<double, double>> saved = SavedElevations(session);
    ASSERT_EQ(long(saved.size()), episodes);
    for (const auto& [start, end] : saved) {
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, samples);
    }
    EXPECT_EQ(QuitProgram(), 0);

    // Opened again: no refusal, the episodes back, nothing to save.
    StartProgramOn(recording);
    const SProbe reopened = WaitFor(
        "the session's episodes", [&](const SProbe& p) { return p.Count("annotations.AT_ST_ELEVATION") == episodes; });
    Snapshot("reopened");
    for (const SWindow& window : reopened.windows)
        for (const SWidget& widget : window.widgets)
            EXPECT_EQ(widget.text.find("Problem reading session file"), std::string::npos) << widget.text;
    EXPECT_EQ(reopened.State("modified"), "0");
    EXPECT_EQ(SavedElevations(session), saved);
    EXPECT_EQ(QuitProgram(), 0);
}

// The fixed columns of the measures page ("#", "Bin", "# Beats": the grid's left table) as they show: whether each
// shown cell is whole inside the table, and the shown columns.
struct SFixedColumns {
    std::vector<std::string> cut;
    std::set<int> columns;
    std::string lastBin;
    // Rows whose fixed cells stand higher or lower than their measures beside them.
    std::vector<int> misaligned;
};

SFixedColumns FixedColumns(const SProbe& probe) {
    SFixedColumns found;
    const SWidget* page = probe.Find(SFind::Name("Measures Table"));
    std::vector<const SWidget*> tables;
    for (const SWidget* table : probe.FindAll(SFind::Class("QTableWidget")))
        if (page && page->rect.Contains(table->rect.Centre()))
            tables.push_back(table);
    std::sort(tables.begin(), tables.end(), [](const SWidget* a, const SWidget* b) { return a->rect.x < b->rect.x; });
    if (tables.empty())
        return found;
    const SWidget* fixed = tables.front();
    const SWidget* rest = tables.size() > 1 ? tables[1] : nullptr;
    std::map<int, int> restRows;
    if (rest)
        for (const SItem& cell : rest->items)
            restRows[cell.row] = cell.rect.y;
    for (const SItem& cell : fixed->items)
        if (const auto beside = restRows.find(cell.row);
            cell.column == 0 && beside != restRows.end() && beside->second != cell.rect.y)
            found.misaligned.push_back(cell.row);
    for (const SItem& cell : fixed->items) {
        found.columns.insert(cell.column);
        if (cell.cut || cell.rect.x + cell.rect.w > fixed->rect.x + fixed->rect.w)
            found.cut.push_back(cell.text);
        if (cell.column == 1)
            found.lastBin = cell.text;
    }
    return found;
}

// A day of beat measures in the page as it comes at a first start (a pane narrower than the fixed columns and the
// measures' least room beside them), scrolled to the day's end, with its pane widened by hand, and filled again by a
// new run: the fixed columns keep every text whole ("08:00:00 - 08:00:30", never "08:00:00 - 08:00:3"), all three
// show, and their rows stand level with the measures'.
TEST_F(BeatMeasuresGuiTest, TheFixedColumnsOfADaysMeasuresShowTheirWholeTexts) {
    SSyntheticHolterOptions options;
    options.leads = 1;
    options.samplingRate = 128;
    options.durationSeconds = 25 * 3600;
    const fs::path recording = Folder() / "day.ecg";
    CSyntheticHolter(options).WriteIshne(recording);
    AnalyseInBatch(recording, {"--analyzeBeat", "--analyzeRhythm", "--runQT", "--saveSession"});
    ASSERT_FALSE(HasFailure());
    StartProgramOn(recording);
    ShowTab("Measures Table");
    const auto filled = [](const SProbe& p) { return FixedColumns(p).columns.size() == 3; };
    const SProbe first = WaitFor("the grid's fixed columns", filled, 60000);
    Snapshot("first-start");
    EXPECT_EQ(FixedColumns(first).cut, std::vector<std::string>{});
    EXPECT_EQ(FixedColumns(first).lastBin.size(), std::string("08:00:00 - 08:00:30").size())
        << FixedColumns(first).lastBin;

    // Scrolled to the day's last bins by the grid's scroll bar.
    const SWidget* page = first.Find(SFind::Name("Measures Table"));
    ASSERT_NE(page, nullptr);
    const SWidget* bar = nullptr;
    for (const SWidget* scroll : first.FindAll(SFind::Class("QScrollBar")))
        if (page->rect.Contains(scroll->rect.Centre()) && scroll->rect.h > scroll->rect.w)
            bar = scroll;
    ASSERT_NE(bar, nullptr) << "a day's bins do not fit the page";
    const SRect track = bar->rect;
    Drag({track.x + track.w / 2, track.y + track.w + 4}, {track.x + track.w / 2, track.y + track.h + 200});
    const SProbe end = WaitFor("the day's last bins", [&](const SProbe& p) {
        const std::string bin = FixedColumns(p).lastBin;
        return !bin.empty() && bin.rfind("08:", 0) == 0 && bin.compare(0, 5, "08:00") != 0;
    });
    Snapshot("day-end");
    EXPECT_EQ(FixedColumns(end).cut, std::vector<std::string>{});
    EXPECT_EQ(FixedColumns(end).misaligned, std::vector<int>{});

    // The pane widened by a drag of its edge (the separator just right of it): the fixed columns as they were, the
    // measures beside them.
    const SWidget* pane = end.Find(SFind::Name("FloatingView"));
    ASSERT_NE(pane, nullptr);
    const SPoint edge{pane->rect.x + pane->rect.w + 2, pane->rect.y + pane->rect.h / 2};
    Drag(edge, {pane->rect.x + 560, edge.y});
    const SProbe widened = WaitForSettled("the widened pane", [&](const SProbe& p) {
        const SWidget* left = p.Find(SFind::Name("FloatingView"));
        return left && left->rect.w > pane->rect.w + 100 ? left : nullptr;
    });
    Snapshot("widened");
    EXPECT_EQ(FixedColumns(widened).columns.size(), 3u);
    EXPECT_EQ(FixedColumns(widened).cut, std::vector<std::string>{});
    EXPECT_EQ(FixedColumns(widened).misaligned, std::vector<int>{});

    // Filled again by a new run of the measures, after the page's first layout. The grid is filled before the run
    // as well, and the run's progress window shows a while after the answer: the run has ended once it has changed
    // the recording and its worker has ended.
    ChooseMenu({"Beat Measures", "Run Beat Measures"});
    Click(WaitForWidget(SFind::Text("Yes")));
    const SProbe again = WaitFor(
        "the measures again",
        [&](const SProbe& p) {
            return p.State("modified") == "1" && !p.Busy() && filled(p) &&
                   std::none_of(p.windows.begin(), p.windows.end(),
                                [](const SWindow& w) { return w.kind == "dialog"; });
        },
        300000);
    Snapshot("measured-again");
    EXPECT_EQ(FixedColumns(again).cut, std::vector<std::string>{});
    // The new measures are not kept.
    ChooseMenu({"File", "Exit"});
    Click(WaitForWidget(SFind::Text("No")));
    EXPECT_EQ(WaitForExit(), 0);
}

} // namespace
