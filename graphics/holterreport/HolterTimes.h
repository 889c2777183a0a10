#pragma once
// The start and the length of a recording as the report pages use them: the document's start and end when both are
// known, else the clock starts at midnight and the length comes from the samples.

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <cstdint>

namespace Velt {
class CHolterBase;
}

namespace Velt::Graphics {

boost::posix_time::ptime RecordingStart(const Velt::CHolterBase* recording);
// Whole milliseconds; 0 for a null recording.
std::int64_t RecordingLengthMs(const Velt::CHolterBase* recording);

} // namespace Velt::Graphics
