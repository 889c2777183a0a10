/*
 * Turns annotation texts into numbers with units and back, and holds the optional end and second
 * interval of an annotation. SetText runs its text through ParseText and the unit table and keeps
 * the text itself when either throws; the getters later read the number or parse that text again.
 * A NaN number marks a textual value, while a separate flag tells it from no value at all. Extent
 * setters share one Make, which allocates on first use and raises the process-wide position
 * counter.
 */
#include "model/AnnotationValue.h"

#include "model/Rounding.h"
#include "model/StringPredefineds.h"

#include <boost/algorithm/string/trim.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace Velt {

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const float kNaNf = std::numeric_limits<float>::quiet_NaN();
} // namespace

// A function-local static is made on first use, so code that runs during static initialisation can
// already count changes.
std::atomic<std::uint64_t>& AnnotationPositionGeneration() {
    static std::atomic<std::uint64_t> generation{0};
    return generation;
}

CAnnotationExtent::CAnnotationExtent(const CAnnotationExtent& other)
    : m_pData(other.m_pData ? std::make_unique<Data>(*other.m_pData) : nullptr) {}

CAnnotationExtent& CAnnotationExtent::operator=(const CAnnotationExtent& other) {
    if (this != &other) {
        // The copy is allocated before the old data is released, so a failed allocation leaves the
        // extent as it was.
        m_pData = other.m_pData ? std::make_unique<Data>(*other.m_pData) : nullptr;
        NotePositionChange();
    }
    return *this;
}

CAnnotationExtent::~CAnnotationExtent() = default;

// Unlike CAnnotationValue::Make, this keeps what is already set. A new block starts as three NaNs,
// so after SetEnd(500) alone the second interval still reads as not set.
CAnnotationExtent::Data& CAnnotationExtent::Make() {
    NotePositionChange();
    if (!m_pData)
        m_pData = std::make_unique<Data>(Data{kNaN, kNaN, kNaN});
    return *m_pData;
}

void CAnnotationExtent::SetEnd(double position) {
    Make().end = position;
}
void CAnnotationExtent::SetSecondStart(double position) {
    Make().secondStart = position;
}
void CAnnotationExtent::SetSecondEnd(double position) {
    Make().secondEnd = position;
}
double CAnnotationExtent::GetEnd() const {
    return m_pData ? m_pData->end : kNaN;
}
double CAnnotationExtent::GetSecondStart() const {
    return m_pData ? m_pData->secondStart : kNaN;
}
double CAnnotationExtent::GetSecondEnd() const {
    return m_pData ? m_pData->secondEnd : kNaN;
}
void CAnnotationExtent::Clear() {
    m_pData.reset();
    NotePositionChange();
}

// An extent whose positions are all NaN still differs from an absent one, because presence is
// compared before the positions.
bool CAnnotationExtent::operator==(const CAnnotationExtent& other) const {
    if (!m_pData || !other.m_pData)
        return !m_pData && !other.m_pData;
    return AreNearlyEqual(m_pData->end, other.m_pData->end, 0.5) &&
           AreNearlyEqual(m_pData->secondStart, other.m_pData->secondStart, 0.5) &&
           AreNearlyEqual(m_pData->secondEnd, other.m_pData->secondEnd, 0.5);
}

CAnnotationValueData::CAnnotationValueData() : number(kNaNf) {}

// Index 0 stands for no unit and gives an empty name without consulting the table.
std::string CAnnotationValueData::GetUnitName() const {
    return unit == 0 ? std::string() : Model::ValueUnits().GetText(unit);
}

// The presence flag lives in the data's padding: a value costs no more than its data.
static_assert(sizeof(CAnnotationValue) == sizeof(CAnnotationValueData));

CAnnotationValue::CAnnotationValue(const CAnnotationValue& other)
    : m_Data(other.m_Data), m_bHasValue(other.m_bHasValue) {}

CAnnotationValue& CAnnotationValue::operator=(const CAnnotationValue& other) {
    if (this != &other) {
        m_Data = other.m_Data;
        m_bHasValue = other.m_bHasValue;
    }
    return *this;
}

CAnnotationValue::~CAnnotationValue() = default;

// The data is reset in place, so a pointer obtained earlier from GetData sees the fresh contents.
CAnnotationValueData& CAnnotationValue::Make() {
    m_Data = CAnnotationValueData();
    m_bHasValue = true;
    return m_Data;
}

void CAnnotationValue::Clear() {
    m_Data = CAnnotationValueData();
    m_bHasValue = false;
}

bool CAnnotationValue::IsNumeric() const {
    return m_bHasValue && !std::isnan(m_Data.number);
}

// The split falls at the first character that is no sign, point or digit: "72 bpm" gives "72" and
// " bpm", trimmed to "bpm". Exponents are not recognised, so "1e5" is the number 1 with the unit
// "e5", and a leading space leaves no number at all.
ValueAndUnit CAnnotationValue::ParseText(const std::string& text) {
    const size_t k = text.find_first_not_of("+-.0123456789");
    const std::string number = text.substr(0, k);
    ValueAndUnit result;
    // A whole-string conversion: optional sign, digits and one decimal point, nothing left over.
    const char* first = number.c_str();
    const char* last = first + number.size();
    // from_chars rejects a leading plus, so one is skipped here. In "+-5" it stays and makes the
    // conversion fail; otherwise that text would pass as -5.
    if (first != last && *first == '+' && (last - first < 2 || first[1] != '-'))
        ++first;
    const auto [end, error] = std::from_chars(first, last, result.number, std::chars_format::fixed);
    // Comparing end with last rejects leftovers such as the "-2" of "1-2", a lone "+" leaves an
    // empty range, and a number too large for a float comes back as an error.
    if (number.empty() || first == last || error != std::errc() || end != last)
        throw std::runtime_error("Invalid Numeric");
    std::string unit = k == std::string::npos ? std::string() : text.substr(k);
    if (unit.size() > 6)
        throw std::runtime_error("");
    boost::algorithm::trim(unit, std::locale::classic());
    result.unit = unit;
    return result;
}

std::string CAnnotationValue::FormatNumber(float number) {
    // Whole numbers of up to six digits (beat positions' RR values, counts, heart rates) are written as the stream
    // writes them without making one, which most of a session's values are; -0 keeps its sign through the stream.
    if (number == std::trunc(number) && std::fabs(number) < 1e6f && !(number == 0 && std::signbit(number)))
        return std::to_string(static_cast<long>(number));
    // Fractions, large numbers, infinity and NaN come here. The classic locale keeps the decimal
    // point and adds no digit grouping; 1234567 becomes "1.23457e+06".
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << number;
    return stream.str();
}

void CAnnotationValue::SetText(const char* text) {
    // Copied before Make resets the data, since the pointer may lead into this value's own
    // storage. Null counts as an empty text, which is stored as a textual value and not as no
    // value.
    const std::string whole = text ? text : "";
    Make();
    try {
        const ValueAndUnit parsed = ParseText(whole);
        // Looked up before either field is written, so number and unit are stored together or not
        // at all.
        const std::uint8_t unit = Model::ValueUnits().GetIndex(parsed.unit);
        m_Data.number = parsed.number;
        m_Data.unit = unit;
    } catch (const std::exception&) {
        Make().text.Store(whole.c_str());
    }
}

// The unit must not be null, as its length is taken at once; an empty string means none.
void CAnnotationValue::SetInteger(int value, const char* unit) {
    std::uint8_t index = 0;
    try {
        if (std::strlen(unit) > 6)
            throw std::runtime_error("");
        index = Model::ValueUnits().GetIndex(unit);
    } catch (const std::exception&) {
        // A unit that is too long or without an index is kept as text, as SetText keeps it.
        SetText(std::to_string(value) + (*unit ? std::string(" ") + unit : std::string()));
        return;
    }
    // The decimal digits of an integer parse to the float nearest to it, which is the conversion's result too.
    CAnnotationValueData& data = Make();
    // Above 16777216 a float cannot hold every integer: 16777217 is stored as 16777216.
    data.number = float(value);
    data.unit = index;
}

// A text kept only because its unit has no index still yields its number here. Other texts let
// ParseText's exception through, which FindNumber turns into an empty result.
double CAnnotationValue::GetNumber() const {
    if (!m_bHasValue)
        throw std::runtime_error("Error while casting annotation value");
    if (!std::isnan(m_Data.number))
        return m_Data.number;
    return ParseText(m_Data.text.GetString()).number;
}

std::optional<double> CAnnotationValue::FindNumber() const {
    if (!m_bHasValue)
        return std::nullopt;
    if (!std::isnan(m_Data.number))
        return m_Data.number;
    try {
        return ParseText(m_Data.text.GetString()).number;
    } catch (const std::runtime_error&) {
        // A text that is not a number is the one failure parsing has; it holds no number.
        return std::nullopt;
    }
}

std::string CAnnotationValue::GetUnit() const {
    if (!m_bHasValue)
        throw std::runtime_error("Error while casting annotation unit");
    if (!std::isnan(m_Data.number))
        return m_Data.GetUnitName();
    return ParseText(m_Data.text.GetString()).unit;
}

// A numeric value is written from its parts, not from the text it came from: "+72.0bpm", once
// stored as a number, reads "72 bpm".
std::string CAnnotationValue::ToString() const {
    if (!m_bHasValue)
        return std::string();
    if (std::isnan(m_Data.number))
        return m_Data.text.GetString();
    const std::string unit = m_Data.GetUnitName();
    return unit.empty() ? FormatNumber(m_Data.number) : FormatNumber(m_Data.number) + " " + unit;
}

bool CAnnotationValue::operator==(const CAnnotationValue& other) const {
    if (!m_bHasValue || !other.m_bHasValue)
        return !m_bHasValue && !other.m_bHasValue;
    // For two textual values both numbers are NaN and count as equal, so the texts decide. The
    // tolerance makes equality non-transitive: 72 equals 72.4 and 72.4 equals 72.8, yet 72 differs
    // from 72.8.
    return AreNearlyEqual(m_Data.number, other.m_Data.number, 0.5f) && m_Data.unit == other.m_Data.unit &&
           m_Data.text.Equals(other.m_Data.text.GetString());
}

} // namespace Velt
