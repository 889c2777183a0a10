// The sample codes, the chunk records and the header block of the compressed format, at the byte level.

#include "PackedTestSupport.h"

#include "plugins/packed/CompressChunk.h"
#include "plugins/packed/CompressHeader.h"
#include "plugins/packed/ZlibStream.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

using namespace Velt::PluginSystem;
using Bytes = std::vector<std::uint8_t>;
using Lead = std::vector<std::int16_t>;

namespace {

// The lowest 16-bit value marks an invalid sample and is not a signal level.
constexpr std::int16_t kInvalid = -32768;

// The sample count comes from the first lead, so all leads must have the same length. The pointers
// refer to the caller's leads and are used only during this call.
Bytes Code(const std::vector<Lead>& leads) {
    std::vector<const Lead*> pointers;
    for (const Lead& lead : leads)
        pointers.push_back(&lead);
    return CodeSamples(pointers, leads.empty() ? 0 : leads.front().size());
}

// A refused decode is reported as a failure here, yet the test goes on with whatever was decoded.
std::vector<Lead> Decode(const Bytes& codes, std::size_t n, std::size_t leads) {
    SampleVectors out;
    EXPECT_TRUE(DecodeSamples(codes.data(), codes.size(), n, leads, out));
    return out;
}

// A sample is normally one byte holding the step from the lead's previous sample. 0x7F marks an
// invalid sample and 0x81 starts an escape with a 16-bit value, low byte first, so 300 (0x012C)
// gives 81 2C 01. Steps of 127 and -127 would collide with those two bytes and are escaped. From
// -30000 to 30000 the step is 60000, or 0xEA60, and adding it modulo 65536 restores 30000. After
// an invalid sample the next value is absolute.
TEST(SampleCodeTest, CodesFollowTheFormsOfTheFormat) {
    struct Case {
        const char* name;
        std::vector<Lead> leads;
        Bytes codes;
    } cases[] = {
        {"first sample 100 is one byte", {{100}}, {0x64}},
        {"first sample 300 is escaped, absolute", {{300}}, {0x81, 0x2C, 0x01}},
        {"steps within 126 are one byte", {{10, 136, 10}}, {0x0A, 0x7E, 0x82}},
        {"a step of 127 is escaped", {{10, 137, 10}}, {0x0A, 0x81, 0x7F, 0x00, 0x81, 0x81, 0xFF}},
        {"-127 is escaped, never 0x81 alone", {{0, -127}}, {0x00, 0x81, 0x81, 0xFF}},
        {"invalid then 5 is absolute", {{kInvalid, 5, 6}}, {0x7F, 0x05, 0x01}},
        {"-30000 to 30000 wraps", {{-30000, 30000}}, {0x81, 0xD0, 0x8A, 0x81, 0x60, 0xEA}},
        {"sample-major order", {{1, 2}, {-1, -3}}, {0x01, 0xFF, 0x01, 0xFE}},
    };
    for (const Case& c : cases) {
        // Both directions are checked, since a coder and decoder sharing one mistake would still
        // pass a round trip.
        EXPECT_EQ(Code(c.leads), c.codes) << c.name;
        EXPECT_EQ(Decode(c.codes, c.leads.front().size(), c.leads.size()), c.leads) << c.name;
    }
}

// A step of 32768 has the bit pattern 0x8000, which inside an escape means invalid. The coder
// therefore steps by 32767, and 16384 comes back as 16383. The next sample, 16380, is exact again,
// so later steps must be taken from the decoded value, or the error would carry on.
TEST(SampleCodeTest, AStepOf32768StaysValidOneCountCloser) {
    const std::vector<Lead> leads = {{-16384, 16384, 16380, -16385, -16384}};
    const std::vector<Lead> decoded = Decode(Code(leads), 5, 1);
    EXPECT_EQ(decoded.front(), (Lead{-16384, 16383, 16380, -16385, -16384}));
    // The same case downwards: from 32767 to -1 is -32768, shortened to -32767, which lands on 0.
    const std::vector<Lead> down = Decode(Code({{32767, -1, 0}}), 3, 1);
    EXPECT_EQ(down.front(), (Lead{32767, 0, 0}));
}

TEST(SampleCodeTest, RandomSignalsRoundTrip) {
    // The fixed seed gives the same signals on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<Lead> leads(1 + round % 4, Lead(300 + round));
        for (Lead& lead : leads)
            for (std::int16_t& s : lead)
                s = std::int16_t(round % 2 ? int(random() % 65536) - 32768 : int(random() % 400) - 200);
        std::vector<Lead> expected = Decode(Code(leads), leads.front().size(), leads.size());
        // Only 32,768 steps move; every other sample comes back as it was.
        for (std::size_t j = 0; j < leads.size(); ++j) {
            for (std::size_t i = 0; i < leads[j].size(); ++i) {
                // The step is measured from the previous decoded sample, since that is what the
                // coder continues from. This also passes over a 0 right after an invalid sample,
                // as 0 - (-32768) is 32768 too.
                const bool halfRange = i > 0 && std::abs(int(leads[j][i]) - int(expected[j][i - 1])) == 32768;
                if (leads[j][i] != kInvalid && !halfRange) {
                    ASSERT_EQ(expected[j][i], leads[j][i]) << round << " " << j << " " << i;
                }
            }
        }
    }
}

// Codes must be used up exactly when the last sample is filled: two one-byte codes can give
// neither three samples nor one.
TEST(SampleCodeTest, CodesThatDoNotFillTheDataExactlyAreRefused) {
    SampleVectors out;
    const Bytes codes = {0x01, 0x02};
    EXPECT_FALSE(DecodeSamples(codes.data(), codes.size(), 3, 1, out)) << "too few";
    EXPECT_FALSE(DecodeSamples(codes.data(), codes.size(), 1, 1, out)) << "left over";
    // An escape needs two bytes after 0x81, and only one is left.
    const Bytes cut = {0x81, 0x01};
    EXPECT_FALSE(DecodeSamples(cut.data(), cut.size(), 1, 1, out)) << "escape cut";
    // An escaped 0x8000 also decodes as invalid, and like 0x7F it makes the following 5 absolute.
    const Bytes invalidEscape = {0x81, 0x00, 0x80, 0x05};
    ASSERT_TRUE(DecodeSamples(invalidEscape.data(), invalidEscape.size(), 2, 1, out));
    EXPECT_EQ(out.front(), (Lead{kInvalid, 5}));
}

TEST(ZlibStreamTest, CompressesOneStreamAndRefusesDamage) {
    Bytes data(100000);
    // The pattern repeats every 13 bytes, so it shrinks far below the tenth asked for below.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t(i * 7 % 13);
    const Bytes compressed = ZlibCompress(data, 9);
    EXPECT_LT(compressed.size(), data.size() / 10);
    EXPECT_EQ(compressed[0], 0x78) << "a zlib header";
    EXPECT_EQ(ZlibDecompress(compressed.data(), compressed.size(), data.size()), data);

    Bytes cut(compressed.begin(), compressed.begin() + compressed.size() / 2);
    EXPECT_THROW(ZlibDecompress(cut.data(), cut.size(), data.size()), std::runtime_error);
    // The size given must be the exact one: a stream that holds one byte more than announced is
    // refused.
    EXPECT_THROW(ZlibDecompress(compressed.data(), compressed.size(), data.size() - 1), std::runtime_error);
    Bytes damaged = compressed;
    // The first two bytes of a zlib stream, read as one big-endian number, must be a multiple of
    // 31. Flipping all bits of the second breaks that, so the error arises at the header.
    damaged[1] ^= 0xFF;
    try {
        ZlibDecompress(damaged.data(), damaged.size(), data.size());
        FAIL() << "damaged header accepted";
    } catch (const std::runtime_error& e) {
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the rest of the message open.
        EXPECT_EQ(std::string(e.what()).rfind("Exception during zlib decompression: (", 0), 0u) << e.what();
    }
}

TEST(CompressHeaderTest, SerializesTheFieldsAtTheirOffsets) {
    CCompressHeader header;
    header.m_nSampleRate = 200;
    header.m_nLeads = 2;
    header.m_nResolution = 400;
    header.m_nSamplesPerLead = 0x01020304;
    header.m_nYear = 2024;
    header.m_nMillisecond = 250;
    header.AddLabel(std::string(32, 'x'));
    // Labels have 32 bytes each; this one is cut to fit, while the one above fills its field with
    // no room for a terminator.
    header.AddLabel(std::string(40, 'y'));
    for (std::int16_t id = 1; id <= 4; ++id)
        header.AddProperty(id, "");
    const Bytes bytes = header.Serialize();
    // 36 fixed bytes, two labels of 32, six bytes for the property size and count, then four empty
    // properties of four bytes each: 122 in all.
    ASSERT_EQ(bytes.size(), 36u + 64u + 6u + 16u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 10), "VELT_CMPRS");
    EXPECT_EQ(bytes[10], 1);
    EXPECT_EQ(bytes[12], 200);
    // Numbers are stored low byte first: 0x01020304 has 0x04 at offset 18 and 0x01 at offset 21.
    EXPECT_EQ(bytes[18], 0x04);
    EXPECT_EQ(bytes[21], 0x01);
    EXPECT_EQ(bytes[22] | bytes[23] << 8, 2024);
    EXPECT_EQ(bytes[34], 250);
    EXPECT_EQ(bytes[36 + 64], 16) << "property bytes";
    EXPECT_EQ(bytes[36 + 64 + 4], 4) << "property count";

    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    CCompressHeader back;
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.GetLabel(0), std::string(32, 'x'));
    EXPECT_EQ(back.GetLabel(1), std::string(32, 'y'));
    // Asking for a label past the last one gives an empty string, not an error.
    EXPECT_EQ(back.GetLabel(2), "");
    EXPECT_EQ(back.m_Properties.size(), 4u);
    EXPECT_EQ(back.m_nSamplesPerLead, 0x01020304);
}

// Builds a header without properties and then overwrites the size and count at its end, so it can
// announce properties that do not follow. Values go in unchecked, as the tests need bad ones; a
// negative lead count simply adds no labels.
Bytes HeaderBytes(std::int16_t version, std::int16_t rate, std::int16_t leads, std::int16_t resolution,
                  std::int32_t samples, std::uint32_t propertyBytes = 0, std::uint16_t propertyCount = 0) {
    CCompressHeader header;
    header.m_nVersion = version;
    header.m_nSampleRate = rate;
    header.m_nLeads = leads;
    header.m_nResolution = resolution;
    header.m_nSamplesPerLead = samples;
    for (int i = 0; i < leads; ++i)
        header.AddLabel("I");
    Bytes bytes = header.Serialize();
    // With no properties added, the last six bytes are the four-byte size and the two-byte count.
    const std::size_t at = bytes.size() - 6;
    for (int b = 0; b < 4; ++b)
        bytes[at + b] = std::uint8_t(propertyBytes >> (8 * b));
    bytes[at + 4] = std::uint8_t(propertyCount);
    bytes[at + 5] = std::uint8_t(propertyCount >> 8);
    return bytes;
}

// Read can succeed on a header whose values make no sense, such as rate 0; ReadChecked turns these
// into a runtime_error. Announcing eight property bytes where none follow already fails in Read,
// whereas a size of zero with a count of 3 is accepted as no properties.
TEST(CompressHeaderTest, AcceptsOnlyValuesARecordingCanHave) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool read;    // Read: magic and version
        bool checked; // ReadChecked
    } cases[] = {
        {"version 1", HeaderBytes(1, 200, 1, 200, 0), true, true},
        {"version 0", HeaderBytes(0, 200, 1, 200, 0), true, true},
        {"version 2", HeaderBytes(2, 200, 1, 200, 0), false, false},
        {"no properties despite a count", HeaderBytes(1, 200, 1, 200, 0, 0, 3), true, true},
        {"rate 0", HeaderBytes(1, 0, 1, 200, 0), true, false},
        {"negative leads", HeaderBytes(1, 200, -1, 200, 0), true, false},
        {"negative length", HeaderBytes(1, 200, 1, 200, -5), true, false},
        {"resolution 0", HeaderBytes(1, 200, 1, 0, 0), true, false},
        {"properties past the file", HeaderBytes(1, 200, 1, 200, 0, 8, 1), false, false},
        {"wrong magic", Bytes{'V', 'E', 'L', 'T', '_', 'C', 'M', 'P', 'R', 'Z', 1, 0}, false, false},
    };
    for (const Case& c : cases) {
        std::istringstream in(std::string(c.bytes.begin(), c.bytes.end()));
        CCompressHeader header;
        EXPECT_EQ(header.Read(in), c.read) << c.name;
        // Read has moved the first stream forward, so the checked read needs a new one that starts
        // at the magic.
        std::istringstream again(std::string(c.bytes.begin(), c.bytes.end()));
        if (c.checked)
            EXPECT_NO_THROW(header.ReadChecked(again, c.bytes.size())) << c.name;
        else
            EXPECT_THROW(header.ReadChecked(again, c.bytes.size()), std::runtime_error) << c.name;
    }
}

} // namespace
