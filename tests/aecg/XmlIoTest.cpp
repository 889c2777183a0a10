/*
 * Takes documents through CaECG_IO in both directions, and text through the escaping functions,
 * checking the XML, the filled model and the error messages. Wrap puts a body inside a root
 * element, ReadText parses it into a document and Write turns a document back into text. Round
 * trips are proved by comparing two written texts, so a value lost in reading shows up as a
 * difference in the second one. Checks that need xmllint or the shared aECG folder are left out
 * where these are absent, after the checks that can run without them.
 */
#include "AecgTestSupport.h"

#include "aecg/TagWriter.h"
#include "aecg/aECG_IO.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

using namespace Velt::Aecg;
using namespace Velt::Aecg::Test;

namespace {

std::string Write(CAnnotatedECG& doc) {
    std::string xml;
    CaECG_IO io(&doc);
    // EXPECT is used because a gtest ASSERT returns without a value and would not compile in a
    // function that returns a string.
    EXPECT_TRUE(io.WriteXML(&xml));
    return xml;
}

bool ReadText(CAnnotatedECG& doc, const std::string& xml, std::string* error = nullptr, bool header = false) {
    CaECG_IO io(&doc);
    bool ok = io.ReadXMLFromMemory(xml, header);
    // The message is copied out here because the reader that holds it ends with this function.
    if (error)
        *error = io.GetLastError();
    return ok;
}

std::filesystem::path Save(const std::string& name, const std::string& text) {
    auto path = TempFile(name);
    // Binary mode keeps the bytes as given, and the temporary stream closes at the end of the
    // statement, so the file is complete before its path is used.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string Wrap(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<AnnotatedECG xmlns=\"urn:hl7-org:v3\">" + body + "</AnnotatedECG>";
}

} // namespace

TEST(AecgXmlWriter, WritesProlog_CommentAndNothingForAnEmptyDocument) {
    CAnnotatedECG doc;
    // With no significant value the root element is left out, but the declaration and the header
    // comment are still written.
    EXPECT_EQ(Write(doc), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!--\n     \t\n-->\n");
    // Each header line gets its own indent, the tab is dropped, and "--" becomes "- -" because XML
    // forbids two hyphens in a row inside a comment.
    doc.m_FirstHeaderText = "line one\nline\ttwo -- end";
    EXPECT_EQ(Write(doc), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!--\n     \tline one\n     \tlinetwo - - "
                          "end\n-->\n");
    CaECG_IO io(&doc);
    EXPECT_FALSE(io.WriteXML(nullptr));
}

TEST(AecgXmlWriter, WritesRootAttributesInOrder) {
    CAnnotatedECG doc;
    // One value is needed to get the root written at all; its fixed attributes then come before
    // the children.
    doc.m_Id.m_Root.SetString("1.2.3");
    std::string xml = Write(doc);
    EXPECT_NE(xml.find("<AnnotatedECG xmlns=\"urn:hl7-org:v3\" xmlns:voc=\"urn:hl7-org:v3/voc\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                       "xsi:schemaLocation=\"urn:hl7-org:v3 files\\PORI_MT020001.xsd\" type=\"Observation\" "
                       "classCode=\"OBS\" moodCode=\"EVN\">\n\t<id root=\"1.2.3\"/>\n</AnnotatedECG>\n"),
              std::string::npos)
        << xml;
}

TEST(AecgXmlWriter, EscapesText) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a<b & c", "a&lt;b &amp; c"},
        {"A &amp; B", "A &amp; B"},               // already escaped: not escaped twice
        {"x\x0cy\x01", "xy"},                     // control characters dropped
        {"\x93quoted\x94", "&quot;quoted&quot;"}, // Windows-1252 typographic quotes
        {"a\x85z", "az"},                         // other C1 bytes dropped
        {"\x96\x97\x98\x88\x91\x92", "--~^&apos;&apos;"},
        {"caf\xC3\xA9", "caf\xE9"}, // UTF-8 written as Latin-1
        {"\xE2\x80\x9Cq\xE2\x80\x9D", "&quot;q&quot;"},
        {"\xE2\x82\xAC 5", "&#x20AC; 5"}, // beyond Latin-1: a character reference
        {"caf\xE9", "caf\xE9"},           // a Latin-1 byte stays
        {"", ""},
    };
    // The output is Latin-1, matching the encoding named in the declaration. The two UTF-8 bytes
    // of an accented e therefore become the single byte E9, while the euro sign, which Latin-1
    // lacks, becomes a character reference.
    for (const auto& c : cases)
        EXPECT_EQ(EscapeXmlText(c.in), c.out) << c.in;
}

TEST(AecgXmlWriter, MakesAttributeTextSafeByteForByte) {
    // Like EscapeXmlText this keeps an existing &amp; and drops control characters, but it leaves
    // bytes above ASCII alone: 0x93 stays here, where EscapeXmlText would turn it into a quote.
    EXPECT_EQ(ToXmlText("a<b &amp; \"c\"\x01"), "a&lt;b &amp; &quot;c&quot;");
    EXPECT_EQ(ToXmlText("caf\xC3\xA9 \x93"), "caf\xC3\xA9 \x93");
    EXPECT_EQ(ToXmlText(""), "");
}

TEST(AecgXmlWriter, ControlOnlyValueIsSignificantButNotWritten) {
    CID id;
    id.SetName("id");
    // A form feed makes the tag count as filled, so the element appears; the character is then
    // dropped and the attribute, left with no text, is omitted.
    id.m_Root.SetString("\x0c");
    EXPECT_EQ(CTagElement(&id).ToString(), "<id/>\n");
}

TEST(AecgXmlIo, DocumentWithEveryClassRoundTripsByteForByte) {
    CAnnotatedECG doc;
    FillEverything(doc);
    std::string first = Write(doc);
    // Guards the comparisons below: two nearly empty texts would also be equal.
    ASSERT_GT(first.size(), 10000u);
    for (const char* element : {"externalFile", "derivedSeries", "assignedDevice", "playedManufacturedDevice",
                                "sequenceNumber", "supportingROI", "boundary", "protocolTimepointEvent",
                                "subjectFindingComment", "treatmentGroupAssignment", "identification", "pauseQuantity"})
        EXPECT_NE(first.find(element), std::string::npos) << element;

    CAnnotatedECG read;
    std::string error;
    ASSERT_TRUE(ReadText(read, first, &error)) << error;
    std::string second = Write(read);
    EXPECT_EQ(first, second);

    // A copied document must write the same text, so its child tags have to keep their element
    // names even though a copy does not take over the name of its source.
    CAnnotatedECG copy(read);
    EXPECT_EQ(Write(copy), first);

    if (HasProgram("xmllint")) {
        auto path = Save("every.xml", first);
        std::string output;
        // Without a schema xmllint only checks that the text is well formed.
        EXPECT_EQ(RunCommand("xmllint --noout '" + path.string() + "'", &output), 0) << output;
    }
}

TEST(AecgXmlIo, RhythmDocumentValidatesAgainstTheSchemaAndReadsBack) {
    CAnnotatedECG doc;
    BuildRhythmDocument(doc, 400);
    std::string xml = Write(doc);
    CAnnotatedECG read;
    ASSERT_TRUE(ReadText(read, xml));
    EXPECT_EQ(GetSubjectId(read), "SBJ-1");
    EXPECT_EQ(GetSubjectAge(read), "47");
    EXPECT_EQ(GetAdditionalNotes(read), "first visit");
    EXPECT_EQ(GetSeriesStartTimeText(read, "%Y-%m-%d %H.%M.%S", 0), "2007-01-02 03.04.05");
    EXPECT_EQ(Write(read), xml);

    auto folder = SharedAecgFolder();
    // The skip comes after the round trip, so those expectations count even where the schema check
    // cannot run.
    if (folder.empty() || !HasProgram("xmllint"))
        GTEST_SKIP() << "schema check skipped: the shared aECG folder or xmllint is absent";
    auto path = Save("rhythm.xml", xml);
    std::string output;
    EXPECT_EQ(RunCommand("xmllint --noout --schema '" + (folder / "schema/schema/PORT_MT020001.xsd").string() + "' '" +
                             path.string() + "'",
                         &output),
              0)
        << output;
}

TEST(AecgXmlIo, SchemaExampleReadsIntoTheModelAndWritesBackValid) {
    auto folder = SharedAecgFolder();
    if (folder.empty())
        GTEST_SKIP() << "the shared aECG folder (VELT_SHARED_DATA/aecg) is absent";
    CAnnotatedECG doc;
    CaECG_IO io(&doc);
    // The second argument asks the reader to keep the comments before the root, which the header
    // check below relies on.
    ASSERT_TRUE(io.ReadXML((folder / "examples/example-aecg.xml").c_str(), true)) << io.GetLastError();
    EXPECT_EQ(GetSubjectId(doc), "SBJ-123");
    EXPECT_EQ(GetVisitCode(doc), "VISIT_3");
    EXPECT_NE(doc.m_SecondHeaderText.find("Sample Annotated ECG"), std::string::npos);
    ASSERT_GE(doc.m_Component.GetCount(), 1);
    CSeries& series = doc.m_Component.GetAt(0).m_Series;
    ASSERT_GE(series.m_Component.GetCount(), 1);
    EXPECT_GE(series.m_Component.GetAt(0).m_SequenceSet.m_Component.GetCount(), 2);
    // The comments before the root are kept on request; a document written again carries them in its own header.
    doc.m_SecondHeaderText.clear();

    std::string xml;
    ASSERT_TRUE(io.WriteXML(&xml));
    CAnnotatedECG again;
    ASSERT_TRUE(ReadText(again, xml));
    // The example itself is not compared byte for byte; what must hold is that text written once
    // reads and writes back unchanged.
    EXPECT_EQ(Write(again), xml);
    if (!HasProgram("xmllint"))
        GTEST_SKIP() << "xmllint is absent";
    auto path = Save("example-back.xml", xml);
    std::string output;
    EXPECT_EQ(RunCommand("xmllint --noout --schema '" + (folder / "schema/schema/PORT_MT020001.xsd").string() + "' '" +
                             path.string() + "'",
                         &output),
              0)
        << output;
}

TEST(AecgXmlReader, TiesElementsByNameAndPassesOverOthers) {
    // The code inside the unknown element must not reach the series, so a skipped element takes
    // its whole subtree with it. Attribute names match in any case, a classCode on the code
    // element leaves the series' own class word alone, and the second component becomes item 1 of
    // the list.
    CAnnotatedECG doc;
    ASSERT_TRUE(ReadText(doc, Wrap("<component><series><unknown><code code=\"X\"/></unknown>"
                                   "<code code=\"RHYTHM\" CODESYSTEM=\"2.16\" classCode=\"BAD\"/></series></component>"
                                   "<component><series><id ROOT=\"7\"/></series></component>")));
    ASSERT_EQ(doc.m_Component.GetCount(), 2);
    CSeries& first = doc.m_Component.GetAt(0).m_Series;
    EXPECT_EQ(first.m_Code.m_Code.Get(), "RHYTHM");
    EXPECT_EQ(first.m_Code.m_CodeSystem.Get(), "2.16");
    EXPECT_EQ(first.GetCodeWord(0), "OBSSER");
    EXPECT_EQ(doc.m_Component.GetAt(1).m_Series.m_Id.m_Root.Get(), "7");
}

TEST(AecgXmlReader, TextIsGatheredWholeAndTrimmedOnce) {
    CAnnotatedECG doc;
    // The comment splits the code text into "12 " and " 34". Trimming each piece would lose the
    // inner spaces, so the pieces are joined first and only the ends are trimmed, giving two
    // spaces in the middle. Text of blanks alone counts as empty.
    ASSERT_TRUE(
        ReadText(doc, Wrap("<text>  A &amp; B  </text><code>12 <!-- c --> 34</code><reasonCode>   </reasonCode>")));
    EXPECT_EQ(doc.m_Text.GetValue(), "A & B");
    EXPECT_EQ(doc.m_ReasonCode.m_Text, "");
    EXPECT_TRUE(doc.m_ReasonCode.IsEmpty());
    EXPECT_EQ(doc.m_Code.m_Text, "12  34");

    // A million samples arrive in several pieces from the parser; every one must come back.
    const int count = 1000000;
    std::string digits;
    // The samples run from -500 to 499 over and over, each followed by a space.
    for (int i = 0; i < count; ++i)
        digits += std::to_string(i % 1000 - 500) + " ";
    std::string xml = Wrap("<component><series><component><sequenceSet><component><sequence>"
                           "<value xsi:type=\"SLIST_PQ\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                           "<digits>" +
                           digits +
                           "</digits></value></sequence></component></sequenceSet></component></series>"
                           "</component>");
    auto path = Save("million.xml", xml);
    CAnnotatedECG big;
    CaECG_IO io(&big);
    ASSERT_TRUE(io.ReadXML(path.c_str())) << io.GetLastError();
    auto& value =
        big.m_Component.GetAt(0).m_Series.m_Component.GetAt(0).m_SequenceSet.m_Component.GetAt(0).m_Sequence.m_Value;
    EXPECT_EQ(value.m_XsiType, "SLIST_PQ");
    std::istringstream samples(value.m_SList.m_Digits.GetValue());
    int read = 0;
    // Counting the numbers finds a lost piece, and also a number cut in two or joined to its
    // neighbour where pieces meet.
    for (int sample; samples >> sample;)
        ++read;
    EXPECT_EQ(read, count);
}

TEST(AecgXmlReader, CollectsTheHeaderCommentOnlyWhenAsked) {
    std::string xml = "<?xml version=\"1.0\"?><!--before--><AnnotatedECG><!--inside--></AnnotatedECG>";
    CAnnotatedECG doc;
    ASSERT_TRUE(ReadText(doc, xml, nullptr, false));
    EXPECT_EQ(doc.m_SecondHeaderText, "");
    // Only the comment before the root is collected, with a newline after it; the one inside the
    // root is not.
    ASSERT_TRUE(ReadText(doc, xml, nullptr, true));
    EXPECT_EQ(doc.m_SecondHeaderText, "before\n");
}

TEST(AecgXmlReader, RefusesWhatIsNotAnAnnotatedEcg) {
    struct Case {
        const char* name;
        std::string xml;
        const char* message;
    } cases[] = {
        {"other root", "<?xml version=\"1.0\"?><Other/>", "not an annotated ECG"},
        {"not well formed", "<AnnotatedECG><id></AnnotatedECG>", "Exception message is:"},
        {"empty", "", "Exception message is:"},
    };
    for (const auto& c : cases) {
        CAnnotatedECG doc;
        std::string error;
        EXPECT_FALSE(ReadText(doc, c.xml, &error)) << c.name;
        // Input from memory has no path, so the message names it xmlString; rfind with position 0
        // tests that the message starts this way.
        EXPECT_EQ(error.rfind("Error during parsing: xmlString'", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
    CAnnotatedECG doc;
    CaECG_IO io(&doc);
    EXPECT_FALSE(io.ReadXML("/no/such/file.xml"));
    // For a file the message carries the path instead, so a user can tell which one failed.
    EXPECT_EQ(io.GetLastError().rfind("Error during parsing: '/no/such/file.xml'", 0), 0u) << io.GetLastError();
}

TEST(AecgXmlReader, RefusesHostileInputQuickly) {
    auto secret = Save("secret.txt", "TOP SECRET");
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE AnnotatedECG [<!ENTITY a \"aaaaaaaaaa\">";
    char previous = 'a';
    // Each entity refers ten times to the one before it. The first holds 10 characters, so after
    // the ten steps from b to k the last would expand to 10^11.
    for (char name = 'b'; name <= 'k'; ++name, ++previous)
        laughs += std::string("<!ENTITY ") + name + " \"&" + previous + ";&" + previous + ";&" + previous + ";&" +
                  previous + ";&" + previous + ";&" + previous + ";&" + previous + ";&" + previous + ";&" + previous +
                  ";&" + previous + ";\">";
    laughs += "]><AnnotatedECG><text>&k;</text></AnnotatedECG>";
    std::string deep;
    // The elements are never closed, so the input is also not well formed; the time limit below
    // shows that the depth itself does not hold the reader up.
    for (int i = 0; i < 100000; ++i)
        deep += "<component>";
    struct Case {
        const char* name;
        std::string xml;
    } cases[] = {
        {"external entity", "<?xml version=\"1.0\"?><!DOCTYPE AnnotatedECG [<!ENTITY s SYSTEM \"file://" +
                                secret.string() + "\">]><AnnotatedECG><text>&s;</text></AnnotatedECG>"},
        {"billion laughs", laughs},
        {"deep nesting", "<AnnotatedECG>" + deep},
    };
    for (const auto& c : cases) {
        auto start = std::chrono::steady_clock::now();
        CAnnotatedECG doc;
        std::string error;
        EXPECT_FALSE(ReadText(doc, c.xml, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        // The content of the referenced file must not appear in the document, even though the read
        // has failed.
        EXPECT_EQ(doc.m_Text.GetValue().find("SECRET"), std::string::npos) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
    }
    CAnnotatedECG doc;
    // An index in a path can come from outside, so a huge or negative one is refused before the
    // list grows; the count of 0 confirms that no item was made. GetAt(-1), by contrast, appends.
    EXPECT_FALSE(doc.SetValueByPath("/AnnotatedECG/component[2000000000]/series/code/@code", "X"));
    EXPECT_FALSE(doc.SetValueByPath("/AnnotatedECG/component[-1]/series/code/@code", "X"));
    EXPECT_EQ(doc.m_Component.GetCount(), 0);
}

TEST(AecgXmlReader, TellsAnObserverWhereEachTiedElementStood) {
    struct Observer : CTagValidationObserver {
        int begun = 0, ended = 0;
        std::vector<std::string> closed;
        std::vector<int> lines;
        void Begin(CAnnotatedECG*) override { ++begun; }
        void End() override { ++ended; }
        void ElementClosed(CTag*, CTagValidationInfo& info) override {
            // The observer is told of an element when it closes, so children come before their
            // parent and the root is the last of the three.
            closed.push_back(info.m_Text);
            lines.push_back(info.m_StartLine);
        }
    } observer;
    CAnnotatedECG doc;
    CaECG_IO io(&doc);
    ASSERT_TRUE(
        io.ReadXMLFromMemory("<AnnotatedECG>\n<id root=\"1\"/>\n<text>hi</text>\n</AnnotatedECG>", false, &observer));
    EXPECT_EQ(observer.begun, 1);
    EXPECT_EQ(observer.ended, 1);
    ASSERT_EQ(observer.closed.size(), 3u);
    // The text given to the observer is put together again from the parsed element, hence the
    // space before the slash that the input does not have.
    EXPECT_EQ(observer.closed[0], "<id root=\"1\" />");
    EXPECT_EQ(observer.closed[1], "<text>hi</text>");
    EXPECT_EQ(observer.lines[1], 3);
}
