// The generator's ISHNE files and truth lists agree with each other and with the file layout, read back here with
// code of the test's own (offsets, checksum) rather than the writer's.

#include "tests/generator/GeneratorTestSupport.h"
#include "tests/support/IshneBytes.h"
#include "tests/support/IshneCheck.h"
#include "tests/support/IshneWriter.h"
#include "tests/support/SyntheticHolter.h"
#include "tests/support/TruthCsv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sys/wait.h>

using namespace Velt::TestSupport;
using namespace Velt::TestSupport::Testing;

namespace {

// Puts the low byte first, and the cast restores the sign: bytes F7 FF give -9. There is no bounds
// check, so the caller must know that offset + 1 lies inside the file.
std::int16_t I16At(const std::vector<std::uint8_t>& b, std::size_t offset) {
    return static_cast<std::int16_t>(b[offset] | (b[offset + 1] << 8));
}

// Each byte is widened to unsigned before its shift, because a top byte of 0x80 or more moved up
// by 24 would not fit a signed int.
std::int32_t I32At(const std::vector<std::uint8_t>& b, std::size_t offset) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(b[offset]) | (static_cast<std::uint32_t>(b[offset + 1]) << 8) |
        (static_cast<std::uint32_t>(b[offset + 2]) << 16) | (static_cast<std::uint32_t>(b[offset + 3]) << 24));
}

// Starts from an empty mix so that only the kinds named here are asked for. The rates are per hour
// and the recording lasts 240 s, a fifteenth of an hour: 120 per hour comes to about 8 events and
// 30 per hour to about 2. Shortening the recording or lowering a rate can leave a kind out and
// break the counts expected of it.
SSyntheticHolterOptions BusyOptions() {
    SSyntheticHolterOptions o;
    o.durationSeconds = 240;
    o.seed = 11;
    o.mix = SEventMix::None();
    o.mix.svpbPerHour = 120;
    o.mix.vpbPerHour = 120;
    o.mix.coupletsPerHour = 30;
    o.mix.pausesPerHour = 30;
    o.mix.calibrationSeconds = 2;
    return o;
}

} // namespace

// Pins the reference CRC and the library's to the published check value for the digits 1 to 9. The
// file tests below compare stored checksums with the reference one, so their result depends on
// this one holding.
TEST(CrcTest, BothImplementationsGiveTheStandardCheckValue) {
    const char* text = "123456789";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    EXPECT_EQ(ReferenceCrc16(bytes, 9), 0x29B1);
    EXPECT_EQ(Ishne::Crc16CcittFalse({bytes, 9}), 0x29B1);
    // Continuing a computation equals computing at once.
    EXPECT_EQ(Ishne::Crc16CcittFalse({bytes + 4, 5}, Ishne::Crc16CcittFalse({bytes, 4})), 0x29B1);
}

TEST(IshneFileTest, WrittenFileMatchesTruthAndLayout) {
    CTempFolder folder;
    const CSyntheticHolter holter(BusyOptions());
    const SHolterTruth& truth = holter.Truth();
    holter.WriteIshne(folder / "r.ecg");
    WriteTruthCsv(folder / "r.csv", truth);

    const std::vector<std::uint8_t> file = ReadFileBytes(folder / "r.ecg");
    // Stops here if the file is shorter than its 522-byte fixed part, since the reads below index
    // straight into it.
    ASSERT_GE(file.size(), 522U);
    EXPECT_EQ(std::memcmp(file.data(), "ISHNE1.0", 8), 0);
    const std::int32_t variable = I32At(file, 10);
    EXPECT_EQ(variable, 0);
    const auto stored = static_cast<std::uint16_t>(file[8] | (file[9] << 8));
    // The checksum starts at byte 10, after the 8 magic bytes and the 2 bytes of the checksum
    // itself. It covers the remaining 512 header bytes and the variable-length block, which is
    // empty here, but not the samples.
    EXPECT_EQ(stored, ReferenceCrc16(file.data() + 10, 512 + static_cast<std::size_t>(variable)));
    EXPECT_EQ(I16At(file, 156), 3);            // leads
    EXPECT_EQ(I16At(file, 272), 200);          // sampling rate
    EXPECT_EQ(I16At(file, 206), 5000);         // resolution, nV per count
    EXPECT_EQ(I16At(file, 158), 6);            // lead II first
    // Lead codes are 2 bytes each from offset 158, so slot 3 is at 164. An unused slot holds -9.
    EXPECT_EQ(I16At(file, 158 + 2 * 3), -9);   // no fourth lead
    // The count is 144,000 over all leads; a per-lead count would be 48,000. The header can carry
    // either, and a later test covers both.
    EXPECT_EQ(I32At(file, 14), 240 * 200 * 3); // samples over all leads
    EXPECT_EQ(I32At(file, 22), 522);           // samples block offset
    // Each sample takes 2 bytes: 522 + 288,000 = 288,522 bytes, with nothing after the last
    // sample.
    EXPECT_EQ(file.size(), 522U + 2U * 240 * 200 * 3);

    // The truth read back from its CSV is the truth the generator holds, and the file's samples are its samples.
    EXPECT_EQ(ReadTruthCsv(folder / "r.csv"), truth);
    const std::vector<std::int16_t> samples = holter.RenderAll();
    // The sizes must agree before the loop, which reads the file at an offset worked out from the
    // sample index.
    ASSERT_EQ(samples.size() * 2, file.size() - 522);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Asserts instead of expecting, so that a shifted block reports its first wrong sample and
        // not thousands of them.
        ASSERT_EQ(I16At(file, 522 + 2 * i), samples[i]) << "sample " << i;
    }
    EXPECT_TRUE(CheckIshneAgainstTruth(folder / "r.ecg", truth).empty());

    // Every kind asked for is there.
    EXPECT_GT(truth.CountBeats(EBeatType::Normal), 200U);
    EXPECT_GT(truth.CountBeats(EBeatType::Supraventricular), 2U);
    EXPECT_GT(truth.CountBeats(EBeatType::Ventricular), 2U);
    EXPECT_FALSE(truth.EpisodesOf(EEpisodeKind::Couplet).empty());
    EXPECT_FALSE(truth.EpisodesOf(EEpisodeKind::Pause).empty());
    ASSERT_EQ(truth.EpisodesOf(EEpisodeKind::Calibration).size(), 1U);
    // The calibration asked for lasts 2 s, 400 samples at 200 Hz, and no beat may lie inside it.
    EXPECT_GT(truth.beats.front().sample, 2 * 200);
}

TEST(IshneFileTest, BeatPositionsAreTheRPeaksOfTheSignal) {
    // Sinus rhythm with noise and breathing: a plain peak detector on lead II finds exactly the truth's beats.
    SSyntheticHolterOptions o = QuietOptions(120, 5);
    // Small disturbances go on top of the quiet rhythm, well below the detector's threshold, so
    // the peaks may move slightly but none should appear or vanish.
    o.noiseMicrovolts = 10;
    o.breathingBaselineMicrovolts = 30;
    const CSyntheticHolter holter(o);
    const std::vector<std::int16_t> lead = holter.RenderLead(0);
    const auto& beats = holter.Truth().beats;
    const int fs = o.samplingRate;
    // One count is 5 microvolts at the default resolution, so 600 microvolts are 120 counts.
    // Another resolution would need another divisor.
    const int threshold = 600 / 5; // 0.6 mV in counts; the R wave in lead II is about 1.2 mV
    std::vector<std::int64_t> peaks;
    // Leaves out the first and last sample because each candidate is compared with both
    // neighbours.
    for (std::size_t i = 1; i + 1 < lead.size(); ++i) {
        // Not below the sample before and strictly above the one after: a flat top gives one peak,
        // at its last sample. The distance test then ignores further maxima within a quarter of a
        // second of the last peak, 50 samples at 200 Hz.
        if (lead[i] > threshold && lead[i] >= lead[i - 1] && lead[i] > lead[i + 1] &&
            (peaks.empty() || static_cast<std::int64_t>(i) - peaks.back() > fs / 4)) {
            peaks.push_back(static_cast<std::int64_t>(i));
        }
    }
    // Equal counts are needed before peaks and beats can be paired by index. A single extra or
    // missed peak would shift every later pair.
    ASSERT_EQ(peaks.size(), beats.size());
    for (std::size_t i = 0; i < beats.size(); ++i) {
        // One sample of tolerance, since noise can move a maximum to the neighbouring sample.
        EXPECT_NEAR(static_cast<double>(peaks[i]), static_cast<double>(beats[i].sample), 1.0) << "beat " << i;
    }
}

// Two generators built from equal options must agree in truth and in file bytes, so neither may
// depend on anything outside the options, such as the clock or a shared random state.
TEST(IshneFileTest, SameSeedGivesTheSameRecordingAndAnotherSeedAnother) {
    CTempFolder folder;
    SSyntheticHolterOptions o;
    o.durationSeconds = 300;
    o.seed = 42;
    // Only these two rates are set; the rest of the mix keeps its defaults, so the comparison
    // takes in more kinds of event than the quiet tests do.
    o.mix.vpbPerHour = 100;
    o.mix.muscleNoisePerHour = 40;
    const CSyntheticHolter a(o);
    const CSyntheticHolter b(o);
    a.WriteIshne(folder / "a.ecg");
    b.WriteIshne(folder / "b.ecg");
    EXPECT_EQ(a.Truth(), b.Truth());
    EXPECT_EQ(ReadFileBytes(folder / "a.ecg"), ReadFileBytes(folder / "b.ecg"));

    o.seed = 43;
    const CSyntheticHolter c(o);
    EXPECT_NE(a.Truth().beats, c.Truth().beats);
    EXPECT_NE(a.RenderAll(), c.RenderAll());

    // Any split into windows gives the same samples as one piece.
    const std::vector<std::int16_t> whole = a.RenderAll();
    std::vector<std::int16_t> pieces(whole.size());
    const int leads = a.Leads();
    // Windows of 1, 10, 37, 118, 361 and so on samples per lead, with borders at uneven places. A
    // renderer that carried state from one window to the next, or restarted its noise in each,
    // would differ from the whole at some border.
    for (std::int64_t first = 0, step = 1; first < a.SamplesPerLead(); first += step, step = step * 3 + 7) {
        // The last window is cut to what remains. Positions count samples per lead, so the target
        // offset is multiplied by the number of leads.
        const std::int64_t n = std::min(step, a.SamplesPerLead() - first);
        a.Render(first, n, std::span(pieces).subspan(static_cast<std::size_t>(first * leads)));
    }
    EXPECT_EQ(pieces, whole);
}

TEST(IshneFileTest, ByteBuilderMakesTheWritersFile) {
    // Reader tests make files with the byte builder; a valid one must be byte for byte what the writer makes.
    CTempFolder folder;
    SSyntheticHolterOptions o = QuietOptions(20);
    o.leads = 2;
    const CSyntheticHolter holter(o);
    holter.WriteIshne(folder / "w.ecg");
    CIshneBytes built(holter.IshneHeader());
    // The checksum comes last because the header it covers also holds the sample count.
    built.SetSamples(holter.RenderAll()).UpdateChecksum();
    EXPECT_EQ(built.Bytes(), ReadFileBytes(folder / "w.ecg"));
}

TEST(IshneFileTest, ByteBuilderDefaultsAndExtension) {
    CIshneBytes fresh;
    EXPECT_EQ(fresh.Int32At(Ishne::kVariableBlockSize), 0);
    EXPECT_EQ(fresh.Int32At(Ishne::kVariableBlockOffsetField), 522);
    EXPECT_EQ(fresh.Int32At(Ishne::kSamplesBlockOffset), 522);
    EXPECT_EQ(fresh.Int16At(Ishne::kFileVersion), 1);
    EXPECT_EQ(fresh.Int16At(Ishne::kRecordDate + 4), -9);
    // Slot 11, the last of the twelve lead codes at 2 bytes each, is unused in a fresh header.
    EXPECT_EQ(fresh.Int16At(Ishne::kLeadSpecification + 22), -9);
    EXPECT_EQ(fresh.Int16At(Ishne::kLeadQuality), -9);
    EXPECT_EQ(fresh.Int16At(Ishne::kLeadResolution), 0);
    EXPECT_EQ(fresh.Bytes().size(), 522U);

    SIshneHeader header;
    // The third text is 45 characters for a 40-byte field, so it has to be cut. The checks below
    // expect exactly 40 characters, up to the end of the block.
    header.extension = SIshneExtension{"visit-1", "site-2", std::string(45, 'p'), {}};
    header.lastName = std::string(40, 'L'); // fills its field: no terminator, and First Name's field is untouched
    CIshneBytes file(header);
    const std::vector<std::uint8_t> bytes = file.Bytes();
    // The extension adds a 7-byte signature and a 128-byte block, 135 bytes in all, which moves
    // the samples from 522 to 657.
    ASSERT_EQ(bytes.size(), 522U + 7 + 128);
    EXPECT_EQ(file.Int32At(Ishne::kVariableBlockSize), 135);
    EXPECT_EQ(file.Int32At(Ishne::kSamplesBlockOffset), 522 + 135);
    EXPECT_EQ(std::string(bytes.begin() + 522, bytes.begin() + 529), "ASVB2.0");
    // Reading through a plain pointer stops at the first zero byte, so this also shows that the
    // shorter texts are terminated within the block. The cut text above has no terminator and is
    // compared by range.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[529 + 8])), "visit-1");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[529 + 48])), "site-2");
    EXPECT_EQ(std::string(&bytes[529 + 88], &bytes[529 + 128]), std::string(40, 'p'));
    EXPECT_EQ(bytes[Ishne::kLastName + 39], 'L');
    EXPECT_EQ(bytes[Ishne::kFirstName], 0);
    // The checksum covers the variable-length block too.
    const auto stored = static_cast<std::uint16_t>(bytes[8] | (bytes[9] << 8));
    EXPECT_EQ(stored, ReferenceCrc16(bytes.data() + 10, 512 + 135));
    // Byte 521 is the last of the fixed header, so a 2-byte value there would run over its end.
    // The file itself goes on to 657 bytes: the setter is bounded by the header, not by the size
    // of the file.
    EXPECT_THROW(file.SetInt16(521, 1), std::out_of_range);
    // Lead slots run from 0 to 11.
    EXPECT_THROW(file.SetLeadCode(12, 1), std::out_of_range);
}

TEST(IshneFileTest, WriterRefusesHeadersNoReaderAccepts) {
    CTempFolder folder;
    // In turn: no leads, more leads than the twelve slots, a zero rate, a zero resolution, and a
    // rate above 32767, the most its signed 16-bit field can hold.
    for (const auto& [leads, rate, resolution] :
         {std::tuple{0, 200, 5000}, {13, 200, 5000}, {3, 0, 5000}, {3, 200, 0}, {3, 40000, 5000}}) {
        SIshneHeader header;
        header.leads = leads;
        header.samplingRate = rate;
        header.resolutionNanovolts = resolution;
        EXPECT_THROW(CIshneWriter(folder / "x.ecg", header), std::invalid_argument) << leads << " " << rate;
    }
    CIshneWriter writer(folder / "x.ecg", SIshneHeader{});
    const std::int16_t partial[] = {1, 2, 3, 4};
    EXPECT_THROW(writer.WriteSamples(partial), std::invalid_argument); // 4 samples are not whole frames of 3 leads
}

// Every recording the options allow: files and truth agree, the header carries the values asked for, and the R wave
// has its amplitude in counts whatever the resolution.
TEST(IshneFileTest, RangesOfLeadsRatesAndResolutions) {
    // One combination of options. The flag chooses whether the header's sample count is per lead
    // or over all leads.
    struct SCase {
        int leads;
        int rate;
        double resolution;
        bool perLead;
    };
    const SCase cases[] = {{1, 128, 2.5, false},  {2, 200, 5.0, true},   {3, 257, 7.5, false},
                           {8, 500, 10.0, false}, {12, 1000, 2.5, true}, {12, 128, 10.0, false}};
    CTempFolder folder;
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.leads << " leads, " << c.rate << " Hz, " << c.resolution << " uV");
        SSyntheticHolterOptions o;
        o.leads = c.leads;
        o.samplingRate = c.rate;
        o.resolutionMicrovolts = c.resolution;
        o.sampleCountPerLead = c.perLead;
        o.durationSeconds = 20;
        // Gives every case its own seed that stays the same between runs, for example 3257 for 3
        // leads at 257 Hz.
        o.seed = static_cast<std::uint64_t>(c.leads * 1000 + c.rate);
        // Without noise the sample at a beat's position shows the R wave's own height, which the
        // amplitude check at the end relies on.
        o.noiseMicrovolts = 0;
        o.mix.calibrationSeconds = 0;
        const CSyntheticHolter holter(o);
        holter.WriteIshne(folder / "r.ecg");
        WriteTruthCsv(folder / "r.csv", holter.Truth());
        // Goes on with the truth as read from the CSV, so a beat position damaged on the way
        // through the text would show in the checks that follow.
        const SHolterTruth truth = ReadTruthCsv(folder / "r.csv");
        const std::vector<std::string> problems = CheckIshneAgainstTruth(folder / "r.ecg", truth);
        EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());

        const std::vector<std::uint8_t> file = ReadFileBytes(folder / "r.ecg");
        const std::int64_t perLead = static_cast<std::int64_t>(c.rate) * 20;
        // For 12 leads at 1000 Hz counted per lead the field holds 20,000; over all leads it would
        // be 240,000. The file size below is the same either way.
        EXPECT_EQ(I32At(file, 14), c.perLead ? perLead : perLead * c.leads);
        EXPECT_EQ(static_cast<std::int64_t>(file.size()), 522 + 2 * perLead * c.leads);
        for (int slot = 0; slot < 12; ++slot) {
            // The header stores nanovolts per count: 7.5 microvolts become 7500. Slots past the
            // last lead hold 0.
            EXPECT_EQ(I16At(file, 206 + 2 * static_cast<std::size_t>(slot)),
                      slot < c.leads ? static_cast<int>(c.resolution * 1000) : 0);
        }
        // Lead 0 is lead II; its normal R waves are about 1.2 mV.
        const std::vector<std::int16_t> lead = holter.RenderLead(0);
        int tallest = 0;
        for (const SBeat& beat : truth.beats) {
            tallest = std::max<int>(tallest, lead[static_cast<std::size_t>(beat.sample)]);
        }
        // Counts times microvolts per count, divided by 1000. A 1.2 mV wave is 480 counts at 2.5
        // microvolts and 120 counts at 10, and both come back as 1.2.
        const double millivolts = tallest * c.resolution / 1000.0;
        EXPECT_GT(millivolts, 0.9);
        EXPECT_LT(millivolts, 1.8);
    }
}

// The check re-reads the file on its own and names what is wrong.
TEST(IshneFileTest, CheckFindsDamage) {
    CTempFolder folder;
    SSyntheticHolterOptions o = QuietOptions(10);
    const CSyntheticHolter holter(o);
    const SHolterTruth& truth = holter.Truth();
    const std::vector<std::int16_t> samples = holter.RenderAll();
    // Builds a new valid file on each call, so one case's damage cannot carry over into the next.
    auto good = [&] {
        CIshneBytes file(holter.IshneHeader());
        file.SetSamples(samples).UpdateChecksum();
        return file;
    };
    // The comma operator writes the file first and then passes its path on. If the undamaged file
    // had problems of its own, the cases below would prove nothing.
    ASSERT_TRUE(CheckIshneAgainstTruth((good().WriteTo(folder / "good.ecg"), folder / "good.ecg"), truth).empty());

    struct SDamage {
        const char* name;
        std::function<void(CIshneBytes&)> damage;
        const char* expected; // a word of the problem's text
    };
    // Cases that change the header or the samples renew the checksum, so the check has to find the
    // damage itself and not just a mismatch. The stale checksum case leaves that step out on
    // purpose. The six trailing bytes make one whole frame of 3 leads, so the size still divides
    // evenly and only the stored count gives them away.
    const SDamage damages[] = {
        {"wrong magic", [](CIshneBytes& f) { f.SetMagic("ISHNE2.0").UpdateChecksum(); }, "magic"},
        {"stale checksum", [](CIshneBytes& f) { f.SetText(Ishne::kFirstName, 40, "Changed"); }, "checksum"},
        {"lead count 13", [](CIshneBytes& f) { f.SetLeads(13).UpdateChecksum(); }, "lead count"},
        {"lead count 0", [](CIshneBytes& f) { f.SetLeads(0).UpdateChecksum(); }, "lead count"},
        {"unequal resolutions", [](CIshneBytes& f) { f.SetLeadResolution(1, 2500).UpdateChecksum(); }, "resolution"},
        {"other rate", [](CIshneBytes& f) { f.SetSamplingRate(250).UpdateChecksum(); }, "sampling rate"},
        {"per-lead count", [&](CIshneBytes& f) { f.SetSamples(samples, true).UpdateChecksum(); }, "samples block"},
        {"truncated", [](CIshneBytes& f) { f.Truncate(522 + 1000); }, "file size"},
        {"trailing bytes", [](CIshneBytes& f) { f.AppendRaw(std::vector<std::uint8_t>(6, 0)); }, "file size"},
        {"invalid samples",
         [&](CIshneBytes& f) {
             // Changes a copy, because the sample vector is shared by reference with the other
             // cases.
             std::vector<std::int16_t> bad = samples;
             bad[100] = -32768;
             f.SetSamples(bad).UpdateChecksum();
         },
         "-32768"},
        {"start time",
         [](CIshneBytes& f) {
             f.SetStartTime({9, 0, 0}).UpdateChecksum();
         },
         "start time"},
        {"header only", [](CIshneBytes& f) { f.Truncate(100); }, "shorter"},
    };
    for (const SDamage& d : damages) {
        SCOPED_TRACE(d.name);
        CIshneBytes file = good();
        d.damage(file);
        file.WriteTo(folder / "bad.ecg");
        const std::vector<std::string> problems = CheckIshneAgainstTruth(folder / "bad.ecg", truth);
        ASSERT_FALSE(problems.empty());
        bool named = false;
        // One damage can raise several problems, so the expected word may be in any of them, not
        // just the first.
        for (const std::string& p : problems) {
            named = named || p.find(d.expected) != std::string::npos;
        }
        EXPECT_TRUE(named) << problems.front();
    }
}

// The command-line tool as the demo script runs it.
TEST(HoltergenTest, MakesAndChecksARecordingAndFailsOnDamage) {
    // bin/ of the build: from the environment, else beside tests/ where this executable lives.
    const char* binDir = std::getenv("VELT_BIN_DIR");
    const std::filesystem::path bin = binDir ? std::filesystem::path(binDir)
                                             : std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../bin";
    const std::filesystem::path tool = bin / "holtergen";
    // A build without the tool skips this test instead of failing it.
    if (!std::filesystem::exists(tool)) {
        GTEST_SKIP() << "holtergen is not built in " << bin;
    }
    CTempFolder folder;
    const std::string ecg = (folder / "s.ecg").string();
    const std::string csv = (folder / "s.csv").string();
    // Runs the tool through the shell and returns its exit code, or -1 if it did not exit
    // normally. Both output streams go to out.txt, which each run overwrites, and the single
    // quotes keep paths with spaces whole.
    auto run = [&](const std::string& arguments) {
        const std::string command =
            "'" + tool.string() + "' " + arguments + " > '" + (folder / "out.txt").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    ASSERT_EQ(run("--minutes 1 --leads 2 --rate 250 --seed 3 --out '" + ecg + "' --truth '" + csv + "'"), 0);
    // 522 + 2 bytes x 2 leads x 250 Hz x 60 s = 60,522 bytes.
    EXPECT_EQ(std::filesystem::file_size(ecg), 522U + 2U * 2 * 250 * 60);
    EXPECT_EQ(run("--check '" + ecg + "' --truth '" + csv + "'"), 0);

    std::vector<std::uint8_t> bytes = ReadFileBytes(ecg);
    bytes[30] ^= 0x01; // inside First Name: the checksum no longer matches
    // The temporary stream closes at the end of this statement, so the changed bytes are in the
    // file before the tool reads it.
    std::ofstream(ecg, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_NE(run("--check '" + ecg + "' --truth '" + csv + "'"), 0);
    // Has to be read before the next run, which replaces the output.
    const std::vector<std::uint8_t> output = ReadFileBytes(folder / "out.txt");
    EXPECT_NE(std::string(output.begin(), output.end()).find("checksum"), std::string::npos);

    EXPECT_NE(run("--minutes 1 --leads 13 --out '" + ecg + "' --truth '" + csv + "'"), 0);
    EXPECT_NE(run("--check '" + ecg + "' --truth '" + (folder / "missing.csv").string() + "'"), 0);
}
