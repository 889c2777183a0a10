// The viewer's option pages (display, annotation, signal, grid) in their "Settings Dialog" sheet, built on copies as
// the ECG container builds it and driven through their controls: OK writes the expected option objects, Cancel and
// refused values leave them as they were, and the global language puts each page's texts on its controls.

#include "graphics/dialogs/VGraphicsStringTable.h"
#include "graphics/optionpages/AnnOptionsDlg.h"
#include "graphics/optionpages/DisplayOptionsDlg.h"
#include "graphics/optionpages/GridOptionsDlg.h"
#include "graphics/optionpages/SignalOptionsDlg.h"
#include "graphics/optionpages/ViewerOptionsPages.h"
#include "graphics/options/ECGViewOptions.h"
#include "graphics/options/OptionsSerialization.h"
#include "graphics/viewer/ECGContainerWnd.h"
#include "model/AnnotationTypes.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/ModalAnswerer.h"

#include "tests/graphics/controls/ControlTestSupport.h"
#include "tests/support/WindowChecks.h"

#include <QTabWidget>
#include <boost/archive/text_oarchive.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using namespace Velt;
using namespace Velt::Graphics;
using namespace Velt::Platform;
using namespace Velt::TestSupport;
namespace AS = Velt::AnnotationSpecification;

namespace {

// Turns an options object into text, so that two of them can be compared as a whole with one
// EXPECT_EQ, and a mismatch prints both texts. The object is taken by value because make_nvp binds
// to a non-const reference; this also lets the members of a const copy be passed in.
template <class T> std::string Archived(T object) {
    std::ostringstream out;
    {
        // The archive lives in its own block because it must be destroyed before the stream's text
        // is read. Without the header the text holds only the object's data.
        boost::archive::text_oarchive archive(out, boost::archive::no_header);
        archive << boost::serialization::make_nvp("options", object);
    }
    return out.str();
}

// The fixture's copies, as the container makes them from its active drawing options.
SDisplayOptionsCopies Copies() {
    // Starts from default drawing options and then pins the values the tests count on, so the
    // expected numbers below hold whatever the defaults are. Changing a value here shifts the
    // expected results of several tests.
    CECGDrawOptions draw;
    // The white background and the 40 are the same arguments that the annotation test hands to
    // ShadeColor when it checks the picked colour, so the two places must change together.
    SDisplayOptionsCopies copies{draw.GridOptions, draw.ViewOptions, draw.SignalOptions, draw.AnnOptions,
                                 Velt::Core::CVeltColorref(RGB(255, 0, 0), RGB(255, 255, 255), 40)};
    copies.view.LeadsOrderSingleLine = {CLeadID(LeadSpecification::LEAD_I, ""), CLeadID(LeadSpecification::LEAD_II, ""),
                                        CLeadID(LeadSpecification::LEAD_V1, "")};
    copies.grid.GridStyle = CGridOptions::GS_PAPER;
    // X 200 over 40 and Y 500 over 100, together with GS_PAPER, are what the grid page shows as
    // its first preset; the grid test expects that radio button to be checked on opening.
    copies.grid.GridXThick = 200, copies.grid.GridXThin = 40, copies.grid.GridYThick = 500, copies.grid.GridYThin = 100;
    // The signal test steps up and down from this width of 1 and from the sample count of 0 below,
    // and its expected end values rest on both.
    copies.signal.PenWidth = 1;
    copies.signal.WriteNumAfterNSample = 0;
    copies.signal.SignalStyle = 0;
    return copies;
}

class OptionPagesTest : public ::testing::Test {
protected:
    // The application has to exist before a test makes a window. The language is global state, so
    // it is set to 9, under which most tests expect their English texts, and set again afterwards
    // so that a test which changed it cannot affect the next.
    void SetUp() override {
        EnsureApplication();
        SetGlobalLanguage(9);
    }
    void TearDown() override { SetGlobalLanguage(9); }

    // The viewer's sheet over the copies, with the body run while it is open; OK unless the body ended it.
    INT_PTR Run(SDisplayOptionsCopies& copies, int page, const std::function<void(CPropertySheet&)>& body) {
        // The vector owns the pages and the sheet is given plain pointers. Declared before the
        // sheet, the vector is also destroyed after it.
        std::vector<std::unique_ptr<CPropertyPage>> pages = MakeDisplayOptionsPages(copies);
        CPropertySheet sheet(LoadGraphicsString(GraphicsText::kSettingsDialog));
        sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
        for (const auto& p : pages)
            sheet.AddPage(p.get());
        // DoModal does not return until the sheet is closed, so the work on the open sheet is
        // registered beforehand and runs from within that call.
        CScopedDialogAnswerer answer([&](CDialog& dialog) {
            sheet.SetActivePage(page);
            body(sheet);
            // A body that pressed Cancel itself has ended the dialog, and nothing more is pressed.
            // Otherwise OK is tried; if a page refuses it, Cancel closes the sheet, so DoModal
            // returns and the caller's check for IDOK fails instead of the test hanging.
            if (!dialog.IsEnded() && !sheet.PressButton(PSBTN_OK))
                sheet.PressButton(PSBTN_CANCEL);
        });
        const INT_PTR result = sheet.DoModal();
        // Takes the pages out of the sheet while both still exist. Removing index 0 until none is
        // left avoids skipping pages as the rest move up.
        while (sheet.GetPageCount() > 0)
            sheet.RemovePage(0);
        return result;
    }
    template <class Page> static Page& PageOf(CPropertySheet& sheet) {
        // Casting to a reference throws std::bad_cast when the active page is of another type, so
        // a wrong page index given to Run shows up at once.
        return dynamic_cast<Page&>(*sheet.GetActivePage());
    }
    // Picks the 14th colour of the full palette (blue) through the popup, as the keys would.
    static void PickBlue(CWnd& button) {
        // Has to exist before the click, since the popup is opened and answered during it. The
        // keys choose by position, so the colour depends on the palette: RGB(0, 0, 255) from the
        // full one, but another colour from the shaded palette of the selected measurement.
        CScopedPopupAnswerer pick([](CWnd& popup) {
            for (const int key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return})
                PressKey(popup, key);
        });
        Click(button, CPoint(5, 5));
        EXPECT_EQ(pick.Calls(), 1);
    }
    // Clicks rather than sets: a check box is toggled from whatever state it had, while a radio
    // button becomes the chosen one. The id must belong to a button on the given page.
    static void Check(CWnd& page, UINT id) { dynamic_cast<CButton*>(page.GetDlgItem(static_cast<int>(id)))->Click(); }

    // Collects the texts of the prompts in the order they appear. It is declared before the
    // answerer that writes to it, so it outlives it.
    std::vector<std::string> messages;
    // Being a member, it answers prompts for the whole test, inside and outside Run. IDOK
    // dismisses each one, so a refused value cannot block the test.
    CScopedAnswerer prompts{[this](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return IDOK;
    }};
};

TEST_F(OptionPagesTest, CancelLeavesEveryCopyAsItWasAfterEditsOnEveryPage) {
    SDisplayOptionsCopies copies = Copies();
    const SDisplayOptionsCopies before = copies;
    EXPECT_EQ(Run(copies, 0,
                  [](CPropertySheet& sheet) {
                      for (int i = 0; i < sheet.GetPageCount(); ++i) {
                          sheet.SetActivePage(i);
                          // The same three ids are tried on each page. Where a page has no such
                          // control, or has one that is not a button, the cast gives null and the
                          // id is skipped.
                          for (UINT id : {238u, 518u, 247u})
                              if (auto* b = dynamic_cast<CButton*>(sheet.GetActivePage()->GetDlgItem(int(id))))
                                  b->Click();
                      }
                      sheet.PressButton(PSBTN_CANCEL);
                  }),
              IDCANCEL);
    EXPECT_EQ(Archived(copies.view), Archived(before.view));
    EXPECT_EQ(Archived(copies.grid), Archived(before.grid));
    EXPECT_EQ(Archived(copies.annotations), Archived(before.annotations));
    EXPECT_TRUE(copies.selectedColour == before.selectedColour);
}

TEST_F(OptionPagesTest, DisplayPageRefusesBadNumbersWithTheirMessagesAndStoresGoodOnes) {
    // Each row spoils one field and leaves the others good, so just one message can be due. 0, 16,
    // 0.0009, 3600.5 and 30.01 lie just outside the limits; 1.5 is within 1 to 15 but not whole;
    // 1e3 would be 1000, within range, yet the exponent form is refused.
    const struct {
        UINT id;
        const char* text;
        const char* message;
    } refused[] = {
        {CDisplayOptionsDlg::kLeadsId, "", "The selected # of leads is invalid (must be 1 to 15)!"},
        {CDisplayOptionsDlg::kLeadsId, "0", "The selected # of leads is invalid (must be 1 to 15)!"},
        {CDisplayOptionsDlg::kLeadsId, "16", "The selected # of leads is invalid (must be 1 to 15)!"},
        {CDisplayOptionsDlg::kLeadsId, "1.5", "The selected # of leads is invalid (must be 1 to 15)!"},
        {CDisplayOptionsDlg::kSecondsId, "0.0009", "The selected # of seconds is invalid (must be 0.001 to 3600)!"},
        {CDisplayOptionsDlg::kSecondsId, "3600.5", "The selected # of seconds is invalid (must be 0.001 to 3600)!"},
        {CDisplayOptionsDlg::kSecondsId, "1e3", "The selected # of seconds is invalid (must be 0.001 to 3600)!"},
        {CDisplayOptionsDlg::kMilliVoltsId, "-2", "The selected # of millivolts is invalid (must be 0.001 to 30)!"},
        {CDisplayOptionsDlg::kMilliVoltsId, "30.01", "The selected # of millivolts is invalid (must be 0.001 to 30)!"},
    };
    for (const auto& c : refused) {
        // Fresh copies for each row, because a refused OK has already written part of the page
        // into them.
        SDisplayOptionsCopies copies = Copies();
        const float seconds = copies.view.SecondsPerLead;
        messages.clear();
        EXPECT_EQ(Run(copies, 0,
                      [&](CPropertySheet& sheet) {
                          CWnd& page = *sheet.GetActivePage();
                          page.SetDlgItemText(int(c.id), c.text);
                          // Changed along with the bad number to show how far OK gets:
                          // CalPulseInside is stored before the numbers are checked and stays
                          // stored after Cancel, while SecondsPerLead keeps its old value.
                          Check(page, CDisplayOptionsDlg::kPulseOutId);
                          EXPECT_FALSE(sheet.PressButton(PSBTN_OK)); // the sheet stays open
                          // Ends the dialog here, so that Run does not press OK again; a second
                          // refusal would add a second message and break the comparison below.
                          sheet.PressButton(PSBTN_CANCEL);
                      }),
                  IDCANCEL);
        EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.text;
        EXPECT_EQ(copies.view.SecondsPerLead, seconds);
        EXPECT_FALSE(copies.view.CalPulseInside); // already stored when the numbers were refused
    }

    // The second half uses values exactly on the limits, 15, 3600 and 0.001, to show that the
    // limits themselves are accepted.
    SDisplayOptionsCopies copies = Copies();
    messages.clear();
    EXPECT_EQ(Run(copies, 0,
                  [](CPropertySheet& sheet) {
                      auto& page = PageOf<CDisplayOptionsDlg>(sheet);
                      // Six decimals, with a point whatever the locale.
                      const std::string seconds = page.GetDlgItemText(CDisplayOptionsDlg::kSecondsId);
                      // The difference counts the point and the digits after it: "2.500000" has 8
                      // characters with the point at 1, giving 7. With a comma instead, find
                      // returns npos, the subtraction wraps round to 9, and the check fails.
                      EXPECT_EQ(seconds.size() - seconds.find('.'), 7u) << seconds;
                      page.SetDlgItemText(CDisplayOptionsDlg::kLeadsId, "15");
                      page.SetDlgItemText(CDisplayOptionsDlg::kSecondsId, "3600");
                      page.SetDlgItemText(CDisplayOptionsDlg::kMilliVoltsId, "0.001");
                      // A toggle, so the expected value further down is the opposite of what a
                      // fresh set of copies holds.
                      Check(page, CDisplayOptionsDlg::kSuperimposedId);
                      // The time line off disables its position; on again, the position chosen stays.
                      Check(page, CDisplayOptionsDlg::kTimelineId);
                      EXPECT_FALSE(page.GetDlgItem(CDisplayOptionsDlg::kBelowId)->IsWindowEnabled());
                      Check(page, CDisplayOptionsDlg::kTimelineId);
                      Check(page, CDisplayOptionsDlg::kBelowId);
                      // The first lead moves down one place; up from the top changes nothing.
                      page.OrderList().ClickItem(0);
                      page.OrderSpin().Press(+1);
                      page.OrderSpin().Press(-1);
                      EXPECT_EQ(page.OrderList().GetItemText(1, 0), "I");
                      EXPECT_EQ(page.OrderList().GetSelectedItem(), 1);
                  }),
              IDOK);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(copies.view.LeadPerColumn, 15);
    EXPECT_FLOAT_EQ(copies.view.SecondsPerLead, 3600.f);
    EXPECT_FLOAT_EQ(copies.view.MilliVoltsPerLead, 0.001f);
    // One number holds both the check box and the position: 2 stands for the time line switched on
    // and placed below.
    EXPECT_EQ(copies.view.DisplayTimeline, 2);
    EXPECT_EQ(copies.view.Superimposed, !Copies().view.Superimposed);
    // ASSERT rather than EXPECT, because the next lines index into the list and must not run on a
    // shorter one.
    ASSERT_EQ(copies.view.LeadsOrderSingleLine.size(), 3u);
    EXPECT_EQ(copies.view.LeadsOrderSingleLine[0].GetLabel(), "II");
    EXPECT_EQ(copies.view.LeadsOrderSingleLine[1].GetLabel(), "I");
}

TEST_F(OptionPagesTest, GridPagePresetsDivisibilityAndColour) {
    SDisplayOptionsCopies copies = Copies();
    // Begins as a copy of the opening values and gets only the intended changes, so the final
    // comparison also catches a field the page altered unasked.
    CGridOptions expected = copies.grid;
    EXPECT_EQ(Run(copies, 3,
                  [&](CPropertySheet& sheet) {
                      auto& page = PageOf<CGridOptionsDlg>(sheet);
                      auto combo = [&](UINT id) -> CComboBox& {
                          return *dynamic_cast<CComboBox*>(page.GetDlgItem(int(id)));
                      };
                      EXPECT_EQ(dynamic_cast<CButton*>(page.GetDlgItem(CGridOptionsDlg::kPreset25Id))->GetCheck(), 1);
                      // While a preset is chosen the interval lists are locked; choosing custom
                      // further down unlocks them and keeps the preset's numbers as the starting
                      // point.
                      EXPECT_FALSE(combo(CGridOptionsDlg::kXThickId).IsWindowEnabled());
                      Check(page, CGridOptionsDlg::kPreset50x20Id);
                      EXPECT_EQ(combo(CGridOptionsDlg::kYThickId).GetWindowText(), "250");
                      Check(page, CGridOptionsDlg::kCustomId);
                      EXPECT_TRUE(combo(CGridOptionsDlg::kXThickId).IsWindowEnabled());
                      // X thick 250 with thin 20: the thin list moves to 50, the first that divides 250.
                      combo(CGridOptionsDlg::kXThickId).Choose(2);
                      EXPECT_EQ(combo(CGridOptionsDlg::kXThinId).GetWindowText(), "50");
                      // X thin 200 with thick 250: the thick list moves to 200, the first multiple of 200.
                      combo(CGridOptionsDlg::kXThinId).Choose(4);
                      EXPECT_EQ(combo(CGridOptionsDlg::kXThickId).GetWindowText(), "200");
                      // Y thin 20 with thick 250: the thick list moves to 200.
                      combo(CGridOptionsDlg::kYThinId).Choose(0);
                      EXPECT_EQ(combo(CGridOptionsDlg::kYThickId).GetWindowText(), "200");
                      PickBlue(page.ColourButton());
                      Check(page, CGridOptionsDlg::kEmphasizedId);
                  }),
              IDOK);
    const std::string kMessage = "Distance between Thick Marks must be a multiple of distance between Thin Marks!";
    // One message for each of the three corrected choices, and none for the preset, the colour or
    // the emphasis.
    EXPECT_EQ(messages, (std::vector<std::string>{kMessage, kMessage, kMessage}));
    expected.GridStyle = CGridOptions::GS_CUSTOM;
    expected.GridXThick = 200, expected.GridXThin = 200, expected.GridYThick = 200, expected.GridYThin = 20;
    expected.rgbGridColor = RGB(0, 0, 255);
    expected.bEmphasizedGrid = !expected.bEmphasizedGrid;
    EXPECT_EQ(Archived(copies.grid), Archived(expected));

    // Preset flag with intervals of no preset: no radio, the lists locked, and the flag kept on OK.
    copies.grid.GridStyle = CGridOptions::GS_PAPER;
    // Only X is changed; Y still has 200 over 20 from the first half. The page must not quietly
    // turn such a mixture into a preset or into custom.
    copies.grid.GridXThick = 500, copies.grid.GridXThin = 100;
    EXPECT_EQ(Run(copies, 3,
                  [](CPropertySheet& sheet) {
                      auto& page = PageOf<CGridOptionsDlg>(sheet);
                      for (UINT id : {506u, 507u, 509u, 510u})
                          EXPECT_EQ(dynamic_cast<CButton*>(page.GetDlgItem(int(id)))->GetCheck(), 0);
                      EXPECT_FALSE(page.GetDlgItem(CGridOptionsDlg::kXThickId)->IsWindowEnabled());
                  }),
              IDOK);
    EXPECT_EQ(copies.grid.GridStyle, CGridOptions::GS_PAPER);
    EXPECT_EQ(copies.grid.GridXThick, 500);
}

TEST_F(OptionPagesTest, SignalPageStepsWidthAndSamplesAndTakesStyleAndColour) {
    SDisplayOptionsCopies copies = Copies();
    EXPECT_EQ(Run(copies, 2,
                  [](CPropertySheet& sheet) {
                      auto& page = PageOf<CSignalOptionsDlg>(sheet);
                      // The width runs 1, 2, 3, 2, 3, so both directions are used before the text
                      // is checked.
                      page.WidthSpin().Press(+1);
                      page.WidthSpin().Press(+1);
                      page.WidthSpin().Press(-1);
                      page.WidthSpin().Press(+1);
                      EXPECT_EQ(page.GetDlgItemText(CSignalOptionsDlg::kWidthId), "3");
                      page.SamplesSpin().Press(+1);
                      EXPECT_EQ(page.GetDlgItemText(CSignalOptionsDlg::kSamplesId), "10");
                      page.SamplesSpin().Press(-1);
                      // Samples go in steps of 10: 0, 10, 0, 0, 10, 20. If this press went on to
                      // -10, the two presses that follow would end at 10 instead of the 20
                      // expected after OK.
                      page.SamplesSpin().Press(-1); // not below 0
                      page.SamplesSpin().Press(+1);
                      page.SamplesSpin().Press(+1);
                      auto& style = *dynamic_cast<CComboBox*>(page.GetDlgItem(CSignalOptionsDlg::kStyleId));
                      EXPECT_EQ(style.GetLBText(0), "Continuous");
                      EXPECT_EQ(style.GetLBText(1), "Samples");
                      // The index in the list is what gets stored: entry 1, "Samples", comes back
                      // as SignalStyle 1.
                      style.Choose(1);
                      PickBlue(page.ColourButton());
                  }),
              IDOK);
    EXPECT_EQ(copies.signal.PenWidth, 3);
    EXPECT_EQ(copies.signal.WriteNumAfterNSample, 20);
    EXPECT_EQ(copies.signal.SignalStyle, 1);
    EXPECT_EQ(copies.signal.rgbColor, RGB(0, 0, 255));
}

TEST_F(OptionPagesTest, AnnotationPageEditsModesAndTypesOnItsWorkingCopy) {
    SDisplayOptionsCopies copies = Copies();
    CAnnModesOptions& ann = copies.annotations;
    // Emptied first, so the counts of modes and types checked below come only from the entries set
    // here.
    ann.Clear();
    CAnnOptions beats;
    beats.Enabled = true;
    ann.SetOptions(AS::AM_BEAT, beats, false);
    ann.SetOptions(AS::AT_BEAT_PVC, beats);
    CAnnOptions marker = beats;
    // This flag is what makes the page hide the region controls when the marker mode is chosen.
    marker.bHasRegion = false;
    ann.SetOptions(AS::AM_MARKER, marker, false);
    ann.SetOptions(AS::AM_UNKNOWN, beats, false); // never listed
    // A copy, not a reference: OK writes into the same options, and a reference would then show
    // the new values on both sides of the comparison.
    const CAnnOptions pvcBefore = *ann.GetOptions(AS::AT_BEAT_PVC);

    EXPECT_EQ(Run(copies, 1,
                  [&](CPropertySheet& sheet) {
                      auto& page = PageOf<CAnnOptionsDlg>(sheet);
                      CComboBox& modes = page.ModeList();
                      // A failed ASSERT only leaves this lambda; Run still closes the sheet
                      // afterwards. Two entries are expected although three modes were set, since
                      // AM_UNKNOWN is left out.
                      ASSERT_EQ(modes.GetCount(), 2);
                      EXPECT_EQ(modes.GetLBText(0), "Beat annotation");
                      EXPECT_EQ(modes.GetLBText(1), "Marker");
                      EXPECT_EQ(page.TypeList().GetCount(), 1);
                      EXPECT_TRUE(page.GetDlgItem(CAnnOptionsDlg::kModeCategoryId)->IsWindowVisible());
                      // The mode's colour stays with the mode; its type keeps its own.
                      PickBlue(page.ColourButton(CAnnOptionsDlg::kModeCaliperColourId));
                      // Clearing "Visualizes ..." greys the mode's settings but keeps them.
                      Check(page, CAnnOptionsDlg::kModeEnabledId);
                      EXPECT_FALSE(page.GetDlgItem(CAnnOptionsDlg::kModeCalipersId)->IsWindowEnabled());
                      EXPECT_FALSE(page.ColourButton(CAnnOptionsDlg::kModeLabelColourId).IsWindowEnabled());
                      // The type's own settings can still be edited while its mode is switched
                      // off.
                      Check(page, CAnnOptionsDlg::kTypeLabelId);
                      // A marker has no region and no types.
                      modes.Choose(1);
                      EXPECT_FALSE(page.GetDlgItem(CAnnOptionsDlg::kModeRegionId)->IsWindowVisible());
                      EXPECT_FALSE(page.GetDlgItem(CAnnOptionsDlg::kModeRegionLabelId)->IsWindowVisible());
                      EXPECT_FALSE(page.GetDlgItem(CAnnOptionsDlg::kModeCategoryId)->IsWindowVisible());
                      EXPECT_EQ(page.TypeList().GetCount(), 0);
                      EXPECT_FALSE(page.GetDlgItem(CAnnOptionsDlg::kTypeEnabledId)->IsWindowEnabled());
                      // This colour belongs to no mode. It is stored in selectedColour and can be
                      // picked whichever mode is showing.
                      PickBlue(page.ColourButton(CAnnOptionsDlg::kSelectedColourId));
                  }),
              IDOK);
    // ann refers to the annotations inside copies, so these lookups read what OK has just written.
    const CAnnOptions& mode = *ann.GetOptions(AS::AM_BEAT);
    EXPECT_EQ(mode.CaliperColor, RGB(0, 0, 255));
    EXPECT_FALSE(mode.Enabled);
    const CAnnOptions& pvc = *ann.GetOptions(AS::AT_BEAT_PVC);
    EXPECT_EQ(pvc.CaliperColor, pvcBefore.CaliperColor);
    EXPECT_EQ(pvc.DisplayLabel, !pvcBefore.DisplayLabel);
    // The selected measurement's colour comes from the shaded palette; its solid colour follows.
    EXPECT_NE(copies.selectedColour.GetShadedColor(), RGB(255, 0, 0));
    // Shading the solid colour over white by 40 must give back the shaded one, which shows that
    // the two were updated together and not just the one picked.
    EXPECT_EQ(Velt::Core::ShadeColor(copies.selectedColour.GetSolidColor(), RGB(255, 255, 255), 40),
              copies.selectedColour.GetShadedColor());
}

TEST_F(OptionPagesTest, GlobalLanguagePutsThePagesTextsOnTheirControls) {
    // Set before Run builds the pages, so that they are made under this language.
    SetGlobalLanguage(29);
    SDisplayOptionsCopies copies = Copies();
    EXPECT_EQ(Run(copies, 0,
                  [](CPropertySheet& sheet) {
                      // Ids are unique only within a page: 529 appears on pages 0 and 1 with
                      // different texts, hence the page number in each row. Texts are compared
                      // exactly, down to a trailing blank, and two rows expect English under this
                      // language too.
                      const struct {
                          int page;
                          UINT id;
                          const char* text;
                      } shown[] = {{0, 231, "Till EKG"},
                                   {0, 529, "antal avledningar"},
                                   {1, 529, "Mätningsinställningar"},
                                   {1, 238, "Visualizes the measurements of this group."},
                                   {2, 530, "Signalfärg"},
                                   {3, 506, "Upplösning 25 mm/s och 10 mm/mV "},
                                   {3, 207, "Draw Grid"}};
                      for (const auto& s : shown) {
                          // The control is looked up on the active page, so the row's page has to
                          // be brought forward first.
                          sheet.SetActivePage(s.page);
                          EXPECT_EQ(sheet.GetActivePage()->GetDlgItemText(int(s.id)), s.text);
                      }
                      EXPECT_EQ(sheet.GetPage(0)->Title(), "Visningsinställningar");
                      EXPECT_EQ(sheet.GetPage(1)->Title(), "Annoteringsinställningar");
                      EXPECT_EQ(sheet.GetPage(2)->Title(), "Signalinställningar");
                      EXPECT_EQ(sheet.GetPage(3)->Title(), "Gridinställningar");
                      sheet.SetActivePage(2);
                      // Entries of a drop-down list are not the control's own text, so they are
                      // checked separately.
                      auto& style = *dynamic_cast<CComboBox*>(sheet.GetActivePage()->GetDlgItem(215));
                      EXPECT_EQ(style.GetLBText(0), "Sammanhängande");
                  }),
              IDOK);
    // The same copies are used again with newly built pages, showing that the texts follow the
    // language of the moment and are not kept from the first sheet.
    SetGlobalLanguage(9);
    EXPECT_EQ(Run(copies, 0,
                  [](CPropertySheet& sheet) {
                      EXPECT_EQ(sheet.GetPage(0)->Title(), "Display Options");
                      EXPECT_EQ(sheet.GetActivePage()->GetDlgItemText(231), "Into ECG");
                  }),
              IDOK);
}

TEST_F(OptionPagesTest, EcgContainerOpensThesePagesAndStoresThemOnlyOnOk) {
    // The options and the parent window are declared before the container, so they are destroyed
    // after it.
    CECGViewOptions options;
    CWnd window;
    ASSERT_TRUE(window.Create("ECG viewer", WS_CAPTION, CRect(0, 0, 800, 600), nullptr));
    CECGContainerWnd container(options);
    ASSERT_TRUE(container.Create(&window, true, true, true, 1, {}));
    const int leads = options.ActiveECGDrawOptions()->ViewOptions.LeadPerColumn;
    // The sheet the container opens holds the library's four pages over its copies; Cancel keeps everything.
    auto run = [&](int newLeads, int button) {
        CScopedDialogAnswerer answer([&](CDialog& dialog) {
            CDisplayOptionsDlg* display = nullptr;
            // Searches the Qt widgets under the dialog and maps them back to their window objects;
            // the cast lets only the display page through.
            for (QWidget* widget : dialog.Widget()->findChildren<QWidget*>())
                if (auto* found = dynamic_cast<CDisplayOptionsDlg*>(CWnd::FromWidget(widget)))
                    display = found;
            std::vector<std::string> titles;
            const auto* tabs = dialog.Widget()->findChild<QTabWidget*>();
            ASSERT_NE(tabs, nullptr);
            // The tabs are read from left to right, so the comparison checks the order of the
            // pages as well as their titles.
            for (int i = 0; i < tabs->count(); ++i)
                titles.push_back(tabs->tabText(i).toStdString());
            EXPECT_EQ(titles, (std::vector<std::string>{"Display Options", "Annotation Options", "Signal options",
                                                        "Grid Options"}));
            ASSERT_NE(display, nullptr);
            // The number must lie within 1 to 15, or OK would be refused and the dialog would stay
            // open.
            display->SetDlgItemText(CDisplayOptionsDlg::kLeadsId, std::to_string(newLeads));
            dialog.ClickButton(UINT(button));
        });
        container.ShowOptionsDialog();
        // Without this check the Cancel run would pass even if no dialog had opened, since
        // unchanged options are just what it expects.
        EXPECT_EQ(answer.Calls(), 1);
    };
    // Picks a number that differs from the current one, 5 if that is 6 and otherwise 6, so a
    // stored value can be told from an untouched one.
    run(leads == 6 ? 5 : 6, IDCANCEL);
    EXPECT_EQ(options.ActiveECGDrawOptions()->ViewOptions.LeadPerColumn, leads);
    // Repeats the same edit with only the button changed, so the different outcome can come only
    // from OK.
    run(leads == 6 ? 5 : 6, IDOK);
    EXPECT_EQ(options.ActiveECGDrawOptions()->ViewOptions.LeadPerColumn, leads == 6 ? 5 : 6);
}

} // namespace
