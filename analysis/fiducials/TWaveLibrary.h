#pragma once
// The optional outside T-wave library "FdaEcgLibTpeakToff": when it lies in the program's own folder, it gives the T
// peak and T end of every signal the wave search has measured; without it the built-in T-wave search stands. It is
// looked up once, only in the program's folder (never the working folder or the system's library folders).
//
// The library exports one C function:
//   int FdaEcgTpeakToff(const short* samples, int count, int sampleRate, int qOnset, int sOffset, int rrMs,
//                       int* tPeak, int* tOffset);
// positions are sample indices of the given signal; it returns 0 when it found both points.

#include "platform/os/SharedLibrary.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace Velt::Fiducials {

struct SBeatWaves;

class CTWaveLibrary {
public:
    using Function = int (*)(const short*, int, int, int, int, int, int*, int*);

    static constexpr const char* kLibraryName = "FdaEcgLibTpeakToff.dll";
    static constexpr const char* kFunctionName = "FdaEcgTpeakToff";

    // The library in the given folder, or null when it is absent or lacks the function.
    static std::shared_ptr<const CTWaveLibrary> LoadFrom(const std::filesystem::path& folder);
    // The library the measurements use: the one in the program's folder (looked up on first use), or the one a test
    // installed with Use. Null when there is none.
    static std::shared_ptr<const CTWaveLibrary> Current();
    // Replaces the library the measurements use (null: none); the program's folder is then no longer looked up.
    static void Use(std::shared_ptr<const CTWaveLibrary> library);

    // The T peak and T end of a signal whose QRS the search measured; nothing when the library fails or gives points
    // that cannot be a T wave (not after the QRS end, not in order, outside the signal).
    struct STWave {
        int peak = 0;
        int end = 0;
    };
    std::optional<STWave> Measure(const std::vector<std::int16_t>& signal, int sampleRate, int qOnset, int sOffset,
                                  int rrMs) const;

    const std::filesystem::path& Path() const { return m_Library.Path(); }

private:
    CTWaveLibrary() = default;

    Platform::CSharedLibrary m_Library;
    Function m_pFunction = nullptr;
};

// Replaces the T peak and T end of waves by the library's when there is one and it measures the signal.
void ApplyTWaveLibrary(const std::vector<std::int16_t>& signal, int sampleRate, int rrMs, SBeatWaves& waves);

} // namespace Velt::Fiducials
