/*
 * Gives an annotated-ECG document its defaults and its serialisation table, and offers free
 * functions that read and write single values deep inside its tree. An accessor walks from the
 * root through a small path helper to one holder, so the document is the only state shared between
 * calls. Plain getters turn an empty holder into the caller's fallback; times pass through
 * CFdaDateTime in both directions. Age, weight, height and notes have no member of their own: they
 * are entries in the control variable list, found by code and code system. Lists grow through
 * GetAt, so helpers that must not change the document test for an empty list first.
 */
#include "aecg/AnnotatedECG.h"

#include "aecg/TagFieldsImpl.h"

#include <boost/algorithm/string.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <locale>
#include <sstream>

namespace Velt::Aecg {

// ---- Field tables

auto CAnnotatedECG::Fields() {
    using C = CAnnotatedECG;
    // Ties each serialised member to its XML name, as an attribute, a single child or a repeated
    // child. The two header texts are left out because they are not part of the root element. A
    // new member needs an entry here, and a new attribute needs one in GetAttributes as well.
    return std::make_tuple(
        Attr(&C::m_Xmlns, "xmlns"), Attr(&C::m_XmlnsVoc, "xmlns:voc"), Attr(&C::m_XmlnsXsi, "xmlns:xsi"),
        Attr(&C::m_SchemaLocation, "xsi:schemaLocation"), Attr(&C::m_Type, "type"), Child(&C::m_Id, "id"),
        Child(&C::m_Code, "code"), Child(&C::m_Text, "text"), Child(&C::m_EffectiveTime, "effectiveTime"),
        Child(&C::m_ConfidentialityCode, "confidentialityCode"), Child(&C::m_ReasonCode, "reasonCode"),
        Child(&C::m_ComponentOf, "componentOf"), Child(&C::m_Definition, "definition"),
        Child(&C::m_Location, "location"), List(&C::m_ControlVariable, "controlVariable"),
        List(&C::m_PertainsTo, "pertainsTo"), List(&C::m_Component, "component"));
}

// The return type of Fields is deduced, so code that calls it compiles only after its body has
// been seen. Keep this line below the table.
VELT_AECG_DEFINE_ELEMENT(CAnnotatedECG)

void CAnnotatedECG::OnClear() {
    // These values are the state of a blank document: the element name, the namespace declarations
    // and the type are filled in, so a new document carries them without any setter being called.
    SetName("AnnotatedECG");
    m_Xmlns.SetString("urn:hl7-org:v3");
    m_XmlnsVoc.SetString("urn:hl7-org:v3/voc");
    m_XmlnsXsi.SetString("http://www.w3.org/2001/XMLSchema-instance");
    // The attribute holds a pair split by a blank: the namespace, then the place of its schema.
    // The doubled backslash is C++ escaping, so the stored text has a single one.
    m_SchemaLocation.SetString("urn:hl7-org:v3 files\\PORI_MT020001.xsd");
    m_Type.SetString("Observation");
    m_Id.SetMark(1);
    m_Code.SetMark(1);
    m_EffectiveTime.SetMark(1);
    // The interval and its bounds carry separate kinds. Marking the whole as a time interval does
    // not mark its parts, so the loop below makes low, center and high time points one by one.
    m_EffectiveTime.SetKind(kKindTimeInterval);
    for (CQuantity* bound : {&m_EffectiveTime.m_Low, &m_EffectiveTime.m_Center, &m_EffectiveTime.m_High})
        bound->SetKind(kKindTimePoint);
    // The header texts are plain strings outside the field table, so they are emptied by hand
    // here. Otherwise a reused document could keep the comments of the one before it.
    m_FirstHeaderText.clear();
    m_SecondHeaderText.clear();
}

// Lists the same five names as the Attr entries of Fields, in the same order. The entries point at
// the members themselves, so the list must not outlive this document.
void CAnnotatedECG::GetAttributes(std::vector<TagAttribute>& attributes) {
    attributes.push_back({"xmlns", &m_Xmlns});
    attributes.push_back({"xmlns:voc", &m_XmlnsVoc});
    attributes.push_back({"xmlns:xsi", &m_XmlnsXsi});
    attributes.push_back({"xsi:schemaLocation", &m_SchemaLocation});
    attributes.push_back({"type", &m_Type});
    // The base class adds its own attributes last, which keeps the namespace declarations at the
    // front.
    CAct::GetAttributes(attributes);
}

// ---- Code systems

namespace {
// Builds the code value that the Make functions share. The system and its name must not be null. A
// null code or display name leaves that member as a new CCode has it, which gives a value that
// names only the system.
CCode MakeCode(const char* system, const char* systemName, const char* code, const char* displayName) {
    CCode result;
    result.m_CodeSystem.Store(system);
    result.m_CodeSystemName.Store(systemName);
    if (code != nullptr)
        result.m_Code.Store(code);
    if (displayName != nullptr)
        result.m_DisplayName.Store(displayName);
    return result;
}
} // namespace

CCode MakeMdcCode(const char* code, const char* displayName) {
    return MakeCode("2.16.840.1.113883.6.24", "MDC", code, displayName);
}
CCode MakeLoincCode(const char* code, const char* displayName) {
    return MakeCode("2.16.840.1.113883.6.1", "LOINC", code, displayName);
}
CCode MakeActCode(const char* code, const char* displayName) {
    return MakeCode("2.16.840.1.113883.5.4", "ActCode", code, displayName);
}
CCode MakeAnnotationCode(const char* code, const char* displayName) {
    return MakeCode("1.3.6.1.4.1.48207.3.3", "VELT_ANNOTATION", code, displayName);
}
// Control variables are matched on the code system as well as the code. If this identifier
// changes, entries stored under the old one are no longer found, and a setter would add a second
// entry beside them.
CCode MakeControlVariableCode(const char* code, const char* displayName) {
    return MakeCode("1.3.6.1.4.1.48207.3.5", "VELT_CONTROL_VARIABLE", code, displayName);
}
// This code is both the search key and the value stored by SetSubjectAge, so the getters and the
// setter must keep using the same function. The display name takes no part in the search. The
// weight, height and notes codes work the same way.
CCode MakeAgeCode() {
    return MakeLoincCode("21612-7", "Reported Age");
}
CCode MakeWeightCode() {
    return MakeLoincCode("29463-7", "Body Weight");
}
CCode MakeHeightCode() {
    return MakeLoincCode("8302-2", "Body height");
}
CCode MakeAdditionalNotesCode() {
    return MakeControlVariableCode("ADDITIONAL_NOTES", "");
}

// ---- Accessors

namespace {
// The subject hangs below the timepoint event and its subject assignment. Every step is a plain
// member and not a list, so this path always exists and reading along it adds nothing.
CTrialSubject& TrialSubject(CAnnotatedECG& doc) {
    return doc.m_ComponentOf.m_TimepointEvent.m_ComponentOf.m_SubjectAssignment.m_Subject.m_TrialSubject;
}
CPerson& Person(CAnnotatedECG& doc) {
    return TrialSubject(doc).m_SubjectDemographicPerson;
}
CPersonNameText& Name(CAnnotatedECG& doc) {
    return Person(doc).m_Name;
}
CTimepointEvent& TimepointEvent(CAnnotatedECG& doc) {
    return doc.m_ComponentOf.m_TimepointEvent;
}
// The trial shares the subject assignment with the subject but branches off through that
// assignment's own m_ComponentOf.
CClinicalTrial& ClinicalTrial(CAnnotatedECG& doc) {
    return TimepointEvent(doc).m_ComponentOf.m_SubjectAssignment.m_ComponentOf.m_ClinicalTrial;
}
// Getters come through here as well as setters, so even a read can lengthen the list. Asking for
// series 2 in a document with one series leaves it with three. Callers that must not change the
// document have to check the count first.
CSeries& Series(CAnnotatedECG& doc, int series) {
    return doc.m_Component.GetAt(series).m_Series;
}
CSeriesAuthor& SeriesAuthor(CAnnotatedECG& doc, int series) {
    return Series(doc, series).m_Author.m_SeriesAuthor;
}

// Returns a copy, so the result stays valid when the document changes later. Only an empty value
// counts as missing; a blank is returned as it is.
std::string OrFallback(const std::string& value, const std::string& fallback) {
    return value.empty() ? fallback : value;
}

// Turns stored HL7 time text into the caller's format. The fallback covers three cases: nothing
// stored, text that cannot be parsed, and a format that yields an empty result. Standard
// exceptions from parsing or formatting do not reach the caller.
std::string FormatHl7(const std::string& hl7, const char* format, const std::string& fallback) {
    if (hl7.empty())
        return fallback;
    try {
        std::string text = CFdaDateTime(hl7.c_str()).Format(format);
        return text.empty() ? fallback : text;
    } catch (const std::exception&) {
        return fallback;
    }
}

// The counterpart of FormatHl7 for callers that want a time value. There is no fallback argument,
// so callers tell a missing time by testing IsSet on the result.
CFdaDateTime ReadHl7(const std::string& hl7) {
    try {
        if (!hl7.empty())
            return CFdaDateTime(hl7.c_str());
    } catch (const std::runtime_error&) {
        // A time the document does not hold in HL7 form reads as unset, as a missing one does.
    }
    return {};
}

// Parses the text in the caller's format and stores it again as HL7 text, the form that FormatHl7
// and ReadHl7 expect. The bound is written only after parsing and formatting have both succeeded,
// so a failure cannot leave a half-changed time.
void SetTimeText(CQuantity& bound, const std::string& text, const char* format) {
    if (text.empty()) {
        bound.m_Value.Clear();
        return;
    }
    try {
        CFdaDateTime time(text.c_str(), format);
        std::string hl7 = time.Format("%FDA");
        if (!hl7.empty())
            bound.m_Value.SetString(hl7);
    } catch (const std::runtime_error&) {
        // A text that is not a time in the given form leaves the stored time as it was.
    }
}

// Searches without append, so looking for a control variable that is not there gives null and does
// not add an entry. The pointer leads into the document's own list and is not owned by the caller.
CRelatedObservation* FindObservation(CAnnotatedECG& doc, const CCode& code) {
    int index = FindControlVariable(doc, code, false);
    return index < 0 ? nullptr : &doc.m_ControlVariable.GetAt(index).m_RelatedObservation;
}
} // namespace

void SetSubjectLastName(CAnnotatedECG& doc, const std::string& text) {
    Name(doc).m_Family.SetText(text);
}
std::string GetSubjectLastName(CAnnotatedECG& doc, const std::string& fallback) {
    return OrFallback(Name(doc).m_Family.GetValue(), fallback);
}
void SetSubjectFirstName(CAnnotatedECG& doc, const std::string& text) {
    Name(doc).m_Given.SetText(text);
}
std::string GetSubjectFirstName(CAnnotatedECG& doc, const std::string& fallback) {
    return OrFallback(Name(doc).m_Given.GetValue(), fallback);
}
void SetSubjectMiddleName(CAnnotatedECG& doc, const std::string& text) {
    Name(doc).m_Middle.SetText(text);
}
std::string GetSubjectMiddleName(CAnnotatedECG& doc, const std::string& fallback) {
    return OrFallback(Name(doc).m_Middle.GetValue(), fallback);
}
void SetSubjectFullName(CAnnotatedECG& doc, const std::string& text) {
    Name(doc).SetFullName(text);
}
std::string GetSubjectFullName(CAnnotatedECG& doc, const std::string& fallback) {
    return OrFallback(Name(doc).GetFullName(), fallback);
}

// Gives one character each for given, middle and family name, with '-' for a missing part: "Ann",
// no middle name and "Lee" give "A-L". With no part stored, the full name stands in for the family
// name.
std::string GetSubjectInitials(CAnnotatedECG& doc) {
    std::string given = Name(doc).m_Given.GetValue();
    std::string middle = Name(doc).m_Middle.GetValue();
    std::string family = Name(doc).m_Family.GetValue();
    if (given.empty() && middle.empty() && family.empty())
        family = GetSubjectFullName(doc);
    // A lone family text of up to three characters is taken to be initials already and returned
    // whole, so "ABC" stays "ABC". A longer one goes on to the loop: "Smith" alone gives "--S".
    // When no name is stored at all, the text is empty and is returned here, not as "---".
    if (given.empty() && middle.empty() && family.size() <= 3)
        return family;
    std::string initials;
    for (const std::string* part : {&given, &middle, &family})
        initials += part->empty() ? '-' : (*part)[0];
    return initials;
}

std::string GetSubjectId(CAnnotatedECG& doc, const std::string& fallback) {
    return OrFallback(TrialSubject(doc).m_Id.m_Extension.Get(), fallback);
}
void SetSubjectId(CAnnotatedECG& doc, const std::string& text) {
    TrialSubject(doc).m_Id.m_Extension.SetString(text);
}

std::string GetSubjectBirthDate(CAnnotatedECG& doc, const char* format, const std::string& fallback) {
    return FormatHl7(Person(doc).m_BirthTime.m_Value.Get(), format, fallback);
}

// Stores the date as eight digits, year first. With the format "%d.%m.%Y", "31.01.1970" is stored
// as "19700131". A text that cannot be converted leaves the old date in place.
void SetSubjectBirthDate(CAnnotatedECG& doc, const std::string& text, const char* format) {
    CQuantity& birth = Person(doc).m_BirthTime;
    // Removing the date also clears the unit and the inclusive flag, so that nothing of the
    // quantity set here is left behind without a value.
    if (text.empty()) {
        birth.m_Value.Clear();
        birth.m_Unit.Clear();
        birth.m_Inclusive.Clear();
        return;
    }
    std::string date = text;
    // Text already in the stored format skips the parser and is kept exactly as given, so the
    // caller answers for its validity. The null test must come first, because building a
    // std::string from a null pointer is undefined.
    if (format == nullptr || std::string(format) != "%Y%m%d") {
        try {
            date = CFdaDateTime(text.c_str(), format).Format("%Y%m%d");
        } catch (const std::exception&) {
            return;
        }
        if (date.empty())
            return;
    }
    birth.m_Value.SetString(date);
}

// Empty text is ignored here and does not erase; ClearSubjectGender is the way to remove the
// value.
void SetSubjectGender(CAnnotatedECG& doc, const std::string& text) {
    if (text.empty())
        return;
    const std::string lower = boost::algorithm::to_lower_copy(text);
    const char* code = nullptr;
    const char* display = nullptr;
    // The comma joins both assignments into one statement, so they fall under the same unbraced
    // branch. Splitting them with a semicolon would break the else chain.
    if (lower == "male" || lower == "m")
        code = "M", display = "Male";
    else if (lower == "female" || lower == "f")
        code = "F", display = "Female";
    else if (lower == "undifferentiated" || lower == "un")
        code = "UN", display = "Undifferentiated";
    if (code == nullptr)
        return;
    // Code, display name and code system are written together, so that they always describe the
    // same gender. "Female" is lowered to "female" and stored as "F" with "Female".
    CCode& gender = Person(doc).m_AdministrativeGenderCode;
    gender.m_Code.SetString(code);
    gender.m_DisplayName.SetString(display);
    gender.m_CodeSystem.SetString("2.16.840.1.113883.5.1");
}

// Sets the code alone. The code system has its own setter below, so a caller that changes
// vocabulary has to call both.
void SetSubjectRaceCode(CAnnotatedECG& doc, const std::string& text) {
    Person(doc).m_RaceCode.m_Code.SetString(text);
}
void SetSubjectRaceCodeSystem(CAnnotatedECG& doc, const std::string& text) {
    Person(doc).m_RaceCode.m_CodeSystem.SetString(text);
}

// The visit is identified by the code of the timepoint event. GetVisit and GetTimepointEventCode
// are other names for this same field, as SetVisitCode and SetTimepointEventCode are for writing
// it.
std::string GetVisitCode(CAnnotatedECG& doc, const std::string& fallback) {
    return OrFallback(TimepointEvent(doc).m_Code.m_Code.Get(), fallback);
}
std::string GetVisit(CAnnotatedECG& doc, const std::string& fallback) {
    return GetVisitCode(doc, fallback);
}
std::string GetTimepointEventCode(CAnnotatedECG& doc, const std::string& fallback) {
    return GetVisitCode(doc, fallback);
}
void SetTimepointEventCode(CAnnotatedECG& doc, const std::string& text) {
    TimepointEvent(doc).m_Code.m_Code.SetString(text);
}
// Writes to the first site of the trial, and GetAt(0) creates that site when the trial has none.
// GetSiteId reads the same place.
void SetSiteId(CAnnotatedECG& doc, const std::string& text) {
    ClinicalTrial(doc).m_Location.GetAt(0).m_TrialSite.m_Id.m_Extension.SetString(text);
}
// Writes the trial's own id, the same field as SetTrialId, so the later of the two calls wins. The
// id of the protocol element is a separate field, reached through SetTrialProtocolId.
void SetProtocolId(CAnnotatedECG& doc, const std::string& text) {
    ClinicalTrial(doc).m_Id.m_Extension.SetString(text);
}

// The reason is kept as the display name of the first reason code below the timepoint event; the
// code itself is not touched. This is not the root's own m_ReasonCode.
void SetReasonForEcg(CAnnotatedECG& doc, const std::string& text) {
    TimepointEvent(doc).m_ReasonCode.GetAt(0).m_DisplayName.SetString(text);
}
std::string GetReasonForEcg(CAnnotatedECG& doc, const std::string& fallback) {
    return OrFallback(TimepointEvent(doc).m_ReasonCode.GetAt(0).m_DisplayName.Get(), fallback);
}

// The low bound of the series' effective time is its start and the high bound its end. The
// accessors here use only these two and leave the center alone.
std::string GetSeriesStartTimeText(CAnnotatedECG& doc, const char* format, int series, const std::string& fallback) {
    return FormatHl7(Series(doc, series).m_EffectiveTime.m_Low.m_Value.Get(), format, fallback);
}
CFdaDateTime GetSeriesStartTime(CAnnotatedECG& doc, int series) {
    return ReadHl7(Series(doc, series).m_EffectiveTime.m_Low.m_Value.Get());
}
CFdaDateTime GetSeriesEndTime(CAnnotatedECG& doc, int series) {
    return ReadHl7(Series(doc, series).m_EffectiveTime.m_High.m_Value.Get());
}
void SetSeriesStartTimeText(CAnnotatedECG& doc, const std::string& text, const char* format, int series) {
    SetTimeText(Series(doc, series).m_EffectiveTime.m_Low, text, format);
}
void SetSeriesEndTimeText(CAnnotatedECG& doc, const std::string& text, const char* format, int series) {
    SetTimeText(Series(doc, series).m_EffectiveTime.m_High, text, format);
}
// Formats the time as HL7 text, as SetTimeText does, so that the getters can parse it back. No
// text is parsed here, so there is no failure branch.
void SetSeriesStartTime(CAnnotatedECG& doc, const CFdaDateTime& time, int series) {
    Series(doc, series).m_EffectiveTime.m_Low.m_Value.SetString(time.Format("%FDA"));
}
void SetSeriesEndTime(CAnnotatedECG& doc, const CFdaDateTime& time, int series) {
    Series(doc, series).m_EffectiveTime.m_High.m_Value.SetString(time.Format("%FDA"));
}
// Converts to CFdaDateTime and hands over to the overload above, so that both kinds of time are
// stored in the same form.
void SetSeriesStartTime(CAnnotatedECG& doc, const boost::posix_time::ptime& time, int series) {
    SetSeriesStartTime(doc, CFdaDateTime(time), series);
}
void SetSeriesEndTime(CAnnotatedECG& doc, const boost::posix_time::ptime& time, int series) {
    SetSeriesEndTime(doc, CFdaDateTime(time), series);
}

std::string GetRecorderId(CAnnotatedECG& doc, int series, const std::string& fallback) {
    return OrFallback(SeriesAuthor(doc, series).m_Id.m_Extension.Get(), fallback);
}
void SetRecorderId(CAnnotatedECG& doc, const std::string& text, int series) {
    SeriesAuthor(doc, series).m_Id.m_Extension.SetString(text);
}
std::string GetRecorderName(CAnnotatedECG& doc, int series, const std::string& fallback) {
    return OrFallback(SeriesAuthor(doc, series).m_ManufacturedSeriesDevice.m_ManufacturerModelName.m_Text, fallback);
}
std::string GetRecorderSoftware(CAnnotatedECG& doc, int series, const std::string& fallback) {
    return OrFallback(SeriesAuthor(doc, series).m_ManufacturedSeriesDevice.m_SoftwareName.m_Text, fallback);
}
std::string GetRecorderManufacturer(CAnnotatedECG& doc, int series, const std::string& fallback) {
    return OrFallback(SeriesAuthor(doc, series).m_ManufacturerOrganization.m_Name.GetValue(), fallback);
}

// Reads the same field as GetRecorderName, so a text set through SetSeriesDeviceText also shows up
// as the recorder's name.
std::string GetSeriesDeviceText(CAnnotatedECG& doc, int series, const std::string& fallback) {
    return GetRecorderName(doc, series, fallback);
}
void SetSeriesDeviceText(CAnnotatedECG& doc, const std::string& text, int series) {
    SeriesAuthor(doc, series).m_ManufacturedSeriesDevice.m_ManufacturerModelName.m_Text = text;
}

// Compares code and code system only, so differing display names still match, and the first of
// several duplicates wins. The search itself never adds an entry. With append, a miss in a list of
// two returns 2, and it is the caller's GetAt(2) that creates the third entry.
int FindControlVariable(CAnnotatedECG& doc, const CCode& code, bool append) {
    const int count = doc.m_ControlVariable.GetCount();
    for (int i = 0; i < count; ++i) {
        const CCode& own = doc.m_ControlVariable.GetAt(i).m_RelatedObservation.m_Code;
        if (own.m_Code.Get() == code.m_Code.Get() && own.m_CodeSystem.Get() == code.m_CodeSystem.Get())
            return i;
    }
    return append ? count : -1;
}

// The fallback answers two cases alike: no entry has this code, or the entry has no value. A
// caller that must tell them apart can use FindControlVariable.
std::string GetControlVariableValue(CAnnotatedECG& doc, const CCode& code, const std::string& fallback) {
    CRelatedObservation* observation = FindObservation(doc, code);
    return observation ? OrFallback(observation->m_Value.m_Quantity.m_Value.Get(), fallback) : fallback;
}

std::string GetControlVariableUnit(CAnnotatedECG& doc, const CCode& code, const std::string& fallback) {
    CRelatedObservation* observation = FindObservation(doc, code);
    return observation ? OrFallback(observation->m_Value.m_Quantity.m_Unit.Get(), fallback) : fallback;
}

// Adds or overwrites the entry for this code. The value is stored as the text given, without a
// check that it is a number.
void SetControlVariableQuantity(CAnnotatedECG& doc, const CCode& code, const std::string& value,
                                const std::string& unit) {
    int index = FindControlVariable(doc, code, true);
    CRelatedObservation& observation = doc.m_ControlVariable.GetAt(index).m_RelatedObservation;
    // Only an empty text or exactly one blank counts as no value; two blanks would be stored.
    // Clearing empties the observation but keeps its place in the list, so the indexes of later
    // entries do not shift.
    if (value.empty() || value == " ") {
        observation.Clear();
        return;
    }
    // The whole code is assigned, not just the part that was matched. A new entry needs this to be
    // found next time, and an existing one takes over the caller's display name.
    observation.m_Code = code;
    // Names the HL7 data type of the value: "PQ" is a physical quantity, a number with a unit.
    // SetControlVariableText uses "ST", a character string.
    observation.m_Value.m_XsiType = "PQ";
    observation.m_Value.m_Quantity.m_Value.SetString(value);
    observation.m_Value.m_Quantity.m_Unit.SetString(unit);
}

// Tries three sources in turn: the observation's text, then the display name of its stored code,
// then the fallback. An entry that says everything through its code therefore still yields
// something readable.
std::string GetControlVariableText(CAnnotatedECG& doc, const CCode& code, const std::string& fallback) {
    CRelatedObservation* observation = FindObservation(doc, code);
    if (observation == nullptr)
        return fallback;
    std::string text = observation->m_Text.GetValue();
    if (text.empty())
        text = observation->m_Code.m_DisplayName.Get();
    return OrFallback(text, fallback);
}

// The text counterpart of SetControlVariableQuantity. The words go into the observation's m_Text,
// where GetControlVariableText looks first, and not into the quantity. A single blank is kept as
// text here, whereas the quantity setter takes it as removal.
void SetControlVariableText(CAnnotatedECG& doc, const CCode& code, const std::string& text) {
    int index = FindControlVariable(doc, code, true);
    CRelatedObservation& observation = doc.m_ControlVariable.GetAt(index).m_RelatedObservation;
    if (text.empty()) {
        observation.Clear();
        return;
    }
    observation.m_Code = code;
    observation.m_Value.m_XsiType = "ST";
    observation.m_Text.SetText(text);
}

// Age, weight and height differ only in the code they pass on. Value and unit are read by separate
// calls but written together, so a setter call always replaces the unit too.
std::string GetSubjectAge(CAnnotatedECG& doc, const std::string& fallback) {
    return GetControlVariableValue(doc, MakeAgeCode(), fallback);
}
std::string GetSubjectAgeUnit(CAnnotatedECG& doc, const std::string& fallback) {
    return GetControlVariableUnit(doc, MakeAgeCode(), fallback);
}
void SetSubjectAge(CAnnotatedECG& doc, const std::string& value, const std::string& unit) {
    SetControlVariableQuantity(doc, MakeAgeCode(), value, unit);
}
std::string GetSubjectWeight(CAnnotatedECG& doc, const std::string& fallback) {
    return GetControlVariableValue(doc, MakeWeightCode(), fallback);
}
std::string GetSubjectWeightUnit(CAnnotatedECG& doc, const std::string& fallback) {
    return GetControlVariableUnit(doc, MakeWeightCode(), fallback);
}
void SetSubjectWeight(CAnnotatedECG& doc, const std::string& value, const std::string& unit) {
    SetControlVariableQuantity(doc, MakeWeightCode(), value, unit);
}
std::string GetSubjectHeight(CAnnotatedECG& doc, const std::string& fallback) {
    return GetControlVariableValue(doc, MakeHeightCode(), fallback);
}
std::string GetSubjectHeightUnit(CAnnotatedECG& doc, const std::string& fallback) {
    return GetControlVariableUnit(doc, MakeHeightCode(), fallback);
}
void SetSubjectHeight(CAnnotatedECG& doc, const std::string& value, const std::string& unit) {
    SetControlVariableQuantity(doc, MakeHeightCode(), value, unit);
}
std::string GetAdditionalNotes(CAnnotatedECG& doc, const std::string& fallback) {
    return GetControlVariableText(doc, MakeAdditionalNotesCode(), fallback);
}
void SetAdditionalNotes(CAnnotatedECG& doc, const std::string& text) {
    SetControlVariableText(doc, MakeAdditionalNotesCode(), text);
}

// ---- The demographics dialogs' fields

namespace {
// Looks at the first site without creating one. The empty test has to come before the index, and
// the null result is what lets the site getters leave a trial without sites unchanged.
// FirstInvestigator does the same for responsible parties.
CSite* FirstSite(CAnnotatedECG& doc) {
    auto& locations = ClinicalTrial(doc).m_Location;
    return locations.empty() ? nullptr : &locations[0].m_TrialSite;
}
CTrialInvestigator* FirstInvestigator(CAnnotatedECG& doc) {
    auto& parties = ClinicalTrial(doc).m_ResponsibleParty;
    return parties.empty() ? nullptr : &parties[0].m_TrialInvestigator;
}
// The writing counterpart of FirstSite: GetAt(0) makes the first entry when the list is empty.
// Using it in a getter would add a site just by reading. Investigator is the same for the
// responsible party.
CSite& Site(CAnnotatedECG& doc) {
    return ClinicalTrial(doc).m_Location.GetAt(0).m_TrialSite;
}
CTrialInvestigator& Investigator(CAnnotatedECG& doc) {
    return ClinicalTrial(doc).m_ResponsibleParty.GetAt(0).m_TrialInvestigator;
}
// The sponsor is reached through plain members, without a list on the way. That is why its getters
// need no null test, unlike those for the site and the investigator.
COrganization& Sponsor(CAnnotatedECG& doc) {
    return ClinicalTrial(doc).m_Author.m_ClinicalTrialSponsor.m_SponsorOrganization;
}
CID& TrialProtocolId(CAnnotatedECG& doc) {
    return ClinicalTrial(doc).m_ComponentOf.m_ClinicalTrialProtocol.m_Id;
}
} // namespace

std::string GetSubjectIdRoot(CAnnotatedECG& doc, const std::string& fallback) {
    return OrFallback(TrialSubject(doc).m_Id.m_Root.Get(), fallback);
}
void SetSubjectIdRoot(CAnnotatedECG& doc, const std::string& text) {
    TrialSubject(doc).m_Id.m_Root.SetString(text);
}
std::string GetSubjectGender(CAnnotatedECG& doc, const std::string& fallback) {
    return OrFallback(Person(doc).m_AdministrativeGenderCode.m_Code.Get(), fallback);
}
// Empties the same three members that SetSubjectGender fills, so no display name or code system is
// left without its code.
void ClearSubjectGender(CAnnotatedECG& doc) {
    CCode& gender = Person(doc).m_AdministrativeGenderCode;
    gender.m_Code.Clear();
    gender.m_DisplayName.Clear();
    gender.m_CodeSystem.Clear();
}
std::string GetSubjectBirthDateText(CAnnotatedECG& doc, const char* format, const std::string& fallback) {
    return GetSubjectBirthDate(doc, format, fallback);
}
// Gives an unset time when the birth date is missing or unreadable.
CFdaDateTime GetSubjectBirthTime(CAnnotatedECG& doc) {
    return ReadHl7(Person(doc).m_BirthTime.m_Value.Get());
}
// Formats the date in the stored form and names that form, so SetSubjectBirthDate takes it over
// without parsing it again. An unset time becomes an empty text, which takes that function's
// removal branch. The time of day is dropped.
void SetSubjectBirthTime(CAnnotatedECG& doc, const CFdaDateTime& time) {
    SetSubjectBirthDate(doc, time.IsSet() ? time.Format("%Y%m%d") : std::string(), "%Y%m%d");
}
void SetVisitCode(CAnnotatedECG& doc, const std::string& text) {
    TimepointEvent(doc).m_Code.m_Code.SetString(text);
}
std::string GetVisitCodeSystem(CAnnotatedECG& doc, const std::string& fallback) {
    return OrFallback(TimepointEvent(doc).m_Code.m_CodeSystem.Get(), fallback);
}
void SetVisitCodeSystem(CAnnotatedECG& doc, const std::string& text) {
    TimepointEvent(doc).m_Code.m_CodeSystem.SetString(text);
}
// Each id in this group has two halves with separate accessors: the root names the issuing scheme
// and the extension is the number within it. Setting one leaves the other as it was, so moving to
// another scheme takes two calls.
std::string GetTrialId(CAnnotatedECG& doc, const std::string& fallback) {
    return OrFallback(ClinicalTrial(doc).m_Id.m_Extension.Get(), fallback);
}
void SetTrialId(CAnnotatedECG& doc, const std::string& text) {
    ClinicalTrial(doc).m_Id.m_Extension.SetString(text);
}
std::string GetTrialIdRoot(CAnnotatedECG& doc, const std::string& fallback) {
    return OrFallback(ClinicalTrial(doc).m_Id.m_Root.Get(), fallback);
}
void SetTrialIdRoot(CAnnotatedECG& doc, const std::string& text) {
    ClinicalTrial(doc).m_Id.m_Root.SetString(text);
}
std::string GetTrialProtocolId(CAnnotatedECG& doc, const std::string& fallback) {
    return OrFallback(TrialProtocolId(doc).m_Extension.Get(), fallback);
}
void SetTrialProtocolId(CAnnotatedECG& doc, const std::string& text) {
    TrialProtocolId(doc).m_Extension.SetString(text);
}
std::string GetTrialProtocolIdRoot(CAnnotatedECG& doc, const std::string& fallback) {
    return OrFallback(TrialProtocolId(doc).m_Root.Get(), fallback);
}
void SetTrialProtocolIdRoot(CAnnotatedECG& doc, const std::string& text) {
    TrialProtocolId(doc).m_Root.SetString(text);
}
std::string GetSiteId(CAnnotatedECG& doc, const std::string& fallback) {
    const CSite* site = FirstSite(doc);
    return site ? OrFallback(site->m_Id.m_Extension.Get(), fallback) : fallback;
}
std::string GetSiteIdRoot(CAnnotatedECG& doc, const std::string& fallback) {
    const CSite* site = FirstSite(doc);
    return site ? OrFallback(site->m_Id.m_Root.Get(), fallback) : fallback;
}
// Like the other site and investigator setters, this creates the first entry if there is none,
// even when the text given is empty.
void SetSiteIdRoot(CAnnotatedECG& doc, const std::string& text) {
    Site(doc).m_Id.m_Root.SetString(text);
}
std::string GetSiteName(CAnnotatedECG& doc, const std::string& fallback) {
    const CSite* site = FirstSite(doc);
    return site ? OrFallback(site->m_Location.m_Name.GetValue(), fallback) : fallback;
}
void SetSiteName(CAnnotatedECG& doc, const std::string& text) {
    Site(doc).m_Location.m_Name.SetText(text);
}
std::string GetInvestigatorId(CAnnotatedECG& doc, const std::string& fallback) {
    const CTrialInvestigator* investigator = FirstInvestigator(doc);
    return investigator ? OrFallback(investigator->m_Id.m_Extension.Get(), fallback) : fallback;
}
void SetInvestigatorId(CAnnotatedECG& doc, const std::string& text) {
    Investigator(doc).m_Id.m_Extension.SetString(text);
}
std::string GetInvestigatorIdRoot(CAnnotatedECG& doc, const std::string& fallback) {
    const CTrialInvestigator* investigator = FirstInvestigator(doc);
    return investigator ? OrFallback(investigator->m_Id.m_Root.Get(), fallback) : fallback;
}
void SetInvestigatorIdRoot(CAnnotatedECG& doc, const std::string& text) {
    Investigator(doc).m_Id.m_Root.SetString(text);
}
// Reads the investigator's name as one full text, and SetInvestigatorName writes it the same way.
// The subject's name, by contrast, can also be reached part by part.
std::string GetInvestigatorName(CAnnotatedECG& doc, const std::string& fallback) {
    CTrialInvestigator* investigator = FirstInvestigator(doc);
    return investigator ? OrFallback(investigator->m_InvestigatorPerson.m_Name.GetFullName(), fallback) : fallback;
}
void SetInvestigatorName(CAnnotatedECG& doc, const std::string& text) {
    Investigator(doc).m_InvestigatorPerson.m_Name.SetFullName(text);
}
std::string GetSponsorId(CAnnotatedECG& doc, const std::string& fallback) {
    return OrFallback(Sponsor(doc).m_Id.m_Extension.Get(), fallback);
}
void SetSponsorId(CAnnotatedECG& doc, const std::string& text) {
    Sponsor(doc).m_Id.m_Extension.SetString(text);
}
std::string GetSponsorIdRoot(CAnnotatedECG& doc, const std::string& fallback) {
    return OrFallback(Sponsor(doc).m_Id.m_Root.Get(), fallback);
}
void SetSponsorIdRoot(CAnnotatedECG& doc, const std::string& text) {
    Sponsor(doc).m_Id.m_Root.SetString(text);
}
std::string GetSponsorName(CAnnotatedECG& doc, const std::string& fallback) {
    return OrFallback(Sponsor(doc).m_Name.GetValue(), fallback);
}
void SetSponsorName(CAnnotatedECG& doc, const std::string& text) {
    Sponsor(doc).m_Name.SetText(text);
}

} // namespace Velt::Aecg
