// Alarm lists beside a compressed recording and the alarm settings beside the reader plug-in.

#include "PackedTestSupport.h"

#include "plugins/packed/AlarmList.h"
#include "plugins/packed/VeltCompressHolter.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

namespace pt = boost::posix_time;
using namespace Velt;
using namespace Velt::AnnotationSpecification;
using namespace Velt::PluginSystem;
using namespace Velt::PluginSystem::Test;

namespace {

// On the twelve-hour clock 12 AM becomes hour 0, 12 PM stays 12 and 3 PM becomes 15. A trailing
// carriage return is tolerated, and a date alone means midnight.
TEST(AlarmTimeTest, ReadsBothFormsAndTheClockMarkers) {
    const pt::ptime day(boost::gregorian::date(2024, 1, 15));
    const std::pair<const char*, pt::time_duration> cases[] = {
        {"01/15/2024 12:30:00 PM", pt::time_duration(12, 30, 0)},
        {"01/15/2024 12:30:00 AM", pt::time_duration(0, 30, 0)},
        {"1/15/2024 3:00:00 PM", pt::time_duration(15, 0, 0)},
        {"01/15/2024 12:30:00", pt::time_duration(12, 30, 0)}, // no marker: the clock as written
        {"01/15/2024 15:30:00", pt::time_duration(15, 30, 0)},
        {"2024-01-15 12:30:00", pt::time_duration(12, 30, 0)},
        {"2024-01-15 08:00:05\r", pt::time_duration(8, 0, 5)},
        {"2024-01-15", pt::time_duration(0, 0, 0)},
    };
    for (const auto& [text, time] : cases)
        EXPECT_EQ(ParseAlarmTime(text), day + time) << text;
    // Values of the right shape must still name a real day: there is no month 13, and February has
    // no 30th even in the leap year 2024.
    for (const char* bad : {"", "yesterday", "13/45/2024 10:00:00", "2024-02-30 10:00:00"})
        EXPECT_THROW(ParseAlarmTime(bad), std::exception) << bad;
}

class PackedAlarmTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One hour at 10 Hz from 08:00:00.
        m_Path = m_Folder.File("rec.QZecg");
        // 36,000 samples at 10 Hz last 3,600 seconds, so the recording ends at 09:00:00 and an
        // alarm time becomes a sample index of ten per second.
        WriteCompressedFile(m_Path, 10, 200, {"I"}, {std::vector<std::int16_t>(36000, 0)});
    }
    // The second path stands for the reader library. The library itself is not created; its folder
    // is where the tests put the settings file. Alarm files must be written before this call, as
    // the constructor loads them.
    std::unique_ptr<CVeltCompressHolter> Open() {
        return std::make_unique<CVeltCompressHolter>(m_Path, m_Folder.File("plugin/PackedReader.so"));
    }
    struct Alarm {
        int type;
        std::string label;
        double start, end;
        bool operator==(const Alarm&) const = default;
    };
    // Flattens a set into plain values in the set's own order, so that a whole list can be
    // compared at once.
    static std::vector<Alarm> Alarms(const CECGAnnotationSet& set) {
        std::vector<Alarm> out;
        for (auto it = set.begin(); it != set.end(); ++it)
            out.push_back(
                {int((*it)->GetType()), (*it)->GetAnnotationID().GetLabel(), (*it)->GetStart(), (*it)->GetEnd()});
        return out;
    }

    CTempFolder m_Folder;
    std::string m_Path;
};

// Rows 1 to 5 give alarms. Row 4 starts before the recording and row 5 ends after it, so both are
// clipped. The others are dropped: 6 lies wholly before the recording, 7 has an unreadable start,
// 8 ends before it starts, 9 has too few fields and 10 has no label.
const char* kReference = "Id,Kind,Label,Start,End\n"
                         "1,a,VTach run,01/15/2024 08:10:00 AM,01/15/2024 08:11:00 AM\n"
                         "2,a,VTac fast,2024-01-15 08:20:00,2024-01-15 08:21:00\n"
                         "3,a,Mystery,2024-01-15 08:30:00,2024-01-15 08:30:30\n"
                         "4,a,HR high,2024-01-15 07:50:00,2024-01-15 08:05:00\n"
                         "5,a,Brady,2024-01-15 08:55:00,2024-01-15 09:10:00\n"
                         "6,a,Pause,2024-01-15 06:00:00,2024-01-15 07:00:00\n"
                         "7,a,PVC,bad,2024-01-15 08:00:00\n"
                         "8,a,PVC,2024-01-15 08:40:00,2024-01-15 08:39:00\n"
                         "9,short\n"
                         "10,a,,2024-01-15 08:40:00,2024-01-15 08:41:00\n";

TEST_F(PackedAlarmTest, ReferenceAlarmsBecomeAnnotationsOfTheRecording) {
    for (const bool crlf : {false, true}) {
        std::string text = kReference;
        // The insertion moves the newline to at + 1, so the search resumes at at + 2; from at + 1
        // it would find the same newline forever.
        if (crlf)
            for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
                text.insert(at, "\r");
        m_Folder.AddFile("Alarms.csv", text);
        const auto recording = Open();
        // Row 1 starts 600 seconds in, which at 10 Hz is sample 6000. Row 4 is clipped to 0 and
        // ends after 300 seconds at 3000; row 5 starts at 33000 and is clipped to 36000. "Mystery"
        // matches no mapping entry, so it becomes custom and keeps its label.
        const std::vector<Alarm> expected = {{AT_ALARM_VTACH, "VTach run", 6000, 6600},
                                             {AT_ALARM_VTACH, "VTac fast", 12000, 12600},
                                             {AT_CUSTOM, "Mystery", 18000, 18300},
                                             {AT_ALARM_HR, "HR high", 0, 3000},
                                             {AT_ALARM_BRADYCARDIA, "Brady", 33000, 36000}};
        EXPECT_EQ(Alarms(recording->GetAnnotationSet()), expected) << (crlf ? "CRLF" : "LF");
        EXPECT_EQ(recording->GetAnnotationSet().begin()->get()->GetMode(), AM_ALARM);
        EXPECT_TRUE(recording->GetAlarms().IsEmpty());
        EXPECT_EQ(recording->GetRelatedFiles().count(m_Folder.File("Alarms.csv")), 1u);
    }
}

TEST_F(PackedAlarmTest, TestAlarmsGoToTheSecondSetWithTheWavecycleLayout) {
    // The extra WavecycleuID column moves the label and times one place to the right. Row 1 starts
    // after 60 seconds, at sample 600. Row 2 has no end: its five fields would be enough for the
    // reference layout but not for this one.
    m_Folder.AddFile("Alarms2.csv", "Id,WavecycleuID,Kind,Label,Start,End\n"
                                    "1,77,a,AFib,2024-01-15 08:01:00,2024-01-15 08:02:00\n"
                                    "2,78,a,AFib,2024-01-15 08:01:00\n");
    const auto recording = Open();
    EXPECT_TRUE(recording->GetAnnotationSet().IsEmpty());
    EXPECT_EQ(Alarms(recording->GetAlarms()), (std::vector<Alarm>{{AT_ALARM_AFIB, "AFib", 600, 1200}}));
    EXPECT_EQ(recording->GetRelatedFiles().count(m_Folder.File("Alarms2.csv")), 1u);
}

TEST_F(PackedAlarmTest, TheSettingsFileRenamesListsAndReplacesTheMapping) {
    // Mapping keys match the start of a label: "Mys" catches "Mystery", and "VT" catches "VTach
    // run".
    m_Folder.AddFile("plugin/AlarmsMapping.ini", "[ALARMS_FILENAMES]\nREFERENCE=ref.csv\n"
                                                 "[ALARM_MAPPING]\nMys=AT_ALARM_PVC\nVT=AT_NO_SUCH_TYPE\n");
    // Both lists exist with the same content, so only the related files at the end can tell which
    // one was loaded.
    m_Folder.AddFile("Alarms.csv", kReference);
    m_Folder.AddFile("ref.csv", kReference);
    const auto recording = Open();
    const std::vector<Alarm> alarms = Alarms(recording->GetAnnotationSet());
    // Stops here on a wrong count, because the checks below index into the list. The order is that
    // of rows 1 to 5, so 2 is "Mystery" and 3 is "HR high".
    ASSERT_EQ(alarms.size(), 5u);
    EXPECT_EQ(alarms[0].type, AT_CUSTOM) << "an unknown type name leaves the alarm custom";
    EXPECT_EQ(alarms[2].type, AT_ALARM_PVC);
    EXPECT_EQ(alarms[3].type, AT_CUSTOM) << "the built-in mapping is replaced";
    EXPECT_EQ(recording->GetRelatedFiles().count(m_Folder.File("ref.csv")), 1u);
    EXPECT_EQ(recording->GetRelatedFiles().count(m_Folder.File("Alarms.csv")), 0u);
}

TEST_F(PackedAlarmTest, ASettingsFileWithoutMappingKeepsTheBuiltInOne) {
    // The file is found but has no mapping section, which must not be taken for an empty mapping:
    // "VTach run" still gets its built-in type.
    m_Folder.AddFile("plugin/AlarmsMapping.ini", "[OTHER]\nkey=value\n");
    m_Folder.AddFile("Alarms.csv", kReference);
    const auto recording = Open();
    EXPECT_EQ(Alarms(recording->GetAnnotationSet()).front().type, AT_ALARM_VTACH);
}

TEST_F(PackedAlarmTest, AListWithOnlyItsHeaderAddsNothing) {
    // The header has no line end, so the list stops inside its first line.
    m_Folder.AddFile("Alarms.csv", "Id,Kind,Label,Start,End");
    const auto recording = Open();
    // Opening has already tried this list; the direct calls show the result, which is false both
    // for a list without alarms and for a missing file.
    EXPECT_FALSE(recording->LoadAlarmFile(recording->GetAnnotationSet(), "Alarms.csv", ""));
    EXPECT_FALSE(recording->LoadAlarmFile(recording->GetAnnotationSet(), "missing.csv", ""));
    EXPECT_TRUE(recording->GetAnnotationSet().IsEmpty());
}

} // namespace
