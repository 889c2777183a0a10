#include "graphics/optionpages/DemogAge.h"

#include <boost/date_time/gregorian/gregorian.hpp>

#include <optional>

namespace Velt::Graphics {

namespace {

using boost::gregorian::date;

std::optional<date> ReadDate(const std::string& text) {
    if (text.size() != 8)
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    try {
        return date(static_cast<unsigned short>(std::stoi(text.substr(0, 4))),
                    static_cast<unsigned short>(std::stoi(text.substr(4, 2))),
                    static_cast<unsigned short>(std::stoi(text.substr(6, 2))));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The anniversary of the birth in the year: the birth's day of the month, cut to the month's end, and the month's
// last day for a birth on the last day of its month.
std::optional<date> Anniversary(const date& birth, int year) {
    if (year > 9999)
        return std::nullopt;
    const unsigned short last =
        boost::gregorian::gregorian_calendar::end_of_month_day(static_cast<unsigned short>(year), birth.month());
    const bool birthOnMonthEnd = birth.day() == birth.end_of_month().day();
    const unsigned short day = birthOnMonthEnd ? last : std::min<unsigned short>(birth.day(), last);
    return date(static_cast<unsigned short>(year), birth.month(), day);
}

std::string CountYears(const date& birth, const date& reference) {
    if (reference < birth)
        return {};
    int years = 0;
    while (true) {
        const std::optional<date> next = Anniversary(birth, birth.year() + years + 1);
        if (!next || reference < *next)
            break;
        ++years;
    }
    return std::to_string(years);
}

} // namespace

std::string ComputeAgeText(const std::string& birth, const std::string& reference) {
    const std::optional<date> b = ReadDate(birth), r = ReadDate(reference);
    if (!b || !r)
        return {};
    return CountYears(*b, *r);
}

std::string ComputeAge(const Velt::Aecg::CFdaDateTime& birth, const Velt::Aecg::CFdaDateTime& reference) {
    if (!birth.IsSet() || !reference.IsSet())
        return {};
    return CountYears(birth.GetTime().date(), reference.GetTime().date());
}

std::string GetSubjectAgeText(Velt::Aecg::CAnnotatedECG& doc, const std::string& fallback) {
    const std::string reported = Velt::Aecg::GetSubjectAge(doc, fallback);
    if (reported == fallback) {
        const std::string computed = ComputeAgeText(Velt::Aecg::GetSubjectBirthDateText(doc, "%Y%m%d", ""),
                                                    Velt::Aecg::GetSeriesStartTimeText(doc, "%Y%m%d", 0, ""));
        return computed.empty() ? fallback : computed;
    }
    return Velt::Aecg::GetSubjectAgeUnit(doc, "") != "a" ? "0" : reported;
}

} // namespace Velt::Graphics
