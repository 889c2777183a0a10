#include "plugins/common/DemographicItems.h"

#include "aecg/AnnotatedECG.h"

#include <boost/algorithm/string/erase.hpp>

#include <stdexcept>

namespace Velt::PluginSystem {

using namespace Aecg;

namespace {

// The key before the first "%" and the format from it on; "%%" at the start of the format stands for one "%".
void SplitKeyFormat(const std::string& text, std::string& key, std::string& format) {
    const std::size_t at = text.find('%');
    if (at == std::string::npos) {
        key = text;
        format.clear();
        return;
    }
    key = text.substr(0, at);
    format = text.substr(at);
    if (format.rfind("%%", 0) == 0)
        format.erase(0, 1);
}

bool IsResultKey(const std::string& key) {
    return key.rfind("AT_", 0) == 0 || key.rfind("R_A", 0) == 0;
}

CCode SystolicCode() {
    return MakeLoincCode("8480-6", "Blood pressure systolic");
}
CCode DiastolicCode() {
    return MakeLoincCode("8462-4", "Blood pressure diastolic");
}
CCode PacemakerCode() {
    return MakeLoincCode("8613-2", "Pacemaker");
}
CCode TherapyCode() {
    return MakeLoincCode("41972-1", "Current medication reported");
}
CCode TransmissionTimeCode() {
    return MakeControlVariableCode("TRANSMISSION_TIME", "Transmission Time");
}

std::string OrDefault(const std::string& unit, const char* fallback) {
    return unit.empty() ? std::string(fallback) : unit;
}

// A value, then a blank and its unit when the value is set.
std::string WithUnit(const std::string& value, const std::string& unit, const std::string& fallback) {
    if (value.empty() || value == fallback || unit.empty())
        return value;
    return value + " " + unit;
}

} // namespace

bool SetDemographicItem(CAnnotatedECG* document, const std::string& fullKey, const std::string& value,
                        const std::string& unit) {
    if (!document || IsResultKey(fullKey))
        return false;
    std::string key, format;
    SplitKeyFormat(fullKey, key, format);
    CAnnotatedECG& doc = *document;
    if (key == "SUBJECTAGE")
        SetSubjectAge(doc, value, OrDefault(unit, "a"));
    else if (key == "SUBJECTAGEUNITS")
        ; // the unit travels with the age
    else if (key == "SUBJECTFIRSTNAME")
        SetSubjectFirstName(doc, value);
    else if (key == "SUBJECTLASTNAME")
        SetSubjectLastName(doc, value);
    else if (key == "SUBJECTMIDDLENAME")
        SetSubjectMiddleName(doc, value);
    else if (key == "SUBJECTINITIALS" || key == "SUBJECTFULLNAME")
        SetSubjectFullName(doc, value);
    else if (key == "SUBJECTHEIGHT")
        SetSubjectHeight(doc, value, OrDefault(unit, "cm"));
    else if (key == "SUBJECTWEIGHT")
        SetSubjectWeight(doc, value, OrDefault(unit, "Kg"));
    else if (key == "SUBJECTPRESSURESYS")
        SetControlVariableQuantity(doc, SystolicCode(), value, OrDefault(unit, "mmHg"));
    else if (key == "SUBJECTPRESSUREDIA")
        SetControlVariableQuantity(doc, DiastolicCode(), value, OrDefault(unit, "mmHg"));
    else if (key == "SUBJECTDATEOFBIRTH")
        SetSubjectBirthDate(doc, value, format.empty() ? "%Y%m%d" : format.c_str());
    else if (key == "ECGTRANSMISSIONTIME") {
        std::string stored = value;
        if (!format.empty()) {
            try {
                stored = CFdaDateTime(value.c_str(), format.c_str()).Format("%FDA");
            } catch (const std::exception&) {
                stored.clear();
            }
        }
        SetControlVariableQuantity(doc, TransmissionTimeCode(), stored, "");
    } else if (key == "PACEMAKER")
        SetControlVariableText(doc, PacemakerCode(), value);
    else if (key == "REASONECG")
        SetReasonForEcg(doc, value);
    else if (key == "THERAPY")
        SetControlVariableText(doc, TherapyCode(), value);
    else if (key == "NOTE")
        SetAdditionalNotes(doc, value);
    else if (key == "ECG_NO1_DATETIME")
        SetSeriesStartTimeText(doc, value, format.empty() ? "%FDA" : format.c_str(), 0);
    else
        return false;
    return true;
}

std::string GetDemographicItem(const std::string& rawKey, CAnnotatedECG* document, const std::string& fallback) {
    if (rawKey.empty())
        throw std::runtime_error("Cannot retrieve null string (check $ sequnce)");
    const std::string fullKey = boost::algorithm::erase_all_copy(rawKey, "$");
    if (IsResultKey(fullKey))
        throw std::runtime_error("Cannot retrieve annotations from a null CECG");
    if (!document)
        throw std::runtime_error("Cannot retrieve information from a null AnnotatedECG");
    std::string key, format;
    SplitKeyFormat(fullKey, key, format);
    CAnnotatedECG& doc = *document;
    if (key == "SUBJECTAGE")
        return GetSubjectAge(doc, fallback);
    if (key == "SUBJECTAGEUNITS")
        return GetSubjectAgeUnit(doc, fallback);
    if (key == "SUBJECTFIRSTNAME")
        return GetSubjectFirstName(doc, fallback);
    if (key == "SUBJECTLASTNAME")
        return GetSubjectLastName(doc, fallback);
    if (key == "SUBJECTMIDDLENAME")
        return GetSubjectMiddleName(doc, fallback);
    if (key == "SUBJECTINITIALS")
        return GetSubjectInitials(doc);
    if (key == "SUBJECTFULLNAME")
        return GetSubjectFullName(doc, fallback);
    if (key == "SUBJECTHEIGHT")
        return WithUnit(GetSubjectHeight(doc, fallback), GetSubjectHeightUnit(doc), fallback);
    if (key == "SUBJECTWEIGHT")
        return WithUnit(GetSubjectWeight(doc, fallback), GetSubjectWeightUnit(doc), fallback);
    if (key == "SUBJECTPRESSURESYS")
        return WithUnit(GetControlVariableValue(doc, SystolicCode(), fallback),
                        GetControlVariableUnit(doc, SystolicCode()), fallback);
    if (key == "SUBJECTPRESSUREDIA")
        return WithUnit(GetControlVariableValue(doc, DiastolicCode(), fallback),
                        GetControlVariableUnit(doc, DiastolicCode()), fallback);
    if (key == "SUBJECTDATEOFBIRTH")
        return GetSubjectBirthDate(doc, format.empty() ? "%Y%m%d" : format.c_str(), fallback);
    if (key == "ECGTRANSMISSIONTIME") {
        std::string value = GetControlVariableValue(doc, TransmissionTimeCode(), fallback);
        if (!format.empty() && !value.empty() && value != fallback) {
            const std::string formatted = CFdaDateTime(value.c_str()).Format(format.c_str());
            if (!formatted.empty())
                value = formatted;
        }
        return value;
    }
    if (key == "PACEMAKER")
        return GetControlVariableText(doc, PacemakerCode(), fallback);
    if (key == "REASONECG")
        return GetReasonForEcg(doc, fallback);
    if (key == "THERAPY")
        return GetControlVariableText(doc, TherapyCode(), fallback);
    if (key == "NOTE")
        return GetAdditionalNotes(doc, fallback);
    if (key == "ECG_NO1_DATETIME")
        return GetSeriesStartTimeText(doc, format.empty() ? "%FDA" : format.c_str(), 0, fallback);
    throw std::runtime_error("Cannot get " + fullKey);
}

} // namespace Velt::PluginSystem
