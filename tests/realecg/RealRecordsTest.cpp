// The whole analysis of the 22 real development records run as a user runs it (Quorvel with the beat and rhythm
// analysis on each record written as an ISHNE file, as recorded, at half and twice the amplitude, and its first lead
// alone), scored by the EC57 rules against the reference labels: no change may lower what the analysis reaches on all
// records at once. Prints the table of every record; skips, saying so, when the records or the program are absent.

#include "tests/support/RealEcg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Velt::TestSupport;

namespace {

using V = ERealEcgVariant;

// Percent.
double P(double fraction) {
    return 100.0 * fraction;
}

// The figures of one variant on all records at once, in percent.
struct SFigures {
    double qrsSe, qrsPP, vSe, vPP, sSe, sPP, afSe, afPP;
};

SFigures FiguresOf(const SRealEcgScore& s) {
    return {P(s.beats.QrsSe()),
            P(s.beats.QrsPPV()),
            P(s.beats.Se(EEc57Class::V)),
            P(s.beats.PPV(EEc57Class::V)),
            P(s.beats.Se(EEc57Class::S)),
            P(s.beats.PPV(EEc57Class::S)),
            P(s.af.Se()),
            P(s.af.PPV())};
}

// What the analysis reaches today on all records, by variant, less half a point: a change to the detector or the
// classifier may not lower any of them. The figures the analysis aims at are higher (QRS Se 99.6 and +P 99.8; V, S
// and AF duration Se and +P 93, 80 and 90/85; a uniform gain within 2 points of 1x; V Se 85 with the first lead
// alone); the table printed above shows how far each still is.
constexpr double kMargin = 0.5;
const struct {
    V variant;
    SFigures floor;
} kReached[] = {
    {V::AsRecorded, {99.75, 99.83, 97.51, 93.83, 82.89, 88.42, 99.36, 96.56}},
    {V::HalfAmplitude, {99.76, 99.82, 97.20, 93.87, 83.11, 88.56, 99.36, 96.56}},
    {V::DoubleAmplitude, {99.75, 99.83, 97.51, 93.83, 82.89, 88.42, 99.36, 96.56}},
    {V::FirstLead, {99.55, 99.89, 90.17, 93.57, 82.77, 76.13, 99.36, 94.05}},
};

} // namespace

// One test: the records are analysed once (each test of an executable runs in a process of its own).
TEST(RealRecords, FiguresOnAllRecordsAtOnceKeepWhatTheAnalysisReachesWhateverTheGainOrLead) {
    const char* bin = std::getenv("VELT_BIN_DIR");
    if (!bin || !fs::exists(fs::path(bin) / "Quorvel"))
        GTEST_SKIP() << "the Quorvel program is not built (VELT_BIN_DIR)";
    const auto folder = FindRealEcgFolder(VELT_SOURCE_ROOT);
    if (!folder)
        GTEST_SKIP() << "the real ECG records are absent (VELT_SHARED_DATA/mitdb-ds1 or ../shared/data/mitdb-ds1 "
                        "beside the source tree)";
    const fs::path work = fs::temp_directory_path() / ("realecg-test-" + std::to_string(::getpid()));
    const std::vector<V> variants(std::begin(kRealEcgVariants), std::end(kRealEcgVariants));
    const std::vector<SRealEcgScore> scores =
        AnalyseRealEcgs(fs::path(bin) / "Quorvel", *folder, RealEcgRecords(*folder), variants, work, 4);
    std::error_code ignored;
    fs::remove_all(work, ignored);
    std::cout << RealEcgTable(scores, variants);
    ASSERT_EQ(scores.size(), 22u * variants.size()) << "not the 22 development records";

    for (const auto& [variant, floor] : kReached) {
        const SRealEcgScore sum = SumRealEcgScores(scores, variant);
        EXPECT_EQ(sum.error, "") << RealEcgVariantName(variant);
        const SFigures here = FiguresOf(sum);
        const struct {
            const char* what;
            double reached, now;
        } figures[] = {{"QRS Se", floor.qrsSe, here.qrsSe}, {"QRS +P", floor.qrsPP, here.qrsPP},
                       {"V Se", floor.vSe, here.vSe},       {"V +P", floor.vPP, here.vPP},
                       {"S Se", floor.sSe, here.sSe},       {"S +P", floor.sPP, here.sPP},
                       {"AF Se", floor.afSe, here.afSe},    {"AF +P", floor.afPP, here.afPP}};
        for (const auto& f : figures)
            EXPECT_GE(f.now, f.reached - kMargin) << f.what << " at " << RealEcgVariantName(variant);
    }
}
