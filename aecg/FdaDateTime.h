#pragma once

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <string>

namespace Velt::Aecg {

// A point in time of microsecond resolution (unset = not-a-date-time) that reads and writes HL7 TS texts such as
// 20070102030405.123 and the program's other layouts. In a format, "%FDA" stands for the HL7 TS layout.
class CFdaDateTime {
public:
    CFdaDateTime() = default;
    CFdaDateTime(const boost::posix_time::ptime& time) : m_Time(time) {}
    // Reads an HL7 TS text; failures are thrown to the caller.
    explicit CFdaDateTime(const char* hl7Text);
    CFdaDateTime(const char* text, const char* format);

    operator const boost::posix_time::ptime&() const { return m_Time; }
    const boost::posix_time::ptime& GetTime() const { return m_Time; }
    bool IsSet() const { return !m_Time.is_special(); }

    // Builds the time from its parts; an impossible date fails with the date library's exception.
    void Set(short year, short month, short day, short hour, short minute, short second, int microseconds);
    // The time in the format ("%FDA" gives three fractional digits, rounded to the millisecond); never throws, and
    // gives the empty string when the time cannot be written.
    std::string Format(const char* format) const;
    // Reads the time from the text in the format; a mismatch raises "Unable to decode date/time" and leaves it unset.
    void Decode(const char* text, const char* format);
    // Reads an HL7 TS text (YYYY[MM[DD[HH[MM[SS[.fraction]]]]]][+/-ZZZZ]). A time-zone offset is checked and the
    // clock time kept as written, the way every other time of the program is a local clock time.
    void DecodeDate(const char* text);

    CFdaDateTime operator+(const boost::posix_time::time_duration& d) const { return CFdaDateTime(m_Time + d); }

private:
    boost::posix_time::ptime m_Time{boost::posix_time::not_a_date_time};
};

} // namespace Velt::Aecg
