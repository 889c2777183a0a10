/*
 * Reads the system clocks and turns times into local calendar form and text. Now takes one clock
 * reading and asks LocalTime about that same second, so the daylight saving flag and zone belong
 * to the stamped moment.
 */
#include "platform/os/Clock.h"

#include <chrono>
#include <vector>

namespace Velt::Platform {

CTimeStamp Now() {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    CTimeStamp stamp;
    stamp.seconds = static_cast<std::time_t>(ms / 1000);
    stamp.millitm = static_cast<unsigned short>(ms % 1000);
    const std::tm local = LocalTime(stamp.seconds);
    stamp.dstflag = local.tm_isdst > 0 ? 1 : 0;
    // tm_gmtoff is seconds east of UTC and includes daylight saving; the stamp keeps the standard offset.
    const long east = local.tm_gmtoff - (stamp.dstflag ? 3600 : 0);
    // West counts as positive here, the reverse of tm_gmtoff: 7200 seconds with daylight saving
    // leave 3600 east, stored as -60.
    stamp.timezone = static_cast<short>(-east / 60);
    return stamp;
}

std::tm LocalTime(std::time_t time) {
    std::tm result{};
    localtime_r(&time, &result);
    return result;
}

std::string FormatTime(const std::tm& time, const std::string& format) {
    if (format.empty())
        return {};
    std::vector<char> buffer(256);
    // strftime returns 0 when the buffer is too small, but also when the text is really empty, so
    // the fourfold growth from 256 is limited to eight tries and then gives "".
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::size_t n = std::strftime(buffer.data(), buffer.size(), format.c_str(), &time);
        if (n > 0)
            return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 4);
    }
    return {};
}

long long SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace Velt::Platform
