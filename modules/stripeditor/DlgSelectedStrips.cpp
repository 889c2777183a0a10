/*
 * Shows two strip lists as one table and writes the edits back into them. Rows run over the
 * selected strips first and the automatic ones after, and each row carries its joined index as
 * item data, which StripOfRow turns into a pointer into the right list. Deleting changes the lists
 * at once and refills the table, because the indices behind a removed strip shift. Labels and
 * layouts stay in the cells until OK copies them into the strips. Both list pointers must be
 * valid, as they are used without a check.
 */
#include "modules/stripeditor/DlgSelectedStrips.h"

#include "model/Holter.h"
#include "platform/ui/WinMessages.h"

#include <QTreeWidget>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace Velt::StripEditor {

using namespace Velt::Platform;

namespace {

// The header's check box is plain text, so a change of state must also rewrite the column's title.
const char* HeaderMark(int state) {
    return state == CDlgStripSelectedDetails::kHeaderChecked ? "[x]" : "[ ]";
}

// Compares without regard to case. The casts are needed because tolower is undefined for negative
// values other than EOF, which bytes above 127 give where char is signed.
bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

CDlgStripSelectedDetails::CDlgStripSelectedDetails(StripList* selected, StripList* automatic, CHolter* recording,
                                                   CWnd* parent)
    : CDialog("IDD_DIALOG_STRIPS_DETAILS", parent), m_pSelected(selected), m_pAutomatic(automatic),
      m_pRecording(recording) {
    MapCommand(IDC_DELETE, [this] { OnDeleteSelected(); });
    MapNotify(IDC_STRIPS, LVN_ITEMCHANGED, [this] { OnRowChanged(); });
    MapNotify(IDC_STRIPS, LVN_COLUMNCLICK, [this] { OnColumnClicked(); });
}

void CDlgStripSelectedDetails::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(498, 223);
    SetDialogCaption("Strips Details");
    CreateControl(m_Strips, "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 7, 7, 484, 188,
                  IDC_STRIPS);
    CreateControl(m_Delete, "Delete Selected", BS_PUSHBUTTON | WS_TABSTOP, 7, 202, 70, 14, IDC_DELETE);
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 387, 202, 50, 14, IDOK);
    CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 441, 202, 50, 14, IDCANCEL);
}

bool CDlgStripSelectedDetails::OnInitDialog() {
    CDialog::OnInitDialog();
    m_Strips.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_Strips.InsertColumn(kCheckColumn, HeaderMark(kHeaderUnchecked), LVCFMT_CENTER, 30);
    m_Strips.InsertColumn(kSelectionColumn, "Selection", LVCFMT_CENTER, 60);
    m_Strips.InsertColumn(kLabelColumn, "Strip Label", LVCFMT_LEFT, 250);
    m_Strips.InsertColumn(kTimeColumn, "Strip Date Time", LVCFMT_CENTER, 150);
    m_Strips.InsertColumn(kLengthColumn, "Strip Length", LVCFMT_CENTER, 100);
    m_Strips.InsertColumn(kLayoutColumn, "Strip Layout", LVCFMT_LEFT, 100);
    m_iHeaderState = kHeaderUnchecked;
    // Twelve leads are offered for recordings of more than three leads.
    m_bTwelveLeads = m_pRecording && m_pRecording->GetNumberOfLeads() > 3;
    // The position in this list is the choice FillRows passes on: Miniature is 2 with three
    // entries and 1 with two.
    m_LayoutTexts = {"3 Leads"};
    if (m_bTwelveLeads)
        m_LayoutTexts.push_back("12 Leads");
    m_LayoutTexts.push_back("Miniature");
    // The label of a selected strip is edited in place by a double click.
    if (auto* tree = qobject_cast<QTreeWidget*>(m_Strips.Widget())) {
        // With the built-in triggers off, the handler below alone opens the editor, for the label
        // column of a selected strip.
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [this, tree](QTreeWidgetItem* item, int column) {
            const int row = tree->indexOfTopLevelItem(item);
            if (column == kLabelColumn && row >= 0 && row < int(m_pSelected->size()))
                tree->editItem(item, column);
        });
    }
    FillRows();
    return true;
}

void CDlgStripSelectedDetails::FillRows() {
    m_Strips.DeleteAllItems();
    // Forgetting the shown row lets the same row number signal again, since it may now stand for
    // another strip.
    m_iShownRow = -1;
    const int selected = int(m_pSelected->size());
    const int total = selected + int(m_pAutomatic->size());
    auto* tree = qobject_cast<QTreeWidget*>(m_Strips.Widget());
    for (int row = 0; row < total; ++row) {
        const bool manual = row < selected;
        const CStripToPrint& strip =
            manual ? (*m_pSelected)[std::size_t(row)] : (*m_pAutomatic)[std::size_t(row - selected)];
        m_Strips.InsertItem(row, "");
        // With 3 selected and 2 automatic strips, row 4 is automatic strip 1, counted from 0.
        m_Strips.SetItemData(row, std::uintptr_t(row));
        m_Strips.SetCheck(row, FALSE);
        m_Strips.SetItemText(row, kSelectionColumn, manual ? "Manual" : "Auto");
        const std::string label = strip.LabelOf(kStripEnglish);
        m_Strips.SetItemText(row, kLabelColumn, label);
        m_Strips.SetItemToolTipText(row, kLabelColumn, label);
        m_Strips.SetItemText(row, kTimeColumn, strip.m_sStartTime);
        char length[32];
        std::snprintf(length, sizeof length, "%0.f sec", double(strip.m_fLength));
        m_Strips.SetItemText(row, kLengthColumn, length);
        // With all three entries the layout value is itself the index in the list. Without the
        // twelve-lead entry Miniature moves to 1 and the other layouts fall on 3 Leads.
        int choice = strip.m_nLayout;
        if (!m_bTwelveLeads)
            choice = strip.m_nLayout == kLayoutMiniature ? 1 : 0;
        if (choice < 0 || choice >= int(m_LayoutTexts.size()))
            choice = 0;
        m_Strips.SetComboBox(row, kLayoutColumn, TRUE, &m_LayoutTexts, 3, choice);
        // Qt opens an editor only on items with the editable flag, which automatic strips do not
        // get.
        if (tree && manual)
            if (QTreeWidgetItem* item = tree->topLevelItem(row))
                item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

// Gives null for a row outside both lists. The pointer must not be kept across a deletion, which
// erases from the same lists.
CStripToPrint* CDlgStripSelectedDetails::StripOfRow(int row) {
    const int selected = int(m_pSelected->size());
    if (row < 0)
        return nullptr;
    if (row < selected)
        return &(*m_pSelected)[std::size_t(row)];
    if (std::size_t(row - selected) < m_pAutomatic->size())
        return &(*m_pAutomatic)[std::size_t(row - selected)];
    return nullptr;
}

void CDlgStripSelectedDetails::SetHeaderCheckedState(int state) {
    m_iHeaderState = state == kHeaderChecked ? kHeaderChecked : kHeaderUnchecked;
    if (auto* tree = qobject_cast<QTreeWidget*>(m_Strips.Widget()))
        if (QTreeWidgetItem* header = tree->headerItem())
            header->setText(kCheckColumn, HeaderMark(m_iHeaderState));
    for (int row = 0; row < m_Strips.GetItemCount(); ++row)
        m_Strips.SetCheck(row, m_iHeaderState == kHeaderChecked ? TRUE : FALSE);
}

void CDlgStripSelectedDetails::EditLabel(int row, const std::string& text) {
    m_Strips.SetItemText(row, kLabelColumn, text);
}

void CDlgStripSelectedDetails::OnColumnClicked() {
    if (m_Strips.GetClickedColumn() == kCheckColumn)
        SetHeaderCheckedState(m_iHeaderState == kHeaderChecked ? kHeaderUnchecked : kHeaderChecked);
}

void CDlgStripSelectedDetails::OnRowChanged() {
    // The notification also comes when a row's check box or text changes, so the row shown last is
    // remembered and a strip is signalled only when the row differs.
    const int row = m_Strips.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0 || row == m_iShownRow)
        return;
    m_iShownRow = row;
    if (const CStripToPrint* strip = StripOfRow(int(m_Strips.GetItemData(row))))
        m_sigShowStrip(*strip);
}

void CDlgStripSelectedDetails::OnDeleteSelected() {
    if (m_iHeaderState == kHeaderChecked) {
        m_pSelected->clear();
        m_pAutomatic->clear();
    } else {
        const int selected = int(m_pSelected->size());
        // Going from the last row up keeps the remaining indices valid, since an erase shifts only
        // what lies behind it. The count taken before the loop stays right too, as the automatic
        // strips are done before the first selected one goes. With 3 selected and 2 automatic
        // strips and rows 1 and 4 checked, automatic strip 1 goes first, then selected strip 1.
        for (int row = m_Strips.GetItemCount() - 1; row >= 0; --row) {
            if (!m_Strips.GetCheck(row))
                continue;
            const int index = int(m_Strips.GetItemData(row));
            if (index < selected)
                m_pSelected->erase(m_pSelected->begin() + index);
            else if (std::size_t(index - selected) < m_pAutomatic->size())
                m_pAutomatic->erase(m_pAutomatic->begin() + (index - selected));
        }
    }
    FillRows();
    SetHeaderCheckedState(kHeaderUnchecked);
}

void CDlgStripSelectedDetails::OnOK() {
    for (int row = 0; row < m_Strips.GetItemCount(); ++row) {
        CStripToPrint* strip = StripOfRow(int(m_Strips.GetItemData(row)));
        if (!strip)
            continue;
        if (m_Strips.GetItemText(row, kSelectionColumn) != "Auto")
            strip->SetLabel(m_Strips.GetItemText(row, kLabelColumn));
        // The layout is read as text because its index in the list depends on the number of leads.
        // A text that matches none leaves the strip's layout alone.
        const std::string layout = m_Strips.GetItemText(row, kLayoutColumn);
        if (SameText(layout, "3 Leads"))
            strip->m_nLayout = kLayoutThreeLeads;
        else if (SameText(layout, "12 Leads"))
            strip->m_nLayout = kLayoutTwelveLeads;
        else if (SameText(layout, "Miniature"))
            strip->m_nLayout = kLayoutMiniature;
    }
    CDialog::OnOK();
}

} // namespace Velt::StripEditor
