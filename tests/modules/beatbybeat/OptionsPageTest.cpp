// The beat measure options page driven in its property sheet: the checks that keep the page open (a table of limits),
// the VM rules, the periods shown from and clipped to the recording, the families choice, the read-only page and
// "Reset to defaults".

#include "modules/beatbybeat/BeatToBeatOptionsDlg.h"

#include "platform/os/UserPrompt.h"
#include "platform/ui/Snapshot.h"
#include "tests/modules/scanengine/PageTestSupport.h"
#include "tests/support/SyntheticBeatRecording.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

using namespace Velt;
using namespace Velt::Platform;
using Velt::BeatByBeat::CBeatToBeatOptionsDlg;
using Page = CBeatToBeatOptionsDlg;
namespace pt = boost::posix_time;

namespace {

class OptionsPageTest : public Velt::ScanEngineTest::CPageTest {
protected:
    static TestSupport::CSyntheticBeatRecording& Recording() {
        static TestSupport::CSyntheticBeatRecording recording(TestSupport::STShiftedBeatOptions(), 3600);
        return recording;
    }
    static pt::ptime At(const char* text) { return pt::time_from_string(text); }

    CScopedAnswerer boxes{[this](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return IDOK;
    }};
    std::vector<std::string> messages;
};

} // namespace

TEST_F(OptionsPageTest, LeavingThePageChecksEachLimit) {
    struct SCase {
        int id;
        const char* value;
        const char* message; // "" when accepted
    };
    const SCase cases[] = {
        {Page::IDC_TIME_BIN, "30", ""},
        {Page::IDC_TIME_BIN, "300", ""},
        {Page::IDC_TIME_BIN, "29", "Time bin dimension is not valid.\nPlease insert a value between 30 and 300"},
        {Page::IDC_TIME_BIN, "301", "Time bin dimension is not valid.\nPlease insert a value between 30 and 300"},
        {Page::IDC_ST_START, "299", ""},
        {Page::IDC_ST_START, "300", "Invalid ST Window start!\nPlease insert a value lower than 300."},
        {Page::IDC_ST_COUNT, "1", ""},
        {Page::IDC_ST_COUNT, "20", ""},
        {Page::IDC_ST_COUNT, "0", "Invalid # of elevations!\nPlease insert a value between 1 and 20."},
        {Page::IDC_ST_COUNT, "21", "Invalid # of elevations!\nPlease insert a value between 1 and 20."},
        {Page::IDC_ST_DISTANCE, "1", ""},
        {Page::IDC_ST_DISTANCE, "20", ""},
        {Page::IDC_ST_DISTANCE, "0",
         "Invalid distancew between elevation points!\nPlease insert a value between 1 and 20."},
        {Page::IDC_ST_DISTANCE, "21",
         "Invalid distancew between elevation points!\nPlease insert a value between 1 and 20."},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " = " + c.value);
        messages.clear();
        Sordel::CQTAnalysisOptions options;
        Page page(options, nullptr, true, false);
        bool left = false;
        Show(page, [&](CPropertySheet& sheet) {
            page.SetDlgItemText(c.id, c.value);
            left = sheet.PressButton(PSBTN_OK);
            if (!left)
                sheet.PressButton(PSBTN_CANCEL);
        });
        EXPECT_EQ(left, *c.message == '\0');
        EXPECT_EQ(messages, *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

TEST_F(OptionsPageTest, LeadsAndVectorMagnitudeRules) {
    // No lead; one lead with VM from the measured leads; one lead with VM from all leads of a three-lead recording.
    Sordel::CQTAnalysisOptions options;
    Page none(options, &Recording(), false, false);
    Show(none, [&](CPropertySheet& sheet) {
        EXPECT_EQ(none.GetDlgItemText(Page::IDC_LEAD_FIRST), "Channel 1 ( I )");
        EXPECT_FALSE(Enabled(none, Page::IDC_LEAD_FIRST + 3)) << "the recording has three leads";
        EXPECT_FALSE(Visible(none, Page::IDC_ST_START)) << "no ST settings without ST analysis";
        Click(none, Page::IDC_LEAD_FIRST);
        Click(none, Page::IDC_LEAD_FIRST + 1);
        EXPECT_FALSE(sheet.PressButton(PSBTN_OK));
        Click(none, Page::IDC_LEAD_FIRST);
        Click(none, Page::IDC_MEASURE_VM);
        EXPECT_TRUE(Enabled(none, Page::IDC_VM_ALL_LEADS));
        EXPECT_EQ(none.IsDlgButtonChecked(Page::IDC_VM_ALL_LEADS), 1u);
        Click(none, Page::IDC_VM_MEASURED_LEADS);
        EXPECT_FALSE(sheet.PressButton(PSBTN_OK));
        Click(none, Page::IDC_VM_ALL_LEADS);
        EXPECT_TRUE(sheet.PressButton(PSBTN_OK));
    });
    EXPECT_EQ(messages, (std::vector<std::string>{"No selected channels.\nPlease select at least one channel.",
                                                  "VM cannot be computed using a single lead.\nSelect one or more "
                                                  "additional leads or unselect VM computation."}));
    EXPECT_EQ(none.Options().GetChnlMask(), 1);
    EXPECT_EQ(none.Options().GetAnalyzeVM(), 2);
    EXPECT_EQ(none.Options().GetAnalyzeST(), 0);
}

TEST_F(OptionsPageTest, PeriodsAreShownFromAndClippedToTheRecording) {
    // Only period 2 valid, reaching beyond the recording's end (10:00 to 11:00); families off in the file.
    Sordel::CQTAnalysisOptions options;
    options.SetAnalyzeFamilies(0);
    options.Period2.SetStartTime(At("2024-01-15 10:20:00"));
    options.Period2.SetEndTime(At("2024-01-15 12:00:00"));
    Page page(options, &Recording(), true, false);
    Show(page, [&](CPropertySheet&) {
        EXPECT_EQ(page.IsDlgButtonChecked(Page::IDC_PERIODS), 1u);
        EXPECT_EQ(page.IsDlgButtonChecked(Page::PeriodCheck(1)), 1u);
        EXPECT_EQ(page.IsDlgButtonChecked(Page::PeriodCheck(0)), 0u);
        EXPECT_EQ(page.IsDlgButtonChecked(Page::IDC_FAMILIES), 1u);
        EXPECT_TRUE(Enabled(page, Page::PeriodStartDate(1)));
        EXPECT_FALSE(Enabled(page, Page::PeriodStartDate(0)));
        SaveSnapshot(page, "BeatMeasureOptionsPage");
    });
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(page.Options().Period2.GetStartTime(), At("2024-01-15 10:20:00"));
    EXPECT_EQ(page.Options().Period2.GetEndTime(), At("2024-01-15 11:00:00"));
    EXPECT_FALSE(page.Options().Period1.IsValid());
    EXPECT_EQ(page.Options().GetAnalyzeFamilies(), 1);
    EXPECT_EQ(page.Options().GetAnalyzeST(), 1);

    // A period wholly after the recording is refused; without a period checked none is chosen.
    Page after(options, &Recording(), true, false);
    messages.clear();
    Show(after, [&](CPropertySheet& sheet) {
        auto* start = dynamic_cast<CDateTimeCtrl*>(after.GetDlgItem(Page::PeriodStartTime(1)));
        std::tm late = start->GetTime();
        late.tm_hour = 11;
        late.tm_min = 30;
        start->SetTime(late);
        EXPECT_FALSE(sheet.PressButton(PSBTN_OK));
        Click(after, Page::PeriodCheck(1));
        EXPECT_FALSE(sheet.PressButton(PSBTN_OK));
        sheet.PressButton(PSBTN_CANCEL);
    });
    EXPECT_EQ(messages, (std::vector<std::string>{"Invalid Period 2!!", "No analysis period selected!!"}));
}

TEST_F(OptionsPageTest, WithoutARecordingThePeriodsStayAsTheyWere) {
    Sordel::CQTAnalysisOptions options;
    options.Period1.SetStartTime(At("2023-05-01 08:00:00"));
    options.Period1.SetEndTime(At("2023-05-01 09:00:00"));
    Page page(options, nullptr, false, false);
    Show(page, [&](CPropertySheet&) { EXPECT_EQ(page.GetDlgItemText(Page::IDC_LEAD_FIRST), "Channel 1"); });
    EXPECT_EQ(page.Options().Period1.GetStart(), options.Period1.GetStart());
    EXPECT_EQ(page.Options().Period1.GetEnd(), options.Period1.GetEnd());
}

TEST_F(OptionsPageTest, ReadOnlyPageDisablesEveryInputAndResetRestoresTheDefaults) {
    Sordel::CQTAnalysisOptions options;
    options.SetChnlMask(5);
    options.SetTimeBinDimension(120);
    Page shown(options, &Recording(), true, true);
    Show(shown, [&](CPropertySheet&) {
        for (int id : {Page::IDC_LEAD_FIRST, Page::IDC_MEASURE_VM, Page::IDC_FAMILIES, Page::IDC_TIME_BIN,
                       Page::IDC_ST_START, Page::IDC_ST_COUNT, Page::IDC_ST_DISTANCE, Page::IDC_ENTIRE_RECORDING,
                       Page::IDC_PERIODS, Page::PeriodCheck(0), Page::IDC_RESET})
            EXPECT_FALSE(Enabled(shown, id)) << id;
        EXPECT_EQ(shown.GetDlgItemText(Page::IDC_TIME_BIN), "120");
    });

    Page editable(options, &Recording(), true, false);
    Show(editable, [&](CPropertySheet&) {
        Click(editable, Page::IDC_RESET);
        EXPECT_EQ(editable.GetDlgItemText(Page::IDC_TIME_BIN), "30");
        EXPECT_EQ(editable.IsDlgButtonChecked(Page::IDC_LEAD_FIRST + 2), 0u);
        EXPECT_EQ(editable.IsDlgButtonChecked(Page::IDC_LEAD_FIRST + 1), 1u);
    });
    EXPECT_EQ(editable.Options().GetChnlMask(), 3);
    EXPECT_EQ(editable.Options().GetTimeBinDimension(), 30);
}
