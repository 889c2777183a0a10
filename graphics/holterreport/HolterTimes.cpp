/*
 * Gives the report pages a usable start and length even when the recording's clock times are
 * missing or out of order.
 */
#include "graphics/holterreport/HolterTimes.h"

#include "model/HolterBase.h"

namespace Velt::Graphics {

using boost::posix_time::ptime;

boost::posix_time::ptime RecordingStart(const CHolterBase* recording) {
    const ptime start = recording ? recording->GetStartTime() : ptime();
    return start.is_special() ? ptime(boost::gregorian::date(2000, 1, 1)) : start;
}

std::int64_t RecordingLengthMs(const CHolterBase* recording) {
    if (!recording)
        return 0;
    const ptime start = recording->GetStartTime();
    const ptime end = recording->GetEndTime();
    if (!start.is_special() && !end.is_special() && end > start)
        return (end - start).total_milliseconds();
    // Multiplying in 64 bits before dividing keeps the fraction of a second: 1001 samples at a
    // rate of 500 give 2002 ms. A rate of 0 gives 0.
    const unsigned rate = recording->GetSampleRate();
    return rate ? static_cast<std::int64_t>(recording->GetSamplesPerLead()) * 1000 / rate : 0;
}

} // namespace Velt::Graphics
