/*
 * Builds the sheet around four pages that are its own members and work on the caller's document.
 * The style decides which of them are added, so the rest exist without being shown, and the stored
 * options later give OnInitSheet its button texts.
 */
#include "graphics/optionpages/DlgDemographics.h"

using namespace Velt::Platform;

namespace Velt::Graphics {

void CDlgDemographicsOptions::Defaults() {
    m_style = 0;
    m_caption.clear();
    m_startPage = 0;
    m_parent = nullptr;
    m_readOnly = false;
    m_startEditable = false;
    m_keepDuration = false;
    // A doubled ampersand shows as one; a single one would mark a keyboard shortcut.
    m_okText = "Save && Close";
    m_cancelText = "Close";
}

// The options are moved only in the last initializer, after the base and the pages have read them,
// so m_Options must stay declared behind the pages. A negative start page becomes 0.
CDlgDemographics::CDlgDemographics(CDlgDemographicsOptions options, Velt::Aecg::CAnnotatedECG& doc)
    : CPropertySheet(options.m_caption, options.m_parent, static_cast<UINT>(std::max(0, options.m_startPage))),
      m_ClinicalTrial(doc, options.m_readOnly),
      m_SubjectVisit(doc, options.m_readOnly, options.m_startEditable, options.m_keepDuration),
      m_Exam(doc, options.m_readOnly),
      m_NewStyle(doc, options.m_readOnly, options.m_startEditable, options.m_keepDuration),
      m_Options(std::move(options)) {
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    if (m_Options.m_style == 0) {
        AddPage(&m_SubjectVisit);
        AddPage(&m_ClinicalTrial);
        AddPage(&m_Exam);
    }
    if (m_Options.m_style == 1)
        AddPage(&m_NewStyle);
}

CDlgDemographics::~CDlgDemographics() {
    // The pages are members: they leave the sheet before they go.
    while (GetPageCount() > 0)
        RemovePage(0);
}

INT_PTR CDlgDemographics::DoModal() {
    return CPropertySheet::DoModal();
}

void CDlgDemographics::OnInitSheet() {
    SetButtonText(PSBTN_CANCEL, m_Options.m_cancelText);
    SetButtonText(PSBTN_OK, m_Options.m_okText);
    if (m_Options.m_readOnly)
        ShowButton(PSBTN_OK, false);
}

bool CDlgDemographics::IsChanged() const {
    return m_SubjectVisit.IsChanged() || m_ClinicalTrial.IsChanged() || m_Exam.IsChanged() || m_NewStyle.IsChanged();
}

} // namespace Velt::Graphics
