/*
 * Shows the choices of an import as items of a property grid and keeps them in the dialog's public
 * members. The caller fills the members before the modal run, OnInitDialog copies them into the
 * grid, and a change message from the grid makes OnItemChanged write that one value back. After
 * the run the caller reads the members. In folder mode SetFilters has to come before the run,
 * because the filter index is checked while the dialog starts.
 */
#include "casekeeper/app/MultiImportDialog.h"

#include <stdexcept>

namespace Velt::CaseKeeper {

using namespace Platform;
using Graphics::CPropertyGrid;

namespace {
constexpr UINT kGridId = 6011;
} // namespace

CMultiImportDialog::CMultiImportDialog(bool singleFile, CWnd* parent) : CDialog(135, parent), m_SingleFile(singleFile) {
    MapMessage(Graphics::PGM_ITEM_CHANGED,
               [this](WPARAM item, LPARAM) { return OnItemChanged(static_cast<unsigned>(item)); });
}

void CMultiImportDialog::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(237, 135);
    SetDialogCaption("Import Records");
    CreateControl(m_Grid, "", WS_BORDER | WS_TABSTOP, 7, 7, 223, 100, kGridId);
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 126, 114, 50, 14, IDOK);
    CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 180, 114, 50, 14, IDCANCEL);
}

void CMultiImportDialog::SetFilters(std::vector<std::string> filters, int current) {
    m_Filters = std::move(filters);
    m_CurSelFilter = current;
}

std::string CMultiImportDialog::GetFilter() const {
    if (m_CurSelFilter < 0 || static_cast<std::size_t>(m_CurSelFilter) >= m_Filters.size())
        return {};
    return m_Filters[static_cast<std::size_t>(m_CurSelFilter)];
}

bool CMultiImportDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // An empty filter list is refused in folder mode as well: the default index 0 is not below a
    // size of 0, so the exception is thrown before the grid is filled.
    if (m_SingleFile)
        SetWindowText("Import Record");
    else if (m_CurSelFilter < 0 || static_cast<std::size_t>(m_CurSelFilter) >= m_Filters.size())
        throw std::runtime_error("CMultiImportDialog invalid m_CurSelFilter");

    m_Grid.SetOwner(this);
    m_Grid.SetDisplayMode(CPropertyGrid::PGDM_SECTIONS);
    m_Grid.SetGutterWidth(140);
    m_Grid.SetOkCancelStrings("OK", "Cancel");
    m_Grid.SetDateTimeStrings("Date", "Time");
    m_Grid.SetTrueFalseStrings("Yes", "No");
    const unsigned import = m_Grid.AddSection("Import");
    const unsigned after = m_Grid.AddSection("After Import");
    // Items that belong to the other mode are not added and keep the id kNone; their members then
    // stay as the caller set them.
    if (m_SingleFile) {
        m_InputItem = m_Grid.AddStringItem(import, "Input file", m_InputPath, false);
    } else {
        m_InputItem = m_Grid.AddFolderItem(import, "Input folder", m_InputPath, "", true);
        m_SubFoldersItem = m_Grid.AddBoolItem(import, "Include sub-folders", m_IncludeSubFolders, true);
        m_FilterItem = m_Grid.AddComboItem(import, "Filter", m_Filters, m_CurSelFilter, true);
        m_DuplicateItem = m_Grid.AddBoolItem(import, "Import duplicate", m_ImportDuplicate, true);
    }
    m_RemoveItem = m_Grid.AddBoolItem(after, "Remove original record", m_RemoveOriginal, true);
    m_AnalysisItem = m_Grid.AddBoolItem(after, "Run automatic analysis", m_RunAnalysis, true);
    m_Grid.FitGutterToNames();
    return true;
}

// Writes each edit to its member at once, not when OK is pressed. A cancelled dialog may therefore
// hold changed members, and callers take them over only after DoModal returned IDOK.
LRESULT CMultiImportDialog::OnItemChanged(unsigned item) {
    if (item == m_InputItem)
        m_Grid.GetItemValue(item, m_InputPath);
    else if (item == m_SubFoldersItem)
        m_Grid.GetItemValue(item, m_IncludeSubFolders);
    else if (item == m_FilterItem)
        m_Grid.GetItemValue(item, m_CurSelFilter);
    else if (item == m_DuplicateItem)
        m_Grid.GetItemValue(item, m_ImportDuplicate);
    else if (item == m_RemoveItem)
        m_Grid.GetItemValue(item, m_RemoveOriginal);
    else if (item == m_AnalysisItem)
        m_Grid.GetItemValue(item, m_RunAnalysis);
    return 0;
}

} // namespace Velt::CaseKeeper
