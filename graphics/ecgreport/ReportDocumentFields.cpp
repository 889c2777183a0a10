/*
 * Looks up the document values that report texts show and supplies the caller's fallback when one
 * is absent. Some getters read a symbolic key through one local helper, which treats an empty
 * value like a missing one; the others hand the fallback on to the document library's own getters.
 */
#include "graphics/ecgreport/ReportDocumentFields.h"

namespace Velt::Graphics::ReportFields {

namespace {

// The fallback covers both a failed lookup and a value that is present but empty.
std::string ByKey(CAnnotatedECG& doc, const char* key, const std::string& fallback) {
    std::string value;
    if (!doc.GetValueByPath(key, value) || value.empty())
        return fallback;
    return value;
}

} // namespace

std::string GetSubjectGender(CAnnotatedECG& doc, const std::string& fallback) {
    // The display name is asked for with an empty fallback, so that its absence can be told apart
    // and the code tried next. A document with only the code F gives F; the caller's fallback
    // appears when both are missing.
    const std::string shown = ByKey(doc, "SUBJECT_GENDER_CODE_@DISPLAYNAME", "");
    return shown.empty() ? ByKey(doc, "SUBJECT_GENDER_CODE_@CODE", fallback) : shown;
}

std::string GetProtocolId(CAnnotatedECG& doc, const std::string& fallback) {
    return ByKey(doc, "CTRIALID", fallback);
}

std::string GetSiteId(CAnnotatedECG& doc, const std::string& fallback) {
    return ByKey(doc, "SITEID", fallback);
}

std::string GetInvestigatorId(CAnnotatedECG& doc, const std::string& fallback) {
    return ByKey(doc, "INVESTIGATORID", fallback);
}

std::string GetVisitId(CAnnotatedECG& doc, const std::string& fallback) {
    return Aecg::GetVisitCode(doc, fallback);
}

std::string GetSeriesDeviceModel(CAnnotatedECG& doc, int series, const std::string& fallback) {
    return Aecg::GetRecorderName(doc, series, fallback);
}

std::string GetSeriesDeviceId(CAnnotatedECG& doc, int series, const std::string& fallback) {
    return Aecg::GetRecorderId(doc, series, fallback);
}

std::string GetSeriesDeviceSoftware(CAnnotatedECG& doc, int series, const std::string& fallback) {
    return Aecg::GetRecorderSoftware(doc, series, fallback);
}

std::string GetSeriesDeviceManufacturer(CAnnotatedECG& doc, int series, const std::string& fallback) {
    return Aecg::GetRecorderManufacturer(doc, series, fallback);
}

std::string GetECGReason(CAnnotatedECG& doc, const std::string& fallback) {
    return Aecg::GetReasonForEcg(doc, fallback);
}

// Unlike the getters above, this reports whether the lookup succeeded and does not itself replace
// an empty value; the fallback is passed to the document.
bool GetValueByKey(CAnnotatedECG& doc, const std::string& key, std::string& value, const std::string& fallback) {
    return doc.GetValueByPath(key.c_str(), value, fallback.c_str());
}

} // namespace Velt::Graphics::ReportFields
