#pragma once
// A detailed-analysis segment: a named stretch of the recording of at most 24 hours. What the segment dialog
// computes from the marked positions, and the checks its name must pass.

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <string>
#include <vector>

namespace Velt {
class CHolterBase;
}

namespace Velt::StripEditor {

// The durations offered when only the onset is marked; "6 hours" is the default.
const std::vector<std::string>& SegmentDurations();
constexpr int kDefaultSegmentDuration = 4;

// Both NaN, or closer than the double epsilon.
bool SamePosition(double a, double b);

struct CSegment {
    double m_dStart = 0;
    double m_dEnd = 0;
};

// The segment of the marked positions (samples) in a recording of sampleCount samples at rate: with one onset
// (both equal) the chosen duration centred on it, otherwise the stretch between them cut to 24 hours; moved to end
// at the recording's end when it runs past it, and never starting before sample 0.
CSegment ComputeSegment(double first, double second, int durationHours, unsigned rate, double sampleCount);
// The leading number of a duration item ("6 hours" -> 6), 0 for none.
int DurationHours(const std::string& item);
// "Start time of analysis: ...\r\nEnd time of analysis: ..." for a segment of the recording.
std::string SegmentTimesText(const CHolterBase& holter, const CSegment& segment);

// The name is usable as a file name on every system (no "<>:\"/\\|", no control character, no leading or
// trailing space, no trailing dot, not empty). "." and "..", and the reserved device names, are refused as well:
// a segment name may become a file or folder name.
bool IsPortableSegmentName(const std::string& name);
// The name equals (exactly) the name of one of the recording's protocol events.
bool IsProtocolEventName(CHolterBase& holter, const std::string& name);

inline constexpr const char* kInvalidSegmentName =
    "Invalid segment name.\nThe allowed characters are anything except '<', '>', ':', '\"', '/', '\\', and '|'.";
inline constexpr const char* kUsedSegmentName = "Invalid segment name.\nThe name of the segment was already used.";

} // namespace Velt::StripEditor
