#include "analysis/fiducials/SignalConditioning.h"

#include "model/ECG.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velt::Fiducials {

void LowPassButterworth4(float* output, const float* input, int count, int sampleRate, float cutoff,
                         float invalidMarker) {
    LowPassFilter(input, output, std::size_t(std::max(count, 0)), sampleRate, cutoff, 0, invalidMarker);
}

void LowPassButterworth4(float* output, const std::int32_t* input, int count, int sampleRate, float cutoff) {
    LowPassFilter(input, output, std::size_t(std::max(count, 0)), sampleRate, cutoff, 0, kInvalidSample);
}

namespace {

// sin(h) / h for the window's terms. With h = rate pi (t - j / rate) = pi (rate t - j), sin(h) is
// (-1)^j sin(pi rate t): one sine per output instead of one per term. Near h = 0 the quotient is taken directly, so
// that a rounding of h cannot leave a tiny sine over a tiny h; h = 0 itself is replaced by 1e-6.
class CSincTerms {
public:
    CSincTerms(int inputRate, double t) : m_dRate(inputRate), m_dT(t) {
        const double phase = double(inputRate) * t;
        const double whole = std::floor(phase);
        m_dSine = std::sin(kPi * (phase - whole));
        m_bOddWhole = std::fmod(whole, 2.0) != 0.0;
    }

    double At(int j) const {
        double h = m_dRate * kPi * (m_dT - double(j) / m_dRate);
        if (std::fabs(h) < 1e-3) {
            if (h == 0.0)
                h = 1e-6;
            return std::sin(h) / h;
        }
        const bool negative = m_bOddWhole != ((j & 1) != 0);
        return (negative ? -m_dSine : m_dSine) / h;
    }

private:
    static constexpr double kPi = 3.14159265358979323846;
    double m_dRate;
    double m_dT;
    double m_dSine;
    bool m_bOddWhole;
};

// The window sum of output i, or nothing when a marker sample lies in it.
template <typename In>
bool SincSum(const In* input, int inputRate, int inputCount, int outputRate, int i, In marker, float& sum) {
    const int halfWindow = int(inputRate / 10 + 0.5);
    const double t = double(i) / outputRate;
    const int e = std::clamp(int(float(double(inputRate) * i / outputRate)), 0, inputCount - 1);
    if (input[e] == marker)
        return false;
    const CSincTerms terms(inputRate, t);
    sum = 0.0f;
    for (int j = e - halfWindow; j <= e + halfWindow; ++j) {
        // The window is mirrored about its centre where it leaves the signal; an input shorter than the window is
        // held at its ends.
        int k = j;
        if (k > inputCount - 1)
            k = 2 * e - k;
        if (k < 0)
            k = 2 * e - k;
        k = std::clamp(k, 0, inputCount - 1);
        const In sample = input[k];
        if (sample == marker)
            return false;
        sum += float(terms.At(j) * double(sample));
    }
    return true;
}

template <typename In, typename Out, typename Finish>
void Resample(const In* input, Out* output, int inputRate, int inputCount, int outputCount, int outputRate, In marker,
              Out outputMarker, Finish finish) {
    if (outputCount <= 0 || inputCount <= 0)
        return;
    output[0] = Out(input[0]);
    for (int i = 1; i < outputCount; ++i) {
        float sum = 0.0f;
        output[i] = SincSum(input, inputRate, inputCount, outputRate, i, marker, sum) ? finish(sum) : outputMarker;
    }
}

template <typename T> T RoundSaturated(float sum, T lowest) {
    const double rounded = std::round(double(sum));
    if (rounded > double(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    if (rounded < double(lowest))
        return lowest;
    return T(rounded);
}

} // namespace

bool ResampleSinc(const std::int16_t* input, std::int16_t* output, int inputRate, int inputCount, int outputCount) {
    // -32768 is the marker, so the bottom of the range is -32767.
    Resample<std::int16_t, std::int16_t>(input, output, inputRate, inputCount, outputCount, 250,
                                         std::int16_t(kInvalidSample), std::int16_t(kInvalidSample),
                                         [](float sum) { return RoundSaturated<std::int16_t>(sum, -32767); });
    return true;
}

void ResampleSinc(const float* input, float* output, int inputRate, int inputCount, int outputCount,
                  float invalidMarker) {
    Resample<float, float>(input, output, inputRate, inputCount, outputCount, 1000, invalidMarker, invalidMarker,
                           [](float sum) { return sum; });
}

void ResampleSinc(const std::int32_t* input, std::int32_t* output, int inputRate, int inputCount, int outputCount) {
    Resample<std::int32_t, std::int32_t>(
        input, output, inputRate, inputCount, outputCount, 1000, kInvalidSample, kInvalidSample,
        [](float sum) { return RoundSaturated<std::int32_t>(sum, std::numeric_limits<std::int32_t>::min()); });
}

void CubicSplineSecondDerivatives(const float* x, const float* y, int count, float firstSlope, float lastSlope,
                                  float* secondDerivatives) {
    if (count < 2)
        return;
    float* y2 = secondDerivatives;
    std::vector<float> u(static_cast<std::size_t>(count - 1));
    if (firstSlope > 0.99e30f) {
        y2[0] = u[0] = 0.0f;
    } else {
        y2[0] = -0.5f;
        u[0] = (3.0f / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]) - firstSlope);
    }
    for (int i = 1; i < count - 1; ++i) {
        const float sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const float p = sig * y2[i - 1] + 2.0f;
        y2[i] = (sig - 1.0f) / p;
        const float d = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[std::size_t(i)] = (6.0f * d / (x[i + 1] - x[i - 1]) - sig * u[std::size_t(i - 1)]) / p;
    }
    float qn = 0.0f, un = 0.0f;
    if (!(lastSlope > 0.99e30f)) {
        qn = 0.5f;
        const float h = x[count - 1] - x[count - 2];
        un = (3.0f / h) * (lastSlope - (y[count - 1] - y[count - 2]) / h);
    }
    y2[count - 1] = (un - qn * u[std::size_t(count - 2)]) / (qn * y2[count - 2] + 1.0f);
    for (int k = count - 2; k >= 0; --k)
        y2[k] = y2[k] * y2[k + 1] + u[std::size_t(k)];
}

bool CubicSplineValue(const float* knotX, const float* knotY, const float* secondDerivatives, int count, float x,
                      float& value) {
    int lo = 0, hi = count - 1;
    while (hi - lo > 1) {
        const int mid = (hi + lo) / 2;
        if (x < knotX[mid])
            hi = mid;
        else
            lo = mid;
    }
    const float h = knotX[hi] - knotX[lo];
    if (h == 0.0f)
        return false;
    const float a = (knotX[hi] - x) / h;
    const float b = (x - knotX[lo]) / h;
    value = a * knotY[lo] + b * knotY[hi] +
            ((a * a * a - a) * secondDerivatives[lo] + (b * b * b - b) * secondDerivatives[hi]) * (h * h) / 6.0f;
    return true;
}

bool SplineBaseline(std::vector<float>& out, const std::vector<std::int16_t>& samples,
                    const std::vector<float>& knots) {
    out.clear();
    if (samples.empty() || knots.size() < 2)
        return false;
    {
        std::vector<float> sorted(knots);
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
            return false;
    }
    const int count = int(knots.size());
    std::vector<float> values(knots.size());
    for (int i = 0; i < count; ++i) {
        const double index = std::trunc(double(knots[std::size_t(i)]) + 0.5);
        if (!(index >= 0.0 && index < double(samples.size())))
            return false;
        values[std::size_t(i)] = float(samples[std::size_t(index)]);
    }
    std::vector<float> second(knots.size());
    CubicSplineSecondDerivatives(knots.data(), values.data(), count, 0.0f, 0.0f, second.data());

    const long long first = (long long)std::trunc(knots.front());
    const long long last = (long long)std::trunc(knots.back());
    out.reserve(samples.size());
    for (long long g = first; g <= last; ++g) {
        float value = 0.0f;
        if (CubicSplineValue(knots.data(), values.data(), second.data(), count, float(g), value))
            out.push_back(value);
    }
    if (!out.empty()) {
        if (first > 0)
            out.insert(out.begin(), std::size_t(first), out.front());
        if (out.size() < samples.size())
            out.resize(samples.size(), out.back());
    }
    return out.size() == samples.size();
}

void QuickSortRange(float* values, int first, int last) {
    while (first < last) {
        const float pivot = values[first + (last - first) / 2];
        int i = first, j = last;
        while (i <= j) {
            while (values[i] < pivot)
                ++i;
            while (values[j] > pivot)
                --j;
            if (i <= j) {
                std::swap(values[i], values[j]);
                ++i;
                --j;
            }
        }
        // Recurse into the smaller part and loop on the larger, so the depth stays logarithmic.
        if (j - first < last - i) {
            QuickSortRange(values, first, j);
            first = i;
        } else {
            QuickSortRange(values, i, last);
            last = j;
        }
    }
}

const CDataChannel<std::int16_t>* FindVectorMagnitudeChannel(const CECG& ecg) {
    return ecg.FindLead(LeadSpecification::LEAD_VECTOR_MAGNITUDE);
}

} // namespace Velt::Fiducials
