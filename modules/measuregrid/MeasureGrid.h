#pragma once
// The measures table page: the beat-family measures of one families group as a table, and their export, one CSV
// file per group, from the command line ("exportQTMeasures").

#include "framework/CommandModule.h"
#include "framework/GraphicModule.h"
#include "graphics/controls/TextGrid.h"
#include "modules/measuregrid/MeasuresTable.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ListCtrl.h"

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace Velt {
class CHolter;
}

namespace Velt::MeasureGrid {

class CMeasureGrid;

// The menu command "Beat Measures" / "Export Measures": the page's export with the folder chooser.
class CExportMeasuresModule : public Velt::Framework::CCommandModule {
public:
    explicit CExportMeasuresModule(CMeasureGrid* page);
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned int, boost::any&) override {}
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void Execute() override;
    // Enabled while the shared families measures list holds an entry.
    void UpdateUI(Velt::Framework::CCmdUI* pCmdUI) override;

private:
    CMeasureGrid* m_pPage;
};

class CMeasureGrid : public Velt::Framework::CGraphicModule {
public:
    static constexpr unsigned kGridId = 6001;
    static constexpr unsigned kGroupComboId = 6012;
    static constexpr unsigned kExportButtonId = 6013;

    CMeasureGrid();
    ~CMeasureGrid() override;

    Velt::Framework::CMultiCommandModule* GetMultiCommandModule() override { return &m_Commands; }

    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char* requester, unsigned int uiDataId, boost::any& data) override;

    bool OnInitDialog() override;
    void OnPaint() override;
    void OnShowWindow(Velt::Platform::BOOL show, Velt::Platform::UINT status) override;
    void OnTimer(Velt::Platform::UINT_PTR id) override;
    // Fills the grid anew, or writes the rows an edit changed, as the page's data asks.
    void Refresh();
    void RefreshIfShown();
    static constexpr Velt::Platform::UINT_PTR kRefreshTimer = 1;
    void OnSize(Velt::Platform::UINT type, int cx, int cy) override;

    // Writes every group's file into the folder; false when a file failed (each said so on out).
    bool ExportMeasures(const std::string& folder, std::ostream& out);
    // Asks for the folder (starting at the last one used) and whether to replace existing files, then exports and
    // tells the user how it went.
    void ExportInteractively();
    // Fills the table for the shown group from the recording and the shared measures: odd rows shaded, the first
    // three columns kept in place.
    void FillGrid();
    // Writes again the row of the family at that position of the shown group.
    void FillFamilyRow(std::size_t position);
    Velt::Graphics::CTextGrid& Grid() { return m_Grid; }
    // A click on a cell: selects it (a cell of the first three columns selects the row's "RR") and opens the review
    // of the group's families there.
    void OnCellClicked(int column, int row);
    void SetCellHighlight(int row, int column);
    void ClearSelection();
    int SelectedRow() const { return m_iSelRow; }
    int SelectedColumn() const { return m_iSelCol; }
    // The grid's hint: the text of the first three cells of a row, the heading of a measure column.
    std::string CellHint(int column, int row) const;
    // The options file in the configuration folder, and its record.
    std::string OptionsFile() const;
    void LoadOptions();
    void SaveOptions() const;
    const CTableViewOptions& Options() const { return m_Options; }

private:
    void OnGroupChanged();
    void FillTable();
    bool IsEditingLocked();
    // The family review from the row's family on the column's lead; the rows of the families the user edited and
    // kept are written again after every module was told.
    void ReviewFamilies(int row, int column);

    Velt::CHolter* m_pHolter = nullptr;
    bool m_bRebuild = true;
    int m_iGroup = 0;
    Velt::Platform::COLORREF RowBackground(int row) const;

    Velt::Graphics::CTextGrid m_Grid;
    std::vector<SMeasureColumn> m_Columns;
    std::vector<CLeadID> m_Leads;
    int m_iSelRow = -1;
    int m_iSelCol = -1;
    // Families (by bin start) whose rows an edit changed; written again at the next paint.
    std::set<double> m_PendingRows;
    Velt::Platform::CComboBox m_Groups;
    Velt::Platform::CButton m_Export;
    Velt::Platform::CFont m_ControlFont; // Arial 12 of the button and the list
    CTableViewOptions m_Options;
    CExportMeasuresModule m_ExportModule{this};
    Velt::Framework::CMultiCommandModule m_Commands;
};

} // namespace Velt::MeasureGrid
