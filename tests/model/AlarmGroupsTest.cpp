/*
 * Checks how three sets of alarm types are filled: from the built-in choice when there is no
 * settings file, and from one section of an ini file when there is. The fixture owns the file path
 * and the three sets; a test writes the file if it needs one, calls Load, then reads the sets. The
 * sets live through several loads in one test, so each load must replace their content, not add to
 * it.
 */
#include "model/AlarmGroups.h"
#include "model/AnnotationTypes.h"

#include <boost/property_tree/ini_parser.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace Velt;
using namespace Velt::AnnotationSpecification;
namespace fs = std::filesystem;

class AlarmMapping : public ::testing::Test {
protected:
    // The process id keeps test processes that run side by side from sharing a file.
    void SetUp() override { file = fs::temp_directory_path() / ("velt_alarms_" + std::to_string(::getpid()) + ".ini"); }
    void TearDown() override { fs::remove(file); }
    // The temporary stream closes at the end of the statement, so the text is written out before
    // Load opens the file.
    void Write(const std::string& text) { std::ofstream(file) << text; }
    void Load() { LoadAlarmGroups(lethal, cardiac, technical, file.string()); }
    fs::path file;
    AnnotationTypeGroup lethal, cardiac, technical;
};

TEST_F(AlarmMapping, BuiltInGroupsCoverEveryAlarmOnce) {
    Load();
    EXPECT_EQ(lethal, (AnnotationTypeGroup{117, 119, 120, 134, 135}));
    EXPECT_EQ(technical, (AnnotationTypeGroup{129, 130, 131, 133}));
    AnnotationTypeGroup all;
    for (auto* g : {&lethal, &cardiac, &technical})
        for (int t : *g)
            EXPECT_TRUE(all.insert(t).second) << t;
    // Numbers 117 to 140 are 24 values, so 24 distinct types with these ends leave no gap.
    EXPECT_EQ(all.size(), 24u);
    EXPECT_EQ(*all.begin(), 117);
    EXPECT_EQ(*all.rbegin(), 140);
}

TEST_F(AlarmMapping, FileReplacesGroupsKeyByKey) {
    struct Case {
        const char* ini;
        AnnotationTypeGroup lethal, cardiac, technical;
    };
    // A key that is absent leaves its group empty once the file is read. LETAHL and CARDICAC are
    // read too, but LETHAL wins over LETAHL. In the fourth case the blank inside "AT_ALARM_P VC"
    // is dropped, giving 124, and 77 is AT_BEAT_PVC, taken although it is no alarm; the other
    // entries add nothing.
    const Case cases[] = {
        {"[ALARMS_GROUP]\nTECH=AT_ALARM_ECG_LEAD_FAIL,AT_ALARM_ARTIFACT\n", {}, {}, {129, 130}},
        {"[ALARMS_GROUP]\nLETAHL=AT_ALARM_VFIB\nCARDICAC=AT_ALARM_PVC\n", {119}, {124}, {}},
        {"[ALARMS_GROUP]\nLETHAL=AT_ALARM_VTACH\nLETAHL=AT_ALARM_VFIB\n", {117}, {}, {}},
        {"[ALARMS_GROUP]\nCARDIAC= AT_ALARM_P VC , at_alarm_qt,,AT_NOPE,AT_BEAT_PVC,\n", {}, {124, 77}, {}},
        {"[OTHER]\nLETHAL=AT_ALARM_VTACH\n", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        Write(c.ini);
        Load();
        EXPECT_EQ(lethal, c.lethal);
        EXPECT_EQ(cardiac, c.cardiac);
        EXPECT_EQ(technical, c.technical);
    }
}

// The section header lacks its closing bracket, so the parser throws; the five lethal types show
// that the built-in sets were in place before that.
TEST_F(AlarmMapping, UnreadableFileRaisesAndLeavesBuiltIns) {
    Write("[ALARMS_GROUP\nLETHAL=AT_ALARM_VTACH\n");
    EXPECT_THROW(Load(), boost::property_tree::ini_parser::ini_parser_error);
    EXPECT_EQ(lethal.size(), 5u);
    // The 1 must vanish: the call replaces what the set held.
    AnnotationTypeGroup atrial{1};
    GetAtrialArrhythmiaTypes(atrial);
    EXPECT_EQ(atrial, (AnnotationTypeGroup{AT_AFIB, AT_ATRIAL_FLUTTER, AT_ATRIAL_TACHYCARDIA}));
}
