// The demo's summary sets what a saved analysis holds beside the truth's counts, kind by kind.

#include "tests/support/SessionSummary.h"
#include "session/CodeMaps.h"

#include <gtest/gtest.h>

using namespace Velt::TestSupport;
namespace AS = Velt::AnnotationSpecification;

// Fills both sides by hand with different counts, so a row that mixed up truth and found, or read
// the wrong list, would show a wrong number.
TEST(SessionSummaryTest, CountsBeatsEpisodesAndNoiseOfBothSides) {
    SHolterTruth truth;
    truth.samplingRate = 200;
    // The summary counts the AF-conducted beat as normal, which makes 3 normal beats and 1
    // ventricular.
    truth.beats = {{10, EBeatType::Normal},
                   {200, EBeatType::Ventricular},
                   {400, EBeatType::AfConducted},
                   {600, EBeatType::Normal}};
    // Noise is reported in a row of its own, by count and duration. Its last sample is part of it:
    // 0 to 11999 are 12,000 samples.
    truth.episodes = {{EEpisodeKind::Pause, 10, 400, kAllLeads},
                      {EEpisodeKind::MuscleNoise, 0, 11999, 1},
                      {EEpisodeKind::AtrialFibrillation, 400, 600, kAllLeads}};

    Velt::Session::SessionRecord session;
    for (int type : {AS::AT_BEAT_NORMAL, AS::AT_BEAT_NORMAL, AS::AT_BEAT_PVC})
        session.m_Beats.items.push_back({std::uint16_t(Velt::Session::BeatTypeToCode(type)), 1.0, {}});
    // Beats in noise are kept in a second list. With the three above they make the 4 found, and
    // this artefact is the one in the row of other beats.
    session.m_BeatsInNoise.items.push_back(
        {std::uint16_t(Velt::Session::BeatTypeToCode(AS::AT_BEAT_ARTEFACT)), 2.0, {}});
    Velt::Session::RhythmItem pause;
    pause.code = std::uint16_t(Velt::Session::RhythmTypeToCode(AS::AT_PAUSE));
    session.m_Rhythms.items = {pause, pause};
    // Start and end are sample positions: 24,000 samples at 200 Hz are 120 s, or 2.0 min.
    session.m_Noise.items = {{301, 0.0, 24000.0}};

    const std::string text = SummariseSessionAgainstTruth(session, truth);
    // Returns the first row that starts with the given text after a two-space indent, or an empty
    // string if there is none. An empty string contains none of the expected texts, so a missing
    // row fails the checks.
    const auto line = [&text](const std::string& start) {
        const auto at = text.find("  " + start);
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    };
    // The space after the number keeps 4 from matching the start of a longer number such as 41.
    EXPECT_NE(line("beats").find("truth 4 "), std::string::npos) << text;
    EXPECT_NE(line("beats").find("found 4"), std::string::npos) << text;
    EXPECT_NE(line("normal (with AF-conducted)").find("truth 3 "), std::string::npos) << text;
    EXPECT_NE(line("normal (with AF-conducted)").find("found 2"), std::string::npos) << text;
    EXPECT_NE(line("ventricular").find("found 1"), std::string::npos) << text;
    EXPECT_NE(line("other (unknown, artefact)").find("found 1"), std::string::npos) << text;
    EXPECT_NE(line("episodes in the truth").find("af 1, pause 1"), std::string::npos) << text;
    // The label comes from the annotation library, so a new wording there does not break this
    // test.
    EXPECT_NE(line("episodes found").find(std::string(AS::GetAnnotationTypeLabel(AS::AT_PAUSE)) + " 2"),
              std::string::npos)
        << text;
    // Episodes kind by kind: the truth's pause and atrial fibrillation beside the two pauses found and none.
    EXPECT_NE(line("pauses").find("truth 1 "), std::string::npos) << text;
    EXPECT_NE(line("pauses").find("found 2"), std::string::npos) << text;
    EXPECT_NE(line("atrial fibrillation").find("truth 1 "), std::string::npos) << text;
    EXPECT_NE(line("atrial fibrillation").find("found 0"), std::string::npos) << text;
    // 12,000 samples at 200 Hz are one minute; the analysis found two.
    EXPECT_NE(line("noise").find("truth 1, 1.0 min"), std::string::npos) << text;
    EXPECT_NE(line("noise").find("found 1, 2.0 min"), std::string::npos) << text;
}

// The rhythm types of an ectopic pattern count for its kind of the truth; a run fast enough to be a tachycardia is a
// run all the same.
TEST(SessionSummaryTest, EpisodesFoundAreCountedByTheTruthsKinds) {
    SHolterTruth truth;
    truth.samplingRate = 200;
    truth.episodes = {{EEpisodeKind::Couplet, 0, 100, kAllLeads},
                      {EEpisodeKind::VentricularRun, 200, 400, kAllLeads},
                      {EEpisodeKind::VentricularRun, 600, 800, kAllLeads},
                      {EEpisodeKind::SupraventricularRun, 900, 1000, kAllLeads},
                      {EEpisodeKind::Bigeminy, 1200, 2000, kAllLeads}};
    Velt::Session::SessionRecord session;
    // The two couplets count as couplets. The ventricular run and the ventricular tachycardia
    // together make 2 ventricular runs, and the supraventricular tachycardia makes 1
    // supraventricular run. The single ventricular type adds to none of the rows checked below.
    for (int type : {AS::AT_V_COUPLED, AS::AT_V_COUPLED, AS::AT_V_RUN, AS::AT_VENT_TACHY, AS::AT_SPRVNT_TACHY,
                     AS::AT_V_BIGEMINY, AS::AT_SINGLE_V}) {
        Velt::Session::RhythmItem item;
        item.code = std::uint16_t(Velt::Session::RhythmTypeToCode(type));
        session.m_Rhythms.items.push_back(item);
    }
    const std::string text = SummariseSessionAgainstTruth(session, truth);
    // Kinds absent from both sides are listed too: their rows must be there and show 0, not be
    // left out.
    const struct {
        const char* what;
        const char* truthCount;
        const char* found;
    } cases[] = {{"couplets", "1", "2"}, {"ventricular runs", "2", "2"},    {"supraventricular runs", "1", "1"},
                 {"bigeminy", "1", "1"}, {"atrial fibrillation", "0", "0"}, {"pauses", "0", "0"}};
    for (const auto& c : cases) {
        // The two spaces in front keep "ventricular runs" from matching inside "supraventricular
        // runs".
        const auto at = text.find("  " + std::string(c.what) + " ");
        // Must stop here when the row is missing, because taking a substring from that position
        // would throw.
        ASSERT_NE(at, std::string::npos) << c.what << "\n" << text;
        const std::string row = text.substr(at, text.find('\n', at) - at);
        EXPECT_NE(row.find("truth " + std::string(c.truthCount) + " "), std::string::npos) << row;
        EXPECT_NE(row.find("found " + std::string(c.found)), std::string::npos) << row;
    }
}

// A session may hold beat positions without types. The total can still be counted, but the rows by
// type must say that no types were saved instead of showing 0, which would read as none found.
TEST(SessionSummaryTest, BeatsKeptAsRRValuesOnlyAreCountedWithoutTypes) {
    SHolterTruth truth;
    truth.samplingRate = 200;
    truth.beats = {{10, EBeatType::Normal}, {200, EBeatType::Ventricular}};
    Velt::Session::SessionRecord session;
    // Each item pairs a sample position with the interval before it: from 10 to 200 are 190
    // samples, 950 ms at 200 Hz. The first beat has no interval and holds 0.
    session.m_RR.items = {{10.0, 0}, {200.0, 950}};
    const std::string text = SummariseSessionAgainstTruth(session, truth);
    // The line break right after the number makes the match exact.
    EXPECT_NE(text.find("found 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ventricular"), std::string::npos) << text;
    EXPECT_NE(text.find("found - (no types saved)"), std::string::npos) << text;
}

// The beats are scored beat by beat: a beat found 100 ms off still matches, one 200 ms off does not; a paced beat
// written ventricular counts neither for the ventricular beats nor against their positive predictivity.
TEST(SessionSummaryTest, ScoresTheBeatsBeatByBeatWithTheEc57Rules) {
    // The match window is 150 ms, 30 samples at 200 Hz. The beats found at 1220 and 1420 are 20
    // samples off and match, while 1840 is 40 samples from 1800 and does not.
    SHolterTruth truth;
    truth.samplingRate = 200;
    truth.beats = {{1000, EBeatType::Normal},
                   {1200, EBeatType::Ventricular},
                   {1400, EBeatType::Normal},
                   {1600, EBeatType::Paced},
                   {1800, EBeatType::Normal}};
    Velt::Session::SessionRecord session;
    // In no order: the session keeps beats in noise apart.
    for (const auto& [type, at] : {std::pair{AS::AT_BEAT_PVC, 1220.0}, std::pair{AS::AT_BEAT_NORMAL, 1000.0},
                                   std::pair{AS::AT_BEAT_PVC, 1600.0}, std::pair{AS::AT_BEAT_NORMAL, 1840.0}})
        session.m_Beats.items.push_back({std::uint16_t(Velt::Session::BeatTypeToCode(type)), at, {}});
    // This beat matches the normal one at 1400, so the scores below come out only if both lists
    // are scored together.
    session.m_BeatsInNoise.items.push_back(
        {std::uint16_t(Velt::Session::BeatTypeToCode(AS::AT_BEAT_NORMAL)), 1420.0, {}});
    const std::string text = SummariseSessionAgainstTruth(session, truth);
    const auto line = [&text](const std::string& start) {
        const auto at = text.find("  " + start + " ");
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    };
    // Four of the 5 true beats are matched, and 4 of the 5 found beats match a true one, so both
    // figures are 80 %.
    EXPECT_NE(line("EC57 beats").find("Se  80.00 %"), std::string::npos) << text;
    EXPECT_NE(line("EC57 beats").find("+P  80.00 %"), std::string::npos) << text;
    // The one true ventricular beat is found as ventricular. The paced beat written ventricular is
    // left out of the predictivity, which would otherwise be 1 of 2, or 50 %.
    EXPECT_NE(line("EC57 ventricular").find("Se 100.00 %"), std::string::npos) << text;
    EXPECT_NE(line("EC57 ventricular").find("+P 100.00 %"), std::string::npos) << text;
    // The paced beat is matched in time but not as paced, so its own sensitivity is 0 of 1.
    EXPECT_NE(line("EC57 paced (Q)").find("Se   0.00 %"), std::string::npos) << text;
    // Of the 3 normal beats, those at 1000 and 1400 are found and the one at 1800 is missed: 2 of
    // 3.
    EXPECT_NE(line("EC57 normal").find("Se  66.67 %"), std::string::npos) << text;
}
