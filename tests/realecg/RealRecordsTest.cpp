// The whole analysis of the 22 real development records run as a user runs it (Quorvel with the beat and rhythm
// analysis on each record written as an ISHNE file, as recorded, at half and twice the amplitude, and its first lead
// alone), scored by the EC57 rules against the reference labels: the figures the analysis must reach on all records
// at once. Prints the table of every record; skips, saying so, when the records or the program are absent.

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

} // namespace

// One test: the records are analysed once (each test of an executable runs in a process of its own).
TEST(RealRecords, FiguresOnAllRecordsAtOnceReachTheTargetsWhateverTheGainOrLead) {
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
    const auto all = [&](V v) {
        SRealEcgScore s = SumRealEcgScores(scores, v);
        EXPECT_EQ(s.error, "") << RealEcgVariantName(v);
        return s;
    };

    const SRealEcgScore one = all(V::AsRecorded);
    EXPECT_GE(P(one.beats.QrsSe()), 99.6) << "QRS Se";
    EXPECT_GE(P(one.beats.QrsPPV()), 99.8) << "QRS +P";
    EXPECT_GE(P(one.beats.Se(EEc57Class::V)), 93.0) << "V Se";
    EXPECT_GE(P(one.beats.PPV(EEc57Class::V)), 93.0) << "V +P";
    EXPECT_GE(P(one.beats.Se(EEc57Class::S)), 80.0) << "S Se";
    EXPECT_GE(P(one.beats.PPV(EEc57Class::S)), 80.0) << "S +P";
    EXPECT_GE(P(one.af.Se()), 90.0) << "AF duration Se";
    EXPECT_GE(P(one.af.PPV()), 85.0) << "AF duration +P";

    // A uniform gain changes no figure by more than 2 points.
    for (V v : {V::HalfAmplitude, V::DoubleAmplitude}) {
        const SRealEcgScore s = all(v);
        const struct {
            const char* what;
            double at1, here;
        } figures[] = {{"QRS Se", one.beats.QrsSe(), s.beats.QrsSe()},
                       {"QRS +P", one.beats.QrsPPV(), s.beats.QrsPPV()},
                       {"V Se", one.beats.Se(EEc57Class::V), s.beats.Se(EEc57Class::V)},
                       {"V +P", one.beats.PPV(EEc57Class::V), s.beats.PPV(EEc57Class::V)},
                       {"S Se", one.beats.Se(EEc57Class::S), s.beats.Se(EEc57Class::S)},
                       {"S +P", one.beats.PPV(EEc57Class::S), s.beats.PPV(EEc57Class::S)},
                       {"AF Se", one.af.Se(), s.af.Se()},
                       {"AF +P", one.af.PPV(), s.af.PPV()}};
        for (const auto& f : figures)
            EXPECT_LE(std::abs(P(f.here) - P(f.at1)), 2.0) << f.what << " at " << RealEcgVariantName(v);
    }

    EXPECT_GE(P(all(V::FirstLead).beats.Se(EEc57Class::V)), 85.0) << "V Se of the first lead alone";
}
