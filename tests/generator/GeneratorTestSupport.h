#pragma once
// Helpers shared by the generator's tests: a temporary folder, an independent CRC, small signal measurements.

#include "tests/support/SyntheticHolter.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Velt::TestSupport::Testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the end of the scope.
class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return m_Path / name; }
    const std::filesystem::path& Path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);

// CRC-16/CCITT-FALSE written from its definition, bit by bit, independent of the library's table-driven one.
std::uint16_t ReferenceCrc16(const std::uint8_t* data, std::size_t size);

// Options for a short recording with no events, artefacts or noise: only sinus rhythm, which tests then add to.
SSyntheticHolterOptions QuietOptions(double seconds, std::uint64_t seed = 1);

// One lead of an interleaved recording.
std::vector<std::int16_t> LeadOf(const std::vector<std::int16_t>& interleaved, int leads, int lead);

// Width in samples of the QRS complex around sample `at`: the stretch around the largest deflection within 150 ms
// where the signal stays above a quarter of that deflection (gaps under 20 ms bridged).
int QrsWidth(const std::vector<std::int16_t>& lead, std::int64_t at, int samplingRate);

} // namespace Velt::TestSupport::Testing
