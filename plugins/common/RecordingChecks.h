#pragma once
// What both input plug-ins tell about a recording they can read but that may be damaged: one rule for every format,
// kept as the recording's reading-process messages (the program shows them when the recording opens).

#include "model/Holter.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Velt::PluginSystem {

// Message codes beyond the three of the ISHNE header and side files.
inline constexpr int kUnusualRateMessage = 4;
inline constexpr int kInvalidStartMessage = 5;
inline constexpr int kShortFileMessage = 6;
inline constexpr int kDamagedHeaderMessage = 7;

// Sampling rates an ECG recorder uses.
inline constexpr int kLowestUsualRate = 50;
inline constexpr int kHighestUsualRate = 20000;
inline bool IsUsualSamplingRate(int rate) {
    return rate >= kLowestUsualRate && rate <= kHighestUsualRate;
}

// A calendar moment of the years 1900 to 9999 (every field as the file holds it).
struct SRecordingStart {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
bool IsValidRecordingStart(const SRecordingStart& start);

// "Unusual sampling rate of <rate> Hz: the recording may be corrupted", when the rate is not a usual one.
void ReportUnusualRate(CHolter& recording, int rate);
// "Invalid date of recording <day>/<month>/<year> <hour>:<minute>:<second>: the start time is unknown".
void ReportInvalidStart(CHolter& recording, const SRecordingStart& start);
// "The file holds <held> of the <expected> samples per lead its header gives: the recording is cut short", when
// held is less than expected.
void ReportShortFile(CHolter& recording, std::int64_t held, std::int64_t expected);
// True when a text field of a header holds a byte no text holds: NUL or a control character other than tab, line
// feed and carriage return (a damaged byte, since nothing the writers store has them).
bool HoldsNonTextBytes(std::string_view text);
// "Damaged header: <what>: the recording may be corrupted".
void ReportDamagedHeader(CHolter& recording, const std::string& what);

} // namespace Velt::PluginSystem
