// Rhythm episodes in the strip editor as a cardiologist reviews them: the values an episode carries, read on the
// strip beside its name, and what an edit of the beats inside it does to it.

#include "tests/support/BeatList.h"
#include "tests/support/GuiTest.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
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

} // namespace
