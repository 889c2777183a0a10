#pragma once
// What both directions of the recording <-> document conversion share: code-system names, the time and number
// texts that let our own documents come back exactly, and the lead codes.

#include "aecg/DataTypes.h"
#include "aecg/Vocabulary.h"
#include "model/LeadID.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstdint>
#include <string>

namespace Velt::Aecg {

inline constexpr const char* kMdcOid = "2.16.840.1.113883.6.24";
inline constexpr const char* kMdcName = "MDC";
inline constexpr const char* kPrivateLeadOid = "1.3.6.1.4.1.20029.10";
inline constexpr const char* kPrivateLeadName = "MORTARA ECG VOCABULARY";
inline constexpr const char* kAnnotationOid = "1.3.6.1.4.1.48207.3.3";
// Codes of our annotation code system that carry what an annotation of the recording holds beyond its own value: its
// template number (a nested annotation with a PQ value), and the annotations below it (a nested annotation holding
// them). A reader that does not know them sees a nested measure and a container.
inline constexpr const char* kTemplateNumberCode = "VELT_TEMPLATE_NUMBER";
inline constexpr const char* kChildAnnotationsCode = "VELT_CHILD_ANNOTATIONS";

// The label of an annotation that a document names by a code no vocabulary knows: the code itself for an MDC code and
// for a code without code system, the code followed by its code system in parentheses ("164889003
// (2.16.840.1.113883.6.96)") for a code of any other system. Written back, such a label gives the same code in the
// same code system (ForeignCode), so that other readers still find it.
std::string ForeignCodeLabel(const CCode& code);
// The code a label of ForeignCodeLabel names: an MDC code for a label of the MDC form ("MDC_" and letters, digits,
// underscores, letters of either case), the code in its code system for "<code> (<OID>)"; false for any other label.
bool ForeignCode(const std::string& label, CCode& code);

// An HL7 TS text to the microsecond ("20240102030405.123456", trailing zeros of the fraction dropped down to three
// digits), so that channel heads and annotation times keep sub-millisecond positions.
std::string FormatPreciseTime(const boost::posix_time::ptime& time);
// A number in the shortest "%.*g" text (up to 17 digits) that reads back as the same double.
std::string FormatExactNumber(double value);
// Microseconds as a millisecond text: "1562.5", "400".
std::string FormatMicrosecondsAsMs(std::int64_t microseconds);
// Rounds like RoundToInt (within 0.001 of the truncation truncates; halves away from zero) into 64 bits; NaN and
// values beyond 64 bits throw bad_numeric_cast.
std::int64_t RoundToInt64(double value);

// The increment text of a sampling rate: 1 / rate with 17 significant digits, general notation.
std::string FormatIncrement(int sampleRate);
// The scale text in microvolts for a resolution in counts per mV: two decimals when they read back as the same
// resolution, else as many digits as needed.
std::string FormatScale(unsigned short resolution);

// Converts a value between two units that share a base ("uV" to "mV" with the base "V"): false, and the value
// unchanged, when either prefix is unknown.
bool ConvertUnit(double& value, const char* fromUnit, const char* toUnit, const char* baseCharacters);
// The nearest multiple of the step (a remainder of exactly half goes down), in 32-bit floats.
int RoundToMultiple(int value, int step);
// The sampling rate of a time increment text and unit. Rates that are whole numbers of Hz come back exactly; an
// increment written with fewer than six decimals that is not the period of a whole rate is taken to the nearest
// multiple of 5 Hz. Throws std::invalid_argument for a text that is not a positive number.
int SampleRateFromIncrement(const std::string& text, const std::string& unit);
// The resolution (counts per mV) of a scale in mV, and the divisor that the digits must be divided by; the divisor
// only grows when the resolution would not fit 16 bits. Throws std::invalid_argument for a scale that is not a
// positive number.
unsigned short ResolutionFromScale(double scaleMv, int& divisor);
// A decimal number of the whole text in the classic locale; false for anything else.
bool ParseNumber(const std::string& text, double& value);

} // namespace Velt::Aecg
