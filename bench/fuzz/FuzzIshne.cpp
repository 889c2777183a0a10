// Fuzz target of the ISHNE reader: the input is an ISHNE file. Whatever it holds, the reader opens it or refuses it
// with an error, and every window of an opened recording reads or fails with an error.

#include "bench/fuzz/FuzzFile.h"

#include "plugins/ishne/ISHNEHolter.h"
#include "plugins/ishne/IshneHeader.h"

#include <memory>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = Velt::Fuzz::WriteInput(data, size, ".ecg");
    if (!Velt::Ishne::IsIshneFile(path))
        return 0;
    std::unique_ptr<Velt::CISHNEHolter> recording;
    try {
        recording = std::make_unique<Velt::CISHNEHolter>(path);
    } catch (const std::runtime_error&) {
        return 0;
    }
    const unsigned total = unsigned(recording->GetSamplesPerLead());
    for (unsigned start : {0u, total / 2, total > 0 ? total - 1 : 0u, total})
        try {
            recording->GetECG(start, 500, false);
        } catch (const std::runtime_error&) {
            // two slots of the same standard lead refuse every window
        }
    return 0;
}
