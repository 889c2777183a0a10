// ST episodes from the ST values of a group's families, as a table of value sequences and the episodes they give.

#include "modules/beatbybeat/BeatMeasures.h"

#include "model/ECGAnnotationSet.h"
#include "model/FamiliesGroup.h"
#include "tests/modules/beatbybeat/BeatMeasuresHost.h"
#include "tests/support/SyntheticBeatRecording.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Velt;
using namespace Velt::AnnotationSpecification;

namespace {

constexpr int kRate = 250;
constexpr double kBin = 30.0 * kRate;
constexpr double kMissing = 1e9;

struct SEpisode {
    ANNOTATION_TYPE type;
    int firstFamily;
    int endFamily; // the episode ends where this family starts
    double peak;
    bool operator==(const SEpisode&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SEpisode& e) {
    return out << e.type << " " << e.firstFamily << "-" << e.endFamily << " " << e.peak;
}

struct SCase {
    const char* name;
    std::vector<double> values; // lead I, one per family; kMissing: no ST value
    std::vector<SEpisode> episodes;
};

class STEpisodesTest : public ::testing::TestWithParam<SCase> {};

} // namespace

TEST_P(STEpisodesTest, SequenceGivesItsEpisodes) {
    const SCase& c = GetParam();
    TestSupport::SSyntheticBeatOptions beatOptions;
    beatOptions.sampleRate = kRate;
    beatOptions.leads = 2;
    TestSupport::CSyntheticBeatRecording recording(beatOptions, 30.0 * double(c.values.size()));
    CFamilyGroupProperties properties;
    properties.m_fBinDimension = kBin;
    properties.m_pHolter = &recording;
    properties.m_strName = "Time bin";
    CFamiliesGroupList(recording.GetFamiliesGroups())
        .AddGroup(properties)
        ->AddBeatsBelow(&recording.GetAnnotationSet());
    ASSERT_EQ(recording.GetFamiliesGroups()[0]->GetFamilyCount(), c.values.size());

    Testing::CFakeBeatMeasuresHost host;
    std::vector<CFamilyMeasuresManager> stores;
    BeatByBeat::CBeatMeasures measures(host);
    measures.SetFamiliesMeasures(&stores);
    measures.OnRecordingOpened(&recording, true);
    ASSERT_EQ(stores.size(), 1u);
    const CLeadID leadI(LeadSpecification::LEAD_I, std::string());
    const CLeadID global(LeadSpecification::LEAD_NOT_PRESENT, std::string());
    for (std::size_t p = 0; p < c.values.size(); ++p) {
        if (c.values[p] != kMissing)
            stores[0].Tables()[p][leadI][CAnnotationID(AM_NUMERIC, "ST Elev. Qon+100")] = c.values[p];
        stores[0].Tables()[p][global][CAnnotationID(AM_NUMERIC, "RR")] = 800;
    }
    measures.UpdateSTEpisodes(true);

    std::vector<SEpisode> found;
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it) {
        const CECGAnnotationPtr& a = *it;
        if (a->GetType() != AT_ST_ELEVATION && a->GetType() != AT_ST_DEPRESSION)
            continue;
        double peak = 0;
        for (const CECGAnnotationPtr& child : CECGAnnotationSet::AnnotationList(set.GetAnnotationsBelow(a.get()))) {
            if (child->GetAnnotationID().IsCustom()) {
                peak = child->GetValue().GetNumber();
            } else if (child->GetType() == AT_HRe_MAX || child->GetType() == AT_HRe_AVR) {
                EXPECT_EQ(child->GetValueText(), "75 bpm");
            }
        }
        EXPECT_EQ(a->GetLeadID(), leadI);
        found.push_back({a->GetType(), int(a->GetStart() / kBin), int(a->GetEnd() / kBin), peak});
    }
    EXPECT_EQ(found, c.episodes);
    // Plot values of the families that have one, lead II having none.
    ASSERT_EQ(measures.STPlotValues().size(), 2u);
    EXPECT_TRUE(measures.STPlotValues()[1].empty());
    EXPECT_EQ(measures.STPlotValues()[0].size(), measures.STPlotLeadTimes()[0].size());
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, STEpisodesTest,
    ::testing::Values(
        SCase{"InsideTheBand", {0, 100, -100, 0}, {}},
        SCase{"OneElevation", {0, 150, 200, 0, 0}, {{AT_ST_ELEVATION, 1, 3, 200}}},
        SCase{
            "SignChangeClosesAndOpens", {150, -150, 0}, {{AT_ST_ELEVATION, 0, 1, 150}, {AT_ST_DEPRESSION, 1, 2, -150}}},
        SCase{"OpenAtTheLastFamilyIsClosedThere", {0, 0, -150}, {{AT_ST_DEPRESSION, 2, 3, -150}}},
        SCase{"MissingValueNeitherEndsNorExtends", {150, kMissing, 150, 0}, {{AT_ST_ELEVATION, 0, 3, 150}}}),
    [](const ::testing::TestParamInfo<SCase>& param) { return std::string(param.param.name); });
