// What dialogs get from the window layer beyond plain controls: radio-button groups by WS_GROUP, the radio and
// combo-text exchange, range checks of real numbers, registered message numbers and static texts that wrap.

#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <thread>
#include <vector>

using namespace Velt::Platform;

namespace {

constexpr int kFirstA = 10;
constexpr int kFirstB = 20;
constexpr int kList = 30;
constexpr int kCombo = 31;
constexpr int kLength = 40;

// Two groups of radio buttons side by side (a check box inside the first group), a drop-down list, an editable
// combo and an edit bound to a length in [1, 50].
class CGroupsDialog : public CDialog {
public:
    int first = 1;
    int second = 0;
    std::string window = "12";
    std::string freeText = "custom";
    double length = 2.5;

    CGroupsDialog() : CDialog(100u, nullptr) {
        SetDialogSize(200, 120);
        SetDialogCaption("Groups");
    }

    std::array<CButton, 3> a;
    std::array<CButton, 2> b;
    CButton check, ok;
    CComboBox list, combo;
    CEdit edit;

protected:
    void BuildDialog() override {
        CreateControl(a[0], "A0", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 7, 7, 60, 10, kFirstA);
        CreateControl(a[1], "A1", BS_AUTORADIOBUTTON, 7, 19, 60, 10, kFirstA + 1);
        CreateControl(check, "Check", BS_AUTOCHECKBOX, 7, 31, 60, 10, 13);
        CreateControl(a[2], "A2", BS_AUTORADIOBUTTON, 7, 43, 60, 10, kFirstA + 2);
        CreateControl(b[0], "B0", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 80, 7, 60, 10, kFirstB);
        CreateControl(b[1], "B1", BS_AUTORADIOBUTTON, 80, 19, 60, 10, kFirstB + 1);
        CreateControl(list, "", CBS_DROPDOWNLIST | WS_GROUP | WS_TABSTOP, 7, 60, 40, 60, kList);
        CreateControl(combo, "", CBS_DROPDOWN | WS_TABSTOP, 60, 60, 40, 60, kCombo);
        CreateControl(edit, "", WS_BORDER | WS_TABSTOP, 110, 60, 40, 14, kLength);
        CreateControl(ok, "OK", BS_DEFPUSHBUTTON | WS_GROUP, 140, 100, 50, 14, IDOK);
    }
    bool OnInitDialog() override {
        for (CComboBox* box : {&list, &combo})
            if (box->GetCount() == 0)
                for (const char* item : {"4", "8", "12", "16"})
                    box->AddString(item);
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Radio(dx, kFirstA, first);
        DDX_Radio(dx, kFirstB, second);
        DDX_CBString(dx, kList, window);
        DDX_CBString(dx, kCombo, freeText);
        DDX_Text(dx, kLength, length);
        DDV_MinMaxDouble(dx, length, 1.0, 50.0);
    }
};

std::vector<int> Checks(const CGroupsDialog& dialog) {
    std::vector<int> checks;
    for (const CButton& radio : dialog.a)
        checks.push_back(radio.GetCheck());
    for (const CButton& radio : dialog.b)
        checks.push_back(radio.GetCheck());
    return checks;
}

void PressKey(CWnd& control, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(control.Widget(), &press);
}

class DialogControlsTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }

    CScopedAnswerer boxes{[this](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return IDOK;
    }};
    std::vector<std::string> messages;
};

} // namespace

TEST_F(DialogControlsTest, TwoRadioGroupsOnOneDialogStayIndependent) {
    CGroupsDialog dialog;
    // Shown twice: the second time the controls are made again and must group as the first time.
    for (int round = 0; round < 2; ++round) {
        CScopedDialogAnswerer answer([&](CDialog&) {
            EXPECT_EQ(Checks(dialog), (std::vector<int>{0, 1, 0, 1, 0})) << round;
            dialog.b[1].Click();
            EXPECT_EQ(Checks(dialog), (std::vector<int>{0, 1, 0, 0, 1})) << "B leaves A alone";
            dialog.a[2].Click(); // past the check box: still group A
            EXPECT_EQ(Checks(dialog), (std::vector<int>{0, 0, 1, 0, 1})) << "A leaves B alone";
            dialog.a[2].Click(); // a click never unchecks an automatic radio button
            EXPECT_EQ(dialog.a[2].GetCheck(), BST_CHECKED);
            dialog.check.Click();
            EXPECT_EQ(dialog.a[2].GetCheck(), BST_CHECKED) << "the check box is no radio button";
            // Calls change one button only, and may leave a group with none checked.
            dialog.a[2].SetCheck(BST_UNCHECKED);
            dialog.b[0].SetCheck(BST_CHECKED);
            EXPECT_EQ(Checks(dialog), (std::vector<int>{0, 0, 0, 1, 1}));
            dialog.b[1].SetCheck(BST_UNCHECKED);
            dialog.a[0].Click();
            // The arrow keys stay in the group and go round its end.
            PressKey(dialog.a[0], Qt::Key_Up);
            EXPECT_EQ(Checks(dialog), (std::vector<int>{0, 0, 1, 1, 0}));
            PressKey(dialog.a[2], Qt::Key_Down);
            EXPECT_EQ(Checks(dialog), (std::vector<int>{1, 0, 0, 1, 0}));
            dialog.ClickButton(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.first, 0);
        EXPECT_EQ(dialog.second, 0);
        dialog.first = 1;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(DialogControlsTest, RadioGroupsWithoutAnOpeningControlStartAtTheFirstControl) {
    CDialog dialog(101u, nullptr);
    dialog.SetDialogSize(100, 60);
    ASSERT_TRUE(dialog.Create());
    std::array<CButton, 4> radios;
    const DWORD styles[] = {BS_AUTORADIOBUTTON, BS_AUTORADIOBUTTON, BS_AUTORADIOBUTTON | WS_GROUP, BS_AUTORADIOBUTTON};
    for (std::size_t i = 0; i < radios.size(); ++i)
        dialog.CreateControl(radios[i], "R", styles[i], 7, 7 + 10 * static_cast<int>(i), 50, 10,
                             static_cast<UINT>(50 + i));
    EXPECT_EQ(RadioGroupOf(radios[1]), (std::vector<CButton*>{&radios[0], &radios[1]}));
    EXPECT_EQ(RadioGroupOf(radios[3]), (std::vector<CButton*>{&radios[2], &radios[3]}));
    radios[3].Click();
    radios[0].Click();
    radios[1].Click();
    EXPECT_EQ(radios[0].GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(radios[1].GetCheck(), BST_CHECKED);
    EXPECT_EQ(radios[3].GetCheck(), BST_CHECKED);
}

TEST_F(DialogControlsTest, RadiosADialogPutsIntoItsOwnButtonGroupFollowThatGroup) {
    CDialog dialog(103u, nullptr);
    dialog.SetDialogSize(100, 60);
    ASSERT_TRUE(dialog.Create());
    std::array<CButton, 3> radios;
    for (std::size_t i = 0; i < radios.size(); ++i)
        dialog.CreateControl(radios[i], "R", BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0), 7,
                             7 + 10 * static_cast<int>(i), 50, 10, static_cast<UINT>(60 + i));
    // The first two in a group of the dialog's own, across the WS_GROUP group.
    auto* own = new QButtonGroup(dialog.Widget());
    own->addButton(qobject_cast<QAbstractButton*>(radios[0].Widget()));
    own->addButton(qobject_cast<QAbstractButton*>(radios[1].Widget()));
    radios[0].Click();
    radios[1].Click();
    EXPECT_EQ(radios[0].GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(radios[1].GetCheck(), BST_CHECKED);
    radios[2].Click(); // clears radio 1 as a member of the WS_GROUP group
    EXPECT_EQ(radios[1].GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(radios[2].GetCheck(), BST_CHECKED);
    radios[0].Click(); // the own group must not bring back the button the call cleared
    EXPECT_EQ(radios[0].GetCheck(), BST_CHECKED);
    EXPECT_EQ(radios[1].GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(radios[2].GetCheck(), BST_UNCHECKED);
}

TEST_F(DialogControlsTest, RadioAndComboTextRoundTrip) {
    struct Case {
        int first;
        int second;
        std::string window;   // written to the drop-down list
        std::string expected; // read back from it
        std::string freeText;
    };
    const Case cases[] = {
        {0, 1, "4", "4", "8"},
        {2, 0, "16", "16", "text not in the list"},
        {-1, -1, "1", "12", ""},           // none checked; a prefix selects the first item that starts with it
        {1, 0, "6", "", "6"},              // not in the list: no selection, not the previous one
        {1, 1, "12", "12", "16 and more"}, // the edit text of a combo is kept as typed
    };
    CGroupsDialog dialog;
    ASSERT_TRUE(dialog.Create());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        dialog.first = c.first;
        dialog.second = c.second;
        dialog.window = c.window;
        dialog.freeText = c.freeText;
        ASSERT_TRUE(dialog.UpdateData(FALSE));
        EXPECT_EQ(dialog.list.GetCurSel() == CB_ERR, c.expected.empty());
        dialog.first = dialog.second = 7;
        dialog.window = dialog.freeText = "stale";
        ASSERT_TRUE(dialog.UpdateData(TRUE));
        EXPECT_EQ(dialog.first, c.first);
        EXPECT_EQ(dialog.second, c.second);
        EXPECT_EQ(dialog.window, c.expected);
        EXPECT_EQ(dialog.freeText, c.freeText);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(DialogControlsTest, RealRangeChecksFailTheExchangeWithTheRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        bool passes;
    };
    const Case cases[] = {{1.0, true},  {50.0, true}, {0.999, false}, {50.001, false},
                          {nan, false}, {inf, false}, {-inf, false}};
    CGroupsDialog dialog;
    ASSERT_TRUE(dialog.Create());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CDataExchange save(&dialog, true);
        EXPECT_EQ(!c.passes, [&] {
            try {
                DDV_MinMaxDouble(&save, c.value, 1.0, 50.0);
                return false;
            } catch (const CUserException& e) {
                EXPECT_STREQ(e.what(), "Please enter a number between 1 and 50.");
                return true;
            }
        }());
        EXPECT_EQ(!c.passes, [&] {
            try {
                DDV_MinMaxFloat(&save, static_cast<float>(c.value), 1.0f, 50.0f);
                return false;
            } catch (const CUserException&) {
                return true;
            }
        }());
        // Filling the controls never checks.
        CDataExchange load(&dialog, false);
        EXPECT_NO_THROW(DDV_MinMaxDouble(&load, c.value, 1.0, 50.0));
        EXPECT_NO_THROW(DDV_MinMaxFloat(&load, static_cast<float>(c.value), 1.0f, 50.0f));
    }
    CDataExchange save(&dialog, true);
    try {
        DDV_MinMaxFloat(&save, 0.1f, 0.25f, 2.5f);
        ADD_FAILURE() << "0.1 passed [0.25, 2.5]";
    } catch (const CUserException& e) {
        EXPECT_STREQ(e.what(), "Please enter a number between 0.25 and 2.5.");
    }

    // Through the dialog: the user is told why and the member keeps its value.
    ASSERT_TRUE(dialog.UpdateData(FALSE));
    for (const char* text : {"nan", "inf", "0.5", "51"}) {
        dialog.edit.SetWindowText(text);
        dialog.length = 2.5;
        EXPECT_FALSE(dialog.UpdateData(TRUE)) << text;
    }
    EXPECT_EQ(messages, std::vector<std::string>(4, "Please enter a number between 1 and 50."));
    dialog.edit.SetWindowText("49.5");
    EXPECT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_DOUBLE_EQ(dialog.length, 49.5);
}

TEST_F(DialogControlsTest, RegisteredMessagesKeepOneNumberPerName) {
    const UINT first = RegisterWindowMessage("DialogControlsTest.First");
    const UINT second = RegisterWindowMessage("DialogControlsTest.Second");
    EXPECT_GE(first, kFirstRegisteredMessage);
    EXPECT_LE(first, kLastRegisteredMessage);
    EXPECT_GE(second, kFirstRegisteredMessage);
    EXPECT_NE(first, second);
    EXPECT_EQ(RegisterWindowMessage("DialogControlsTest.First"), first);
    EXPECT_EQ(RegisterWindowMessage("dialogcontrolstest.FIRST"), first) << "names are compared without case";
    EXPECT_EQ(RegisterWindowMessage(""), 0u);

    // Threads registering the same new names at once agree on each number.
    std::vector<std::vector<UINT>> seen(4);
    std::vector<std::thread> threads;
    for (auto& numbers : seen)
        threads.emplace_back([&numbers] {
            for (int i = 0; i < 50; ++i)
                numbers.push_back(RegisterWindowMessage("DialogControlsTest.Concurrent" + std::to_string(i)));
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& numbers : seen)
        EXPECT_EQ(numbers, seen.front());
    EXPECT_EQ(std::set<UINT>(seen.front().begin(), seen.front().end()).size(), 50u);
}

TEST_F(DialogControlsTest, StaticTextsWrapOnceTheirFrameHoldsTwoLines) {
    CDialog dialog(102u, nullptr);
    dialog.SetDialogSize(120, 80);
    ASSERT_TRUE(dialog.Create());
    dialog.ShowWindow(SW_SHOW);
    const std::string longText = "Supra Ventricular Threshold of the whole recording:";
    CStatic twoLines, oneLine, centred, growing;
    dialog.CreateControl(twoLines, longText, SS_LEFT, 7, 7, 56, 17, IDC_STATIC);
    dialog.CreateControl(oneLine, longText, SS_LEFT, 7, 30, 56, 9, IDC_STATIC);
    dialog.CreateControl(centred, longText, SS_LEFT | SS_CENTERIMAGE, 7, 42, 56, 17, IDC_STATIC);
    dialog.CreateControl(growing, longText, SS_LEFT, 7, 62, 56, 9, IDC_STATIC);
    auto label = [](CStatic& text) { return qobject_cast<QLabel*>(text.Widget()); };
    const int lineHeight = label(twoLines)->fontMetrics().height();

    EXPECT_TRUE(label(twoLines)->wordWrap());
    // The text needs more than one line at the frame's width (its rendered height grows).
    EXPECT_GT(label(twoLines)->heightForWidth(twoLines.GetClientRect().Width()), lineHeight);
    EXPECT_FALSE(label(oneLine)->wordWrap());
    EXPECT_FALSE(label(centred)->wordWrap());

    const CRect taller = dialog.DialogRect(7, 62, 56, 24);
    growing.MoveWindow(&taller);
    EXPECT_TRUE(label(growing)->wordWrap());
    EXPECT_EQ(growing.GetWindowText(), longText);
}
