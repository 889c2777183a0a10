/*
 * Converts between text and a Boost posix_time value kept in m_Time. Format() writes by a layout
 * and returns an empty text on failure, while Decode() reads by a layout and DecodeDate() takes
 * HL7 digits by position; both throw on failure. The decoders first set m_Time to not_a_date_time,
 * so a failed call leaves no earlier time behind. In layouts, %FDA is a shorthand for the full HL7
 * form, expanded before Boost sees it.
 */
#include "aecg/FdaDateTime.h"

#include <boost/algorithm/string/replace.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/lexical_cast.hpp>

#include <cstdio>
#include <cstring>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace Velt::Aecg {

namespace pt = boost::posix_time;

namespace {
std::string WriteTime(const pt::ptime& time, const std::string& format) {
    std::ostringstream stream;
    // The locale takes ownership of the facet and deletes it, so there is no delete here. The
    // classic locale keeps the output independent of the user's settings.
    stream.imbue(std::locale(std::locale::classic(), new pt::time_facet(format.c_str())));
    stream << time;
    if (!stream)
        throw std::runtime_error("write failed");
    return stream.str();
}

// The whole text must be a number that fits a short: "07" gives 7, while "7a" throws
// bad_lexical_cast.
short ReadPart(const std::string& text) {
    return boost::lexical_cast<short>(text);
}
} // namespace

CFdaDateTime::CFdaDateTime(const char* hl7Text) {
    DecodeDate(hl7Text);
}

CFdaDateTime::CFdaDateTime(const char* text, const char* format) {
    Decode(text, format);
}

void CFdaDateTime::Set(short year, short month, short day, short hour, short minute, short second, int microseconds) {
    char text[64];
    // The padding to six digits matters, because the digits after the point are read as a decimal
    // fraction: 5000 microseconds must become ".005000", not ".5000". An impossible date such as
    // month 13 makes the parse throw and leaves m_Time as it was.
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d.%06d", year, month, day, hour, minute, second,
                  microseconds);
    m_Time = pt::time_from_string(text);
}

std::string CFdaDateTime::Format(const char* format) const {
    try {
        std::string layout = format ? format : "";
        boost::algorithm::replace_all(layout, "%FDA", "%Y%m%d%H%M%S.%f");
        const bool micro = layout.find("%f") != std::string::npos;
        const bool optional = layout.find("%F") != std::string::npos;
        // Special values are written as words and a zero fraction under %F is not written at all,
        // so neither has digits to cut off.
        if (m_Time.is_special() || (!micro && !(optional && m_Time.time_of_day().fractional_seconds() != 0)))
            return WriteTime(m_Time, layout);
        // Fractions are shown to the millisecond: write the rounded time and drop the last three digits.
        std::string text = WriteTime(m_Time + pt::microseconds(500), layout);
        // A fraction of .123600 becomes .124100 and is cut to .124. Adding to the time and not to
        // the digits carries over: .999700 in the last second of a day moves to the next day. The
        // cut takes the last three characters, so the fraction must end the layout.
        return text.size() >= 3 ? text.substr(0, text.size() - 3) : text;
    } catch (...) {
        return {};
    }
}

void CFdaDateTime::Decode(const char* text, const char* format) {
    m_Time = pt::ptime(pt::not_a_date_time);
    try {
        std::string layout = format ? format : "";
        // Reading uses %F, which takes the point and the digits together and lets both be missing,
        // where Format() writes ".%f".
        boost::algorithm::replace_all(layout, "%FDA", "%Y%m%d%H%M%S%F");
        std::istringstream stream(text ? text : "");
        stream.imbue(std::locale(std::locale::classic(), new pt::time_input_facet(layout)));
        stream.exceptions(std::ios_base::failbit | std::ios_base::badbit);
        pt::ptime time;
        stream >> time;
        if (time.is_special())
            throw std::runtime_error("special");
        m_Time = time;
    } catch (...) {
        throw std::runtime_error("Unable to decode date/time");
    }
}

void CFdaDateTime::DecodeDate(const char* text) {
    m_Time = pt::ptime(pt::not_a_date_time);
    std::string s = text ? text : "";
    // An HL7 time may end in a time-zone offset (+ or - and four digits). It is checked and taken off, and the time
    // keeps its clock reading: the fraction would otherwise swallow the offset's digits.
    if (auto sign = s.find_first_of("+-", 4); sign != std::string::npos) {
        std::string zone = s.substr(sign + 1);
        // The digit check comes before the calls to stoi, so they see digits only. "0530" passes
        // as 5 hours and 30 minutes; "1500" and "0560" fail.
        bool valid = zone.size() == 4 && zone.find_first_not_of("0123456789") == std::string::npos &&
                     std::stoi(zone.substr(0, 2)) <= 14 && std::stoi(zone.substr(2)) < 60;
        if (!valid)
            throw std::runtime_error("Generic error while decoding date/time in CFdaDateTime::DecodeDate(A)");
        s.erase(sign);
    }
    // Also catches a null text, which was turned into an empty one above.
    if (s.size() < 4)
        throw std::runtime_error("Datetime string too short");
    // Parts that the text does not reach keep these defaults, so a bare year means the first of
    // January at midnight.
    short year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    std::string fraction = "000000";
    try {
        year = ReadPart(s.substr(0, 4));
        // A part is read only when both its digits are there: with five characters the month stays
        // 1, with six it is read.
        if (s.size() > 5)
            month = ReadPart(s.substr(4, 2));
        if (s.size() > 7)
            day = ReadPart(s.substr(6, 2));
        if (s.size() > 9)
            hour = ReadPart(s.substr(8, 2));
        if (s.size() > 11)
            minute = ReadPart(s.substr(10, 2));
        if (s.size() > 13)
            second = ReadPart(s.substr(12, 2));
        // Position 14 holds the separator, which is skipped without a check. Up to six digits
        // follow, and further ones are cut off, not rounded.
        if (s.size() > 14)
            fraction = s.size() > 15 ? s.substr(15, 6) : std::string();
    } catch (const boost::bad_lexical_cast& error) {
        throw std::runtime_error(error.what());
    } catch (...) {
        throw std::runtime_error("Generic error while decoding date/time in CFdaDateTime::DecodeDate(A)");
    }
    try {
        if (fraction.find_first_not_of("0123456789") != std::string::npos)
            throw std::runtime_error("bad fraction");
        // Fills up on the right, as suits a decimal fraction: "25" becomes "250000", a quarter of
        // a second.
        fraction.resize(6, '0');
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "%d-%02d-%02d %02d:%02d:%02d.%s", year, month, day, hour, minute, second,
                      fraction.c_str());
        // The calendar is checked here: a month of 13 or a day of 31 in a shorter month passes
        // ReadPart() and is rejected by this parse.
        m_Time = pt::time_from_string(buffer);
    } catch (...) {
        m_Time = pt::ptime(pt::not_a_date_time);
        throw std::runtime_error("Generic error while decoding date/time in CFdaDateTime::DecodeDate(B)");
    }
}

} // namespace Velt::Aecg
