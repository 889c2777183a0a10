#pragma once
// The measures table page: the beat-family measures of one families group as a table, and their export, one CSV
// file per group, from the command line ("exportQTMeasures").

#include "framework/CommandModule.h"
#include "framework/GraphicModule.h"
#include "modules/measuregrid/MeasuresTable.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ListCtrl.h"

#include <ostream>
#include <string>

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

    CMeasureGrid();
    ~CMeasureGrid() override;

    Velt::Framework::CMultiCommandModule* GetMultiCommandModule() override { return &m_Commands; }

    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char* requester, unsigned int uiDataId, boost::any& data) override;

    bool OnInitDialog() override;
    void OnPaint() override;
    void OnSize(Velt::Platform::UINT type, int cx, int cy) override;

    // Writes every group's file into the folder; false when a file failed (each said so on out).
    bool ExportMeasures(const std::string& folder, std::ostream& out);
    // Asks for the folder (starting at the last one used) and whether to replace existing files, then exports and
    // tells the user how it went.
    void ExportInteractively();
    // Fills the table for the shown group from the recording and the shared measures.
    void FillGrid();
    Velt::Platform::CListCtrl& Grid() { return m_Grid; }
    // The options file in the configuration folder, and its record.
    std::string OptionsFile() const;
    void LoadOptions();
    void SaveOptions() const;
    const CTableViewOptions& Options() const { return m_Options; }

private:
    void OnGroupChanged();

    Velt::CHolter* m_pHolter = nullptr;
    bool m_bRebuild = true;
    int m_iGroup = 0;
    Velt::Platform::CListCtrl m_Grid;
    Velt::Platform::CComboBox m_Groups;
    CTableViewOptions m_Options;
    CExportMeasuresModule m_ExportModule{this};
    Velt::Framework::CMultiCommandModule m_Commands;
};

} // namespace Velt::MeasureGrid
