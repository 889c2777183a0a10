#pragma once
// Range-tested rounding of floating-point positions and measures to integers, and two number tests. Halves round
// away from zero; a value within 0.001 of its truncation takes the truncation. NaN and values whose rounded result
// does not fit the target throw boost's numeric-conversion exceptions (bad_numeric_cast, negative_overflow,
// positive_overflow).

#include <boost/numeric/conversion/converter.hpp>

#include <cmath>
#include <cstdint>
#include <limits>

namespace Velt {

namespace Detail {

template <typename T, typename F> T RoundChecked(F x) {
    if (std::isnan(x))
        throw boost::numeric::bad_numeric_cast();
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(x);
    } else {
        // One past the largest value, 2^digits, is exact in F where the largest value itself may not be: a float
        // holds INT_MAX only as 2^31, and a double INT64_MAX only as 2^63, which do not fit.
        const F beyond = std::ldexp(F(1), std::numeric_limits<T>::digits);
        // Fits before rounding: the truncated value must lie in the target's range.
        const F t = std::trunc(x);
        if (t < F(std::numeric_limits<T>::min()))
            throw boost::numeric::negative_overflow();
        if (t >= beyond)
            throw boost::numeric::positive_overflow();
        if (std::fabs(float(x - t)) < 0.001f)
            return static_cast<T>(t);
        const F r = std::round(x);
        // Fits after rounding too: 32767.6 must not wrap to -32768.
        if (r < F(std::numeric_limits<T>::min()))
            throw boost::numeric::negative_overflow();
        if (r >= beyond)
            throw boost::numeric::positive_overflow();
        return static_cast<T>(r);
    }
}

} // namespace Detail

inline int RoundToIntChecked(double x) {
    return Detail::RoundChecked<int>(x);
}
inline int RoundToInt(double x) {
    return RoundToIntChecked(x);
}
inline int RoundFloatToIntChecked(float x) {
    return Detail::RoundChecked<int>(x);
}
inline int RoundFloatToInt(float x) {
    return RoundFloatToIntChecked(x);
}
inline std::int16_t RoundToShort(double x) {
    return Detail::RoundChecked<std::int16_t>(x);
}
inline std::uint32_t RoundFloatToUnsigned(float x) {
    return Detail::RoundChecked<std::uint32_t>(x);
}
inline std::uint32_t RoundToUnsigned(double x) {
    return Detail::RoundChecked<std::uint32_t>(x);
}
inline std::int64_t RoundToInt64(double x) {
    return Detail::RoundChecked<std::int64_t>(x);
}
// The recording's rule between times and sample positions: one half added, then truncated toward zero, so that a
// position before the start (-2.7, and even -3) gives -2 where RoundToInt64 gives -3. Range-tested like the others.
inline std::int64_t AddHalfAndTruncate(double x) {
    return Detail::RoundChecked<std::int64_t>(std::trunc(x + 0.5));
}
// The same rule into an int, for positions and counts that are ints.
inline int AddHalfAndTruncateToInt(double x) {
    return Detail::RoundChecked<int>(std::trunc(x + 0.5));
}
// The same rule with the half added in single precision, as a float sum does: 0.49999997f + 0.5f is 1 and
// 8388609.0f + 0.5f is 8388610, where the double sum gives 0 and 8388609.
inline int AddFloatHalfAndTruncateToInt(float x) {
    return Detail::RoundChecked<int>(std::trunc(x + 0.5f));
}
// NaN stays NaN; every finite value is returned unchanged.
inline double RoundToNearest(double x) {
    return std::isnan(x) ? x : Detail::RoundChecked<double>(x);
}
inline float RoundShortToFloat(std::int16_t x) {
    return static_cast<float>(x);
}

inline bool IsNaN(const double* x) {
    return *x != *x;
}
inline bool IsNaN(double x) {
    return x != x;
}

// NaN equals only NaN; otherwise |a - b| strictly below |tolerance|.
inline bool AreNearlyEqual(double a, double b, double tolerance) {
    if (std::isnan(a))
        return std::isnan(b);
    return !std::isnan(b) && std::fabs(a - b) < std::fabs(tolerance);
}
inline bool AreNearlyEqual(float a, float b, float tolerance) {
    if (std::isnan(a))
        return std::isnan(b);
    return !std::isnan(b) && std::fabs(a - b) < std::fabs(tolerance);
}

} // namespace Velt
