// Compressed recordings that are damaged or suspect, opened by the built Quorvel in batch mode as a user's script
// would: a damaged one is refused with the file, the chunk and the reason; a suspect one opens with a warning.

#include "PackedTestSupport.h"

#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Velt::PluginSystem::Test;
using Bytes = std::vector<std::uint8_t>;

namespace {

class PackedProgramTest : public Velt::TestSupport::CProgramTest {
protected:
    void SetUp() override { SetUpProgram("packed-program", {"Plugins/PackedReader.so"}); }

    // Two leads of 13,000 samples at the rate, in chunks of 600 s: at 10 Hz three chunks of 6,000, 6,000 and 1,000.
    Bytes Recording(int rate) {
        std::vector<std::vector<std::int16_t>> leads(2, std::vector<std::int16_t>(13000));
        std::mt19937 random(5);
        for (auto& lead : leads)
            for (auto& sample : lead)
                sample = std::int16_t(int(random() % 2000) - 1000);
        const std::string path = (m_Folder / "made.QZecg").string();
        WriteCompressedFile(path, rate, 200, {"I", "II"}, leads);
        Bytes bytes = ReadBytes(path);
        fs::remove(path);
        return bytes;
    }
    static void Put16(Bytes& bytes, std::size_t at, std::int16_t value) {
        bytes[at] = std::uint8_t(value);
        bytes[at + 1] = std::uint8_t(std::uint16_t(value) >> 8);
    }
    // Where the chunk of the first sample begins: after the header, the labels and the property block.
    static std::size_t FirstChunk(const Bytes& bytes) {
        const std::string text(bytes.begin(), bytes.end());
        return text.find("$I2$");
    }
};

// A chunk in the middle whose data cannot be decoded: the run says which file, which chunk and why, ends with the
// result of a recording that cannot be opened, and saves no session.
TEST_F(PackedProgramTest, ARecordingWithAnUndecodableChunkIsRefusedWithTheFileAndTheChunk) {
    Bytes bytes = Recording(10);
    const std::size_t first = FirstChunk(bytes);
    const std::size_t second = first + 20 + (bytes[first + 12] | bytes[first + 13] << 8);
    ASSERT_EQ(bytes.at(second), '$');
    bytes[second + 24] ^= 0x55;
    const fs::path input = m_Folder / "damaged.QZecg";
    WriteBytes(input.string(), bytes);
    const Velt::TestSupport::SProgramRun run = Run({"--hide", "--input", input.string(), "--saveSession"});
    EXPECT_EQ(run.exitCode, 255) << run.out << run.err;
    EXPECT_NE(run.err.find("Unable to read the file " + input.string() + ": Invalid chunk at offset " +
                           std::to_string(second) + " (samples 6000 to 12000): "),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(m_Folder / "damaged.ovra"));
}

// Rates no recorder uses and a start date no calendar has open with the warnings the ISHNE reader gives for them; the
// start is then unknown.
TEST_F(PackedProgramTest, SuspectHeadersOpenWithTheWarningsOfEveryReader) {
    struct SCase {
        const char* name;
        int rate;
        std::int16_t month;
        const char* warning;
    };
    const SCase cases[] = {
        {"1 Hz", 1, 1, "Unusual sampling rate of 1 Hz: the recording may be corrupted"},
        {"32767 Hz", 32767, 1, "Unusual sampling rate of 32767 Hz: the recording may be corrupted"},
        {"month 13", 200, 13, "Invalid date of recording 15/13/2024 8:0:0: the start time is unknown"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = Recording(c.rate);
        Put16(bytes, 24, c.month);
        const fs::path input = m_Folder / "suspect.QZecg";
        WriteBytes(input.string(), bytes);
        const Velt::TestSupport::SProgramRun run = Run({"--hide", "--input", input.string()});
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_NE(run.err.find("Reading process information of " + input.string() + ":\n\t" + c.warning + "\n"),
                  std::string::npos)
            << run.err;
    }
}

// A byte of the header changed where the format allows only text (a lead label, its NUL padding, the subject ID or
// name) opens with the damage said, as a failed ISHNE checksum is; a sound header says nothing, and a version the
// format does not have is refused.
TEST_F(PackedProgramTest, ADamagedHeaderIsSaid) {
    std::vector<std::vector<std::int16_t>> leads(2, std::vector<std::int16_t>(4000, 10));
    const std::string made = (m_Folder / "made.QZecg").string();
    WriteCompressedFile(made, 200, 200, {"I", "II"}, leads,
                        {{1, "S1234567"}, {2, "Jane Roe"}, {3, "Recorder 7"}, {4, ""}});
    const Bytes sound = ReadBytes(made);
    const std::string text(sound.begin(), sound.end());
    const std::size_t labels = 36, id = text.find("S1234567"), name = text.find("Jane Roe");
    ASSERT_NE(id, std::string::npos);
    ASSERT_NE(name, std::string::npos);
    struct SCase {
        const char* name;
        std::size_t at;    // the byte changed
        std::uint8_t flip; // the bits flipped (0: none)
        const char* said;  // nullptr: nothing
    };
    const SCase cases[] = {
        {"sound", 0, 0, nullptr},
        {"subject ID", id + 1, 0x20, "Damaged header: the subject ID is not text: the recording may be corrupted"},
        {"subject name", name + 4, 0x20,
         "Damaged header: the subject's name is not text: the recording may be corrupted"},
        {"a lead label", labels + 32, 0x48, "Damaged header: the label of lead 2 is not text"},
        {"a label's padding", labels + 20, 0x01, "Damaged header: the label of lead 1 is not text"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = sound;
        bytes.at(c.at) ^= c.flip;
        const fs::path input = m_Folder / "header.QZecg";
        WriteBytes(input.string(), bytes);
        const Velt::TestSupport::SProgramRun run = Run({"--hide", "--input", input.string()});
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        if (c.said)
            EXPECT_NE(run.err.find("Reading process information of " + input.string() + ":\n\t" + c.said),
                      std::string::npos)
                << run.err;
        else
            EXPECT_EQ(run.err.find("Damaged header"), std::string::npos) << run.err;
    }
    Bytes negative = sound;
    Put16(negative, 10, -1);
    const fs::path input = m_Folder / "version.QZecg";
    WriteBytes(input.string(), negative);
    const Velt::TestSupport::SProgramRun run = Run({"--hide", "--input", input.string()});
    EXPECT_EQ(run.exitCode, 255) << run.out << run.err;
}

} // namespace
