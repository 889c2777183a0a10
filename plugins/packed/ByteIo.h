#pragma once
// Little-endian integers in byte buffers and streams, for the compressed recording format.

#include <cstdint>
#include <cstring>
#include <istream>
#include <type_traits>
#include <vector>

namespace Velt::PluginSystem {

template <typename T> void PutLittle(std::vector<std::uint8_t>& out, T value) {
    using U = std::make_unsigned_t<T>;
    const U bits = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

template <typename T> T GetLittle(const std::uint8_t* in) {
    using U = std::make_unsigned_t<T>;
    U bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits = static_cast<U>(bits | (U(in[i]) << (8 * i)));
    return static_cast<T>(bits);
}

// False when the stream ends first; value is then left as it was.
template <typename T> bool ReadLittle(std::istream& in, T& value) {
    std::uint8_t bytes[sizeof(T)];
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof(T)))
        return false;
    value = GetLittle<T>(bytes);
    return true;
}

} // namespace Velt::PluginSystem
