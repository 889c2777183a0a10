#pragma once
// Little-endian encoding of session items into a byte buffer and decoding from a section's payload. Decoding never
// reads past the payload: an item that would is a damaged section.

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace Velt::Session {

class CByteWriter {
public:
    explicit CByteWriter(std::string& out) : m_Out(&out) {}
    // Only counts the bytes it is given, so that a buffer can take room for all of them at once.
    explicit CByteWriter(std::size_t& count) : m_Count(&count) {}

    template <typename T> void Put(T value) {
        static_assert(std::is_arithmetic_v<T>);
        if (!m_Out) {
            *m_Count += sizeof(T);
            return;
        }
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        m_Out->append(bytes, sizeof(T));
    }
    void PutU16(std::uint16_t v) { Put(v); }
    void PutI16(std::int16_t v) { Put(v); }
    void PutI32(std::int32_t v) { Put(v); }
    void PutU32(std::uint32_t v) { Put(v); }
    void PutDouble(double v) { Put(v); }
    void PutBytes(std::string_view bytes) {
        if (m_Out)
            m_Out->append(bytes.data(), bytes.size());
        else
            *m_Count += bytes.size();
    }
    // A text with a 16-bit length. A text the length cannot carry is refused rather than cut, so that whatever is
    // written reads back as it was.
    void PutText16(std::string_view text, const char* what);
    void PutText32(std::string_view text, const char* what);
    void PutTime(const boost::posix_time::ptime& time, const char* what);

private:
    std::string* m_Out = nullptr;
    std::size_t* m_Count = nullptr;
};

class CByteReader {
public:
    CByteReader(std::string_view payload, float version) : m_Data(payload), m_fVersion(version) {}

    template <typename T> T Get() {
        static_assert(std::is_arithmetic_v<T>);
        Need(sizeof(T));
        T value;
        std::memcpy(&value, m_Data.data() + m_nPos, sizeof(T));
        m_nPos += sizeof(T);
        return value;
    }
    std::uint16_t GetU16() { return Get<std::uint16_t>(); }
    std::int16_t GetI16() { return Get<std::int16_t>(); }
    std::int32_t GetI32() { return Get<std::int32_t>(); }
    std::uint32_t GetU32() { return Get<std::uint32_t>(); }
    double GetDouble() { return Get<double>(); }
    std::string GetBytes(std::size_t count) {
        Need(count);
        std::string text(m_Data.substr(m_nPos, count));
        m_nPos += count;
        return text;
    }
    std::string GetText16() { return GetBytes(GetU16()); }
    std::string GetText32() { return GetBytes(GetU32()); }
    boost::posix_time::ptime GetTime();

    bool AtEnd() const { return m_nPos >= m_Data.size(); }
    std::size_t Remaining() const { return m_Data.size() - m_nPos; }
    float Version() const { return m_fVersion; }
    // Throws "Invalid section" unless that many bytes remain; counts read from a damaged payload are checked with
    // it before anything is allocated for them.
    void Need(std::size_t count) const;

private:
    std::string_view m_Data;
    std::size_t m_nPos = 0;
    float m_fVersion;
};

// The time text of session items: "2024-Jan-02 10:00:01", with ".500000" only when there are microseconds, and
// "not-a-date-time", "+infinity", "-infinity" for the special values.
std::string FormatSessionTime(const boost::posix_time::ptime& time);
// The reverse; a text that is no time throws.
boost::posix_time::ptime ParseSessionTime(const std::string& text);

} // namespace Velt::Session
