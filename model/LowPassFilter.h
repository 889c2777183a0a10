#pragma once
// A zero-phase fourth-order Butterworth low-pass filter for 16-bit signal channels, shared by the representative-beat
// vector magnitude and the display's low-pass modifier. Pure functions: no state is kept between calls.

#include <cstddef>
#include <cstdint>

namespace Velt {

// Filters count samples of input into output (count floats). direction 1 runs the forward pass only; any other value
// runs forward and then backward, so that the result has no phase shift. Samples equal to invalidValue mark missing
// signal: a leading run of them is copied unchanged and never filtered; isolated ones further on are bridged with the
// last valid sample while filtering and given back as invalidValue in output, so that they neither smear into their
// neighbours nor vanish. Throws std::runtime_error "Input buffer too short to apply LP filtering" when count is below
// 0.2 s of signal. Fewer than four valid samples after the leading invalid ones leave output as a plain copy.
void LowPassFilter(const std::int16_t* input, float* output, std::size_t count, int sampleRate, float cutoff,
                   int direction, std::int16_t invalidValue);

// The same filter under the name the analysis modules use.
inline void LowPassFilterSamples(const std::int16_t* input, float* output, std::size_t count, unsigned sampleRate,
                                 float cutoff, int passes, std::int16_t invalidValue) {
    LowPassFilter(input, output, count, int(sampleRate), cutoff, passes, invalidValue);
}

// One filtered value back to a sample: nearest integer, halves away from zero. A NaN or a value outside the 16-bit
// range raises boost's numeric conversion errors.
std::int16_t RoundToSample(float value);

} // namespace Velt
