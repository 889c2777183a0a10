/*
 * Computes the header checksum a byte at a time from a 256-entry table, which is built on the
 * first call and shared by later ones.
 */
#include "tests/support/IshneLayout.h"

#include <array>

namespace Velt::TestSupport::Ishne {

namespace {

std::array<std::uint16_t, 256> MakeCrcTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        auto reg = static_cast<std::uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit) {
            reg = static_cast<std::uint16_t>((reg & 0x8000) ? (reg << 1) ^ 0x1021 : reg << 1);
        }
        table[i] = reg;
    }
    return table;
}

} // namespace

std::uint16_t Crc16CcittFalse(std::span<const std::uint8_t> bytes, std::uint16_t crc) {
    static const std::array<std::uint16_t, 256> table = MakeCrcTable();
    for (std::uint8_t b : bytes) {
        // The register's top byte, mixed with the input byte, picks the entry; the low byte moves
        // up.
        crc = static_cast<std::uint16_t>((crc << 8) ^ table[((crc >> 8) ^ b) & 0xFF]);
    }
    return crc;
}

} // namespace Velt::TestSupport::Ishne
