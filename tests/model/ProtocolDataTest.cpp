#include "tests/model/TestRecording.h"

#include <gtest/gtest.h>

using namespace Velt;
using boost::posix_time::ptime;
using boost::posix_time::time_from_string;
using Velt::Testing::CTestRecording;

namespace {
ptime At(const char* hhmm) {
    return time_from_string(std::string("2024-01-15 ") + hhmm + ":00");
}
std::string Error(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}
} // namespace

TEST(ProtocolData, WindowsAreOrderedAndClipped) {
    CBaseTimeWindow w(At("10:05"), At("10:00"), "a", "b");
    EXPECT_EQ(w.GetStart(), At("10:00"));
    EXPECT_EQ(w.GetEnd(), At("10:05"));
    EXPECT_EQ(Error([] { CBaseTimeWindow(ptime(), At("10:00"), "", ""); }), "CBaseTimeWindow: Invalid start time;");
    EXPECT_EQ(Error([] { CBaseTimeWindow(At("10:00"), ptime(), "", ""); }), "CBaseTimeWindow: Invalid end time;");

    CTestRecording r(200, 200 * 7200, 1, At("10:00")); // 10:00 to 12:00
    CBaseTimeWindow clip(At("09:00"), At("11:00"), "", "");
    clip.Normalize(&r);
    EXPECT_EQ(clip.GetStart(), At("10:00"));
    EXPECT_EQ(clip.GetEnd(), At("11:00"));
    CBaseTimeWindow outside(At("08:00"), At("09:00"), "", "");
    EXPECT_EQ(Error([&] { outside.Normalize(&r); }), "CBaseTimeWindow::Normalize invalid normalization");
    EXPECT_EQ(Error([&] { outside.Normalize(nullptr); }), "CBaseTimeWindow::Normalize invalid holter");
}

TEST(ProtocolData, OverlapAnalysisWindowsAndEvents) {
    CTestRecording r(200, 200 * 7200, 1, At("10:00"));
    CProtocolData data;
    data.AddTimePointWindow(At("10:00"), At("10:30"), "tp1", "", &r, true);
    data.AddTimePointWindow(At("10:30"), At("11:00"), "tp2", "", &r, true); // exclusive ends touch
    EXPECT_EQ(Error([&] { data.AddTimePointWindow(At("10:29"), At("10:40"), "x", "", &r, true); }),
              "TimePoint Windows overlapped");
    EXPECT_EQ(data.GetTimePointWindowCount(), 2u);
    data.AddTimePointWindow(At("10:05"), At("10:25"), "tp3", "", &r, false);

    CECG ecg;
    ecg.AddChannel(LeadSpecification::LEAD_I, 200, 200, 0)->push_back(5);
    data.AddAnalysisWindow(At("10:10"), At("10:20"), &ecg, "aw", "", &r);
    EXPECT_EQ(data.GetTimePointWindow(0)->GetAnalysisWindows().size(), 1u);
    EXPECT_EQ(data.GetTimePointWindow(2)->GetAnalysisWindows().size(), 1u);
    EXPECT_EQ(data.GetTimePointWindow(2)->GetAnalysisWindows()[0].GetECG().GetLead(0)->front(), 5);

    data.AddAnalysisWindow(At("11:10"), At("11:20"), nullptr, "orphan", "second", &r);
    ASSERT_EQ(data.GetTimePointWindowCount(), 4u);
    EXPECT_EQ(data.GetTimePointWindow(3)->GetFirstText().size(), 36u); // a GUID without braces
    EXPECT_EQ(data.GetTimePointWindow(3)->GetSecondText(), "second");

    EXPECT_EQ(Error([&] { data.AddAnalysisWindow(At("11:50"), At("12:10"), nullptr, "", "", &r); }),
              "Invalid AW for current list of TP and related record");
    EXPECT_EQ(data.GetTimePointWindowCount(), 4u);
    EXPECT_EQ(data.GetTimePointWindow(4), nullptr);

    EXPECT_EQ(Error([&] { data.AddProtocolEvent(At("12:00"), "", "", &r); }), "Invalid PE: outside for the record");
    data.AddProtocolEvent(At("10:00"), "start", "", &r);
    data.AddProtocolEvent(At("13:00"), "free", "", nullptr);
    EXPECT_EQ(data.GetProtocolEventCount(), 2u);
    data.Clear();
    EXPECT_EQ(data.GetTimePointWindowCount(), 0u);
}
