// Noise regions of the beat detection and of the editor are one kind, as a person meets them on the annotations page:
// after Run Beat Detection has marked a flat lead as noise and the editor has added a region around a beat, both
// are checked in the tree (a click, then a click with Control) and deleted together by "Delete Checked Items".

#include "session/CodeMaps.h"
#include "tests/gui/AnalysedSession.h"
#include "tests/support/GuiTest.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace Velt::TestSupport;
namespace fs = std::filesystem;

namespace {

class NoiseRegionsGuiTest : public CGuiTest {};

// The items of the tree whose text starts with the words.
std::vector<SItem> TreeItems(const SWidget& tree, const std::string& start) {
    std::vector<SItem> found;
    for (const SItem& item : tree.items)
        if (item.text.rfind(start, 0) == 0)
            found.push_back(item);
    return found;
}

TEST_F(NoiseRegionsGuiTest, TheDetectorsAndTheEditorsRegionsAreCheckedAndDeletedTogether) {
    // Four minutes of one lead that goes flat now and then, the first seconds clean.
    SSyntheticHolterOptions options;
    options.leads = 1;
    options.durationSeconds = 240;
    options.seed = 21;
    options.mix = SEventMix::None();
    options.mix.leadOffPerHour = 60;
    const CSyntheticHolter holter(options);
    const auto flat = holter.Truth().EpisodesOf(EEpisodeKind::LeadOff);
    ASSERT_FALSE(flat.empty());
    ASSERT_GT(flat.front().start, 30 * options.samplingRate) << "the editor's first strip is not clean";
    const fs::path recording = Folder() / "flat.ecg";
    holter.WriteIshne(recording);

    StartProgram({"--input", recording.string()});
    WaitFor(
        "the recording to open", [&](const SProbe& p) { return p.State("recording") == recording.string(); }, 60000);
    ChooseMenu({"Analysis", "Run Beat Detection"});
    const SProbe detected = WaitFor(
        "the beat detection to end",
        [](const SProbe& p) { return p.Count("annotations.AT_BEAT_NORMAL") > 100 && p.Count("modes.AM_NOISE") > 0; },
        120000);
    const long detectorRegions = detected.Count("modes.AM_NOISE");
    Snapshot("detected");

    // A region around a beat of the editor's first strip: the right button on a beat under the mouse (an extreme
    // value's span over a beat is passed over: its menu is that of the span).
    const SWidget view = WaitForWidget(SFind::Wnd("CEditableECGView"));
    std::optional<SItem> around;
    for (double x = 0.1; x < 0.9 && !around; x += 0.01) {
        const SPoint point = view.rect.At(x, 0.3);
        MoveTo(point);
        const SProbe probe = Probe();
        const SWidget* shown = probe.Find(SFind::Wnd("CEditableECGView"));
        if (!shown || shown->State("highlighted") != "1")
            continue;
        RightClick(point);
        const SWindow menu = WaitForPopup();
        if (const SItem* item = menu.Item("Add Noise Region Around Beat")) {
            Snapshot("beat-menu");
            around = *item;
        } else {
            Key("Escape");
            WaitForNoPopup();
        }
    }
    ASSERT_TRUE(around) << "no beat under the mouse in the first strip";
    Click(*around);
    WaitForNoPopup();
    WaitFor("the editor's region", [&](const SProbe& p) { return p.Count("modes.AM_NOISE") == detectorRegions + 1; });

    // The tree lists the regions under one group, the editor's first; the group's arrow opens it.
    ShowTab("Annotations Summary");
    const SWidget tree = WaitForWidget(SFind::Class("QTreeWidget"));
    const std::vector<SItem> groups = TreeItems(tree, "Noise");
    ASSERT_EQ(groups.size(), 1u) << "the noise regions are not listed in one group";
    Click(SPoint{groups.front().rect.x - 10, groups.front().rect.Centre().y});
    const SProbe expanded = WaitFor("the regions", [&](const SProbe& p) {
        const SWidget* shown = p.Find(SFind::Class("QTreeWidget"));
        return shown && shown->items.size() >= tree.items.size() + std::size_t(detectorRegions) + 1;
    });
    const SWidget* shown = expanded.Find(SFind::Class("QTreeWidget"));
    ASSERT_NE(shown, nullptr);
    std::size_t at = 0;
    while (at < shown->items.size() && shown->items[at].text.rfind("Noise", 0) != 0)
        ++at;
    ASSERT_LT(at + 2, shown->items.size());
    const SItem editors = shown->items[at + 1];
    const SItem detectors = shown->items[at + 2];
    Click(editors);
    ControlClick(detectors.rect.Centre());
    Snapshot("checked");
    RightClick(detectors.rect.Centre());
    const SWindow deletion = WaitForPopup();
    Snapshot("delete-menu");
    const SItem* both = deletion.Item("Delete Checked Items");
    ASSERT_NE(both, nullptr) << "the two regions were not checked together";
    Click(*both);
    WaitForNoPopup();
    WaitFor("both regions deleted", [&](const SProbe& p) { return p.Count("modes.AM_NOISE") == detectorRegions - 1; });
    Snapshot("deleted");
    ChooseMenu({"File", "Save Session"});
    WaitFor("the session to be saved", [](const SProbe& p) { return p.State("modified") == "0"; });
    EXPECT_EQ(QuitProgram(), 0);
}

// The tree's edits on a session whose beats keep their RR values and heart rates packed, as the analysis left them:
// the ventricular beats relabelled normal from their group's menu, then one beat of the normal group deleted. Each
// edit makes the values of the beats it touches alone (the program still holds nearly all of them packed), and the
// session saved then holds both edits and every other beat as the analysis wrote it.
TEST_F(NoiseRegionsGuiTest, TheTreesEditsLeaveTheBeatsValuesPacked) {
    const fs::path recording = MakeRecording("short.ecg", 10 * 60);
    AnalyseInBatch(recording, {"--analyzeBeat", "--analyzeRhythm", "--saveSession"});
    ASSERT_FALSE(HasFailure());
    SAnalysedSession analysed;
    ASSERT_TRUE(analysed.Read(recording));
    ASSERT_GT(analysed.rr, 500);
    const SProbe opened = StartProgramOn(recording);
    const long ventricular = opened.Count("annotations.AT_BEAT_PVC");
    const long beats = opened.Count("modes.AM_BEAT");
    ASSERT_GE(ventricular, 1);
    ShowTab("Annotations Summary");
    const auto group = [](const SProbe& p, const std::string& start) -> const SItem* {
        const SWidget* tree = p.Find(SFind::Wnd("CAnnotationsTree"));
        for (std::size_t i = 0; tree && i < tree->items.size(); ++i)
            if (tree->items[i].text.rfind(start, 0) == 0)
                return &tree->items[i];
        return nullptr;
    };
    const SProbe listed = WaitFor("the ventricular beats' group",
                                  [&](const SProbe& p) { return group(p, "V: ") && analysed.AllPacked(p); });
    RightClick(group(listed, "V: ")->rect.Centre());
    const SWindow menu = WaitForPopup();
    const SItem* modify = menu.Item("Modify Selected Beat Labels");
    ASSERT_NE(modify, nullptr);
    Click(*modify);
    const SProbe labels = WaitFor("the labels' menu", [](const SProbe& p) {
        const SWindow* m = p.Popup();
        return m && m->Item("N: Normal");
    });
    Snapshot("relabel-menu");
    Click(*labels.Popup()->Item("N: Normal"));
    WaitForNoPopup();
    analysed.ExpectPackedBut(WaitFor("the ventricular beats relabelled normal",
                                     [&](const SProbe& p) {
                                         return !p.Busy() && p.Count("annotations.AT_BEAT_PVC") == 0 && group(p, "N: ");
                                     }),
                             40 * ventricular);
    Snapshot("relabelled");

    // The normal group opened by its arrow; its tenth beat picked and deleted from its menu.
    const SProbe regrouped = WaitFor("the normal beats' group", [&](const SProbe& p) { return group(p, "N: "); });
    const SItem normal = *group(regrouped, "N: ");
    Click(SPoint{normal.rect.x - 10, normal.rect.Centre().y});
    const auto tenth = [&](const SProbe& p) -> const SItem* {
        const SWidget* tree = p.Find(SFind::Wnd("CAnnotationsTree"));
        for (std::size_t i = 0; tree && i + 10 < tree->items.size(); ++i)
            if (tree->items[i].text.rfind("N: ", 0) == 0)
                return tree->items[i + 10].rect.x > normal.rect.x ? &tree->items[i + 10] : nullptr;
        return nullptr;
    };
    const SProbe open = WaitFor("the normal beats listed", [&](const SProbe& p) { return tenth(p); });
    const SItem beat = *tenth(open);
    Click(beat);
    RightClick(beat.rect.Centre());
    const SWindow deletion = WaitForPopup();
    Snapshot("delete-menu");
    const SItem* one = deletion.Item("Delete Selected Item");
    ASSERT_NE(one, nullptr);
    Click(*one);
    WaitForNoPopup();
    analysed.ExpectPackedBut(
        WaitFor("the beat deleted", [&](const SProbe& p) { return p.Count("modes.AM_BEAT") == beats - 1; }),
        40 * (ventricular + 1));
    Snapshot("deleted");
    SaveSessionAndQuit();

    Velt::Session::SessionRecord saved;
    ASSERT_TRUE(saved.ReadFromFile(analysed.file.string()));
    ASSERT_EQ(saved.m_Beats.items.size() + 1, analysed.record.m_Beats.items.size());
    const int vCode = Velt::Session::BeatTypeToCode(Velt::AnnotationSpecification::AT_BEAT_PVC);
    for (const Velt::Session::BeatItem& item : saved.m_Beats.items)
        EXPECT_NE(item.code, vCode) << "a ventricular beat at " << item.position;
    EXPECT_LT(BeatsNotIn(analysed.record, saved), 40 * (ventricular + 1));
}

} // namespace
