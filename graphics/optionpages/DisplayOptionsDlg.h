#pragma once
// The "Display Options" page: lead superimposition, where the calibration pulse is drawn, the time line, how many
// leads, seconds and millivolts one lead strip shows, and the order of the leads, over a CViewOptions the owner
// passes in. The page writes into it only when the sheet applies; the three numbers are checked first, in this
// order, and a refused one keeps the sheet open with its message (the lead order and the numbers then stay as they
// were; the check boxes and radio choices are already stored).

#include "graphics/controls/XListCtrl.h"
#include "graphics/options/ViewOptions.h"
#include "vcore/ui/MultiLingualPropertyPage.h"

#include <string>
#include <vector>

namespace Velt::Graphics {

class CDisplayOptionsDlg : public Velt::Core::CMultiLingualPropertyPage {
public:
    static constexpr Velt::Platform::UINT kSuperimposedId = 238;
    static constexpr Velt::Platform::UINT kGlobalAnnotationsId = 501;
    static constexpr Velt::Platform::UINT kPulseIntoId = 231;
    static constexpr Velt::Platform::UINT kPulseOutId = 235;
    static constexpr Velt::Platform::UINT kTimelineId = 247;
    static constexpr Velt::Platform::UINT kAboveId = 515;
    static constexpr Velt::Platform::UINT kBelowId = 516;
    static constexpr Velt::Platform::UINT kLeadsId = 241;
    static constexpr Velt::Platform::UINT kSecondsId = 243;
    static constexpr Velt::Platform::UINT kMilliVoltsId = 245;
    static constexpr Velt::Platform::UINT kOrderListId = 588;
    static constexpr Velt::Platform::UINT kOrderSpinId = 263;

    // The options are the caller's and must outlive the page.
    explicit CDisplayOptionsDlg(CViewOptions& options);

    bool OnInitDialog() override;
    bool OnApply() override;

    CXListCtrl& OrderList() { return m_List; }
    Velt::Platform::CSpinButtonCtrl& OrderSpin() { return m_Spin; }

protected:
    void BuildDialog() override;
    void DoDataExchange(Velt::Platform::CDataExchange* dx) override;

private:
    void OnClickTimeLine();
    void OnDeltaposSpinOrder();
    void UpdateList();

    CViewOptions& m_Options;
    CXListCtrl m_List;
    Velt::Platform::CSpinButtonCtrl m_Spin;
    Velt::Platform::CButton m_Buttons[7];
    Velt::Platform::CButton m_Groups[5];
    Velt::Platform::CStatic m_Labels[4];
    Velt::Platform::CEdit m_Edits[3];
    int m_iPulse = 0;
    int m_iPosition = 0;
    int m_iSuperimposed = 0;
    int m_iGlobalAnnotations = 0;
    int m_iTimeline = 0;
    std::string m_Leads, m_Seconds, m_MilliVolts;
    std::vector<Velt::CLeadID> m_Order;
    int m_iSelected = -1;
};

} // namespace Velt::Graphics
