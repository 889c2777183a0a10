// The trends page's series and points without a window: the per-beat series of a recording, the sliding RR
// average and the points of a table of trend choices, each compared with the same values worked out here step by
// step from the beats the test made.

#include "modules/trends/TrendSeries.h"

#include "model/AnnotationTypes.h"
#include "tests/support/BeatsOnlyRecording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace Velt;
using namespace Velt::Trends;
using namespace Velt::AnnotationSpecification;

namespace {

constexpr unsigned kRate = 200;

// One beat as the test made it.
struct SMadeBeat {
    int type;
    double sample;
    int rr; // -1: no RR child
    int hr; // -1: no heart-rate child
};

class TrendSeriesTest : public ::testing::Test {
protected:
    // About 400 beats of mixed types over seven minutes: artefacts, beats without RR, RR from 350 to 1300 ms.
    void SetUp() override {
        std::mt19937 random(47);
        const int types[] = {AT_BEAT_NORMAL, AT_BEAT_NORMAL,  AT_BEAT_NORMAL,   AT_BEAT_PVC, AT_BEAT_SPRVNT,
                             AT_BEAT_BBB,    AT_BEAT_UNKNOWN, AT_BEAT_ARTEFACT, AT_BEAT_PACE};
        double sample = 100;
        for (int i = 0; i < 400; ++i) {
            SMadeBeat beat{types[random() % std::size(types)], sample, int(350 + random() % 950), 0};
            beat.hr = int(std::lround(60000.0 / beat.rr));
            if (i == 0 || random() % 23 == 0)
                beat.rr = -1; // the first beat and a few others have no RR
            if (random() % 31 == 0)
                beat.hr = -1;
            m_Made.push_back(beat);
            sample += (beat.rr > 0 ? beat.rr : 700) * kRate / 1000.0 + (random() % 3) * 0.5;
        }
        CECGAnnotationSet& set = m_Recording.GetAnnotationSet();
        for (const SMadeBeat& beat : m_Made) {
            CECGAnnotationPtr annotation = set.AddAnnotationOfType(ANNOTATION_TYPE(beat.type));
            annotation->SetStart(beat.sample);
            if (beat.rr >= 0)
                set.AddAnnotationOfTypeUnder(AT_RR_VALUE, annotation)->SetValue(std::to_string(beat.rr) + " ms");
            if (beat.hr >= 0)
                set.AddAnnotationOfTypeUnder(AT_HR, annotation)->SetValue(std::to_string(beat.hr) + " bpm");
        }
        // A rhythm episode among the beats is not a beat.
        set.AddAnnotationOfType(AT_BRADY)->SetStart(500);
        CollectBeatSeries(m_Recording, m_Series);
        for (const SMadeBeat& beat : m_Made)
            if (beat.type != AT_BEAT_ARTEFACT)
                m_Taken.push_back(beat);
    }

    Testing::CBeatsOnlyRecording m_Recording{kRate};
    std::vector<SMadeBeat> m_Made;
    std::vector<SMadeBeat> m_Taken; // the beats the series should hold, artefacts left out
    SBeatSeries m_Series;
};

int TimeMs(const SMadeBeat& beat) {
    return int(std::lround(beat.sample / kRate * 1000.0));
}

} // namespace

TEST_F(TrendSeriesTest, SeriesHoldEveryBeatButArtefactsWithTheirValuesAndLabelPairs) {
    ASSERT_EQ(m_Series.beats.size(), m_Taken.size());
    for (std::size_t i = 0; i < m_Taken.size(); ++i) {
        const SMadeBeat& beat = m_Taken[i];
        EXPECT_EQ(m_Series.beats[i]->data->GetStart(), beat.sample) << i;
        EXPECT_EQ(m_Series.times[i], TimeMs(beat)) << i;
        EXPECT_EQ(m_Series.rr[i], beat.rr) << i;
        EXPECT_EQ(m_Series.hr[i], beat.hr) << i;
        const std::pair<int, int> pair = i == 0 || beat.rr == -1 ? std::make_pair(kNoPairType, kNoPairType)
                                                                 : std::make_pair(m_Taken[i - 1].type, beat.type);
        EXPECT_EQ(m_Series.LabelPair(i), pair) << i;
    }
}

TEST_F(TrendSeriesTest, AverageRRSlidesOverTheValuesWithinTheWindow) {
    for (int seconds : {1, 5, 60}) {
        ComputeRRAverage(m_Series, seconds);
        ASSERT_EQ(m_Series.averageRR.size(), m_Taken.size());
        // The window written out: the beats with RR, the index of the oldest one still in the window.
        std::vector<std::size_t> valued;
        std::size_t first = 0;
        for (std::size_t i = 0; i < m_Taken.size(); ++i) {
            if (m_Taken[i].rr < 0) {
                EXPECT_EQ(m_Series.averageRR[i], -1) << i;
                continue;
            }
            valued.push_back(i);
            long long sum = 0;
            for (std::size_t k = first; k < valued.size(); ++k)
                sum += m_Taken[valued[k]].rr;
            EXPECT_EQ(m_Series.averageRR[i], int(sum / static_cast<long long>(valued.size() - first)))
                << seconds << " s, beat " << i;
            if (TimeMs(m_Taken[i]) - TimeMs(m_Taken[valued[first]]) > seconds * 1000 && first + 1 < valued.size())
                ++first;
        }
    }
}

TEST_F(TrendSeriesTest, AverageOfASteadyRhythmIsItsRR) {
    for (int& rr : m_Series.rr)
        rr = rr < 0 ? rr : 800;
    ComputeRRAverage(m_Series, 10);
    for (std::size_t i = 0; i < m_Series.rr.size(); ++i)
        EXPECT_EQ(m_Series.averageRR[i], m_Series.rr[i] < 0 ? -1 : 800);
}

// One trend choice and what it should give, worked out beat by beat from the made beats.
struct STrendCase {
    const char* x;
    const char* y;
    int lag;
    int filter;
    int pairBeat;
};

TEST_F(TrendSeriesTest, PointsOfEachTrendChoiceMatchTheBeatsTheyComeFrom) {
    const STrendCase cases[] = {
        {"Time", "RR", 0, kAllLabels, 2},
        {"Time", "HR", 0, kAllLabels, 2},
        {"Time", "DRR", -1, kAllLabels, 2},
        {"Time", "DRR2", -2, kAllLabels, 2},
        {"RR", "RR", 1, kAllLabels, 2},
        {"RR", "RR", 2, 0, 2},
        {"RR", "RR", -3, kAllLabels, 2},
        {"Time", "RR", 0, 5, 1},
        {"Time", "RR", 0, 5, 2},
        {"Time", "HR", 0, -3, 2},
        {"RR", "DRR", -1, 8, 2},
        {"HR", "HR", 1, 15, 1},
        {"Time", "RR", 0, 21, 1},
        {"HR", "DRR2", -2, 13, 2},
    };
    ComputeRRAverage(m_Series, 30);
    const std::vector<int>& average = m_Series.averageRR;
    const int n = int(m_Taken.size());
    const auto matches = [&](int code, int i) {
        // Written out from the filter texts: "Only A-B", "Only *-B", "Only A-*", "Not V".
        if (code == kAllLabels)
            return true;
        if (i == 0 || m_Taken[std::size_t(i)].rr == -1)
            return false;
        const int first = m_Taken[std::size_t(i - 1)].type, second = m_Taken[std::size_t(i)].type;
        for (const SLabelFilter& filter : LabelFilterCatalogue())
            if (filter.code == code) {
                const std::string text = filter.text;
                if (text == "Not V")
                    return second != AT_BEAT_PVC;
                const auto letter = [](char c) {
                    switch (c) {
                    case 'N':
                        return int(AT_BEAT_NORMAL);
                    case 'V':
                        return int(AT_BEAT_PVC);
                    case 'S':
                        return int(AT_BEAT_SPRVNT);
                    case 'B':
                        return int(AT_BEAT_BBB);
                    case 'U':
                        return int(AT_BEAT_UNKNOWN);
                    default:
                        return -1; // '*'
                    }
                };
                const int a = letter(text[5]), b = letter(text[7]);
                return (a < 0 || a == first) && (b < 0 || b == second);
            }
        return false;
    };
    for (const STrendCase& c : cases) {
        const std::string name = std::string(c.x) + " / " + c.y + " lag " + std::to_string(c.lag) + " filter " +
                                 std::to_string(c.filter) + " beat " + std::to_string(c.pairBeat);
        STrendChoice choice;
        choice.x = c.x, choice.y = c.y, choice.lag = c.lag, choice.labelFilter = c.filter, choice.pairBeat = c.pairBeat;
        choice.average = std::string(c.x) == "Time";
        STrendPoints points;
        ComputeBeatPoints(m_Series, choice, points);

        std::vector<int> xs, averages;
        std::vector<float> ys;
        std::vector<double> starts;
        for (int i = 0; i < n; ++i) {
            if (i + c.lag < 0 || i + c.lag >= n || !matches(c.filter, i))
                continue;
            const int k = c.filter >= 0 && c.pairBeat == 1 ? i - 1 : i;
            if (k < 0 || k + c.lag < 0)
                continue;
            const SMadeBeat& beat = m_Taken[std::size_t(k)];
            const int x = std::string(c.x) == "Time" ? TimeMs(beat) : std::string(c.x) == "RR" ? beat.rr : beat.hr;
            float y = -1;
            if (std::string(c.y) == "RR")
                y = float(m_Taken[std::size_t(k + c.lag)].rr);
            else if (std::string(c.y) == "HR")
                y = float(beat.hr);
            else if (beat.rr >= 0 && m_Taken[std::size_t(k + c.lag)].rr > 0)
                y = float(beat.rr) / float(m_Taken[std::size_t(k + c.lag)].rr);
            if (x < 0 || y < 0)
                continue;
            xs.push_back(x);
            ys.push_back(y);
            starts.push_back(beat.sample);
            int a = average[std::size_t(k)];
            if (std::string(c.y) == "HR")
                a = a > 0 ? int(std::lround(60000.0 / a)) : -1;
            averages.push_back(a);
        }
        ASSERT_GT(xs.size(), 5u) << name;
        // The points are the beats' indices; their values are read from the series as the graph reads them.
        const CBeatPointValues values(m_Series, choice);
        std::vector<int> pointX, pointAverage;
        std::vector<float> pointY;
        ASSERT_EQ(points.beats.size(), starts.size()) << name;
        for (std::size_t p = 0; p < starts.size(); ++p) {
            const std::size_t k = points.beats[p];
            int x = 0;
            float y = 0;
            EXPECT_TRUE(values.Read(k, x, y)) << name;
            pointX.push_back(x);
            pointY.push_back(y);
            pointAverage.push_back(values.Average(k));
            EXPECT_EQ(values.Beat(k)->data->GetStart(), starts[p]) << name;
            const int type = values.Beat(k)->data->GetType();
            EXPECT_STREQ(values.Layout(k), type == AT_BEAT_NORMAL || type == AT_BEAT_SPRVNT ? "GOOD" : "BAD");
        }
        EXPECT_EQ(pointX, xs) << name;
        EXPECT_EQ(pointY, ys) << name;
        EXPECT_EQ(values.HasAverage(), choice.average) << name;
        if (choice.average)
            EXPECT_EQ(pointAverage, averages) << name;
        else
            EXPECT_EQ(pointAverage, std::vector<int>(starts.size(), -1)) << name;
    }
}

TEST(TrendLabelFilterTest, FiltersMatchTheirPairsAndNothingAfterAMissingRR) {
    struct SCase {
        int code, first, second;
        bool matches;
    } cases[] = {
        {kAllLabels, kNoPairType, kNoPairType, true}, {0, AT_BEAT_NORMAL, AT_BEAT_NORMAL, true},
        {0, AT_BEAT_NORMAL, AT_BEAT_PVC, false},      {5, AT_BEAT_NORMAL, AT_BEAT_PVC, true},
        {6, AT_BEAT_PVC, AT_BEAT_NORMAL, true},       {8, AT_BEAT_PVC, AT_BEAT_NORMAL, true},
        {9, AT_BEAT_PVC, AT_BEAT_NORMAL, false},      {-3, AT_BEAT_PVC, AT_BEAT_NORMAL, true},
        {-3, AT_BEAT_NORMAL, AT_BEAT_PVC, false},     {-3, kNoPairType, AT_BEAT_NORMAL, false},
        {16, AT_BEAT_SPRVNT, AT_BEAT_UNKNOWN, true},  {7, AT_BEAT_NORMAL, AT_BEAT_NORMAL, false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(MatchesLabelFilter(c.code, c.first, c.second), c.matches)
            << c.code << " " << c.first << "-" << c.second;
    EXPECT_EQ(PairLetters(5), std::make_pair(std::string("N"), std::string("V")));
    EXPECT_EQ(PairLetters(20), std::make_pair(std::string("B"), std::string("N")));
    EXPECT_FALSE(PairLetters(8).has_value());
    EXPECT_FALSE(PairLetters(kAllLabels).has_value());
}

TEST(TrendQuantityTest, MeasureKeysUnitsAndDefaultLimits) {
    EXPECT_EQ(MeasureLimitsKey("ST Elev. Qon+100 (Fam)"), "ST Ele");
    EXPECT_EQ(MeasureLimitsKey("ST Max Elev. (Fam)"), "ST Ele");
    EXPECT_EQ(MeasureLimitsKey("QT (Fam)"), "QT");
    EXPECT_EQ(YUnit("RR"), "[ms]");
    EXPECT_EQ(YUnit("HR"), "[bpm]");
    EXPECT_EQ(YUnit("DRR"), "");
    EXPECT_EQ(DefaultMeasureLimits("ST Slope"), std::make_pair(0.f, 5.f));
    EXPECT_EQ(DefaultMeasureLimits("ST Area"), std::make_pair(-2000.f, 2000.f));
    EXPECT_EQ(DefaultMeasureLimits("T Area"), std::make_pair(10000.f, 50000.f));
    EXPECT_EQ(DefaultMeasureLimits("T SymArea"), std::make_pair(20.f, 100.f));
    EXPECT_EQ(DefaultMeasureLimits("ST Elev. Qon+100"), std::make_pair(-200.f, 200.f));
    const auto qt = DefaultMeasureLimits("QT");
    EXPECT_GE(qt.first, 0.f);
    EXPECT_GT(qt.second, qt.first);
    EXPECT_EQ(DefaultMeasureLimits("QTcF"), qt); // corrected QT counts as QT
    EXPECT_EQ(MeasureIdOf("QT (Fam)", {"QT"}).GetMode(), AM_NUMERIC);
    EXPECT_EQ(MeasureIdOf("RR (Fam)", {"QT"}).GetMode(), AM_UNKNOWN);
    EXPECT_EQ(MeasureIdOf("HR", {"QT"}).GetMode(), AM_UNKNOWN);
}
