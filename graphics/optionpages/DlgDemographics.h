#pragma once
// The demographics sheet: reads and edits the demographic and study data of one recording, all of it kept in the
// recording's annotated-ECG document, which the pages change in place when the sheet ends with OK. Style 0 shows the
// classic pages "Subject and Visit", "Clinical Trial" and "Exam"; style 1 the single property-grid page. The sheet
// has no Apply button; read-only hides OK. IsChanged tells the caller whether any page changed the document.

#include "aecg/AnnotatedECG.h"
#include "graphics/optionpages/DlgDemogExam.h"
#include "graphics/optionpages/DlgDemogSheetNewStyle.h"
#include "graphics/optionpages/DlgDemogSiteProtInvest.h"
#include "graphics/optionpages/DlgDemogSubjectVisit.h"
#include "platform/ui/PropertySheet.h"

#include <string>

namespace Velt::Graphics {

class CDlgDemographicsOptions {
public:
    CDlgDemographicsOptions() { Defaults(); }
    CDlgDemographicsOptions(const CDlgDemographicsOptions&) = default;
    CDlgDemographicsOptions& operator=(const CDlgDemographicsOptions&) = default;
    virtual ~CDlgDemographicsOptions() = default;

    void Defaults();

    int m_style = 0;
    std::string m_caption;
    int m_startPage = 0;
    Velt::Platform::CWnd* m_parent = nullptr;
    bool m_readOnly = false;
    bool m_startEditable = false;
    bool m_keepDuration = false;
    std::string m_okText;
    std::string m_cancelText;
};

class CDlgDemographics : public Velt::Platform::CPropertySheet {
public:
    // The document must outlive the sheet.
    CDlgDemographics(CDlgDemographicsOptions options, Velt::Aecg::CAnnotatedECG& doc);
    ~CDlgDemographics() override;

    Velt::Platform::INT_PTR DoModal() override;
    bool IsChanged() const;

    CDlgDemogSubjectVisit& SubjectVisitPage() { return m_SubjectVisit; }
    CDlgDemogSiteProtInvest& ClinicalTrialPage() { return m_ClinicalTrial; }
    CDlgDemogExam& ExamPage() { return m_Exam; }
    CDlgDemogSheetNewStyle& NewStylePage() { return m_NewStyle; }
    const CDlgDemographicsOptions& Options() const { return m_Options; }

protected:
    // Puts the caller's button texts on the sheet's buttons and hides OK when read-only.
    void OnInitSheet() override;

private:
    CDlgDemogSiteProtInvest m_ClinicalTrial;
    CDlgDemogSubjectVisit m_SubjectVisit;
    CDlgDemogExam m_Exam;
    CDlgDemogSheetNewStyle m_NewStyle;
    CDlgDemographicsOptions m_Options;
};

} // namespace Velt::Graphics
