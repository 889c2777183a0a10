// The HRV measures on small hand-made beat sequences: which intervals count, the standard formulas, the day and night
// periods, the bins, the table lines and the four annotations.

#include "analysis/hrv/HrvMeasures.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <cmath>

using namespace Velt;
using namespace Velt::Hrv;
namespace AS = Velt::AnnotationSpecification;
namespace pt = boost::posix_time;

namespace {

// A recording at 1000 Hz (one sample a millisecond) starting at midnight.
class CRecording : public CHolter {
public:
    explicit CRecording(int seconds = 3600, const char* start = "2024-01-15 00:00:00") : CHolter("TEST", "") {
        SetSampleRate(1000);
        SetResolution(5);
        SetNumberOfLeads(1);
        SetSamplesPerLead(seconds * 1000);
        SetStartTime(pt::time_from_string(start));
        SetEndTime(pt::time_from_string(start) + pt::seconds(seconds));
    }
    CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override {
        return CreateChunk(startSample, sampleCount);
    }
    // Beats of the given letters (N normal, V ventricular, A artefact, B bundle branch block), each rr ms after the
    // one before, with its RR value as a child.
    void Beats(const std::string& letters, const std::vector<int>& rr, double first = 1000) {
        double at = first;
        for (std::size_t i = 0; i < letters.size(); ++i) {
            const AS::ANNOTATION_TYPE type = letters[i] == 'V'   ? AS::AT_BEAT_PVC
                                             : letters[i] == 'A' ? AS::AT_BEAT_ARTEFACT
                                             : letters[i] == 'B' ? AS::AT_BEAT_BBB
                                                                 : AS::AT_BEAT_NORMAL;
            if (i > 0)
                at += rr[i];
            auto beat = std::make_shared<CECGAnnotation>(CAnnotationID(type));
            beat->SetStart(at);
            auto position = GetAnnotationSet().AddSiblingAnnotationTimeOrdered(beat);
            if (i > 0 || first > 1000)
                GetAnnotationSet()
                    .AddAnnotationOfType(AS::AT_RR_VALUE, position)
                    ->SetValue(std::to_string(rr[i]) + " ms");
        }
    }
    HRVParameters Whole() {
        return ComputeHRVParameters(GetAnnotationSet(), 1000, {SRange{GetAnnotationSet().BeginTop().node, nullptr}},
                                    false);
    }
};

} // namespace

TEST(HrvMeasuresTest, StandardTimeDomainMeasuresOfShortSequences) {
    struct SCase {
        const char* name;
        std::string letters;
        std::vector<int> rr; // the first entry is the first beat's interval from a beat before the recording
        HRVParameters expected;
    };
    const SCase cases[] = {
        {"one interval", "NN", {0, 800}, {1, 800, -1.0f, 0.0f, -1.0f}},
        {"two intervals", "NNN", {0, 800, 900}, {2, 850, 70.710678f, 50.0f, 100.0f}},
        {"three intervals", "NNNN", {0, 800, 900, 800}, {3, 833, 57.735027f, 66.666667f, 100.0f}},
        {"50 ms is not large", "NNN", {0, 800, 850}, {2, 825, 35.355339f, 0.0f, 50.0f}},
        {"51 ms is", "NNN", {0, 800, 851}, {2, 825, 36.062447f, 50.0f, 51.0f}},
        // The V and the N after it count nothing, and no difference reaches across them.
        {"N N V N N", "NNVNN", {0, 800, 500, 1100, 1000}, {2, 900, 141.421356f, 0.0f, -1.0f}},
        // Artefacts are passed over; bundle-branch-block beats count like normal ones.
        {"artefact and BBB", "NABN", {0, 0, 810, 830}, {2, 820, 14.142136f, 0.0f, 20.0f}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRecording recording;
        recording.Beats(c.letters, c.rr);
        const HRVParameters p = recording.Whole();
        EXPECT_EQ(p.nRR, c.expected.nRR);
        EXPECT_EQ(p.meanRR, c.expected.meanRR);
        EXPECT_NEAR(p.sdnn, c.expected.sdnn, 1e-4);
        EXPECT_NEAR(p.pnn50, c.expected.pnn50, 1e-4);
        EXPECT_NEAR(p.rmssd, c.expected.rmssd, 1e-4);
    }
}

TEST(HrvMeasuresTest, FirstIntervalOfARangeCountsAfterANormalBeatButStartsNoDifference) {
    CRecording recording;
    recording.Beats("NNNNN", {0, 800, 900, 800, 900});
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    auto second = set.BeginTop();
    ++second;
    const HRVParameters p = ComputeHRVParameters(set, 1000, {SRange{second.node, nullptr}}, false);
    EXPECT_EQ(p.nRR, 4);
    // Two ranges: the difference between the ranges is not taken.
    auto third = second;
    ++third;
    auto fourth = third;
    ++fourth;
    const HRVParameters split =
        ComputeHRVParameters(set, 1000, {SRange{second.node, second.node}, SRange{fourth.node, nullptr}}, false);
    EXPECT_EQ(split.nRR, 3);
    EXPECT_NEAR(split.rmssd, 100.0f, 1e-4); // 800 -> 900 only
}

TEST(HrvMeasuresTest, RRValuesAloneAreMeasured) {
    CRecording recording;
    for (int rr : {800, 900, 800}) {
        auto value = recording.GetAnnotationSet().AddAnnotationOfType(AS::AT_RR_VALUE);
        value->SetValue(std::to_string(rr) + " ms");
    }
    const HRVParameters p = recording.Whole();
    EXPECT_EQ(p.nRR, 3);
    EXPECT_EQ(p.meanRR, 833);
}

TEST(HrvMeasuresTest, AnnotationsOfTheWholeRecordingAreReplaced) {
    CRecording recording;
    recording.Beats("NNN", {0, 800, 900});
    UpdateHRVAnnotations(&recording);
    UpdateHRVAnnotations(&recording);
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    std::map<std::string, double> values;
    int count = 0;
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
        if ((*it)->GetMode() == AS::AM_NUMERIC) {
            values[(*it)->GetAnnotationID().GetLabel()] = (*it)->GetValue().GetNumber();
            EXPECT_EQ((*it)->GetValueUnit(), (*it)->GetAnnotationID().GetLabel() == "PNN50" ? "%" : "ms");
            ++count;
        }
    EXPECT_EQ(count, 4);
    EXPECT_DOUBLE_EQ(values["RRmean"], 850.0);
    EXPECT_DOUBLE_EQ(values["PNN50"], 50.0);
    EXPECT_NEAR(values["SDNN"], 70.71, 1e-4);
    EXPECT_DOUBLE_EQ(values["RMSSD"], 100.0);
}

TEST(HrvMeasuresTest, PeriodBoundsAreInclusiveAndNightsCrossMidnight) {
    CRecording recording(86400);
    // Beats at 05:59:59.999, 06:00:00.000, 06:00:00.001 and 20:00:00.000.
    for (double ms : {21599999.0, 21600000.0, 21600001.0, 72000000.0}) {
        auto beat = std::make_shared<CECGAnnotation>(CAnnotationID(AS::AT_BEAT_NORMAL));
        beat->SetStart(ms);
        recording.GetAnnotationSet().AddSiblingAnnotationTimeOrdered(beat);
    }
    const auto starts = [&](const std::vector<SRange>& ranges) {
        std::vector<std::pair<double, double>> out;
        for (const SRange& r : ranges)
            out.push_back({r.first->data->GetStart(), r.last->data->GetStart()});
        return out;
    };
    const CHRVOptions options;
    EXPECT_EQ(starts(GetPeriodRanges(recording, options.nightStart, options.nightEnd, 0)),
              (std::vector<std::pair<double, double>>{{21599999.0, 21600000.0}}));
    EXPECT_EQ(starts(GetPeriodRanges(recording, options.dayStart, options.dayEnd, 0)),
              (std::vector<std::pair<double, double>>{{72000000.0, 72000000.0}}));
    // Start equal to end: the whole day.
    EXPECT_EQ(GetPeriodRanges(recording, pt::hours(3), pt::hours(3), 0).size(), 1u);
    EXPECT_EQ(FormatTimeOfDay(pt::hours(8)), "08:00:00");
    EXPECT_EQ(FormatTimeOfDay(pt::hours(8) + pt::microseconds(1500)), "08:00:00.001500");
}

TEST(HrvMeasuresTest, TableLinesOfARecordingOfLessThanADay) {
    CRecording recording(900, "2024-01-15 07:55:00");
    // One beat a second for ten minutes, alternating 950 and 1050 ms; bins of 300 s.
    std::string letters(600, 'N');
    std::vector<int> rr(600);
    for (std::size_t i = 0; i < rr.size(); ++i)
        rr[i] = i % 2 ? 1050 : 950;
    recording.Beats(letters, rr, 1001);
    CHrvResults results;
    results.Compute(recording, CHRVOptions());
    const std::vector<std::string>& lines = results.Lines();
    // Three bins (the last beat lies just past 600 s), all days (from 08:00:00), all nights (none), the recording.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Time bin;nRR;RR Mean;PNN50;SDNN;RMSSD");
    EXPECT_EQ(lines[1].substr(0, 42), "2024/01/15 07:55:00 - 2024/01/15 08:00:00;");
    EXPECT_EQ(lines[3].substr(0, 41), "2024/01/15 08:05:00 - 2024/01/15 08:10:00");
    EXPECT_EQ(lines[4].substr(0, 30), "All Days: 08:00:00 - 20:00:00;");
    EXPECT_EQ(lines[5], "All Nights: 23:00:00 - 06:00:00;0;-1;-1.00;-1.00;-1.00");
    // The first beat has no normal beat before it: 599 intervals, 598 differences of 100 ms.
    EXPECT_EQ(lines[6], "Entire Recording;599;1000;99.83;50.04;100.00");
    EXPECT_EQ(results.PerDayDays().size(), 0u);
}

// The RR values of a day-by-day analysis, packed, give the measures their annotations give, and stay packed.
TEST(HrvMeasuresTest, PackedRRValuesAreMeasuredWithoutUnpacking) {
    // Intervals that follow each other, so that their differences count.
    const std::vector<SPackedRRValue> values = {{1000, 800}, {1800, 800}, {3500, 850}, {4500, 1000}, {5300, 800}};
    CRecording unpacked, packed;
    for (CRecording* recording : {&unpacked, &packed}) {
        // One value in the tree already, between the packed ones, and an episode they do not belong to.
        auto value = recording->GetAnnotationSet().AddAnnotationOfType(AS::AT_RR_VALUE);
        value->SetStart(2650);
        value->SetValue("850 ms");
        recording->GetAnnotationSet().AddAnnotationOfType(AS::AT_AFIB)->SetStart(1500);
        recording->GetAnnotationSet().SortByTime();
        recording->GetAnnotationSet().AddPackedRRValues(values);
    }
    unpacked.GetAnnotationSet().UnpackRRValues();
    for (CRecording* recording : {&unpacked, &packed}) {
        UpdateHRVAnnotations(recording);
        UpdateHRVAnnotations(recording);
    }
    EXPECT_EQ(packed.GetAnnotationSet().PackedRRValues().size(), values.size());
    auto lines = [](CECGAnnotationSet& set) {
        std::vector<std::string> found;
        for (auto it = set.begin(); it != set.end(); ++it)
            found.push_back(std::to_string(int((*it)->GetType())) + " " + std::to_string((*it)->GetStart()) + " " +
                            (*it)->GetAnnotationID().GetLabel() + " " + (*it)->GetValueText());
        return found;
    };
    const std::vector<std::string> expected = lines(unpacked.GetAnnotationSet());
    EXPECT_EQ(expected.size(), 11u); // six values, the episode, four measures
    EXPECT_EQ(lines(packed.GetAnnotationSet()), expected);
}

// Intervals that reach into an atrial fibrillation or flutter episode, its first and last beat included, are left out
// and break the successive differences: beats in the tree, RR values in the tree and RR values kept packed alike.
TEST(HrvMeasuresTest, IntervalsReachingIntoAtrialFibrillationAreLeftOut) {
    // The episode runs from the beat at 3600 to the one at 4500: the intervals ending at 1900 (900) and 2700 (800)
    // lie before it, the one ending at 6200 (900) after it; those ending at 3600, 4500 and 5300 touch it.
    const std::vector<int> rr = {0, 900, 800, 900, 900, 800, 900};
    const std::vector<SPackedRRValue> packed = {{1900, 900}, {2700, 800}, {3600, 900},
                                                {4500, 900}, {5300, 800}, {6200, 900}};
    for (const AS::ANNOTATION_TYPE episode : {AS::AT_AFIB, AS::AT_ATRIAL_FLUTTER}) {
        for (const char* kind : {"beats", "values", "packed"}) {
            SCOPED_TRACE(std::string(kind) + " " + std::to_string(int(episode)));
            CRecording recording;
            CECGAnnotationSet& set = recording.GetAnnotationSet();
            const auto add = [&] {
                auto af = set.AddAnnotationOfType(episode);
                af->SetStart(3600);
                af->SetEnd(4500);
            };
            if (std::string(kind) == "beats") {
                recording.Beats("NNNNNNN", rr);
                add();
                set.SortByTime();
            } else {
                add();
                if (std::string(kind) == "values") {
                    for (const SPackedRRValue& v : packed) {
                        auto value = set.AddAnnotationOfType(AS::AT_RR_VALUE);
                        value->SetStart(v.start);
                        value->SetValue(std::to_string(v.milliseconds) + " ms");
                    }
                    set.SortByTime();
                } else {
                    set.AddPackedRRValues(packed);
                }
            }
            UpdateHRVAnnotations(&recording);
            std::map<std::string, double> values;
            for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
                if ((*it)->GetMode() == AS::AM_NUMERIC)
                    values[(*it)->GetAnnotationID().GetLabel()] = (*it)->GetValue().GetNumber();
            EXPECT_NEAR(values["RRmean"], 866.67, 0.005);
            EXPECT_NEAR(values["SDNN"], 57.74, 0.005);
            EXPECT_DOUBLE_EQ(values["RMSSD"], 100.0); // 900 after 800 only: the one after the episode has none
            CHrvResults results;
            results.Compute(recording, CHRVOptions());
            EXPECT_EQ(results.Entire().nRR, 3);
            EXPECT_EQ(results.Entire().meanRR, 866);
        }
    }
}

// RR values without beats, as the day-by-day analysis keeps them: after a gap (the beats between in noise, given no
// interval) the next value is not adjacent to the one before, so no successive difference reaches across the gap.
TEST(HrvMeasuresTest, RRValuesAfterAGapStartANewSequenceOfDifferences) {
    struct SCase {
        const char* name;
        std::vector<SPackedRRValue> values; // end (ms at 1000 Hz) and interval
        int nRR;
        float pnn50, rmssd;
    };
    const SCase cases[] = {
        // 800, 800 | 900, 900: the differences 0 and 0; the 100 across the gap is none.
        {"gap", {{1800, 800}, {2600, 800}, {5000, 900}, {5900, 900}}, 4, 0.0f, 0.0f},
        // Adjacent within the rounding of the values (the third begins 1 ms after the second ends): 0, 0 and 100.
        {"no gap", {{1800, 800}, {2600, 800}, {3401, 800}, {4301, 900}}, 4, 25.0f, 57.735027f},
    };
    for (const SCase& c : cases) {
        for (const bool packed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (packed ? " packed" : " in the tree"));
            CRecording recording;
            CECGAnnotationSet& set = recording.GetAnnotationSet();
            if (packed) {
                set.AddPackedRRValues(c.values);
            } else {
                for (const SPackedRRValue& v : c.values) {
                    auto value = set.AddAnnotationOfType(AS::AT_RR_VALUE);
                    value->SetStart(v.start);
                    value->SetValue(std::to_string(v.milliseconds) + " ms");
                }
            }
            UpdateHRVAnnotations(&recording);
            std::map<std::string, double> values;
            for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
                if ((*it)->GetMode() == AS::AM_NUMERIC)
                    values[(*it)->GetAnnotationID().GetLabel()] = (*it)->GetValue().GetNumber();
            EXPECT_NEAR(values["PNN50"], c.pnn50, 0.005);
            EXPECT_NEAR(values["RMSSD"], c.rmssd, 0.005);
            CHrvResults results;
            results.Compute(recording, CHRVOptions());
            EXPECT_EQ(results.Entire().nRR, c.nRR);
            EXPECT_NEAR(results.Entire().pnn50, c.pnn50, 1e-4);
            EXPECT_NEAR(results.Entire().rmssd, c.rmssd, 1e-3);
        }
    }
}
