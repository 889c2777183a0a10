#include "casekeeper/app/ColumnsDialog.h"

namespace Velt::CaseKeeper {

using namespace Platform;
using Graphics::CPropertyGrid;

namespace {
constexpr UINT kGridId = 6011;
} // namespace

CColumnsDialog::CColumnsDialog(std::vector<CPatientListColumn> columns, CWnd* parent)
    : CDialog(136, parent), m_Columns(std::move(columns)) {
    MapMessage(Graphics::PGM_ITEM_CHANGED, [this](WPARAM, LPARAM) { return OnItemChanged(); });
    MapCommand(kUpId, [this] { Move(-1); });
    MapCommand(kDownId, [this] { Move(+1); });
}

void CColumnsDialog::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(226, 242);
    SetDialogCaption("Columns");
    CreateControl(m_Grid, "", WS_BORDER | WS_TABSTOP, 7, 7, 184, 208, kGridId);
    CreateControl(m_Up, "UP", BS_PUSHBUTTON | WS_TABSTOP, 195, 90, 24, 14, kUpId);
    CreateControl(m_Down, "DW", BS_PUSHBUTTON | WS_TABSTOP, 195, 108, 24, 14, kDownId);
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 115, 221, 50, 14, IDOK);
    CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 169, 221, 50, 14, IDCANCEL);
}

bool CColumnsDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    m_Grid.SetOwner(this);
    m_Grid.SetDisplayMode(CPropertyGrid::PGDM_FLAT);
    m_Grid.SetGutterWidth(120);
    m_Grid.SetOkCancelStrings("OK", "Cancel");
    m_Grid.SetDateTimeStrings("Date", "Time");
    m_Grid.SetTrueFalseStrings("Show", "Hide");
    FillGrid();
    m_Grid.FitGutterToNames();
    return true;
}

void CColumnsDialog::FillGrid() {
    m_Grid.ResetContents();
    const unsigned section = m_Grid.AddSection("", false);
    // Item ids start at 0 after the reset: item p is the column at position p.
    for (const CPatientListColumn& column : m_Columns)
        m_Grid.AddBoolItem(section, column.Label, column.bVisible, true, false);
}

LRESULT CColumnsDialog::OnItemChanged() {
    for (std::size_t p = 0; p < m_Columns.size(); ++p) {
        bool shown = m_Columns[p].bVisible;
        if (m_Grid.GetItemValue(static_cast<unsigned>(p), shown))
            m_Columns[p].bVisible = shown;
    }
    return 0;
}

void CColumnsDialog::Move(int step) {
    const unsigned focused = m_Grid.GetFocusedItem();
    const int position = focused == CPropertyGrid::kNone ? -1 : static_cast<int>(focused);
    const int now = MoveColumn(m_Columns, position, step);
    if (now == position)
        return;
    FillGrid();
    m_Grid.SetFocusedItem(static_cast<unsigned>(now));
}

} // namespace Velt::CaseKeeper
