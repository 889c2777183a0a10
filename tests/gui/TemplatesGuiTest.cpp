// The templates page as a reviewer works it on an analysed recording: a template relabelled through its menu, two
// picked with Control and merged, the merge undone, the page's header inside the page whatever is selected.

#include "session/CodeMaps.h"
#include "tests/gui/AnalysedSession.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace Velt::TestSupport;
namespace fs = std::filesystem;

namespace {

class TemplatesGuiTest : public CGuiTest {
protected:
    // Two hours with ectopic beats and muscle noise (beats of odd shapes), analysed by a batch run (beats typed,
    // templates), the session beside it.
    fs::path AnalysedRecording() {
        SSyntheticHolterOptions options;
        options.durationSeconds = 2 * 3600;
        options.mix.vpbPerHour = 60;
        options.mix.muscleNoisePerHour = 12;
        options.mix.oneLeadNoisePerHour = 12;
        const fs::path recording = Folder() / "analysed.ecg";
        CSyntheticHolter(options).WriteIshne(recording);
        AnalyseInBatch(recording, {"--analyzeBeat", "--saveSession"});
        return recording;
    }

    static const SWidget* Grid(const SProbe& probe) { return probe.Find(SFind::Wnd("CScrollViewTemplatesType")); }

    // The templates the grid shows.
    static int Cells(const SProbe& probe) {
        const SWidget* grid = Grid(probe);
        int cells = 0;
        while (grid && !grid->State("cell" + std::to_string(cells)).empty())
            ++cells;
        return cells;
    }

    // The middle of a shown template on the screen.
    static SPoint Cell(const SWidget& grid, int index) {
        int x = 0, y = 0, w = 0, h = 0;
        std::sscanf(grid.State("cell" + std::to_string(index)).c_str(), "%d,%d,%d,%d", &x, &y, &w, &h);
        return {grid.rect.x + x + w / 2, grid.rect.y + y + h / 2};
    }
};

TEST_F(TemplatesGuiTest, RelabelMergeAndUndoThroughThePagesMenus) {
    const fs::path recording = AnalysedRecording();
    ASSERT_FALSE(HasFailure());
    StartProgramOn(recording);
    ShowTab("Templates");
    const SProbe shown = WaitFor("the normal templates", [](const SProbe& p) { return Cells(p) >= 2; });
    Snapshot("templates");
    const SWidget grid = *Grid(shown);
    const int before = Cells(shown);
    const long normal = shown.Count("annotations.AT_BEAT_NORMAL");
    const long ventricular = shown.Count("annotations.AT_BEAT_PVC");

    // Two templates picked, the second with Control: the header names the choice and stays inside the page.
    Click(Cell(grid, 0));
    ControlClick(Cell(grid, 1));
    const SProbe picked = WaitFor("two templates selected", [](const SProbe& p) {
        const SWidget* g = Grid(p);
        return g && g->State("cell0").find("selected") != std::string::npos &&
               g->State("cell1").find("selected") != std::string::npos;
    });
    Snapshot("two-selected");
    const SWidget* header = Grid(picked);
    EXPECT_NE(header->State("header").find("Selected"), std::string::npos) << header->State("header");
    EXPECT_LE(std::atoi(header->State("headerWidth").c_str()), header->rect.w)
        << "the header runs past the page: " << header->State("header");

    RightClick(Cell(grid, 1));
    const SWindow second = WaitForPopup();
    const SItem* merge = second.Item("Merge Selected Templates");
    ASSERT_NE(merge, nullptr);
    ASSERT_TRUE(merge->enabled);
    Click(*merge);
    WaitForNoPopup();
    const SProbe merged = WaitFor("one template fewer", [&](const SProbe& p) { return Cells(p) == before - 1; });
    EXPECT_EQ(merged.State("modified"), "1");
    Snapshot("merged");

    // An undo runs on a worker under a progress window: what it gave back is read once the worker has ended.
    Key("ctrl+z");
    WaitFor("the merge undone", [&](const SProbe& p) { return Cells(p) == before && !p.Busy(); });
    Snapshot("merge-undone");

    // The second template relabelled as ventricular: its beats leave the normal ones.
    RightClick(Cell(grid, 1));
    const SWindow menu = WaitForPopup();
    const SItem* relabel = menu.Item("Relabel Beats As");
    ASSERT_NE(relabel, nullptr);
    Click(*relabel);
    const SWindow types = WaitForPopup();
    Snapshot("relabel-menu");
    const SItem* toV = types.Item("V: Ventricular");
    ASSERT_NE(toV, nullptr);
    Click(*toV);
    WaitForNoPopup();
    const SProbe relabelled = WaitFor("the template's beats typed ventricular", [&](const SProbe& p) {
        return p.Count("annotations.AT_BEAT_PVC") > ventricular && Cells(p) == before - 1;
    });
    EXPECT_EQ(relabelled.Count("annotations.AT_BEAT_NORMAL") + relabelled.Count("annotations.AT_BEAT_PVC"),
              normal + ventricular);
    Snapshot("relabelled");

    Key("ctrl+z");
    const SProbe undone =
        WaitFor("the relabel undone", [&](const SProbe& p) { return Cells(p) == before && !p.Busy(); });
    EXPECT_EQ(undone.Count("annotations.AT_BEAT_PVC"), ventricular);
    Snapshot("relabel-undone");
    ChooseMenu({"File", "Exit"});
    PressButton("Qenda", "No");
    EXPECT_EQ(WaitForExit(), 0);
}

TEST_F(TemplatesGuiTest, TheTemplateKeysExplodeMergeAndRelabelTheSelectedTemplates) {
    const fs::path recording = AnalysedRecording();
    ASSERT_FALSE(HasFailure());
    StartProgramOn(recording);
    // The page brought forward by a click on its tab, as a person does: it then takes the page's keys.
    ShowTab("Templates");
    const SProbe shown = WaitFor("the normal templates", [](const SProbe& p) { return Cells(p) >= 2; });
    const SWidget grid = *Grid(shown);
    const int before = Cells(shown);
    const long ventricular = shown.Count("annotations.AT_BEAT_PVC");
    const auto selected = [](const SProbe& p, int cell) {
        const SWidget* g = Grid(p);
        return g && g->State("cell" + std::to_string(cell)).find("selected") != std::string::npos;
    };

    // Shift+L explodes the selected template (the last, a few beats) into one template per beat.
    Click(Cell(grid, before - 1));
    WaitFor("the last template selected", [&](const SProbe& p) { return selected(p, before - 1); });
    Snapshot("last-selected");
    Key("shift+l");
    const SProbe exploded = WaitFor("the template exploded", [&](const SProbe& p) { return Cells(p) > before; });
    const int afterExplode = Cells(exploded);
    const SWidget explodedGrid = *Grid(exploded);
    Snapshot("exploded");

    // L merges the two templates picked.
    Click(Cell(explodedGrid, afterExplode - 2));
    ControlClick(Cell(explodedGrid, afterExplode - 1));
    WaitFor("two templates selected",
            [&](const SProbe& p) { return selected(p, afterExplode - 2) && selected(p, afterExplode - 1); });
    Key("l");
    const SProbe merged = WaitFor("the two merged", [&](const SProbe& p) { return Cells(p) == afterExplode - 1; });
    Snapshot("merged");

    // Alt+V relabels the selected template as ventricular: its beats leave the normal group.
    Click(Cell(*Grid(merged), afterExplode - 2));
    WaitFor("the merged template selected", [&](const SProbe& p) { return selected(p, afterExplode - 2); });
    Key("alt+v");
    const SProbe relabelled = WaitFor("the template typed ventricular", [&](const SProbe& p) {
        return Cells(p) == afterExplode - 2 && p.Count("annotations.AT_BEAT_PVC") > ventricular;
    });
    EXPECT_EQ(relabelled.State("modified"), "1");
    Snapshot("relabelled");
    ChooseMenu({"File", "Exit"});
    PressButton("Qenda", "No");
    EXPECT_EQ(WaitForExit(), 0);
}

// The largest template relabelled from its menu on a session whose beats keep their RR values and heart rates
// packed, as the analysis left them: the program still holds nearly all of them packed, and the session saved then
// types the template's beats ventricular and holds every other beat as the analysis wrote it but for a few.
TEST_F(TemplatesGuiTest, RelabellingATemplateLeavesTheBeatsValuesPacked) {
    const fs::path recording = AnalysedRecording();
    ASSERT_FALSE(HasFailure());
    SAnalysedSession analysed;
    ASSERT_TRUE(analysed.Read(recording));
    ASSERT_GT(analysed.rr, 5000);
    StartProgramOn(recording);
    ShowTab("Templates");
    const SProbe shown = WaitFor("the normal templates, the beats' values packed",
                                 [&](const SProbe& p) { return Cells(p) >= 2 && analysed.AllPacked(p); });
    const SWidget grid = *Grid(shown);
    const long ventricular = shown.Count("annotations.AT_BEAT_PVC");

    // The first template (the most beats) typed ventricular through its menu.
    RightClick(Cell(grid, 0));
    const SWindow menu = WaitForPopup();
    const SItem* relabel = menu.Item("Relabel Beats As");
    ASSERT_NE(relabel, nullptr);
    Click(*relabel);
    const SWindow types = WaitForPopup();
    const SItem* toV = types.Item("V: Ventricular");
    ASSERT_NE(toV, nullptr);
    Click(*toV);
    WaitForNoPopup();
    const SProbe relabelled = WaitFor("the template's beats typed ventricular", [&](const SProbe& p) {
        return p.Count("annotations.AT_BEAT_PVC") > ventricular;
    });
    Snapshot("relabelled");
    const long retyped = relabelled.Count("annotations.AT_BEAT_PVC") - ventricular;
    analysed.ExpectPackedBut(relabelled, 40);
    SaveSessionAndQuit();

    Velt::Session::SessionRecord saved;
    ASSERT_TRUE(saved.ReadFromFile(analysed.file.string()));
    ASSERT_EQ(saved.m_Beats.items.size(), analysed.record.m_Beats.items.size());
    const int vCode = Velt::Session::BeatTypeToCode(Velt::AnnotationSpecification::AT_BEAT_PVC);
    long savedV = 0;
    for (const Velt::Session::BeatItem& beat : saved.m_Beats.items)
        savedV += beat.code == vCode;
    EXPECT_EQ(savedV, ventricular + retyped);
    EXPECT_LT(BeatsNotIn(analysed.record, saved), retyped + 40);
}

} // namespace
