#pragma once
// Helpers of the ISHNE reader tests: a temporary folder for recordings and their side files, and small byte writers.

#include "tests/support/TempFolder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Velt::Ishne::Test {

using TestSupport::CTempFolder;

// Little-endian byte builder for side files.
class CBytes {
public:
    CBytes& Text(const std::string& text) {
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        return *this;
    }
    CBytes& U8(std::uint8_t v) {
        m_Bytes.push_back(v);
        return *this;
    }
    CBytes& U16(std::uint16_t v) { return U8(std::uint8_t(v)).U8(std::uint8_t(v >> 8)); }
    CBytes& U32(std::uint32_t v) { return U16(std::uint16_t(v)).U16(std::uint16_t(v >> 16)); }
    CBytes& Zeros(std::size_t n) {
        m_Bytes.insert(m_Bytes.end(), n, 0);
        return *this;
    }
    const std::vector<std::uint8_t>& Get() const { return m_Bytes; }

private:
    std::vector<std::uint8_t> m_Bytes;
};

} // namespace Velt::Ishne::Test

#include "model/ECGAnnotationSet.h"

#include <ostream>

namespace Velt::Ishne::Test {

// One top-level annotation as the tests compare it: type (custom ones by mode and label), start and end (-1 when
// undefined).
struct SAnn {
    SAnn(int t, double s, double e = -1, std::string l = {}) : type(t), start(s), end(e), label(std::move(l)) {}
    int type = 0;
    double start = 0;
    double end = -1;
    std::string label;
    bool operator==(const SAnn&) const = default;
};
std::ostream& operator<<(std::ostream& out, const SAnn& a);

std::vector<SAnn> TopLevel(const CECGAnnotationSet& set);

} // namespace Velt::Ishne::Test
