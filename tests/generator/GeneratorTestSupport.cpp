/*
 * Gives the generator's tests their scratch folders, raw file bytes, a second CRC to compare
 * against, and simple measurements on rendered signals. A test builds a recording from options,
 * writes it into a temporary folder, reads the bytes back and checks them without going through
 * the writer's code. The signal helpers work on plain sample vectors: one lead is first picked out
 * of the interleaved frames, then measured around a known beat position.
 */
#include "tests/generator/GeneratorTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace Velt::TestSupport::Testing {

CTempFolder::CTempFolder() {
    // The process id separates test programs running at once, and the counter separates folders
    // within one program.
    static std::atomic<int> counter{0};
    m_Path = std::filesystem::temp_directory_path() /
             ("velt-generator-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // A process id can come round again, so a folder left by an earlier run is emptied first.
    std::filesystem::remove_all(m_Path);
    std::filesystem::create_directories(m_Path);
}

CTempFolder::~CTempFolder() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
}

// A file that cannot be opened gives an empty vector, so callers check the size before they index.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint16_t ReferenceCrc16(const std::uint8_t* data, std::size_t size) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool in = ((data[i] >> bit) & 1) != 0;
            const bool top = (crc & 0x8000) != 0;
            crc = static_cast<std::uint16_t>(crc << 1);
            // The polynomial is applied when the incoming bit differs from the bit just shifted
            // out. Empty input returns the start value 0xFFFF.
            if (in != top) {
                crc ^= 0x1021;
            }
        }
    }
    return crc;
}

SSyntheticHolterOptions QuietOptions(double seconds, std::uint64_t seed) {
    SSyntheticHolterOptions o;
    o.durationSeconds = seconds;
    o.seed = seed;
    o.mix = SEventMix::None();
    o.noiseMicrovolts = 0;
    o.breathingBaselineMicrovolts = 0;
    return o;
}

std::vector<std::int16_t> LeadOf(const std::vector<std::int16_t>& interleaved, int leads, int lead) {
    std::vector<std::int16_t> out;
    out.reserve(interleaved.size() / static_cast<std::size_t>(leads));
    // Needs leads above zero and lead from 0 to leads - 1. With 3 leads, lead 1 takes samples 1,
    // 4, 7 and so on.
    for (std::size_t i = static_cast<std::size_t>(lead); i < interleaved.size(); i += static_cast<std::size_t>(leads)) {
        out.push_back(interleaved[i]);
    }
    return out;
}

int QrsWidth(const std::vector<std::int16_t>& lead, std::int64_t at, int samplingRate) {
    const std::int64_t reach = samplingRate * 150 / 1000;
    const std::int64_t from = std::max<std::int64_t>(0, at - reach);
    const std::int64_t to = std::min<std::int64_t>(static_cast<std::int64_t>(lead.size()) - 1, at + reach);
    std::int64_t peak = from;
    for (std::int64_t i = from; i <= to; ++i) {
        if (std::abs(lead[static_cast<std::size_t>(i)]) > std::abs(lead[static_cast<std::size_t>(peak)])) {
            peak = i;
        }
    }
    const int threshold = std::abs(lead[static_cast<std::size_t>(peak)]) / 4;
    std::int64_t left = peak;
    std::int64_t right = peak;
    // Walk outwards while either the signal is large or it is still inside a large multi-phase complex (a sign
    // change between two large waves); stop at the first stretch of 20 ms below the threshold.
    const std::int64_t gap = std::max<std::int64_t>(1, samplingRate / 50);
    auto large = [&](std::int64_t i) { return std::abs(lead[static_cast<std::size_t>(i)]) > threshold; };
    for (std::int64_t quiet = 0; left > from && quiet < gap;) {
        --left;
        quiet = large(left) ? 0 : quiet + 1;
    }
    for (std::int64_t quiet = 0; right < to && quiet < gap;) {
        ++right;
        quiet = large(right) ? 0 : quiet + 1;
    }
    // A walk that ends in quiet has gone one gap past its last large sample, so both gaps come
    // off. At 200 Hz the gap is 4 samples: large samples from 100 to 118 stop the walks at 96 and
    // 122, and 26 - 8 gives 18.
    return static_cast<int>(right - left - 2 * gap);
}

} // namespace Velt::TestSupport::Testing
