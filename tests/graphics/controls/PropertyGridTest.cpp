/*
 * Drives the property grid, the dynamic dialogs and the date-time class the way a user does: tests
 * send mouse and key events to live widgets, then check stored values, the ids announced to the
 * owner, or counted pixels. The fixture fills a grid under a recording owner window, and each test
 * works on its own fresh copy. Modal windows are answered by scoped answerers, which have to be in
 * place before the action that opens the window, since that action waits for the answer. Cell
 * positions come from painting, so clicks are aimed only after an update. The model, dialog and
 * date tests work without the fixture.
 */
#include "graphics/controls/PropertyGrid.h"

#include "graphics/controls/PropertyGridEditors.h"
#include "graphics/dialogs/DynDialogEx.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"
#include "tests/graphics/controls/ControlTestSupport.h"

#include <QListWidget>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace Velt::Platform;
using namespace Velt::Graphics;
using namespace Velt::TestSupport;

namespace {

// Stands for "no item": a refused add returns it, and the focused item reads as this after a
// reset. It can't be 0, because 0 is the first valid id.
constexpr unsigned kNone = CPropertyGrid::kNone;

// The grid's owner: records the ids of the items the user changed, and what each held when it was told.
class CGridOwner : public CRecordingParent {
public:
    // Ids are appended in the order of the messages and duplicates are kept, so comparing the
    // whole vector checks order and count together.
    std::vector<unsigned> changed;
    // WindowProc dereferences this without a check, so it has to be set before the first change
    // message can arrive. SetUp does so before the grid's window is created.
    CPropertyGrid* grid = nullptr;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == PGM_ITEM_CHANGED) {
            changed.push_back(static_cast<unsigned>(wParam));
            // The value is stored before the owner hears of it.
            EXPECT_NE(grid->FindItem(static_cast<unsigned>(wParam)), nullptr);
            return 0;
        }
        return CRecordingParent::WindowProc(message, wParam, lParam);
    }
};

// A key that ends an editor: the editor is gone before the key's release, which then goes elsewhere.
void PressFinalKey(CWnd& editor, int key) {
    SendKey(editor.Widget(), QEvent::KeyPress, key);
}

// Keeps the order of the window's child list, and the dynamic_cast also accepts derived classes.
// Callers rely on that order: with two date-time pickers, index 0 is the date and index 1 the
// time.
template <class T> std::vector<T*> ChildrenOf(CWnd& wnd) {
    std::vector<T*> found;
    for (CWnd* child : wnd.Children())
        if (auto* c = dynamic_cast<T*>(child))
            found.push_back(c);
    return found;
}

// A negative height is the character height in pixels, and the fields not set here are zero. At 96
// pixels per inch, -16 gives 16 * 72 / 96 = 12 points, the size the value text test expects.
LOGFONT Font(const char* face, int height) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWeight = 400;
    SetFaceName(lf, face);
    return lf;
}

// A caller's own value type: a level drawn as a green bar four pixels a step, edited in whatever mode it is set to,
// recording what the grid asked of it.
class CLevelItem : public ICustomItem {
public:
    // Tests change this between clicks without telling the grid, which works because the grid asks
    // QueryEditMode again for each action.
    int mode = CPropertyGrid::PGEM_EDIT;
    int level = 3;
    // Starts equal to level and follows it only in ValidateChanges, so a difference between the
    // two shows that the grid has not passed the validation on yet.
    int validated = 3;
    bool drawnFocused = false;
    std::vector<std::string> calls;

    int QueryEditMode() override { return mode; }
    void DrawValue(CDC& dc, CRect rect, bool focused) override {
        // Overwritten by each paint, so it tells the focus state of the latest paint only. A test
        // has to let the grid repaint before it reads this.
        drawnFocused = focused;
        // The bar's width follows from the level: level 6 fills 24 pixels from the left edge. Two
        // pixels stay free above and below, which the pixel count in the custom item test has to
        // allow for.
        dc.FillSolidRect(CRect(rect.left, rect.top + 2, rect.left + 4 * level, rect.bottom - 2), RGB(0, 160, 0));
    }
    void ValidateChanges() override { validated = level; }
    bool OnLButtonDown(CRect, CPoint) override {
        calls.push_back("down");
        // True claims the mouse, so the moves and the release are then handed to the item. In the
        // other modes false leaves the click to the grid.
        return mode == CPropertyGrid::PGEM_OWN;
    }
    void OnMouseMove(CRect rect, CPoint point) override {
        calls.push_back("move");
        // The inverse of the drawing in DrawValue, rounded down: 25 pixels into the cell gives 25
        // / 4 = 6.
        level = (point.x - rect.left) / 4;
    }
    void OnLButtonUp(CRect, CPoint) override { calls.push_back("up"); }
    std::string GetStringForInPlaceEdit() override { return std::to_string(level); }
    // The comparison has to come before the assignment, or the result would always be false.
    // Typing 8 over level 6 returns true, and the owner hears of it. Text that does not start with
    // a number becomes 0 through atoi.
    bool OnItemEdited(const std::string& text) override {
        calls.push_back("edited " + text);
        const int typed = std::atoi(text.c_str());
        const bool changed = typed != level;
        level = typed;
        return changed;
    }
    // Records the width because the rectangle's extent is what the test checks: it has to cover
    // the button as well as the value cell.
    void ShowDropDown(CRect rect) override { calls.push_back("drop-down " + std::to_string(rect.Width())); }
    // Returning true reports a change, so the grid announces the item just as it does after a
    // changed edit text.
    bool OnEditItem() override {
        calls.push_back("dialog");
        level = 9;
        return true;
    }
};

// One item of every type in two sections.
class PropertyGridTest : public ::testing::Test {
protected:
    // Sections and items are added before the grid has a window, so the first paint already lays
    // out all of them. The general section holds eight items and the look section six; the
    // scrolling and flat mode tests calculate with these numbers. A failed ASSERT here keeps the
    // test body from running.
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(owner.Create("", WS_VISIBLE, CRect(100, 100, 520, 560), nullptr));
        owner.grid = &grid;
        general = grid.AddSection("General");
        look = grid.AddSection("Look");
        name = grid.AddStringItem(general, "Name", "Smith");
        notes = grid.AddTextItem(general, "Notes", "first\r\nsecond");
        age = grid.AddIntegerItem(general, "Age", 61, "%d years");
        weight = grid.AddDoubleItem(general, "Weight", 72.5, "%.1f kg");
        sex = grid.AddComboItem(general, "Sex", {"Male", "Female", "Unknown"}, 0);
        pacemaker = grid.AddBoolItem(general, "Pacemaker", false);
        birth = grid.AddDateItem(general, "Birth", COleDateTime(1950, 3, 4, 0, 0, 0));
        start = grid.AddDateTimeItem(general, "Start", COleDateTime(2024, 5, 6, 7, 8, 9));
        report = grid.AddFileItem(look, "Report", "/data/reports/smith.pdf", "PDF|*.pdf||");
        folder = grid.AddFolderItem(look, "Folder", "/data", "Pick the folder");
        colour = grid.AddColorItem(look, "Colour", RGB(255, 128, 0));
        custom = grid.AddCustomItem(look, "Level", &level);
        font = grid.AddFontItem(look, "Font", Font("Arial", -16));
        // The last argument disables the item. It is the final item of the last section, which
        // lets the key test show that moving up from the first title skips it and lands on the
        // font.
        locked = grid.AddStringItem(look, "Locked", "fixed", false);
        ASSERT_TRUE(grid.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 410, 450), &owner, 77));
        // The grid places its items' cells as it paints: the tests click where the last paint put them.
        ASSERT_TRUE(WaitMapped(grid));
        Settle();
    }

    // Dereferences the lookup without a check, so the id has to be one that the grid handed out
    // and still holds.
    const CPropertyGrid::CItem& Item(unsigned id) { return *grid.FindItem(id); }
    // The update comes first because the cell rectangles are stored by the paint. After a scroll,
    // a mode change or an added item, the old rectangle would send the click to another row.
    CPoint ValueCell(unsigned id) {
        grid.UpdateWindow();
        return Item(id).m_rcValue.CenterPoint();
    }
    CPoint NameCell(unsigned id) {
        grid.UpdateWindow();
        return Item(id).m_rcName.CenterPoint();
    }
    // Focuses the item with a click on its name, then presses its "..." button.
    void PressDialogButton(unsigned id) {
        Click(grid, NameCell(id));
        grid.UpdateWindow();
        const CRect value = Item(id).m_rcValue;
        // The button starts at the right edge of the value cell and is as wide as a row is high,
        // so half a row height beyond that edge is its middle.
        Click(grid, CPoint(value.right + grid.GetRowHeight() / 2, value.CenterPoint().y));
    }
    // Gives null both when the click opened nothing and when it opened another kind of editor, so
    // callers assert on the result before they use it.
    CPropertyGridInPlaceEdit* OpenEdit(unsigned id) {
        Click(grid, ValueCell(id));
        return dynamic_cast<CPropertyGridInPlaceEdit*>(grid.GetEditor());
    }

    CLevelItem level; // outlives the grid
    CGridOwner owner;
    // Members are destroyed in reverse order, so the grid goes first, while the owner window and
    // the custom item it points to still exist. Keep it declared below them.
    CPropertyGrid grid;
    unsigned general = 0, look = 0;
    unsigned name = 0, notes = 0, age = 0, weight = 0, sex = 0, pacemaker = 0, birth = 0, start = 0, report = 0,
             folder = 0, colour = 0, custom = 0, font = 0, locked = 0;
};

// Works on a grid that never gets a window. Section ids and item ids are two separate sequences,
// each from 0. Item ids run on across sections, and a refused add uses none up: after the
// duplicate "x" is refused, the item in section B still gets 1.
TEST(PropertyGridModel, IdsNamesAndValueAccessFollowTheItemTypes) {
    CPropertyGrid grid;
    const unsigned a = grid.AddSection("A"), b = grid.AddSection("B", true);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(grid.AddStringItem(a, "x", "1"), 0u);
    EXPECT_EQ(grid.AddStringItem(a, "x", "2"), kNone); // the name is taken in this section
    EXPECT_EQ(grid.AddIntegerItem(b, "x", 5), 1u);     // but free in another one
    EXPECT_EQ(grid.AddBoolItem(99, "y", true), kNone); // no such section
    // An index outside the list is accepted and kept: the int read below returns 5, while the
    // string read fails because no entry belongs to it.
    const unsigned combo = grid.AddComboItem(a, "c", {"one", "two"}, 5);
    // The last flag makes the item undefined: the given 3 can't be read, and a read fails until
    // SetItemValue stores a value.
    const unsigned undefinedInt = grid.AddIntegerItem(a, "u", 3, "", true, true);
    EXPECT_TRUE(grid.IsSectionCollapsed(b));
    // "x", "c" and "u": the refused duplicate is not counted, and the "x" of section B belongs
    // elsewhere.
    EXPECT_EQ(grid.GetSectionSize(a), 3);

    std::string s;
    int n = 0;
    double d = 0;
    EXPECT_TRUE(grid.GetItemValue(0, s));
    EXPECT_EQ(s, "1");
    EXPECT_FALSE(grid.GetItemValue(0, n));     // a string is not an int
    EXPECT_FALSE(grid.GetItemValue(combo, s)); // the index lies outside the list
    EXPECT_TRUE(grid.GetItemValue(combo, n));
    EXPECT_EQ(n, 5);
    EXPECT_FALSE(grid.GetItemValue(undefinedInt, n));
    EXPECT_FALSE(grid.SetItemValue(1, 2.5)); // an int item takes no double
    EXPECT_TRUE(grid.SetItemValue(undefinedInt, 4));
    EXPECT_TRUE(grid.GetItemValue(undefinedInt, n));
    EXPECT_EQ(n, 4);
    EXPECT_FALSE(grid.GetItemValue(1234, d));

    grid.SetFocusedItem(combo);
    // Clears the focus along with the contents and starts both id sequences again at 0, so ids
    // kept from before a reset may name other items afterwards.
    grid.ResetContents();
    EXPECT_EQ(grid.GetFocusedItem(), kNone);
    EXPECT_EQ(grid.AddSection("again"), 0u);
    EXPECT_EQ(grid.AddStringItem(0, "first", ""), 0u);
}

TEST(PropertyGridModel, ValueTextsOfTheTypes) {
    CPropertyGrid grid;
    const unsigned s = grid.AddSection("S");
    grid.SetTrueFalseStrings("Yes", "No");
    // Each row adds its item while the table is being built, so the ids are ready when the loop
    // runs. The first expected text shows a line break as one paragraph sign, two bytes in UTF-8.
    // Its literal is split in two because a "b" directly after \xB6 would be read as another hex
    // digit.
    const struct {
        unsigned id;
        const char* text;
    } cases[] = {
        {grid.AddTextItem(s, "text", "a\r\nb"), "a\xC2\xB6"
                                                "b"},
        {grid.AddIntegerItem(s, "int", 7, "%03d"), "007"},
        {grid.AddIntegerItem(s, "bad format", 7, "%s %s"), "7"}, // a format for other arguments is not used
        {grid.AddDoubleItem(s, "double", 0.25), "0.25"},
        {grid.AddComboItem(s, "combo", {"x", "y"}, 1), "y"},
        {grid.AddBoolItem(s, "bool", true), "Yes"},
        {grid.AddDateItem(s, "date", COleDateTime(1850, 1, 2, 0, 0, 0)), "01/02/1850"},
        {grid.AddDateTimeItem(s, "when", COleDateTime(2020, 12, 31, 23, 59, 58), "%Y-%m-%d %H:%M"), "2020-12-31 23:59"},
        {grid.AddColorItem(s, "colour", RGB(255, 128, 0)), "255; 128; 0"},
        {grid.AddFontItem(s, "font", Font("Arial", -16)), "Arial; 12pt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(grid.GetValueText(*grid.FindItem(c.id)), c.text) << grid.FindItem(c.id)->m_name;
}

// The rows run in order on one grid, so each starts from what the earlier ones left: the escaped
// "Brown" has to leave "Jones", and the refused ages have to leave 42.
TEST_F(PropertyGridTest, InPlaceEditStoresParsedTextAndRefusesWhatDoesNotParse) {
    // Typed text, then Enter or Escape: the stored value, whether the owner hears of it, and any message shown.
    const struct {
        const char* item;
        const char* typed;
        int key;
        // Announced and refused are separate flags because both can be false. Escape gives that,
        // and so does Enter on an empty age: the value stays, no message appears and the owner
        // hears nothing.
        bool announced;
        // "12x" is refused for the characters after the number, and 99999999999 because it does
        // not fit a 32-bit int, whose largest value is 2147483647.
        bool refused;
    } cases[] = {
        {"Name", "Jones", Qt::Key_Return, true, false},      {"Name", "Brown", Qt::Key_Escape, false, false},
        {"Age", "42", Qt::Key_Return, true, false},          {"Age", "12x", Qt::Key_Return, false, true},
        {"Age", "99999999999", Qt::Key_Return, false, true}, {"Age", "", Qt::Key_Return, false, false},
        {"Weight", "80.25", Qt::Key_Tab, true, false},       {"Weight", "abc", Qt::Key_Return, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " <- " + c.typed);
        const unsigned id = std::string(c.item) == "Name" ? name : std::string(c.item) == "Age" ? age : weight;
        const std::string before = grid.GetValueText(Item(id));
        owner.changed.clear();
        // Made anew in each pass, so Calls() counts the message boxes of this row only.
        CScopedAnswerer boxes([](const std::string&, const std::string&, unsigned) { return IDOK; });
        CPropertyGridInPlaceEdit* edit = OpenEdit(id);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->GetDlgCtrlID(), 1000u);
        edit->SetWindowText(c.typed);
        // The key closes the editor, so the edit pointer is not used after this line. The checks
        // below go through the grid instead.
        PressFinalKey(*edit, c.key);
        Settle();
        EXPECT_EQ(grid.GetEditor(), nullptr);
        EXPECT_EQ(boxes.Calls(), c.refused ? 1 : 0);
        if (c.refused) {
            EXPECT_NE(boxes.LastText().find("was not changed"), std::string::npos);
        }
        EXPECT_EQ(owner.changed, c.announced ? std::vector<unsigned>{id} : std::vector<unsigned>{});
        if (!c.announced) {
            EXPECT_EQ(grid.GetValueText(Item(id)), before);
        }
    }
    std::string s;
    int n = 0;
    double d = 0;
    EXPECT_TRUE(grid.GetItemValue(name, s));
    EXPECT_EQ(s, "Jones");
    EXPECT_TRUE(grid.GetItemValue(age, n));
    EXPECT_EQ(n, 42);
    EXPECT_TRUE(grid.GetItemValue(weight, d));
    // The item's format shows one decimal, but the number typed is stored in full. Reading the
    // value back rather than its text is what proves this.
    EXPECT_DOUBLE_EQ(d, 80.25);
}

TEST_F(PropertyGridTest, DropDownListsAndCalendarChooseByClickAndKeys) {
    Click(grid, ValueCell(sex));
    auto* list = dynamic_cast<CPropertyGridCombo*>(grid.GetEditor());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetCurSel(), 0);
    // Starting from index 0, the three presses lead to 1, 2 and again 2, so Enter stores 2,
    // "Unknown".
    PressKey(*list, Qt::Key_Down);
    PressKey(*list, Qt::Key_Down);
    PressKey(*list, Qt::Key_Down); // stays on the last row
    PressFinalKey(*list, Qt::Key_Return);
    Settle();
    int index = -1;
    EXPECT_TRUE(grid.GetItemValue(sex, index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(grid.GetEditor(), nullptr);

    grid.SetTrueFalseStrings("Yes", "No");
    Click(grid, ValueCell(pacemaker));
    list = dynamic_cast<CPropertyGridCombo*>(grid.GetEditor());
    ASSERT_NE(list, nullptr);
    Settle();
    SaveSnapshot(Shown(*list), "propertygrid-list");
    // Half a line height down is the middle of the first row. A bool's list puts the true text
    // first, so this row stores true whatever the two strings say.
    Click(*list, CPoint(5, list->GetLineHeight() / 2)); // the first row: true
    Settle();
    bool b = false;
    EXPECT_TRUE(grid.GetItemValue(pacemaker, b));
    EXPECT_TRUE(b);

    Click(grid, ValueCell(birth));
    auto* calendar = dynamic_cast<CPropertyGridMonthCalCtrl*>(grid.GetEditor());
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->GetCurSel(), COleDateTime(1950, 3, 4, 0, 0, 0));
    // This day lies 29 days before 30 December 1899, the zero point of the date type, so it also
    // covers a negative day count going through the calendar.
    calendar->PickDay(COleDateTime(1899, 12, 1, 0, 0, 0));
    Settle();
    COleDateTime date;
    EXPECT_TRUE(grid.GetItemValue(birth, date));
    EXPECT_EQ(date, COleDateTime(1899, 12, 1, 0, 0, 0));
    // One announcement for each choice, in the order they were made. The key presses that only
    // moved the selection added none.
    EXPECT_EQ(owner.changed, (std::vector<unsigned>{sex, pacemaker, birth}));

    // Escape closes a list without a choice.
    Click(grid, ValueCell(sex));
    list = dynamic_cast<CPropertyGridCombo*>(grid.GetEditor());
    ASSERT_NE(list, nullptr);
    // Moves the selection from "Unknown" to "Female" first, so that Escape has a real difference
    // to discard. Index 2 afterwards shows that moving alone stores nothing.
    PressKey(*list, Qt::Key_Up);
    PressFinalKey(*list, Qt::Key_Escape);
    Settle();
    EXPECT_TRUE(grid.GetItemValue(sex, index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(owner.changed.size(), 3u);
}

TEST_F(PropertyGridTest, PopupsCloseWhenTheFocusLeavesThemAndAListChoosesFromItsBorder) {
    // Puts the focus outside the grid first, so the popup has to take it over from another window.
    owner.SetFocus();
    Settle();
    // The calendar stays open while its own year box has the focus, and closes without a choice when it leaves.
    Click(grid, ValueCell(birth));
    auto* calendar = dynamic_cast<CPropertyGridMonthCalCtrl*>(grid.GetEditor());
    ASSERT_NE(calendar, nullptr);
    Settle();
    // This is the object name Qt gives the year button inside its calendar widget. The button can
    // only be reached this way because the calendar control does not hand it out.
    auto* yearButton = calendar->Widget()->findChild<QToolButton*>("qt_calendar_yearbutton");
    ASSERT_NE(yearButton, nullptr);
    yearButton->click(); // the year becomes an edit box with the focus
    Settle();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // The focus has moved to a child of the popup. If the popup compared the focus with itself
    // alone, it would close here as soon as the user tried to type a year.
    EXPECT_TRUE(calendar->Widget()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_TRUE(calendar->IsWindow());
    grid.SetFocus();
    Settle();
    // The window is gone, yet its object is still asked. The grid therefore has to keep a closed
    // popup's object alive for a while after its window is destroyed.
    EXPECT_FALSE(calendar->IsWindow());
    // So does a list.
    Click(grid, ValueCell(sex));
    auto* list = dynamic_cast<CPropertyGridCombo*>(grid.GetEditor());
    ASSERT_NE(list, nullptr);
    Settle();
    grid.SetFocus();
    Settle();
    EXPECT_FALSE(list->IsWindow());
    EXPECT_TRUE(owner.changed.empty());

    // A list with nothing preselected shows its first row selected; a click on its bottom border takes the last.
    const unsigned unset = grid.AddComboItem(look, "Unset", {"one", "two"}, 0, true, true);
    grid.SetFocusColor(RGB(0, 0, 200));
    Click(grid, ValueCell(unset));
    list = dynamic_cast<CPropertyGridCombo*>(grid.GetEditor());
    ASSERT_NE(list, nullptr);
    Settle();
    const int line = list->GetLineHeight();
    const QImage shown = Shown(*list);
    // Both samples start two pixels inside their row to stay clear of the border. The first has to
    // contain the focus colour and the second none of it, so exactly the first row is drawn as
    // selected.
    EXPECT_GT(CountColour(shown, QRect(2, 2, 30, line - 2), qRgb(0, 0, 200)), 20);
    EXPECT_EQ(CountColour(shown, QRect(2, line + 2, 30, line - 2), qRgb(0, 0, 200)), 0);
    // Two rows take 2 * line pixels, so this point lies below both. The click has to be limited to
    // the last row, index 1, rather than give an index past the end.
    Click(*list, CPoint(5, 2 * line + 1));
    Settle();
    int index = -1;
    EXPECT_TRUE(grid.GetItemValue(unset, index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(owner.changed, std::vector<unsigned>{unset});
}

TEST_F(PropertyGridTest, ModalEditorsAreAnsweredAndOnlyOkChangesTheValue) {
    // One handler serves two kinds of dialog and tells them apart by their controls: a single edit
    // is the text dialog, two pickers are the date-time dialog. OK is pressed in either case.
    CScopedDialogAnswerer dialogs([](CDialog& dialog) {
        const auto edits = ChildrenOf<CEdit>(dialog);
        const auto pickers = ChildrenOf<CDateTimeCtrl>(dialog);
        if (edits.size() == 1) {
            EXPECT_EQ(edits[0]->GetWindowText(), "first\r\nsecond");
            edits[0]->SetWindowText("one\ntwo");
        } else if (pickers.size() == 2) {
            std::tm t{};
            // tm_year counts from 1900, so this is -20, and tm_mon counts from 0, so 1 is
            // February. 1880 was a leap year, which makes the 29th a valid day.
            t.tm_year = 1880 - 1900; // long before 1900
            t.tm_mon = 1;
            t.tm_mday = 29;
            // The first picker gets the day while the time is still zero, and the second gets it
            // after the time is filled in. The stored 13:14:15 therefore shows that the time is
            // taken from the second picker.
            pickers[0]->SetTime(t);
            t.tm_hour = 13;
            t.tm_min = 14;
            t.tm_sec = 15;
            pickers[1]->SetTime(t);
        }
        dialog.ClickButton(IDOK);
    });
    CScopedFileAnswerer files([](const CFileChooserRequest& request) {
        EXPECT_EQ(request.filter, "PDF|*.pdf||");
        return std::vector<std::string>{"/tmp/other.pdf"};
    });
    CScopedFolderAnswerer folders([](const std::string& title, const std::string& initial) {
        EXPECT_EQ(title, "Pick the folder");
        EXPECT_EQ(initial, "/data");
        return std::optional<std::string>("/srv/out");
    });
    CScopedColourAnswerer colours([](DWORD initial) {
        EXPECT_EQ(initial, RGB(255, 128, 0));
        return std::optional<DWORD>(RGB(1, 2, 3));
    });
    CScopedFontAnswerer fonts([](const LOGFONT&) { return std::optional<LOGFONT>(Font("Courier New", -20)); });

    PressDialogButton(notes); // the "..." button
    // The click gives the item the focus and the double click then opens its editor, so five items
    // each run their own dialog and are announced in this order.
    for (unsigned id : {start, report, folder, colour, font}) {
        Click(grid, NameCell(id));
        DoubleClick(grid, NameCell(id)); // a double click opens the dialog too
    }
    Settle();
    EXPECT_EQ(owner.changed, (std::vector<unsigned>{notes, start, report, folder, colour, font}));
    std::string s;
    EXPECT_TRUE(grid.GetItemValue(notes, s));
    EXPECT_EQ(s, "one\r\ntwo"); // the edit's lines, as texts keep them
    COleDateTime when;
    EXPECT_TRUE(grid.GetItemValue(start, when));
    EXPECT_EQ(when, COleDateTime(1880, 2, 29, 13, 14, 15));
    EXPECT_TRUE(grid.GetItemValue(report, s));
    EXPECT_EQ(s, "/tmp/other.pdf");
    EXPECT_TRUE(grid.GetItemValue(folder, s));
    EXPECT_EQ(s, "/srv/out");
    COLORREF c = 0;
    EXPECT_TRUE(grid.GetItemValue(colour, c));
    EXPECT_EQ(c, RGB(1, 2, 3));
    LOGFONT lf{};
    EXPECT_TRUE(grid.GetItemValue(font, lf));
    EXPECT_STREQ(lf.lfFaceName, "Courier New");

    // Cancel leaves the value and tells nobody.
    owner.changed.clear();
    // The first dialog answerer is still in scope, and this newer one has to be asked instead.
    // Otherwise the notes would be edited and announced again.
    CScopedDialogAnswerer cancel(PressButton(IDCANCEL));
    PressDialogButton(notes);
    // An empty optional stands for a cancelled colour dialog.
    CScopedColourAnswerer noColour([](DWORD) { return std::optional<DWORD>(); });
    DoubleClick(grid, NameCell(colour));
    EXPECT_TRUE(owner.changed.empty());
    EXPECT_TRUE(grid.GetItemValue(notes, s));
    EXPECT_EQ(s, "one\r\ntwo");
}

TEST_F(PropertyGridTest, DateTimeDialogOpensOnTheZeroDateAndDatesBeforeNineteenHundred) {
    // The usual "unset" date, and one that is not a date at all: both open on the zero date.
    COleDateTime notADate;
    notADate.SetStatus(COleDateTime::invalid);
    const unsigned zero = grid.AddDateTimeItem(look, "Zero", COleDateTime());
    const unsigned broken = grid.AddDateTimeItem(look, "Broken", notADate);
    std::vector<std::string> shown;
    CScopedDialogAnswerer dialogs([&](CDialog& dialog) {
        const auto pickers = ChildrenOf<CDateTimeCtrl>(dialog);
        ASSERT_EQ(pickers.size(), 2u);
        const std::tm day = pickers[0]->GetTime();
        // Adds back the offsets of std::tm, years from 1900 and months from 0, so the text reads
        // as a calendar date such as 1899-12-30.
        shown.push_back(std::to_string(day.tm_year + 1900) + "-" + std::to_string(day.tm_mon + 1) + "-" +
                        std::to_string(day.tm_mday));
        dialog.ClickButton(IDOK);
    });
    for (const unsigned id : {zero, broken}) {
        Click(grid, NameCell(id));
        DoubleClick(grid, NameCell(id));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"1899-12-30", "1899-12-30"}));
    // Pressing OK counts as a change even when the pickers were left as they opened: both items
    // are announced.
    EXPECT_EQ(owner.changed, (std::vector<unsigned>{zero, broken}));
    COleDateTime value;
    EXPECT_TRUE(grid.GetItemValue(broken, value));
    // After OK the item that held no valid date holds the zero date, so its value has become a
    // valid one.
    EXPECT_EQ(value, COleDateTime(1899, 12, 30, 0, 0, 0));
}

TEST_F(PropertyGridTest, CustomItemIsDrawnAndEditedInTheModeItAsksFor) {
    // Adding the item gave it a pointer back to its grid, which the item can use from its own
    // handlers.
    EXPECT_EQ(level.m_pGrid, &grid);
    // Its own mouse handling: pressed in its value cell once focused, it takes the mouse until the release.
    level.mode = CPropertyGrid::PGEM_OWN;
    Click(grid, NameCell(custom));
    const CRect cell = Item(custom).m_rcValue;
    SendMouse(grid, QEvent::MouseButtonPress, CPoint(cell.left + 5, cell.CenterPoint().y));
    SendMouse(grid, QEvent::MouseMove, CPoint(cell.left + 25, cell.CenterPoint().y));
    SendMouse(grid, QEvent::MouseButtonRelease, CPoint(cell.left + 25, cell.CenterPoint().y));
    EXPECT_EQ(level.calls, (std::vector<std::string>{"down", "move", "up"}));
    EXPECT_EQ(level.level, 6);
    Settle();
    const QImage shown = Shown(grid);
    EXPECT_TRUE(level.drawnFocused);
    // At level 6 the bar is 24 pixels wide and four less than the cell in height, so the 30 pixel
    // wide sample covers all of it. The threshold only has to show that it was drawn.
    EXPECT_GT(CountColour(shown, QRect(cell.left, cell.top, 30, cell.Height()), qRgb(0, 160, 0)), 40);

    // An edit line with its text; what is typed goes back to the item, which says whether it changed.
    level.calls.clear();
    level.mode = CPropertyGrid::PGEM_EDIT;
    CPropertyGridInPlaceEdit* edit = OpenEdit(custom);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetWindowText(), "6");
    edit->SetWindowText("8");
    PressFinalKey(*edit, Qt::Key_Return);
    Settle();
    // Its own drop-down, over the value cell and the button; its own dialog from the "..." button.
    level.mode = CPropertyGrid::PGEM_LIST;
    Click(grid, ValueCell(custom));
    // In list mode the grid creates no editor of its own. It calls ShowDropDown and leaves the
    // rest to the item.
    EXPECT_EQ(grid.GetEditor(), nullptr);
    level.mode = CPropertyGrid::PGEM_DIALOG;
    PressDialogButton(custom);
    // The expected width runs from the gutter, where the value cell starts, to the cell's right
    // edge, plus one row height for the button.
    const std::string dropDown =
        "drop-down " + std::to_string(Item(custom).m_rcValue.right + grid.GetRowHeight() - grid.GetGutterWidth());
    EXPECT_EQ(level.calls, (std::vector<std::string>{"edited 8", dropDown, "dialog"}));
    EXPECT_EQ(level.level, 9);
    // Two entries: one for the edited text and one for the dialog. The mouse drag changed the
    // level too, but neither it nor the drop-down makes the grid announce the item.
    EXPECT_EQ(owner.changed, (std::vector<unsigned>{custom, custom}));
    grid.ValidateChanges();
    EXPECT_EQ(level.validated, 9);
}

TEST_F(PropertyGridTest, DoubleClicksToggleAndCycleButNotUndefinedOrLockedItems) {
    // Undefined, though true is passed in. The double click below must leave it that way instead
    // of flipping a value nobody set.
    const unsigned undefinedBool = grid.AddBoolItem(look, "Unset", true, true, true);
    Click(grid, NameCell(pacemaker));
    DoubleClick(grid, NameCell(pacemaker));
    Click(grid, NameCell(sex));
    // Three steps through three entries end where they began, so the stored index alone could not
    // show that anything happened. The three announcements do.
    for (int i = 0; i < 3; ++i)
        DoubleClick(grid, NameCell(sex)); // Male -> Female -> Unknown -> Male
    Click(grid, NameCell(undefinedBool));
    DoubleClick(grid, NameCell(undefinedBool));
    Click(grid, ValueCell(locked));
    EXPECT_EQ(grid.GetEditor(), nullptr); // a locked item opens nothing
    bool b = false;
    int index = -1;
    EXPECT_TRUE(grid.GetItemValue(pacemaker, b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(grid.GetItemValue(sex, index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(grid.GetItemValue(undefinedBool, b));
    EXPECT_EQ(owner.changed, (std::vector<unsigned>{pacemaker, sex, sex, sex}));
}

TEST_F(PropertyGridTest, KeysMoveTheFocusInStorageOrderAndFoldSections) {
    grid.SetFocusDisabled(false); // the locked item takes no focus
    grid.SetFocus();
    // With nothing focused yet, the first Down lands on the first section's title, not on its
    // first item.
    PressKey(grid, Qt::Key_Down);
    EXPECT_EQ(grid.GetFocusedSection(), general);
    PressKey(grid, Qt::Key_Left); // collapses the focused section
    EXPECT_TRUE(grid.IsSectionCollapsed(general));
    PressKey(grid, Qt::Key_Down); // past the collapsed section's items
    EXPECT_EQ(grid.GetFocusedSection(), look);
    PressKey(grid, Qt::Key_Up);
    EXPECT_EQ(grid.GetFocusedSection(), general);
    PressKey(grid, Qt::Key_Right); // expands it again
    EXPECT_FALSE(grid.IsSectionCollapsed(general));
    PressKey(grid, Qt::Key_Down);
    EXPECT_EQ(grid.GetFocusedItem(), name);
    PressKey(grid, Qt::Key_Up);
    PressKey(grid, Qt::Key_Up); // from the first position back to the last
    EXPECT_EQ(grid.GetFocusedItem(), font);
    PressKey(grid, Qt::Key_Down); // the locked item is skipped: around to the first title
    EXPECT_EQ(grid.GetFocusedSection(), general);

    // Built by hand so that the event carries the typed character as well as the key code. The
    // slash folds all sections and the asterisk opens them again.
    QKeyEvent slash(QEvent::KeyPress, Qt::Key_Slash, Qt::NoModifier, "/");
    QApplication::sendEvent(grid.Widget(), &slash);
    EXPECT_TRUE(grid.IsSectionCollapsed(general) && grid.IsSectionCollapsed(look));
    QKeyEvent star(QEvent::KeyPress, Qt::Key_Asterisk, Qt::NoModifier, "*");
    QApplication::sendEvent(grid.Widget(), &star);
    EXPECT_FALSE(grid.IsSectionCollapsed(general) || grid.IsSectionCollapsed(look));

    // Clicking the plus/minus box folds a section; in the sorted mode every item shows, sorted by name.
    grid.UpdateWindow();
    // Only the look section is folded here, and it stays folded for the two display modes below,
    // which have to show its items anyway.
    Click(grid, grid.FindSection(look)->m_rcSign.CenterPoint());
    EXPECT_TRUE(grid.IsSectionCollapsed(look));
    grid.SetDisplayMode(CPropertyGrid::PGDM_SORTED);
    grid.UpdateWindow();
    EXPECT_LT(Item(age).m_rcName.top, Item(birth).m_rcName.top);
    EXPECT_LT(Item(colour).m_rcName.top, Item(folder).m_rcName.top); // from the collapsed section too
    EXPECT_EQ(Item(age).m_rcName.top, 0);
    grid.SetDisplayMode(CPropertyGrid::PGDM_FLAT);
    grid.UpdateWindow();
    EXPECT_EQ(Item(name).m_rcName.top, 0); // no title rows
    // The eight items of the general section fill rows 0 to 7, so the first item of the next
    // section starts at eight row heights.
    EXPECT_EQ(Item(report).m_rcName.top, 8 * grid.GetRowHeight());
}

TEST_F(PropertyGridTest, WheelScrollsThreeRowsAndTheGutterStaysWithinItsLimits) {
    // Five rows high for sixteen rows of content, so that there is something to scroll. Without
    // the bar the wheel test would prove nothing.
    grid.MoveWindow(10, 10, 400, 5 * grid.GetRowHeight());
    Settle();
    ASSERT_TRUE(grid.IsScrollBarVisible());
    const QPoint at = Global(grid, CPoint(100, 20));
    // An angle of 120 is one notch of a common wheel, and the minus sign turns it towards the
    // user, which scrolls down.
    QWheelEvent wheel(QPointF(100, 20), QPointF(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.Widget(), &wheel);
    EXPECT_EQ(grid.GetScrollOffset(), 3 * grid.GetRowHeight());

    const int width = grid.GetClientRect().Width();
    const int gutter = grid.GetGutterWidth();
    // Pressing exactly on the gutter starts the drag. The pointer goes nearly to the left edge,
    // but the name column keeps at least a fifth of the grid's width: the gutter stops at width /
    // 5.
    SendMouse(grid, QEvent::MouseButtonPress, CPoint(gutter, 10));
    SendMouse(grid, QEvent::MouseMove, CPoint(2, 10));
    SendMouse(grid, QEvent::MouseButtonRelease, CPoint(2, 10));
    EXPECT_EQ(grid.GetGutterWidth(), width / 5);
}

TEST_F(PropertyGridTest, ScrollCodesStayInRangeAndTheBarShowsOnceTheRowsFillTheGrid) {
    const int h = grid.GetRowHeight();
    const int total = (2 + 14) * h; // two titles and fourteen items
    grid.MoveWindow(10, 10, 400, total);
    Settle();
    EXPECT_TRUE(grid.IsScrollBarVisible()) << "rows exactly as high as the grid";
    // One pixel is the whole difference: rows that exactly fill the grid still show the bar, and a
    // single spare pixel below them removes it.
    grid.MoveWindow(10, 10, 400, total + 1);
    Settle();
    EXPECT_FALSE(grid.IsScrollBarVisible());
    // A page is five rows and the content sixteen, so the largest offset is 16h - 5h = 11h.
    const int page = 5 * h, max = total - page;
    grid.MoveWindow(10, 10, 400, page);
    Settle();
    ASSERT_TRUE(grid.IsScrollBarVisible());
    CWnd* bar = grid.GetDlgItem(1000);
    ASSERT_NE(bar, nullptr);
    // The steps build on each other, each starting where the last one ended: h, then h + 5h = 6h,
    // then the end at 11h, where a further line or a thumb position past the end changes nothing.
    // Page up gives 11h - 5h = 6h. Adding or moving a row changes the offsets expected after it.
    const struct {
        UINT code;
        UINT pos;
        int offset;
    } steps[] = {{SB_LINEDOWN, 0, h},
                 {SB_PAGEDOWN, 0, h + page},
                 {SB_BOTTOM, 0, max},
                 {SB_LINEDOWN, 0, max},
                 {SB_THUMBTRACK, static_cast<UINT>(max + 50), max}, // already at the end
                 {SB_PAGEUP, 0, max - page},
                 {SB_TOP, 0, 0},
                 {SB_LINEUP, 0, 0},
                 {SB_THUMBPOSITION, static_cast<UINT>(2 * h), 2 * h},
                 {SB_ENDSCROLL, 0, 2 * h}};
    for (const auto& step : steps) {
        grid.OnVScroll(step.code, step.pos, bar);
        EXPECT_EQ(grid.GetScrollOffset(), step.offset) << "code " << step.code;
    }
    // Without the grid's own bar as the sender the message is ignored, so the offset stays at the
    // 2h of the last step.
    grid.OnVScroll(SB_TOP, 0, nullptr); // not from the grid's own bar
    EXPECT_EQ(grid.GetScrollOffset(), 2 * h);
}

TEST_F(PropertyGridTest, PaintShowsFocusSwatchAndBoldModifiedUntilValidated) {
    grid.SetBoldModified(true);
    grid.SetFocusColor(RGB(0, 0, 200));
    // The new value differs from the one last validated, and that difference makes the item count
    // as modified and be drawn in bold.
    ASSERT_TRUE(grid.SetItemValue(name, std::string("Changed")));
    Click(grid, NameCell(age));
    Settle();
    QImage shown = Shown(grid);
    SaveSnapshot(shown, "propertygrid");
    const CRect swatchRow = Item(colour).m_rcValue;
    // The swatch sits at the left end of the value cell, so a 30 pixel strip there has to contain
    // the item's own colour.
    EXPECT_GT(CountColour(shown, QRect(swatchRow.left, swatchRow.top, 30, swatchRow.Height()), qRgb(255, 128, 0)), 20);
    const CRect focusName = Item(age).m_rcName;
    EXPECT_GT(CountColour(shown, QRect(focusName.left + 14, focusName.top, 20, focusName.Height()), qRgb(0, 0, 200)),
              100);
    // The modified value is drawn in bold: more dark pixels than the same text after validation.
    const CRect nameValue = Item(name).m_rcValue;
    const QRect area(nameValue.left, nameValue.top, nameValue.Width(), nameValue.Height());
    // Has to be measured before ValidateChanges. Both counts use the same text and the same
    // rectangle, so only the weight of the font can make them differ.
    const int boldInk = CountNear(shown, area, qRgb(0, 0, 0), 200);
    grid.ValidateChanges();
    grid.Invalidate();
    Settle();
    EXPECT_GT(boldInk, CountNear(Shown(grid), area, qRgb(0, 0, 0), 200));
}

TEST_F(PropertyGridTest, EmptyGridShowsTheEmptyTextCentred) {
    grid.ResetContents();
    grid.SetEmptyString("Nothing to show");
    grid.Invalidate();
    Settle();
    const QImage shown = Shown(grid);
    const int w = shown.width();
    // Dark pixels in the middle half near the top, and none below 40, show one centred line and no
    // leftovers from the items that were removed.
    EXPECT_GT(CountNear(shown, QRect(w / 4, 10, w / 2, 20), qRgb(0, 0, 0), 200), 20);
    EXPECT_EQ(CountNear(shown, QRect(0, 40, w, shown.height() - 40), qRgb(0, 0, 0), 200), 0);
}

TEST(DynDialog, ControlsGrowTheDialogAndExchangeTheirValues) {
    EnsureApplication();
    CDynDialogEx dlg;
    dlg.SetWindowTitle("Dynamic");
    std::string text = "before";
    int check = 1;
    COleDateTime when(1890, 7, 8, 9, 10, 11);
    const CRect editRect(7, 7, 100, 20);
    // The dialog gets the address of the variable: it fills the control from it on opening and
    // writes back on OK. The variable therefore has to live until DoModal returns.
    const UINT editId = dlg.AddDlgControl("EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, &editRect, &text);
    const UINT checkId =
        dlg.AddDlgControl(BUTTON, "Check", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, nullptr, &check);
    dlg.AddDlgControl("SysDateTimePick32", "", WS_CHILD | WS_VISIBLE, 0, nullptr, &when);
    COleDateTime day(1975, 1, 2, 3, 4, 5);
    const CRect calendarRect(7, 60, 150, 160);
    const UINT calendarId =
        dlg.AddDlgControl("SysMonthCal32", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, &calendarRect, &day);
    EXPECT_GE(editId, 1024u);
    EXPECT_EQ(checkId, editId + 1);
    // The picker without a rectangle starts at 10 and is 260 wide, so its right edge is 270. The
    // calendar reaches down to 160. The dialog adds 5 to each, which gives 275 by 165.
    EXPECT_EQ(dlg.GetDlgRect(), CRect(0, 0, 275, 165)); // a class-name control without a rectangle is 260 wide
    EXPECT_EQ(CDynDialogItemEx::GetClassTypeByName("SysMonthCal32"), MONTHCALENDER);
    // A plain edit has no type of its own in the class table and gets the general one, while the
    // common controls are told apart by name.
    EXPECT_EQ(CDynDialogItemEx::GetClassTypeByName("edit"), AUTOID);
    CScopedDialogAnswerer answer([&](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(static_cast<int>(editId)), "before");
        EXPECT_EQ(d.IsDlgButtonChecked(static_cast<int>(checkId)), 1u);
        d.SetDlgItemText(static_cast<int>(editId), "after");
        d.CheckDlgButton(static_cast<int>(checkId), 0);
        auto* calendar = dynamic_cast<CMonthCalCtrl*>(d.GetDlgItem(static_cast<int>(calendarId)));
        ASSERT_NE(calendar, nullptr);
        EXPECT_EQ(calendar->GetCurSel(), COleDateTime(1975, 1, 2, 0, 0, 0));
        calendar->PickDay(COleDateTime(1899, 2, 28, 0, 0, 0));
        d.ClickButton(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(text, "after");
    EXPECT_EQ(check, 0);
    // The handler never touches this picker, so the check is that a date before 1900 survives the
    // way into the control and back, down to the second.
    EXPECT_EQ(when, COleDateTime(1890, 7, 8, 9, 10, 11));
    EXPECT_EQ(day, COleDateTime(1899, 2, 28, 3, 4, 5)); // the picked day at the value's time
    EXPECT_EQ(dlg.GetNumberOfConrols(), 6);             // with the OK and Cancel buttons
}

TEST(DynDialog, EveryControlClassOfTheTableIsMadeWithItsKindOfWindow) {
    EnsureApplication();
    struct SCase {
        const char* className;
        DLGITEMTEMPLATECONTROLS type;
        const char* qtClass; // what a person meets
    };
    // The position in this table matters: ids is filled in the same order, and the checks below
    // pick controls by index, 0 for the hot key, 3 for the animation, 4 for the rich edit and 5
    // for the address. Insert new rows at the end or adjust those numbers.
    const SCase cases[] = {
        {"msctls_hotkey32", HOTKEY, "QKeySequenceEdit"},
        {"SysTreeView32", TREECTRL, "QTreeWidget"},
        {"SysTabControl32", TABCTRL, "QTabBar"},
        {"SysAnimate32", ANIMATE, "QLabel"},
        {"RICHEDIT", RICHEDIT, "QTextEdit"},
        {"SysIPAddress32", IPADRESS, "QLineEdit"},
        {"ComboBoxEx32", COMBOBOXEX, "QComboBox"},
    };
    CDynDialogEx dlg;
    std::vector<UINT> ids;
    for (const SCase& c : cases) {
        EXPECT_EQ(CDynDialogItemEx::GetClassTypeByName(c.className), c.type) << c.className;
        ids.push_back(dlg.AddDlgControl(c.className, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0));
    }
    // Catches the message box that a control class which can't be created would raise. The count
    // of 0 at the end proves that each one was made.
    CScopedAnswerer boxes([](const std::string&, const std::string&, unsigned) { return IDOK; });
    CScopedDialogAnswerer answer([&](CDialog& d) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].className);
            CWnd* control = d.GetDlgItem(static_cast<int>(ids[i]));
            ASSERT_NE(control, nullptr);
            ASSERT_NE(control->Widget(), nullptr);
            EXPECT_TRUE(control->Widget()->inherits(cases[i].qtClass)) << control->Widget()->metaObject()->className();
            EXPECT_TRUE(control->IsWindowVisible());
            EXPECT_GT(control->GetClientRect().Width(), 100) << "placed at its rectangle";
        }
        // The controls work as their kinds do: a key with modifiers, an address, a text, a tree item.
        auto* hotKey = dynamic_cast<CHotKeyCtrl*>(d.GetDlgItem(static_cast<int>(ids[0])));
        ASSERT_NE(hotKey, nullptr);
        hotKey->SetHotKey(0x74, HOTKEYF_CONTROL | HOTKEYF_SHIFT); // F5
        WORD key = 0, modifiers = 0;
        hotKey->GetHotKey(key, modifiers);
        EXPECT_EQ(key, 0x74);
        EXPECT_EQ(modifiers, HOTKEYF_CONTROL | HOTKEYF_SHIFT);
        auto* address = dynamic_cast<CIPAddressCtrl*>(d.GetDlgItem(static_cast<int>(ids[5])));
        ASSERT_NE(address, nullptr);
        EXPECT_TRUE(address->IsBlank());
        address->SetAddress(0xC0A80A01);
        DWORD value = 0;
        // The result is the number of address fields that are filled in, while the address itself
        // comes back through the reference.
        EXPECT_EQ(address->GetAddress(value), 4);
        EXPECT_EQ(value, 0xC0A80A01u);
        auto* rich = dynamic_cast<CRichEditCtrl*>(d.GetDlgItem(static_cast<int>(ids[4])));
        ASSERT_NE(rich, nullptr);
        rich->SetWindowText("two\nlines");
        EXPECT_EQ(rich->GetWindowText(), "two\nlines");
        auto* animation = dynamic_cast<CAnimateCtrl*>(d.GetDlgItem(static_cast<int>(ids[3])));
        ASSERT_NE(animation, nullptr);
        // A file that does not exist makes Open report failure, and with nothing loaded Play has
        // to report failure too.
        EXPECT_FALSE(animation->Open("/nonexistent/clip.gif"));
        EXPECT_FALSE(animation->Play());
        d.ClickButton(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(boxes.Calls(), 0) << boxes.LastText();
}

TEST(DynDialog, UnknownClassIsRefusedWithAMessage) {
    EnsureApplication();
    CDynDialogEx dlg;
    // Adding the control raises no message. The class name is only tried when the dialog creates
    // its controls, so the message appears during DoModal, and the dialog still opens and can be
    // cancelled.
    dlg.AddDlgControl("Some.ActiveX.1", "", WS_CHILD | WS_VISIBLE, 0);
    CScopedAnswerer boxes([](const std::string&, const std::string&, unsigned) { return IDOK; });
    CScopedDialogAnswerer answer(PressButton(IDCANCEL));
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(boxes.LastText(), "Failed to create DlgItem.");
}

// Records the order in which a control's command reaches the parent and the dialog itself.
class CCommandDialog : public CDynDialogEx {
public:
    // The command handler keeps a reference to the vector, so the vector has to outlive the
    // dialog. The test declares it first for this reason.
    CCommandDialog(CWnd* parent, std::vector<std::string>& order) : CDynDialogEx(parent) {
        MapCommand(2000, [&order] { order.push_back("dialog"); });
    }
};

TEST(DynDialog, CommandsReachTheParentFirstAndAPixelHeightFontGivesItsPointSize) {
    EnsureApplication();
    std::vector<std::string> order;
    CRecordingParent parent;
    ASSERT_TRUE(parent.Create("", WS_VISIBLE, CRect(100, 100, 300, 300), nullptr));
    parent.onNotify = [&order](UINT id, UINT) {
        if (id == 2000)
            order.push_back("parent");
    };
    CCommandDialog dlg(&parent, order);
    // The grid's font: 8.5 points as a pixel height, which must not be taken for a point size.
    LOGFONT lf{};
    // At 96 pixels per inch, 11 pixels are 11 * 72 / 96 = 8.25 points, and the dialog reports 8.
    // Reading the height as points would give 11.
    lf.lfHeight = -11;
    SetFaceName(lf, "Tahoma");
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    dlg.SetFont(&font);
    const CRect apply(10, 30, 60, 44);
    dlg.AddDlgControl(BUTTON, "Apply", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, nullptr); // the default row 10
    dlg.AddDlgControl(BUTTON, "Go", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, &apply, nullptr, 2000);
    CScopedDialogAnswerer answer([&](CDialog& d) {
        EXPECT_EQ(d.GetDialogFontPoints(), 8);
        // This command leaves the dialog open, so a separate click on the cancel button has to end
        // it.
        d.ClickButton(2000);
        d.ClickButton(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(order, (std::vector<std::string>{"parent", "dialog"}));
    // The system buttons sit 6 units below the next default row (10 + 2 x 12): "OK", then the cancel button.
    ASSERT_EQ(dlg.Items().size(), 4u);
    // The default row has moved from 10 to 10 + 2 * 12 = 34 after two controls, and 6 more gives
    // the top of 40. The button is 50 wide and 14 high.
    EXPECT_EQ(dlg.Items()[2]->GetRect(), CRect(10, 40, 60, 54));
    EXPECT_EQ(dlg.Items()[2]->GetCaption(), "OK");
    EXPECT_EQ(dlg.Items()[3]->GetControlID(), static_cast<UINT>(IDCANCEL));
    EXPECT_EQ(dlg.Items()[3]->GetCaption(), "Annuleren");
    EXPECT_EQ(dlg.GetDlgRect(), CRect(0, 0, 125, 59)); // 5 beyond the widest and the lowest control
}

TEST(DynDialog, ListDialogShowsTheDoubleClickedEntryAndClosesWithOk) {
    EnsureApplication();
    CListDynDialogEx dlg;
    CScopedAnswerer boxes([](const std::string&, const std::string&, unsigned) { return IDOK; });
    // The handler presses no button: the double click on the entry is what closes the dialog, and
    // DoModal then returns IDOK.
    CScopedDialogAnswerer answer([&](CDialog&) {
        CListBox& list = dlg.ListBox();
        ASSERT_EQ(list.GetCount(), 2);
        list.SetCurSel(1);
        auto* view = qobject_cast<QListWidget*>(list.Widget());
        ASSERT_NE(view, nullptr);
        const QPointF at = view->visualItemRect(view->item(1)).center();
        // The sequence Qt delivers for a real double click: press, release, double click, release.
        // On a release the button is named as the cause but no longer counted as held, which is
        // why the two button arguments differ.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            const bool down = type != QEvent::MouseButtonRelease;
            QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                              down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &event);
        }
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(boxes.LastText(), "Second String");
    EXPECT_EQ(dlg.GetNumberOfConrols(), 1); // no OK and Cancel of its own
}

TEST(OleDateTime, DaysCountFromTheEpochBothWays) {
    // Days count from 30 December 1899, so 1 January 1900 is 2.0. Before that point the sign
    // belongs to the day only and the time still adds to the size: 06:00 on 29 December is -1.25,
    // not -0.75. Noon on 1 January 2000 is 36526.5.
    const struct {
        int y, m, d, h, mi, s;
        double days;
    } cases[] = {{1899, 12, 30, 0, 0, 0, 0.0},
                 {1900, 1, 1, 0, 0, 0, 2.0},
                 {1899, 12, 29, 6, 0, 0, -1.25},
                 {2000, 1, 1, 12, 0, 0, 36526.5},
                 {1800, 3, 1, 0, 0, 0, -36463.0}};
    for (const auto& c : cases) {
        const COleDateTime t(c.y, c.m, c.d, c.h, c.mi, c.s);
        EXPECT_DOUBLE_EQ(t.Days(), c.days) << c.y;
        // Turns the number back into a date and compares the texts, which checks the reverse
        // conversion too, also for the negative counts.
        EXPECT_EQ(COleDateTime(t.Days()).Format(), t.Format());
        EXPECT_EQ(t.GetYear(), c.y);
        EXPECT_EQ(t.GetHour(), c.h);
    }
    COleDateTime bad;
    // 2023 is not a leap year, so the 29th of February is refused and the object is marked invalid
    // instead of rolling over to 1 March.
    EXPECT_FALSE(bad.SetDateTime(2023, 2, 29, 0, 0, 0));
    EXPECT_EQ(bad.GetStatus(), COleDateTime::invalid);
}

} // namespace
