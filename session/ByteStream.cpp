#include "session/ByteStream.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <limits>
#include <stdexcept>

namespace Velt::Session {

void CByteWriter::PutText16(std::string_view text, const char* what) {
    if (text.size() > std::numeric_limits<std::uint16_t>::max())
        throw std::runtime_error(std::string("Text too long for the session file: ") + what + " of " +
                                 std::to_string(text.size()) + " bytes (at most 65535)");
    PutU16(static_cast<std::uint16_t>(text.size()));
    PutBytes(text);
}

void CByteWriter::PutText32(std::string_view text, const char* what) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::runtime_error(std::string("Text too long for the session file: ") + what);
    PutU32(static_cast<std::uint32_t>(text.size()));
    PutBytes(text);
}

void CByteWriter::PutTime(const boost::posix_time::ptime& time, const char* what) {
    PutText16(FormatSessionTime(time), what);
}

void CByteReader::Need(std::size_t count) const {
    if (count > m_Data.size() - m_nPos)
        throw std::runtime_error("Invalid section");
}

boost::posix_time::ptime CByteReader::GetTime() {
    return ParseSessionTime(GetText16());
}

std::string FormatSessionTime(const boost::posix_time::ptime& time) {
    return boost::posix_time::to_simple_string(time);
}

boost::posix_time::ptime ParseSessionTime(const std::string& text) {
    using boost::posix_time::ptime;
    if (text == "not-a-date-time")
        return ptime(boost::date_time::not_a_date_time);
    if (text == "+infinity")
        return ptime(boost::date_time::pos_infin);
    if (text == "-infinity")
        return ptime(boost::date_time::neg_infin);
    if (text.find(' ') == std::string::npos)
        throw std::runtime_error("Invalid time text: " + text);
    return boost::posix_time::time_from_string(text);
}

} // namespace Velt::Session
