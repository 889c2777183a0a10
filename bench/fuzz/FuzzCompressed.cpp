// Fuzz target of the compressed reader: the input is a compressed recording. Whatever it holds, the reader opens it
// or refuses it with an error, and every window of an opened recording reads or fails with an error.

#include "bench/fuzz/FuzzFile.h"

#include "plugins/packed/VeltCompressHolter.h"

#include <algorithm>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = Velt::Fuzz::WriteInput(data, size, ".QZecg");
    try {
        Velt::PluginSystem::CVeltCompressHolter recording(path, "");
        const unsigned total = unsigned(std::max(recording.GetSamplesPerLead(), 0));
        for (unsigned start : {0u, total / 2, total > 0 ? total - 1 : 0u})
            recording.GetECG(start, 700, false);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
