#pragma once
// "Template visualization options": which part of the beat the template cells show and on which leads. The dialog
// edits the caller's copies; OK rewrites the lead selection as (recording lead, template channel) pairs and refuses
// to end without a lead.

#include "model/ECG.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace Velt {
class CHolter;
}

namespace Velt::TemplateView {

using LeadPairs = std::vector<std::pair<int, int>>;

class CDlgTemplateComplex : public Velt::Platform::CDialog {
public:
    enum : unsigned {
        IDC_RADIO_PQRST = 6034,
        IDC_RADIO_PQRS = 6035,
        IDC_RADIO_QRS = 6036,
        IDC_RADIO_QRST = 6037,
        IDC_CHECK_FIRST_LEAD = 6038, // + lead index, 12 leads
    };
    static constexpr int kLeads = 12;

    // templateMask: the beat-detector option "ChnlMaskTemplates" (the leads templates are computed on).
    CDlgTemplateComplex(int* complexType, Velt::CHolter* recording, int templateMask, LeadPairs* leads,
                        Velt::Platform::CWnd* parent);

    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(Velt::Platform::CDataExchange* dx) override;

    Velt::Platform::CButton& LeadCheck(int lead) { return m_LeadChecks[std::size_t(lead)]; }
    Velt::Platform::CButton& ComplexRadio(int type) { return m_Radios[std::size_t(type)]; }

protected:
    void BuildDialog() override;

private:
    int* m_pComplexType;
    std::array<int, kLeads> m_LeadCheck{};
    LeadPairs* m_pLeads;
    Velt::CHolter* m_pRecording;
    std::vector<int> m_TemplateLeadFlags;
    std::shared_ptr<Velt::CECG> m_pLeadECG;
    std::array<Velt::Platform::CButton, 4> m_Radios;
    std::array<Velt::Platform::CButton, kLeads> m_LeadChecks;
    Velt::Platform::CButton m_ComplexGroup;
    Velt::Platform::CButton m_LeadGroup;
    Velt::Platform::CButton m_Ok;
    Velt::Platform::CButton m_Cancel;
};

} // namespace Velt::TemplateView
