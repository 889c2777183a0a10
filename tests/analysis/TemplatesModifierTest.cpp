// Template container editing: templates made on first use, erased with their last beat, and ranked within their beat
// type by beat count, with the higher template number first among equal counts.

#include "analysis/TemplatesModifier.h"

#include "model/AnnotationTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

using namespace Velt;
using namespace Velt::Sordel;
namespace AS = Velt::AnnotationSpecification;

namespace {

// Checks how CTemplatesModifier files beats into templates, takes them out again and ranks the
// templates. Beat puts an annotation into the fixture's set and returns its position, which the
// modifier uses to read the number and type and to list the beat in a template of the container.
// Tests then compare the container with Ranks. SpoilRanks overwrites the ranks first where a test
// must tell a new ranking from one left alone.
class TemplatesModifierTest : public ::testing::Test {
protected:
    using Position = CECGAnnotationSet::iterator;

    // Without a parent the annotation goes to the top level. The set hands back the annotation, so
    // its position has to be looked up. Other types than beats work too, as the rhythm episodes
    // below show.
    Position Beat(double start, int templ, AS::ANNOTATION_TYPE type = AS::AT_BEAT_NORMAL, Position parent = {}) {
        auto beat = m_Set.AddAnnotationOfType(type, parent);
        beat->SetStart(start);
        beat->SetTemplateNumber(templ);
        return m_Set.FindNode(beat.get());
    }

    static void MakeUnconfirmed(Position beat) {
        // This is a copy of the identifier, so the change takes effect only once it is set again.
        CAnnotationID id = (*beat)->GetAnnotationID();
        ASSERT_TRUE(id.SetUnconfirmed());
        (*beat)->SetAnnotationID(id);
    }

    // Template number -> rank, for every template held.
    std::map<int, int> Ranks() const {
        // Keyed by the number stored in the template rather than by the container's key, and
        // sorted by it.
        std::map<int, int> ranks;
        for (const auto& [id, templ] : m_Templates)
            ranks[templ->m_nTemplateNumber] = templ->m_nRank;
        return ranks;
    }

    // Makes every rank wrong, so that a test sees whether the ranks were computed again.
    void SpoilRanks() {
        // Ranks start at 1, so a -7 read later proves that no ranking has run since.
        for (auto& entry : m_Templates)
            entry.second->m_nRank = -7;
    }

    // Declared before the templates and so destroyed after them, because they hold positions in
    // this set.
    CECGAnnotationSet m_Set;
    CTemplatesContainer m_Templates;
    CTemplatesModifier m_Modifier{&m_Templates};
};

// An empty result means that nothing was thrown. Exceptions other than std::runtime_error pass
// through.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(TemplatesModifier, RefusesAMissingContainer) {
    EXPECT_EQ(ErrorOf([] { CTemplatesModifier modifier(nullptr); }),
              "CTemplatesModifier: Invalid pTemplatesContainer pointer");
}

TEST_F(TemplatesModifierTest, GetOrCreateTemplateRanksOnlyWhenItCreates) {
    CTemplateECG* five = m_Modifier.GetOrCreateTemplate(5, AS::AT_BEAT_NORMAL);
    EXPECT_EQ(five->m_nTemplateNumber, 5);
    EXPECT_EQ(five->m_nBeatType, int(AS::AT_BEAT_NORMAL));
    EXPECT_EQ(five->m_nBeatCount, 0);
    EXPECT_TRUE(five->m_vBeats.empty());
    EXPECT_TRUE(five->empty());
    EXPECT_EQ(five->m_nRank, 1);

    SpoilRanks();
    // An existing template comes back as it is, whatever type is asked for.
    EXPECT_EQ(m_Modifier.GetOrCreateTemplate(5, AS::AT_BEAT_PVC), five);
    EXPECT_EQ(five->m_nBeatType, int(AS::AT_BEAT_NORMAL));
    // The -7 is still there: a lookup that finds its template does not rank.
    EXPECT_EQ(Ranks(), (std::map<int, int>{{5, -7}}));

    m_Modifier.GetOrCreateTemplate(2, AS::AT_BEAT_NORMAL);
    // Both templates are empty, so the tie goes to the higher number, and template 5 comes first.
    EXPECT_EQ(Ranks(), (std::map<int, int>{{2, 2}, {5, 1}}));
}

TEST_F(TemplatesModifierTest, InsertBeatLeavesTheRanksAddBeatUpdatesThem) {
    const Position single = Beat(100, 3);
    m_Modifier.AddBeat(single);
    const Position first = Beat(200, 7), second = Beat(300, 7);

    // The new template is ranked while still empty, before its first beat goes in.
    EXPECT_EQ(m_Modifier.InsertBeat(second), 0);
    EXPECT_EQ(m_Templates.GetTemplate(7)->m_nBeatCount, 1);
    // Ranked now, template 7 would tie with template 3 at one beat each and win by its higher
    // number. Rank 2 is left from its creation, when it had no beat.
    EXPECT_EQ(Ranks(), (std::map<int, int>{{3, 1}, {7, 2}}));

    // The result is the beat's index in the template, which is kept in order of start: 200 goes
    // before 300. With two beats against one, template 7 now ranks first.
    EXPECT_EQ(m_Modifier.AddBeat(first), 0);
    EXPECT_EQ(m_Templates.GetTemplate(7)->m_vBeats, (std::vector<Position>{first, second}));
    EXPECT_EQ(Ranks(), (std::map<int, int>{{3, 2}, {7, 1}}));

    // The same beat again keeps its single entry and its index.
    EXPECT_EQ(m_Modifier.AddBeat(second), 1);
    EXPECT_EQ(m_Modifier.AddBeat(first), 0);
    EXPECT_EQ(m_Templates.GetTemplate(7)->m_nBeatCount, 2);
}

TEST_F(TemplatesModifierTest, OnlyBeatsThatNameATemplateAreInserted) {
    struct Case {
        const char* what;
        AS::ANNOTATION_TYPE type;
        int templ;
        bool unconfirmed;
    };
    const Case cases[] = {
        {"beat without template", AS::AT_BEAT_NORMAL, -1, false},
        {"unconfirmed beat", AS::AT_BEAT_NORMAL, 4, true},
        {"rhythm annotation", AS::AT_AFIB, 4, false},
    };
    for (const Case& c : cases) {
        const Position annotation = Beat(100, c.templ, c.type);
        if (c.unconfirmed)
            MakeUnconfirmed(annotation);
        // The 0 returned for a refused annotation is also a valid index, so only the empty
        // container shows that nothing was inserted.
        EXPECT_EQ(m_Modifier.InsertBeat(annotation), 0) << c.what;
        EXPECT_EQ(m_Modifier.AddBeat(annotation), 0) << c.what;
        EXPECT_TRUE(m_Templates.empty()) << c.what;
    }
}

TEST_F(TemplatesModifierTest, AddBeatsWalksParentsBeforeChildrenAndRanksOnce) {
    // A null set is accepted and adds nothing.
    m_Modifier.AddBeats(nullptr);
    EXPECT_TRUE(m_Templates.empty());

    const Position episode = Beat(0, -1, AS::AT_AFIB);
    const Position nested = Beat(100, 1, AS::AT_BEAT_NORMAL, episode);
    const Position top = Beat(300, 1);
    Beat(200, 2, AS::AT_BEAT_PVC);
    Beat(400, 2, AS::AT_BEAT_PVC);
    Beat(500, -1);
    m_Modifier.AddBeats(&m_Set);
    // The beat nested in the rhythm episode is collected along with the top-level one.
    EXPECT_EQ(m_Templates.GetTemplate(1)->m_vBeats, (std::vector<Position>{nested, top}));
    EXPECT_EQ(m_Templates.GetTemplate(2)->m_nBeatCount, 2);
    EXPECT_EQ(m_Templates.size(), 2u);
    // The two templates differ in type, so each ranks first in its own group.
    EXPECT_EQ(Ranks(), (std::map<int, int>{{1, 1}, {2, 1}}));
}

TEST_F(TemplatesModifierTest, ARefusedBeatStopsAddBeatsWithoutRanking) {
    struct Case {
        const char* message;
        AS::ANNOTATION_TYPE type;
        double start;
    };
    const Case cases[] = {
        {"Beat type do not match template type", AS::AT_BEAT_PVC, 600},
        {"Beat annotation has an invalid start sample", AS::AT_BEAT_NORMAL, std::nan("")},
    };
    for (const Case& c : cases) {
        m_Set.Clear();
        m_Templates.clear();
        // Gives template 5 one beat and rank 1 before the walk begins.
        m_Modifier.AddBeat(Beat(50, 5));
        // Template 1 is ranked while empty, behind template 5, and stays so when the walk stops.
        const Position episode = Beat(0, -1, AS::AT_AFIB);
        Beat(100, 1, AS::AT_BEAT_NORMAL, episode);
        Beat(200, 1);
        const Position refused = Beat(c.start, 1, c.type);
        // Stands behind the refused beat. The ranks below have no entry for template 8, which
        // shows that the walk went no further.
        Beat(700, 8);

        EXPECT_EQ(ErrorOf([&] { m_Modifier.AddBeats(&m_Set); }), c.message);
        EXPECT_EQ(ErrorOf([&] { m_Modifier.AddBeat(refused); }), c.message);
        EXPECT_EQ(ErrorOf([&] { m_Modifier.InsertBeat(refused); }), c.message);
        EXPECT_EQ(m_Templates.GetTemplate(1)->m_nBeatCount, 2) << c.message;
        // With two beats against one, template 1 would rank first if any of the three calls had
        // got as far as ranking.
        EXPECT_EQ(Ranks(), (std::map<int, int>{{1, 2}, {5, 1}})) << c.message;
    }
}

TEST_F(TemplatesModifierTest, RemoveBeatErasesAnEmptiedTemplateAndRanksTheRest) {
    const Position a = Beat(100, 3), b = Beat(200, 3), lone = Beat(300, 9), other = Beat(400, 4);
    const Position ventricular = Beat(500, 6, AS::AT_BEAT_PVC);
    m_Modifier.AddBeats(&m_Set);
    // Among the normal templates 3 leads with two beats, then 9 comes before 4 at one beat each.
    // Template 6 is alone in its type.
    ASSERT_EQ(Ranks(), (std::map<int, int>{{3, 1}, {4, 3}, {6, 1}, {9, 2}}));

    EXPECT_EQ(m_Modifier.RemoveBeat(lone), 0);
    EXPECT_EQ(m_Templates.GetTemplate(9), nullptr);
    EXPECT_EQ(Ranks(), (std::map<int, int>{{3, 1}, {4, 2}, {6, 1}}));

    // The result is the index the beat had. A beat that is not found also gives 0, as the next
    // line shows.
    EXPECT_EQ(m_Modifier.RemoveBeat(b), 1);
    EXPECT_EQ(m_Modifier.RemoveBeat(b), 0); // no longer there: nothing changes
    EXPECT_EQ(m_Templates.GetTemplate(3)->m_vBeats, (std::vector<Position>{a}));
    // Equal counts: the higher number comes first.
    EXPECT_EQ(Ranks(), (std::map<int, int>{{3, 2}, {4, 1}, {6, 1}}));

    // A beat that has no template, or names one that is not held, changes nothing.
    SpoilRanks();
    EXPECT_EQ(m_Modifier.RemoveBeat(Beat(600, -1)), 0);
    EXPECT_EQ(m_Modifier.RemoveBeat(Beat(700, 12)), 0);
    EXPECT_EQ(Ranks(), (std::map<int, int>{{3, -7}, {4, -7}, {6, -7}}));

    // A beat that became unconfirmed after it was added still leaves its template.
    MakeUnconfirmed(ventricular);
    ASSERT_EQ((*ventricular)->GetMode(), AS::AM_UNCONFIRMED_BEAT);
    EXPECT_EQ(m_Modifier.RemoveBeat(ventricular), 0);
    EXPECT_EQ(m_Templates.GetTemplate(6), nullptr);
    EXPECT_EQ(m_Modifier.RemoveBeat(other), 0);
    // Each emptied template triggered a ranking, which also replaced the spoiled rank of template
    // 3.
    EXPECT_EQ(Ranks(), (std::map<int, int>{{3, 1}}));
}

TEST_F(TemplatesModifierTest, DeleteTemplateOfAnUnknownNumberChangesNothing) {
    // Three templates with one beat each, and 5 falls between their numbers.
    for (int id : {2, 4, 6})
        m_Modifier.AddBeat(Beat(100.0 * id, id));
    SpoilRanks();
    m_Modifier.DeleteTemplate(5);
    EXPECT_EQ(Ranks(), (std::map<int, int>{{2, -7}, {4, -7}, {6, -7}}));
    m_Modifier.DeleteTemplate(6);
    // Removing template 6 ranks the rest again, and at equal counts 4 comes before 2.
    EXPECT_EQ(Ranks(), (std::map<int, int>{{2, 2}, {4, 1}}));
}

TEST_F(TemplatesModifierTest, RenumberTemplatesRanksEachTypeByBeatCount) {
    struct Template {
        int id;
        AS::ANNOTATION_TYPE type;
        int count;
        int rank;
    };
    // Templates 3 and 5 tie at 12 beats, so 5 gets rank 1 and 3 gets rank 2, ahead of 8 with its 4
    // beats. Among the ventricular ones 2 leads, and the empty 9 and 1 follow by number.
    const Template templates[] = {
        {3, AS::AT_BEAT_NORMAL, 12, 2}, {5, AS::AT_BEAT_NORMAL, 12, 1}, {8, AS::AT_BEAT_NORMAL, 4, 3},
        {1, AS::AT_BEAT_PVC, 0, 3},     {2, AS::AT_BEAT_PVC, 7, 1},     {9, AS::AT_BEAT_PVC, 0, 2},
        {4, AS::AT_BEAT_SPRVNT, 1, 1},
    };
    for (const Template& t : templates) {
        auto templ = std::make_shared<CTemplateECG>(t.id, t.type);
        // The count is set without adding beats, so the ranking has to go by this field and not by
        // the length of the beat list.
        templ->m_nBeatCount = t.count;
        m_Templates[unsigned(t.id)] = templ;
    }
    m_Modifier.RenumberTemplates();
    for (const Template& t : templates)
        EXPECT_EQ(m_Templates.GetTemplate(t.id)->m_nRank, t.rank) << "template " << t.id;
}
