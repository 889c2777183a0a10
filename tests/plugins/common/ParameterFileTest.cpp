/*
 * Tests that an ini file lying beside a plug-in library corrects a recording's acquisition values,
 * times and subject data. The fixture gives each test a fresh folder, a document running from
 * 08:00 to 09:00 and matching values; a test writes the ini text, calls Apply and compares the
 * values and the document afterwards. The text must be written before Apply, which changes the
 * fixture's values and document in place. The path test and the demographic key test work without
 * the fixture.
 */
#include "plugins/common/ParameterFile.h"
#include "plugins/common/DemographicItems.h"

#include "aecg/AnnotatedECG.h"

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;
namespace pt = boost::posix_time;
using namespace Velt::PluginSystem;
using namespace Velt::Aecg;

namespace {

class ParameterFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        m_Folder = fs::temp_directory_path() / ("velt-param-" + std::to_string(rd()));
        fs::create_directories(m_Folder);
        m_Library = (m_Folder / "PackedReader.so").string();
        // Times, rate and count agree: 720000 / 200 = 3600 s, the hour between 08:00 and 09:00. A
        // recomputed end therefore moves only when a test changes one of them.
        SetSeriesStartTime(m_Doc, pt::ptime(boost::gregorian::date(2024, 1, 15), pt::hours(8)), 0);
        SetSeriesEndTime(m_Doc, pt::ptime(boost::gregorian::date(2024, 1, 15), pt::hours(9)), 0);
        m_Values.samplingRate = 200;
        m_Values.resolution = 200;
        m_Values.leadCount = 3;
        m_Values.samplesPerLead = 720000; // one hour
    }
    void TearDown() override {
        // With an error code, a folder that cannot be removed does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(m_Folder, ec);
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // Apply opens it.
    void WriteIni(const std::string& text) { std::ofstream(m_Folder / "PackedReader.ini", std::ios::binary) << text; }
    bool Apply() { return ApplyParameterFile(m_Library, m_Doc, m_Values); }
    pt::ptime Start() { return GetSeriesStartTime(m_Doc, 0).GetTime(); }
    pt::ptime End() { return GetSeriesEndTime(m_Doc, 0).GetTime(); }

    fs::path m_Folder;
    std::string m_Library;
    CAnnotatedECG m_Doc;
    CRecordingParameters m_Values;
};

TEST(ParameterFilePathTest, ReplacesTheLibraryExtensionBesideTheLibrary) {
    EXPECT_EQ(ParameterFilePath("/opt/velt/Plugins/PackedReader.so"), "/opt/velt/Plugins/PackedReader.ini");
    EXPECT_EQ(ParameterFilePath("/opt/velt/Plugins/IshneReader.dll"), "/opt/velt/Plugins/IshneReader.ini");
    // Only the extension of the file name changes; the ".so" inside the folder name stays.
    EXPECT_EQ(ParameterFilePath("/a.so.d/Reader.so"), "/a.so.d/Reader.ini");
}

TEST_F(ParameterFileTest, WithoutAFileNothingChanges) {
    const pt::ptime end = End();
    EXPECT_FALSE(Apply());
    EXPECT_EQ(m_Values.samplingRate, 200);
    EXPECT_EQ(End(), end);
}

TEST_F(ParameterFileTest, AnEmptyFileOnlyRecomputesTheEnd) {
    // 18000 samples at 200 per second last 90 s, while the end set by the fixture is still an hour
    // after the start, so a match proves that the end was computed again.
    m_Values.samplesPerLead = 200 * 90; // 90 s
    WriteIni("");
    EXPECT_TRUE(Apply());
    EXPECT_EQ(m_Values.samplingRate, 200);
    EXPECT_EQ(End(), Start() + pt::seconds(90));
}

// Blanks around a number and one plus sign are accepted. A unit, zero, a negative value, nothing
// at all, a double sign or 4294967295, which does not fit 32 signed bits, leaves the old rate of
// 200. Apply returns true all the same: a refused number is not a failure.
TEST_F(ParameterFileTest, NumbersMustBeWholeAndPlausible) {
    struct Case {
        const char* line;
        std::int32_t expectedRate;
    } cases[] = {{"SAMPLE_RATE=250Hz", 200}, {"SAMPLE_RATE=  250  ", 250},
                 {"SAMPLE_RATE=250", 250},   {"SAMPLE_RATE=0", 200},
                 {"SAMPLE_RATE=-5", 200},    {"SAMPLE_RATE=4294967295", 200},
                 {"SAMPLE_RATE=", 200},      {"SAMPLE_RATE=+250", 250},
                 {"SAMPLE_RATE=+-250", 200}, {"OTHER=1", 200}};
    for (const Case& c : cases) {
        // Without the reset, a refused case would still hold the 250 accepted by an earlier one.
        m_Values.samplingRate = 200;
        WriteIni(std::string("[HOLTER-PARAMETRS]\n") + c.line + "\n");
        EXPECT_TRUE(Apply()) << c.line;
        EXPECT_EQ(m_Values.samplingRate, c.expectedRate) << c.line;
    }
}

TEST_F(ParameterFileTest, SetsEveryAcquisitionValue) {
    WriteIni("[HOLTER-PARAMETRS]\nSAMPLE_RATE=500\nRESOLUTION=400\nLEADS_NUMBER=2\nSAMPLES_PER_LEAD=1000\n"
             "BASELINE_ADJUST=-20\nSKIP=7\nINTERLEAVED=-1\n");
    EXPECT_TRUE(Apply());
    EXPECT_EQ(m_Values.samplingRate, 500);
    EXPECT_EQ(m_Values.resolution, 400);
    EXPECT_EQ(m_Values.leadCount, 2);
    EXPECT_EQ(m_Values.samplesPerLead, 1000);
    EXPECT_EQ(m_Values.baselineOffset, -20);
    EXPECT_EQ(m_Values.skip, 7u);
    EXPECT_EQ(m_Values.interleaved, -1);
    // 1000 samples / 500 per second = 2 s, so the end follows the new rate and count, not the old
    // ones.
    EXPECT_EQ(End(), Start() + pt::seconds(2));
}

TEST_F(ParameterFileTest, TheEnglishSpellingOfTheSectionIsNotRead) {
    WriteIni("[HOLTER-PARAMETERS]\nSAMPLE_RATE=500\n");
    EXPECT_TRUE(Apply());
    EXPECT_EQ(m_Values.samplingRate, 200);
}

TEST_F(ParameterFileTest, DateOfRecordingMovesStartAndEnd) {
    WriteIni("[HOLTER-PARAMETRS]\nDATE_OF_RECORDING=20190430081500\n");
    EXPECT_TRUE(Apply());
    const pt::ptime start(boost::gregorian::date(2019, 4, 30), pt::time_duration(8, 15, 0));
    EXPECT_EQ(Start(), start);
    EXPECT_EQ(End(), start + pt::hours(1));
}

TEST_F(ParameterFileTest, ADateWithoutTimeStartsAtMidnightAndTheEndAgrees) {
    WriteIni("[HOLTER-PARAMETRS]\nDATE_OF_RECORDING=20190430\n");
    EXPECT_TRUE(Apply());
    const pt::ptime midnight(boost::gregorian::date(2019, 4, 30));
    EXPECT_EQ(Start(), midnight);
    EXPECT_EQ(End(), midnight + pt::hours(1));
}

// The rate read before the bad date stays, but the end is not computed again: 720000 / 100 = 7200
// s would put it at 10:00, and it remains 09:00.
TEST_F(ParameterFileTest, AnUndecodableDateKeepsTheValuesSetBeforeIt) {
    const pt::ptime start = Start(), end = End();
    WriteIni("[HOLTER-PARAMETRS]\nSAMPLE_RATE=100\nDATE_OF_RECORDING=yesterday\n");
    EXPECT_FALSE(Apply());
    EXPECT_EQ(m_Values.samplingRate, 100);
    EXPECT_EQ(Start(), start);
    EXPECT_EQ(End(), end);
}

// In SWITCH-INPUT the key is the target and the value names the source. The last name is already
// "Anonymous" when it is copied, so that text replaces "Maria". The age reads as "---" here, where
// no birth date was set.
TEST_F(ParameterFileTest, FixedAndSwitchedDemographicsApplyInFileOrder) {
    SetSubjectFirstName(m_Doc, "Maria");
    WriteIni("[FIXED-INPUT]\nSUBJECTLASTNAME=Anonymous\nSUBJECTWEIGHT=72\n"
             "[SWITCH-INPUT]\nSUBJECTFIRSTNAME=SUBJECTLASTNAME\nSUBJECTMIDDLENAME=SUBJECTAGE\n");
    EXPECT_TRUE(Apply());
    EXPECT_EQ(GetSubjectLastName(m_Doc), "Anonymous");
    EXPECT_EQ(GetSubjectFirstName(m_Doc), "Anonymous");
    EXPECT_EQ(GetSubjectMiddleName(m_Doc), "---");
    EXPECT_EQ(GetDemographicItem("$SUBJECTWEIGHT$", &m_Doc, ""), "72 Kg");
}

// AT_HR cannot serve as a source, and reading stops there: the rate in the section after it is not
// applied.
TEST_F(ParameterFileTest, AnUnreadableSourceEndsTheInput) {
    WriteIni("[SWITCH-INPUT]\nSUBJECTFIRSTNAME=AT_HR\n[HOLTER-PARAMETRS]\nSAMPLE_RATE=100\n");
    EXPECT_FALSE(Apply());
    EXPECT_EQ(m_Values.samplingRate, 200);
}

TEST_F(ParameterFileTest, AMalformedFileChangesNothing) {
    WriteIni("[HOLTER-PARAMETRS\nSAMPLE_RATE=100\n");
    EXPECT_FALSE(Apply());
    EXPECT_EQ(m_Values.samplingRate, 200);
}

TEST(DemographicItemsTest, KeysCarryFormatsAndUnknownKeysAreRefused) {
    CAnnotatedECG doc;
    // The key carries the format of the value, so the text is taken as day, month, year; read back
    // without a format it is 19601224.
    EXPECT_TRUE(SetDemographicItem(&doc, "SUBJECTDATEOFBIRTH%d/%m/%Y", "24/12/1960", ""));
    EXPECT_EQ(GetDemographicItem("SUBJECTDATEOFBIRTH", &doc, ""), "19601224");
    EXPECT_FALSE(SetDemographicItem(&doc, "NO_SUCH_ITEM", "1", ""));
    EXPECT_FALSE(SetDemographicItem(&doc, "AT_HR", "60", ""));
    // A setter reports a refused key by returning false, while the getter throws, also for an
    // empty key or a null document.
    EXPECT_THROW(GetDemographicItem("NO_SUCH_ITEM", &doc, ""), std::runtime_error);
    EXPECT_THROW(GetDemographicItem("", &doc, ""), std::runtime_error);
    EXPECT_THROW(GetDemographicItem("SUBJECTAGE", nullptr, ""), std::runtime_error);
}

} // namespace
