/*
 * Checks a report list whose cells can hold combo boxes, once through calls from code and once
 * through events as a user causes them. Calls from code change text and selection quietly, while a
 * choice in the combo sets the cell text and sends the parent a message with row and column. The
 * parent window records these messages, so a test can compare both their number and their order.
 * To act as the user, a test reaches through the list's tree widget to the combo box in a cell.
 */
#include "graphics/controls/XListCtrl.h"

#include "tests/graphics/controls/ControlTestSupport.h"

#include <QComboBox>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace Velt::Platform;
using namespace Velt::Graphics;
using namespace Velt::TestSupport;

namespace {

// Records the combo selections the list reports: (row, column).
class CSelectionParent : public CRecordingParent {
public:
    std::vector<std::pair<int, int>> selections;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == CXListCtrl::ComboSelectionMessage())
            selections.emplace_back(static_cast<int>(wParam), static_cast<int>(lParam));
        // The message goes on to the base class after it is noted, so the base still sees every
        // message.
        return CRecordingParent::WindowProc(message, wParam, lParam);
    }
};

class XListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(parent.Create("", WS_VISIBLE, CRect(100, 100, 500, 400), nullptr));
        ASSERT_TRUE(
            list.Create("", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 380, 280), &parent, 511));
        list.InsertColumn(0, "Measure", LVCFMT_CENTER, 100);
        list.InsertColumn(1, "Lead", LVCFMT_CENTER, 100);
        for (int row = 0; row < 3; ++row)
            list.InsertItem(row, "row " + std::to_string(row));
        Settle();
    }
    // Gives null when the cell holds no combo box. The row has to exist already.
    QComboBox* Combo(int row, int column) {
        auto* tree = qobject_cast<QTreeWidget*>(list.Widget());
        return qobject_cast<QComboBox*>(tree->itemWidget(tree->topLevelItem(row), column));
    }

    CSelectionParent parent;
    CXListCtrl list;
};

TEST_F(XListCtrlTest, ComboCellsShowTheirSelectionAndRefuseWhatIsOutOfRange) {
    CXListCtrl::StringList leads{"V1", "II", "I"};
    EXPECT_EQ(list.InsertItem(-1, "x"), -1);
    // There are rows 0 to 2 and columns 0 to 1, so row 3 and column 2 are the first ones outside.
    // A combo without a list of entries is refused as well.
    EXPECT_FALSE(list.SetComboBox(3, 0, TRUE, &leads, 30, 0));
    EXPECT_FALSE(list.SetComboBox(0, 2, TRUE, &leads, 30, 0));
    EXPECT_FALSE(list.SetComboBox(0, 1, TRUE, nullptr, 30, 0));
    EXPECT_FALSE(list.SetItemText(0, 5, "x"));
    EXPECT_FALSE(list.HasComboBox(0, 1));

    // A selection outside the list is the first entry; sorting sorts the caller's list.
    ASSERT_TRUE(list.SetComboBox(0, 1, TRUE, &leads, 30, 7));
    EXPECT_EQ(list.GetItemText(0, 1), "V1");
    ASSERT_TRUE(list.SetComboBox(1, 1, TRUE, &leads, 30, 1, TRUE));
    EXPECT_EQ(leads, (CXListCtrl::StringList{"I", "II", "V1"}));
    EXPECT_EQ(list.GetItemText(1, 1), "II");
    // The cell refers to the caller's own list and not to a copy, so the sorting above is visible
    // in leads.
    EXPECT_EQ(list.GetComboList(1, 1), &leads);
    EXPECT_TRUE(parent.selections.empty()) << "setting a combo is not the user's choice";
    // Text set on a combo cell moves its selection along, to nothing for a text it does not offer.
    ASSERT_TRUE(list.SetItemText(1, 1, "V1"));
    // V1 is the last entry of the sorted list, hence 2.
    EXPECT_EQ(list.GetComboSelection(1, 1), 2);
    ASSERT_TRUE(list.SetItemText(1, 1, "aVR"));
    EXPECT_EQ(list.GetComboSelection(1, 1), -1);
    EXPECT_EQ(list.GetItemText(1, 1), "aVR");
    EXPECT_TRUE(parent.selections.empty());

    // Turned off, the cell keeps its text as plain text.
    ASSERT_TRUE(list.SetComboBox(0, 1, FALSE, &leads, 30, 0));
    EXPECT_FALSE(list.HasComboBox(0, 1));
    EXPECT_EQ(list.GetComboSelection(0, 1), -1);
    EXPECT_EQ(list.GetItemText(0, 1), "V1");
    // The first call fails because the cell no longer has a combo, the second because entry 3 is
    // past the last index, 2.
    EXPECT_FALSE(list.ChooseComboEntry(0, 1, 0));
    EXPECT_FALSE(list.ChooseComboEntry(1, 1, 3));
}

TEST_F(XListCtrlTest, UserChoiceSetsTheTextSelectsTheRowAndTellsTheParent) {
    CXListCtrl::StringList leads{"I", "II", "V1"};
    for (int row = 0; row < 3; ++row)
        ASSERT_TRUE(list.SetComboBox(row, 1, TRUE, &leads, 30, 0));
    Settle();
    // Setting up combos selects no row, so the selection found later comes from the press.
    EXPECT_EQ(list.GetSelectedItem(), -1);
    // Pressing the combo of the last row selects that row; a key picks the next entry.
    QComboBox* combo = Combo(2, 1);
    ASSERT_NE(combo, nullptr);
    // The event goes straight to the combo box and not to the list, so the list has to notice a
    // press on a widget inside its cell to select the row.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(combo, &press);
    // The press may open the drop-down list. It is closed again so that the Down key changes the
    // combo's own entry at once.
    if (combo->view()->isVisible())
        combo->hidePopup();
    EXPECT_EQ(list.GetSelectedItem(), 2);
    SendKey(combo, QEvent::KeyPress, Qt::Key_Down);
    EXPECT_EQ(list.GetItemText(2, 1), "II");
    EXPECT_EQ(list.GetComboSelection(2, 1), 1);
    // After a row above it goes, the combo reports its new row.
    list.DeleteItem(0);
    SendKey(combo, QEvent::KeyPress, Qt::Key_Down);
    EXPECT_EQ(list.GetItemText(1, 1), "V1");
    // Both messages come from the same combo box: it was in row 2 for the first and, with row 0
    // deleted, in row 1 for the second.
    EXPECT_EQ(parent.selections, (std::vector<std::pair<int, int>>{{2, 1}, {1, 1}}));

    list.SetHeaderTextColor(RGB(0, 0, 255));
    auto* tree = qobject_cast<QTreeWidget*>(list.Widget());
    EXPECT_EQ(tree->headerItem()->foreground(1).color(), QColor(0, 0, 255));
}

} // namespace
