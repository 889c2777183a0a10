/*
 * Shows the shortcut table in two modal dialogs, both working on the one CShortCutKeys object
 * handed in. The first lists the groups and, for the selected group, its shortcuts; each row
 * remembers the index of its item in GetKeysVector(). A double click looks the item up by that
 * index, runs CDlgChangeKey and stores the chosen modifier and key with UpdateFeatureKeys. In the
 * second dialog a key press travels from the edit's PreTranslateEvent through onKey to OnKey,
 * which builds the combination. After a change to the table the list has to be filled again, since
 * its texts and indexes date from the last InitKeysList.
 */
#include "graphics/optionpages/ShortCutKeysPPage.h"

#include "platform/os/UserPrompt.h"
#include "vcore/TextJoin.h"

#include <QKeyEvent>

#include <boost/algorithm/string/replace.hpp>

#include <stdexcept>

using namespace Velt::Platform;
using Velt::Core::CShortCutItem;
using Velt::Core::CShortCutKeys;

namespace Velt::Graphics {

namespace {

// Turns a doubled ampersand into one for texts shown to the user: "A && B" becomes "A & B", and a
// lone "&" stays. Use the result for display only, because lookups in sGroups need the name as
// stored.
std::string SingleAmpersands(const std::string& name) {
    std::string single = name;
    boost::algorithm::replace_all(single, "&&", "&");
    return single;
}

} // namespace

std::string KeyCodeToText(int code) {
    std::string name = Velt::Core::KeyName(code);
    if (name.empty())
        throw std::runtime_error("Unavailable keyboard key");
    return name;
}

// ---- the change dialog

bool CDlgChangeKey::CKeyEdit::PreTranslateEvent(QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    // The cast relies on the type test above: both event types that get past it are QKeyEvents in
    // Qt.
    auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept(); // the key comes to this edit as a key press, not as a shortcut
        return true;
    }
    // Keys pressed with Alt are the system's and pass by.
    if (key->modifiers() & Qt::AltModifier && key->key() != Qt::Key_Alt)
        return false;
    // Alt itself gets this far although it may carry the Alt modifier. The keypad flag is passed
    // along because Qt reports the same key() for a digit on the keypad and on the main row.
    const UINT code = VirtualKeyFromQt(key->key(), key->modifiers() & Qt::KeypadModifier);
    if (onKey)
        onKey(static_cast<int>(code & 0xFF));
    return true;
}

CDlgChangeKey::CDlgChangeKey(CShortCutKeys& keys, const std::string& text, CWnd* parent)
    : CDialog("CHANGE_SCKEY", parent), m_Keys(keys), m_Text(text) {
    // The lambda keeps a bare this, which holds because the edit is a member and goes away with
    // the dialog.
    m_Edit.onKey = [this](int code) { OnKey(code); };
}

void CDlgChangeKey::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(230, 112);
    SetDialogCaption("Change Selected Key");
    CreateControl(m_TextCtrl, "", SS_LEFT, 7, 7, 216, 60, kTextId);
    // Read-only because OnKey writes the text; the edit still needs the focus, which OnInitDialog
    // gives it, as the keys are picked up here.
    CreateControl(m_Edit, "", ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP, 7, 71, 216, 14, kKeyId);
    CreateControl(m_Ok, "OK", BS_PUSHBUTTON | WS_TABSTOP, 119, 91, 50, 14, IDOK);
    CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 173, 91, 50, 14, IDCANCEL);
}

bool CDlgChangeKey::OnInitDialog() {
    CDialog::OnInitDialog();
    m_TextCtrl.SetWindowText(m_Text);
    m_Edit.SetFocus();
    // Zero means nothing chosen: OnChangeKey changes nothing when ChosenKey() is still 0 after OK.
    m_iModifier = m_iKey = m_iPendingModifier = 0;
    return TRUE;
}

// Builds a combination from single presses. If Ctrl (17) counts as a control flag, it becomes the
// pending modifier and the edit shows "Ctrl+"; F5 (116) then gives modifier 17, key 116 and
// "Ctrl+F5", and the pending modifier is used up. A further F5 on its own gives modifier 0 and
// "F5".
void CDlgChangeKey::OnKey(int code) {
    // A key without a name is shown by its number, such as "#255", so the exception of
    // KeyCodeToText does not leave the key handler.
    auto name = [](int key) {
        try {
            return KeyCodeToText(key);
        } catch (const std::runtime_error&) {
            return "#" + std::to_string(key);
        }
    };
    if (CShortCutKeys::IsControlFlag(code)) {
        // A second modifier replaces the first, so a combination holds one modifier at most.
        m_iPendingModifier = code;
        m_Edit.SetWindowText(name(code) + "+");
        return;
    }
    // A refused key also drops the combination chosen before it, so OK straight afterwards leaves
    // the table as it was.
    if (!CShortCutKeys::IsValidChar(code)) {
        Velt::Platform::MessageBox("Selected key cannot be used.\nPlease select another one.", "", MB_OK);
        m_iModifier = m_iKey = m_iPendingModifier = 0;
        m_Edit.SetWindowText("");
        return;
    }
    if (m_iKey != 0)
        m_iModifier = 0; // a new combination starts
    m_iKey = code;
    std::string text;
    if (m_iPendingModifier != 0) {
        m_iModifier = m_iPendingModifier;
        text = name(m_iModifier) + "+";
    }
    m_Edit.SetWindowText(text + name(m_iKey));
    m_iPendingModifier = 0;
}

// ---- the shortcut keys dialog

CShortCutKeysPPage::CShortCutKeysPPage(CShortCutKeys& keys) : CDialog("SHORTCUTKEYS_PROPPAGE", nullptr), m_Table(keys) {
    MapNotify(kGroupsId, NM_CLICK, [this] { OnChangeGroup(); });
    MapCommand(kRestoreId, [this] { OnRestoreDefaults(); });
    MapNotify(kKeysId, LBN_DBLCLK, [this] { OnChangeKey(); });
}

void CShortCutKeysPPage::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(400, 220);
    SetDialogCaption("ShortCut Keys");
    CreateControl(m_Labels[0], "Available Groups:", SS_LEFT, 7, 7, 100, 8, 0);
    CreateControl(m_Groups, "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 7, 18, 110,
                  174, kGroupsId);
    CreateControl(m_Labels[1], "Available ShortCut Keys:", SS_LEFT, 123, 7, 150, 8, 0);
    m_Keys.Create(this, DialogRect(123, 18, 270, 174), kKeysId);
    CreateControl(m_Restore, "Restore All to defaults", BS_PUSHBUTTON | WS_TABSTOP, 7, 199, 100, 14, kRestoreId);
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 289, 199, 50, 14, IDOK);
    CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 343, 199, 50, 14, IDCANCEL);
}

bool CShortCutKeysPPage::OnInitDialog() {
    CDialog::OnInitDialog();
    m_Groups.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_Groups.InsertColumn(0, "Group", LVCFMT_LEFT, 150);
    // The group list comes first, because InitKeysList reads the name of the group from it.
    InitGroupList(0);
    InitKeysList(0);
    return TRUE;
}

void CShortCutKeysPPage::InitGroupList(int selection) {
    m_Groups.DeleteAllItems();
    m_GroupTips.clear();
    // The set yields the names sorted and without duplicates, so row n of the list and
    // m_GroupTips[n] belong to the same group.
    const std::set<std::string> groups = m_Table.GetAvailableGroups();
    int index = 0;
    for (const std::string& group : groups) {
        m_GroupTips.push_back("Visualize the short cut keys that apply to " + group);
        m_Groups.SetItemToolTipText(m_Groups.InsertItem(index++, group), 0, m_GroupTips.back());
    }
    if (selection >= 0 && selection < index)
        m_Groups.SetItemState(selection, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    if (groups.size() == 1) {
        // One group needs no list: the keys take its place.
        CRect groupsRect, keysRect;
        // GetWindowRect gives screen coordinates while MoveWindow takes the parent's for a child,
        // hence the conversion of both rectangles. The hidden list keeps its selected row, which
        // InitKeysList(-1) goes on reading.
        m_Groups.GetWindowRect(&groupsRect);
        m_Keys.GetWindowRect(&keysRect);
        ScreenToClient(&groupsRect);
        ScreenToClient(&keysRect);
        m_Groups.ShowWindow(SW_HIDE);
        keysRect.top = groupsRect.top;
        m_Keys.MoveWindow(&keysRect);
    }
}

// Fills the list with the shortcuts of one group; a negative number stands for the row selected in
// the group list. The matching items are counted first because SetSize needs the number of rows
// before any cell is set.
void CShortCutKeysPPage::InitKeysList(int group) {
    if (group < 0)
        group = m_Groups.GetNextItem(-1, LVNI_SELECTED);
    const std::string name = group >= 0 && group < m_Groups.GetItemCount() ? m_Groups.GetItemText(group, 0) : "";
    m_Keys.Reset();
    const std::vector<CShortCutItem> items = m_Table.GetKeysVector();
    int rows = 0;
    for (const CShortCutItem& item : items)
        rows += item.sGroups.count(name) ? 1 : 0;
    m_Keys.SetSize(2, rows);
    m_Keys.SetColWidth(0, 120);
    m_Keys.SetColWidth(1, 375);
    int row = 0;
    for (std::size_t index = 0; index < items.size(); ++index) {
        const CShortCutItem& item = items[index];
        if (!item.sGroups.count(name))
            continue;
        std::string text = item.sLabel + "\n";
        // With groups A, B and C and A on show, the second line reads "This shortcut applies also
        // to: B - C"; an item of a single group leaves it blank.
        if (item.sGroups.size() > 1) {
            text += "This shortcut applies also to:";
            bool first = true;
            for (const std::string& other : item.sGroups) {
                if (other == name)
                    continue;
                text += first ? " " : " - ";
                text += SingleAmpersands(other);
                first = false;
            }
        }
        // The index counts all items, not rows: if only items 1 and 3 belong to the group, rows 0
        // and 1 carry 1 and 3.
        const auto data = static_cast<DWORD>(index);
        m_Keys.SetCellText(0, row, m_Table.GetFeatureFullLabel(item.sFeature), data);
        m_Keys.SetCellText(1, row, text, data);
        ++row;
    }
    m_Keys.Invalidate();
}

void CShortCutKeysPPage::OnChangeGroup() {
    InitKeysList(-1);
}

void CShortCutKeysPPage::OnRestoreDefaults() {
    m_Table.RestoreDefaultKeys();
    // The defaults come back for all groups, but only the rows of the selected one are on show and
    // need refilling.
    InitKeysList(-1);
}

void CShortCutKeysPPage::OnChangeKey() {
    const int row = m_Keys.GetSelRow();
    int rows = 0, columns = 0;
    m_Keys.GetSize(columns, rows);
    if (row < 0 || row >= rows)
        return;
    // A copy of the vector, so item stays valid while UpdateFeatureKeys changes the table below.
    const std::vector<CShortCutItem> items = m_Table.GetKeysVector();
    // Column 1 carries the same index as column 0. It fits as long as the table has not been
    // reordered since the list was filled.
    const std::size_t index = m_Keys.GetCellData(1, row);
    if (index >= items.size())
        return;
    const CShortCutItem& item = items[index];
    std::string groups;
    for (const std::string& group : item.sGroups)
        groups += Core::Join({" ", SingleAmpersands(group)});
    const std::string text = "Change the shortcut key for \"" + item.sLabel + "\"\nThis shortcut applies to:" + groups +
                             "\nCurrent Key: " + m_Table.GetFeatureFullLabel(item.sFeature) +
                             "\n\nType the new key combination: ";
    CDlgChangeKey dialog(m_Table, text, this);
    if (dialog.DoModal() != IDOK || dialog.ChosenKey() == 0)
        return;
    // On a refusal the list stays as it is and the key dialog is not opened again; another try
    // starts with a new double click.
    if (m_Table.UpdateFeatureKeys(item.sFeature, dialog.ChosenModifier(), dialog.ChosenKey()))
        InitKeysList(-1);
    else
        Velt::Platform::MessageBox("Selected shortcut combination is already assigned.\nPlease select another one.", "",
                                   MB_OK);
}

} // namespace Velt::Graphics
