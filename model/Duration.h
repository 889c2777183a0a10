#pragma once
// The compact text of a time span shown in lists and reports: "1h 2min 3s 4ms ".

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <string>

namespace Velt {

// Hours are not taken modulo a day unless showDays is set and the span exceeds 24 hours; primeUnits writes
// minutes and seconds as ' and ''. Every part ends with a blank; an empty (zero or negative) span gives "0ms ".
std::string FormatDuration(const boost::posix_time::time_duration& span, bool showDays = false,
                           bool primeUnits = false);

// A length of ms milliseconds worked out in floating point, to the nearest microsecond: 812 samples at 200 Hz come
// out as 4059.999... ms, which cut to whole units would read 4s 59ms. Not a number, or a length beyond any recording,
// gives an empty span.
boost::posix_time::time_duration DurationOfMs(double ms);

} // namespace Velt
