#pragma once

#include "aecg/ClinicalTrialActs.h"
#include "aecg/FdaDateTime.h"
#include "aecg/Series.h"

#include <string>

namespace Velt::Aecg {

// The root of an annotated-ECG document, the act written as "AnnotatedECG" that holds everything else.
class CAnnotatedECG : public TTagImpl<CAnnotatedECG, CAct> {
    VELT_AECG_ELEMENT(CAnnotatedECG)
    static constexpr const char* kCodes[] = {"OBS", "EVN"};

    CStringHolder m_Xmlns, m_XmlnsVoc, m_XmlnsXsi, m_SchemaLocation, m_Type;
    CID m_Id;
    CCode m_Code;
    CText m_Text;
    CQuantityInterval m_EffectiveTime;
    CCode m_ConfidentialityCode;
    CCode m_ReasonCode;
    CTimepointEventComponentOf m_ComponentOf;
    CRelativeTimePointDefinition m_Definition;
    CAnnotatedECGLocation m_Location;
    CTagList<CRelatedObservationControlVariable> m_ControlVariable;
    CTagList<CPertainsTo> m_PertainsTo;
    CTagList<CSeriesComponent> m_Component;
    // Not elements: the comment the writer puts before the root holds the first, then the second; the reader
    // collects the comments found before the root into the second when asked to.
    std::string m_FirstHeaderText;
    std::string m_SecondHeaderText;

    static auto Fields();
    void OnClear();
    // The root's own attributes come before its codes.
    void GetAttributes(std::vector<TagAttribute>& attributes) override;
};

// Instantiated once, in aecg/AnnotatedECG.cpp.
VELT_AECG_EXTERN_ELEMENT(CAnnotatedECG);

// ---- Code systems

CCode MakeMdcCode(const char* code = nullptr, const char* displayName = nullptr);
CCode MakeLoincCode(const char* code = nullptr, const char* displayName = nullptr);
CCode MakeActCode(const char* code = nullptr, const char* displayName = nullptr);
CCode MakeAnnotationCode(const char* code = nullptr, const char* displayName = nullptr);
CCode MakeControlVariableCode(const char* code = nullptr, const char* displayName = nullptr);

// The control variables that the accessors keep.
CCode MakeAgeCode();
CCode MakeWeightCode();
CCode MakeHeightCode();
CCode MakeAdditionalNotesCode();

// ---- Field accessors. Getters give the fallback for an empty or unreadable field; setters store with the
// holder rules (an empty text makes a value absent). A series index at or past the end appends empty series.

void SetSubjectLastName(CAnnotatedECG& doc, const std::string& text);
std::string GetSubjectLastName(CAnnotatedECG& doc, const std::string& fallback = "");
void SetSubjectFirstName(CAnnotatedECG& doc, const std::string& text);
std::string GetSubjectFirstName(CAnnotatedECG& doc, const std::string& fallback = "");
void SetSubjectMiddleName(CAnnotatedECG& doc, const std::string& text);
std::string GetSubjectMiddleName(CAnnotatedECG& doc, const std::string& fallback = "");
void SetSubjectFullName(CAnnotatedECG& doc, const std::string& text);
std::string GetSubjectFullName(CAnnotatedECG& doc, const std::string& fallback = "");
std::string GetSubjectInitials(CAnnotatedECG& doc);
std::string GetSubjectId(CAnnotatedECG& doc, const std::string& fallback = "");
void SetSubjectId(CAnnotatedECG& doc, const std::string& text);
std::string GetSubjectBirthDate(CAnnotatedECG& doc, const char* format, const std::string& fallback = "");
void SetSubjectBirthDate(CAnnotatedECG& doc, const std::string& text, const char* format);
// "male"/"m", "female"/"f", "undifferentiated"/"un" (any case) set the administrative gender; others set nothing.
void SetSubjectGender(CAnnotatedECG& doc, const std::string& text);
void SetSubjectRaceCode(CAnnotatedECG& doc, const std::string& text);
void SetSubjectRaceCodeSystem(CAnnotatedECG& doc, const std::string& text);
std::string GetVisitCode(CAnnotatedECG& doc, const std::string& fallback = "");
std::string GetVisit(CAnnotatedECG& doc, const std::string& fallback = "");
std::string GetTimepointEventCode(CAnnotatedECG& doc, const std::string& fallback = "");
void SetTimepointEventCode(CAnnotatedECG& doc, const std::string& text);
void SetSiteId(CAnnotatedECG& doc, const std::string& text);
void SetProtocolId(CAnnotatedECG& doc, const std::string& text);
void SetReasonForEcg(CAnnotatedECG& doc, const std::string& text);
std::string GetReasonForEcg(CAnnotatedECG& doc, const std::string& fallback = "");

std::string GetSeriesStartTimeText(CAnnotatedECG& doc, const char* format, int series,
                                   const std::string& fallback = "");
CFdaDateTime GetSeriesStartTime(CAnnotatedECG& doc, int series = 0);
CFdaDateTime GetSeriesEndTime(CAnnotatedECG& doc, int series = 0);
// An empty text removes the time; a text that does not match the format leaves it unchanged.
void SetSeriesStartTimeText(CAnnotatedECG& doc, const std::string& text, const char* format, int series = 0);
void SetSeriesEndTimeText(CAnnotatedECG& doc, const std::string& text, const char* format, int series = 0);
void SetSeriesStartTime(CAnnotatedECG& doc, const CFdaDateTime& time, int series = 0);
void SetSeriesEndTime(CAnnotatedECG& doc, const CFdaDateTime& time, int series = 0);
void SetSeriesStartTime(CAnnotatedECG& doc, const boost::posix_time::ptime& time, int series = 0);
void SetSeriesEndTime(CAnnotatedECG& doc, const boost::posix_time::ptime& time, int series = 0);
std::string GetRecorderId(CAnnotatedECG& doc, int series, const std::string& fallback = "");
void SetRecorderId(CAnnotatedECG& doc, const std::string& text, int series = 0);
std::string GetRecorderName(CAnnotatedECG& doc, int series, const std::string& fallback = "");
std::string GetRecorderSoftware(CAnnotatedECG& doc, int series, const std::string& fallback = "");
std::string GetRecorderManufacturer(CAnnotatedECG& doc, int series, const std::string& fallback = "");
// The model name of the device that recorded the series.
std::string GetSeriesDeviceText(CAnnotatedECG& doc, int series, const std::string& fallback = "");
void SetSeriesDeviceText(CAnnotatedECG& doc, const std::string& text, int series = 0);

// The index of the control variable with the code and code system of the given code; when none has them, the index
// where a new one would go (append) or -1.
int FindControlVariable(CAnnotatedECG& doc, const CCode& code, bool append);
std::string GetControlVariableValue(CAnnotatedECG& doc, const CCode& code, const std::string& fallback = "");
std::string GetControlVariableUnit(CAnnotatedECG& doc, const CCode& code, const std::string& fallback = "");
// A value that is empty or one blank removes the quantity (the control variable stays, empty and unwritten).
void SetControlVariableQuantity(CAnnotatedECG& doc, const CCode& code, const std::string& value,
                                const std::string& unit);
std::string GetControlVariableText(CAnnotatedECG& doc, const CCode& code, const std::string& fallback = "");
void SetControlVariableText(CAnnotatedECG& doc, const CCode& code, const std::string& text);

std::string GetSubjectAge(CAnnotatedECG& doc, const std::string& fallback = "");
std::string GetSubjectAgeUnit(CAnnotatedECG& doc, const std::string& fallback = "");
void SetSubjectAge(CAnnotatedECG& doc, const std::string& value, const std::string& unit);
std::string GetSubjectWeight(CAnnotatedECG& doc, const std::string& fallback = "");
std::string GetSubjectWeightUnit(CAnnotatedECG& doc, const std::string& fallback = "");
void SetSubjectWeight(CAnnotatedECG& doc, const std::string& value, const std::string& unit);
std::string GetSubjectHeight(CAnnotatedECG& doc, const std::string& fallback = "");
std::string GetSubjectHeightUnit(CAnnotatedECG& doc, const std::string& fallback = "");
void SetSubjectHeight(CAnnotatedECG& doc, const std::string& value, const std::string& unit);
std::string GetAdditionalNotes(CAnnotatedECG& doc, const std::string& fallback = "");
void SetAdditionalNotes(CAnnotatedECG& doc, const std::string& text);

// ---- The demographics dialogs' fields. Reading never adds an element: a trial without a site or an investigator
// gives the fallback and stays as it was.

std::string GetSubjectIdRoot(CAnnotatedECG& doc, const std::string& fallback = "");
void SetSubjectIdRoot(CAnnotatedECG& doc, const std::string& text);
// The administrative gender code ("M", "F", "UN"); the fallback when none is stored.
std::string GetSubjectGender(CAnnotatedECG& doc, const std::string& fallback = "");
void ClearSubjectGender(CAnnotatedECG& doc);
std::string GetSubjectBirthDateText(CAnnotatedECG& doc, const char* format, const std::string& fallback = "");
CFdaDateTime GetSubjectBirthTime(CAnnotatedECG& doc);
// Stores the calendar date of the time; an unset time removes the birth time.
void SetSubjectBirthTime(CAnnotatedECG& doc, const CFdaDateTime& time);
void SetVisitCode(CAnnotatedECG& doc, const std::string& text);
std::string GetVisitCodeSystem(CAnnotatedECG& doc, const std::string& fallback = "");
void SetVisitCodeSystem(CAnnotatedECG& doc, const std::string& text);
std::string GetTrialId(CAnnotatedECG& doc, const std::string& fallback = "");
void SetTrialId(CAnnotatedECG& doc, const std::string& text);
std::string GetTrialIdRoot(CAnnotatedECG& doc, const std::string& fallback = "");
void SetTrialIdRoot(CAnnotatedECG& doc, const std::string& text);
std::string GetTrialProtocolId(CAnnotatedECG& doc, const std::string& fallback = "");
void SetTrialProtocolId(CAnnotatedECG& doc, const std::string& text);
std::string GetTrialProtocolIdRoot(CAnnotatedECG& doc, const std::string& fallback = "");
void SetTrialProtocolIdRoot(CAnnotatedECG& doc, const std::string& text);
std::string GetSiteId(CAnnotatedECG& doc, const std::string& fallback = "");
std::string GetSiteIdRoot(CAnnotatedECG& doc, const std::string& fallback = "");
void SetSiteIdRoot(CAnnotatedECG& doc, const std::string& text);
std::string GetSiteName(CAnnotatedECG& doc, const std::string& fallback = "");
void SetSiteName(CAnnotatedECG& doc, const std::string& text);
std::string GetInvestigatorId(CAnnotatedECG& doc, const std::string& fallback = "");
void SetInvestigatorId(CAnnotatedECG& doc, const std::string& text);
std::string GetInvestigatorIdRoot(CAnnotatedECG& doc, const std::string& fallback = "");
void SetInvestigatorIdRoot(CAnnotatedECG& doc, const std::string& text);
std::string GetInvestigatorName(CAnnotatedECG& doc, const std::string& fallback = "");
void SetInvestigatorName(CAnnotatedECG& doc, const std::string& text);
std::string GetSponsorId(CAnnotatedECG& doc, const std::string& fallback = "");
void SetSponsorId(CAnnotatedECG& doc, const std::string& text);
std::string GetSponsorIdRoot(CAnnotatedECG& doc, const std::string& fallback = "");
void SetSponsorIdRoot(CAnnotatedECG& doc, const std::string& text);
std::string GetSponsorName(CAnnotatedECG& doc, const std::string& fallback = "");
void SetSponsorName(CAnnotatedECG& doc, const std::string& text);

} // namespace Velt::Aecg
