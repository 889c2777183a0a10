#pragma once
// The excerpts a batch run cuts, as windows (time-point windows of the protocol data, label first) of the recording:
// one "cutSegment" value "Label:YYYYMMDDhhmmss:YYYYMMDDhhmmss", or one window per calendar day ("QRDX"). And the
// file an excerpt is written to, whose name is made from the window's label. No Qt.

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <string>

namespace Velt {
class CHolter;
class CHolterBase;
} // namespace Velt

namespace Velt::ExcerptWriter {

// The longest excerpt, in seconds: four days.
inline constexpr long long kMaxSegmentSeconds = 345600;
// The "cutSegment" value that asks for one excerpt per calendar day.
inline constexpr const char* kDailySplitValue = "QRDX";

// Appends the window one value describes (start and end limited to the recording) and returns true; false, adding
// nothing, for a value that is not three fields, a window outside the recording, one that ends before it starts or
// one longer than four days. A time that does not decode raises "Unable to decode date/time".
bool ParseSegment(CHolterBase& recording, const std::string& value);

// One window per calendar day of the recording, labelled "<baseLabel>_part<n>": the first from the start to the end
// of its day (23:59:59.999), then whole days, the last to the end of the recording.
void AddDailySegments(CHolterBase& recording, const std::string& baseLabel);

// The file name of a path without its folder and without its last extension.
std::string FileStem(const std::string& path);

// A label made fit to be part of a file name in a folder: separators, control characters and the characters other
// systems refuse become "_", a leading "." too, and it is cut to a length every file system takes. A label from a
// recording, a session or a command line can then never name a file outside the folder.
std::string SafeFileLabel(const std::string& label);
// "<folder>/<safe label>_<guid>.QZecg".
std::string ExcerptFileName(const std::string& folder, const std::string& label, const std::string& guid);

} // namespace Velt::ExcerptWriter
