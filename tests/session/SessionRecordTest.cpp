/*
 * Builds session records in memory, encodes them to bytes or files and decodes them again,
 * comparing items, exact bytes and error texts. Valid samples come from SampleRecord and Encode,
 * while Header, Section and NoisePayload assemble files by hand, so that a single count, id,
 * length or marker can be wrong. ReadError turns the outcome of a decode into text, which lets
 * tables of bad input be checked in a loop. The format version read last is state outside the
 * records.
 */
#include "session/SessionRecord.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using namespace Velt::Session;

namespace {

// An empty result means the bytes were decoded without an exception, so a test that expects a
// refusal has to compare with a non-empty message.
std::string ReadError(const std::string& bytes) {
    SessionRecord record;
    try {
        record.Decode(bytes);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Frames a payload as marker (10 bytes), id (2), length (4), payload and trailer (10), so a
// section takes 26 bytes plus its payload. The length is taken from the payload given, even a cut
// one, which keeps the frame sound while the items inside are not.
std::string Section(std::int16_t id, const std::string& payload) {
    std::string out(kSectionMarker);
    // The writer appends to out itself, so the plain appends of payload and trailer further down
    // continue right behind the length.
    CByteWriter w(out);
    w.PutI16(id);
    w.PutU32(std::uint32_t(payload.size()));
    out += payload;
    out += kSectionTrailer;
    return out;
}

std::string Header(const char* version, std::int16_t count) {
    std::string out(version);
    out += std::string(20, '\0');
    CByteWriter(out).PutI16(count);
    return out;
}

// A default item is enough here: its 18 bytes pass Decode, and the first two can be zeroed to get
// the item refused.
std::string NoisePayload() {
    std::string out;
    CByteWriter w(out);
    NoiseItem{}.Write(w);
    return out;
}

// Fills five sections with one item each. The creator text has 12 characters, so encoding has to
// pad it.
SessionRecord SampleRecord() {
    SessionRecord record;
    record.m_Creator = "Qenda v3.2.0";
    record.m_Beats.items.push_back(BeatItem{101, 10.0, {LabelItem(kLabelTemplateId, "1")}});
    record.m_Noise.items.push_back(NoiseItem{301, 1, 2});
    record.m_RecordInfo.items.push_back(LabelItem(kLabelLeads, "3"));
    record.m_Alarms2.items.push_back(AlarmItem{501, "x", 1, 2, "y"});
    record.m_RR.items.push_back(RRItem{5, 800});
    return record;
}

} // namespace

// The 30 bytes are 8 of version, 20 of creator and 2 of section count. A decoded creator keeps its
// padding, hence twenty zero characters rather than an empty string.
TEST(SessionRecord, EmptyRecordIsThirtyBytes) {
    SessionRecord record;
    const std::string bytes = record.Encode();
    EXPECT_EQ(bytes, Header("OVRA 1.3", 0));
    SessionRecord back;
    back.Decode(bytes);
    EXPECT_EQ(back.NonEmptySectionCount(), 0);
    EXPECT_EQ(back.m_Creator, std::string(20, '\0'));
}

TEST(SessionRecord, CreatorTextIsCutOrPaddedToTwentyBytes) {
    SessionRecord record;
    record.m_Creator = std::string(25, 'c');
    EXPECT_EQ(record.Encode().substr(8, 20), std::string(20, 'c'));
    record.m_Creator = "Qenda v3.2.0";
    const std::string bytes = record.Encode();
    SessionRecord back;
    back.Decode(bytes);
    EXPECT_EQ(back.m_Creator, std::string("Qenda v3.2.0") + std::string(8, '\0'));
}

TEST(SessionRecord, SectionsReadTheSameInAnyOrder) {
    SessionRecord record = SampleRecord();
    const std::string bytes = record.Encode();
    // Sections go out in the fixed write order: beats (11) first, the second alarms (25) last.
    EXPECT_EQ(bytes.substr(30, 10), "OVRA_SECT@");
    EXPECT_EQ(bytes[40], 11);

    std::string reversed = Header("OVRA 1.3", 1) + Section(kSectionAlarms2, "");
    SessionRecord a;
    a.Decode(bytes);
    // Same sections reversed.
    std::string swapped = bytes.substr(0, 30);
    std::vector<std::string> sections;
    // The length sits 12 bytes into a section, after the 10-byte marker and the 2-byte id. Adding
    // the 26 bytes of framing gives the next section, so an empty payload would still move the
    // position on.
    for (std::size_t pos = 30; pos < bytes.size();) {
        std::uint32_t length;
        std::memcpy(&length, bytes.data() + pos + 12, 4);
        sections.push_back(bytes.substr(pos, 26 + length));
        pos += 26 + length;
    }
    for (auto it = sections.rbegin(); it != sections.rend(); ++it)
        swapped += *it;
    SessionRecord b;
    b.Decode(swapped);
    EXPECT_EQ(a.m_Beats.items, b.m_Beats.items);
    EXPECT_EQ(a.m_Alarms2.items, b.m_Alarms2.items);
    EXPECT_EQ(a.m_RR.items, b.m_RR.items);
    // Encoding uses its own section order, whatever order the sections were read in, so the
    // reversed file becomes the original again.
    EXPECT_EQ(b.Encode(), bytes);
}

TEST(SessionRecord, OlderVersionsReadAndSetTheCurrentVersion) {
    SessionRecord record;
    record.Decode(Header("OVRA 1.1", 1) + Section(kSectionNoise, NoisePayload()));
    EXPECT_FLOAT_EQ(CurrentFormatVersion(), 1.1f);
    EXPECT_EQ(record.m_Noise.items.size(), 1u);
    SessionRecord latest;
    latest.Decode(Header("OVRA 1.3", 0));
    EXPECT_FLOAT_EQ(CurrentFormatVersion(), 1.3f);
}

TEST(SessionRecord, MalformedFilesGiveTheirErrors) {
    const std::string noise = NoisePayload();
    // The order of the checks shows in the messages. The version is judged on the first eight
    // bytes, so a doubled space leaves "OVRA  1." in the text, and wrong letter case gets the
    // plain message. Next come section count, unknown or repeated ids and an empty beats section,
    // then broken frames, and last an item whose own content is refused.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"OVRA 1.4" + std::string(22, '\0'),
         "Invalid file: the session format \"OVRA 1.4\" is not one this program reads"},
        {"ovra 1.3" + std::string(22, '\0'), "Invalid file"},
        {"OVRA  1.3" + std::string(22, '\0'),
         "Invalid file: the session format \"OVRA  1.\" is not one this program reads"},
        {"OVRA", "Invalid file"},
        {Header("OVRA 1.3", 3) + Section(kSectionNoise, noise) + Section(kSectionRR, std::string(12, '\0')),
         "Invalid file: unexpected sections"},
        {Header("OVRA 1.3", 1) + Section(30, noise), "Invalid file: unexpected sections"},
        {Header("OVRA 1.3", 2) + Section(kSectionNoise, noise) + Section(kSectionNoise, noise),
         "Invalid file: unexpected sections"},
        {Header("OVRA 1.3", 1) + Section(kSectionBeats, ""), "Invalid file: unexpected sections"},
        {Header("OVRA 1.3", 1) + Section(kSectionNoise, noise).substr(0, 26 + 18 - 10) + "OVRA_SECT@",
         "Invalid section"},
        {Header("OVRA 1.3", 1) + Section(kSectionNoise, noise).substr(0, 30), "Invalid section"},
        {Header("OVRA 1.3", 1) + "OVRA_SECT#" + std::string(30, '\0'), "Invalid section"},
        // A payload shorter than its items: the item would read past it.
        {Header("OVRA 1.3", 1) + Section(kSectionNoise, noise.substr(0, 10)), "Invalid section"},
        // A length far beyond the file.
        {Header("OVRA 1.3", 1) + "OVRA_SECT@" + std::string("\x0D\x00\xFF\xFF\xFF\x7F", 6) + "OVRA_SECT!",
         "Invalid section"},
        {Header("OVRA 1.3", 1) + Section(kSectionNoise, std::string("\x00\x00", 2) + noise.substr(2)),
         "Invalid NoiseItem"},
    };
    for (const auto& [bytes, message] : cases)
        EXPECT_EQ(ReadError(bytes), message) << message;
}

// The frames of a file are checked before it is read whole: whatever CheckLayout lets through, Decode finds the
// frames sound, and a frame damaged anywhere is refused with Decode's own message.
TEST(SessionRecord, LayoutCheckRefusesDamagedFramesWithTheMessagesOfReading) {
    // CheckLayout gets the size separately from the stream, and the result has the form ReadError
    // gives, so the two can be compared directly.
    const auto check = [](const std::string& bytes) -> std::string {
        std::istringstream in(bytes);
        try {
            SessionRecord::CheckLayout(in, bytes.size());
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    };
    const std::string noise = NoisePayload();
    const std::string good = Header("OVRA 1.3", 1) + Section(kSectionNoise, noise);
    EXPECT_EQ(check(good), "");
    EXPECT_EQ(check(SampleRecord().Encode()), "");
    const std::vector<std::string> damaged = {
        std::string(4096, '\0'),
        "OVRA 1.4" + std::string(22, '\0'),
        good.substr(0, 20),
        good.substr(0, good.size() - 1),
        good + "OVRA_SECT@",
        Header("OVRA 1.3", 1) + "OVRA_SECT@" + std::string("\x0D\x00\xFF\xFF\xFF\x7F", 6) + "OVRA_SECT!",
        Header("OVRA 1.3", 1) + Section(kSectionNoise, noise).substr(0, 44) + "OVRA_SECT#",
    };
    for (const std::string& bytes : damaged) {
        EXPECT_NE(check(bytes), "") << bytes.size();
        EXPECT_EQ(check(bytes), ReadError(bytes)) << bytes.size();
    }
}

TEST(SessionRecord, DamagedFilesNeverCrash) {
    const std::string good = SampleRecord().Encode();
    // The fixed seed gives the same 2000 damaged files at each run, so a failure can be repeated.
    std::mt19937 random(1234);
    int failures = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string bytes = good;
        const int flips = 1 + int(random() % 4);
        for (int i = 0; i < flips; ++i)
            bytes[random() % bytes.size()] = char(random());
        // The remainder is below the current size, so this always shortens the data, possibly to
        // nothing.
        if (random() % 3 == 0)
            bytes.resize(random() % bytes.size());
        SessionRecord record;
        try {
            record.Decode(bytes);
        } catch (const std::exception&) {
            ++failures;
        }
    }
    EXPECT_GT(failures, 0);
}

TEST(SessionRecord, StreamsAndFiles) {
    SessionRecord record = SampleRecord();
    std::stringstream stream;
    ASSERT_TRUE(record.WriteToStream(stream));
    stream.seekg(10); // read from the beginning whatever the position
    SessionRecord back;
    ASSERT_TRUE(back.ReadFromStream(stream));
    EXPECT_EQ(back.m_Beats.items, record.m_Beats.items);

    // A stream that has already failed is reported by a false result, as is a path that cannot be
    // opened. An item that cannot be encoded throws instead, as RefusedItemLeavesTheOldFile shows.
    std::stringstream bad;
    bad.setstate(std::ios::failbit);
    EXPECT_FALSE(record.WriteToStream(bad));
    EXPECT_FALSE(back.ReadFromStream(bad));
    EXPECT_FALSE(SessionRecord().ReadFromFile("/nonexistent/folder/x.ovra"));
    EXPECT_FALSE(record.WriteToFile("/nonexistent/folder/x.ovra"));

    const auto path = std::filesystem::temp_directory_path() / "velt_session_record_test.ovra";
    ASSERT_TRUE(record.WriteToFile(path.string()));
    SessionRecord fromFile;
    ASSERT_TRUE(fromFile.ReadFromFile(path.string()));
    EXPECT_EQ(fromFile.m_Alarms2.items, record.m_Alarms2.items);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".saving"));
    std::filesystem::remove(path);
}

TEST(SessionRecord, RefusedItemLeavesTheOldFile) {
    const auto path = std::filesystem::temp_directory_path() / "velt_session_refused_test.ovra";
    SessionRecord good = SampleRecord();
    ASSERT_TRUE(good.WriteToFile(path.string()));
    const auto size = std::filesystem::file_size(path);

    SessionRecord bad = SampleRecord();
    // The extra item would change the size of a written file, so an equal size afterwards shows
    // that the old one was not replaced.
    bad.m_ProtocolEvents.items.emplace_back(); // no name
    EXPECT_THROW(bad.WriteToFile(path.string()), std::runtime_error);
    EXPECT_EQ(std::filesystem::file_size(path), size);
    std::filesystem::remove(path);
}
