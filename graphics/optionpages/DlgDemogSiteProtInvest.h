#pragma once
// The "Clinical Trial" page of the demographics sheet: thirteen plain texts of the recording's annotated-ECG document
// (trial and protocol ids with their roots; id, root and name of the site, the investigator and the sponsor). It
// copies texts between its edits and the document; "..." explains the two trial ids.

#include "aecg/AnnotatedECG.h"
#include "platform/ui/PropertySheet.h"

#include <array>
#include <string>

namespace Velt::Graphics {

class CDlgDemogSiteProtInvest : public Velt::Platform::CPropertyPage {
public:
    static constexpr Velt::Platform::UINT kMoreInfoId = 416;
    static constexpr int kFieldCount = 13;
    // The edits in the order the page loads and stores their fields: site id, site id root, site name,
    // investigator id, investigator id root, investigator name, protocol id, trial id root, trial id, protocol id
    // root, sponsor id, sponsor id root, sponsor name.
    static const std::array<Velt::Platform::UINT, kFieldCount> kFieldIds;

    CDlgDemogSiteProtInvest(Velt::Aecg::CAnnotatedECG& doc, bool readOnly);

    bool IsChanged() const { return m_bChanged; }
    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataInfoFieldsExchange(int load);
    void OnMoreInfo();
    // The text "..." shows.
    static std::string MoreInfoText();

protected:
    void BuildDialog() override;
    void DoDataExchange(Velt::Platform::CDataExchange* dx) override;

private:
    std::array<Velt::Platform::CEdit, kFieldCount> m_Edits;
    std::array<Velt::Platform::CStatic, kFieldCount> m_Labels;
    std::array<Velt::Platform::CButton, 4> m_Groups;
    Velt::Platform::CButton m_MoreInfo;
    std::array<std::string, kFieldCount> m_Texts;
    bool m_bChanged = false;
    std::array<std::string, kFieldCount> m_Loaded;
    Velt::Aecg::CAnnotatedECG* m_pDoc;
    bool m_bReadOnly;
};

} // namespace Velt::Graphics
