#pragma once
// "Automatic Strips Selection": which rhythm types give automatic strips in the report (a row each, checked when
// printed) and whether strips of the ventricular templates are added. OK writes the choices into the options it was
// given; Cancel leaves them.

#include "modules/stripeditor/AutomaticStrips.h"

#include "graphics/controls/XListCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

namespace Velt::StripEditor {

class CDlgAutoStripSelection : public Velt::Platform::CDialog {
public:
    enum : unsigned { IDC_RHYTHMS = 6050, IDC_V_TEMPLATES = 6051 };

    CDlgAutoStripSelection(CAutomaticStripsOptions* options, Velt::Platform::CWnd* parent);

    bool OnInitDialog() override;
    void OnOK() override;

    Graphics::CXListCtrl& Rhythms() { return m_Rhythms; }

protected:
    void BuildDialog() override;

private:
    CAutomaticStripsOptions* m_pOptions;
    Velt::Platform::CButton m_RhythmsGroup, m_TemplatesGroup, m_VTemplates, m_Ok, m_Cancel;
    Graphics::CXListCtrl m_Rhythms;
};

} // namespace Velt::StripEditor
