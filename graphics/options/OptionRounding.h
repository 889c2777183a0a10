#pragma once
// The suite's conversion of floating values to integers, used where the options turn seconds, samples and
// milliseconds into whole numbers: a value within 0.001 of its truncation is truncated (so 4.9999999 from a float
// product stays 4.9999999 -> 5 but 5.0004 -> 5), anything else rounds to nearest with halves away from zero. Not a
// number raises boost's bad_numeric_cast; a result outside the target type raises its overflow errors.

#include <boost/numeric/conversion/cast.hpp>

#include <cmath>

namespace Velt::Graphics::Detail {

template <typename Target> Target RoundTo(double value) {
    if (std::isnan(value)) {
        throw boost::numeric::bad_numeric_cast();
    }
    const double truncated = std::trunc(value);
    const double rounded = std::fabs(value - truncated) < 0.001 ? truncated : std::round(value);
    return boost::numeric_cast<Target>(rounded);
}

// Rounds to three decimals by the same rule (the squared-grid results are kept at millisecond/microvolt grain).
inline double RoundToThousandths(double value) {
    return RoundTo<int>(value * 1000.0) / 1000.0;
}

} // namespace Velt::Graphics::Detail
