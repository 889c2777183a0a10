#pragma once
// The median every stage of the beat detector uses: of n values, the first one in the given order that has at most
// n / 2 values strictly above it and at most n / 2 strictly below it; 0 when none qualifies. The sets are small
// (at most a few hundred values), so the quadratic walk costs nothing.

#include <cstddef>

namespace Velt::Sordel {

template <typename T> T DetectorMedian(const T* values, std::size_t n) {
    const std::size_t half = n / 2;
    for (std::size_t i = 0; i < n; ++i) {
        // Counted without a branch (the comparisons cannot be predicted), which the compiler runs side by side.
        std::size_t above = 0, below = 0;
        const T v = values[i];
        for (std::size_t j = 0; j < n; ++j) {
            above += values[j] > v ? 1 : 0;
            below += values[j] < v ? 1 : 0;
        }
        if (above <= half && below <= half)
            return values[i];
    }
    return T(0);
}

} // namespace Velt::Sordel
