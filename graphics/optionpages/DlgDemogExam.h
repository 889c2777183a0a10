#pragma once
// The "Exam" page of the demographics sheet: who referred the subject, the current medication and free comments,
// kept as three control variables of the recording's annotated-ECG document. The document holds line feeds alone;
// the edits show carriage return and line feed.

#include "aecg/AnnotatedECG.h"
#include "platform/ui/PropertySheet.h"

#include <string>

namespace Velt::Graphics {

// Line ends made uniform for an edit ("\r\n", then "\r", become "\n"; every "\n" becomes "\r\n"), and back for the
// document (every "\r\n" becomes "\n").
std::string ToEditLineEnds(const std::string& text);
std::string ToDocumentLineEnds(const std::string& text);

// The three exam texts of the document, shared by the exam page and the new-style page.
class CDemogExamTexts {
public:
    static std::string ReferredBy(Velt::Aecg::CAnnotatedECG& doc);
    static std::string Treatment(Velt::Aecg::CAnnotatedECG& doc);
    static std::string Comment(Velt::Aecg::CAnnotatedECG& doc);
    static void ReferredBy(Velt::Aecg::CAnnotatedECG& doc, const std::string& text);
    static void Treatment(Velt::Aecg::CAnnotatedECG& doc, const std::string& text);
    static void Comment(Velt::Aecg::CAnnotatedECG& doc, const std::string& text);
};

class CDlgDemogExam : public Velt::Platform::CPropertyPage {
public:
    static constexpr Velt::Platform::UINT kTreatmentId = 544;
    static constexpr Velt::Platform::UINT kReferredById = 543;
    static constexpr Velt::Platform::UINT kCommentId = 545;

    // The document must outlive the page.
    CDlgDemogExam(Velt::Aecg::CAnnotatedECG& doc, bool readOnly);

    bool IsChanged() const { return m_bChanged; }
    bool OnInitDialog() override;
    void OnOK() override;
    // 1 loads the texts from the document and clears the changed flag; 0 stores them and sets the flag when one
    // differs from its value at load.
    void DoDataInfoFieldsExchange(int load);

protected:
    void BuildDialog() override;
    void DoDataExchange(Velt::Platform::CDataExchange* dx) override;

private:
    Velt::Platform::CEdit m_TreatmentEdit;
    Velt::Platform::CEdit m_ReferredByEdit;
    Velt::Platform::CEdit m_CommentEdit;
    Velt::Platform::CButton m_ExamGroup, m_CommentGroup;
    Velt::Platform::CStatic m_ReferredByLabel, m_TreatmentLabel;
    std::string m_Treatment, m_ReferredBy, m_Comment;
    bool m_bChanged = false;
    std::string m_LoadedTreatment, m_LoadedReferredBy, m_LoadedComment;
    Velt::Aecg::CAnnotatedECG* m_pDoc;
    bool m_bReadOnly;
};

} // namespace Velt::Graphics
