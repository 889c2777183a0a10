// The truth CSV reader refuses malformed files with the line at fault.

#include "tests/support/TruthCsv.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Velt::TestSupport;

namespace {

const std::string kHead = "# synthetic holter truth 1\n# sampling_rate=200\n# leads=1\n# lead_codes=6\n"
                          "# resolution_nv=5000\n# samples_per_lead=1000\n# start=2024-01-15 08:00:00\n# seed=3\n"
                          "# sample_count=total\nkind,start,end,type,lead\n";

} // namespace

TEST(TruthCsvTest, ReadsWhatItWrites) {
    SHolterTruth truth;
    truth.samplingRate = 1000;
    truth.leads = 2;
    truth.leadCodes = {5, 16};
    truth.resolutionNanovolts = 2500;
    truth.samplesPerLead = 123456;
    truth.start = {2023, 12, 31, 23, 59, 58};
    truth.seed = 18446744073709551615ULL;
    truth.sampleCountPerLead = true;
    truth.beats = {{10, EBeatType::Normal}, {400, EBeatType::Paced}, {900, EBeatType::AfConducted}};
    truth.episodes = {{EEpisodeKind::LeadOff, 5, 600, 1}, {EEpisodeKind::Pause, 10, 400, kAllLeads}};
    std::stringstream text;
    WriteTruthCsv(text, truth);
    EXPECT_EQ(ReadTruthCsv(text, "t"), truth);
}

TEST(TruthCsvTest, RefusesMalformedLinesNamingTheLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"kind,start,end,type,lead\n", "t:1:"},
        {kHead.substr(0, kHead.find("# seed")) + "kind,start,end,type,lead\n", "\"seed\" is missing"},
        {kHead + "beat,10,10,normal\n", "t:11: expected 5 fields"},
        {kHead + "beat,10,10,weird,-1\n", "unknown beat type"},
        {kHead + "beat,10,11,normal,-1\n", "start and end"},
        {kHead + "beat,1x,1x,normal,-1\n", "whole numbers"},
        {kHead + "storm,10,20,,-1\n", "unknown kind"},
        {kHead.substr(0, kHead.find("kind")), "ends before the column line"},
    };
    for (const auto& [text, expected] : cases) {
        std::istringstream in(text);
        try {
            ReadTruthCsv(in, "t");
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
    }
}
