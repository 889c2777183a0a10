// The reader of WFDB records on hand-made files (format 212 bytes packed by hand, annotation words with SKIP, NUM,
// CHN and AUX), and the EC57 scorer's unscored start and episode durations.

#include "model/AnnotationTypes.h"
#include "session/CodeMaps.h"
#include "session/SessionRecord.h"
#include "tests/support/RealEcg.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WfdbRecord.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace Velt::TestSupport;
namespace fs = std::filesystem;

namespace {

void WriteBytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

// One annotation word: 6-bit code, 10-bit value, little-endian.
void Word(std::vector<unsigned char>& out, int code, int value) {
    const unsigned w = unsigned(code) << 10 | unsigned(value);
    out.push_back(static_cast<unsigned char>(w & 0xFF));
    out.push_back(static_cast<unsigned char>(w >> 8));
}

} // namespace

TEST(WfdbReader, UnpacksFormat212SamplesLessTheirZeroAndReadsTheHeader) {
    CTempFolder folder("wfdb-reader");
    WriteText(folder.Path() / "r.hea", "r 2 360 3\n"
                                       "r.dat 212 200 11 1024 0 0 0 MLII\n"
                                       "r.dat 212 200(0)/mV 11 0 0 0 0 V1\n"
                                       "# a comment\n");
    // Frames (A, B): (1024 + 5, -3), (0x7FF, -0x800), (1024, 1): A 12 bits, B 12 bits, two's complement.
    const int a[] = {1029, 0x7FF, 1024}, b[] = {-3, -0x800, 1};
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 3; ++i) {
        const unsigned ua = unsigned(a[i]) & 0xFFF, ub = unsigned(b[i]) & 0xFFF;
        bytes.push_back(static_cast<unsigned char>(ua & 0xFF));
        bytes.push_back(static_cast<unsigned char>((ua >> 8) | ((ub >> 8) << 4)));
        bytes.push_back(static_cast<unsigned char>(ub & 0xFF));
    }
    WriteBytes(folder.Path() / "r.dat", bytes);
    const SWfdbRecord record = ReadWfdbRecord(folder.Path() / "r.hea");
    EXPECT_EQ(record.samplingRate, 360);
    EXPECT_EQ(record.length, 3);
    ASSERT_EQ(record.signals.size(), 2u);
    EXPECT_EQ(record.signals[0].description, "MLII");
    EXPECT_EQ(record.signals[1].description, "V1");
    EXPECT_DOUBLE_EQ(record.signals[1].gain, 200);
    EXPECT_EQ(record.samples[0], (std::vector<std::int16_t>{5, 0x7FF - 1024, 0}));
    EXPECT_EQ(record.samples[1], (std::vector<std::int16_t>{-3, -0x800, 1}));

    // A signal file shorter than the header says, and another format, are errors naming the file.
    WriteBytes(folder.Path() / "r.dat", {1, 2, 3});
    try {
        ReadWfdbRecord(folder.Path() / "r.hea");
        ADD_FAILURE() << "a short signal file was read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("r.dat"), std::string::npos) << e.what();
    }
    WriteText(folder.Path() / "r.hea", "r 1 360 3\nr.dat 16 200 11 1024 0 0 0 MLII\n");
    EXPECT_THROW(ReadWfdbRecord(folder.Path() / "r.hea"), std::runtime_error);
}

TEST(WfdbReader, ReadsAnnotationWordsWithSkipAuxAndCarriedFields) {
    CTempFolder folder("wfdb-annotations");
    std::vector<unsigned char> bytes;
    Word(bytes, 28, 10); // rhythm change at 10
    Word(bytes, 63, 5);  // AUX of 5 bytes, padded to 6
    for (char c : std::string("(AFIB\0", 6))
        bytes.push_back(static_cast<unsigned char>(c));
    Word(bytes, 1, 100); // N at 110
    Word(bytes, 62, 1);  // CHN 1, carried to the next annotations
    Word(bytes, 59, 0);  // SKIP 70000: high word first
    Word(bytes, 0, 1);
    Word(bytes, 0, 70000 - 65536);
    Word(bytes, 5, 3); // V at 110 + 70000 + 3
    Word(bytes, 28, 2);
    Word(bytes, 63, 2);
    bytes.push_back('(');
    bytes.push_back('N');
    Word(bytes, 0, 0); // end
    Word(bytes, 1, 7); // after the end: not read
    WriteBytes(folder.Path() / "r.atr", bytes);

    const std::vector<SWfdbAnnotation> a = ReadWfdbAnnotations(folder.Path() / "r.atr");
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0].sample, 10);
    EXPECT_EQ(a[0].code, 28);
    EXPECT_EQ(a[0].aux, "(AFIB");
    EXPECT_EQ(a[1].sample, 110);
    EXPECT_EQ(a[1].channel, 1);
    EXPECT_EQ(a[2].sample, 70113);
    EXPECT_EQ(a[2].code, 5);
    EXPECT_EQ(a[2].channel, 1);
    EXPECT_EQ(a[3].aux, "(N");

    const std::vector<SEc57Beat> beats = Ec57ReferenceOfWfdb(a);
    ASSERT_EQ(beats.size(), 2u);
    EXPECT_EQ(beats[0].cls, EEc57Class::N);
    EXPECT_EQ(beats[1].cls, EEc57Class::V);
    const std::vector<SEc57Interval> af = WfdbRhythmEpisodes(a, "(AFIB", 100000);
    ASSERT_EQ(af.size(), 1u);
    EXPECT_EQ(af[0].start, 10);
    EXPECT_EQ(af[0].end, 70115);
    // An episode still open at the end of the annotations runs to the end of the record.
    const std::vector<SEc57Interval> sinus = WfdbRhythmEpisodes(a, "(N", 100000);
    ASSERT_EQ(sinus.size(), 1u);
    EXPECT_EQ(sinus[0].end, 100000);
}

// Ventricular flutter runs from its start mark to the end mark after it, or to the end of the record.
TEST(WfdbReader, FlutterEpisodesRunFromTheirStartMarkToTheirEndMark) {
    std::vector<SWfdbAnnotation> a;
    for (const auto& [sample, code] : std::initializer_list<std::pair<std::int64_t, int>>{{100, 1},
                                                                                          {200, kWfdbFlutterStart},
                                                                                          {260, 31},
                                                                                          {300, kWfdbFlutterEnd},
                                                                                          {400, 1},
                                                                                          {500, kWfdbFlutterEnd},
                                                                                          {600, kWfdbFlutterStart},
                                                                                          {650, kWfdbFlutterStart}}) {
        a.emplace_back();
        a.back().sample = sample;
        a.back().code = code;
    }
    const std::vector<SEc57Interval> f = WfdbFlutterEpisodes(a, 1000);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].start, 200);
    EXPECT_EQ(f[0].end, 300);
    EXPECT_EQ(f[1].start, 600);
    EXPECT_EQ(f[1].end, 1000);
}

TEST(WfdbReader, BeatCodesFallInTheFiveClasses) {
    const struct {
        int code;
        bool beat;
        EEc57Class cls;
    } cases[] = {{1, true, EEc57Class::N},
                 {2, true, EEc57Class::N},
                 {3, true, EEc57Class::N},
                 {34, true, EEc57Class::N},
                 {11, true, EEc57Class::N},
                 {8, true, EEc57Class::S},
                 {4, true, EEc57Class::S},
                 {7, true, EEc57Class::S},
                 {9, true, EEc57Class::S},
                 {5, true, EEc57Class::V},
                 {10, true, EEc57Class::V},
                 {6, true, EEc57Class::F},
                 {12, true, EEc57Class::Q},
                 {38, true, EEc57Class::Q},
                 {13, true, EEc57Class::Q},
                 {14, false, {}},
                 {16, false, {}},
                 {28, false, {}},
                 {31, false, {}}};
    for (const auto& c : cases) {
        EEc57Class cls = EEc57Class::N;
        EXPECT_EQ(Ec57ClassOfWfdbCode(c.code, cls), c.beat) << c.code;
        if (c.beat) {
            EXPECT_EQ(cls, c.cls) << c.code;
        }
    }
}

TEST(Ec57Scoring, BeatsBeforeTheScoredStartMatchButDoNotCount) {
    const int rate = 1000;
    const std::vector<SEc57Beat> reference = {{900, EEc57Class::N}, {1050, EEc57Class::V}, {2000, EEc57Class::N}};
    // The detection at 850 takes the N at 900 (before the scored start: neither counts), the one at 1000 the nearer
    // V at 1050, and the one at 3000 is a false beat.
    const std::vector<SEc57Beat> detected = {
        {850, EEc57Class::N}, {1000, EEc57Class::V}, {2010, EEc57Class::N}, {3000, EEc57Class::N}};
    const SEc57Result r = Ec57Compare(reference, detected, rate, 1000);
    EXPECT_EQ(r.Count(EEc57Class::V, EEc57Class::V), 1u);
    EXPECT_EQ(r.Count(EEc57Class::N, EEc57Class::N), 1u);
    EXPECT_EQ(r.Missed(EEc57Class::N), 0u);
    EXPECT_EQ(r.unmatched[std::size_t(EEc57Class::N)], 1u);
    EXPECT_DOUBLE_EQ(r.QrsSe(), 1.0);
    EXPECT_DOUBLE_EQ(r.QrsPPV(), 2.0 / 3.0);
}

// The program leaves a detection it types artefact (or a calibration pulse) out of every beat figure it prints, so
// the comparison does too: on a reference beat it is a missed beat, elsewhere no false one.
TEST(Ec57Scoring, DetectionsTheProgramTypesNoBeatAreNeitherFoundNorFalseBeats) {
    using namespace Velt::AnnotationSpecification;
    EXPECT_TRUE(Ec57IsReportedBeat(AT_BEAT_NORMAL));
    EXPECT_TRUE(Ec57IsReportedBeat(AT_BEAT_UNKNOWN));
    EXPECT_TRUE(Ec57IsReportedBeat(AT_BEAT_PACE));
    EXPECT_FALSE(Ec57IsReportedBeat(AT_BEAT_ARTEFACT));
    EXPECT_FALSE(Ec57IsReportedBeat(AT_BEAT_CALIB));

    Velt::Session::SessionRecord session;
    const auto beat = [&](double position, int type) {
        Velt::Session::BeatItem item;
        item.code = std::uint16_t(Velt::Session::BeatTypeToCode(type));
        item.position = position;
        session.m_Beats.items.push_back(item);
    };
    // Out of order, as a session may hold them: a V, an artefact on the reference's second beat, a normal beat, an
    // artefact and a calibration pulse where the reference has none.
    beat(3000, AT_BEAT_PVC);
    beat(2000, AT_BEAT_ARTEFACT);
    beat(1000, AT_BEAT_NORMAL);
    beat(5000, AT_BEAT_ARTEFACT);
    beat(6000, AT_BEAT_CALIB);
    const std::vector<SEc57Beat> detected = Ec57DetectionsOfSession(session);
    ASSERT_EQ(detected.size(), 2u);
    EXPECT_EQ(detected[0].sample, 1000);
    EXPECT_EQ(detected[0].cls, EEc57Class::N);
    EXPECT_EQ(detected[1].sample, 3000);
    EXPECT_EQ(detected[1].cls, EEc57Class::V);
    const std::vector<SEc57Beat> reference = {{1010, EEc57Class::N}, {2005, EEc57Class::N}, {2990, EEc57Class::V}};
    const SEc57Result r = Ec57Compare(reference, detected, 1000);
    EXPECT_EQ(r.Missed(EEc57Class::N), 1u);
    EXPECT_DOUBLE_EQ(r.QrsSe(), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(r.QrsPPV(), 1.0);
}

TEST(Ec57Scoring, DurationsCountOverlapsOnceWithinTheScoredStretch) {
    // Reference [100, 400) and [600, 900); detections [50, 250) and [200, 300) overlapping, and [850, 1200).
    const SEc57Duration d =
        Ec57CompareDurations({{600, 900}, {100, 400}}, {{50, 250}, {200, 300}, {850, 1200}}, 100, 1000);
    EXPECT_EQ(d.reference, 600);
    EXPECT_EQ(d.detected, 200 + 150);
    EXPECT_EQ(d.both, 200 + 50);
    EXPECT_DOUBLE_EQ(d.Se(), 250.0 / 600.0);
    EXPECT_DOUBLE_EQ(d.PPV(), 250.0 / 350.0);
    // Detections within an excluded stretch [200, 260) and [880, 2000) count neither way.
    const SEc57Duration cut = Ec57CompareDurations({{600, 900}, {100, 400}}, {{50, 250}, {200, 300}, {850, 1200}}, 100,
                                                   1000, {{880, 2000}, {200, 260}});
    EXPECT_EQ(cut.reference, 600);
    EXPECT_EQ(cut.detected, 100 + 40 + 30);
    EXPECT_EQ(cut.both, 100 + 40 + 30);
    const SEc57Duration none = Ec57CompareDurations({}, {}, 0, 10);
    EXPECT_DOUBLE_EQ(none.Se(), 1.0);
    EXPECT_DOUBLE_EQ(none.PPV(), 1.0);
}
