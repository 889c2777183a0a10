// The recording's demographics as a person edits them: a birth date typed into the empty date field, section by
// section with its separators, is kept as typed, a leap day included.

#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

using namespace Velt::TestSupport;

namespace {

class DemographicsGuiTest : public CGuiTest {};

TEST_F(DemographicsGuiTest, LeapDayTypedIntoAnEmptyBirthDateStays) {
    const auto recording = MakeRecording("short.ecg", 10 * 60);
    StartProgramOn(recording);
    ChooseMenu({"File", "Record Demographics"});
    const SWidget birth = WaitForWidget(SFind::Id(698));
    EXPECT_EQ(birth.text, "");
    Snapshot("sheet");
    // Any key in the field opens the date dialog.
    Click(birth);
    Type("2");
    const SWindow dialog = WaitForWindow("Modify Demog field: Subject DOB");
    const SWidget* picker = dialog.Find(SFind::Class("QDateTimeEdit"));
    ASSERT_NE(picker, nullptr);
    // A click on the day picks it; the date is typed over it, separators too.
    const SItem* day = picker->items.empty() ? nullptr : &picker->items.front();
    ASSERT_NE(day, nullptr) << "the date box shows no parts";
    Click(*day);
    Type("29/02/2000");
    // The keys are taken a moment after they were sent.
    WaitFor("the date typed", [](const SProbe& p) {
        const SWidget* box = p.Find(SFind::Class("QDateTimeEdit").In("Subject DOB"));
        return box && box->text == "29/02/2000";
    });
    Snapshot("typed");
    PressButton("Subject DOB", "OK");
    const SProbe shown = WaitFor("the birth date in the sheet", [](const SProbe& p) {
        const SWidget* field = p.Find(SFind::Id(698));
        return field && !field->text.empty() && !p.Window("Subject DOB");
    });
    EXPECT_EQ(shown.Find(SFind::Id(698))->text, "29/02/2000");
    Snapshot("kept");
}

} // namespace
