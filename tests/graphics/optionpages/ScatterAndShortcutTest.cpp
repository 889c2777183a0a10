// The scatter plot's axis page (both axes' checks, "Auto", binding, a time axis), also opened from a plot, and the
// shortcut keys dialog with its change dialog on a small table of two groups.

#include "graphics/optionpages/ScatterPlotOptionsDlg.h"
#include "graphics/optionpages/ShortCutKeysPPage.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/ModalAnswerer.h"

#include "tests/graphics/plots/PlotTestSupport.h"
#include "tests/support/WindowChecks.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <functional>

using namespace Velt;
using namespace Velt::Graphics;
using namespace Velt::Platform;
using namespace Velt::TestSupport;

namespace {

// The window of the class inside the dialog (a page of a sheet), or null.
template <class T> T* FindIn(CDialog& dialog) {
    // findChildren searches the whole widget tree below the dialog, so a page nested inside a
    // sheet is reached too. A widget with no CWnd of class T fails the cast and is skipped, and
    // the first match wins.
    for (QWidget* widget : dialog.Widget()->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<T*>(CWnd::FromWidget(widget)))
            return found;
    return nullptr;
}

// Takes plain calendar values and converts them to what std::tm stores: years since 1900 and
// months from 0. Tm(2010, 6, 15, 10, 0, 0) gives tm_year 110 and tm_mon 5. Fields not set here,
// such as the weekday, stay zero.
std::tm Tm(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
    t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second;
    return t;
}

// Runs the axis sheet without a user: Edit answers the modal dialog from inside, while prompts
// answers message boxes and keeps their texts for the test to compare.
class AxisPageTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }

    // The library's editor over the options with the body while the sheet is open; OK, then Cancel when OK was
    // refused, unless the body ended it.
    bool Edit(SScatterPlotAxisOptions& options, const std::function<void(CScatterPlotOptionsDlg&)>& body) {
        // Must exist before the modal call below, which does not return until something ends the
        // dialog.
        CScopedDialogAnswerer answer([&](CDialog& dialog) {
            CScatterPlotOptionsDlg* page = FindIn<CScatterPlotOptionsDlg>(dialog);
            // ASSERT_NE returns from this lambda only, not from the test, but it does keep the
            // null page from being dereferenced.
            ASSERT_NE(page, nullptr);
            body(*page);
            if (!dialog.IsEnded())
                dialog.ClickButton(IDOK);
            // A refused OK leaves the sheet open; Cancel then ends it, and Edit returns false.
            if (!dialog.IsEnded())
                dialog.ClickButton(IDCANCEL);
        });
        return EditScatterPlotAxes(options, nullptr);
    }
    static void Click(CWnd& page, UINT id) { dynamic_cast<CButton*>(page.GetDlgItem(int(id)))->Click(); }
    // Stands in for the user tabbing out of a field. sendEvent delivers at once, so the page's
    // reaction is finished when this returns, and the event can live on the stack.
    static void LeaveEdit(CWnd& page, UINT id) {
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(page.GetDlgItem(int(id))->Widget(), &out);
    }

    // Declared before prompts because the answerer's lambda writes here; members are destroyed in
    // reverse order, so the answerer goes first. Texts pile up over a whole test unless it clears
    // them.
    std::vector<std::string> messages;
    // Each message box is answered with OK; its other two arguments are ignored.
    CScopedAnswerer prompts{[this](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return IDOK;
    }};
};

// Two manual axes with four different limits, X from 0 to 10 and Y from -5 to 5, so a test can
// tell from a text which axis it came from.
SScatterPlotAxisOptions Numbers() {
    SScatterPlotAxisOptions options;
    options.autoX = options.autoY = false;
    options.minX = "0", options.maxX = "10", options.minY = "-5", options.maxY = "5";
    return options;
}

// Each case opens the sheet with the given texts, changes nothing and presses OK, so the outcome
// depends on the page's own check of what it was handed.
TEST_F(AxisPageTest, RangesAreCheckedOnlyForAxesThatAreNotAutomatic) {
    const struct {
        bool autoX, autoY;
        const char *minX, *maxX, *minY, *maxY;
        const char* message; // empty: accepted
    } cases[] = {
        {false, false, "1", "1", "0", "1", "Invalid X values!!"},
        {false, false, "1,5", "3", "0", "1", "Invalid X values!!"},
        {false, false, " 1", "3", "0", "1", "Invalid X values!!"},
        {false, false, "1", "3", "2", "2", "Invalid Y values!!"},
        {false, false, "1", "3", "2", "1e1", ""},
        {true, false, "junk", "", "0", "0.5", ""},
        {true, true, "junk", "", "x", "", ""},
    };
    // Equal limits are refused, and so are a comma as decimal sign and a leading blank. "1e1" is
    // read as 10, so 2 to 10 passes as a Y range. On an automatic axis even "junk" or an empty
    // text is let through.
    for (const auto& c : cases) {
        SScatterPlotAxisOptions options;
        options.autoX = c.autoX, options.autoY = c.autoY;
        options.minX = c.minX, options.maxX = c.maxX, options.minY = c.minY, options.maxY = c.maxY;
        // The list belongs to the fixture and would otherwise still hold the message of the case
        // before.
        messages.clear();
        EXPECT_EQ(Edit(options, [](CScatterPlotOptionsDlg&) {}), std::string(c.message).empty()) << c.minX;
        // Comparing the whole list also proves that the message came once, and that the Cancel
        // after the refused OK brought no second one.
        if (*c.message)
            EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.minX;
        else
            EXPECT_TRUE(messages.empty()) << c.minX;
    }
}

// The first half uses independent axes, the second half bound ones, where a change on one axis has
// to show on the other.
TEST_F(AxisPageTest, AutoBringsBackTheOwnersRangeAndBindingTiesTheAxes) {
    SScatterPlotAxisOptions options = Numbers();
    EXPECT_TRUE(Edit(options, [](CScatterPlotOptionsDlg& page) {
        page.SetDlgItemText(CScatterPlotOptionsDlg::kMinXId, "4");
        Click(page, CScatterPlotOptionsDlg::kAutoXId);
        // The 4 typed above is dropped for the 0 the options came with. The edit is then disabled,
        // and the bind box stays hidden because enableBinding was not switched on.
        EXPECT_EQ(page.GetDlgItemText(CScatterPlotOptionsDlg::kMinXId), "0");
        EXPECT_FALSE(page.GetDlgItem(CScatterPlotOptionsDlg::kMinXId)->IsWindowEnabled());
        EXPECT_FALSE(page.GetDlgItem(CScatterPlotOptionsDlg::kBindId)->IsWindowVisible());
    }));
    EXPECT_TRUE(options.autoX);
    EXPECT_FALSE(options.autoY);

    // The first edit wrote its result into options, so the second half starts from fresh numbers.
    // Only Y is automatic here, which makes the direction of the copy visible when the axes are
    // bound.
    options = Numbers();
    options.enableBinding = true;
    options.autoY = true;
    EXPECT_TRUE(Edit(options, [](CScatterPlotOptionsDlg& page) {
        EXPECT_TRUE(page.GetDlgItem(CScatterPlotOptionsDlg::kBindId)->IsWindowVisible());
        // Binding takes the Y settings for both axes.
        Click(page, CScatterPlotOptionsDlg::kBindId);
        // X showed 0 before; -5 is the Y minimum. The X "Auto" box becomes checked the same way,
        // from autoY.
        EXPECT_EQ(page.GetDlgItemText(CScatterPlotOptionsDlg::kMinXId), "-5");
        EXPECT_EQ(dynamic_cast<CButton*>(page.GetDlgItem(CScatterPlotOptionsDlg::kAutoXId))->GetCheck(), 1);
        // Clearing one "Auto" clears both; a minimum typed on one axis goes to the other when the edit is left.
        Click(page, CScatterPlotOptionsDlg::kAutoYId);
        EXPECT_EQ(dynamic_cast<CButton*>(page.GetDlgItem(CScatterPlotOptionsDlg::kAutoXId))->GetCheck(), 0);
        page.SetDlgItemText(CScatterPlotOptionsDlg::kMinXId, "-7");
        // Setting the text alone is not leaving the edit, so the focus-out is sent by hand before
        // the other axis is read.
        LeaveEdit(page, CScatterPlotOptionsDlg::kMinXId);
        EXPECT_EQ(page.GetDlgItemText(CScatterPlotOptionsDlg::kMinYId), "-7");
    }));
    // Both minimums are the typed -7. The X maximum is 5, taken from Y when the axes were bound,
    // not its own earlier 10.
    EXPECT_TRUE(options.bindAxis);
    EXPECT_FALSE(options.autoX);
    EXPECT_EQ(options.minX, "-7");
    EXPECT_EQ(options.minY, "-7");
    EXPECT_EQ(options.maxX, "5");
}

// On a time axis the limits are texts of the form month/day/year hours:minutes:seconds, split over
// a date picker and a time picker and joined again on OK.
TEST_F(AxisPageTest, TimeAxisUsesPickersAndHandsBackItsTexts) {
    SScatterPlotAxisOptions options = Numbers();
    options.isTimeX = true;
    options.minX = "06/15/2010 08:30:00";
    options.maxX = "06/15/2010 09:30:00";
    EXPECT_TRUE(Edit(options, [this](CScatterPlotOptionsDlg& page) {
        EXPECT_FALSE(page.GetDlgItem(CScatterPlotOptionsDlg::kMinXId)->IsWindowVisible());
        auto& minTime = *dynamic_cast<CDateTimeCtrl*>(page.GetDlgItem(CScatterPlotOptionsDlg::kMinTimeId));
        auto& minDate = *dynamic_cast<CDateTimeCtrl*>(page.GetDlgItem(CScatterPlotOptionsDlg::kMinDateId));
        EXPECT_EQ(minDate.GetFormat(), "MM/dd/yyyy");
        EXPECT_EQ(minTime.GetTime().tm_hour, 8);
        // The minimum moved past the maximum is refused; a date changed on one picker reaches its time picker.
        minTime.SetTime(Tm(2010, 6, 15, 10, 0, 0));
        // Calls the page's check directly, without pressing OK, so the sheet stays open for the
        // correction below. 10:00 lies after the 09:30 maximum on the same day.
        EXPECT_FALSE(page.OnKillActive());
        EXPECT_EQ(messages, std::vector<std::string>{"Invalid time values!!"});
        // Setting the picker from code is followed by an explicit change notification, as a user's
        // choice would send. The page answers it by moving the time picker to the 14th as well.
        minDate.SetTime(Tm(2010, 6, 14, 10, 0, 0));
        minDate.NotifyParent(DTN_DATETIMECHANGE);
        EXPECT_EQ(minTime.GetTime().tm_mday, 14);
    }));
    // 10:00 on the 14th is before 09:30 on the 15th, so the OK pressed by Edit is now accepted and
    // the maximum comes back unchanged.
    EXPECT_EQ(options.minX, "06/14/2010 10:00:00");
    EXPECT_EQ(options.maxX, "06/15/2010 09:30:00");
}

// Follows the same page through a plot's ShowOptions, so the values must travel from the page back
// into the plot's own range.
TEST_F(AxisPageTest, PlotOpensThePageFromItsOwnCommandAndTakesTheRange) {
    CMessageParent parent;
    CTestScatterPlot plot;
    MakePlot(plot, parent, 300, 200);
    CScopedDialogAnswerer answer([](CDialog& dialog) {
        CScatterPlotOptionsDlg* page = FindIn<CScatterPlotOptionsDlg>(dialog);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(dialog.GetWindowText(), "Plot Settings");
        EXPECT_EQ(JoinLines(TextsThatDoNotFit(*dialog.Widget())), "");
        // Switches the automatic Y range off first; with it on, the typed 10 and 30 would not
        // count as the range.
        Click(*page, CScatterPlotOptionsDlg::kAutoYId);
        page->SetDlgItemText(CScatterPlotOptionsDlg::kMinYId, "10");
        page->SetDlgItemText(CScatterPlotOptionsDlg::kMaxYId, "30");
        dialog.ClickButton(IDOK);
    });
    plot.ShowOptions();
    // The expectations above sit in the answerer and would be skipped silently if no dialog
    // opened, so the call count is checked too.
    EXPECT_EQ(answer.Calls(), 1);
    EXPECT_FALSE(plot.AutoY());
    EXPECT_EQ(plot.GetYMin(), 10);
    EXPECT_EQ(plot.GetYMax(), 30);
}

// ---- shortcut keys

Velt::Core::CShortCutKeys TwoGroups() {
    // "NextPage" is added twice with the same key under two groups, which makes it one command
    // shared by both. The second argument is the modifier: 17 shows as "Ctrl+S", 16 as "Shift+Z"
    // and 0 as a plain "N".
    Velt::Core::CShortCutKeys keys;
    keys.AddFeature("SaveSession", 17, 'S', "Save session", "Main");
    keys.AddFeature("NextPage", 0, 'N', "Next page", "Main");
    keys.AddFeature("NextPage", 0, 'N', "Next page", "Editor && Strips");
    keys.AddFeature("Zoom", 16, 'Z', "Zoom in", "Editor && Strips");
    return keys;
}

// Derives from the axis fixture to reuse its application setup and its recording of prompts.
class ShortCutKeysTest : public AxisPageTest {
protected:
    // The modifiers travel in the event itself, so no real keyboard state is involved. Only the
    // press is sent, without a release.
    static void Press(CWnd& edit, int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, qtKey, mods);
        QApplication::sendEvent(edit.Widget(), &press);
    }
    // Double-clicks a row of the keys list and answers the change dialog with the keys.
    void ChangeKey(CShortCutKeysPPage& page, int row, const std::vector<std::pair<int, Qt::KeyboardModifiers>>& keys,
                   std::string* text = nullptr) {
        // This answerer is nested: the keys dialog is still open under its own answerer while the
        // change dialog runs.
        CScopedDialogAnswerer change([&](CDialog& dialog) {
            EXPECT_EQ(dialog.GetWindowText(), "Change Selected Key");
            // Read before any key is sent, so the text still describes the current key.
            if (text)
                *text = dialog.GetDlgItemText(CDlgChangeKey::kTextId);
            CWnd& edit = *dialog.GetDlgItem(CDlgChangeKey::kKeyId);
            for (const auto& [key, mods] : keys)
                Press(edit, key, mods);
            EXPECT_FALSE(dialog.IsEnded()); // Enter and Escape never close it
            dialog.ClickButton(IDOK);
        });
        page.KeysList().SetSelRow(row);
        // Posted rather than sent, so the change dialog opens from the event loop below.
        // WM_COMMAND carries the notification code in the high word of wParam and the control's id
        // in the low word.
        page.PostMessage(WM_COMMAND, (static_cast<WPARAM>(LBN_DBLCLK) << 16) | CShortCutKeysPPage::kKeysId, 0);
        // Waits until the change dialog was answered, with a limit so that a double-click without
        // effect fails the next line instead of hanging.
        ProcessEventsUntil([&] { return change.Calls() > 0; }, 2000);
        ASSERT_EQ(change.Calls(), 1);
    }
};

TEST_F(ShortCutKeysTest, GroupsListTheirKeysAndANewCombinationIsStored) {
    Velt::Core::CShortCutKeys keys = TwoGroups();
    CShortCutKeysPPage page(keys);
    std::string changeText;
    CScopedDialogAnswerer answer([&](CDialog& dialog) {
        EXPECT_EQ(dialog.GetWindowText(), "ShortCut Keys");
        CXListCtrl& groups = page.GroupList();
        // "Editor && Strips" is in row 0 although "Main" was added first. Row 0 is also the group
        // whose keys are listed on opening: "Next page" and "Zoom in".
        ASSERT_EQ(groups.GetItemCount(), 2);
        EXPECT_EQ(groups.GetItemText(0, 0), "Editor && Strips"); // as the table gives it
        EXPECT_EQ(groups.GetItemToolTipText(1, 0), "Visualize the short cut keys that apply to Main");
        CMultilineList& list = page.KeysList();
        int columns = 0, rows = 0;
        list.GetSize(columns, rows);
        EXPECT_EQ(rows, 2);
        EXPECT_EQ(list.GetCellText(0, 0), "N");
        // Cells are addressed by column, then row. The second line of the text names the other
        // group that shares the command.
        EXPECT_EQ(list.GetCellText(1, 0), "Next page\nThis shortcut applies also to: Main");
        groups.ClickItem(1);
        EXPECT_EQ(list.GetCellText(0, 0), "Ctrl+S");
        // Ctrl, then K: the save command gets Ctrl+K.
        ChangeKey(page, 0,
                  {{Qt::Key_Control, Qt::ControlModifier},
                   {Qt::Key_K, Qt::ControlModifier},
                   {Qt::Key_Return, Qt::NoModifier},
                   {Qt::Key_Escape, Qt::NoModifier}},
                  &changeText);
        // Enter and Escape were each refused with a prompt, and the Ctrl+K typed before them did
        // not survive, so the OK that followed changed nothing.
        EXPECT_EQ(list.GetCellText(0, 0), "Ctrl+S"); // Enter and Escape are keys that cannot be used
        // The same combination without the two refused keys is stored.
        ChangeKey(page, 0, {{Qt::Key_Control, Qt::ControlModifier}, {Qt::Key_K, Qt::ControlModifier}});
        EXPECT_EQ(list.GetCellText(0, 0), "Ctrl+K");
        dialog.ClickButton(IDOK);
    });
    EXPECT_EQ(page.DoModal(), IDOK);
    // Filled by the first ChangeKey call, hence the old Ctrl+S as current key.
    EXPECT_EQ(changeText, "Change the shortcut key for \"Save session\"\nThis shortcut applies to: Main\n"
                          "Current Key: Ctrl+S\n\nType the new key combination: ");
    EXPECT_EQ(keys.GetFeatureFullLabel("SaveSession"), "Ctrl+K");
    EXPECT_EQ(messages, (std::vector<std::string>{"Selected key cannot be used.\nPlease select another one.",
                                                  "Selected key cannot be used.\nPlease select another one."}));
}

// Both attempts go to row 1 of "Main", which is "Next page".
TEST_F(ShortCutKeysTest, ATakenCombinationIsRefusedAndAKeyAloneEndsWithoutModifier) {
    Velt::Core::CShortCutKeys keys = TwoGroups();
    CShortCutKeysPPage page(keys);
    CScopedDialogAnswerer answer([&](CDialog& dialog) {
        page.GroupList().ClickItem(1);
        // Ctrl then S is the save command's own: refused elsewhere, so give it to "Next page".
        ChangeKey(page, 1, {{Qt::Key_Control, Qt::ControlModifier}, {Qt::Key_S, Qt::ControlModifier}});
        // Ctrl+S already belongs to "SaveSession", so "NextPage" keeps its N. The table is read
        // while the dialog is still open: changes reach it at once, not on the final OK.
        EXPECT_EQ(keys.GetFeatureFullLabel("NextPage"), "N");
        // Ctrl, A, then B: B without modifier.
        ChangeKey(
            page, 1,
            {{Qt::Key_Control, Qt::ControlModifier}, {Qt::Key_A, Qt::ControlModifier}, {Qt::Key_B, Qt::NoModifier}});
        // The last key pressed decides. B arrives without a modifier, so the Ctrl held for A is
        // not carried over.
        EXPECT_EQ(keys.GetFeatureFullLabel("NextPage"), "B");
        dialog.ClickButton(IDOK);
    });
    EXPECT_EQ(page.DoModal(), IDOK);
    EXPECT_EQ(messages, std::vector<std::string>{
                            "Selected shortcut combination is already assigned.\nPlease select another one."});
}

TEST_F(ShortCutKeysTest, RestoringDefaultsChangesTheGivenTableOnly) {
    const Velt::Core::CShortCutKeys original = TwoGroups();
    Velt::Core::CShortCutKeys copy = original;
    // Makes the table differ from its defaults, so that restoring has something to undo; edited
    // then keeps a snapshot of this state.
    ASSERT_TRUE(copy.UpdateFeatureKeys("Zoom", 0, 'Q'));
    Velt::Core::CShortCutKeys edited = copy;
    CShortCutKeysPPage page(copy);
    CScopedDialogAnswerer answer([&](CDialog& dialog) {
        dialog.ClickButton(CShortCutKeysPPage::kRestoreId);
        // Row 1 of the first group is "Zoom in", back from Q to the key it was added with.
        EXPECT_EQ(page.KeysList().GetCellText(0, 1), "Shift+Z");
        dialog.ClickButton(IDCANCEL);
    });
    EXPECT_EQ(page.DoModal(), IDCANCEL);
    EXPECT_TRUE(copy == original); // the caller keeps its own copy when the dialog is cancelled
    EXPECT_FALSE(edited == original);

    // With one group the group list gives its place to the keys.
    Velt::Core::CShortCutKeys single;
    single.AddFeature("SaveSession", 17, 'S', "Save session", "Main");
    CShortCutKeysPPage alone(single);
    // The earlier answerer is still in scope, so this newer one has to take the second dialog.
    CScopedDialogAnswerer check([&](CDialog& dialog) {
        EXPECT_FALSE(alone.GroupList().IsWindowVisible());
        CRect keysRect, groupsRect;
        alone.KeysList().GetWindowRect(&keysRect);
        alone.GroupList().GetWindowRect(&groupsRect);
        // Equal tops show that the keys list moved up to where the hidden group list lies.
        EXPECT_EQ(keysRect.top, groupsRect.top);
        dialog.ClickButton(IDOK);
    });
    EXPECT_EQ(alone.DoModal(), IDOK);
}

} // namespace
