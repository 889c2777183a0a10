// Detailed-analysis segments marked in the strip editor of a recording longer than a day that was analysed day by
// day: the point menu of a right click offers them, the segment dialog names the new one, and OK adds it to the
// recording.

#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace Velt::TestSupport;

namespace {

class SegmentsGuiTest : public CGuiTest {
protected:
    // The second of the day of a time written "2026-Dec-19 10:00:05"; -100000 when there is none.
    static long SecondOfDay(const std::string& text) {
        int h = 0, m = 0, s = 0;
        const std::size_t space = text.find(' ');
        if (space == std::string::npos || std::sscanf(text.c_str() + space + 1, "%d:%d:%d", &h, &m, &s) != 3)
            return -100000;
        return h * 3600L + m * 60L + s;
    }
};

TEST_F(SegmentsGuiTest, PointMenuCreatesADetailedAnalysisSegment) {
    const auto recording = MakeAnalysedRecording("day.ecg");
    StartProgramOn(recording);
    const SWidget view = WaitForWidget(SFind::Wnd("CEditableECGView"));
    ASSERT_FALSE(view.rect.Empty());
    EXPECT_EQ(view.State("segments"), "");
    Snapshot("opened");

    RightClick(view.rect.At(0.4, 0.3));
    const SWindow menu = WaitForPopup();
    Snapshot("point-menu");
    const SItem* create = menu.Item("Create Detailed Analysis segment...");
    ASSERT_NE(create, nullptr) << "the point menu offers no detailed-analysis segment; it shows:" << [&] {
        std::string items;
        for (const SItem& item : menu.items)
            items += " [" + item.text + "]";
        return items;
    }();
    EXPECT_NE(menu.Item("Set Detailed Analysis segment onset"), nullptr);
    // Beats are not added by hand to a recording analysed day by day.
    EXPECT_EQ(menu.Item("Add Beat N: Normal"), nullptr);
    Click(*create);
    WaitForNoPopup();

    WaitForWindow("Detailed Analysis segment");
    const SWidget name = WaitForWidget(SFind::Id(1004).In("Detailed Analysis segment"));
    EXPECT_EQ(name.text, "Segment 1");
    Snapshot("segment-dialog");
    PressButton("Detailed Analysis segment", "OK");

    // The segment starts where the strip was clicked, on the page the strip shows.
    const SProbe added = WaitFor("the segment added to the recording", [](const SProbe& p) {
        const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
        return v && !v->State("segments").empty();
    });
    const SWidget* shown = added.Find(SFind::Wnd("CEditableECGView"));
    const std::string segments = shown->State("segments");
    EXPECT_EQ(segments.rfind("Segment 1 ", 0), 0u) << segments;
    EXPECT_EQ(segments.find(';'), segments.size() - 1) << "not one segment: " << segments;
    const std::string pageStart = shown->State("windowStartTime");
    const long after = (SecondOfDay(segments.substr(10)) - SecondOfDay(pageStart) + 86400) % 86400;
    EXPECT_LE(after, 60) << segments << " / " << pageStart;
    EXPECT_EQ(added.Window("Detailed Analysis segment"), nullptr);
    Snapshot("segment-added");

    EXPECT_EQ(QuitProgram(), 0);
}

} // namespace
