#include "casekeeper/app/JobResultsDialog.h"

#include "platform/os/UserPrompt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTreeWidget>

#include <string>

namespace Velt::CaseKeeper {

using namespace Platform;

namespace {
constexpr UINT kDetailsGroupId = 1017;
} // namespace

CReportDialog::CReportDialog(CJobResults results, std::string title, std::string information, CWnd* parent)
    : CDialog(139, parent), m_Results(std::move(results)), m_Title(std::move(title)),
      m_Information(std::move(information)) {
    MapCommand(kAllId, [this] { OnFilterChanged(); });
    MapCommand(kOnlyErrorsId, [this] { OnFilterChanged(); });
    MapCommand(kOnlySuccessId, [this] { OnFilterChanged(); });
    MapCommand(kCopyId, [this] { OnCopy(); });
}

void CReportDialog::BuildDialog() {
    SetDialogFont("Microsoft Sans Serif", 10);
    SetDialogSize(219, 223);
    SetDialogCaption("Results report");
    CreateControl(m_Totals, "Totals", BS_GROUPBOX, 7, 4, 205, 40, kTotalsId);
    CreateControl(m_Success, "Successful: ", SS_LEFT, 16, 16, 120, 10, kSuccessId);
    CreateControl(m_Failed, "Failed: ", SS_LEFT, 16, 29, 120, 10, kFailedId);
    CreateControl(m_InfoGroup, "Info", BS_GROUPBOX, 7, 47, 205, 52, kInfoGroupId);
    CreateControl(m_Info, "", WS_BORDER | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL, 13, 58, 193, 36,
                  kInfoId);
    CreateControl(m_Details, "Details", BS_GROUPBOX, 7, 102, 205, 98, kDetailsGroupId);
    CreateControl(m_All, "All", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 13, 114, 40, 10, kAllId);
    CreateControl(m_OnlyErrors, "Only Errors", BS_AUTORADIOBUTTON, 56, 114, 62, 10, kOnlyErrorsId);
    CreateControl(m_OnlySuccess, "Only Success", BS_AUTORADIOBUTTON, 121, 114, 66, 10, kOnlySuccessId);
    CreateControl(m_Copy, "Copy", BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 13, 184, 60, 13, kCopyId);
    CreateControl(m_Table, "", LVS_REPORT | WS_BORDER | WS_TABSTOP, 13, 127, 193, 54, kTableId);
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 162, 204, 50, 14, IDOK);
}

void CReportDialog::DoDataExchange(CDataExchange* dx) {
    DDX_Radio(dx, kAllId, m_iFilter);
}

bool CReportDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(m_Title);
    m_Copy.SetWindowText("Copy to Clipboard");
    m_Totals.SetWindowText("Total processed: " + std::to_string(m_Results.Entries.size()));
    m_Results.BuildTexts();
    m_Success.SetWindowText("Successful: " + std::to_string(m_Results.SuccessCount));
    m_Failed.SetWindowText("Failed: " + std::to_string(m_Results.ErrorCount));
    m_Info.SetWindowText(m_Information);
    m_Table.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_Table.InsertColumn(0, "N", LVCFMT_CENTER, 40);
    m_Table.InsertColumn(1, "Status", LVCFMT_LEFT, 120);
    m_Table.InsertColumn(2, "Detail", LVCFMT_LEFT, 1400);
    // A detail (a recording's path, an error's reason) is read without scrolling sideways: the Detail column takes
    // the table's remaining width, a longer text is shortened in its middle (the item number before and the file
    // name or the reason after stay), and the whole text shows as the cell's tooltip.
    if (auto* tree = qobject_cast<QTreeWidget*>(m_Table.Widget())) {
        tree->setTextElideMode(Qt::ElideMiddle);
        tree->header()->setStretchLastSection(true);
        m_Table.SetColumnWidth(2, 1);
    }
    m_iFilter = m_Results.ErrorCount != 0 ? kFilterErrors : kFilterAll;
    FillTable();
    UpdateData(FALSE);
    return true;
}

void CReportDialog::FillTable() {
    m_ClipboardText.clear();
    m_Table.DeleteAllItems();
    for (std::size_t i = 0; i < m_Results.Entries.size(); ++i) {
        const bool success = m_Results.Entries[i].Status == CJobResults::kSuccess;
        if ((m_iFilter == kFilterErrors && success) || (m_iFilter == kFilterSuccess && !success))
            continue;
        const std::string number = m_Results.NumberText(i);
        const std::string status = m_Results.StatusText(i);
        const std::string detail = m_Results.DetailText(i);
        const int row = m_Table.InsertItem(m_Table.GetItemCount(), number);
        m_Table.SetItemText(row, 1, status);
        m_Table.SetItemText(row, 2, detail);
        if (auto* tree = qobject_cast<QTreeWidget*>(m_Table.Widget()))
            if (QTreeWidgetItem* item = tree->topLevelItem(row))
                item->setToolTip(2, QString::fromStdString(detail));
        m_ClipboardText += number + "\t" + status + "\t" + detail + "\r\n";
    }
}

void CReportDialog::OnFilterChanged() {
    UpdateData(TRUE);
    FillTable();
}

void CReportDialog::ChooseFilter(int filter) {
    static constexpr UINT kIds[] = {kAllId, kOnlyErrorsId, kOnlySuccessId};
    if (filter >= 0 && filter < 3)
        ClickButton(kIds[filter]);
}

void CReportDialog::OnCopy() {
    if (m_ClipboardText.empty())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        MessageBox("Cannot open the Clipboard", {}, MB_OK);
        return;
    }
    clipboard->setText(QString::fromStdString(m_ClipboardText));
}

} // namespace Velt::CaseKeeper
