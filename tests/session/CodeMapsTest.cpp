#include "session/CodeMaps.h"
#include "session/Base64.h"
#include "session/SessionTables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Velt::Session;

TEST(SessionTables, VersionsAndNames) {
    EXPECT_TRUE(LookUpFormatVersion("OVRA 1.3"));
    EXPECT_FALSE(LookUpFormatVersion("ovra 1.3"));
    EXPECT_FALSE(LookUpFormatVersion("OVRA  1.3"));
    EXPECT_FLOAT_EQ(*LookUpFormatVersion("OVRA 1.0"), 1.0f);
    EXPECT_EQ(RhythmNameTable().at(330), "Ventricular Flutter");
    EXPECT_EQ(RhythmNameTable().count(230), 0u);
    EXPECT_EQ(BeatCodeTable().at(109), "X");
    EXPECT_EQ(BeatCodeTable().count(110), 0u);
    EXPECT_EQ(SectionNameTable().size(), 16u);
    EXPECT_EQ(LabelNameTable().at(34), "HL7 aECG Demographics");
}

TEST(SessionCodeMaps, BothDirectionsWithTheirDefaults) {
    struct Case {
        int (*map)(int);
        int in, out;
    };
    const Case cases[] = {
        {[](int t) { return BeatTypeToCode(t); }, 77, 102},
        {[](int c) { return int(BeatCodeToType(c)); }, 102, 77},
        {[](int c) { return int(BeatCodeToType(c)); }, 110, 70},
        {[](int t) { return BeatTypeToCode(t); }, 141, 100},
        {[](int t) { return BeatTypeToCode(t); }, 71, 109},
        {[](int t) { return int(RhythmTypeToCode(t)); }, 91, 219},
        {[](int t) { return int(RhythmTypeToCode(t)); }, 80, 200},
        {[](int t) { return int(RhythmTypeToCode(t)); }, 41, 228},
        {[](int t) { return int(RhythmTypeToCode(t)); }, 57, 224},
        {[](int c) { return int(RhythmCodeToType(c)); }, 228, 141},
        {[](int c) { return int(RhythmCodeToType(c)); }, 330, 105},
        {[](int c) { return int(RhythmCodeToType(c)); }, 250, 141},
        {[](int t) { return int(AlarmTypeToCode(t)); }, 117, 501},
        {[](int t) { return int(AlarmTypeToCode(t)); }, 140, 524},
        {[](int t) { return int(AlarmTypeToCode(t)); }, 141, 500},
        {[](int c) { return int(AlarmCodeToType(c)); }, 500, 141},
        {[](int c) { return int(AlarmCodeToType(c)); }, 524, 140},
        {[](int t) { return MeasureTypeToCode(t); }, 42, 411},
        {[](int t) { return MeasureTypeToCode(t); }, 19, 411},
        {[](int c) { return int(MeasureCodeToType(c)); }, 411, 19},
        {[](int t) { return MeasureTypeToCode(t); }, 6, 400},
        {[](int c) { return int(MeasureCodeToType(c)); }, 400, 141},
        {[](int t) { return MeasureTypeToCode(t); }, 141, 443},
        {[](int c) { return int(MeasureCodeToType(c)); }, 443, 141},
        {[](int t) { return MeasureTypeToCode(t); }, 17, 418},
        {[](int t) { return MeasureTypeToCode(t); }, 36, 436},
        {[](int t) { return MeasureTypeToCode(t); }, 54, 442},
        {[](int c) { return int(MeasureCodeToType(c)); }, 407, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.map(c.in), c.out) << c.in;
    // Every rhythm and beat code read back gives the type it came from.
    for (int type = 0; type <= 141; ++type) {
        if (RhythmTypeToCode(type) != 228) {
            EXPECT_EQ(int(RhythmCodeToType(RhythmTypeToCode(type))), type);
        }
        if (BeatTypeToCode(type) != 100 || type == 70) {
            EXPECT_EQ(int(BeatCodeToType(BeatTypeToCode(type))), type);
        }
    }
}

TEST(SessionBase64, EncodesAndDecodesWithPaddingAndStops) {
    std::string out;
    EncodeBase64("", 0, out);
    EXPECT_EQ(out, "");
    EncodeBase64("M", 1, out);
    EXPECT_EQ(out, "TQ==");
    EncodeBase64("Ma", 2, out);
    EXPECT_EQ(out, "TWE=");
    EncodeBase64("Man", 3, out);
    EXPECT_EQ(out, "TWFu");

    std::string bytes;
    for (const auto& [text, decoded] : std::vector<std::pair<std::string, std::string>>{
             {"TQ", "M"}, {"TQ==", "M"}, {"TWE", "Ma"}, {"TWE=", "Ma"}, {"T", ""}, {"TWFu\nTWFu", "Man"}}) {
        DecodeBase64(text.data(), text.size(), bytes);
        EXPECT_EQ(bytes, decoded) << text;
    }
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    EncodeBase64(all.data(), all.size(), out);
    DecodeBase64(out.data(), out.size(), bytes);
    EXPECT_EQ(bytes, all);
}

TEST(SessionTempFiles, PrivateFilesInTheTemporaryFolder) {
    const auto folder = std::filesystem::temp_directory_path() / "velt_session_tmp";
    std::filesystem::create_directories(folder);
    const char* old = std::getenv("TMP");
    const std::string saved = old ? old : "";
    setenv("TMP", folder.c_str(), 1);
    std::string a, b;
    MakeTempFilePath(a);
    MakeTempFilePath(b);
    EXPECT_NE(a, b);
    EXPECT_EQ(std::filesystem::path(a).parent_path(), folder);

    std::string path;
    WriteTempFile(path, "<xml/>");
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "<xml/>");
    const auto perms = std::filesystem::status(path).permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    RemoveFileNoThrow(path);
    EXPECT_FALSE(std::filesystem::exists(path));

    setenv("TMP", (folder / "missing").c_str(), 1);
    EXPECT_THROW(WriteTempFile(path, "x"), std::runtime_error);
    if (old)
        setenv("TMP", saved.c_str(), 1);
    else
        unsetenv("TMP");
    std::filesystem::remove_all(folder);
}
