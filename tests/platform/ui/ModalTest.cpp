/*
 * Checks how dialogs, message boxes and popup menus behave when a scoped answerer stands in for
 * the user. A test installs the answerer first and then makes the modal call; the call hands the
 * open dialog, box or menu to the callback, which clicks a button or picks an item, and the
 * outcome comes back as the return value. Answerers act for the scope they live in, so their place
 * in a block decides which calls they serve. A modal call with no answerer, or a dialog its
 * answerer leaves open, ends in CModalWithoutAnswererError rather than waiting.
 */
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/ModalDepth.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Velt::Platform;

namespace {

// A small dialog: an edit bound to a string, a check box and OK/Cancel.
class CNameDialog : public CDialog {
public:
    std::string name = "abc";
    int remember = 0;
    int applied = 0;

    CNameDialog() : CDialog(100u, nullptr) {
        SetDialogSize(180, 60);
        SetDialogCaption("Name");
        MapCommand(300, [this] { ++applied; });
    }

protected:
    void BuildDialog() override {
        // The last argument is the control id, which must match the ids used in DoDataExchange and
        // in the tests: 200 for the edit, 201 for the check box.
        CreateControl(m_Edit, "", WS_BORDER | ES_AUTOHSCROLL, 7, 7, 120, 14, 200);
        CreateControl(m_Check, "Remember", BS_AUTOCHECKBOX, 7, 25, 80, 10, 201);
        CreateControl(m_Apply, "Apply", BS_PUSHBUTTON, 130, 25, 40, 14, 300);
        CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON, 7, 40, 50, 14, IDOK);
        CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON, 60, 40, 50, 14, IDCANCEL);
    }
    // Runs both ways: it shows the members when the dialog opens and reads them back on OK, so
    // Cancel leaves them as they were.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, 200, m_Edit);
        DDX_Text(dx, 200, name);
        DDX_Check(dx, 201, remember);
    }

public:
    CEdit m_Edit;
    CButton m_Check, m_Apply, m_Ok, m_Cancel;
};

class ModalTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }
};

TEST_F(ModalTest, DialogAnsweredByAnswererExchangesData) {
    CNameDialog dlg;
    CScopedDialogAnswerer answer([](CDialog& d) {
        auto& named = dynamic_cast<CNameDialog&>(d);
        EXPECT_EQ(named.m_Edit.GetWindowText(), "abc"); // OnInitDialog showed the member
        named.m_Edit.SetWindowText("new name");
        named.m_Check.Click();
        named.ClickButton(300);
        named.ClickButton(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(answer.Calls(), 1);
    EXPECT_EQ(dlg.name, "new name");
    EXPECT_EQ(dlg.remember, 1);
    EXPECT_EQ(dlg.applied, 1);
    EXPECT_FALSE(dlg.IsWindow());
}

TEST_F(ModalTest, ModalDepthCountsTheDialogsRunningAndFallsBackWhenTheyEnd) {
    EXPECT_EQ(ModalDialogDepth(), 0);
    CNameDialog outer, inner;
    {
        std::vector<int> seen;
        CScopedDialogAnswerer answer([&](CDialog& d) {
            seen.push_back(ModalDialogDepth());
            // The same answerer serves both dialogs, so the nested call is made for outer only;
            // without this condition inner would try to open itself again. Outer records 1, then
            // inner records 2 and is closed with OK before outer is.
            if (&d == &outer)
                inner.DoModal();
            d.ClickButton(IDOK);
        });
        EXPECT_EQ(outer.DoModal(), IDOK);
        EXPECT_EQ(seen, (std::vector<int>{1, 2}));
        EXPECT_EQ(ModalDialogDepth(), 0);
    }
    // An answerer that leaves the dialog open fails the call; the dialog is counted out all the same.
    CScopedDialogAnswerer open([](CDialog&) {});
    EXPECT_THROW(outer.DoModal(), CModalWithoutAnswererError);
    EXPECT_EQ(ModalDialogDepth(), 0);
}

TEST_F(ModalTest, CancelLeavesTheMembers) {
    CNameDialog dlg;
    CScopedDialogAnswerer answer([](CDialog& d) {
        d.SetDlgItemText(200, "typed");
        d.ClickButton(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.name, "abc");
}

TEST_F(ModalTest, ModalCallsWithoutAnswererFailLoudly) {
    CNameDialog dlg;
    EXPECT_THROW(dlg.DoModal(), CModalWithoutAnswererError);
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 10, "Ten");
    EXPECT_THROW(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, nullptr), CModalWithoutAnswererError);
    EXPECT_THROW(MessageBox("Continue?", "Question", MB_YESNO), CModalWithoutAnswererError);
    // An answerer that leaves the dialog open is a fault of the test, reported as such.
    CScopedDialogAnswerer idle([](CDialog&) {});
    EXPECT_THROW(dlg.DoModal(), CModalWithoutAnswererError);
}

TEST_F(ModalTest, MessageBoxAnsweredByScopedAnswerer) {
    CScopedAnswerer answer([](const std::string&, const std::string&, unsigned type) {
        // The mask drops the icon bits, so MB_YESNO | MB_ICONQUESTION compares equal to MB_YESNO.
        EXPECT_EQ(type & MB_TYPEMASK, MB_YESNO);
        return IDNO;
    });
    EXPECT_EQ(MessageBox("Delete?", "Question", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(answer.LastText(), "Delete?");
}

TEST_F(ModalTest, PopupMenuReturnsTheAnsweredCommand) {
    CMenu sub;
    sub.CreatePopupMenu();
    sub.AppendMenu(MF_STRING, 32807, "Lead &I");
    sub.AppendMenu(MF_STRING | MF_GRAYED, 32808, "Lead II");
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 32806, "&Display Options");
    menu.AppendMenu(MF_SEPARATOR);
    // With MF_POPUP the id argument carries the address of the submenu, so sub is declared before
    // menu and outlives it.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(&sub), "Leads");
    EXPECT_EQ(menu.GetMenuItemCount(), 3u);
    // A separator reports id 0, and an entry that opens a submenu reports all bits set, the
    // unsigned form of -1.
    EXPECT_EQ(menu.GetMenuItemID(1), 0u);
    EXPECT_EQ(menu.GetMenuItemID(2), 0xFFFFFFFFu);
    ASSERT_NE(menu.GetSubMenu(2), nullptr);
    EXPECT_EQ(menu.GetSubMenu(2)->GetMenuItemID(0), 32807u);
    EXPECT_EQ(menu.GetMenuState(32808, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    menu.CheckMenuItem(32806, MF_CHECKED);
    EXPECT_EQ(menu.GetMenuState(32806, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(menu.FindCommand("Lead II"), 0u); // disabled items cannot be chosen

    {
        // The text matches "Lead &I" in the submenu: the search goes into submenus and passes over
        // the ampersand.
        CScopedMenuAnswerer answer(ChooseMenuText("Lead I"));
        EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, 10, 10, nullptr), 32807);
    }
    {
        CScopedMenuAnswerer answer([](const CMenu&) { return 0u; });
        EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, nullptr), 0);
    }
    // Without TPM_RETURNCMD the owner receives the command.
    class COwner : public CWnd {
    public:
        COwner() {
            MapCommand(32806, [this] { ++chosen; });
        }
        int chosen = 0;
    } owner;
    ASSERT_TRUE(owner.Create("", 0, CRect(0, 0, 10, 10), nullptr));
    CScopedMenuAnswerer answer(ChooseMenuId(32806));
    EXPECT_TRUE(menu.TrackPopupMenu(TPM_RIGHTBUTTON, 0, 0, &owner));
    // The command may arrive after TrackPopupMenu has returned, so events are served until the
    // handler has run, for 2 seconds at most.
    EXPECT_TRUE(ProcessEventsUntil([&] { return owner.chosen == 1; }, 2000));
}

} // namespace
