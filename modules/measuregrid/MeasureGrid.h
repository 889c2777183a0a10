#pragma once
// The measures table page: the beat-family measures of one families group as a table, and their export, one CSV
// file per group, from the command line ("exportQTMeasures").

#include "framework/GraphicModule.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ListCtrl.h"

#include <ostream>
#include <string>

namespace Velt {
class CHolter;
}

namespace Velt::MeasureGrid {

class CMeasureGrid : public Velt::Framework::CGraphicModule {
public:
    static constexpr unsigned kGridId = 6001;
    static constexpr unsigned kGroupComboId = 6012;

    CMeasureGrid();

    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char* requester, unsigned int uiDataId, boost::any& data) override;

    bool OnInitDialog() override;
    void OnPaint() override;
    void OnSize(Velt::Platform::UINT type, int cx, int cy) override;

    // Writes every group's file into the folder; false when a file failed (each said so on out).
    bool ExportMeasures(const std::string& folder, std::ostream& out);
    // Fills the table for the shown group from the recording and the shared measures.
    void FillGrid();
    Velt::Platform::CListCtrl& Grid() { return m_Grid; }

private:
    void OnGroupChanged();

    Velt::CHolter* m_pHolter = nullptr;
    bool m_bRebuild = true;
    int m_iGroup = 0;
    Velt::Platform::CListCtrl m_Grid;
    Velt::Platform::CComboBox m_Groups;
};

} // namespace Velt::MeasureGrid
