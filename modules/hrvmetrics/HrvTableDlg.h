#pragma once
// The "HRV" table dialog: the HRV table lines in a grid whose first column stays in place when the grid scrolls
// sideways (day rows yellow, night rows blue, the whole recording grey, every other plain row shaded), and "Export",
// which saves the dialog's lines to a CSV file of the user's choice.

#include "graphics/controls/TextGrid.h"
#include "platform/gdi/WinTypes.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <string>
#include <vector>

namespace Velt::HrvMetrics {

// The table's grid: the first column stays in place when the others scroll sideways.
using CHrvGrid = Velt::Graphics::CTextGrid;

class CHRVTableDlg : public Velt::Platform::CDialog {
public:
    enum { IDD = 6000, IDC_EXPORT = 6001, IDC_GRID = 6002 };

    // The Export button's chooser opens in the folder given.
    explicit CHRVTableDlg(std::vector<std::string> lines, Velt::Platform::CWnd* parent = nullptr,
                          std::string exportFolder = {});
    bool OnInitDialog() override;
    void OnExport();

    CHrvGrid& Grid() { return m_Grid; }

protected:
    void BuildDialog() override;

private:
    void FillGrid();

    std::vector<std::string> m_Lines;
    std::string m_ExportFolder;
    CHrvGrid m_Grid;
    Velt::Platform::CButton m_Export;
    Velt::Platform::CButton m_Ok;
};

} // namespace Velt::HrvMetrics
