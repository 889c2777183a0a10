/*
 * Tests the text boxes of the Holter report and the statistics behind them. The larger tests make
 * a recording from a plan of beats and episodes, or fill a bare one by hand, and compare the
 * results with values worked out separately from the same input. ExpectedAnalysisLines is that
 * second calculation for the whole analysis box, so a change to the box's rules has to be made in
 * both places. Further tests check that the statistics leave the recording as they found it, that
 * a box keeps its lines once made, and how times and spans are written.
 */
#include "graphics/holterreport/HolterCategory.h"
#include "graphics/holterreport/HolterReportPlots.h"
#include "graphics/holterreport/HolterReportTranslationTable.h"
#include "model/editing/RRAnnotations.h"
#include "tests/graphics/holterreport/SyntheticReportRecording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

using namespace Velt;
using namespace Velt::Graphics;
using namespace Velt::Testing;
using namespace Velt::AnnotationSpecification;
using boost::posix_time::hours;
using boost::posix_time::milliseconds;
using boost::posix_time::seconds;

namespace {

// The format must take exactly one double. Text beyond 63 characters would be cut off, which the
// short percentages here do not reach.
std::string Printf(const char* format, double a) {
    char text[64];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

// Wraps at midnight, which matters for a recording that starts in the evening: 22:00:00 is second
// 79200, and 7201 seconds later the sum of 86401 gives 00:00:01.
std::string Clock(long secondsOfDay) {
    char text[16];
    secondsOfDay %= 86400;
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", secondsOfDay / 3600, secondsOfDay / 60 % 60,
                  secondsOfDay % 60);
    return text;
}

std::string HMS(long totalSeconds) {
    return Clock(totalSeconds); // spans below a day in these tests
}

// Produces the row as the box writes it, cell after cell with nothing in between and the text
// unescaped, so that a table row can be compared as a plain string.
std::string Cells(const std::vector<std::pair<int, std::string>>& cells) {
    std::string row;
    for (const auto& [width, text] : cells)
        row += "<cell width=" + std::to_string(width) + ">" + text + "</cell>";
    return row;
}

// Smallest and largest values with where they first occur, and the mean.
struct SSeries {
    int min = 0, max = 0, count = 0;
    double minPos = 0, maxPos = 0, total = 0;
    // The test for an empty series makes the first value both minimum and maximum, whatever min
    // and max started with. The strict comparisons keep the earlier position when a value occurs
    // again.
    void Take(int value, double position) {
        if (count == 0 || value < min)
            min = value, minPos = position;
        if (count == 0 || value > max)
            max = value, maxPos = position;
        total += value;
        ++count;
    }
    // Needs at least one value, since it divides by the count. The total is a double, so the
    // division keeps its fraction until the rounding.
    long Mean() const { return std::lround(total / count); }
};

// What the analysis box must say about a plan, worked out from the plan alone.
std::vector<std::string> ExpectedAnalysisLines(const SReportPlan& plan) {
    long beats = 0, calibrations = 0, artefacts = 0, pvc = 0, svpb = 0;
    double rrSum = 0;
    // Extremes: ectopic beats and the beat after a V beat stay out; ties keep the first.
    SSeries rr, hr;
    // Starts as a type that is not a PVC, so the first beat is not taken for one that follows a
    // PVC.
    ANNOTATION_TYPE previous = AT_CUSTOM;
    for (const SPlannedBeat& beat : plan.beats) {
        ++beats;
        calibrations += beat.type == AT_BEAT_CALIB;
        artefacts += beat.type == AT_BEAT_ARTEFACT;
        pvc += beat.type == AT_BEAT_PVC;
        svpb += beat.type == AT_BEAT_SPRVNT;
        // Artefacts leave the loop before previous is updated. In the sequence PVC, artefact,
        // normal beat, the normal beat therefore still counts as following the PVC and stays out
        // of the RR extremes.
        if (beat.type == AT_BEAT_ARTEFACT)
            continue;
        rrSum += beat.rr;
        // Only a PVC also rules out the beat after it; the beat that follows a supraventricular
        // one counts as usual.
        const bool ectopic = beat.type == AT_BEAT_PVC || beat.type == AT_BEAT_SPRVNT || previous == AT_BEAT_PVC;
        previous = beat.type;
        // Zero stands for a beat without a value. RR takes only the beats that are not ectopic,
        // while the heart rate below takes each non-artefact beat that has one, so the two rows
        // can rest on different beats.
        if (!ectopic && beat.rr != 0)
            rr.Take(beat.rr, beat.position);
        if (beat.hr != 0)
            hr.Take(beat.hr, beat.position);
    }
    // Calibration pulses and artefacts are not heartbeats. This count is also the divisor of the
    // VPB and SVPB percentages, so a plan needs at least one real beat.
    const long totalQRS = beats - calibrations - artefacts;
    const long startOfDay = plan.start.time_of_day().total_seconds();
    // Positions are samples. Whole-number division drops the started second: at a rate of 200,
    // position 500 lies 2 s after the start.
    auto at = [&](double position) {
        return "(" + Clock(startOfDay + static_cast<long>(position) / static_cast<long>(plan.rate)) + ")";
    };
    // The widths add up to 100 and are repeated in each row below, which keeps the columns under
    // their headings.
    const std::string header = Cells({{18, ""}, {10, "Min"}, {26, ""}, {10, "Max"}, {26, ""}, {10, "Avr"}});
    auto row = [&](const char* name, const SSeries& series) {
        return Cells({{18, name},
                      {10, std::to_string(series.min)},
                      {26, at(series.minPos)},
                      {10, std::to_string(series.max)},
                      {26, at(series.maxPos)},
                      {10, std::to_string(series.Mean())}});
    };
    const std::string rrRow = row("RR (ms)", rr);
    const std::string hrRow = row("HR (bpm)", hr);

    double noiseMs = 0, afMs = 0, flutterMs = 0;
    int afCount = 0, flutterCount = 0, blocks = 0;
    for (const SPlannedEpisode& episode : plan.episodes) {
        const double ms = (episode.end - episode.start) * 1000.0 / plan.rate;
        // Episodes of type AT_CUSTOM stand for noise here. The last branch takes a whole range of
        // types as AV blocks and so depends on their order in the enumeration.
        if (episode.type == AT_CUSTOM)
            noiseMs += ms;
        else if (episode.type == AT_AFIB)
            afMs += ms, ++afCount;
        else if (episode.type == AT_ATRIAL_FLUTTER)
            flutterMs += ms, ++flutterCount;
        else if (episode.type >= AT_AVB_1 && episode.type <= AT_AVB_3)
            ++blocks;
    }
    const double lengthMs = plan.seconds * 1000;
    // Analyzed time and noise are cut to whole seconds, whereas the fibrillation and flutter
    // totals below are rounded, so 50.5 s of fibrillation reads 00:00:51.
    const std::string noise = "Analyzed Data: " + HMS(static_cast<long>(rrSum / 1000)) +
                              ", Noise: " + HMS(static_cast<long>(noiseMs / 1000)) + " (" +
                              Printf("%.1f", noiseMs * 100 / lengthMs) + "%)";
    // A tab separates the left text from the right-hand column. The list fits plans that contain
    // fibrillation, flutter and AV blocks alike; the box words the fibrillation line differently
    // or leaves lines out when a rhythm is absent, as later tests show.
    std::vector<std::string> lines = {
        "Total QRS: " + std::to_string(totalQRS) + "\t" + header,
        noise + "\t" + rrRow,
        "\t" + hrRow,
        "Atrial Fibrillation: " + std::to_string(afCount) + ", total duration: " + HMS(std::lround(afMs / 1000)) +
            " (" + Printf("%.2f", afMs * 100 / lengthMs) + "%)",
        "Atrial Flutter: " + std::to_string(flutterCount) + ", total duration: " + HMS(std::lround(flutterMs / 1000)),
        "Atrioventricular Block: " + std::to_string(blocks),
        "",
        "VPB\tSVPB",
        "Total Number: " + std::to_string(pvc) + " (" + Printf("%.2f", pvc * 100.0 / totalQRS) +
            "%)\tTotal Number: " + std::to_string(svpb) + " (" + Printf("%.2f", svpb * 100.0 / totalQRS) + "%)",
    };
    return lines;
}

TEST(HolterCategoryTest, AnalysisBoxSummarisesBeatsRatesNoiseAndEpisodes) {
    const SReportPlan plan = MakeReportPlan();
    auto recording = MakeReportRecording(plan);
    CHolterCategory box(HC_ANALYSIS_DATA, 100, kReportEnglish);
    const std::vector<std::string> lines = box.Items(recording.get());
    const std::vector<std::string> expected = ExpectedAnalysisLines(plan);
    // The indices of both lists are used together below, so a missing line has to stop the test
    // here.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i;
    // The fixture exercises what it should: a noise rate, AF below the whole period, the 50.5 s AF rounding up.
    EXPECT_NE(lines[3].find("00:00:51"), std::string::npos);

    // The lines are kept: removing the episodes changes nothing until a new box is made.
    recording->GetAnnotationSet().DeleteAnnotations(CAnnotationID(AT_AFIB));
    EXPECT_EQ(box.Items(recording.get()), lines);
    EXPECT_EQ(CHolterCategory(HC_ANALYSIS_DATA, 100, kReportEnglish).Items(recording.get())[3],
              "Atrial Fibrillation: -");
}

TEST(HolterCategoryTest, BeatsWithoutHeartRatesGetThemForTheStatisticsOnly) {
    // A minute of beats 750 ms apart (80 bpm) and one of 600 ms (100 bpm), with no heart rate made yet.
    auto recording = std::make_unique<CBeatsOnlyRecording>(200);
    recording->SetStartTime(boost::posix_time::ptime(boost::gregorian::date(2026, 1, 2), hours(8)));
    recording->SetEndTime(recording->GetStartTime() + seconds(120));
    CECGAnnotationSet& set = recording->GetAnnotationSet();
    // The step depends on the time of the current beat: the one at 59.75 s still adds 0.75, which
    // puts the next at 60.5 s, and from there on the beats are 0.6 s apart. Multiplying by 200
    // turns seconds into samples.
    for (double t = 0.5; t < 120; t += t < 60 ? 0.75 : 0.6)
        set.AddAnnotationOfType(AT_BEAT_NORMAL)->SetStart(t * 200);
    const CRRStatistics stats = CHolterCategory::ComputeRRStats(recording.get());
    EXPECT_EQ(stats.MinHR, 80);
    EXPECT_EQ(stats.MaxHR, 100);
    EXPECT_GE(stats.MinHRPosition, 10 * 200) << "no rate before a whole window";
    // The rate reaches 100 only when the 10-second window holds nothing but the faster beats.
    // These begin after 60 s, so that cannot happen before 70 s.
    EXPECT_GE(stats.MaxHRPosition, 70 * 200);
    EXPECT_EQ(set.FindAnnotationOfType(AT_HR), nullptr) << "the rates are not left in the recording";
    EXPECT_EQ(set.FindAnnotationOfType(AT_RR_VALUE), nullptr);
}

// Beats holding their RR values packed, with heart rates packed too or not yet made (as an analysis or a session
// leaves them): the statistics and the RR trend read the values where they are, and leave them packed.
TEST(HolterCategoryTest, PackedBeatValuesAreReadWhereTheyAreAndStayPacked) {
    // A minute of beats 750 ms apart (80 bpm), then one of 600 ms (100 bpm).
    auto recording = std::make_unique<CBeatsOnlyRecording>(200);
    recording->SetStartTime(boost::posix_time::ptime(boost::gregorian::date(2026, 1, 2), hours(8)));
    recording->SetEndTime(recording->GetStartTime() + seconds(120));
    CECGAnnotationSet& set = recording->GetAnnotationSet();
    std::size_t beats = 0;
    for (double t = 0.5; t < 120; t += t < 60 ? 0.75 : 0.6, ++beats)
        set.AddAnnotationOfType(AT_BEAT_NORMAL)->SetStart(t * 200);
    Editing::ComputeRRAnnotations(&set, 200);
    // The first beat has no earlier one to measure from, hence one value fewer than beats.
    ASSERT_EQ(set.PackedBeatRRCount(), beats - 1) << "the fixture holds its RR values packed";
    // The pass without rates must come first: the heart rates made in the second pass stay in the
    // set, and with the order reversed the check of packedHR would fail.
    for (const bool rates : {false, true}) {
        SCOPED_TRACE(rates ? "heart rates packed" : "no heart rates");
        if (rates)
            Editing::ComputeHRAnnotations(&set, 200, false, 10);
        // Both counts are taken before the statistics run and compared again at the end of the
        // pass, which shows that no annotation was added, removed or unpacked.
        const std::size_t packedHR = set.PackedBeatHRCount(), size = set.Size();
        ASSERT_EQ(packedHR != 0, rates);
        const CRRStatistics stats = CHolterCategory::ComputeRRStats(recording.get());
        EXPECT_EQ(stats.MinRR, 600);
        EXPECT_EQ(stats.MaxRR, 750);
        EXPECT_EQ(stats.MinHR, 80);
        EXPECT_EQ(stats.MaxHR, 100);
        // The RR values by minute: 750 ms until the beat at 60.5 s (still 750 ms after the one before), 600 after.
        std::vector<RRTrendPoint> trend;
        // Bins of 60 s over a recording of 120 s give two points.
        ComputeRRTrend(recording.get(), 60, trend);
        ASSERT_EQ(trend.size(), 2u);
        EXPECT_EQ(trend[0].min, 750);
        EXPECT_EQ(trend[0].max, 750);
        EXPECT_EQ(trend[1].min, 600);
        EXPECT_EQ(trend[1].max, 750);
        EXPECT_EQ(set.PackedBeatRRCount(), beats - 1);
        EXPECT_EQ(set.PackedBeatHRCount(), packedHR) << "rates made for the statistics are gone, packed ones stay";
        EXPECT_EQ(set.Size(), size);
    }
}

TEST(HolterCategoryTest, RRStatisticsComeFromRRValuesAloneWhenThereAreNoBeats) {
    // RR values without beats: every non-zero value counts, zero becomes a gap, rates come from 10-second windows.
    auto recording = std::make_unique<CBeatsOnlyRecording>(250);
    recording->SetStartTime(boost::posix_time::ptime(boost::gregorian::date(2026, 1, 2), hours(8)));
    recording->SetEndTime(recording->GetStartTime() + seconds(60));
    CECGAnnotationSet& set = recording->GetAnnotationSet();
    std::vector<double> times, values, positions;
    double t = 0;
    for (int i = 0; i < 40; ++i) {
        // The values vary between 600 and 1099 ms, except for the zero at index 7. That gap still
        // moves the time on by 700 ms, so later values do not sit on top of it.
        const int rr = i == 7 ? 0 : 600 + (i * 37) % 500;
        t += (rr ? rr : 700) / 1000.0;
        CECGAnnotationPtr value = set.AddAnnotationOfType(AT_RR_VALUE);
        value->SetStart(t * 250);
        value->SetValue(std::to_string(rr));
        // Whole milliseconds, cut off and not rounded, as the time base for the 10000 ms window
        // below.
        times.push_back(std::trunc(t * 250 / 250 * 1000));
        values.push_back(rr);
        positions.push_back(t * 250);
    }
    const CRRStatistics stats = CHolterCategory::ComputeRRStats(recording.get());

    // Independently: the rate of each positive value over itself and the positive values that were at most 10 s
    // older than the value before it (a value leaves the window only once a later one is taken), from four values
    // on; the extremes are placed at the value whose window gives them, the first of equal ones.
    std::vector<int> rates;
    int minHR = 0, maxHR = 0;
    double minAt = 0, maxAt = 0;
    double previousTime = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] <= 0)
            continue;
        double sum = 0;
        int n = 0;
        // The age is measured from the previous positive value, not from value i. With i at 10.3
        // s, the previous value at 9.6 s and one at 0.2 s, the last is 9.4 s old by this measure
        // and still counts, although it lies 10.1 s before i.
        for (std::size_t j = 0; j <= i; ++j)
            if (values[j] > 0 && (j == i || previousTime - times[j] <= 10000))
                sum += values[j], ++n;
        // Updated before the check for four values, so the early values that give no rate still
        // move the window along.
        previousTime = times[i];
        if (n < 4)
            continue;
        // The rate comes from the mean interval in the window; a mean of 750 ms gives 80.
        const int rate = static_cast<int>(std::lround(60000 / (sum / n)));
        if (rates.empty() || rate < minHR)
            minHR = rate, minAt = positions[i];
        if (rates.empty() || rate > maxHR)
            maxHR = rate, maxAt = positions[i];
        rates.push_back(rate);
    }
    ASSERT_FALSE(rates.empty());
    double rateSum = 0;
    for (int r : rates)
        rateSum += r;
    EXPECT_EQ(stats.MinHR, minHR);
    EXPECT_EQ(stats.MaxHR, maxHR);
    EXPECT_EQ(stats.MinHRPosition, static_cast<int>(minAt));
    EXPECT_EQ(stats.MaxHRPosition, static_cast<int>(maxAt));
    // The mean is taken over the rates already rounded to whole numbers, not over the exact ones.
    EXPECT_NEAR(stats.MeanHR, rateSum / rates.size(), 1e-3);
    double rrSum = 0;
    int count = 0;
    for (double v : values)
        if (v != 0)
            rrSum += v, ++count;
    // The gap is left out of the sum and of the count, so the mean is over 39 of the 40 values.
    EXPECT_NEAR(stats.MeanRR, rrSum / count, 1e-3);
    EXPECT_DOUBLE_EQ(stats.RRSum, rrSum);
    // Zero is compared as 1e9, which keeps the gap from being picked as the smallest RR value.
    EXPECT_EQ(stats.MinRR, *std::min_element(values.begin(), values.end(), [](double a, double b) {
                  return (a == 0 ? 1e9 : a) < (b == 0 ? 1e9 : b);
              }));

    std::vector<int> short3;
    // Of the three values one is zero, so a window holds two at most and never the four that a
    // rate needs. Such entries are marked -1.
    ComputeWindowedHeartRates({0, 800, 1610}, {800, 0, 810}, short3, 10);
    EXPECT_EQ(short3, (std::vector<int>{-1, -1, -1}));
}

// An extreme that is set up from the first value has to take over that beat's position as well.
// Here the longest RR and the lowest rate both fall on beats[1], so a position left at its initial
// value would show.
TEST(HolterCategoryTest, AnExtremeOnTheFirstCountedBeatHasThatBeatsTime) {
    SReportPlan plan = MakeReportPlan(3);
    plan.episodes.clear();
    plan.beats[1].rr = 1500; // the first beat with an RR value is the longest and the slowest
    plan.beats[1].hr = 40;
    plan.beats[2].rr = 800;
    plan.beats[2].hr = 75;
    auto recording = MakeReportRecording(plan);
    const CRRStatistics stats = CHolterCategory::ComputeRRStats(recording.get());
    EXPECT_EQ(stats.MaxRR, 1500);
    EXPECT_EQ(stats.MaxRRPosition, static_cast<int>(plan.beats[1].position));
    EXPECT_EQ(stats.MinHRPosition, static_cast<int>(plan.beats[1].position));
    EXPECT_EQ(stats.MinRRPosition, static_cast<int>(plan.beats[2].position));
}

// With no stored values the statistics have to derive RR values and then heart rates, both as
// annotations. The final searches for either type must come back null.
TEST(HolterCategoryTest, StatisticsLeaveTheRecordingWithoutTheRRValuesTheyMade) {
    SReportPlan plan = MakeReportPlan(40);
    for (SPlannedBeat& beat : plan.beats)
        beat.rr = 0, beat.hr = 0; // no RR children: the statistics make them from the beat positions
    auto recording = MakeReportRecording(plan);
    const CRRStatistics stats = CHolterCategory::ComputeRRStats(recording.get());
    EXPECT_GT(stats.MeanRR, 0);
    EXPECT_GT(stats.MinHR, 0) << "heart rates made from those RR values";
    EXPECT_EQ(recording->GetAnnotationSet().FindAnnotationOfType(AT_RR_VALUE), nullptr);
    EXPECT_EQ(recording->GetAnnotationSet().FindAnnotationOfType(AT_HR), nullptr);
}

TEST(HolterCategoryTest, EmptyRecordingGivesBlankRowsAndTheAtrialFibrillationLine) {
    auto recording = std::make_unique<CBeatsOnlyRecording>(200);
    // One hour at 200 samples per second, given as a sample count because this recording gets
    // neither a start nor an end time.
    recording->SetSamplesPerLead(200 * 3600);
    const std::vector<std::string> lines =
        CHolterCategory(HC_ANALYSIS_DATA, 100, kReportEnglish).Items(recording.get());
    // The three table rows keep their tabs even without numbers. Fibrillation is the one rhythm
    // still named when it is absent; flutter, AV blocks and the ectopy lines disappear.
    EXPECT_EQ(lines, (std::vector<std::string>{" \t", "\t", "\t", "Atrial Fibrillation: -"}));
    // French names the rhythm in French.
    EXPECT_EQ(CHolterCategory(HC_ANALYSIS_DATA, 100, kReportFrench).Items(recording.get()).back(),
              "Fibrillation Auriculaire: -");
}

TEST(HolterCategoryTest, EpisodeLinesCoverPermanentFibrillationAndAVBlocks) {
    SReportPlan plan = MakeReportPlan(20);
    // The fibrillation runs from sample 0 to the last one, so it is reported as permanent instead
    // of with a count and a duration.
    plan.episodes = {{AT_AFIB, 0, plan.seconds * plan.rate, 0}, {AT_AVB2_TYPE1, 400, 500, 0}};
    auto recording = MakeReportRecording(plan);
    const CHolterCategory english(HC_CUSTOM, 10, kReportEnglish);
    EXPECT_EQ(english.GetAnnotDescriptionLine(recording.get(), AT_AFIB, true), "PERMANENT Atrial Fibrillation");
    // The question is for AT_AVB_1 but the recording holds only an AT_AVB2_TYPE1 episode, and it
    // is counted: one line covers the AV block types together.
    EXPECT_EQ(CHolterCategory(HC_CUSTOM, 10, kReportItalian).GetAnnotDescriptionLine(recording.get(), AT_AVB_1, false),
              "Blocco Atrioventricolare: 1");
    // The last argument decides about a rhythm that did not occur: false gives an empty text, true
    // gives the name with a dash.
    EXPECT_EQ(english.GetAnnotDescriptionLine(recording.get(), AT_VENTRICULAR_FLUTTER, false), "");
    EXPECT_EQ(english.GetAnnotDescriptionLine(recording.get(), AT_VENTRICULAR_FLUTTER, true), "Ventricular Flutter: -");
}

TEST(HolterCategoryTest, AFailureLeavesTheBoxEmptySoTheNextCallTriesAgain) {
    SReportPlan plan = MakeReportPlan(20);
    auto recording = MakeReportRecording(plan);
    // An episode with a start but no end has no duration, which makes the calculation of the
    // flutter line throw.
    recording->GetAnnotationSet().AddAnnotationOfType(AT_ATRIAL_FLUTTER)->SetStart(100); // no end
    CHolterCategory box(HC_ANALYSIS_DATA, 100, kReportEnglish);
    // A box returns its stored lines once it has some. Lines kept from this failed attempt would
    // come back in the next call, so the second result is compared with that of a fresh box.
    EXPECT_THROW(box.Items(recording.get()), std::exception);
    recording->GetAnnotationSet().DeleteAnnotations(CAnnotationID(AT_ATRIAL_FLUTTER));
    const std::vector<std::string> lines = box.Items(recording.get());
    EXPECT_EQ(lines, CHolterCategory(HC_ANALYSIS_DATA, 100, kReportEnglish).Items(recording.get()));
    EXPECT_EQ(lines.size(), 8u) << "three rows, AF, AV blocks, and the two ectopy lines after a blank";
}

TEST(HolterCategoryTest, DocumentBoxesShowTheirFieldsOrDefaults) {
    auto recording = MakeReportRecording(MakeReportPlan(10));
    const std::vector<std::string> subject = CHolterCategory(HC_SUBJECT_DATA, 30, kReportFrench).Items(recording.get());
    ASSERT_EQ(subject.size(), 5u);
    EXPECT_EQ(subject[0], "ID: ---");
    // The name has no fallback text, unlike the ID and the date of birth next to it.
    EXPECT_EQ(subject[1], "Nom: ");
    EXPECT_EQ(subject[2], "Date de Naissance: ---");
    const std::vector<std::string> study =
        CHolterCategory(HC_STUDY_VISIT_DATA, 40, kReportEnglish).Items(recording.get());
    ASSERT_EQ(study.size(), 6u);
    EXPECT_EQ(study[4], "Date & Time: 14-Mar-2026 22:00:00");
    // The plan is made a second time for its length, so MakeReportPlan has to give the same result
    // for the same argument. Seconds are turned into whole milliseconds before formatting.
    EXPECT_EQ(study[5],
              "Duration: " +
                  FormatTimeSpan(milliseconds(static_cast<long>(MakeReportPlan(10).seconds * 1000)), "%H:%M:%S"));
    const std::vector<std::string> machine =
        CHolterCategory(HC_MACHINE_DATA, 30, kReportItalian).Items(recording.get());
    EXPECT_EQ(machine, (std::vector<std::string>{"Dispositivo: ---", "ID Dispositivo: ---", "Software: ---",
                                                 "Produttore: ---"}));
    const std::vector<std::string> treatment = CHolterCategory(HC_TREATMENT, 30, kReportEnglish).Items(recording.get());
    EXPECT_EQ(treatment, (std::vector<std::string>{" ", "Referred by: "}));
    // Lines given by the caller are shown as they are.
    CHolterCategory given(HC_ANALYSIS_DATA, 100, kReportEnglish);
    given.AddItems({"one", "two"});
    EXPECT_EQ(given.Items(recording.get()), (std::vector<std::string>{"one", "two"}));
}

TEST(HolterCategoryTest, TimeTextsAndSpans) {
    auto recording = std::make_unique<CBeatsOnlyRecording>(200);
    const boost::posix_time::ptime midnight(boost::gregorian::date(2026, 5, 1));
    recording->SetStartTime(midnight);
    recording->SetEndTime(midnight + hours(48));
    // A recording of 48 hours needs the day in front: 30 hours after midnight is 06:00 on the
    // second day. Days count from 1.
    EXPECT_EQ(CHolterCategory::GetTimeString(recording.get(), midnight + hours(30)), "D2 06:00:00");
    // A fraction is written with six digits, and only when there is one; the whole second above
    // has none.
    EXPECT_EQ(CHolterCategory::GetTimeString(recording.get(), midnight + hours(3) + milliseconds(250)),
              "D1 03:00:00.250000");
    // At exactly 24 hours the day number is left out.
    recording->SetEndTime(midnight + hours(24));
    EXPECT_EQ(CHolterCategory::GetTimeString(recording.get(), midnight + hours(23)), "23:00:00");

    struct SCase {
        boost::posix_time::time_duration span;
        const char* format;
        const char* expected;
    };
    // With %D in the format, hours count within the day, so 51 hours become 2 days and 3 hours;
    // without it they run on to 100. Zero days drop the number, and in the "%Dd " form the letter
    // and blank behind it as well, while " days" stays. Minutes, seconds and %m are padded with
    // zeros, so 42 ms reads 042.
    const SCase cases[] = {
        {hours(51) + boost::posix_time::minutes(4) + seconds(5), "%Dd %H:%M:%S", "2d 03:04:05"},
        {hours(3) + boost::posix_time::minutes(4) + seconds(5), "%Dd %H:%M:%S", "03:04:05"},
        {hours(100), "%H:%M", "100:00"},
        {seconds(0), "%Dd %H:%M:%S", "00:00:00"},
        {seconds(7) + milliseconds(42), "%S.%m s", "07.042 s"},
        {hours(30), "%D days", "1 days"},
        {hours(3), "%D days", " days"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(FormatTimeSpan(c.span, c.format), c.expected) << c.format;
}

} // namespace
