#pragma once
// The strip editor's settings: the RR labels next to beats, whether the current item is always centred, the review
// modes and the context view under the strip (its seconds, millivolts and leads). The dialog works on copies; the
// caller's values change only when OK passes every check.

#include "graphics/options/ECGDrawOptions.h"
#include "modules/stripeditor/EditableECGView.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListCtrl.h"

namespace Velt::StripEditor {

class CDlgSQEOptions : public Velt::Platform::CDialog {
public:
    enum : unsigned {
        IDC_DISPLAY_RR = 6020,
        IDC_DISPLAY_RRP = 6021,
        IDC_REVIEW_MODE = 6022,
        IDC_MIMIC = 6023,
        IDC_ALWAYS_CENTER = 6025,
        IDC_DO_NOT_CENTER = 6026,
        IDC_CONTEXT_VIEW = 6032,
        IDC_SECONDS = 6036,
        IDC_MVOLTS = 6037,
        IDC_LEADS = 6038,
    };
    static constexpr const char* kNoLeads =
        "No leads selected!\nAt least one lead must be visualized into the context view.";

    // centring: 0 always centre, 1 do not; the others 0 or 1. ecg: its leads are offered for the context view.
    CDlgSQEOptions(CEditableECGView::LabelTypes& infoToDisplay, int& centring, int& contextShown, int& reviewMode,
                   int& mimic, Graphics::CECGDrawOptions& context, const CECG* ecg, bool viewerMode,
                   Velt::Platform::CWnd* parent);

    bool OnInitDialog() override;
    void OnOK() override;

    Velt::Platform::CListCtrl& Leads() { return m_Leads; }

protected:
    void BuildDialog() override;
    void DoDataExchange(Velt::Platform::CDataExchange* dx) override;
    Velt::Platform::BOOL OnCommand(Velt::Platform::WPARAM wParam, Velt::Platform::LPARAM lParam) override;

private:
    void EnableContextControls();

    CEditableECGView::LabelTypes& m_InfoToDisplay;
    int& m_iCentring;
    int& m_iContextShown;
    int& m_iReviewMode;
    int& m_iMimic;
    Graphics::CECGDrawOptions& m_Context;
    const CECG* m_pECG;
    bool m_bViewerMode;
    // The values the controls exchange with.
    int m_iCentringValue = 0;
    int m_iContextValue = 0;
    int m_iReviewValue = 0;
    int m_iMimicValue = 0;
    double m_dSeconds = 0;
    double m_dMVolts = 0;

    Velt::Platform::CButton m_RRGroup, m_ItemGroup, m_ReviewGroup, m_ContextGroup;
    Velt::Platform::CButton m_DisplayRR, m_DisplayRRp, m_AlwaysCenter, m_DoNotCenter, m_Review, m_Mimic, m_ContextView;
    Velt::Platform::CStatic m_SecondsLabel, m_MVoltsLabel, m_LeadsLabel;
    Velt::Platform::CEdit m_Seconds, m_MVolts;
    Velt::Platform::CListCtrl m_Leads;
    Velt::Platform::CButton m_Ok, m_Cancel;
};

} // namespace Velt::StripEditor
