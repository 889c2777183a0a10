// The annotation XML document built from a session record held in memory: every element kind against a golden file,
// the escaping of texts, and the items that refuse to be written.

#include "XmlTestSupport.h"

#include "plugins/xmlexport/AnnotationXml.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Velt::Session;
using namespace Velt::XmlExport;
using namespace Velt::XmlExportTest;
using boost::posix_time::time_from_string;

namespace {

FamilyEntryItem Entry(std::int16_t code, const std::string& name, double value, const std::string& unit,
                      const std::string& lead) {
    FamilyEntryItem entry;
    entry.code = code;
    entry.text = name;
    entry.value = value;
    entry.unitText = unit;
    entry.label = LabelItem(kLabelLead, lead);
    return entry;
}

// One item of every kind, with the texts that need escaping: quotes, "<", "&", non-ASCII and a control character.
SessionRecord MakeRecord() {
    SessionRecord record;
    record.m_Creator = "VELT Continuous ECG Annotation for PluginSystem v2.0.0";
    record.m_RecordInfo.items = {LabelItem(kLabelPatientId, "P\"01\" <Müller> & Co"),
                                 LabelItem(kLabelUndef, "value$#$with$#$separator", "Own name")};
    BeatItem beat;
    beat.code = 100;
    beat.position = 200.4;
    record.m_Beats.items.push_back(beat);
    beat.code = 101;
    beat.position = 400.5;
    beat.labels = {LabelItem(kLabelRR, "800"), LabelItem(kLabelUndef, "no separator")};
    record.m_Beats.items.push_back(beat);
    RhythmItem rhythm;
    rhythm.code = 228;
    rhythm.start = 100;
    rhythm.end = 900;
    record.m_Rhythms.items.push_back(rhythm);
    rhythm.labels = {LabelItem(kLabelHR, "75 bpm")};
    record.m_Rhythms.items.push_back(rhythm);
    record.m_Noise.items.push_back(NoiseItem{301, 10, 20});
    TemplateItem templ;
    templ.code = 100;
    templ.position = 50;
    templ.templateId = 1;
    templ.beatCount = 12;
    templ.samplingRate = 200;
    templ.resolution = 400;
    templ.AddLead("I", {1, -1, 32767});
    templ.AddLead("II", {0, -32768, 5});
    record.m_Templates.items.push_back(templ);
    BeatItem unconfirmed;
    unconfirmed.position = 15;
    record.m_BeatsInNoise.items.push_back(unconfirmed);
    TimePointWindowItem window;
    window.startTime = time_from_string("2024-01-02 08:00:01.500");
    window.duration = 300;
    window.name = "TP1";
    window.secondText = "V'1";
    window.value = 60;
    record.m_TimePoints.items.push_back(window);
    ProtocolEventItem event;
    event.time = time_from_string("2024-01-02 09:00:00");
    event.name = "Dose <1>";
    event.secondText = "E1";
    record.m_ProtocolEvents.items.push_back(event);
    BeatsFamilyItem group;
    group.familyType = 2;
    group.binDimension = 50;
    group.startPeriod = 0;
    group.endPeriod = 1000;
    group.name = "Group & more";
    FamilyItem family;
    family.binKey = 800;
    family.familySize = 3;
    family.medianValue = -4;
    family.secondEntries = {Entry(443, "QT \"c\"", 0.41234567, "s", "Lead not present")};
    family.entries = {Entry(405, "", 1.0, "ms", "I"), Entry(430, "", 123456789.0, "ms", "II")};
    group.families.push_back(family);
    FamilyItem empty;
    empty.binKey = 900;
    group.families.push_back(empty);
    record.m_Families.items.push_back(group);
    record.m_EventStrips.items.push_back(EventStripItem{"Strip \x01one", 1000, 2000});
    AlarmItem alarm;
    alarm.code = 501;
    alarm.text = "Pause";
    alarm.start = 5;
    alarm.end = 6;
    alarm.secondText = "2.5 \"s\"";
    record.m_Alarms.items.push_back(alarm);
    alarm.code = 524;
    alarm.secondText = "";
    record.m_Alarms2.items.push_back(alarm);
    // Never written, whatever they hold.
    record.m_Demographics.items.push_back(LabelItem(kLabelDemographics, "hidden"));
    record.m_RR.items.push_back(RRItem{10, 800});
    record.m_HREvents.items.push_back(rhythm);
    return record;
}

CFixedSections MakeFixedSections() {
    CFixedSections sections;
    sections.rrMean = "812 ms";
    sections.sdnn = "41 ms";
    sections.pnn50 = "3 %";
    sections.questionable = CQuestionableRecord{1500, 2500000};
    CAdditionalInfo info;
    info.hrMean = "74 bpm";
    info.hrMax = "120 bpm";
    info.hrMin = "40 bpm";
    info.totalDuration = "25:03:04";
    info.comments = "Line one\tand\nline \"two\" <ok> & done";
    info.settings = "a=1;b='2'";
    sections.additionalInfo = info;
    return sections;
}

void ExpectWellFormed(const std::string& document) {
    const auto lint = LintXml(document);
    if (!lint)
        GTEST_SKIP() << "xmllint is not installed (package libxml2-utils)";
    EXPECT_TRUE(lint->wellFormed) << lint->messages;
}

} // namespace

TEST(AnnotationXmlDocument, EveryElementKindMatchesTheGoldenFile) {
    std::string document = BuildAnnotationXml(MakeRecord());
    InsertFixedSections(document, MakeFixedSections());
    ExpectMatchesGolden(document, "record.xml");
    ExpectWellFormed(document);
}

TEST(AnnotationXmlDocument, AnEmptyRecordGetsOnlyTheHrvSection) {
    SessionRecord record;
    std::string document = BuildAnnotationXml(record);
    EXPECT_EQ(document,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ovra version=\"OVRA 1.3\" fileCreator=\"\">\n</ovra>");
    InsertFixedSections(document, CFixedSections{});
    EXPECT_EQ(document, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ovra version=\"OVRA 1.3\" fileCreator=\"\">\n"
                        "\t<Section id=\"99\" name=\"TimeDomainHRV\" itemsCount=\"4\">\n"
                        "\t\t<Info id=\"100\" name=\"RRMean\" value=\"\"/>\n"
                        "\t\t<Info id=\"101\" name=\"SDNN\" value=\"\"/>\n"
                        "\t\t<Info id=\"102\" name=\"RMSSD\" value=\"\"/>\n"
                        "\t\t<Info id=\"103\" name=\"PNN50\" value=\"\"/>\n"
                        "\t</Section>\n</ovra>");
    ExpectWellFormed(document);
}

TEST(AnnotationXmlDocument, TextsAreEscapedAndAlwaysValidUtf8) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a\"b'c<d>e&f", "a&quot;b&apos;c&lt;d&gt;e&amp;f"},
        {"R&amp;D &lt;x&gt;", "R&amp;D &lt;x&gt;"}, // already escaped: not escaped twice
        {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
        {std::string("a\x01\x08\x0b\x0c\x1f"
                     "b\0c",
                     9),
         "abc"},
        {"M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x92\x93", "M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x92\x93"}, // UTF-8 kept
        {"M\xFCller", "M\xC3\xBCller"},               // a Latin-1 byte becomes its UTF-8 form
        {"\xC3(", "\xC3\x83("},                       // a cut sequence is taken byte by byte
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"}, // an encoded surrogate is not UTF-8
        {"\xEF\xBF\xBF!", "!"},                       // U+FFFF is no XML character
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToXmlText(c.in), c.out) << c.in;

    std::string document;
    for (const Case& c : cases)
        document += "<v a=\"" + ToXmlText(c.in) + "\">" + ToXmlText(c.in) + "</v>";
    ExpectWellFormed("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>" + document + "</r>");
}

TEST(AnnotationXmlDocument, ItemsThatCannotBeWrittenRefuseTheWholeDocument) {
    struct Case {
        const char* message;
        void (*spoil)(SessionRecord&);
    };
    const Case cases[] = {
        {"Invalid TemplateItem", [](SessionRecord& r) { r.m_Templates.items[0].leads.labels.pop_back(); }},
        {"Invalid TimePointWindowItem", [](SessionRecord& r) { r.m_TimePoints.items[0].duration = 0; }},
        {"Invalid ProtocolEventItem", [](SessionRecord& r) { r.m_ProtocolEvents.items[0].name.clear(); }},
        {"Invalid FamilyItem",
         [](SessionRecord& r) { r.m_Families.items[0].families[0].leads.labels.emplace_back(kLabelLead, "I"); }},
    };
    for (const Case& c : cases) {
        SessionRecord record = MakeRecord();
        c.spoil(record);
        try {
            BuildAnnotationXml(record);
            ADD_FAILURE() << "no refusal for " << c.message;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(AnnotationXmlDocument, DurationsAreWholeSeconds) {
    using namespace boost::posix_time;
    EXPECT_EQ(DurationText(hours(25) + minutes(3) + milliseconds(4900)), "25:03:04");
    EXPECT_EQ(DurationText(hours(100)), "100:00:00");
    EXPECT_EQ(DurationText(seconds(-61)), "-00:01:01");
    EXPECT_EQ(DurationText(time_duration(not_a_date_time)), "");
}

TEST(AnnotationXmlDocument, QuestionableRecordWithoutExtentStaysWellFormed) {
    CFixedSections sections;
    sections.questionable = CQuestionableRecord{1234567, std::numeric_limits<double>::quiet_NaN()};
    std::string document = BuildAnnotationXml(SessionRecord());
    InsertFixedSections(document, sections);
    EXPECT_NE(document.find("\t\t<Questionable id=\"701\" name=\"Questionable Record\"  start=\"1.23457e+06\" end=\""),
              std::string::npos);
    ExpectWellFormed(document);
}
