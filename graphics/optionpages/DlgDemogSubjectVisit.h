#pragma once
// The "Subject and Visit" page of the demographics sheet: the recording start, the visit and the subject of the
// recording's annotated-ECG document. Dates and times are never typed: a key in one of those fields opens the value
// edit dialog, whose result replaces the field (and, for a date, recomputes the age).

#include "aecg/AnnotatedECG.h"
#include "graphics/optionpages/DlgDemogEditDate.h"
#include "platform/ui/PropertySheet.h"

#include <functional>
#include <string>

namespace Velt::Graphics {

// The document's gender text as an item of the gender choices: 1 "M"/"male", 2 "F"/"female", 3 "UN"/
// "Undifferentiated" (any case), 0 (none) for anything else.
int DemographicGenderIndex(const std::string& gender);

class CDlgDemogSubjectVisit : public Velt::Platform::CPropertyPage {
public:
    static constexpr Velt::Platform::UINT kRecDateId = 606;
    static constexpr Velt::Platform::UINT kRecTimeId = 608;
    static constexpr Velt::Platform::UINT kVisitCodeId = 719;
    static constexpr Velt::Platform::UINT kVisitCodeSystemId = 717;
    static constexpr Velt::Platform::UINT kSubjectId = 699;
    static constexpr Velt::Platform::UINT kSubjectIdRootId = 700;
    static constexpr Velt::Platform::UINT kSubjectNameId = 701;
    static constexpr Velt::Platform::UINT kBirthDateId = 698;
    static constexpr Velt::Platform::UINT kGenderId = 575;
    static constexpr Velt::Platform::UINT kAgeId = 696;

    CDlgDemogSubjectVisit(Velt::Aecg::CAnnotatedECG& doc, bool readOnly, bool startEditable, bool keepDuration);

    bool IsChanged() const { return m_bChanged; }
    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataInfoFieldsExchange(int load);

    void OnEnUpdateRecDate();
    void OnEnUpdateRecTime();
    void OnEnUpdateBirthDate();

protected:
    void BuildDialog() override;
    void DoDataExchange(Velt::Platform::CDataExchange* dx) override;

private:
    // Drops what was typed into the field and lets the value dialog change it instead.
    void EditThroughDialog(std::string& field, CDlgDemogEditDate::DIALOG_TYPE type, const std::string& value,
                           const std::string& title, bool isDate);

    Velt::Platform::CComboBox m_Gender;
    Velt::Platform::CEdit m_RecDateEdit, m_RecTimeEdit, m_VisitCodeEdit, m_VisitCodeSystemEdit, m_SubjectIdEdit,
        m_SubjectIdRootEdit, m_SubjectNameEdit, m_BirthDateEdit, m_AgeEdit;
    Velt::Platform::CButton m_EcgGroup, m_VisitGroup, m_SubjectGroup;
    Velt::Platform::CStatic m_Labels[10];
    std::string m_RecDate, m_RecTime, m_BirthDate, m_SubjectId, m_VisitCode, m_SubjectName, m_Age, m_SubjectIdRoot,
        m_VisitCodeSystem;
    bool m_bChanged = false;
    std::string m_LoadedRecDate, m_LoadedRecTime, m_LoadedBirthDate, m_LoadedSubjectId, m_LoadedVisitCode,
        m_LoadedSubjectName, m_LoadedAge, m_LoadedSubjectIdRoot, m_LoadedVisitCodeSystem;
    int m_iLoadedGender = 0;
    Velt::Aecg::CAnnotatedECG* m_pDoc;
    bool m_bReadOnly;
    bool m_bStartEditable;
    bool m_bKeepDuration;
};

} // namespace Velt::Graphics
