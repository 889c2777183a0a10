#pragma once
// The values of the annotated-ECG document that report texts show, each with the text to use when it is absent.

#include "aecg/AnnotatedECG.h"

#include <string>

namespace Velt::Graphics::ReportFields {

using Velt::Aecg::CAnnotatedECG;

std::string GetSubjectGender(CAnnotatedECG& doc, const std::string& fallback);
std::string GetProtocolId(CAnnotatedECG& doc, const std::string& fallback);
std::string GetSiteId(CAnnotatedECG& doc, const std::string& fallback);
std::string GetInvestigatorId(CAnnotatedECG& doc, const std::string& fallback);
std::string GetVisitId(CAnnotatedECG& doc, const std::string& fallback);
std::string GetSeriesDeviceModel(CAnnotatedECG& doc, int series, const std::string& fallback);
std::string GetSeriesDeviceId(CAnnotatedECG& doc, int series, const std::string& fallback);
std::string GetSeriesDeviceSoftware(CAnnotatedECG& doc, int series, const std::string& fallback);
std::string GetSeriesDeviceManufacturer(CAnnotatedECG& doc, int series, const std::string& fallback);
std::string GetECGReason(CAnnotatedECG& doc, const std::string& fallback);
// The symbolic keys and tag paths of the document; false when the path cannot be read.
bool GetValueByKey(CAnnotatedECG& doc, const std::string& key, std::string& value, const std::string& fallback);

} // namespace Velt::Graphics::ReportFields
