// Every page of the program on an analysed recording, brought forward by a click on its tab as a person does, with
// a PNG of each; none writes a Qt warning.

#include "model/AnnotationTypes.h"
#include "session/CodeMaps.h"
#include "session/SessionRecord.h"
#include "session/SessionTables.h"
#include "tests/gui/AnalysedSession.h"
#include "tests/support/GuiTest.h"
#include "tests/support/SessionCompare.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace Velt::TestSupport;

namespace {

class PagesGuiTest : public CGuiTest {};

// Rectangles written as "left,top,right,bottom" apart by blanks.
std::vector<SRect> Rects(const std::string& text) {
    std::vector<SRect> rects;
    std::istringstream in(text);
    std::string one;
    while (in >> one) {
        int l = 0, t = 0, r = 0, b = 0;
        if (std::sscanf(one.c_str(), "%d,%d,%d,%d", &l, &t, &r, &b) == 4)
            rects.push_back({l, t, r - l, b - t});
    }
    return rects;
}

TEST_F(PagesGuiTest, EveryPageShowsOnAnAnalysedRecording) {
    const auto recording = MakeAnalysedRecording("day.ecg");
    ASSERT_FALSE(HasFailure());
    StartProgramOn(recording);
    const SProbe opened = WaitFor("the analysed recording's RR values",
                                  [&](const SProbe& p) { return p.Count("annotations.AT_RR_VALUE") > 0; });
    const std::vector<std::string> pages = PageTitles(opened);
    EXPECT_GE(pages.size(), 8u);
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(ClickTab(page)) << "no tab " << page;
        WaitFor("the page " + page + " in front", [&](const SProbe& p) { return InFront(p, page); });
        Snapshot("page-" + FileName(page));
    }
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
    EXPECT_EQ(QuitProgram(), 0);
}

// The figures of an analysed recording can be read where they are shown. Each line of the annotations summary is
// there whole, the tree scrolling sideways to a line wider than itself, never cut with an ellipsis that hides the
// count. The histogram writes each bar's count over it where the count can be read: never over a taller bar beside
// it, where black figures on the dark bar cannot be read.
TEST_F(PagesGuiTest, TheSummaryAndTheHistogramShowTheirFiguresWhole) {
    const auto recording = MakeRecording("two-hours.ecg", 2 * 3600);
    AnalyseInBatch(recording, {"--analyzeBeat", "--analyzeRhythm", "--saveSession"});
    ASSERT_FALSE(HasFailure());
    StartProgramOn(recording);

    ShowTab("Annotations Summary");
    const SProbe summary = WaitFor("the summary's rhythm lines", [](const SProbe& p) {
        const SWidget* tree = p.Find(SFind::Wnd("CAnnotationsTree"));
        return tree && std::any_of(tree->items.begin(), tree->items.end(),
                                   [](const SItem& i) { return i.text.rfind("Isolated Ventricular Beat: ", 0) == 0; });
    });
    Snapshot("summary");
    const SWidget& tree = *summary.Find(SFind::Wnd("CAnnotationsTree"));
    bool wider = false;
    for (const SItem& item : tree.items) {
        EXPECT_FALSE(item.cut) << "the summary cuts \"" << item.text << "\"";
        wider = wider || item.rect.x + item.rect.w > tree.rect.x + tree.rect.w;
    }
    ASSERT_TRUE(wider) << "no line of the summary is wider than the tree: nothing to scroll to";
    const SWidget* sidewaysBar = nullptr;
    for (const SWidget* w : summary.FindAll(SFind::Class("QScrollBar")))
        if (tree.rect.Contains(w->rect.Centre()) && w->rect.w > w->rect.h)
            sidewaysBar = w;
    ASSERT_NE(sidewaysBar, nullptr) << "the summary has lines wider than itself but no bar to scroll to them";
    const SRect sideways = sidewaysBar->rect;
    Click(sideways.At(0.99, 0.5));
    WaitFor("the summary scrolled sideways", [&](const SProbe& p) {
        for (const SWidget* w : p.FindAll(SFind::Class("QScrollBar")))
            if (w->rect.x == sideways.x && w->rect.y == sideways.y && w->State("value") != "0")
                return true;
        return false;
    });
    Snapshot("summary-scrolled");

    ShowTab("Histograms");
    const SProbe shown = WaitFor("the histogram's bars and counts", [](const SProbe& p) {
        const SWidget* graph = p.Find(SFind::Wnd("HistoView::CGraphView"));
        return graph && !graph->State("bars").empty() && !graph->State("counts").empty();
    });
    Snapshot("histogram");
    const SWidget& graph = *shown.Find(SFind::Wnd("HistoView::CGraphView"));
    const std::vector<SRect> bars = Rects(graph.State("bars")), counts = Rects(graph.State("counts"));
    EXPECT_GE(bars.size(), 10u);
    const auto meet = [](const SRect& a, const SRect& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    for (const SRect& count : counts)
        for (const SRect& bar : bars)
            EXPECT_FALSE(meet(count, bar))
                << "the count at " << count.x << "," << count.y << " lies over the bar at " << bar.x << "," << bar.y;
    // The tallest bar's count is there to read.
    const SRect tallest =
        *std::min_element(bars.begin(), bars.end(), [](const SRect& a, const SRect& b) { return a.y < b.y; });
    EXPECT_TRUE(std::any_of(counts.begin(), counts.end(), [&](const SRect& c) {
        return c.x < tallest.x + tallest.w && tallest.x < c.x + c.w && c.y + c.h <= tallest.y;
    })) << "the tallest bar has no count over it";
    // The bins' labels under the axis are whole: none runs under the images at the axis's ends or into another.
    const std::vector<SRect> labels = Rects(graph.State("labels")), ends = Rects(graph.State("ends"));
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_GE(labels.size(), 2u);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        for (const SRect& end : ends)
            EXPECT_FALSE(meet(labels[i], end))
                << "the label at " << labels[i].x << "," << labels[i].y << " runs under the image at " << end.x;
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(meet(labels[i], labels[j])) << "the labels at " << labels[i].x << " and " << labels[j].x;
    }
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
}

// A double click beside the histogram's last bar lists every beat, the longest RR first. A cardiologist then sweeps
// the mouse over the bars and past the last one, and relabels what is selected from the menu: every beat of the bars
// becomes normal, the calibration pulses and the artefact stay as they are, and the summary counts the beats as the
// histogram left them.
TEST_F(PagesGuiTest, TheBarsChosenByADoubleClickOrADragAreThoseListedAndRelabelled) {
    const auto recording = MakeRecording("two-hours.ecg", 2 * 3600);
    AnalyseInBatch(recording, {"--analyzeBeat", "--analyzeRhythm", "--saveSession"});
    ASSERT_FALSE(HasFailure());
    const SProbe opened = StartProgramOn(recording);
    const long normal = opened.Count("annotations.AT_BEAT_NORMAL"), pulses = opened.Count("annotations.AT_BEAT_CALIB"),
               artefacts = opened.Count("annotations.AT_BEAT_ARTEFACT");
    const long ectopic = opened.Count("annotations.AT_BEAT_PVC") + opened.Count("annotations.AT_BEAT_SPRVNT");
    ASSERT_GE(pulses, 1) << "the recording's calibration at its start was not found";
    ASSERT_GE(ectopic, 10);

    ShowTab("Histograms");
    WaitFor("the histogram's bars", [](const SProbe& p) {
        const SWidget* graph = p.Find(SFind::Wnd("HistoView::CGraphView"));
        return graph && !graph->State("bars").empty();
    });
    const SWidget graph = WaitForWidget(SFind::Wnd("HistoView::CGraphView"));
    const std::vector<SRect> bars = Rects(graph.State("bars"));
    ASSERT_FALSE(bars.empty());
    DoubleClick({graph.rect.x + bars.back().x + bars.back().w + 12, graph.rect.y + graph.rect.h - 10});
    const auto longestFirst = [](const SProbe& p) {
        for (const SWidget* label : p.FindAll(SFind::Class("QLabel")))
            if (label->text.rfind("All Beats, longest RR first ( 1 of ", 0) == 0)
                return true;
        return false;
    };
    WaitFor("the list of every beat, the longest RR first", longestFirst);
    // Once the mouse has moved on, the release that ended the double click has been taken as well.
    MoveTo(graph.rect.At(0.5, 0.5));
    Snapshot("longest-first");
    EXPECT_TRUE(longestFirst(Probe())) << "the list of every beat, the longest RR first, was replaced";
    const SPoint from{graph.rect.x + bars.front().x + 2, graph.rect.y + bars.front().y + bars.front().h / 2};
    Drag(from, graph.rect.At(0.99, 0.5));
    Snapshot("swept");
    RightClick(graph.rect.At(0.5, 0.5));
    const SWindow menu = WaitForPopup();
    Snapshot("menu");
    const SItem* modify = menu.Item("Modify Selected Beat Labels");
    ASSERT_NE(modify, nullptr);
    Click(*modify);
    const SProbe labelled = WaitFor("the labels' menu", [](const SProbe& p) {
        const SWindow* m = p.Popup();
        return m && m->Item("N: Normal");
    });
    Click(*labelled.Popup()->Item("N: Normal"));
    const SProbe after = WaitFor("the ectopic beats relabelled", [](const SProbe& p) {
        return p.Count("annotations.AT_BEAT_PVC") + p.Count("annotations.AT_BEAT_SPRVNT") == 0;
    });
    Snapshot("relabelled");
    EXPECT_EQ(after.Count("annotations.AT_BEAT_NORMAL"), normal + ectopic);
    EXPECT_EQ(after.Count("annotations.AT_BEAT_CALIB"), pulses);
    EXPECT_EQ(after.Count("annotations.AT_BEAT_ARTEFACT"), artefacts);

    ShowTab("Annotations Summary");
    const std::string line = "N: " + std::to_string(normal + ectopic);
    WaitFor("the summary's " + line, [&](const SProbe& p) {
        const SWidget* tree = p.Find(SFind::Wnd("CAnnotationsTree"));
        return tree && tree->Item(line) && !tree->Item("V: " + std::to_string(opened.Count("annotations.AT_BEAT_PVC")));
    });
    Snapshot("summary");
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
}

// The histogram's bars chosen and edited on a session whose beats keep their RR values and heart rates packed, as
// the analysis left them: a click on the last bar lists its beats, its beats are relabelled ventricular and then
// put into noise regions from the menu of a drag over it. The program still holds the values packed but for those
// of the beats the edits touch, and the session saved then holds both edits and every other beat as the analysis
// wrote it.
TEST_F(PagesGuiTest, TheHistogramsChoiceAndEditsLeaveTheBeatsValuesPacked) {
    const auto recording = MakeRecording("ten-minutes.ecg", 10 * 60);
    AnalyseInBatch(recording, {"--analyzeBeat", "--analyzeRhythm", "--saveSession"});
    ASSERT_FALSE(HasFailure());
    SAnalysedSession analysed;
    ASSERT_TRUE(analysed.Read(recording));
    ASSERT_GT(analysed.rr, 500);
    StartProgramOn(recording);
    ShowTab("Histograms");
    const SProbe shown = WaitFor("the histogram's bars, the beats' values packed", [&](const SProbe& p) {
        const SWidget* graph = p.Find(SFind::Wnd("HistoView::CGraphView"));
        return graph && !graph->State("bars").empty() && analysed.AllPacked(p);
    });
    const SWidget graph = *shown.Find(SFind::Wnd("HistoView::CGraphView"));
    const long ventricular = shown.Count("annotations.AT_BEAT_PVC"), noise = shown.Count("modes.AM_NOISE");
    const auto lastBar = [&](const SProbe& p) {
        const std::vector<SRect> bars = Rects(p.Find(SFind::Wnd("HistoView::CGraphView"))->State("bars"));
        return bars.empty()
                   ? SRect{}
                   : SRect{graph.rect.x + bars.back().x, graph.rect.y + bars.back().y, bars.back().w, bars.back().h};
    };

    // Chosen by a click: the strip lists the bar's beats, read where their values lie.
    const SRect bar = lastBar(shown);
    ASSERT_FALSE(bar.Empty());
    Click(bar.Centre());
    const auto listed = [](const SProbe& p) {
        for (const SWidget* label : p.FindAll(SFind::Class("QLabel")))
            if (label->text.find(" ( 1 of ") != std::string::npos)
                return true;
        return false;
    };
    const SProbe chosen = WaitFor("the bar's beats listed", listed);
    Snapshot("chosen");
    EXPECT_TRUE(analysed.AllPacked(chosen));

    // The bar swept and its beats edited from the menu: relabelled, then put into noise regions.
    const auto edit = [&](const std::string& entry, const std::string& sub) {
        const SRect last = lastBar(Probe());
        Drag({last.x - 2, last.y + last.h / 2}, {last.x + last.w + 2, last.y + last.h / 2});
        RightClick({last.x + last.w / 2, last.y + last.h / 2});
        const SWindow menu = WaitForPopup();
        const SItem* item = menu.Item(entry);
        ASSERT_NE(item, nullptr) << entry;
        Click(*item);
        if (!sub.empty()) {
            const SProbe opened = WaitFor("the entry " + sub, [&](const SProbe& p) {
                const SWindow* m = p.Popup();
                return m && m->Item(sub);
            });
            Click(*opened.Popup()->Item(sub));
        }
        WaitForNoPopup();
    };
    edit("Modify Selected Beat Labels", "V: Ventricular");
    const SProbe relabelled = WaitFor("the bar's beats relabelled ventricular", [&](const SProbe& p) {
        return p.Count("annotations.AT_BEAT_PVC") > ventricular;
    });
    Snapshot("relabelled");
    const long retyped = relabelled.Count("annotations.AT_BEAT_PVC") - ventricular;
    analysed.ExpectPackedBut(relabelled, 40 * retyped);
    ShowTab("Histograms");
    WaitFor("the histogram again", [&](const SProbe& p) { return !lastBar(p).Empty(); });
    edit("Add a Noise Region Around the Selected Beats", "");
    const SProbe regions =
        WaitFor("the noise regions", [&](const SProbe& p) { return p.Count("modes.AM_NOISE") > noise; });
    Snapshot("noise");
    analysed.ExpectPackedBut(regions, 40 * (2 * retyped + 2));
    SaveSessionAndQuit();

    Velt::Session::SessionRecord saved;
    ASSERT_TRUE(saved.ReadFromFile(analysed.file.string()));
    EXPECT_EQ(long(saved.m_Noise.items.size()), regions.Count("modes.AM_NOISE"));
    EXPECT_GT(saved.m_Noise.items.size(), analysed.record.m_Noise.items.size());
    const int vCode = Velt::Session::BeatTypeToCode(Velt::AnnotationSpecification::AT_BEAT_PVC);
    long savedV = 0;
    for (const Velt::Session::BeatItem& beat : saved.m_Beats.items)
        savedV += beat.code == vCode;
    EXPECT_EQ(savedV, regions.Count("annotations.AT_BEAT_PVC"));
    EXPECT_LT(BeatsNotIn(analysed.record, saved), 40 * (2 * retyped + 2));
}

// A drag along a straight line over the trends encloses no beat: once the button is up the graph shows what it
// showed before, with no line left where the mouse went.
TEST_F(PagesGuiTest, AStraightDragOverTheTrendsLeavesNoLineBehind) {
    const auto recording = MakeRecording("ten-minutes.ecg", 10 * 60);
    AnalyseInBatch(recording, {"--analyzeBeat", "--saveSession"});
    ASSERT_FALSE(HasFailure());
    StartProgramOn(recording);
    ShowTab("Trends");
    const SWidget graph = WaitForWidget(SFind::Wnd("Trends::CGraphView"));
    const SPoint from = graph.rect.At(0.3, 0.45), to = graph.rect.At(0.7, 0.45);
    const auto along = [&] {
        std::vector<unsigned> pixels;
        for (int i = 1; i < 40; ++i)
            pixels.push_back(Pixel({from.x + (to.x - from.x) * i / 40, from.y}));
        return pixels;
    };
    // What the graph shows before the drag is read once it has its points and its drawing stands still: the same
    // pixels in two looks with the program's answer to a probe between them (a page just brought forward paints a
    // moment later).
    std::vector<unsigned> last;
    WaitFor("the trends drawn", [&](const SProbe& p) {
        const SWidget* g = p.Find(SFind::Wnd("Trends::CGraphView"));
        std::vector<unsigned> now = along();
        const bool still = g && std::atol(g->State("dots").c_str()) > 0 && now == last;
        last = std::move(now);
        return still;
    });
    Snapshot("trends");
    const std::vector<unsigned> before = last;
    Drag(from, to);
    MoveTo(graph.rect.At(0.5, 0.02));
    WaitFor("the graph as it was along the drag", [&](const SProbe&) { return along() == before; });
    Snapshot("dragged");
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
}

// The RR trend of a four-hour recording has one point for each beat but artefacts that has an RR value, counted in
// the session the analysis wrote, the normal beats' (N and S) in green and the others' in red; hidden behind another
// page and shown again, it has them all again.
TEST_F(PagesGuiTest, TheRRTrendHasAPointForEachBeatWithAnRRValue) {
    const auto recording = MakeRecording("four-hours.ecg", 4 * 3600);
    AnalyseInBatch(recording, {"--analyzeBeat", "--analyzeRhythm", "--saveSession"});
    ASSERT_FALSE(HasFailure());
    Velt::Session::SessionRecord session;
    ASSERT_TRUE(session.ReadFromFile(std::filesystem::path(recording).replace_extension("ovra").string()));
    namespace AS = Velt::AnnotationSpecification;
    long withRR = 0, normal = 0;
    for (const Velt::Session::BeatItem& beat : session.m_Beats.items) {
        const AS::ANNOTATION_TYPE type = Velt::Session::BeatCodeToType(beat.code);
        if (type == AS::AT_BEAT_ARTEFACT)
            continue;
        for (const Velt::Session::LabelItem& label : beat.labels)
            if (label.code == Velt::Session::kLabelRR && std::atoi(label.GetValue().c_str()) >= 0) {
                ++withRR;
                normal += type == AS::AT_BEAT_NORMAL || type == AS::AT_BEAT_SPRVNT;
                break;
            }
    }
    ASSERT_GT(withRR, 4 * 3600);
    ASSERT_GT(normal, 2 * (withRR - normal));
    ASSERT_GT(withRR - normal, 0);
    StartProgramOn(recording);
    const SFind trends = SFind::Wnd("Trends::CGraphView");
    const auto dots = [&](const SProbe& p) {
        const SWidget* g = p.Find(trends);
        return g && !g->rect.Empty() ? std::atol(g->State("dots").c_str()) : -1L;
    };
    ShowTab("Trends");
    const SProbe shown = WaitFor("the RR trend's points", [&](const SProbe& p) { return dots(p) > 0; });
    Snapshot("trends");
    EXPECT_EQ(dots(shown), withRR);
    // The points' colours, pixel by pixel over the plot: more green than red, and some red.
    const SRect plot = shown.Find(trends)->rect;
    long green = 0, red = 0;
    for (int y = plot.y; y < plot.y + plot.h; y += 2)
        for (int x = plot.x; x < plot.x + plot.w; x += 2) {
            const unsigned pixel = Pixel({x, y});
            const unsigned r = pixel >> 16, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
            green += g > 90 && r < 70 && b < 70;
            red += r > 150 && g < 70 && b < 70;
        }
    EXPECT_GT(green, red) << "the normal beats' points are not drawn green";
    EXPECT_GT(red, 0) << "the other beats' points are not drawn red";
    ShowTab("Table");
    WaitFor("the table in front", [](const SProbe& p) { return InFront(p, "Table"); });
    ShowTab("Trends");
    const SProbe again = WaitFor("the RR trend's points again", [&](const SProbe& p) { return dots(p) > 0; });
    Snapshot("trends-again");
    EXPECT_EQ(dots(again), withRR);
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
    EXPECT_EQ(QuitProgram(), 0);
}

// The trends page's time line follows the beat another page makes current (a template clicked on the templates
// page takes the strip to its beat), its Y axis's title stands clear of the axis buttons, and the rhythms page's
// legend stands whole above its plot.
TEST_F(PagesGuiTest, TheTrendsTimeLineFollowsTheBeatAndTheTitlesAndLegendsStayClear) {
    // Two hours with ectopic beats and muscle noise: templates of odd shapes whose first beats lie past the start.
    SSyntheticHolterOptions options;
    options.durationSeconds = 2 * 3600;
    options.mix.vpbPerHour = 60;
    options.mix.muscleNoisePerHour = 12;
    options.mix.oneLeadNoisePerHour = 12;
    const auto recording = Folder() / "two-hours.ecg";
    CSyntheticHolter(options).WriteIshne(recording);
    AnalyseInBatch(recording, {"--analyzeBeat", "--saveSession"});
    ASSERT_FALSE(HasFailure());
    StartProgramOn(recording);
    ShowTab("Trends");
    const SFind trends = SFind::Wnd("Trends::CGraphView");
    const SWidget graph = WaitForWidget(trends);
    const SProbe first = WaitFor("the time line", [&](const SProbe& p) {
        const SWidget* g = p.Find(trends);
        return g && !g->State("currentTimeX").empty();
    });
    const double before = std::atof(first.Find(trends)->State("currentTime").c_str());
    Snapshot("trends");

    // The title and the lock button, both in the view, with the quantity of the longest name on the Y axis.
    const SWidget* quantity = nullptr;
    for (const SWidget* combo : first.FindAll(SFind::Class("QComboBox").WithText("RR")))
        if (combo->rect.y < graph.rect.y)
            quantity = combo;
    ASSERT_NE(quantity, nullptr) << "no list of quantities showing RR";
    const SItem* longest = nullptr;
    for (const SItem& item : quantity->items)
        if (!longest || item.text.size() > longest->text.size())
            longest = &item;
    ASSERT_NE(longest, nullptr);
    const std::string name = longest->text;
    Click(*quantity);
    const auto shownEntry = [&](const SProbe& p) -> std::optional<SPoint> {
        for (const SWindow& window : p.windows)
            for (const SWidget& widget : window.widgets)
                if (widget.cls != "QComboBox")
                    if (const SItem* entry = widget.Item(name);
                        entry && !entry->rect.Empty() && widget.rect.Contains(entry->rect.Centre()))
                        return entry->rect.Centre();
        return std::nullopt;
    };
    const SProbe open = WaitFor("the list of quantities", [&](const SProbe& p) { return shownEntry(p).has_value(); });
    Click(*shownEntry(open));
    const SProbe titled = WaitFor("the quantity " + name + " on the Y axis", [&](const SProbe& p) {
        const SWidget* g = p.Find(trends);
        return p.Find(SFind::Class("QComboBox").WithText(name)) && g && !g->State("yTitle").empty();
    });
    Snapshot("longest-quantity");
    int tx = 0, ty = 0, tw = 0, th = 0;
    ASSERT_EQ(std::sscanf(titled.Find(trends)->State("yTitle").c_str(), "%d,%d,%d,%d", &tx, &ty, &tw, &th), 4);
    const SRect title{graph.rect.x + tx, graph.rect.y + ty, tw, th};
    const SWidget* lock = nullptr;
    for (const SWidget* button : titled.FindAll(SFind::Class("QPushButton").WithText("L")))
        if (graph.rect.Contains(button->rect.Centre()))
            lock = button;
    ASSERT_NE(lock, nullptr) << "no lock button on the trends";
    EXPECT_GT(title.w, 0);
    EXPECT_TRUE(lock->rect.x >= title.x + title.w || lock->rect.x + lock->rect.w <= title.x)
        << "the lock button at " << lock->rect.x << " covers the title \"" << name << "\" from " << title.x << " to "
        << title.x + title.w;

    // A template clicked on the templates page: the strip goes to its beat, the status bar says its time.
    ShowTab("Templates");
    const SProbe templates = WaitFor("the templates", [](const SProbe& p) {
        const SWidget* g = p.Find(SFind::Wnd("CScrollViewTemplatesType"));
        return g && !g->State("cell0").empty();
    });
    const SWidget* grid = templates.Find(SFind::Wnd("CScrollViewTemplatesType"));
    // The last template: its first beat lies later than the start.
    int last = 0;
    while (!grid->State("cell" + std::to_string(last + 1)).empty())
        ++last;
    int x = 0, y = 0, w = 0, h = 0;
    std::sscanf(grid->State("cell" + std::to_string(last)).c_str(), "%d,%d,%d,%d", &x, &y, &w, &h);
    Click({grid->rect.x + x + w / 2, grid->rect.y + y + h / 2});
    const std::string selectedPrefix = "Selected Time: 15-Jan-2024 ";
    const auto selectedMs = [&](const SProbe& p) -> double {
        for (const SWindow& window : p.windows)
            for (const SWidget& widget : window.widgets)
                if (widget.name.rfind("StatusPane", 0) == 0 && widget.text.rfind(selectedPrefix, 0) == 0) {
                    int hours = 0, minutes = 0, seconds = 0, ms = 0;
                    if (std::sscanf(widget.text.c_str() + selectedPrefix.size(), "%d:%d:%d.%d", &hours, &minutes,
                                    &seconds, &ms) == 4)
                        return ((hours - 8) * 3600.0 + minutes * 60.0 + seconds) * 1000.0 + ms;
                }
        return -1;
    };
    const SProbe selected = WaitFor("the template's beat selected",
                                    [&](const SProbe& p) { return selectedMs(p) >= 0 && selectedMs(p) != before; });
    const double beat = selectedMs(selected);
    Snapshot("template-clicked");

    ShowTab("Trends");
    const SProbe followed = WaitFor("the time line at the beat", [&](const SProbe& p) {
        const SWidget* g = p.Find(trends);
        return g && std::abs(std::atof(g->State("currentTime").c_str()) - beat) < 1.5 &&
               !g->State("currentTimeX").empty();
    });
    // The line shows there, in its orange.
    const int column = graph.rect.x + std::atoi(followed.Find(trends)->State("currentTimeX").c_str());
    WaitFor("the orange line drawn", [&](const SProbe&) {
        int orange = 0;
        for (int i = 1; i < 20; ++i) {
            bool found = false;
            for (int dx = -1; dx <= 1; ++dx) {
                const unsigned pixel = Pixel({column + dx, graph.rect.y + graph.rect.h * i / 20});
                // The line is a light orange: red full, green below it, blue below green.
                const unsigned r = pixel >> 16, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
                found = found || (r > 0xe0 && g + 0x10 < r && b + 0x10 < g);
            }
            orange += found;
        }
        return orange >= 8;
    });
    Snapshot("trends-followed");

    // The rhythms page's legend stands whole above its plot, its last line ("VFib/VFlut/Torsade dP") too.
    ShowTab("Rhythms");
    const SProbe rhythms = WaitFor("the rhythms page and its plot", [](const SProbe& p) {
        const SWidget* page = p.Find(SFind::Wnd("CRhythmList"));
        return page && !page->State("legendBottom").empty() && p.Find(SFind::Wnd("RhythmList::CGraphView"));
    });
    Snapshot("rhythms");
    const SWidget* page = rhythms.Find(SFind::Wnd("CRhythmList"));
    const SWidget* plot = rhythms.Find(SFind::Wnd("RhythmList::CGraphView"));
    EXPECT_LE(page->rect.y + std::atoi(page->State("legendBottom").c_str()), plot->rect.y)
        << "the plot covers the legend's last line";
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
}

} // namespace

// A recording analysed day by day opens with its RR values still packed: the completion after loading and the first
// page read only the values they show, and paging the strip unpacks only those of the pages shown; the rhythms page
// reads every value where it lies. The program holds every value of the session and the summary shows the session's
// noise regions and rhythm episodes.
TEST_F(PagesGuiTest, ADayByDaySessionOpensReadingOnlyTheRRValuesItShows) {
    const auto recording = MakeAnalysedRecording("day.ecg");
    ASSERT_FALSE(HasFailure());
    Velt::Session::SessionRecord session;
    ASSERT_TRUE(session.ReadFromFile(std::filesystem::path(recording).replace_extension("ovra").string()));
    const long total = long(session.m_RR.items.size());
    ASSERT_GT(total, 90000);
    // A few minutes of values, at most, for the pages of the strip and the overview below it.
    const long fewMinutes = 1000;

    StartProgramOn(recording);
    const SProbe opened = WaitFor("the strip at the recording's start", [](const SProbe& p) {
        const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
        return v && v->State("windowStart") == "0" && p.Count("annotations.AT_RR_VALUE") > 0;
    });
    Snapshot("opened");
    EXPECT_EQ(opened.Count("annotations.AT_RR_VALUE"), total);
    EXPECT_GT(opened.Count("packedRR"), total - fewMinutes);
    for (const char* measure : {"custom.RRmean", "custom.SDNN", "custom.RMSSD", "custom.PNN50"})
        EXPECT_EQ(opened.Count(measure), 1) << measure;

    const SWidget view = WaitForWidget(SFind::Wnd("CEditableECGView"));
    // A click gives the strip the keyboard; it opens no menu.
    Click(view.rect.At(0.5, 0.9));
    WaitFor("the strip has the keyboard", [](const SProbe& p) {
        const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
        return v && v->focus && !p.Popup();
    });
    for (const char* key : {"Page_Down", "Page_Down", "End"}) {
        SCOPED_TRACE(key);
        const std::string start = Probe().Find(SFind::Wnd("CEditableECGView"))->State("windowStart");
        Key(key);
        const SProbe moved = WaitFor("the strip moved", [&](const SProbe& p) {
            const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
            return v && v->State("windowStart") != start;
        });
        Snapshot(std::string("moved-") + key);
        EXPECT_EQ(moved.Count("annotations.AT_RR_VALUE"), total);
        EXPECT_GT(moved.Count("packedRR"), total - 2 * fewMinutes);
    }

    ShowTab("Annotations Summary");
    const auto line = [](const SProbe& p, const std::string& start) {
        const SWidget* tree = p.Find(SFind::Wnd("CAnnotationsTree"));
        if (tree)
            for (const SItem& item : tree->items)
                if (item.text.rfind(start, 0) == 0)
                    return item.text;
        return std::string();
    };
    const SProbe summary = WaitFor("the summary's lines", [&](const SProbe& p) {
        return !line(p, "Noise annotations: ").empty() && !line(p, "Rhythm annotations: ").empty();
    });
    Snapshot("summary");
    EXPECT_EQ(line(summary, "Noise annotations: ")
                  .rfind("Noise annotations: " + std::to_string(session.m_Noise.items.size()) + " ", 0),
              0u)
        << line(summary, "Noise annotations: ");
    EXPECT_EQ(line(summary, "Rhythm annotations: "),
              "Rhythm annotations: " + std::to_string(session.m_Rhythms.items.size()));
    EXPECT_GT(summary.Count("packedRR"), total - 2 * fewMinutes);

    // The rhythms page draws its trend from every value of the day, read where they lie.
    ShowTab("Rhythms");
    const SProbe rhythms = WaitFor("the rhythms page in front", [](const SProbe& p) { return InFront(p, "Rhythms"); });
    Snapshot("rhythms");
    EXPECT_EQ(rhythms.Count("annotations.AT_RR_VALUE"), total);
    EXPECT_GT(rhythms.Count("packedRR"), total - 2 * fewMinutes);
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
    EXPECT_EQ(QuitProgram(), 0);
}

// A session of a recording's beat analysis keeps each beat's RR value and heart rate packed in the beat's node, as
// the analysis left them. Opened in the window, with every page then brought forward, they are read where they lie:
// the program still holds every one of them packed, as many as the session's beats carry.
TEST_F(PagesGuiTest, EveryPageReadsTheBeatsValuesWhereTheSessionKeepsThemPacked) {
    const auto recording = MakeRecording("hour.ecg", 3600);
    AnalyseInBatch(recording, {"--analyzeBeat", "--analyzeRhythm", "--saveSession"});
    ASSERT_FALSE(HasFailure());
    Velt::Session::SessionRecord session;
    ASSERT_TRUE(session.ReadFromFile(std::filesystem::path(recording).replace_extension("ovra").string()));
    const long rr = BeatLabelCount(session, Velt::Session::kLabelRR);
    const long hr = BeatLabelCount(session, Velt::Session::kLabelHR);
    ASSERT_GT(rr, 3000);
    ASSERT_GT(hr, 3000);

    StartProgramOn(recording);
    const auto packed = [&](const SProbe& p) {
        EXPECT_EQ(p.Count("packedBeatRR"), rr);
        EXPECT_EQ(p.Count("packedBeatHR"), hr);
    };
    const SProbe opened =
        WaitFor("the recording's beats", [](const SProbe& p) { return p.Count("modes.AM_BEAT") > 0; });
    Snapshot("opened");
    packed(opened);
    const std::vector<std::string> pages = PageTitles(opened);
    EXPECT_GE(pages.size(), 8u);
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        ShowTab(page);
        WaitFor("the page " + page + " in front", [&](const SProbe& p) { return InFront(p, page); });
        // Once the page stands still, having read and drawn what it shows.
        packed(
            WaitForSettled("the page " + page + " shown", [&](const SProbe& p) { return p.Find(SFind::Name(page)); }));
        Snapshot("page-" + FileName(page));
    }
    // What a page unpacks stays unpacked: after every page was read, the beats still hold their values packed.
    packed(WaitForSettled("the last page again", [&](const SProbe& p) { return p.Find(SFind::Name(pages.back())); }));
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
    EXPECT_EQ(QuitProgram(), 0);
}

// Trigger Jitter moves the beats of an analysed session onto their R peaks and makes their RR values again: chosen
// from its menu, it leaves them packed in the beats' nodes beside their heart rates, as the session left them, and
// the session saved then gives each beat after a normal one the interval between the two, and every heart rate the
// analysis gave.
TEST_F(PagesGuiTest, TriggerJitterMakesTheMovedBeatsIntervalsWhereTheValuesLiePacked) {
    const auto recording = MakeRecording("short.ecg", 10 * 60);
    AnalyseInBatch(recording, {"--analyzeBeat", "--analyzeRhythm", "--saveSession"});
    ASSERT_FALSE(HasFailure());
    const std::filesystem::path file = std::filesystem::path(recording).replace_extension("ovra");
    Velt::Session::SessionRecord analysed;
    ASSERT_TRUE(analysed.ReadFromFile(file.string()));
    const long rr = BeatLabelCount(analysed, Velt::Session::kLabelRR);
    const long hr = BeatLabelCount(analysed, Velt::Session::kLabelHR);
    ASSERT_GT(rr, 500);
    StartProgramOn(recording);
    WaitFor("the beats' values packed", [&](const SProbe& p) {
        return p.State("modified") == "0" && p.Count("packedBeatRR") == rr && p.Count("packedBeatHR") == hr;
    });
    ChooseMenu({"Trigger Jitter", "Run Trigger Jitter"});
    // The correction runs on a worker under a progress window that shows only after a while: the beats are counted
    // once the worker has ended, not while it is still moving them.
    const SProbe moved = WaitFor(
        "the beats moved",
        [](const SProbe& p) {
            return p.State("modified") == "1" && p.State("analysing").empty() &&
                   std::none_of(p.windows.begin(), p.windows.end(),
                                [](const SWindow& w) { return w.kind == "dialog"; });
        },
        60000);
    Snapshot("moved");
    EXPECT_EQ(moved.Count("packedBeatRR"), rr);
    EXPECT_EQ(moved.Count("packedBeatHR"), hr);
    SaveSessionAndQuit();

    Velt::Session::SessionRecord saved;
    ASSERT_TRUE(saved.ReadFromFile(file.string()));
    const auto& before = analysed.m_Beats.items;
    const auto& after = saved.m_Beats.items;
    ASSERT_EQ(after.size(), before.size());
    const auto valueOf = BeatLabelValue;
    const std::uint16_t normal = before[before.size() / 2].code;
    std::size_t movedBeats = 0, checked = 0;
    for (std::size_t i = 1; i < after.size(); ++i) {
        movedBeats += after[i].position != before[i].position;
        EXPECT_EQ(valueOf(after[i], Velt::Session::kLabelHR), valueOf(before[i], Velt::Session::kLabelHR)) << i;
        if (after[i - 1].code != normal || after[i].code != normal ||
            valueOf(before[i], Velt::Session::kLabelRR).empty())
            continue;
        ++checked;
        const long interval = std::lround((after[i].position - after[i - 1].position) * 1000.0 / 200);
        EXPECT_EQ(valueOf(after[i], Velt::Session::kLabelRR), std::to_string(interval) + " ms") << "beat " << i;
    }
    EXPECT_GT(movedBeats, 0u);
    EXPECT_GT(checked, after.size() / 2);
}

// The trends, rhythms and histogram pages give their per-beat data back while another page is in front and take it
// again when they show: each draws on its return what it drew before (the beats chosen on the trends as well), and
// the histogram's bars still list their beats.
TEST_F(PagesGuiTest, PagesShownAgainDrawWhatTheyDrewBefore) {
    const auto recording = MakeRecording("two-hours.ecg", 2 * 3600);
    AnalyseInBatch(recording, {"--analyzeBeat", "--analyzeRhythm", "--saveSession"});
    ASSERT_FALSE(HasFailure());
    StartProgramOn(recording);
    const std::vector<std::pair<std::string, std::string>> pages{{"Trends", "Trends::CGraphView"},
                                                                 {"Rhythms", "RhythmList::CGraphView"},
                                                                 {"Histograms", "HistoView::CGraphView"}};
    // A grid of the graph's pixels, its edges left out (the scroll bars and frames).
    const auto pixels = [&](const SRect& rect) {
        std::vector<unsigned> grid;
        for (int row = 1; row < 24; ++row)
            for (int column = 1; column < 24; ++column)
                grid.push_back(Pixel(rect.At(column / 24.0, row / 24.0)));
        return grid;
    };
    std::vector<std::vector<unsigned>> drawn;
    std::vector<SRect> places;
    for (const auto& [page, graph] : pages) {
        ShowTab(page);
        const std::string wnd = graph;
        const SProbe settled = WaitForSettled("the graph of " + page, [&](const SProbe& p) {
            const SWidget* w = p.Find(SFind::Wnd(wnd));
            return w && !w->rect.Empty() ? w : nullptr;
        });
        ASSERT_NE(settled.Find(SFind::Wnd(wnd)), nullptr);
        const SWidget shown = *settled.Find(SFind::Wnd(wnd));
        // Beats chosen on the trends by a drag stay chosen, and drawn so, when the page comes back.
        if (page == "Trends") {
            Drag(shown.rect.At(0.3, 0.2), shown.rect.At(0.6, 0.8));
            MoveTo(shown.rect.At(0.5, 0.02));
        }
        // Drawn: the same pixels in two looks in a row, not all of one colour.
        std::vector<unsigned> last;
        WaitFor("the graph of " + page + " drawn", [&](const SProbe&) {
            std::vector<unsigned> now = pixels(shown.rect);
            const bool still =
                now == last && std::adjacent_find(now.begin(), now.end(), std::not_equal_to<>()) != now.end();
            last = std::move(now);
            return still;
        });
        Snapshot("first-" + page);
        drawn.push_back(last);
        places.push_back(shown.rect);
    }
    ShowTab("Table");
    WaitFor("the table in front", [](const SProbe& p) { return InFront(p, "Table"); });
    Snapshot("table");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(pages[i].first);
        ShowTab(pages[i].first);
        WaitFor("the graph of " + pages[i].first + " as it was drawn before",
                [&](const SProbe&) { return pixels(places[i]) == drawn[i]; });
        Snapshot("again-" + pages[i].first);
    }
    // A double click beyond the bars lists every beat the histogram holds again, the longest RR first.
    const SProbe histogram = Probe();
    const SWidget* graph = histogram.Find(SFind::Wnd("HistoView::CGraphView"));
    ASSERT_NE(graph, nullptr);
    const std::vector<SRect> bars = Rects(graph->State("bars"));
    ASSERT_FALSE(bars.empty());
    DoubleClick({graph->rect.x + bars.back().x + bars.back().w + 12, graph->rect.y + graph->rect.h - 10});
    WaitFor("the list of every beat, the longest RR first", [](const SProbe& p) {
        for (const SWidget* label : p.FindAll(SFind::Class("QLabel")))
            if (label->text.rfind("All Beats, longest RR first ( 1 of ", 0) == 0)
                return true;
        return false;
    });
    Snapshot("bar-chosen");
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
    EXPECT_EQ(QuitProgram(), 0);
}
