#pragma once
// A calendar date and time stored as days since 1899-12-30 (the fraction is the time of day), with a status, as
// dates are kept in the demographics and the grids. Any year from 1 to 9999 works, also the ones before 1900, and
// nothing here depends on the local time zone.

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

namespace Velt::Platform {

class COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTime() = default;
    explicit COleDateTime(double days) : m_dt(days) {}
    COleDateTime(int year, int month, int day, int hour, int minute, int second) {
        SetDateTime(year, month, day, hour, minute, second);
    }

    // False (and the status invalid) for a date or time outside the calendar.
    bool SetDateTime(int year, int month, int day, int hour, int minute, int second) {
        if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
            hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
            m_status = invalid;
            return false;
        }
        const long days = DaysFromCivil(year, month, day) - DaysFromCivil(1899, 12, 30);
        const double time = (hour * 3600 + minute * 60 + second) / 86400.0;
        // Before the epoch the fraction still counts forward from midnight, with the day part negative.
        m_dt = days >= 0 ? days + time : days - time;
        m_status = valid;
        return true;
    }
    bool SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    double Days() const { return m_dt; }

    int GetYear() const { return Parts().tm_year + 1900; }
    int GetMonth() const { return Parts().tm_mon + 1; }
    int GetDay() const { return Parts().tm_mday; }
    int GetHour() const { return Parts().tm_hour; }
    int GetMinute() const { return Parts().tm_min; }
    int GetSecond() const { return Parts().tm_sec; }

    // The broken-down calendar time (tm_year from 1900, tm_mon from 0).
    std::tm Parts() const {
        const double whole = std::trunc(m_dt);
        long seconds = std::lround(std::fabs(m_dt - whole) * 86400.0);
        long days = static_cast<long>(whole);
        if (seconds >= 86400) {
            seconds -= 86400;
            days += m_dt < 0 ? -1 : 1;
        }
        int y = 0;
        unsigned m = 0, d = 0;
        CivilFromDays(days + DaysFromCivil(1899, 12, 30), y, m, d);
        std::tm t{};
        t.tm_year = y - 1900;
        t.tm_mon = static_cast<int>(m) - 1;
        t.tm_mday = static_cast<int>(d);
        t.tm_hour = static_cast<int>(seconds / 3600);
        t.tm_min = static_cast<int>(seconds / 60 % 60);
        t.tm_sec = static_cast<int>(seconds % 60);
        return t;
    }

    // The value as text: with a strftime format, or by default "MM/DD/YYYY" (dateOnly) or "MM/DD/YYYY HH:MM:SS".
    std::string Format(const std::string& format = {}, bool dateOnly = false) const {
        if (m_status != valid)
            return {};
        const std::tm t = Parts();
        char buffer[256] = {};
        if (format.empty()) {
            if (dateOnly)
                std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
            else
                std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d", t.tm_mon + 1, t.tm_mday,
                              t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
            return buffer;
        }
        return std::strftime(buffer, sizeof buffer, format.c_str(), &t) > 0 ? buffer : std::string();
    }

    bool operator==(const COleDateTime& other) const { return m_dt == other.m_dt && m_status == other.m_status; }
    bool operator!=(const COleDateTime& other) const { return !(*this == other); }

    static int DaysInMonth(int year, int month) {
        static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return month == 2 && leap ? 29 : days[month - 1];
    }

private:
    // Days since 1970-01-01 of a proleptic Gregorian date, and back.
    static long DaysFromCivil(long y, unsigned m, unsigned d) {
        y -= m <= 2;
        const long era = (y >= 0 ? y : y - 399) / 400;
        const unsigned yoe = static_cast<unsigned>(y - era * 400);
        const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + static_cast<long>(doe) - 719468;
    }
    static void CivilFromDays(long z, int& y, unsigned& m, unsigned& d) {
        z += 719468;
        const long era = (z >= 0 ? z : z - 146096) / 146097;
        const unsigned doe = static_cast<unsigned>(z - era * 146097);
        const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const unsigned mp = (5 * doy + 2) / 153;
        d = doy - (153 * mp + 2) / 5 + 1;
        m = mp < 10 ? mp + 3 : mp - 9;
        y = static_cast<int>(static_cast<long>(yoe) + era * 400 + (m <= 2));
    }

    double m_dt = 0.0;
    DateTimeStatus m_status = valid;
};

} // namespace Velt::Platform
