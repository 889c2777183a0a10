#pragma once
// Signal conditioning of the fiducial-point search: the zero-phase fourth-order Butterworth low-pass (shared with the
// model, model/LowPassFilter.h), sinc resampling to the search's working rates, a clamped cubic-spline baseline
// through chosen points, and the sort the medians use. Plain functions over caller-owned buffers; none keeps state.

#include "model/LowPassFilter.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Velt {
class CECG;
template <typename T> class CDataChannel;
} // namespace Velt

namespace Velt::Fiducials {

// The innermost loops of the resampling and the slopes are built twice on x86-64: for any processor, and for AVX2
// without fused multiply-add, whose wider operations round every value exactly as the narrow ones do. The AVX2 build
// runs where the processor has it; the results are the same either way.
#if defined(__x86_64__) && defined(__GNUC__)
#define VELT_HAS_AVX2_BUILDS 1
#define VELT_TARGET_AVX2 [[gnu::target("avx2")]]
#define VELT_TARGET_AVX512 [[gnu::target("avx512f")]]
#else
#define VELT_HAS_AVX2_BUILDS 0
#define VELT_TARGET_AVX2
#define VELT_TARGET_AVX512
#endif
bool ProcessorHasAvx2();
bool ProcessorHasAvx512();

// The invalid-sample marker of 16-bit and 32-bit signals.
inline constexpr std::int32_t kInvalidSample = -32768;

// Both passes of the low-pass into output (count floats); std::runtime_error "Input buffer too short to apply LP
// filtering" below 0.2 s of signal. A leading run of marker samples is left as it is and the filter starts after it.
void LowPassButterworth4(float* output, const float* input, int count, int sampleRate, float cutoff,
                         float invalidMarker);
void LowPassButterworth4(float* output, const std::int32_t* input, int count, int sampleRate, float cutoff);

// Sinc interpolation (half window 100 ms of input samples) of inputCount samples at inputRate into outputCount
// samples at 250 Hz (16-bit) or 1000 Hz (float and 32-bit). An output whose window touches a marker sample is the
// marker. Integer outputs round halves away from zero and saturate (-32767 at the bottom of the 16-bit range, since
// -32768 is the marker). The terms are summed in single precision, in window order.
bool ResampleSinc(const std::int16_t* input, std::int16_t* output, int inputRate, int inputCount, int outputCount);
void ResampleSinc(const float* input, float* output, int inputRate, int inputCount, int outputCount,
                  float invalidMarker);
void ResampleSinc(const std::int32_t* input, std::int32_t* output, int inputRate, int inputCount, int outputCount);
// The same for the outputs [firstOutput, endOutput) alone, where a search reads no others; the rest stay untouched.
void ResampleSinc(const float* input, float* output, int inputRate, int inputCount, int outputCount,
                  float invalidMarker, int firstOutput, int endOutput);
void ResampleSinc(const std::int32_t* input, std::int32_t* output, int inputRate, int inputCount, int outputCount,
                  int firstOutput, int endOutput);
void ResampleSinc(const std::int16_t* input, std::int16_t* output, int inputRate, int inputCount, int outputCount,
                  int firstOutput, int endOutput);
// The largest of all outputCount outputs of the 16-bit resampling to 250 Hz, where output already holds the outputs
// [firstOutput, endOutput): of the others only those whose values a bound cannot keep below the largest so far are
// computed (into output), the first output is set; the rest stay untouched.
std::int16_t LargestResampledSample(const std::int16_t* input, std::int16_t* output, int inputRate, int inputCount,
                                    int outputCount, int firstOutput, int endOutput);

// The sample a knot position names: the position with a half added, truncated toward zero (so -1.2 names sample 0).
// None when that lies outside [0, count) or the position is NaN.
std::optional<std::size_t> KnotSample(float knot, std::size_t count);

// A baseline through the samples at the knot positions (sample indices, increasing, rounded to the nearest sample
// for their values): a cubic spline with zero slope at both ends between the first and the last knot, held constant
// before and after. True when out holds one value per sample; false for no samples, fewer than two knots, two equal
// knots or a knot outside the samples.
bool SplineBaseline(std::vector<float>& out, const std::vector<std::int16_t>& samples, const std::vector<float>& knots);

// The classic tridiagonal solution for the second derivatives of a cubic spline through count knots, with the given
// end slopes; an end slope above 9.9e29 makes that end natural (second derivative 0).
void CubicSplineSecondDerivatives(const float* x, const float* y, int count, float firstSlope, float lastSlope,
                                  float* secondDerivatives);
// The spline's value at x; false when the bracketing knots have the same position.
bool CubicSplineValue(const float* knotX, const float* knotY, const float* secondDerivatives, int count, float x,
                      float& value);

// Sorts values[first..last] ascending in place.
void QuickSortRange(float* values, int first, int last);

// The channel of lead code 29 (Vector Magnitude), or null.
const CDataChannel<std::int16_t>* FindVectorMagnitudeChannel(const CECG& ecg);

inline std::int32_t SampleToInt(std::int16_t sample) {
    return sample;
}

} // namespace Velt::Fiducials
