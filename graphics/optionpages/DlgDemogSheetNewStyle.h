#pragma once
// The single page of the new-style demographics sheet: one property grid with the recording start, the visit, the
// subject, the exam texts, the site, the trial, the investigator, the sponsor and the identifier roots of the
// recording's annotated-ECG document. The page notes a change as soon as the user changes an item, and writes every
// field at OK only when something changed.

#include "aecg/AnnotatedECG.h"
#include "graphics/controls/PropertyGrid.h"
#include "platform/os/OleDateTime.h"
#include "platform/ui/PropertySheet.h"

#include <string>
#include <vector>

namespace Velt::Graphics {

// An unset time becomes the zero calendar value (30 December 1899), marked valid; any other the same date and time
// of day, to the second. A calendar value that is not valid becomes an unset time.
Velt::Platform::COleDateTime TimeToOleDate(const Velt::Aecg::CFdaDateTime& time);
Velt::Aecg::CFdaDateTime OleDateToTime(const Velt::Platform::COleDateTime& date);

class CDlgDemogSheetNewStyle : public Velt::Platform::CPropertyPage {
public:
    static constexpr Velt::Platform::UINT kGridId = 6011;

    // The grid's items, by the page's member they edit.
    struct SItems {
        unsigned start, visitId, subjectId, subjectName, birth, age, gender, referredBy, treatment, comments, siteId,
            siteName, trialId, investigatorId, investigatorName, sponsorId, sponsorName, visitCodeSystem, subjectIdRoot,
            trialIdRoot, siteIdRoot, investigatorIdRoot, sponsorIdRoot;
    };

    CDlgDemogSheetNewStyle(Velt::Aecg::CAnnotatedECG& doc, bool readOnly, bool startEditable, bool keepDuration);

    bool IsChanged() const { return m_bChanged; }
    bool OnInitDialog() override;
    void OnOK() override;
    Velt::Platform::LRESULT OnItemChanged(unsigned item);
    void LoadFromDocument();
    void SaveToDocument();

    CPropertyGrid& Grid() { return m_Grid; }
    const SItems& Items() const { return m_Items; }
    static const std::vector<std::string>& GenderChoices();

protected:
    void BuildDialog() override;

private:
    int GetGenderIndex() const;
    // Copies a text item into the member when it differs, and notes the change.
    void TakeText(unsigned item, std::string& member);

    CPropertyGrid m_Grid;
    Velt::Aecg::CAnnotatedECG* m_pDoc;
    bool m_bChanged = false;
    bool m_bReadOnly;
    bool m_bStartEditable;
    bool m_bKeepDuration;
    SItems m_Items{};
    Velt::Aecg::CFdaDateTime m_RecordingStart;
    bool m_bStartChanged = false;
    std::string m_VisitCode, m_SubjectId, m_SubjectName;
    Velt::Aecg::CFdaDateTime m_BirthTime;
    std::string m_Age, m_LoadedAge;
    int m_iGender = 0;
    std::string m_SiteId, m_SiteName, m_TrialId, m_InvestigatorId, m_InvestigatorName, m_SponsorId, m_SponsorName,
        m_ReferredBy, m_Treatment, m_Comments, m_VisitCodeSystem, m_SubjectIdRoot, m_TrialIdRoot, m_SiteIdRoot,
        m_InvestigatorIdRoot, m_SponsorIdRoot;
};

} // namespace Velt::Graphics
