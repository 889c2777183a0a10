/*
 * Works out which stretch of a recording a segment covers and how it is described. ComputeSegment
 * takes two positions, and for a single point also the hours read from a duration item, and
 * returns a range in samples that SegmentTimesText turns into clock times. The two name checks
 * stand apart from this and keep no state.
 */
#include "modules/stripeditor/SegmentDetails.h"

#include "model/HolterBase.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace Velt::StripEditor {

// Each item must begin with its number of hours, since DurationHours reads only that.
const std::vector<std::string>& SegmentDurations() {
    static const std::vector<std::string> items{"1 hour",   "2 hours",  "3 hours",  "5 hours", "6 hours",
                                                "10 hours", "12 hours", "15 hours", "24 hours"};
    return items;
}

bool SamePosition(double a, double b) {
    if (std::isnan(a) && std::isnan(b))
        return true;
    // For whole sample positions this amounts to exact equality.
    return std::fabs(a - b) < std::numeric_limits<double>::epsilon();
}

int DurationHours(const std::string& item) {
    // Reading stops at the first character that is no digit: "12 hours" gives 12, and text without
    // a leading number gives 0.
    return std::atoi(item.c_str());
}

CSegment ComputeSegment(double first, double second, int durationHours, unsigned rate, double sampleCount) {
    CSegment segment;
    const double day = 86400.0 * rate;
    if (SamePosition(first, second)) {
        // Half the duration goes on each side of the point: 2 hours at a rate of 250 around sample
        // 1000000 run from 100000 to 1900000. Widening before the multiplication keeps the product
        // out of 32-bit arithmetic.
        const long long half = static_cast<long long>(durationHours) * 1800 * rate;
        segment.m_dStart = std::max(0.0, first - double(half));
        // Measured from the clamped start, so a point near the beginning still gets the full
        // duration.
        segment.m_dEnd = segment.m_dStart + double(static_cast<long long>(durationHours) * 3600 * rate);
    } else {
        segment.m_dStart = std::min(first, second);
        segment.m_dEnd = std::max(first, second);
        // Two points give at most 24 hours, counted from the earlier one.
        if (segment.m_dEnd - segment.m_dStart > day)
            segment.m_dEnd = segment.m_dStart + day;
    }
    if (segment.m_dEnd > sampleCount) {
        // The segment slides back with its length kept: 600000 to 2400000 in a recording of
        // 2000000 samples becomes 200000 to 2000000.
        const double length = std::trunc(segment.m_dEnd - segment.m_dStart);
        segment.m_dEnd = sampleCount;
        segment.m_dStart = sampleCount - length;
        // A recording shorter than the segment: the segment is the whole recording.
        if (segment.m_dStart < 0)
            segment.m_dStart = 0;
    }
    return segment;
}

std::string SegmentTimesText(const CHolterBase& holter, const CSegment& segment) {
    // Raised to 0 first, because converting a negative double to unsigned is undefined.
    const auto start = static_cast<unsigned>(std::max(0.0, segment.m_dStart));
    const auto length = static_cast<unsigned>(std::max(0.0, segment.m_dEnd - segment.m_dStart));
    const boost::posix_time::time_period period = holter.SampleRangeToPeriod(start, length);
    auto format = [](const boost::posix_time::ptime& time) {
        // A special time has no calendar fields and to_tm would throw, so the text stays empty.
        if (time.is_special())
            return std::string();
        const std::tm tm = boost::posix_time::to_tm(time);
        char text[64];
        std::strftime(text, sizeof text, "%d-%b-%Y %H:%M:%S", &tm);
        return std::string(text);
    };
    return "Start time of analysis: " + format(period.begin()) + "\r\n" +
           "End time of analysis: " + format(period.end());
}

bool IsPortableSegmentName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    // Windows drops trailing spaces and dots from file names, so such a name would not come back
    // as it was written.
    if (name.front() == ' ' || name.back() == ' ' || name.back() == '.')
        return false;
    // Read as unsigned so that bytes of 128 and above, as in UTF-8 text, are not taken for control
    // characters.
    for (const unsigned char c : name) {
        if (c < 32 || c == 127)
            return false;
        switch (c) {
        case '<':
        case '>':
        case ':':
        case '"':
        case '/':
        case '\\':
        case '|':
            return false;
        default:
            break;
        }
    }
    return true;
}

bool IsProtocolEventName(CHolterBase& holter, const std::string& name) {
    CProtocolData& protocol = holter.GetProtocolData();
    // The comparison is exact, including case, and null entries are skipped.
    for (unsigned i = 0; i < protocol.GetProtocolEventCount(); ++i)
        if (const CProtocolEvent* event = protocol.GetProtocolEvent(i); event && event->m_FirstText == name)
            return true;
    return false;
}

} // namespace Velt::StripEditor
