// Rhythm episodes in the strip editor as a cardiologist reviews them: the values an episode carries, read on the
// strip beside its name, and what an edit of the beats inside it does to it.

#include "session/CodeMaps.h"
#include "tests/gui/AnalysedSession.h"
#include "tests/support/BeatList.h"
#include "tests/support/GuiTest.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace Velt::TestSupport;
namespace fs = std::filesystem;

namespace {

// A label the strip drew: its text and its rectangle.
struct SLabel {
    std::string text;
    long left = 0, top = 0, right = 0, bottom = 0;
};

// The labels of the strip's last paint, from its "labels" ("left,top,right,bottom" each) and "labelTexts" ("|"
// between them).
std::vector<SLabel> Labels(const SWidget& view) {
    std::vector<SLabel> labels;
    const std::string texts = view.State("labelTexts");
    for (std::size_t from = 0; from <= texts.size();) {
        const std::size_t bar = std::min(texts.find('|', from), texts.size());
        labels.push_back({texts.substr(from, bar - from)});
        from = bar + 1;
    }
    const std::string edges = view.State("labels");
    const char* c = edges.c_str();
    for (SLabel& label : labels) {
        long* const fields[] = {&label.left, &label.top, &label.right, &label.bottom};
        for (long* field : fields) {
            char* end = nullptr;
            *field = std::strtol(c, &end, 10);
            c = *end ? end + 1 : end;
        }
    }
    return labels;
}

class EpisodesGuiTest : public CGuiTest {
protected:
    // The program on an hour with atrial fibrillation, ventricular runs and pauses whose beats are typed beside it
    // and whose rhythms a batch run analysed and saved with its session.
    void StartOnRhythms() {
        SSyntheticHolterOptions options;
        options.leads = 3;
        options.durationSeconds = 3600;
        options.seed = 5;
        options.mix = SEventMix::None();
        options.mix.vpbPerHour = 60;
        options.mix.ventricularRunsPerHour = 6;
        options.mix.pausesPerHour = 6;
        options.mix.afEpisodesPerHour = 2;
        const CSyntheticHolter holter(options);
        m_Recording = Folder() / "rhythms.ecg";
        holter.WriteIshne(m_Recording);
        WriteBeatList(holter, m_Recording, true);
        AnalyseInBatch(m_Recording, {"--analyzeRhythm", "--saveSession"});
        StartProgramOn(m_Recording);
        WaitForWidget(SFind::Wnd("CEditableECGView"));
    }

    // Opens the tree's group whose text starts with the words and picks its first episode; the strip then shows it.
    // The strip as it shows it.
    SWidget PickFirstEpisodeOf(const std::string& group) {
        const auto find = [&](const SProbe& p) -> const SItem* {
            if (const SWidget* t = p.Find(SFind::Wnd("CAnnotationsTree")))
                for (const SItem& item : t->items)
                    if (item.text.rfind(group, 0) == 0)
                        return &item;
            return nullptr;
        };
        const SProbe listed = WaitFor("the group " + group + " in the tree", [&](const SProbe& p) { return find(p); });
        const SItem folder = *find(listed);
        Click(SPoint{folder.rect.x - 10, folder.rect.Centre().y});
        const auto first = [&](const SProbe& p) -> const SItem* {
            const SWidget* t = p.Find(SFind::Wnd("CAnnotationsTree"));
            for (std::size_t i = 0; t && i + 1 < t->items.size(); ++i)
                if (t->items[i].text.rfind(group, 0) == 0 && t->items[i + 1].rect.x > folder.rect.x)
                    return &t->items[i + 1];
            return nullptr;
        };
        const SProbe open = WaitFor("the group's episodes", [&](const SProbe& p) { return first(p); });
        const SItem episode = *first(open);
        const std::string before = open.Find(SFind::Wnd("CEditableECGView"))->State("windowStart");
        Click(episode);
        const SProbe moved = WaitFor("the strip at the episode", [&](const SProbe& p) {
            const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
            return v && v->State("windowStart") != before && !v->State("labelTexts").empty();
        });
        return *moved.Find(SFind::Wnd("CEditableECGView"));
    }

    // The text of the tree's group whose text starts with the words ("Atrial Fibrillation: 2 [ 20min ... ]").
    static std::string GroupText(const SProbe& p, const std::string& group) {
        if (const SWidget* t = p.Find(SFind::Wnd("CAnnotationsTree")))
            for (const SItem& item : t->items)
                if (item.text.rfind(group, 0) == 0)
                    return item.text;
        return {};
    }
    // Where the mouse picks the beat of a label.
    static SPoint BeatAt(const SWidget& view, const SLabel& label) {
        return {view.rect.x + int((label.left + label.right) / 2), view.rect.At(0, 0.3).y};
    }
    // The mouse brought onto the point from beside it, until the strip highlights what lies under it.
    void Hover(SPoint point, const std::string& what) {
        MoveTo(SPoint{point.x + 1, point.y});
        MoveTo(point);
        WaitFor(what, [](const SProbe& p) {
            const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
            return v && v->State("highlighted") == "1";
        });
    }
    // The entry of the open menus (a submenu's too), once it shows.
    SItem MenuEntry(const std::string& text) {
        const auto find = [&](const SProbe& p) -> const SItem* {
            for (const SWindow& w : p.windows)
                if (w.kind == "popup" && w.Item(text))
                    return w.Item(text);
            return nullptr;
        };
        const SProbe shown = WaitFor("the menu entry " + text, [&](const SProbe& p) { return find(p) != nullptr; });
        return *find(shown);
    }

    fs::path m_Recording;
};

// A ventricular run carries its number of beats, mean and first RR and its fastest and slowest rate: each is written
// with its name and its number on one line with the run's name at the strip's foot, none over another.
TEST_F(EpisodesGuiTest, AnEpisodesValuesStandWithTheirNamesBesideIt) {
    StartOnRhythms();
    if (HasFailure())
        return;
    const SWidget view = PickFirstEpisodeOf("Ventricular Run");
    Snapshot("ventricular-run");
    const std::vector<SLabel> labels = Labels(view);
    const auto run =
        std::find_if(labels.begin(), labels.end(), [](const SLabel& l) { return l.text == "Ventricular Run"; });
    ASSERT_NE(run, labels.end()) << view.State("labelTexts");
    long ventricular = 0;
    std::map<std::string, long> values;
    for (const SLabel& label : labels) {
        ventricular += label.text == "V" ? 1 : 0;
        for (const char* name : {"# of Beats", "average HR", "first RR", "HR max", "HR min"}) {
            if (label.text.rfind(name, 0) != 0)
                continue;
            SCOPED_TRACE(label.text);
            const std::string number = label.text.substr(std::string(name).size());
            char* end = nullptr;
            values[name] = std::strtol(number.c_str(), &end, 10);
            EXPECT_TRUE(number.size() > 1 && number[0] == ' ' && *end == '\0') << "no number after the name";
            EXPECT_EQ(label.top, run->top) << "not on the run's line";
        }
    }
    EXPECT_EQ(values.size(), 5u) << view.State("labelTexts");
    EXPECT_EQ(values["# of Beats"], ventricular);
    EXPECT_GT(values["HR max"], 100);
    EXPECT_LE(values["HR min"], values["HR max"]);
    EXPECT_EQ(view.State("labelOverlaps"), "0") << view.State("labels");
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
}

// The first beat of an atrial fibrillation episode picked in the tree: with the mouse on the beat, the beat alone is
// highlighted (the episode stays shaded as the current item, not added to the beat), and "Delete Selected Beat"
// deletes the beat and nothing else, neither the episode nor any of its time, and leaves no noise region; undo gives
// the beat back.
TEST_F(EpisodesGuiTest, DeletingTheFirstBeatOfAnEpisodeLeavesTheEpisodeWhole) {
    StartOnRhythms();
    if (HasFailure())
        return;
    const SWidget view = PickFirstEpisodeOf("Atrial Fibrillation");
    const std::vector<SLabel> labels = Labels(view);
    const auto af =
        std::find_if(labels.begin(), labels.end(), [](const SLabel& l) { return l.text == "Atrial Fibrillation"; });
    ASSERT_NE(af, labels.end()) << view.State("labelTexts");
    // The episode runs past the strip's right edge: its name stands just right of its start.
    const auto first = std::find_if(labels.begin(), labels.end(),
                                    [&](const SLabel& l) { return l.text == "N" && l.right > af->left - 2; });
    ASSERT_NE(first, labels.end()) << view.State("labelTexts");
    const SProbe before = Probe();
    const std::string episodes = GroupText(before, "Atrial Fibrillation");
    const long normal = before.Count("annotations.AT_BEAT_NORMAL");
    const long noise = before.Count("modes.AM_NOISE");

    const SPoint beat = BeatAt(view, *first);
    MoveTo(beat);
    const SProbe hovered = WaitFor("the beat under the mouse highlighted", [](const SProbe& p) {
        const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
        return v && v->State("highlightedLabels").rfind("N", 0) == 0;
    });
    EXPECT_EQ(hovered.Find(SFind::Wnd("CEditableECGView"))->State("highlightedLabels"), "N");
    Snapshot("beat-in-outlined-episode");
    RightClick(beat);
    const SWindow menu = WaitForPopup();
    Snapshot("beat-menu");
    EXPECT_EQ(menu.Item("Delete Selected Beats"), nullptr) << "the episode was added to the beat";
    const SItem* remove = menu.Item("Delete Selected Beat");
    ASSERT_NE(remove, nullptr);
    Click(*remove);
    WaitForNoPopup();
    const SProbe deleted = WaitFor("the beat deleted", [&](const SProbe& p) {
        return p.Count("annotations.AT_BEAT_NORMAL") == normal - 1 && p.State("modified") == "1";
    });
    Snapshot("beat-deleted");
    EXPECT_EQ(GroupText(deleted, "Atrial Fibrillation"), episodes);
    EXPECT_EQ(deleted.Count("modes.AM_NOISE"), noise);

    Key("ctrl+z");
    const SProbe undone = WaitFor("the deletion undone",
                                  [&](const SProbe& p) { return p.Count("annotations.AT_BEAT_NORMAL") == normal; });
    Snapshot("undone");
    EXPECT_EQ(GroupText(undone, "Atrial Fibrillation"), episodes);
    EXPECT_EQ(undone.Count("modes.AM_NOISE"), noise);
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
}

// An episode edited from the strip as a cardiologist corrects the analysis: atrial fibrillation added over five
// beats, its first beat cut off, widened by two beats, renamed to flutter and deleted, then undone and redone. After
// each step the annotations tree counts and times what the strip shows, and no noise region comes with it.
TEST_F(EpisodesGuiTest, AnEpisodeAddedReshapedRenamedAndDeletedFromTheStrip) {
    StartOnRhythms();
    if (HasFailure())
        return;
    const SProbe painted = WaitFor("the first strip labelled", [](const SProbe& p) {
        const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
        return v && !v->State("labelTexts").empty();
    });
    const SWidget view = *painted.Find(SFind::Wnd("CEditableECGView"));
    std::vector<SPoint> beats;
    for (const SLabel& label : Labels(view))
        if (label.text == "N")
            beats.push_back(BeatAt(view, label));
    ASSERT_GE(beats.size(), 9u) << view.State("labelTexts");
    const long noise = painted.Count("modes.AM_NOISE");
    const auto entry = [&](const std::string& text) { return MenuEntry(text); };
    // The AF group's and the flutter group's texts and the number of episodes, once the step changed them and
    // ended (an undo or redo runs on a worker, and the counts are read after it).
    std::string before = GroupText(painted, "Atrial Fibrillation") + GroupText(painted, "Atrial Flutter");
    const auto step = [&](const std::string& name) {
        const SProbe changed = WaitFor(name, [&](const SProbe& p) {
            return GroupText(p, "Atrial Fibrillation") + GroupText(p, "Atrial Flutter") != before && !p.Busy();
        });
        Snapshot(name);
        EXPECT_EQ(changed.Count("modes.AM_NOISE"), noise) << name;
        before = GroupText(changed, "Atrial Fibrillation") + GroupText(changed, "Atrial Flutter");
        return changed;
    };
    const auto seconds = [](const std::string& group) {
        // "Atrial Fibrillation: 3 [ 20min 52s 560ms - 34.79% ]"
        int minutes = 0, whole = 0, ms = 0;
        std::sscanf(group.c_str() + group.find('[') + 1, "%dmin %ds %dms", &minutes, &whole, &ms);
        return minutes * 60.0 + whole + ms / 1000.0;
    };

    Drag(beats[2], beats[6]);
    Click(entry("Add Rhythm Annotation"));
    Click(entry("Atrial Fibrillation"));
    const SProbe added = step("added");
    const std::string afAdded = GroupText(added, "Atrial Fibrillation");
    EXPECT_EQ(afAdded.rfind("Atrial Fibrillation: 3 ", 0), 0u) << afAdded;

    Drag(beats[2], beats[3]);
    Click(entry("Remove section of Atrial Fibrillation"));
    const std::string afShortened = GroupText(step("shortened"), "Atrial Fibrillation");
    EXPECT_LT(seconds(afShortened), seconds(afAdded));

    Drag(beats[6], beats[8]);
    Click(entry("Widen Atrial Fibrillation"));
    const std::string afWidened = GroupText(step("widened"), "Atrial Fibrillation");
    EXPECT_GT(seconds(afWidened), seconds(afShortened));

    // Between two beats inside the episode the mouse picks the episode.
    const SPoint inside{(beats[4].x + beats[5].x) / 2, view.rect.At(0, 0.5).y};
    for (const auto& [command, target] :
         {std::pair<std::string, std::string>{"Rename Atrial Fibrillation to", "Atrial Flutter"},
          {"Delete Atrial Flutter Annotation", ""}}) {
        Hover(inside, "the episode under the mouse highlighted");
        RightClick(inside);
        Click(entry(command));
        if (!target.empty())
            Click(entry(target));
        const SProbe done = step(command);
        EXPECT_EQ(GroupText(done, "Atrial Fibrillation").rfind("Atrial Fibrillation: 2 ", 0), 0u);
        EXPECT_EQ(GroupText(done, "Atrial Flutter"), target.empty() ? "" : "Atrial Flutter: 1");
    }
    EXPECT_EQ(GroupText(Probe(), "Rhythm annotations"), GroupText(painted, "Rhythm annotations"));
    Key("ctrl+z");
    EXPECT_EQ(GroupText(step("undone"), "Atrial Flutter"), "Atrial Flutter: 1");
    Key("ctrl+y");
    EXPECT_EQ(GroupText(step("redone"), "Atrial Flutter"), "");
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
}

// Regions made on the strip of a session whose beats keep their RR values and heart rates packed, as the analysis
// left them: a noise region around a beat and one over two selected beats, then atrial fibrillation added over four
// beats, widened by one and renamed to flutter, the rename undone and redone. Each edit makes the values of the beats
// it touches alone (the program still holds nearly all of them packed), and the session saved then holds the regions
// and the flutter episode and every other beat as the analysis wrote it.
TEST_F(EpisodesGuiTest, RegionsMadeOnTheStripLeaveTheBeatsValuesPacked) {
    m_Recording = MakeRecording("short.ecg", 10 * 60);
    AnalyseInBatch(m_Recording, {"--analyzeBeat", "--analyzeRhythm", "--saveSession"});
    ASSERT_FALSE(HasFailure());
    SAnalysedSession analysed;
    ASSERT_TRUE(analysed.Read(m_Recording));
    ASSERT_GT(analysed.rr, 500);
    StartProgramOn(m_Recording);
    const SProbe opened = WaitFor("the first strip labelled, the beats' values packed", [&](const SProbe& p) {
        const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
        return v && !v->State("labelTexts").empty() && analysed.AllPacked(p);
    });
    // The second page: the first begins with calibration pulses.
    const std::string first = opened.Find(SFind::Wnd("CEditableECGView"))->State("windowStart");
    Key("Page_Down");
    const SProbe painted = WaitFor("the second strip labelled", [&](const SProbe& p) {
        const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
        return v && v->State("windowStart") != first && !v->State("labelTexts").empty();
    });
    const SWidget view = *painted.Find(SFind::Wnd("CEditableECGView"));
    std::vector<SPoint> beats;
    // Normal beats, their template's number after the letter.
    for (const SLabel& label : Labels(view))
        if (label.text.rfind("N", 0) == 0)
            beats.push_back(BeatAt(view, label));
    ASSERT_GE(beats.size(), 11u) << view.State("labelTexts");
    const long noise = painted.Count("modes.AM_NOISE");
    const auto fewUnpacked = [&](const std::string& step, const std::function<bool(const SProbe&)>& done) {
        // An undo or redo runs on a worker, and its counts are read once it has ended.
        const SProbe p = WaitFor(step, [&](const SProbe& q) { return !q.Busy() && done(q); });
        Snapshot(step);
        analysed.ExpectPackedBut(p, 40, step);
        return p;
    };

    Hover(beats[0], "the beat under the mouse highlighted");
    RightClick(beats[0]);
    Click(MenuEntry("Add Noise Region Around Beat"));
    fewUnpacked("noise-around-beat", [&](const SProbe& p) { return p.Count("modes.AM_NOISE") == noise + 1; });
    Drag(beats[3], beats[4]);
    Click(MenuEntry("Add Noise Region"));
    fewUnpacked("noise-over-beats", [&](const SProbe& p) { return p.Count("modes.AM_NOISE") == noise + 2; });

    std::string before = GroupText(Probe(), "Atrial Fibrillation") + GroupText(Probe(), "Atrial Flutter");
    const auto episodeChanged = [&](const SProbe& p) {
        return GroupText(p, "Atrial Fibrillation") + GroupText(p, "Atrial Flutter") != before;
    };
    Drag(beats[6], beats[9]);
    Click(MenuEntry("Add Rhythm Annotation"));
    Click(MenuEntry("Atrial Fibrillation"));
    before = GroupText(fewUnpacked("af-added", episodeChanged), "Atrial Fibrillation");
    Drag(beats[9], beats[10]);
    Click(MenuEntry("Widen Atrial Fibrillation"));
    before = GroupText(fewUnpacked("af-widened", episodeChanged), "Atrial Fibrillation");
    const SPoint inside{(beats[7].x + beats[8].x) / 2, view.rect.At(0, 0.5).y};
    Hover(inside, "the episode under the mouse highlighted");
    RightClick(inside);
    Click(MenuEntry("Rename Atrial Fibrillation to"));
    Click(MenuEntry("Atrial Flutter"));
    const SProbe renamed = fewUnpacked("renamed", episodeChanged);
    // The rename undone and done again by their keys.
    before = GroupText(renamed, "Atrial Fibrillation") + GroupText(renamed, "Atrial Flutter");
    Key("ctrl+z");
    const SProbe undone = fewUnpacked("undone", episodeChanged);
    EXPECT_EQ(GroupText(undone, "Atrial Flutter"), "");
    before = GroupText(undone, "Atrial Fibrillation") + GroupText(undone, "Atrial Flutter");
    Key("ctrl+y");
    EXPECT_EQ(GroupText(fewUnpacked("redone", episodeChanged), "Atrial Flutter"), "Atrial Flutter: 1");
    SaveSessionAndQuit();

    Velt::Session::SessionRecord saved;
    ASSERT_TRUE(saved.ReadFromFile(analysed.file.string()));
    EXPECT_EQ(saved.m_Noise.items.size(), analysed.record.m_Noise.items.size() + 2);
    const int flutter = Velt::Session::RhythmTypeToCode(Velt::AnnotationSpecification::AT_ATRIAL_FLUTTER);
    const auto flutters = [&](const Velt::Session::SessionRecord& r) {
        return std::count_if(r.m_Rhythms.items.begin(), r.m_Rhythms.items.end(),
                             [&](const Velt::Session::RhythmItem& item) { return item.code == flutter; });
    };
    EXPECT_EQ(flutters(saved), flutters(analysed.record) + 1);
    EXPECT_LT(BeatsNotIn(analysed.record, saved), 60);
}

} // namespace
