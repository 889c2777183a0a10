// The report's statistics lines, episode lines and episode pages, on recordings of a few hand-made episodes.

#include "modules/reportmaker/ReportStatistics.h"
#include "model/ECGAnnotationSet.h"
#include "modules/reportmaker/ReportMakerOptions.h"
#include "modules/reportmaker/ReportSTTable.h"
#include "tests/support/BeatsOnlyRecording.h"
#include "tests/support/SyntheticBeatRecording.h"

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Velt;
using namespace Velt::AnnotationSpecification;
using namespace Velt::ReportMaker;

namespace {

constexpr unsigned kRate = 200;

std::unique_ptr<Testing::CBeatsOnlyRecording> MakeRecording(double seconds = 3600) {
    auto recording = std::make_unique<Testing::CBeatsOnlyRecording>(kRate);
    const auto start = boost::posix_time::time_from_string("2026-03-14 10:00:00");
    recording->SetSamplesPerLead(static_cast<int>(seconds * kRate));
    recording->SetStartTime(start);
    recording->SetEndTime(start + boost::posix_time::milliseconds(static_cast<long>(seconds * 1000)));
    return recording;
}

void AddEpisode(CHolterBase& recording, ANNOTATION_TYPE type, double from, double to,
                std::vector<std::pair<ANNOTATION_TYPE, double>> children = {}) {
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    CECGAnnotationPtr episode = set.AddAnnotationOfType(type);
    episode->SetStart(from * kRate);
    episode->SetEnd(to * kRate);
    for (const auto& [childType, value] : children) {
        CECGAnnotationPtr child = set.AddAnnotationOfTypeUnder(childType, episode);
        child->SetStart(from * kRate);
        child->SetValue(std::to_string(value));
    }
}

bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

} // namespace

TEST(ReportStatisticsTest, RunsShowTheLongestAndFastestWithTheirBeatsAndRates) {
    auto recording = MakeRecording();
    // Two runs of 12 beats: the earlier is the longest. The one at 124.9 bpm has RR 480 and shows 125 bpm.
    AddEpisode(*recording, AT_V_RUN, 60, 66, {{AT_NR_OF_BEATS, 12}, {AT_HRe_AVR, 110}});
    AddEpisode(*recording, AT_V_RUN, 120, 126, {{AT_HRe_AVR, 124.9}, {AT_NR_OF_BEATS, 12}});
    AddEpisode(*recording, AT_SINGLE_V, 200, 201);
    AddEpisode(*recording, AT_PAUSE, 300, 303.5);
    AddEpisode(*recording, AT_PAUSE, 400, 402);
    const std::vector<std::string> lines = BuildAnalysisLines(*recording, 9, false);
    const std::string text = Joined(lines);
    EXPECT_TRUE(HasLine(lines, "Isolated V: 1\tIsolated S: 0")) << text;
    EXPECT_TRUE(HasLine(lines, "Ventricular Run: 2\tSupraventricular Run: 0")) << text;
    EXPECT_TRUE(HasLine(lines, "  - Longest at 10:01:00, 12 beats, HR: 110 bpm\t  - Longest : -")) << text;
    EXPECT_TRUE(HasLine(lines, "  - Fastest at 10:02:00, 12 beats, HR: 125 bpm\t  - Fastest : -")) << text;
    EXPECT_TRUE(HasLine(lines, "Pauses: 2, Longest (3.50s) at 10:05:00")) << text;
    EXPECT_TRUE(HasLine(lines, "Bradycardia: 0")) << text;
}

TEST(ReportStatisticsTest, GeminyTimesNameTheDayOfARecordingLongerThanADay) {
    // The recordings start at 10:00:00; 10:10:00 comes twice in a recording of 25 hours.
    const struct {
        double recordingSeconds;
        ANNOTATION_TYPE type;
        double start;
        const char* line;
    } cases[] = {
        {3600, AT_V_BIGEMINY, 600, "V Bigeminy: 1, Longest (20.00 s) at 10:10:00\tSV Bigeminy: 0"},
        {25 * 3600, AT_V_BIGEMINY, 600, "V Bigeminy: 1, Longest (20.00 s) at D1 10:10:00\tSV Bigeminy: 0"},
        {25 * 3600, AT_V_BIGEMINY, 86400 + 600, "V Bigeminy: 1, Longest (20.00 s) at D2 10:10:00\tSV Bigeminy: 0"},
        {25 * 3600, AT_SV_TRIGEMINY, 86400 + 600.6,
         "V Trigeminy: 0\tSV Trigeminy: 1, Longest (20.00 s) at D2 10:10:00"},
    };
    for (const auto& c : cases) {
        auto recording = MakeRecording(c.recordingSeconds);
        AddEpisode(*recording, AT_SINGLE_V, 200, 201);
        AddEpisode(*recording, c.type, c.start, c.start + 20);
        const std::vector<std::string> lines = BuildAnalysisLines(*recording, 9, false);
        EXPECT_TRUE(HasLine(lines, c.line)) << c.line << "\n" << Joined(lines);
    }
}

TEST(ReportStatisticsTest, OnlyAtrialRhythmsGiveNoEctopyLinesAndMultidayLeavesOutBeatLines) {
    auto recording = MakeRecording();
    AddEpisode(*recording, AT_AFIB, 10, 100);
    EXPECT_TRUE(BuildAnalysisLines(*recording, 9, false).empty());

    AddEpisode(*recording, AT_VENT_TACHY, 300, 310, {{AT_HRe_AVR, 150}});
    AddEpisode(*recording, AT_SPRVNT_TACHY, 400, 420, {{AT_HRe_AVR, 160}});
    const std::vector<std::string> multiday = BuildAnalysisLines(*recording, 9, true);
    const std::string text = Joined(multiday);
    EXPECT_EQ(multiday.front(), "Ventricular Tachycardia: 1") << text;
    EXPECT_FALSE(HasLine(multiday, "Isolated")) << text;
    EXPECT_FALSE(HasLine(multiday, "Bradycardia")) << text;
    EXPECT_TRUE(HasLine(multiday, "  - Longest at 10:05:00, 10.00 s, HR: 150 bpm")) << text;
    EXPECT_FALSE(HasLine(multiday, "\t")) << text;
    EXPECT_EQ(multiday.back(), "Pauses: 0") << text;

    const std::string full = Joined(BuildAnalysisLines(*recording, 9, false));
    EXPECT_NE(full.find("Ventricular Tachycardia: 1\tSupraventricular Tachycardia: 1"), std::string::npos) << full;
    EXPECT_NE(full.find("  - Fastest at 10:06:40, 20.00 s, HR: 160 bpm"), std::string::npos) << full;
}

TEST(ReportStatisticsTest, EpisodeLinesComeMostImportantFirstWithTheChildrenThereAre) {
    auto recording = MakeRecording();
    AddEpisode(*recording, AT_VENT_TACHY, 100, 110, {{AT_HRe_AVR, 140}, {AT_HRe_MIN, 120}, {AT_HRe_MAX, 170}});
    AddEpisode(*recording, AT_VENT_TACHY, 200, 230, {{AT_NR_OF_BEATS, 40}, {AT_HRe_AVR, 180}});
    AddEpisode(*recording, AT_VENT_TACHY, 300, 300);
    const std::vector<std::string> lines = GetEpisodeLines(*recording, AT_VENT_TACHY);
    ASSERT_EQ(lines.size(), 3u);
    // The fastest first; the one without a rate sorts by its length (0 samples).
    EXPECT_EQ(lines[0], "Start Time: 10:03:20\tLength: 30s \t# of beats: 40\tHR mean: 180 bpm");
    EXPECT_EQ(lines[1], "Start Time: 10:01:40\tLength: 10s \tHR mean(min/max): 140(120/170) bpm");
    EXPECT_EQ(lines[2], "Start Time: 10:05:00\tLength: 0ms ");
}

TEST(ReportStatisticsTest, EpisodePagesHoldAtMostFiftyNineLineUnits) {
    auto recording = MakeRecording(86000);
    for (int i = 0; i < 100; ++i)
        AddEpisode(*recording, AT_AFIB, 600.0 * i, 600.0 * i + 10 + i);
    for (int i = 0; i < 20; ++i)
        AddEpisode(*recording, AT_PAUSE, 600.0 * i + 300, 600.0 * i + 302 + 0.01 * i);
    CReportMakerOptions options;
    EXPECT_TRUE(BuildEpisodePages(*recording, options).empty());
    options.AfibList = options.PauseList = true;
    options.VTList = true; // no episodes: no section
    const std::vector<EpisodePage> pages = BuildEpisodePages(*recording, options);
    ASSERT_EQ(pages.size(), 3u);
    ASSERT_EQ(pages[0].size(), 1u);
    EXPECT_EQ(pages[0].at(AT_AFIB).size(), 57u);
    EXPECT_EQ(pages[1].at(AT_AFIB).size(), 43u);
    EXPECT_EQ(pages[1].at(AT_PAUSE).size(), 12u);
    EXPECT_EQ(pages[2].at(AT_PAUSE).size(), 8u);
    // The longest fibrillation (the last one, 109 s) leads.
    EXPECT_NE(pages[0].at(AT_AFIB).front().find("Length: 1min 49s "), std::string::npos)
        << pages[0].at(AT_AFIB).front();
}

TEST(ReportStatisticsTest, STTableHasAColumnPerSTLeadWithItsTotalsAndExtremes) {
    TestSupport::SSyntheticBeatOptions beats;
    beats.sampleRate = 200;
    beats.leads = 3; // I, II, III
    TestSupport::CSyntheticBeatRecording recording(beats, 20);
    EXPECT_TRUE(BuildSTLines(recording, 9, 0b011).empty());
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    auto add = [&](ANNOTATION_TYPE type, LeadSpecification::LEAD_SPECIFICATION lead, double ms,
                   std::vector<std::pair<std::string, double>> values, double maxRate) {
        CECGAnnotationPtr episode = set.AddAnnotationOfType(type);
        episode->SetLeadID(CLeadID(lead, std::string()));
        episode->SetStart(0);
        episode->SetEnd(ms * 200 / 1000);
        for (const auto& [label, value] : values)
            set.AddCustomAnnotationUnder(AM_NUMERIC, label, episode)->SetValue(std::to_string(value));
        if (maxRate > 0)
            set.AddAnnotationOfTypeUnder(AT_HRe_MAX, episode)->SetValue(std::to_string(maxRate));
    };
    // Depressions only on lead II, 754,300 ms in all; an episode on lead III (not an ST lead) counts nowhere.
    add(AT_ST_DEPRESSION, LeadSpecification::LEAD_II, 500000, {{"max Depression", -150}}, 120);
    add(AT_ST_DEPRESSION, LeadSpecification::LEAD_II, 254300, {{"max Depression", -220}}, 0);
    add(AT_ST_ELEVATION, LeadSpecification::LEAD_III, 9000000, {{"max Elevation", 400}}, 170);
    const std::vector<std::string> lines = BuildSTLines(recording, 9, 0b011);
    ASSERT_EQ(lines.size(), 7u) << Joined(lines);
    EXPECT_EQ(lines[0], "ST");
    EXPECT_EQ(lines[1], "<cell width=22>Channel:</cell><cell width=6>I</cell><cell width=6>II</cell>");
    EXPECT_NE(lines[2].find("<cell width=6>-</cell><cell width=6>12' 34'' </cell>"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("<cell width=6>-</cell><cell width=6>-</cell>"), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find("<cell width=6>-</cell><cell width=6>-220</cell>"), std::string::npos) << lines[4];
    EXPECT_NE(lines[5].find("<cell width=6>8' 20'' </cell>"), std::string::npos) << lines[5];
    EXPECT_EQ(lines[6].rfind("<cell width=22>Max HR in ST Episode (bpm):</cell>", 0), 0u) << lines[6];
    EXPECT_NE(lines[6].find("<cell width=6>120</cell>"), std::string::npos) << lines[6];
}

// The total of a lead's ST episodes is the sum of the lengths their samples make: at 200 Hz, 201 samples are 1005 ms
// (worked out as 1004.999...) and 399 are 1995 ms, 3 s together, whatever the floating-point error of each length.
TEST(ReportStatisticsTest, STTotalIsTheSumOfTheEpisodesSampleLengths) {
    struct SCase {
        const char* name;
        std::vector<int> samples; // the lengths of lead II's depressions at 200 Hz
        const char* total;
        const char* longest;
    };
    const SCase cases[] = {
        {"two making 3 s", {201, 399}, "3'' ", "1'' "},
        {"two making 12 s", {812, 1588}, "12'' ", "7'' "},
        {"whole seconds", {400, 600}, "5'' ", "3'' "},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::SSyntheticBeatOptions beats;
        beats.sampleRate = 200;
        beats.leads = 2;
        TestSupport::CSyntheticBeatRecording recording(beats, 20);
        CECGAnnotationSet& set = recording.GetAnnotationSet();
        double at = 0;
        for (const int n : c.samples) {
            CECGAnnotationPtr episode = set.AddAnnotationOfType(AT_ST_DEPRESSION);
            episode->SetLeadID(CLeadID(LeadSpecification::LEAD_II, std::string()));
            episode->SetStart(at);
            episode->SetEnd(at + n);
            at += n + 100;
        }
        const std::vector<std::string> lines = BuildSTLines(recording, 9, 0b011);
        ASSERT_EQ(lines.size(), 7u) << Joined(lines);
        EXPECT_NE(lines[2].find(std::string("<cell width=6>") + c.total + "</cell>"), std::string::npos) << lines[2];
        EXPECT_NE(lines[5].find(std::string("<cell width=6>") + c.longest + "</cell>"), std::string::npos) << lines[5];
    }
}

TEST(ReportStatisticsHrvTest, HrvMeasuresFollowThePausesExceptInMultidayMode) {
    auto recording = MakeRecording();
    CECGAnnotationSet& set = recording->GetAnnotationSet();
    auto measure = [&](const char* label, const char* value, int templateNumber) {
        CECGAnnotationPtr a = set.AddAnnotation(CAnnotationID(AM_NUMERIC, label));
        a->SetValue(value);
        a->SetTemplateNumber(templateNumber);
    };
    measure("RMSSD", "9.99 ms", 2); // a measure of another template is not the recording's
    measure("SDNN", "41.20 ms", 1);
    measure("RMSSD", "23.05 ms", 1);
    measure("PNN50", "7.10 %", 1);
    const std::vector<std::string> lines = BuildAnalysisLines(*recording, 9, false);
    const std::vector<std::string> hrv{"", "HRV", "PNN50: 7.10 %", "SDNN: 41.2 ms", "RMSSD: 23.05 ms"};
    ASSERT_GE(lines.size(), hrv.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()), hrv) << Joined(lines);
    EXPECT_FALSE(HasLine(BuildAnalysisLines(*recording, 9, true), "HRV"));
    EXPECT_TRUE(BuildHrvLines(MakeRecording()->GetAnnotationSet()).empty());
}
