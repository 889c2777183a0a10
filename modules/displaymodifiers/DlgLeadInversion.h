#pragma once
// " Select the leads to invert": one check box per lead of the open recording, in columns of four; OK copies the
// boxes to the lead list.

#include "model/LeadInversion.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <memory>
#include <vector>

namespace Velt::DisplayModifiers {

class CDlgLeadInversion : public Velt::Platform::CDialog {
public:
    explicit CDlgLeadInversion(std::vector<LEAD_INVERSION_NODE>& leads, Velt::Platform::CWnd* parent = nullptr);
    ~CDlgLeadInversion() override;

    bool OnInitDialog() override;
    void OnOK() override;

    std::size_t BoxCount() const { return m_Boxes.size(); }
    Velt::Platform::CButton& Box(std::size_t index) { return *m_Boxes.at(index); }

protected:
    void BuildDialog() override;

private:
    std::vector<LEAD_INVERSION_NODE>& m_Leads;
    Velt::Platform::CButton m_Ok, m_Cancel;
    std::vector<std::unique_ptr<Velt::Platform::CButton>> m_Boxes;
};

} // namespace Velt::DisplayModifiers
