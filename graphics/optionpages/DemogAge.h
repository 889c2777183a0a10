#pragma once
// The subject's age in whole years, as the demographics pages show it: counted from the birth date to the recording
// date by yearly anniversaries (a birth on the last day of a month has its anniversaries on the last day of that
// month, so 29 February turns into 28 February in common years), or the age the document reports.

#include "aecg/AnnotatedECG.h"

#include <string>

namespace Velt::Graphics {

// Both texts yyyymmdd; the empty text when either is not a valid date of that form or the birth is after the
// reference.
std::string ComputeAgeText(const std::string& birth, const std::string& reference);
// The same count on two time values; the empty text when either is unset.
std::string ComputeAge(const Velt::Aecg::CFdaDateTime& birth, const Velt::Aecg::CFdaDateTime& reference);
// The reported age ("0" when its unit is not years), else the age from the birth date and the recording start, else
// the fallback.
std::string GetSubjectAgeText(Velt::Aecg::CAnnotatedECG& doc, const std::string& fallback);

} // namespace Velt::Graphics
