#pragma once
// Small signal and statistics routines of the wave search: an antisymmetric slope filter, medians, a least-squares
// line, a normalised slope envelope, the preparation of a beat signal (zero-phase low-pass, derivative, curve length)
// and resampling to the search's working rates. Free functions without state; inputs are not changed unless said.

#include "model/LowPassFilter.h"

#include <cstdint>
#include <vector>

namespace Velt::Fiducials {

// out[i] = sum over j of weights[j] (x[min(N-1, i+j)] - x[max(0, i-j)]), summed in single precision in j order.
void LeastSquaresSlope(const std::vector<float>& input, const std::vector<float>& weights, std::vector<float>& out);
// The same for the positions [first, end) alone; the others are 0.
void LeastSquaresSlope(const std::vector<float>& input, const std::vector<float>& weights, std::vector<float>& out,
                       int first, int end);

// y[q] = (y[q] + x[q - half] + ... + x[q + half]) / (2 half + 1) for q in [first, end), each sum in that order.
void AddCentredMeans(const float* x, float* y, int first, int end, int half);

// 0 for no value, the middle element for an odd count, the mean of the two middle elements for an even count.
// MedianOfFloats sorts the given vector; MedianOfFloatArray sorts a copy.
float MedianOfFloats(std::vector<float>& values);
// The same median found by selection, without sorting: the order of the values afterwards is unspecified. For finite
// values the result equals MedianOfFloats exactly; the representative beat takes one per sample of every lead.
float MedianBySelection(std::vector<float>& values);
// The same median again, found by counting for each value the values below it, side by side and without branches:
// faster for the few dozen values of the representative beat's windows. The values stay as they are unless a NaN or
// more than 64 values leave the search to MedianBySelection.
float MedianByCounting(std::vector<float>& values);
// The median (as MedianBySelection finds it) of each of columns columns of count rows (row-major), into medians:
// adjacent columns are sorted side by side by a sorting network.
void ColumnMedians(const float* rows, int count, int columns, float* medians);
float MedianOfFloatArray(int count, const float* values);

// The least-squares line through count + 1 points; false when x or y does not vary.
bool FitLine(int countMinusOne, const float* x, const float* y, float& slope, float& intercept, float& rSquared);
// The same line from the sums over the n points of x, y, x squared, y squared and x y.
bool FitLineFromSums(int n, double sx, double sy, double sxx, double syy, double sxy, float& slope, float& intercept,
                     float& rSquared);
// The slopes and fits of count such lines with the same x, side by side; a line FitLineFromSums refuses gets a NaN
// fit.
void FitLinesFromSums(int n, double sx, double sxx, int count, const double* sy, const double* syy, const double* sxy,
                      float* slopes, float* rSquared);

// e[k] = | |x[k+2]| - |x[k+1]| | + 2 | |x[k+1]| - |x[k]| | for k up to count - 4, the last three 0, each divided by
// the largest; threshold (when given) receives 0.1. False, output untouched, below 3 samples or when all e are 0.
bool SlopeEnvelope(int count, const std::int32_t* samples, float* output, float* threshold);

// The signal's zero-phase low-pass with the given records (model/LowPassFilter.h), its derivative in amplitude units
// per millisecond and its curve length. std::runtime_error "Number of samples cannot be 3 or less." and "SampleRate
// cannot be 0 or less.".
void LowPassAndDifferentiate(const LowPass4Record& feedback, int count, const std::int32_t* samples, float* filtered,
                             float* derivative, float* curveLength, int sampleRate, const LowPass4Record& feedForward);

// The derivative and curve length of LowPassAndDifferentiate from a signal already low-passed, with its errors. Either
// function leaves the curve length out when curveLength is null.
void DifferentiateLowPassed(int count, const float* filtered, float* derivative, float* curveLength, int sampleRate);

// Resizes output to trunc(n x target / rate + 0.5) and fills it by sinc interpolation.
void ResampleTo250Hz(std::vector<std::int16_t>& output, const std::vector<std::int16_t>& input, int inputRate);
void ResampleFloatTo1000Hz(std::vector<float>& output, const std::vector<float>& input, int inputRate,
                           float invalidValue);
void ResampleIntTo1000Hz(std::vector<std::int32_t>& output, const std::vector<std::int32_t>& input, int inputRate);
// The same with the outputs [firstOutput, endOutput) alone (the others 0, or their values where they had to be
// computed), for a search that reads no others but the largest value of them all, which is given.
std::int16_t ResampleTo250HzLargest(std::vector<std::int16_t>& output, const std::vector<std::int16_t>& input,
                                    int inputRate, int firstOutput, int endOutput);
// The same, filling only the outputs [firstOutput, endOutput) (the others 0), for searches that read no others.
void ResampleFloatTo1000Hz(std::vector<float>& output, const std::vector<float>& input, int inputRate,
                           float invalidValue, int firstOutput, int endOutput);
void ResampleIntTo1000Hz(std::vector<std::int32_t>& output, const std::vector<std::int32_t>& input, int inputRate,
                         int firstOutput, int endOutput);

// index / fromRate x toRate, rounded (halves away from zero); unchanged when the rates are equal.
int RescaleIndex(int index, int fromRate, int toRate);

} // namespace Velt::Fiducials
