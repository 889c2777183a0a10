#pragma once
// What the detector's side-by-side loops share: the run-time choice of the wider instruction set. Such a loop is
// written once with the compiler's vector types, as a kernel inlined into a baseline function and into one compiled
// for AVX2 (with the population count, which every processor with AVX2 has); the processor picks the AVX2 one where
// it has it. The loops are integer arithmetic: both give the same results.

#define VELT_LANE_KERNEL inline __attribute__((always_inline))
#if defined(__x86_64__) && defined(__GNUC__)
#define VELT_LANES_WIDE 1
#define VELT_WIDE_FUNCTION __attribute__((target("avx2,popcnt")))
#else
#define VELT_LANES_WIDE 0
#define VELT_WIDE_FUNCTION
#endif

#include <atomic>

namespace Velt::Sordel {

// 32-bit integer lanes side by side: four fill a register of the baseline instructions, eight one of AVX2.
typedef int VInts4 __attribute__((vector_size(16)));
typedef int VInts8 __attribute__((vector_size(32)));
typedef unsigned VUnsigned4 __attribute__((vector_size(16)));
typedef unsigned VUnsigned8 __attribute__((vector_size(32)));

// Off: detectors made from now on use the baseline loops even where the processor has AVX2 (for tests of both).
inline std::atomic<bool> g_bWideInstructionsAllowed{true};

inline bool WideInstructionsAvailable() {
#if VELT_LANES_WIDE
    return g_bWideInstructionsAllowed.load() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
    return false;
#endif
}

} // namespace Velt::Sordel
