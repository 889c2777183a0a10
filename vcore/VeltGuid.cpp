#include "vcore/VeltGuid.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include <cstdio>

namespace Velt::Core {

namespace {

bool GenerateGuid(GUID& out) {
    try {
        // One generator per thread: seeding is costly and the generator is not thread-safe.
        thread_local boost::uuids::random_generator generator;
        const boost::uuids::uuid id = generator();
        const std::uint8_t* b = id.data;
        out.Data1 = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
        out.Data2 = std::uint16_t((b[4] << 8) | b[5]);
        out.Data3 = std::uint16_t((b[6] << 8) | b[7]);
        for (int i = 0; i < 8; ++i)
            out.Data4[i] = b[8 + i];
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

CVeltGuid::CVeltGuid() {
    if (GenerateGuid(m_Value))
        ToString(true);
}

CVeltGuid::CVeltGuid(const GUID& value) : m_Value(value) {
    ToString(true);
}

CVeltGuid::~CVeltGuid() = default;

std::string CVeltGuid::ToString(bool braces) {
    char buffer[64];
    const GUID& g = m_Value;
    std::snprintf(buffer, sizeof buffer,
                  braces ? "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}"
                         : "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  unsigned(g.Data1), unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2],
                  g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    m_Text = buffer;
    return m_Text;
}

} // namespace Velt::Core
