// The histogram's data without windows: the bins the options give (labels and bounds), the counts of a synthetic RR
// distribution against an independent count over the same edges, the label pairs and filters of the beat list, the
// selections of a range of bins and the option file.

#include "modules/histogram/HistogramData.h"
#include "model/AnnotationTypes.h"
#include "model/ECGAnnotationSet.h"
#include "tests/support/BeatsOnlyRecording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

using namespace Velt;
using namespace Velt::HistoView;
namespace AS = Velt::AnnotationSpecification;

namespace {

// Reduces a set of bins to its labels, so that two sets can be compared in one expectation without
// their bounds or counts taking part.
std::vector<std::string> Labels(const HistogramBins& bins) {
    std::vector<std::string> labels;
    for (const CHistogramBin& bin : bins)
        labels.push_back(bin.label);
    return labels;
}

// A beat list of (type, RR) entries; an RR of -1 leaves the beat without its RR value.
void AddBeats(CECGAnnotationSet& set, const std::vector<std::pair<AS::ANNOTATION_TYPE, int>>& beats) {
    // Beats start at 200, 400, 600 and so on, whatever their RR. The RR is stored as text such as
    // "800 ms" in an annotation under the beat, so the tests can choose positions and intervals
    // independently.
    double at = 0;
    for (const auto& [type, rr] : beats) {
        at += 200;
        CECGAnnotationPtr beat = set.AddAnnotationOfType(type);
        beat->SetStart(at);
        if (rr != -1)
            set.AddAnnotationOfTypeUnder(AS::AT_RR_VALUE, beat)->SetValue(std::to_string(rr) + " ms");
    }
}

} // namespace

TEST(HistogramBinsTest, DefaultOptionsGiveTheTwentyTwoRRAndThirteenDRRBins) {
    CHistogramOptions options;
    const HistogramBins rr = BuildBins("RR", options);
    ASSERT_EQ(rr.size(), 22u);
    EXPECT_EQ(rr.front().label, "<500");
    EXPECT_EQ(rr[1].label, "500-549");
    EXPECT_EQ(rr[2].label, "550-599");
    EXPECT_EQ(rr[20].label, "1450-1499");
    EXPECT_EQ(rr.back().label, ">=1500");
    EXPECT_EQ(rr.back().low, 1500.0f);
    EXPECT_EQ(rr.front().low, 0.0f);

    const HistogramBins drr = BuildBins("DRR", options);
    ASSERT_EQ(drr.size(), 13u);
    EXPECT_EQ(drr.front().label, "<0.30");
    EXPECT_EQ(drr[1].label, "0.30-0.499");
    EXPECT_EQ(drr[2].label, "0.50-0.699");
    EXPECT_EQ(drr[11].label, "2.30-2.499");
    EXPECT_EQ(drr.back().label, ">=2.50");
    // DRR2 has no range of its own here: it must give the same labels as DRR under the same
    // options.
    EXPECT_EQ(Labels(BuildBins("DRR2", options)), Labels(drr));
}

TEST(HistogramBinsTest, RangesOffTheGridAndUnusualFilesStillGiveSoundBins) {
    CHistogramOptions options;
    // 1520 is not a whole number of 50 ms steps above 500, so the maximum moves up to 1550.
    // BuildBins writes that value back into the options it is given, which is why options.RRMax is
    // checked afterwards.
    options.RRMax = 1520;
    const HistogramBins rr = BuildBins("RR", options);
    EXPECT_EQ(rr[rr.size() - 2].label, "1500-1549");
    EXPECT_EQ(rr.back().label, ">=1550");
    EXPECT_EQ(options.RRMax, 1550);

    CHistogramOptions noUnder;
    // With a minimum of zero there is no open bin below the range, and the first regular bin comes
    // first.
    noUnder.DRRMin = 0;
    EXPECT_EQ(BuildBins("DRR", noUnder).front().label, "0.00-0.199");

    CHistogramOptions zero;
    // A zero RRMin also removes the open lower bin of DRR, whose first bin then starts at its own
    // minimum of 0.30.
    zero.RRMin = 0;
    EXPECT_EQ(BuildBins("DRR", zero).front().label, "0.30-0.499");
    EXPECT_EQ(BuildBins("RR", zero).front().label, "0-49");

    // Widths a hand-written file may hold never loop for ever nor make millions of bins.
    CHistogramOptions broken;
    // Without a positive width no regular bins can be laid out, which leaves two bins.
    broken.RRBin = 0;
    broken.DRRBin = -1;
    EXPECT_EQ(BuildBins("RR", broken).size(), 2u);
    EXPECT_EQ(BuildBins("DRR", broken).size(), 2u);
    // A width of 1 over this range would ask for nearly 100 million bins. The cap applies to the
    // regular bins, and the two open ones come on top.
    broken.RRBin = 1;
    broken.RRMax = 100000000;
    EXPECT_LE(BuildBins("RR", broken).size(), std::size_t(kMaxRegularBins + 2));

    // A measure whose range starts below zero keeps its low values in the first bin.
    CHistogramOptions measure;
    // The range is passed in by the caller here. Its 400 units give ten regular bins of 40 plus
    // the two open ones, and the labels separate their bounds with a slash instead of a hyphen.
    const HistogramBins st = BuildBins("ST Ele (Fam)", measure, {-200, 200});
    EXPECT_EQ(st.front().label, "<-200");
    HistogramBins counted = st;
    AddValueToBins(-500, counted);
    EXPECT_EQ(counted.front().count, 1);
    EXPECT_EQ(st.size(), 12u);
    EXPECT_EQ(st[1].label, "-200/-161");
}

// The expected counts are worked out from the generated values themselves, so the test depends on
// no particular random sequence. The clamp to 250 and 2200 still leaves room for values in both
// open bins.
TEST(HistogramBinsTest, CountsOfASyntheticDistributionMatchAnIndependentCount) {
    Testing::CBeatsOnlyRecording recording(200);
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    std::mt19937 random(7);
    std::normal_distribution<double> rrs(820, 180);
    std::vector<std::pair<AS::ANNOTATION_TYPE, int>> beats;
    for (int i = 0; i < 3000; ++i)
        beats.emplace_back(AS::AT_BEAT_NORMAL, std::clamp(int(rrs(random)), 250, 2200));
    AddBeats(set, beats);
    CBeatList list;
    list.Build(recording);
    ASSERT_EQ(list.Size(), beats.size());

    for (const char* variable : {"RR", "DRR", "DRR2"}) {
        CHistogramOptions options;
        // Filter -2 lets every beat through, so only a missing predecessor can keep a beat out of
        // the counts.
        const HistogramBins bins = ComputeBeatHistogram(list, variable, -2, options);
        // The independent count: each value goes to the bin whose [low, high) holds it, found by bisection over
        // the edges.
        std::vector<float> edges;
        for (const CHistogramBin& bin : bins)
            edges.push_back(bin.low);
        // The upper bound of the last bin closes the list: n bins need n + 1 edges.
        edges.push_back(bins.back().high);
        std::vector<int> expected(bins.size(), 0);
        // The lag is how many beats back the divisor lies; 0 means the RR itself is counted,
        // without a division.
        const std::size_t lag = std::string(variable) == "RR" ? 0 : std::string(variable) == "DRR" ? 1 : 2;
        for (std::size_t i = lag; i < beats.size(); ++i) {
            const float value = lag ? float(beats[i].second) / float(beats[i - lag].second) : float(beats[i].second);
            // upper_bound finds the first edge above the value, so one step back is the last edge
            // not above it. With edges 0, 500, 550 an RR of 500 gives index 2 and so bin 1,
            // "500-549": a lower bound belongs to its own bin.
            const auto at = std::upper_bound(edges.begin(), edges.end(), value) - edges.begin() - 1;
            if (at >= 0 && std::size_t(at) < bins.size())
                ++expected[std::size_t(at)];
        }
        int total = 0;
        for (std::size_t i = 0; i < bins.size(); ++i) {
            EXPECT_EQ(bins[i].count, expected[i]) << variable << " " << bins[i].label;
            EXPECT_EQ(bins[i].countText, std::to_string(expected[i]));
            total += bins[i].count;
        }
        // No value may be lost or counted twice: 3000 beats give 3000 RR, 2999 DRR and 2998 DRR2
        // values.
        EXPECT_EQ(std::size_t(total), beats.size() - lag) << variable;
    }
}

TEST(HistogramBeatListTest, LabelPairsAndFiltersFollowTheListedBeats) {
    Testing::CBeatsOnlyRecording recording(200);
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    AddBeats(set, {{AS::AT_BEAT_NORMAL, 800},
                   {AS::AT_BEAT_PVC, 500},
                   {AS::AT_BEAT_ARTEFACT, 300},
                   {AS::AT_BEAT_NORMAL, 1100},
                   {AS::AT_BEAT_NORMAL, -1},
                   {AS::AT_BEAT_SPRVNT, 600},
                   {AS::AT_BEAT_NORMAL, 900}});
    CBeatList list;
    list.Build(recording);
    // The artefact is not listed, so the beats around it form a pair.
    ASSERT_EQ(list.Size(), 6u);
    // A pair holds the label of the previous listed beat, then the beat's own. Index 2 is 77, 72
    // because the artefact between the two is skipped. The first beat and the one without an RR
    // (index 3) both get 141, 141.
    const std::vector<std::pair<int, int>> pairs{{141, 141}, {72, 77}, {77, 72}, {141, 141}, {72, 73}, {73, 72}};
    for (std::size_t i = 0; i < pairs.size(); ++i)
        EXPECT_EQ(list.LabelPair(i), pairs[i]) << i;
    // Skipping the artefact does not add its 300 ms to the next beat, which keeps its own 1100.
    EXPECT_EQ(list.beatRR, (std::vector<int>{800, 500, 1100, -1, 600, 900}));

    struct SCase {
        int filter;
        std::vector<int> passing;
    };
    // Filters 5 and 6 pick the pairs 72, 77 and 77, 72, and filter 3 picks 72, 73. Filter 8 takes
    // both beats labelled 72 that follow another label. Filter -2 passes even the beat without an
    // RR, and the unknown 99 passes nothing.
    const SCase cases[] = {{-2, {0, 1, 2, 3, 4, 5}}, {5, {1}}, {6, {2}}, {0, {}}, {3, {4}}, {8, {2, 5}},
                           {-3, {2, 4, 5}},          {99, {}}};
    for (const SCase& c : cases) {
        std::vector<int> passing;
        for (std::size_t i = 0; i < list.Size(); ++i)
            if (list.Passes(i, "RR", c.filter))
                passing.push_back(int(i));
        EXPECT_EQ(passing, c.passing) << "filter " << c.filter;
    }
    // DRR never uses the first beat, DRR2 never the first two; a beat without RR has no value.
    EXPECT_FALSE(list.Passes(0, "DRR", -2));
    EXPECT_FALSE(list.Passes(1, "DRR2", -2));
    float value = 0;
    // Index 3 passed filter -2 above yet has no value, so passing a filter does not promise one.
    // Index 4 has an RR of 600 but no DRR, because its predecessor's RR is missing.
    EXPECT_FALSE(list.Value(3, "RR", value));
    EXPECT_FALSE(list.Value(4, "DRR", value));
    ASSERT_TRUE(list.Value(2, "DRR", value));
    EXPECT_FLOAT_EQ(value, 1100.0f / 500.0f);
    ASSERT_TRUE(list.Value(2, "DRR2", value));
    EXPECT_FLOAT_EQ(value, 1100.0f / 800.0f);
}

TEST(HistogramBeatListTest, RangesCollectTheirBeatsSortedAndNamed) {
    Testing::CBeatsOnlyRecording recording(200);
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    AddBeats(set, {{AS::AT_BEAT_NORMAL, 900},
                   {AS::AT_BEAT_NORMAL, 700},
                   {AS::AT_BEAT_NORMAL, 1600},
                   {AS::AT_BEAT_NORMAL, 700},
                   {AS::AT_BEAT_NORMAL, 650},
                   {AS::AT_BEAT_NORMAL, 2000}});
    CBeatList list;
    list.Build(recording);
    // Drops the beat positions and keeps the values in the order found, so that the sorting can be
    // compared.
    auto values = [](const std::vector<std::pair<Position, float>>& found) {
        std::vector<float> v;
        for (const auto& [beat, value] : found)
            v.push_back(value);
        return v;
    };
    // Sort type 0 keeps the order of the recording, 1 sorts ascending and 2 descending.
    EXPECT_EQ(values(CollectBeatsInRange(list, "RR", -2, 0, 600, 1000)), (std::vector<float>{900, 700, 700, 650}));
    EXPECT_EQ(values(CollectBeatsInRange(list, "RR", -2, 1, 600, 1000)), (std::vector<float>{650, 700, 700, 900}));
    EXPECT_EQ(values(CollectBeatsInRange(list, "RR", -2, 2, 600, 1000)), (std::vector<float>{900, 700, 700, 650}));
    // kOverflowEnd as the upper end leaves the range open, as for the last bin.
    const auto overflow = CollectBeatsInRange(list, "RR", -2, 0, 1500, kOverflowEnd);
    EXPECT_EQ(values(overflow), (std::vector<float>{1600, 2000}));
    // The 1600 belongs to the third beat, which AddBeats placed at 3 * 200 = 600.
    EXPECT_EQ((*overflow.front().first)->GetStart(), 600.0);
    // A family measure has no values in the beat list, so even an open range finds nothing.
    EXPECT_TRUE(CollectBeatsInRange(list, "QT (Fam)", -2, 0, 0, kOverflowEnd).empty());
    EXPECT_EQ(SelectionName("RR", 1500, kOverflowEnd), "Beats having RR value >= 1500 ms");
    // The upper end is exclusive, so the name shows the last value inside: 649 for 650, and 0.69
    // for 0.70.
    EXPECT_EQ(SelectionName("RR", 600, 650), "Beats having RR value from 600 to 649 ms");
    EXPECT_EQ(SelectionName("DRR", 0.5f, 0.7f), "Beats having DRR value from 0.50 to 0.69");
    EXPECT_EQ(SelectionName("DRR2", 2.5f, kOverflowEnd), "Beats having DRR2 value >= 2.50");
}

TEST(HistogramOptionsTest, TheFileKeepsTheRecordAndOtherVersionsStartFromTheDefaults) {
    // The process id in the folder name keeps test runs at the same time from sharing an option
    // file.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("histogram-options-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "HistoView.txt").string();

    CHistogramOptions missing;
    // A changed value shows that a failed Load also resets the options to their defaults instead
    // of leaving them alone.
    missing.RRMin = 700;
    EXPECT_FALSE(missing.Load(path));
    EXPECT_EQ(missing.RRMin, 500);

    CHistogramOptions written;
    written.DRRMin = 0.1;
    written.RRMin = 300;
    written.RRBin = 20;
    written.sortType = 2;
    written.hideButtons = true;
    written.selectedRegionColor = 0x123456;
    ASSERT_TRUE(written.Save(path));
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<HistogramOptions class_id=\"0\" tracking_level=\"0\" version=\"4\">"), std::string::npos)
        << text;
    // The digits written are enough for 0.1 to come back as the same double.
    EXPECT_NE(text.find("<DRRMin>1.00000000000000006e-01</DRRMin>"), std::string::npos) << text;
    // The colour is not part of the stored record, so the options read back below have the default
    // colour and not 0x123456.
    EXPECT_EQ(text.find("selectedRegionColor"), std::string::npos);
    CHistogramOptions read;
    ASSERT_TRUE(read.Load(path));
    EXPECT_EQ(read.RRMin, 300);
    EXPECT_EQ(read.RRBin, 20);
    EXPECT_EQ(read.sortType, 2);
    EXPECT_TRUE(read.hideButtons);
    EXPECT_DOUBLE_EQ(read.DRRMin, 0.1);
    EXPECT_EQ(read.selectedRegionColor, 0x00D09763u);

    // Another class version: the defaults first, then the elements the file holds; a record cut short keeps what
    // was read before the cut.
    std::string older = text;
    // 11 is the length of version="4" with its quotes.
    older.replace(older.find("version=\"4\""), 11, "version=\"3\"");
    // This cuts everything from sortType to the end, closing tags included, so the next statement
    // adds those again.
    older.erase(older.find("<sortType>"));
    older += "</HistogramOptions>\n</boost_serialization>\n";
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before Load opens it.
    std::ofstream(path, std::ios::trunc) << older;
    CHistogramOptions partial;
    // Both values differ from the defaults, so the checks can tell a reset from a field left
    // untouched. RRMin comes from before the cut and is read as 300, while sortType and
    // hideButtons return to 1 and false.
    partial.sortType = 0;
    partial.hideButtons = true;
    EXPECT_TRUE(partial.Load(path));
    EXPECT_EQ(partial.RRMin, 300);
    EXPECT_EQ(partial.sortType, 1);
    EXPECT_FALSE(partial.hideButtons);
    std::filesystem::remove_all(folder);
}
