#pragma once
// The wall clock with milliseconds and the time zone, as the log records stamp themselves, and local time.

#include <ctime>
#include <string>

namespace Velt::Platform {

struct CTimeStamp {
    std::time_t seconds = 0;    // since 1970-01-01 UTC
    unsigned short millitm = 0; // milliseconds within the second
    short timezone = 0;         // minutes west of UTC (without daylight saving)
    short dstflag = 0;          // daylight saving time in force
};

CTimeStamp Now();
// Local calendar time of a time (thread-safe).
std::tm LocalTime(std::time_t time);
// strftime into a string of any length; an empty format gives "".
std::string FormatTime(const std::tm& time, const std::string& format);
// Milliseconds of a steady clock, for measuring durations.
long long SteadyMilliseconds();

} // namespace Velt::Platform
