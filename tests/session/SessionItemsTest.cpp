#include "session/SessionItems.h"
#include "session/TemplateItems.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velt::Session;
using boost::posix_time::time_from_string;

namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out += char(v);
    return out;
}

template <typename Item> std::string Encode(const Item& item) {
    std::string out;
    CByteWriter writer(out);
    item.Write(writer);
    return out;
}

template <typename Item> Item Decode(const std::string& bytes, float version = 1.3f) {
    CByteReader reader(bytes, version);
    Item item;
    item.Read(reader);
    EXPECT_TRUE(reader.AtEnd());
    return item;
}

const std::string kMinusNine = Bytes({0, 0, 0, 0, 0, 0, 0x22, 0xC0});

} // namespace

TEST(SessionItems, DefaultItemsEncodeToTheirGoldenBytes) {
    EXPECT_EQ(Encode(NoiseItem{}), Bytes({0x2C, 0x01}) + kMinusNine + kMinusNine);

    LabelItem lead;
    lead.code = kLabelLead;
    lead.Set("V1", "");
    EXPECT_EQ(Encode(lead), Bytes({0x18, 0, 2, 0}) + "V1");

    const std::string templ = Encode(TemplateItem{});
    EXPECT_EQ(templ.size(), 28u);
    EXPECT_EQ(templ, Bytes({0x64, 0}) + std::string(26, '\0'));

    BeatsFamilyItem group;
    group.name = "abc";
    EXPECT_EQ(Encode(group).size(), 38u + 3u);

    EXPECT_EQ(Encode(RRItem{}), kMinusNine + Bytes({0xF7, 0xFF, 0xFF, 0xFF}));
}

TEST(SessionItems, LabelNamesAndValues) {
    LabelItem named;
    named.Set("800", "longest RR");
    EXPECT_EQ(named.text, "longest RR$#$800");
    EXPECT_EQ(named.GetName(), "longest RR");
    EXPECT_EQ(named.GetValue(), "800");

    named.Set("a$#$b", "n");
    EXPECT_EQ(named.GetValue(), "a$#$b");

    LabelItem unnamed;
    unnamed.Set("x$#$y", "");
    EXPECT_EQ(unnamed.GetName(), "x");

    LabelItem lead;
    lead.code = kLabelLead;
    EXPECT_THROW(lead.Set("v", "name"), std::runtime_error);
    lead.Set("v", "");
    EXPECT_EQ(lead.text, "v");

    LabelItem templ;
    templ.code = kLabelTemplateId;
    templ.text = "a$#$b";
    EXPECT_EQ(templ.GetValue(), "a$#$b");
    EXPECT_EQ(templ.GetName(), "");
}

TEST(SessionItems, EveryKindReadsBackWhatItWrote) {
    BeatItem beat;
    beat.code = 102;
    beat.position = 1234.5;
    beat.labels.push_back(LabelItem(kLabelTemplateId, "7"));
    beat.labels.push_back(LabelItem(kLabelRR, "812 ms"));
    EXPECT_EQ(Decode<BeatItem>(Encode(beat)), beat);

    RhythmItem rhythm;
    rhythm.code = 331;
    rhythm.start = 10;
    rhythm.end = 20;
    rhythm.labels.push_back(LabelItem(kLabelUndef, "75 bpm", "Max HR"));
    EXPECT_EQ(Decode<RhythmItem>(Encode(rhythm)), rhythm);

    AlarmItem alarm{510, "VT alarm", 5, 6, "180 bpm"};
    EXPECT_EQ(Decode<AlarmItem>(Encode(alarm)), alarm);

    EventStripItem strip{"Strip 1", 100, 200};
    EXPECT_EQ(Decode<EventStripItem>(Encode(strip)), strip);

    TimePointWindowItem tp;
    tp.startTime = time_from_string("2024-01-02 10:00:01.5");
    tp.duration = 60;
    tp.name = "TP1";
    tp.secondText = "VISIT";
    tp.value = 30;
    tp.windows.push_back({time_from_string("2024-01-02 10:00:10"), 10, "AW", "second", std::string(70000, 'Q')});
    EXPECT_EQ(Decode<TimePointWindowItem>(Encode(tp)), tp);

    ProtocolEventItem event{time_from_string("2024-01-02 11:00:00"), "Dose", "10 mg"};
    EXPECT_EQ(Decode<ProtocolEventItem>(Encode(event)), event);

    TemplateItem templ;
    templ.code = 101;
    templ.templateId = 5;
    templ.AddLead("I", std::vector<std::int16_t>(300, 7));
    templ.AddLead("II", std::vector<std::int16_t>(300, -3));
    const std::string templBytes = Encode(templ);
    EXPECT_EQ(templBytes.size(), 28u + 2 * (4 + 1) + 1 /* "II" */ + 1200u);
    EXPECT_EQ(Decode<TemplateItem>(templBytes), templ);

    BeatsFamilyItem group;
    group.familyType = 2;
    group.name = "Morphology";
    group.pairs = {{"k", "v"}};
    FamilyItem family;
    family.binKey = 3;
    family.familySize = 42;
    family.medianValue = 800;
    family.entries.push_back({LabelItem(kLabelLead, "II"), 417, 160.0, "", ""});
    family.AddLead("II", {1, 2, 3});
    group.families.push_back(family);
    EXPECT_EQ(Decode<BeatsFamilyItem>(Encode(group)), group);
}

TEST(SessionItems, TimeTextsFollowTheSimpleStringForm) {
    EXPECT_EQ(FormatSessionTime(time_from_string("2024-01-02 10:00:01")), "2024-Jan-02 10:00:01");
    EXPECT_EQ(FormatSessionTime(time_from_string("2024-01-02 10:00:01.5")), "2024-Jan-02 10:00:01.500000");
    EXPECT_EQ(FormatSessionTime(boost::posix_time::ptime()), "not-a-date-time");
    EXPECT_TRUE(ParseSessionTime("not-a-date-time").is_not_a_date_time());
    EXPECT_TRUE(ParseSessionTime("+infinity").is_pos_infinity());
    EXPECT_THROW(ParseSessionTime("garbage"), std::exception);
}

TEST(SessionItems, CodeChecksOnReading) {
    struct Case {
        std::string bytes;
        const char* message; // nullptr: reads
    };
    auto withCode = [](int code, std::size_t tail) {
        return Bytes({code & 0xFF, code >> 8}) + std::string(tail, '\0');
    };
    const std::vector<std::pair<std::string, const char*>> noise = {{withCode(299, 16), "Invalid NoiseItem"},
                                                                    {withCode(301, 16), nullptr},
                                                                    {withCode(302, 16), "Invalid NoiseItem"}};
    for (const auto& [bytes, message] : noise) {
        if (message)
            EXPECT_THROW(
                {
                    try {
                        Decode<NoiseItem>(bytes);
                    } catch (const std::runtime_error& e) {
                        EXPECT_STREQ(e.what(), message);
                        throw;
                    }
                },
                std::runtime_error);
        else
            EXPECT_NO_THROW(Decode<NoiseItem>(bytes));
    }
    auto readError = [](auto item, const std::string& bytes) -> std::string {
        CByteReader reader(bytes, 1.3f);
        try {
            item.Read(reader);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(readError(BeatItem{}, withCode(110, 10)), "Invalid BeatItem");
    EXPECT_EQ(readError(BeatItem{}, withCode(109, 10)), "");
    EXPECT_EQ(readError(RhythmItem{}, withCode(332, 18)), "Invalid RhytmItem");
    EXPECT_EQ(readError(RhythmItem{}, withCode(250, 18)), "");
    EXPECT_EQ(readError(RhythmItem{}, withCode(330, 18)), "");
    EXPECT_EQ(readError(AlarmItem{}, withCode(525, 24)), "Invalid AlarmItem");
    EXPECT_EQ(readError(TemplateItem{}, withCode(99, 26)), "Invalid TemplateItem");
    // A label count far beyond the payload is damage, not an allocation.
    EXPECT_EQ(readError(BeatItem{}, withCode(101, 8) + Bytes({0xFF, 0xFF})), "Invalid section");
}

TEST(SessionItems, WritersRefuseWhatCannotReadBack) {
    auto writeError = [](const auto& item) -> std::string {
        try {
            Encode(item);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(writeError(TimePointWindowItem{}), "Invalid TimePointWindowItem");
    EXPECT_EQ(writeError(ProtocolEventItem{}), "Invalid ProtocolEventItem");
    TimePointWindowItem tp;
    tp.duration = 1;
    tp.windows.emplace_back();
    EXPECT_EQ(writeError(tp), "Invalid AnalysisWindowItem");

    TemplateItem templ;
    templ.leads.labels.emplace_back();
    EXPECT_EQ(writeError(templ), "Invalid TemplateItem");
    templ = TemplateItem{};
    templ.AddLead("I", {1, 2});
    templ.AddLead("II", {1});
    EXPECT_NE(writeError(templ).find("Invalid TemplateItem"), std::string::npos);

    EventStripItem strip;
    strip.text.assign(65536, 'x');
    EXPECT_NE(writeError(strip).find("Text too long"), std::string::npos);
    strip.text.assign(65535, 'x');
    EXPECT_EQ(Decode<EventStripItem>(Encode(strip)).text.size(), 65535u);
}

TEST(SessionItems, OlderVersionsLackTheLaterFields) {
    AlarmItem alarm{501, "a", 1, 2, ""};
    std::string bytes = Encode(alarm);
    bytes.resize(bytes.size() - 4); // a version 1.1 alarm has no second text
    EXPECT_EQ(Decode<AlarmItem>(bytes, 1.1f), alarm);

    TimePointWindowItem tp;
    tp.startTime = time_from_string("2024-01-02 10:00:00");
    tp.duration = 5;
    tp.name = "TP";
    std::string v10;
    CByteWriter w(v10);
    w.PutTime(tp.startTime, "t");
    w.PutI32(5);
    w.PutText16("TP", "n");
    w.PutI32(0);
    EXPECT_EQ(Decode<TimePointWindowItem>(v10, 1.0f), tp);
    // From 1.1 on, a window count of 0 stands alone.
    EXPECT_EQ(Encode(tp).size(), v10.size() + 2 + 2);

    FamilyItem family;
    family.familySize = 0;
    std::string fam = Encode(family);
    fam.resize(fam.size() - 2);
    EXPECT_EQ(Decode<FamilyItem>(fam, 1.2f), family);
}
