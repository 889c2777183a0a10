// The rhythms page's data without windows: the trend's windowed mean and spreads against an independent
// computation (gaps, ectopic beats, multiday RR annotations), the entries collected from a recording's tree, the
// categories and the bars of their episodes, and the option file with its two elements of one name.

#include "modules/rhythmlist/RhythmData.h"
#include "model/AnnotationTypes.h"
#include "model/ECGAnnotationSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

using namespace Velt;
using namespace Velt::RhythmList;
namespace AS = Velt::AnnotationSpecification;

namespace {

struct SOracle {
    std::vector<int> mean;
    std::vector<double> rrSpread, hrSpread;
};

// The same windows, with every statistic recomputed from the window's members: the mean of the valid values, and
// the sample standard deviations (two passes) of the normal-to-normal intervals and rates.
SOracle Oracle(const std::vector<std::uint32_t>& time, const std::vector<int>& rr, const std::vector<bool>& ectopic,
               int w) {
    const std::size_t n = time.size();
    SOracle o{std::vector<int>(n, -1), std::vector<double>(n, -1), std::vector<double>(n, -1)};
    auto valid = [&](std::size_t i) { return rr[i] >= 1 && rr[i] <= 5000; };
    auto isEctopic = [&](std::size_t i) { return i < ectopic.size() && ectopic[i]; };
    auto normal = [&](std::size_t i) { return valid(i) && !isEctopic(i) && (i == 0 || !isEctopic(i - 1)); };
    std::size_t s = 0, start = 0; // start: the first index the window's values were taken from
    long c = -1;
    auto members = [&](std::size_t i, bool nnOnly) {
        std::vector<double> v;
        for (std::size_t j = std::max(s, start); j < i; ++j)
            if (nnOnly ? normal(j) : valid(j))
                v.push_back(rr[j]);
        return v;
    };
    auto stdev = [](const std::vector<double>& v) {
        double m = 0;
        for (double x : v)
            m += x;
        m /= double(v.size());
        double q = 0;
        for (double x : v)
            q += (x - m) * (x - m);
        return std::sqrt(q / double(v.size() - 1));
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (time[i] - time[s] >= std::uint32_t(w) * 1000u || i == n - 1) {
            if (c < 0)
                c = long(i - (i - s) / 2);
            const std::vector<double> values = members(i, false);
            double seconds = 0;
            for (double v : values)
                seconds += v / 1000;
            if (seconds < w / 2.0) {
                s = start = i;
            } else {
                long long total = 0;
                for (double v : values)
                    total += (long long)v;
                o.mean[std::size_t(c)] = int(total / (long long)values.size());
                std::vector<double> nn = members(i, true), hr;
                for (double v : nn)
                    hr.push_back(60000.0 / v);
                if (nn.size() > 1) {
                    o.rrSpread[std::size_t(c)] = stdev(nn);
                    o.hrSpread[std::size_t(c)] = stdev(hr);
                }
                while (!members(i, false).empty() && s + 1 < n && (time[i] - time[s + 1]) / 1000 >= std::uint32_t(w))
                    ++s;
            }
        }
        if (c >= 0)
            ++c;
    }
    return o;
}

void ExpectSameTrend(STrendSeries series, int w, const char* what) {
    ComputeTrend(series, w);
    const SOracle o = Oracle(series.times, series.rr, series.ectopic, w);
    ASSERT_EQ(series.meanRR.size(), o.mean.size());
    int placed = 0;
    for (std::size_t i = 0; i < o.mean.size(); ++i) {
        EXPECT_EQ(series.meanRR[i], o.mean[i]) << what << " entry " << i;
        EXPECT_NEAR(series.rrSpread[i], o.rrSpread[i], 1e-6) << what << " entry " << i;
        EXPECT_NEAR(series.hrSpread[i], o.hrSpread[i], 1e-6) << what << " entry " << i;
        placed += series.meanRR[i] != -1;
    }
    EXPECT_GT(placed, 10) << what;
}

// A generated rhythm: beats every rr ms with some ectopic beats, a gap without beats and a few invalid intervals.
STrendSeries Generated(std::uint32_t seed, int beats, std::uint32_t gapAt, std::uint32_t gapMs) {
    STrendSeries series;
    std::mt19937 random(seed);
    std::normal_distribution<double> rrs(850, 90);
    std::uint32_t t = 0;
    for (int i = 0; i < beats; ++i) {
        const bool ectopic = random() % 17 == 0;
        int rr = ectopic ? 480 : int(rrs(random));
        if (std::uint32_t(i) == gapAt)
            rr = int(gapMs);
        t += std::uint32_t(rr);
        series.times.push_back(t);
        series.rr.push_back(random() % 97 == 0 ? -1 : (random() % 211 == 0 ? 6000 : rr));
        series.ectopic.push_back(ectopic);
    }
    series.times.push_back(t + 1000);
    series.rr.push_back(-1);
    return series;
}

CECGAnnotationPtr Add(CECGAnnotationSet& set, AS::ANNOTATION_TYPE type, double start, double end = NAN) {
    CECGAnnotationPtr a = set.AddAnnotationOfType(type);
    a->SetStart(start);
    if (!std::isnan(end))
        a->SetEnd(end);
    return a;
}

} // namespace

TEST(RhythmTrendTest, MeanAndSpreadsEqualAnIndependentSlidingWindow) {
    ExpectSameTrend(Generated(3, 2000, 900, 200000), 60, "gap of 200 s, window 60 s");
    ExpectSameTrend(Generated(4, 3000, 100, 4000), 30, "window 30 s");
    ExpectSameTrend(Generated(5, 1500, 700, 1000), 5, "window 5 s");
    // Multiday entries: no ectopic flags, every interval normal-to-normal.
    STrendSeries multiday = Generated(6, 2500, 10, 900);
    multiday.ectopic.assign(multiday.ectopic.size(), false);
    ExpectSameTrend(multiday, 120, "multiday");
}

TEST(RhythmTrendTest, SmallCasesShowTheRules) {
    // Beats every 1000 ms for 10 s with a window of 4 s: the mean lies at the centre, a single normal interval
    // gives no spread, a ventricular beat leaves its interval and the next one out of the spreads only.
    STrendSeries series;
    for (int i = 1; i <= 10; ++i) {
        series.times.push_back(std::uint32_t(i * 1000));
        series.rr.push_back(i == 5 ? 600 : 1000);
        series.ectopic.push_back(i == 5);
    }
    series.times.push_back(11000);
    series.rr.push_back(-1);
    ComputeTrend(series, 4);
    const SOracle o = Oracle(series.times, series.rr, series.ectopic, 4);
    EXPECT_EQ(series.meanRR, o.mean);
    EXPECT_EQ(series.meanRR[0], -1);
    EXPECT_EQ(series.meanRR[2], 1000);
    // The window holding the ventricular beat averages it in.
    EXPECT_EQ(series.meanRR[4], (4 * 1000 + 600) / 5);
    EXPECT_DOUBLE_EQ(series.rrSpread[2], 0.0);
}

TEST(RhythmTrendTest, EntriesComeFromTheBeatsOrFromTheRRAnnotations) {
    CECGAnnotationSet set;
    auto beat = [&](AS::ANNOTATION_TYPE type, double at, int rr) {
        CECGAnnotationPtr b = Add(set, type, at);
        if (rr > 0) {
            CECGAnnotationPtr value = set.AddAnnotationOfTypeUnder(AS::AT_RR_VALUE, b);
            value->SetValue(std::to_string(rr) + " ms");
            value->SetStart(at);
        }
        return b;
    };
    beat(AS::AT_BEAT_NORMAL, 200, 800);
    beat(AS::AT_BEAT_PVC, 300, 500);
    beat(AS::AT_BEAT_ARTEFACT, 350, 250);
    beat(AS::AT_BEAT_SPRVNT, 500, -1);
    CECGAnnotationPtr unconfirmed = set.AddAnnotation(CAnnotationID(AS::AM_UNCONFIRMED_BEAT, "U"));
    unconfirmed->SetStart(700);
    Add(set, AS::AT_SV_RUN, 400, 600);
    STrendSeries series;
    CollectTrendEntries(set, 200, 10000, false, series);
    EXPECT_EQ(series.times, (std::vector<std::uint32_t>{1000, 1500, 2500, 3500, 10000}));
    EXPECT_EQ(series.rr, (std::vector<int>{800, 500, -1, -1, -1}));
    EXPECT_EQ(series.ectopic, (std::vector<bool>{false, true, true, false}));
    ASSERT_EQ(series.rhythms.size(), 1u);
    EXPECT_EQ((*series.rhythms[0])->GetType(), AS::AT_SV_RUN);

    // After a multiday analysis only the RR annotations count, all of them normal.
    CollectTrendEntries(set, 200, 10000, true, series);
    EXPECT_EQ(series.rr, (std::vector<int>{800, 500, 250, -1}));
    EXPECT_EQ(series.ectopic, (std::vector<bool>{false, false, false}));

    // The values such an analysis keeps packed count where unpacking puts them, among those of the tree and the
    // episodes, and stay packed.
    set.AddPackedRRValues({{100, 900}, {400, 700}, {400, 710}, {900, 650}});
    CECGAnnotationSet unpacked(set);
    unpacked.UnpackRRValues();
    STrendSeries expected;
    CollectTrendEntries(unpacked, 200, 10000, true, expected);
    ASSERT_EQ(expected.rr, (std::vector<int>{900, 800, 500, 250, 700, 710, 650, -1}));
    CollectTrendEntries(set, 200, 10000, true, series);
    EXPECT_EQ(series.times, expected.times);
    EXPECT_EQ(series.rr, expected.rr);
    EXPECT_EQ(series.ectopic, expected.ectopic);
    ASSERT_EQ(series.rhythms.size(), 1u);
    EXPECT_EQ((*series.rhythms[0])->GetType(), AS::AT_SV_RUN);
    EXPECT_EQ(set.PackedRRValues().size(), 4u);
}

TEST(RhythmCategoriesTest, CategoriesTakeTheirTypesAndNeverTheSTEpisodes) {
    struct SCase {
        int category, type;
        bool in;
    };
    const SCase cases[] = {{RC_V_RHYTHMS, 95, true}, {RC_V_RHYTHMS, 87, false}, {RC_V_SV_RHYTHMS, 87, true},
                           {RC_ALL, 98, false},      {RC_ALL, 99, false},       {RC_ALL, 103, true},
                           {RC_ALL, 72, false},      {RC_ATA, 91, true},        {RC_AVB, 101, true},
                           {RC_VFIB, 106, true},     {RC_PAUSE, 83, false},     {RC_ISOLATED_V, 93, true}};
    for (const SCase& c : cases)
        EXPECT_EQ(IsInCategory(c.category, c.type), c.in) << c.category << " " << c.type;
    EXPECT_EQ(CategoryOrder(false).size(), 21u);
    EXPECT_EQ(CategoryOrder(true), (std::vector<int>{8, 15, 6, 7, 20, 21, 14}));
    EXPECT_EQ(CategoryNames().at(CategoryOrder(false).back()), "ALL");
    EXPECT_EQ(CategoryColor(92), 0x0A0ADCu); // RGB(220, 10, 10)
    EXPECT_EQ(CategoryColor(101), 0u);
    EXPECT_EQ(CategoryAxisLabel(RC_BRADYCARDIA), "RR mean [ms]");
    EXPECT_EQ(SecondaryAxisMinimum(RC_ISOLATED_S, 1000), 5);
    EXPECT_EQ(SecondaryAxisMinimum(RC_PAUSE, 7), 7);
    EXPECT_EQ(SecondaryAxisMinimum(RC_V_COUPLETS, 3), 10);
}

TEST(RhythmBarsTest, BarsTakeTheirHeightsByCategory) {
    CECGAnnotationSet set;
    CECGAnnotationPtr run = Add(set, AS::AT_SV_RUN, 200, 600);
    CECGAnnotationPtr counted = Add(set, AS::AT_SV_RUN, 1000, 2000);
    set.AddAnnotationOfTypeUnder(AS::AT_NR_OF_BEATS, counted)->SetValue("7");
    Add(set, AS::AT_SINGLE_V, 3000, 3001);
    CECGAnnotationPtr brady = Add(set, AS::AT_BRADY, 4000, 8000);
    set.AddAnnotationOfTypeUnder(AS::AT_HRe_AVR, brady)->SetValue("50 bpm");
    Add(set, AS::AT_PAUSE, 9000, 9000 + 200 * 3000);
    Add(set, AS::AT_ST_DEPRESSION, 100, 900);
    STrendSeries series;
    CollectTrendEntries(set, 200, 1000000, false, series);
    const std::vector<Position> none;

    SBars sv = BuildBars(series.rhythms, RC_SV_RHYTHMS, none, 1000, 200);
    ASSERT_EQ(sv.bars.size(), 2u);
    EXPECT_EQ(sv.bars[0].value, 3); // a run without its beat count
    EXPECT_EQ(sv.bars[1].value, 7);
    EXPECT_EQ(sv.bars[0].start, 1000);
    EXPECT_EQ(sv.bars[0].end, 3000);
    EXPECT_EQ(sv.axisLabel, "# of Beats");

    // V+SV: the ventricular bars first; a selected episode shows selected.
    SBars both = BuildBars(series.rhythms, RC_V_SV_RHYTHMS, {series.rhythms[1]}, 1000, 200);
    ASSERT_EQ(both.bars.size(), 3u);
    EXPECT_EQ((*both.bars[0].annotation)->GetType(), AS::AT_SINGLE_V);
    EXPECT_TRUE(both.bars[2].selected);
    EXPECT_FALSE(both.bars[1].selected);

    SBars slow = BuildBars(series.rhythms, RC_BRADYCARDIA, none, 1000, 200);
    ASSERT_EQ(slow.bars.size(), 1u);
    EXPECT_DOUBLE_EQ(slow.bars[0].value, 1200.0);
    Add(set, AS::AT_BRADY, 20000, 20400); // no average: every bradycardia bar becomes a duration
    CollectTrendEntries(set, 200, 1000000, false, series);
    slow = BuildBars(series.rhythms, RC_BRADYCARDIA, none, 1000, 200);
    ASSERT_EQ(slow.bars.size(), 2u);
    EXPECT_DOUBLE_EQ(slow.bars[0].value, 20.0);
    EXPECT_DOUBLE_EQ(slow.bars[1].value, 2.0);
    EXPECT_EQ(slow.axisLabel, "Duration [s]");

    // A pause of 3000 s is cut to the greatest shown duration; the ST episode never shows.
    SBars all = BuildBars(series.rhythms, RC_ALL, none, 1000, 200);
    EXPECT_TRUE(all.clipped);
    EXPECT_EQ(all.bars.size(), 6u);
    for (const CRhythmBar& bar : all.bars)
        EXPECT_LE(bar.value, 1000);
}

TEST(RhythmOptionsTest, TheFileKeepsBothElementsOfOneNameAndReadsOlderFilesFromTheDefaults) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("rhythmlist-options-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "RhythmList.txt").string();
    CRhythmListOptions missing;
    missing.MaxRR = 2000;
    EXPECT_FALSE(missing.Load(path));
    EXPECT_EQ(missing.MaxRR, 1500);

    CRhythmListOptions written;
    written.ScrollTime = true;
    written.MinutesToShow = 30;
    written.averageWnd = 120;
    written.avrTrendsMode = 1;
    written.hideButtons = true;
    written.secondZoomLayer = true;
    ASSERT_TRUE(written.Save(path));
    std::string text;
    {
        std::ifstream in(path);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(text.find("<RhythmListOptions class_id=\"0\" tracking_level=\"0\" version=\"5\">"), std::string::npos);
    EXPECT_NE(text.find("<avrTrendsMode>1</avrTrendsMode>\n\t<avrTrendsMode>1</avrTrendsMode>"), std::string::npos)
        << text;
    CRhythmListOptions read;
    ASSERT_TRUE(read.Load(path));
    EXPECT_TRUE(read.ScrollTime);
    EXPECT_EQ(read.MinutesToShow, 30);
    EXPECT_EQ(read.averageWnd, 120);
    EXPECT_EQ(read.avrTrendsMode, 1);
    EXPECT_TRUE(read.hideButtons);
    EXPECT_TRUE(read.secondZoomLayer);

    // Without "secondZoomLayer" the earlier values stay and the flag keeps its default; another version starts
    // from the defaults.
    std::string cut = text;
    cut.erase(cut.find("\t<secondZoomLayer>"));
    cut.replace(cut.find("version=\"5\""), 11, "version=\"4\"");
    cut += "</RhythmListOptions>\n</boost_serialization>\n";
    std::ofstream(path, std::ios::trunc) << cut;
    CRhythmListOptions older;
    older.secondZoomLayer = true;
    EXPECT_TRUE(older.Load(path));
    EXPECT_EQ(older.MinutesToShow, 30);
    EXPECT_TRUE(older.hideButtons);
    EXPECT_FALSE(older.secondZoomLayer);
    std::filesystem::remove_all(folder);
}
