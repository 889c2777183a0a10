#pragma once
// "Strips Details": every strip the report will print, the ones the user selected ("Manual") and the automatic ones
// ("Auto"), with their labels (editable for selected strips), start times, lengths and layouts (a drop-down list).
// Selecting a row shows the strip in the page; "Delete Selected" removes the checked rows' strips (all of them when
// the header's check box is set). The dialog works on the lists it is given: the page passes copies.

#include "modules/stripeditor/StripsForPrinting.h"

#include "graphics/controls/XListCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <boost/signals2/signal.hpp>

#include <string>
#include <vector>

namespace Velt {
class CHolter;
}

namespace Velt::StripEditor {

class CDlgStripSelectedDetails : public Velt::Platform::CDialog {
public:
    enum : unsigned { IDC_STRIPS = 6030, IDC_DELETE = 6032 };
    enum EColumn : int { kCheckColumn = 0, kSelectionColumn, kLabelColumn, kTimeColumn, kLengthColumn, kLayoutColumn };
    // The header check box: 1 unchecked, 2 checked.
    enum : int { kHeaderUnchecked = 1, kHeaderChecked = 2 };

    CDlgStripSelectedDetails(StripList* selected, StripList* automatic, CHolter* recording,
                             Velt::Platform::CWnd* parent);

    bool OnInitDialog() override;
    void OnOK() override;

    // The strip of a selected row, for the page to show.
    boost::signals2::signal<void(CStripToPrint)> m_sigShowStrip;

    Graphics::CXListCtrl& Strips() { return m_Strips; }
    int GetHeaderCheckedState() const { return m_iHeaderState; }
    // Setting the header's check box sets every row's as well.
    void SetHeaderCheckedState(int state);
    // As the user typing a label into a row's label cell.
    void EditLabel(int row, const std::string& text);
    const std::vector<std::string>& LayoutTexts() const { return m_LayoutTexts; }

protected:
    void BuildDialog() override;

private:
    void FillRows();
    void OnDeleteSelected();
    void OnRowChanged();
    void OnColumnClicked();
    CStripToPrint* StripOfRow(int row);

    StripList* m_pSelected;
    StripList* m_pAutomatic;
    CHolter* m_pRecording;
    std::vector<std::string> m_LayoutTexts;
    bool m_bTwelveLeads = false;
    int m_iHeaderState = kHeaderUnchecked;
    int m_iShownRow = -1;

    Graphics::CXListCtrl m_Strips;
    Velt::Platform::CButton m_Delete, m_Ok, m_Cancel;
};

} // namespace Velt::StripEditor
