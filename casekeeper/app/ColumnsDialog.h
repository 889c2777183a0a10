#pragma once
// Shows, hides and reorders the columns of the recordings list on a copy of the column vector; after OK the caller
// takes the dialog's vector back.

#include "casekeeper/core/Options.h"
#include "graphics/controls/PropertyGrid.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <vector>

namespace Velt::CaseKeeper {

class CColumnsDialog : public Platform::CDialog {
public:
    enum : Platform::UINT { kUpId = 1003, kDownId = 1004 };

    CColumnsDialog(std::vector<CPatientListColumn> columns, Platform::CWnd* parent = nullptr);

    bool OnInitDialog() override;
    const std::vector<CPatientListColumn>& GetColumns() const { return m_Columns; }
    Graphics::CPropertyGrid& Grid() { return m_Grid; }

protected:
    void BuildDialog() override;

private:
    void FillGrid();
    void Move(int step);
    Platform::LRESULT OnItemChanged();

    Graphics::CPropertyGrid m_Grid;
    std::vector<CPatientListColumn> m_Columns;
    Platform::CButton m_Ok;
    Platform::CButton m_Cancel;
    Platform::CButton m_Up;
    Platform::CButton m_Down;
};

} // namespace Velt::CaseKeeper
