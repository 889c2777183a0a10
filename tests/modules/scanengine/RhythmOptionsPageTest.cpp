// The rhythm analysis options page driven in its property sheet: range checks that keep the page open, the unit
// conversions of OK, the length-type radios, "Reset to defaults" and the read-only page.

#include "modules/scanengine/RhythmOptionsPropertyPage.h"

#include "PageTestSupport.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"

#include <QLabel>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace Velt::Platform;
using Velt::Sordel::CRhythmOptionsPropertyPage;
using Velt::Sordel::CVELTRhythmAnalysisOptions;
using Page = CRhythmOptionsPropertyPage;

namespace {

// A test hands Show a function that runs while the sheet is open. If the function presses no
// button, Show ends the sheet as if OK had been pressed, so the checks of page.Options() come
// after Show has returned.
class RhythmOptionsPageTest : public Velt::ScanEngineTest::CPageTest {
protected:
    // Finds a static text by its exact caption and returns the Qt label behind it. The result is
    // null when no child has that caption and also when the widget is not a QLabel, so one
    // ASSERT_NE covers both.
    static const QLabel* LabelWithText(const Page& page, const std::string& text) {
        for (const CWnd* child : page.Children())
            if (dynamic_cast<const CStatic*>(child) && child->GetWindowText() == text)
                return qobject_cast<const QLabel*>(child->Widget());
        return nullptr;
    }

    // Takes the place of the user for message boxes: it keeps the text and answers OK at once, so
    // that a refused value does not leave the test waiting.
    CScopedAnswerer boxes{[this](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return IDOK;
    }};
    std::vector<std::string> messages;
};

} // namespace

TEST_F(RhythmOptionsPageTest, ShowsTheOptionsInTheirUnits) {
    CVELTRhythmAnalysisOptions options;
    options.SetRRpWindowSize(12);
    // The option holds thousandths of what the field shows: 2500 must appear as 2.5 and come back
    // as 2500 after OK.
    options.SetBradyDuration(2500);
    // Type 1 measures the shortest tachycardia in beats and type 0 measures it as time. The radios
    // and the enabled fields below follow from this value.
    options.SetTachyMinDurationType(1);
    Page page(options, false, false);
    Show(page, [&](CPropertySheet&) {
        EXPECT_EQ(page.GetDlgItemText(Page::IDC_RRP_WINDOW), "12");
        EXPECT_EQ(page.GetDlgItemText(Page::IDC_BRADY_LENGTH), "2.5");
        // This and the next two values were not set above, so they show the defaults of the
        // options object.
        EXPECT_EQ(page.GetDlgItemText(Page::IDC_TACHY_LENGTH), "5");
        EXPECT_EQ(page.GetDlgItemText(Page::IDC_PAUSE_THRESHOLD), "2500");
        EXPECT_EQ(page.GetDlgItemText(Page::IDC_PROLONGED_RR), "200");
        EXPECT_EQ(page.IsDlgButtonChecked(Page::IDC_LENGTH_IN_BEATS), 1u);
        EXPECT_EQ(page.IsDlgButtonChecked(Page::IDC_LENGTH_AS_TIME), 0u);
        // The chosen radio decides which of the two length fields can be edited; the other one
        // still shows its value but is disabled.
        EXPECT_TRUE(Enabled(page, Page::IDC_TACHY_BEATS));
        EXPECT_FALSE(Enabled(page, Page::IDC_TACHY_LENGTH));
        EXPECT_EQ(page.IsDlgButtonChecked(Page::IDC_DETECT_S_BEATS), 1u);
        EXPECT_FALSE(Enabled(page, Page::IDC_DETECT_S_BEATS)); // never changed on this page
        EXPECT_TRUE(Enabled(page, Page::IDC_BRADY_THRESHOLD));
        // Taken before the click further down, so the picture shows the page with the length in
        // beats.
        SaveSnapshot(page, "RhythmOptionsPage");
        // Texts framed two lines high break between words; one-line texts stay on their line.
        for (const auto& [text, wraps] :
             {std::pair{"Supra Ventricular Threshold:", true}, std::pair{"Minimum Length", true},
              std::pair{"Minimum Atrial Fibrillation Length:", false}, std::pair{"RRp Window:", false}}) {
            const QLabel* label = LabelWithText(page, text);
            ASSERT_NE(label, nullptr) << text;
            EXPECT_EQ(label->wordWrap(), wraps) << text;
        }

        // The click has to move the check mark and swap the two enabled fields at once, while the
        // page stays open.
        Click(page, Page::IDC_LENGTH_AS_TIME);
        EXPECT_EQ(page.IsDlgButtonChecked(Page::IDC_LENGTH_IN_BEATS), 0u);
        EXPECT_FALSE(Enabled(page, Page::IDC_TACHY_BEATS));
        EXPECT_TRUE(Enabled(page, Page::IDC_TACHY_LENGTH));
    });
    // The type went in as 1 and comes out as 0 because of the click. The other two values were not
    // touched and must survive the way into text and back.
    EXPECT_EQ(page.Options().GetTachyMinDurationType(), 0);
    EXPECT_EQ(page.Options().GetRRpWindowSize(), 12);
    EXPECT_EQ(page.Options().GetBradyDuration(), 2500);
}

TEST_F(RhythmOptionsPageTest, OkConvertsSecondsAndKeepsWhatThePageDoesNotShow) {
    CVELTRhythmAnalysisOptions options;
    // The page has no field for this option or the next one. They must come from the options it
    // was given; a result built from a default object would lose the 33 and the 0.
    options.SetAFThreshold(33);
    options.SetFindRhythms(0);
    Page page(options, false, false);
    Show(page, [&](CPropertySheet&) {
        // Choose takes a position in the list, not a window size; the entry at position 3 is 16,
        // as checked below.
        dynamic_cast<CComboBox*>(page.GetDlgItem(Page::IDC_RRP_WINDOW))->Choose(3);
        // 1.0009 seconds are 1000.9 thousandths, and 1000 is expected: the rest is cut off, not
        // rounded up to 1001.
        page.SetDlgItemText(Page::IDC_BRADY_LENGTH, "1.0009");
        // 2.3 has no exact binary form, so careless cutting could give 2299. The result must be
        // 2300.
        page.SetDlgItemText(Page::IDC_TACHY_LENGTH, "2.3");
        // This length is kept in whole seconds, unlike the two above: 12.7 becomes 12, with no
        // factor of 1000.
        page.SetDlgItemText(Page::IDC_AFIB_LENGTH, "12.7");
        page.SetDlgItemText(Page::IDC_BRADY_THRESHOLD, "50");
        page.SetDlgItemText(Page::IDC_PAUSE_THRESHOLD, "3000");
        page.SetDlgItemText(Page::IDC_VENTRICULAR_THRESHOLD, "180");
        page.SetDlgItemText(Page::IDC_SUPRA_THRESHOLD, "170");
        page.SetDlgItemText(Page::IDC_PREMATURE_INDEX, "80");
        page.SetDlgItemText(Page::IDC_PROLONGED_RR, "1000");
        page.SetDlgItemText(Page::IDC_TACHY_BEATS, "7");
    });
    // No message means that each value passed its range check. A refused one would have kept the
    // page open and the options unchanged.
    EXPECT_TRUE(messages.empty());
    CVELTRhythmAnalysisOptions out;
    page.GetOptions(out);
    EXPECT_EQ(out.GetRRpWindowSize(), 16);
    EXPECT_EQ(out.GetBradyDuration(), 1000);
    EXPECT_EQ(out.GetTachyDuration(), 2300);
    EXPECT_EQ(out.GetAfibDuration(), 12);
    EXPECT_EQ(out.GetBradyThreshold(), 50);
    EXPECT_EQ(out.GetPauseThreshold(), 3000);
    EXPECT_EQ(out.GetVentricularTachyThreshold(), 180);
    EXPECT_EQ(out.GetSupraVentricularTachyThreshold(), 170);
    EXPECT_EQ(out.GetPrematureIndex(), 80);
    EXPECT_EQ(out.GetProlongedRRInterval(), 1000);
    EXPECT_EQ(out.GetTachyDurationBeats(), 7);
    EXPECT_EQ(out.GetAFThreshold(), 33);
    EXPECT_EQ(out.GetFindRhythms(), 0);
}

TEST_F(RhythmOptionsPageTest, OutOfRangeValuesKeepThePageOpen) {
    struct Case {
        int id;
        const char* text;
    };
    // Each a step past the page's limits (the options themselves would take a prolonged RR of 2000).
    const Case cases[] = {
        {Page::IDC_BRADY_THRESHOLD, "91"},  {Page::IDC_PAUSE_THRESHOLD, "999"}, {Page::IDC_VENTRICULAR_THRESHOLD, "0"},
        {Page::IDC_SUPRA_THRESHOLD, "501"}, {Page::IDC_TACHY_LENGTH, "50.5"},   {Page::IDC_BRADY_LENGTH, "0.9"},
        {Page::IDC_PREMATURE_INDEX, "9"},   {Page::IDC_PROLONGED_RR, "2000"},   {Page::IDC_AFIB_LENGTH, "3601"},
        {Page::IDC_AFIB_LENGTH, "nan"},     {Page::IDC_BRADY_THRESHOLD, "4x"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the count below belongs to this case alone.
        messages.clear();
        Page page(CVELTRhythmAnalysisOptions(), false, false);
        const INT_PTR result = Show(page, [&](CPropertySheet& sheet) {
            page.SetDlgItemText(c.id, c.text);
            // PressButton returns false when the page refuses to close. The sheet is then still
            // open, and the Cancel that follows is what ends Show and gives IDCANCEL.
            EXPECT_FALSE(sheet.PressButton(PSBTN_OK));
            sheet.PressButton(PSBTN_CANCEL);
        });
        EXPECT_EQ(result, IDCANCEL) << c.id << " " << c.text;
        // One bad field brings up exactly one box, not one for each check or each attempt to
        // close.
        EXPECT_EQ(messages.size(), 1u) << c.id << " " << c.text;
    }
    // The whole part of the shortest atrial fibrillation is what counts.
    Page page(CVELTRhythmAnalysisOptions(), false, false);
    // 3600.9 passes although 3601 is refused above: the fraction is dropped first, and the
    // remaining 3600 is within the limit.
    EXPECT_EQ(Show(page, [&](CPropertySheet&) { page.SetDlgItemText(Page::IDC_AFIB_LENGTH, "3600.9"); }), IDOK);
    EXPECT_EQ(page.Options().GetAfibDuration(), 3600);
}

TEST_F(RhythmOptionsPageTest, MultidayPageDisablesSupraventricularControlsAndResetClearsDetection) {
    CVELTRhythmAnalysisOptions options;
    // Set away from the default of 2500, so that the effect of the reset can be seen in the field.
    options.SetPauseThreshold(4000);
    Page page(options, false, true);
    Show(page, [&](CPropertySheet&) {
        for (int id :
             {Page::IDC_RRP_WINDOW, Page::IDC_BRADY_THRESHOLD, Page::IDC_SUPRA_THRESHOLD, Page::IDC_BRADY_LENGTH,
              Page::IDC_PREMATURE_INDEX, Page::IDC_PROLONGED_RR, Page::IDC_DETECT_S_BEATS})
            EXPECT_FALSE(Enabled(page, id)) << id;
        for (int id : {Page::IDC_VENTRICULAR_THRESHOLD, Page::IDC_PAUSE_THRESHOLD, Page::IDC_AFIB_LENGTH,
                       Page::IDC_RESET, Page::IDC_LENGTH_IN_BEATS})
            EXPECT_TRUE(Enabled(page, id)) << id;
        // The box is disabled on this page but still shows the value from the options. Only the
        // reset below clears it.
        EXPECT_EQ(page.IsDlgButtonChecked(Page::IDC_DETECT_S_BEATS), 1u);
        // The reset also changes controls the user cannot reach here. On a multiday page it puts
        // the pause threshold back to 2500 and switches the detection of S beats off instead of
        // leaving it checked.
        Click(page, Page::IDC_RESET);
        EXPECT_EQ(page.GetDlgItemText(Page::IDC_PAUSE_THRESHOLD), "2500");
        EXPECT_EQ(page.IsDlgButtonChecked(Page::IDC_DETECT_S_BEATS), 0u);
    });
    EXPECT_EQ(page.Options().GetDetectSBeats(), 0);
    EXPECT_EQ(page.Options().GetPauseThreshold(), 2500);
}

TEST_F(RhythmOptionsPageTest, ReadOnlyPageShowsValuesAndLetsNothingChange) {
    CVELTRhythmAnalysisOptions options;
    options.SetBradyThreshold(60);
    Page page(options, true, true);
    Show(page, [&](CPropertySheet&) {
        EXPECT_EQ(page.GetDlgItemText(Page::IDC_BRADY_THRESHOLD), "60");
        // The page is multiday as well as read-only, and read-only wins: the ventricular and pause
        // thresholds, the fibrillation length, the reset button and the beats radio, enabled in
        // the test above, are disabled here too.
        for (int id : {Page::IDC_RRP_WINDOW, Page::IDC_BRADY_THRESHOLD, Page::IDC_PAUSE_THRESHOLD,
                       Page::IDC_VENTRICULAR_THRESHOLD, Page::IDC_SUPRA_THRESHOLD, Page::IDC_TACHY_LENGTH,
                       Page::IDC_BRADY_LENGTH, Page::IDC_PREMATURE_INDEX, Page::IDC_PROLONGED_RR, Page::IDC_RESET,
                       Page::IDC_DETECT_S_BEATS, Page::IDC_AFIB_LENGTH, Page::IDC_LENGTH_IN_BEATS,
                       Page::IDC_LENGTH_AS_TIME, Page::IDC_TACHY_BEATS})
            EXPECT_FALSE(Enabled(page, id)) << id;
        Click(page, Page::IDC_RESET); // disabled: nothing happens
        EXPECT_EQ(page.GetDlgItemText(Page::IDC_BRADY_THRESHOLD), "60");
    });
    EXPECT_EQ(page.Options().GetBradyThreshold(), 60);
}
