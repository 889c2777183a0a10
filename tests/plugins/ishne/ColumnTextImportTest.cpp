// The column text import: event words, beats and their labels, episodes placed on the beats (pauses, runs of
// lines, couplets and coupling intervals found in the RR list), and the three kinds of text side file.

#include "IshneTestFiles.h"

#include "plugins/ishne/ColumnTextImport.h"
#include "plugins/ishne/SideFiles.h"

#include <gtest/gtest.h>

namespace Velt::Ishne {
namespace {

using namespace AnnotationSpecification;
using Test::CTempFolder;
using Test::SAnn;
using Test::TopLevel;

// The parser takes the first event word and hands back the rest: "Brady Pause" gives AT_BRADY and
// leaves "Pause" in the further list for a second call. A run with an unreadable number is refused
// although its type has already been set.
TEST(ParseEventLabelTest, ReadsTheEventWordsOfOneText) {
    struct SCase {
        const char* text;
        bool known;
        int type;
        // How many lines the event spans: 0 for a pause, which is complete at once, 1 for a single
        // beat or Brady, 2 for a couplet and the number in brackets for a run. It is kept in 16
        // bits, so 70000 becomes 70000 - 65536 = 4464.
        int count;
        std::vector<std::string> further;
    };
    const SCase cases[] = {
        {"Brady", true, AT_BRADY, 1, {}},
        {"Pause", true, AT_PAUSE, 0, {}},
        {"SV Couplet", true, AT_SV_COUPLED, 2, {}},
        {"V Couplet", true, AT_V_COUPLED, 2, {}},
        {"SVPB C.I.=480ms", true, AT_SINGLE_SVPB, 1, {}},
        {"VPB C.I.=500ms", true, AT_SINGLE_V, 1, {}},
        {"V Run(12)", true, AT_V_RUN, 12, {}},
        {"SV Run(70000)", true, AT_SV_RUN, 70000 - 65536, {}},
        {"V Run(x)", false, AT_V_RUN, 0, {}},
        {"TachyV", true, AT_VENT_TACHY, 1, {}},
        {"Brady Pause", true, AT_BRADY, 1, {"Pause"}},
        {"Pause RR 2300", false, AT_CUSTOM, 0, {}},
        {"", false, AT_CUSTOM, 0, {}},
        {"Normal", false, AT_CUSTOM, 0, {}},
    };
    for (const SCase& c : cases) {
        // AT_CUSTOM is the value that remains when no event word is recognised, which the last
        // rows of the table rely on.
        ANNOTATION_TYPE type = AT_CUSTOM;
        std::int16_t count = 0;
        std::vector<std::string> further;
        EXPECT_EQ(ParseEventLabel(c.text, type, count, further), c.known) << c.text;
        EXPECT_EQ(int(type), c.type) << c.text;
        // For a refused text the count has no agreed value, so it is compared only when the text
        // is known.
        if (c.known) {
            EXPECT_EQ(count, std::int16_t(c.count)) << c.text;
        }
        EXPECT_EQ(further, c.further) << c.text;
    }
    // A second word read on its own: a run without its number is rejected.
    ANNOTATION_TYPE type = AT_CUSTOM;
    std::int16_t count = 0;
    std::vector<std::string> further;
    EXPECT_FALSE(ParseEventLabel("V Run(", type, count, further));
}

class ColumnTextImportTest : public ::testing::Test {
protected:
    // Time in column 0 as the profile's format, label in column 1, events in column 2; rate 1000.
    std::vector<SAnn> Import(const std::string& text, std::int16_t format = kTimeRRInterval) {
        // The rate of 1000 makes one sample one millisecond, so the times in the texts and the
        // positions expected are the same numbers. The annotations go into the shared set, which
        // is not emptied here: a test importing twice must clear it in between.
        CTextImportProfile profile;
        profile.m_pAnnotationSet = &m_Set;
        profile.m_nTimeColumn = 0;
        profile.m_nLabelColumn = 1;
        profile.m_nTimeFormat = format;
        profile.m_iSamplingRate = 1000;
        // A label missing from this table still gives a beat, of type AT_BEAT_UNKNOWN, as the "X"
        // in the tests shows.
        profile.m_LabelTable = {{"N", AT_BEAT_NORMAL}, {"V", AT_BEAT_PVC}, {"S", AT_BEAT_SPRVNT}};
        profile.m_Text = text;
        profile.m_EventColumns = {2};
        EXPECT_TRUE(ImportColumnText(profile));
        return TopLevel(m_Set);
    }
    CECGAnnotationSet m_Set;
};

TEST_F(ColumnTextImportTest, PlacesBeatsByTheTimeFormat) {
    // Sample numbers are absolute positions, and leading zeros are allowed: "000120" is 120.
    EXPECT_EQ(Import("000120\tN\n0000\tV\n250\tS\n9\n", kTimeSampleNumber),
              (std::vector<SAnn>{{AT_BEAT_NORMAL, 120}, {AT_BEAT_SPRVNT, 250}}))
        << "a time of only zeros and a line with too few columns are skipped";
    m_Set.Clear();
    // Each interval is added to the position before it: 800, then 800 + 400 = 1200.
    EXPECT_EQ(Import("800\tN\n400\tX\n", kTimeRRInterval),
              (std::vector<SAnn>{{AT_BEAT_NORMAL, 800}, {AT_BEAT_UNKNOWN, 1200}}));
    m_Set.Clear();
    // With absolute times a line whose time is no number is passed over, since the later beats do
    // not depend on it. Blanks around a label are cut.
    EXPECT_EQ(Import("1500\tN\nabc\tN\n2500\t V \n", kTimeMilliseconds),
              (std::vector<SAnn>{{AT_BEAT_NORMAL, 1500}, {AT_BEAT_PVC, 2500}}));
    m_Set.Clear();
    // In a list of intervals each position builds on the one before, so a broken interval would
    // shift all later beats; it ends the import with an exception instead.
    EXPECT_THROW(Import("800\tN\n8 00\tN\n", kTimeRRInterval), std::runtime_error);
    EXPECT_EQ(TopLevel(m_Set).size(), 1u) << "the beats before the error stay";
}

// The beats fall on 800, 800 + 2500 = 3300 and 4000. The pause covers the long interval that ends
// at its own line, 800 to 3300, and is written before the beat that closes it.
TEST_F(ColumnTextImportTest, WritesAPauseAtOnceFromThePreviousBeat) {
    EXPECT_EQ(Import("800\tN\n2500\tN\tPause\n700\tN\n"),
              (std::vector<SAnn>{
                  {AT_BEAT_NORMAL, 800}, {AT_PAUSE, 800, 3300}, {AT_BEAT_NORMAL, 3300}, {AT_BEAT_NORMAL, 4000}}));
}

// Brady on three lines in a row is one episode from 1000 to 3000, its last marked beat, not three.
// Brady on a single line, at 5000, lasts until the next beat at 6000.
TEST_F(ColumnTextImportTest, EndsAnEpisodeOfSeveralLinesAtItsLastBeat) {
    EXPECT_EQ(Import("1000\tN\tBrady\n1000\tN\tBrady\n1000\tN\tBrady\n1000\tN\n1000\tN\tBrady\n1000\tN\n"),
              (std::vector<SAnn>{{AT_BEAT_NORMAL, 1000},
                                 {AT_BRADY, 1000, 3000},
                                 {AT_BEAT_NORMAL, 2000},
                                 {AT_BEAT_NORMAL, 3000},
                                 {AT_BEAT_NORMAL, 4000},
                                 {AT_BEAT_NORMAL, 5000},
                                 {AT_BRADY, 5000, 6000},
                                 {AT_BEAT_NORMAL, 6000}}));
}

// The open Brady has no later beat to end on, so it starts and ends at 2000. The run announces
// five beats but two follow from the text, so it ends at the last one, 2000; the third line has
// too few columns and adds no beat at 3000.
TEST_F(ColumnTextImportTest, KeepsEventsStillOpenAtTheEndOfATextWithoutFinalLineBreak) {
    EXPECT_EQ(Import("1000\tN\n1000\tN\tBrady"),
              (std::vector<SAnn>{{AT_BEAT_NORMAL, 1000}, {AT_BEAT_NORMAL, 2000}, {AT_BRADY, 2000, 2000}}));
    m_Set.Clear();
    EXPECT_EQ(Import("1000\tN\tV Run(5)\n1000\tN\n1000\n"),
              (std::vector<SAnn>{{AT_BEAT_NORMAL, 1000}, {AT_V_RUN, 1000, 2000}, {AT_BEAT_NORMAL, 2000}}))
        << "nor when the last line is skipped";
}

// The couplet is named on the line after its beats, so its place is found backwards: from the
// previous beat at 10000, the last interval gives 10000 - 600 = 9400. The line that names it has
// no marker itself, yet the list gathered before it is still used.
TEST_F(ColumnTextImportTest, PlacesACoupletOnTheVentricularBeatsOfTheRRList) {
    // RR list (72, 9000), (77, 400), (77, 600); the previous beat at 10000.
    EXPECT_EQ(Import("9000\tN\t\t'\n400\tV\t\t'\n600\tV\t\t'\n500\tN\tV Couplet\n"),
              (std::vector<SAnn>{{AT_BEAT_NORMAL, 9000},
                                 {AT_BEAT_PVC, 9400},
                                 {AT_V_COUPLED, 9400, 10000},
                                 {AT_BEAT_PVC, 10000},
                                 {AT_BEAT_NORMAL, 10500}}));
}

// The interval of 480 in the list matches the one in the text. Going back from 20000, 20000 - 900
// = 19100 is the premature beat and 19100 - 480 = 18620 the beat before it; the event spans the
// two.
TEST_F(ColumnTextImportTest, FindsThePrematureBeatByItsCouplingInterval) {
    // RR list (72, 800), (73, 480), (72, 900); the previous beat at 20000.
    EXPECT_EQ(Import("17820\tN\n800\tN\t\t'\n480\tS\t\t'\n900\tN\t\t'\n700\tN\tSVPB C.I.=480ms\n"),
              (std::vector<SAnn>{{AT_BEAT_NORMAL, 17820},
                                 {AT_BEAT_NORMAL, 18620},
                                 {AT_SINGLE_SVPB, 18620, 19100},
                                 {AT_BEAT_SPRVNT, 19100},
                                 {AT_BEAT_NORMAL, 20000},
                                 {AT_BEAT_NORMAL, 20700}}));
    m_Set.Clear();
    // A coupling interval that is not a number stops the import; it is not treated as an event
    // without a place.
    EXPECT_THROW(Import("800\tN\n700\tN\tSVPB C.I.=4x0ms\n"), std::runtime_error);
}

TEST_F(ColumnTextImportTest, ALineWithoutRRMarkerEmptiesTheRRList) {
    // The third line lacks the marker, so the two beats gathered before it can no longer be used
    // by the couplet on the fourth.
    EXPECT_EQ(Import("9000\tN\t\t'\n400\tV\t\t'\n600\tV\n500\tN\tV Couplet\n"),
              (std::vector<SAnn>{{AT_BEAT_NORMAL, 9000},
                                 {AT_BEAT_PVC, 9400},
                                 {AT_BEAT_PVC, 10000},
                                 {AT_BEAT_NORMAL, 10500},
                                 {AT_V_COUPLED, 10500, 10500}}))
        << "no entries: the couplet starts at its own line and waits two lines, then the text ends";
}

class TextSideFileTest : public ::testing::Test {
protected:
    // Runs one reader on a text as rec.txt at 200 samples per second, so 5 ms are one sample. The
    // set is cleared first, and each result stands for its own text alone.
    std::vector<SAnn> Read(bool (*reader)(const std::string&, CECGAnnotationSet&, int), const std::string& text,
                           bool expected = true) {
        m_Set.Clear();
        EXPECT_EQ(reader(m_Folder.Write("rec.txt", text), m_Set, 200), expected);
        return TopLevel(m_Set);
    }
    CTempFolder m_Folder;
    CECGAnnotationSet m_Set;
};

// The flavour decides what the columns mean. For NORTHEAST the intervals are in the second column:
// 800 ms is sample 160, and 1000 ms more gives 360. For Mortara the time is in the first, 1000 ms
// being sample 200. For VELT the first column is already a sample number, 0450 being 450.
TEST_F(TextSideFileTest, ReadsEachFlavourOfRRExport) {
    EXPECT_EQ(Read(ReadRRExportText, "ISHNE NORTHEAST\nRR (ms) export from A\n1\t800\tN\n2\t1000\tV\n"),
              (std::vector<SAnn>{{AT_BEAT_NORMAL, 160}, {AT_BEAT_PVC, 360}}));
    EXPECT_EQ(Read(ReadRRExportText, "ISHNE Mortara ISHNE GI\nRR (ms) export from A\n1000\tx\tS\n"),
              (std::vector<SAnn>{{AT_BEAT_SPRVNT, 200}}))
        << "Mortara comes first";
    EXPECT_EQ(Read(ReadRRExportText, "ISHNE VELT\nRR (ms) export from A\n0450\tx\t?\n"),
              (std::vector<SAnn>{{AT_BEAT_ARTEFACT, 450}}));
    // No named flavour: the flavour word after the header does not count; "N" with column 3 "PR" is "NPR".
    EXPECT_EQ(Read(ReadRRExportText,
                   "RR (ms) export from ISHNE GI\n1\t1000\tN\tPR\n2\t1000\tV\tPR\n3\t500\tavP\t\n4\t500\tN\tBrady\n"),
              (std::vector<SAnn>{{AT_BEAT_SPRVNT, 200},
                                 {AT_BEAT_PVC, 400},
                                 {AT_BEAT_PACE, 500},
                                 {AT_BEAT_NORMAL, 600},
                                 {AT_BRADY, 600, 600}}));
    EXPECT_TRUE(Read(ReadRRExportText, "no header\n1\t800\tN\n", false).empty());
}

// The header must hold the first "RR" of the text. Below it come the sample number and a type
// code, where 0, 5 and 8 give a normal beat, an escape beat and an artefact.
TEST_F(TextSideFileTest, ReadsBeatTypeTextsWithTheirHeaderOnly) {
    EXPECT_EQ(Read(ReadBeatTypeText, "QRS\tType\tRR\n100\t0\t\n300\t5\t\n400\t8\t\n"),
              (std::vector<SAnn>{{AT_BEAT_NORMAL, 100}, {AT_BEAT_VESC, 300}, {AT_BEAT_ARTEFACT, 400}}));
    EXPECT_TRUE(Read(ReadBeatTypeText, "RR listing\nQRS\tType\tRR\n100\t0\t\n", false).empty())
        << "the first RR stands before the header";
}

// The first number is the position in samples and the last the beat code, 000 for normal and 002
// for a PVC. The positions are taken as they stand; the middle number does not move them.
TEST_F(TextSideFileTest, ReadsBeatCodeTextsAlikeWithEitherLineEnd) {
    const std::vector<SAnn> expected{{AT_BEAT_NORMAL, 12345}, {AT_BEAT_PVC, 12600}};
    EXPECT_EQ(Read(ReadBeatCodeText, "0000012345,000100,000\n0000012600,000255,002\n"), expected);
    EXPECT_EQ(Read(ReadBeatCodeText, "0000012345,000100,000\r\n0000012600,000255,002\r\n"), expected);
    // The length is given because the text contains a zero byte, where a plain literal would end:
    // 21 characters, the zero, the line feed and 21 more make 44. The zero before the line feed
    // must not spoil the code.
    EXPECT_EQ(Read(ReadBeatCodeText, std::string("0000012345,000100,000\0\n0000012600,000255,002", 44)), expected);
}

} // namespace
} // namespace Velt::Ishne
