#pragma once
// A zero-phase fourth-order Butterworth low-pass filter, shared by the representative-beat vector magnitude, the
// display's low-pass modifier and the fiducial-point search. Pure functions: no state is kept between calls.

#include <array>
#include <cstddef>
#include <cstdint>

namespace Velt {

// The two records of the filter's recursion
//   y[n] = A y[n-1] + B y[n-2] + C y[n-3] + D y[n-4] + gain (b1 x[n-1] + b2 x[n-2] + b3 x[n-3]):
// the feedback record {A, B, C, D} and the feed-forward record {b1, b2, b3, gain}.
using LowPass4Record = std::array<double, 4>;

// Designs the filter for a cut-off in Hz: the two pole pairs of the analogue prototype at 22.5 and 67.5 degrees,
// discretised by impulse invariance, with the gain scaled to exactly 1 at 0 Hz (about -3 dB at the cut-off for one
// pass, -6 dB for the forward and backward pair).
void DesignLowPass4(int sampleRate, float cutoff, LowPass4Record& feedback, LowPass4Record& feedForward);

// Filters count samples of input into output (count floats). direction 1 runs the forward pass only; any other value
// runs forward and then backward, so that the result has no phase shift. Samples equal to invalidValue mark missing
// signal: a leading run of them is copied unchanged and never filtered; isolated ones further on are bridged with the
// last valid sample while filtering and given back as invalidValue in output, so that they neither smear into their
// neighbours nor vanish. Throws std::runtime_error "Input buffer too short to apply LP filtering" when count is below
// 0.2 s of signal. Fewer than four valid samples after the leading invalid ones leave output as a plain copy.
void LowPassFilter(const std::int16_t* input, float* output, std::size_t count, int sampleRate, float cutoff,
                   int direction, std::int16_t invalidValue);
void LowPassFilter(const std::int32_t* input, float* output, std::size_t count, int sampleRate, float cutoff,
                   int direction, std::int32_t invalidValue);
void LowPassFilter(const float* input, float* output, std::size_t count, int sampleRate, float cutoff, int direction,
                   float invalidValue);

// The forward and backward passes with coefficients designed beforehand, over a signal without invalid samples and
// without a length check (at least four samples).
void LowPassFilterZeroPhase(const std::int32_t* input, float* output, std::size_t count, const LowPass4Record& feedback,
                            const LowPass4Record& feedForward);

// One signal of a batch filtered side by side with others: count samples in, count filtered values out, and the
// records of its own filter.
template <typename T> struct SLowPassLane {
    const T* input;
    float* output;
    const LowPass4Record* feedback;
    const LowPass4Record* feedForward;
};

// The passes of LowPassFilterZeroPhase over several signals of count samples at once; each output is exactly the one
// LowPassFilterZeroPhase gives for its signal alone. The recursions of different signals are independent, so running
// them side by side hides most of their latency. Outputs must not overlap any input or each other.
void LowPassFilterZeroPhaseLanes(const SLowPassLane<std::int16_t>* lanes, std::size_t laneCount, std::size_t count);
void LowPassFilterZeroPhaseLanes(const SLowPassLane<std::int32_t>* lanes, std::size_t laneCount, std::size_t count);

// The same filter under the name the analysis modules use.
inline void LowPassFilterSamples(const std::int16_t* input, float* output, std::size_t count, unsigned sampleRate,
                                 float cutoff, int passes, std::int16_t invalidValue) {
    LowPassFilter(input, output, count, int(sampleRate), cutoff, passes, invalidValue);
}

// One filtered value back to a sample: nearest integer, halves away from zero. A NaN or a value outside the 16-bit
// range raises boost's numeric conversion errors.
std::int16_t RoundToSample(float value);

} // namespace Velt
