/*
 * Splits a span into whole units down to milliseconds and joins the non-zero ones, and turns a
 * floating-point millisecond count into a span that can be written that way.
 */
#include "model/Duration.h"

#include "model/TextFormat.h"

#include <cmath>

namespace Velt {

std::string FormatDuration(const boost::posix_time::time_duration& span, bool showDays, bool primeUnits) {
    std::string text;
    if (span.is_special() || span.is_negative())
        return "0ms ";
    const long long us = span.total_microseconds();
    long long hours = us / 3600000000LL;
    const long long minutes = us / 60000000LL % 60;
    const long long seconds = us / 1000000LL % 60;
    const long long ms = us / 1000LL % 1000;
    // Exactly 24 hours still reads "24h "; 25 hours give 25 / 24 = 1 day and 25 % 24 = 1 hour, so
    // "1d 1h ".
    if (showDays && us > 24LL * 3600000000LL) {
        text += FormatText("%lldd ", hours / 24);
        hours %= 24;
    }
    if (hours > 0)
        text += FormatText("%lldh ", hours);
    if (minutes > 0)
        text += FormatText(primeUnits ? "%lld' " : "%lldmin ", minutes);
    if (seconds > 0)
        text += FormatText(primeUnits ? "%lld'' " : "%llds ", seconds);
    if (ms > 0)
        text += FormatText("%lldms ", ms);
    // Microseconds below a full millisecond are cut, so a span of 999 us leaves no part and takes
    // the fallback.
    return text.empty() ? "0ms " : text;
}

boost::posix_time::time_duration DurationOfMs(double ms) {
    // About 31 years: no recording is that long, and the microseconds of a longer span could overflow.
    constexpr double kMostMilliseconds = 1e12;
    if (!std::isfinite(ms) || std::fabs(ms) > kMostMilliseconds)
        return boost::posix_time::time_duration(0, 0, 0);
    return boost::posix_time::microseconds(std::llround(ms * 1000.0));
}

} // namespace Velt
