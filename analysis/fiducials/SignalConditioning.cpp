#include "analysis/fiducials/SignalConditioning.h"

#include "model/ECG.h"
#include "model/Rounding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <type_traits>
#include <unordered_map>

namespace Velt::Fiducials {

bool ProcessorHasAvx2() {
#if VELT_HAS_AVX2_BUILDS
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

bool ProcessorHasAvx512() {
#if VELT_HAS_AVX2_BUILDS
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
#else
    return false;
#endif
}

void LowPassButterworth4(float* output, const float* input, int count, int sampleRate, float cutoff,
                         float invalidMarker) {
    LowPassFilter(input, output, std::size_t(std::max(count, 0)), sampleRate, cutoff, 0, invalidMarker);
}

void LowPassButterworth4(float* output, const std::int32_t* input, int count, int sampleRate, float cutoff) {
    LowPassFilter(input, output, std::size_t(std::max(count, 0)), sampleRate, cutoff, 0, kInvalidSample);
}

namespace {

// The window of an output at time t = i / R around input sample e holds the terms sin(h) / h x sample with
// h = rate pi (t - j / rate) = pi (phase - d), where d = j - e and phase = rate t - e = (rate i - R e) / R. The weights
// depend on the phase alone, and the phase takes few values (five from 200 to 250 Hz, 125 from 128 Hz): they are
// computed once per phase and thread, from the phase's exact fraction, and kept. h = 0 is replaced by 1e-6.
class CSincKernels {
public:
    CSincKernels(int inputRate, int outputRate)
        : m_iOutputRate(outputRate), m_iHalfWindow(AddHalfAndTruncateToInt(inputRate / 10)) {}

    int HalfWindow() const { return m_iHalfWindow; }

    // The largest magnitude of the sum of the weights of a window and the largest sum of their magnitudes, over every
    // phase an output can take. Phases in [0, 1) are the classes; an output whose single-precision centre moved a
    // sample has a phase within one of them, its window a tap further on, which a tap's magnitude (at most
    // 1 / (pi (W - 1)) there) bounds.
    std::pair<double, double> WeightSumBounds() {
        if (!m_SumBounds) {
            double sum = 0, magnitudes = 0;
            for (int numerator = 0; numerator < m_iOutputRate; ++numerator) {
                double phaseSum = 0, phaseMagnitudes = 0;
                for (int d = -m_iHalfWindow; d <= m_iHalfWindow; ++d) {
                    const double w = Weight(double(numerator) / double(m_iOutputRate), d);
                    phaseSum += w;
                    phaseMagnitudes += std::fabs(w);
                }
                sum = std::max(sum, std::fabs(phaseSum));
                magnitudes = std::max(magnitudes, phaseMagnitudes);
            }
            const double tap = 1.0 / (kPi * std::max(m_iHalfWindow - 1, 1));
            m_SumBounds = {sum + tap, magnitudes + tap};
        }
        return *m_SumBounds;
    }

    // The 2 W + 1 weights of d = -W .. W for the phase numerator (rate i - R e).
    const double* Weights(long long numerator) {
        if (numerator >= 0 && numerator < (long long)m_Direct.size())
            if (const double* direct = m_Direct[std::size_t(numerator)])
                return direct;
        return Find(numerator);
    }

    // The kernels of a pair of rates, kept for the thread.
    static CSincKernels& For(int inputRate, int outputRate) {
        struct SKept {
            std::map<std::pair<int, int>, CSincKernels> kernels;
            std::pair<int, int> lastRates{0, 0};
            CSincKernels* last = nullptr; // the map's nodes never move
        };
        thread_local SKept kept;
        if (!kept.last || kept.lastRates != std::pair<int, int>(inputRate, outputRate)) {
            kept.last = &kept.kernels.try_emplace({inputRate, outputRate}, inputRate, outputRate).first->second;
            kept.lastRates = {inputRate, outputRate};
        }
        return *kept.last;
    }

private:
    [[gnu::noinline]] const double* Find(long long numerator) {
        if (numerator >= 0 && numerator < m_iOutputRate) {
            if (m_Direct.empty())
                m_Direct.assign(std::size_t(m_iOutputRate), nullptr);
            const double*& direct = m_Direct[std::size_t(numerator)];
            if (!direct)
                direct = Compute(numerator);
            return direct;
        }
        return Compute(numerator);
    }

    static double Weight(double phase, int d) {
        double h = kPi * (phase - double(d));
        if (h == 0.0)
            h = 1e-6;
        return std::sin(h) / h;
    }

    const double* Compute(long long numerator) {
        auto found = m_Weights.find(numerator);
        if (found == m_Weights.end()) {
            std::vector<double> weights(std::size_t(2 * m_iHalfWindow + 1));
            const double phase = double(numerator) / double(m_iOutputRate);
            for (int d = -m_iHalfWindow; d <= m_iHalfWindow; ++d)
                weights[std::size_t(d + m_iHalfWindow)] = Weight(phase, d);
            found = m_Weights.emplace(numerator, std::move(weights)).first;
        }
        return found->second.data();
    }

    static constexpr double kPi = 3.14159265358979323846;
    int m_iOutputRate;
    int m_iHalfWindow;
    std::unordered_map<long long, std::vector<double>> m_Weights; // node-based: the weights never move
    std::vector<const double*> m_Direct;                          // by numerator, for the usual 0 .. R - 1
    std::optional<std::pair<double, double>> m_SumBounds;
};

// The outputs summed on their own go eight side by side ("lanes"): their samples and weights are laid out tap by tap,
// eight values a tap, a group of eight after another.
constexpr int kRun = 8;

// The outputs of one phase class (every up-th output) whose windows lie inside the input, all with the same weights,
// and whose window centres step by down input samples: count outputs from `first`, the first window starting at
// `start`.
struct SPhaseRun {
    int first;
    int count;
    int start;
    const double* weights;
};

// A block of 2 x kDoubles outputs of a phase run: the taps point into the streams at the block's first window,
// and the block's sums go to sums[first ...]. The last block of a run may reach past the run (and its stream) into
// samples the caller provides, whose sums are not used.
struct SSumJob {
    const double* streams;
    const std::size_t* taps; // where each tap's samples start in the streams
    const double* weights;
    int first;
    float* sums;
};

constexpr int kMaxLanes = 16;
template <int kDoubles> struct SLanes;
template <> struct SLanes<2> {
    typedef double Doubles __attribute__((vector_size(16)));
    typedef float Floats __attribute__((vector_size(8)));
};
template <> struct SLanes<4> {
    typedef double Doubles __attribute__((vector_size(32)));
    typedef float Floats __attribute__((vector_size(16)));
};
template <> struct SLanes<8> {
    typedef double Doubles __attribute__((vector_size(64)));
    typedef float Floats __attribute__((vector_size(32)));
};

// The sums of kJobs blocks side by side, kDoubles doubles and floats at a time (each lane rounded exactly as one value
// is), each sum in the order of its taps: the blocks' sums are independent, so their additions overlap. A block is
// kParts x kDoubles outputs: two parts, or one for the last outputs of a run.
template <int kDoubles, int kJobs, int kParts>
[[gnu::always_inline]] inline void SumBlocks(const SSumJob* jobs, int span) {
    using Doubles = typename SLanes<kDoubles>::Doubles;
    using Floats = typename SLanes<kDoubles>::Floats;
    Floats parts[kJobs][kParts] = {};
    for (int d = 0; d < span; ++d)
        for (int j = 0; j < kJobs; ++j) {
            // w - 0 is w for every w (0 + w is not, for -0), so this is a plain broadcast.
            const Doubles weight = jobs[j].weights[d] - Doubles{};
            const double* x = jobs[j].streams + jobs[j].taps[d] + jobs[j].first;
            for (int part = 0; part < kParts; ++part) {
                Doubles samples;
                std::memcpy(&samples, x + part * kDoubles, sizeof samples);
                parts[j][part] += __builtin_convertvector(weight * samples, Floats);
            }
        }
    for (int j = 0; j < kJobs; ++j)
        for (int part = 0; part < kParts; ++part)
            std::memcpy(jobs[j].sums + jobs[j].first + part * kDoubles, &parts[j][part], sizeof parts[j][part]);
}

template <int kDoubles, int kParts>
[[gnu::always_inline]] inline void SumAllBlocks(const SSumJob* jobs, int count, int span) {
    int j = 0;
    for (; j + 4 <= count; j += 4)
        SumBlocks<kDoubles, 4, kParts>(jobs + j, span);
    // The last ones side by side too: one block alone waits on its own additions.
    if (count - j == 3)
        SumBlocks<kDoubles, 3, kParts>(jobs + j, span);
    else if (count - j == 2)
        SumBlocks<kDoubles, 2, kParts>(jobs + j, span);
    else if (count - j == 1)
        SumBlocks<kDoubles, 1, kParts>(jobs + j, span);
}

// Blocks of the full width, and blocks of half of it.
void SumBlocksPortable(const SSumJob* jobs, int count, const SSumJob* halves, int halfCount, int span) {
    SumAllBlocks<2, 2>(jobs, count, span);
    SumAllBlocks<2, 1>(halves, halfCount, span);
}

VELT_TARGET_AVX2 void SumBlocksAvx2(const SSumJob* jobs, int count, const SSumJob* halves, int halfCount, int span) {
    SumAllBlocks<4, 2>(jobs, count, span);
    SumAllBlocks<4, 1>(halves, halfCount, span);
}

VELT_TARGET_AVX512 void SumBlocksAvx512(const SSumJob* jobs, int count, const SSumJob* halves, int halfCount,
                                        int span) {
    SumAllBlocks<8, 2>(jobs, count, span);
    SumAllBlocks<8, 1>(halves, halfCount, span);
}

// The sums of kGroups groups of single outputs side by side, each lane sum += (float)(weight x sample) in tap order.
template <int kDoubles, int kGroups>
[[gnu::always_inline]] inline void SumSingleGroups(const double* w, const double* x, int span, float* sums) {
    using Doubles = typename SLanes<kDoubles>::Doubles;
    using Floats = typename SLanes<kDoubles>::Floats;
    constexpr int kParts = kRun / kDoubles;
    const std::size_t stride = std::size_t(span) * kRun;
    Floats parts[kGroups][kParts] = {};
    for (int d = 0; d < span; ++d)
        for (int g = 0; g < kGroups; ++g)
            for (int part = 0; part < kParts; ++part) {
                const std::size_t at = std::size_t(g) * stride + std::size_t(d) * kRun + std::size_t(part * kDoubles);
                Doubles weight, sample;
                std::memcpy(&weight, w + at, sizeof weight);
                std::memcpy(&sample, x + at, sizeof sample);
                parts[g][part] += __builtin_convertvector(weight * sample, Floats);
            }
    for (int g = 0; g < kGroups; ++g)
        for (int part = 0; part < kParts; ++part)
            std::memcpy(sums + g * kRun + part * kDoubles, &parts[g][part], sizeof parts[g][part]);
}

template <int kDoubles>
[[gnu::always_inline]] inline void SumAllSingles(const double* w, const double* x, int groups, int span, float* sums) {
    const std::size_t stride = std::size_t(span) * kRun;
    int g = 0;
    for (; g + 4 <= groups; g += 4)
        SumSingleGroups<kDoubles, 4>(w + g * stride, x + g * stride, span, sums + g * kRun);
    if (groups - g == 3)
        SumSingleGroups<kDoubles, 3>(w + g * stride, x + g * stride, span, sums + g * kRun);
    else if (groups - g == 2)
        SumSingleGroups<kDoubles, 2>(w + g * stride, x + g * stride, span, sums + g * kRun);
    else if (groups - g == 1)
        SumSingleGroups<kDoubles, 1>(w + g * stride, x + g * stride, span, sums + g * kRun);
}

void SumSinglesPortable(const double* w, const double* x, int groups, int span, float* sums) {
    SumAllSingles<2>(w, x, groups, span, sums);
}

VELT_TARGET_AVX2 void SumSinglesAvx2(const double* w, const double* x, int groups, int span, float* sums) {
    SumAllSingles<4>(w, x, groups, span, sums);
}

VELT_TARGET_AVX512 void SumSinglesAvx512(const double* w, const double* x, int groups, int span, float* sums) {
    SumAllSingles<8>(w, x, groups, span, sums);
}

// The scratch buffers of the resampler, kept for the thread so that a beat's resampling allocates nothing.
struct SResampleScratch {
    std::vector<double> streams; // the input as doubles, split into `down` interleaved streams
    std::vector<int> markers;    // running count of marker samples
    std::vector<float> sums;
    std::vector<SSumJob> jobs, halves;
    // The samples of the outputs summed on their own, in lanes, and their sums.
    std::vector<double> singleSamples;
    std::vector<float> singleSums;
};

// How the outputs [begin, end) of an input of a length are summed: the runs of a phase class side by side, the others
// one at a time. It depends on the rates, the input length and the outputs alone, so it is made once and kept for the
// thread: a day's beats are resampled with a few plans.
struct SResamplePlan {
    struct SSingle {
        int output;
        int centre;
        const double* weights;
    };
    int lowest = 0, highest = 0; // the windows read the inputs [lowest, highest] alone
    int up = 1, down = 1;
    int longest = 0;
    std::vector<SPhaseRun> runs;
    std::vector<std::size_t> taps; // of each run, where each tap's samples start in the streams
    std::vector<SSingle> singles;
    std::vector<double> singleWeights; // the singles' weights in lanes (0 in the lanes of no output)
};

const SResamplePlan& PlanFor(CSincKernels& kernels, int inputRate, int outputRate, int inputCount, int begin, int end) {
    thread_local std::map<std::array<int, 5>, SResamplePlan> plans;
    const std::array<int, 5> key{inputRate, outputRate, inputCount, begin, end};
    if (const auto found = plans.find(key); found != plans.end())
        return found->second;
    if (plans.size() >= 1024) // no plan is in use between calls
        plans.clear();
    SResamplePlan& plan = plans[key];
    const int halfWindow = kernels.HalfWindow();

    // The input sample at the centre of each output's window.
    std::vector<int> centres(std::size_t(end - begin));
    for (int i = begin; i < end; ++i)
        centres[std::size_t(i - begin)] = std::clamp(int(float(double(inputRate) * i / outputRate)), 0, inputCount - 1);
    auto centreOf = [&](int i) { return centres[std::size_t(i - begin)]; };
    auto weightsOf = [&](int i, int e) {
        return kernels.Weights((long long)inputRate * i - (long long)outputRate * e);
    };
    // A mirrored window reads within its span too, and the centres never decrease.
    plan.lowest = std::max(centres.front() - halfWindow, 0);
    plan.highest = std::min(centres.back() + halfWindow, inputCount - 1);
    auto addSingle = [&](int i) { plan.singles.push_back({i, centreOf(i), weightsOf(i, centreOf(i))}); };

    const int span = 2 * halfWindow + 1;
    auto layWeights = [&] {
        plan.singleWeights.assign((plan.singles.size() + kRun - 1) / kRun * std::size_t(span) * kRun, 0.0);
        for (std::size_t j = 0; j < plan.singles.size(); ++j)
            for (int d = 0; d < span; ++d)
                plan.singleWeights[(j / kRun * std::size_t(span) + std::size_t(d)) * kRun + j % kRun] =
                    plan.singles[j].weights[d];
    };
    const int divisor = std::gcd(inputRate, outputRate);
    if (inputRate <= 0 || outputRate <= 0 || divisor <= 0) {
        for (int i = begin; i < end; ++i)
            addSingle(i);
        layWeights();
        return plan;
    }
    plan.up = outputRate / divisor;
    plan.down = inputRate / divisor;
    // Sort the outputs into runs of a phase class; those that fit none are summed on their own.
    for (int c = begin; c < std::min(end, begin + plan.up); ++c) {
        SPhaseRun run{0, 0, 0, nullptr};
        for (int i = c; i < end; i += plan.up) {
            const int e = centreOf(i);
            const bool inside = e - halfWindow >= 0 && e + halfWindow <= inputCount - 1;
            const double* weights = inside ? weightsOf(i, e) : nullptr;
            if (run.count > 0 && weights == run.weights && e - halfWindow == run.start + run.count * plan.down) {
                ++run.count;
                continue;
            }
            if (run.count > 0) {
                plan.runs.push_back(run);
                plan.longest = std::max(plan.longest, run.count);
            }
            run = {i, inside ? 1 : 0, e - halfWindow, weights};
            if (!inside)
                addSingle(i);
        }
        if (run.count > 0) {
            plan.runs.push_back(run);
            plan.longest = std::max(plan.longest, run.count);
        }
    }
    layWeights();
    const int streamLength = (inputCount + plan.down - 1) / plan.down;
    for (const SPhaseRun& run : plan.runs)
        for (int d = 0, stream = run.start % plan.down, position = run.start / plan.down; d < span; ++d) {
            plan.taps.push_back(std::size_t(stream) * std::size_t(streamLength) + std::size_t(position));
            if (++stream == plan.down) {
                stream = 0;
                ++position;
            }
        }
    return plan;
}

// Fills outputs [firstOutput, endOutput) of outputCount; the others are not touched.
//
// The outputs i and i + up (up = R / gcd) share their weights and their windows lie down = rate / gcd input samples
// apart, so the sums of one phase class run side by side, each still in window order in single precision with each
// term rounded first: the same sums as one window at a time. The input is split into down streams of every down-th
// sample, which makes the samples of one tap of a class's windows adjacent. Windows that leave the input, and the rare
// output whose window centre the single-precision position moves off its class, are summed one at a time, mirrored
// about their centre (an input shorter than the window is held at its ends).
template <typename In, typename Out, typename Finish>
void Resample(const In* input, Out* output, int inputRate, int inputCount, int outputCount, int outputRate, In marker,
              Out outputMarker, Finish finish, int firstOutput, int endOutput) {
    endOutput = std::min(endOutput, outputCount);
    firstOutput = std::max(firstOutput, 0);
    if (firstOutput >= endOutput || inputCount <= 0)
        return;
    if (firstOutput == 0)
        output[0] = Out(input[0]);
    const int begin = std::max(firstOutput, 1);
    if (begin >= endOutput)
        return;
    CSincKernels& kernels = CSincKernels::For(inputRate, outputRate);
    const int halfWindow = kernels.HalfWindow();
    const int span = 2 * halfWindow + 1;
    const SResamplePlan& plan = PlanFor(kernels, inputRate, outputRate, inputCount, begin, endOutput);
    thread_local SResampleScratch scratch;

    const int lowest = plan.lowest, highest = plan.highest;
    unsigned markerSeen = 0; // without a branch per sample, which the compiler vectorises
    for (const In *at = input + lowest, *last = input + highest; at <= last; ++at)
        markerSeen |= unsigned(*at == marker);
    const bool anyMarker = markerSeen != 0;
    std::vector<int>& markers = scratch.markers; // running count from lowest
    if (anyMarker) {
        markers.assign(std::size_t(inputCount) + 1, 0);
        for (int k = lowest; k <= highest; ++k)
            markers[std::size_t(k) + 1] = markers[std::size_t(k)] + (input[k] == marker ? 1 : 0);
    }
    auto windowValid = [&](int start) {
        return !anyMarker || markers[std::size_t(start + span)] == markers[std::size_t(start)];
    };

    // Outputs summed on their own, eight side by side (each sum still in window order).
    const std::size_t singleCount = plan.singles.size(), groups = (singleCount + kRun - 1) / kRun;
    const bool avx512 = ProcessorHasAvx512(), avx2 = ProcessorHasAvx2();
    if (groups > 0) {
        std::vector<double>& samples = scratch.singleSamples;
        samples.resize(groups * std::size_t(span) * kRun);
        const int last = inputCount - 1;
        for (std::size_t j = 0; j < groups * kRun; ++j) {
            double* lane = samples.data() + j / kRun * std::size_t(span) * kRun + j % kRun; // tap d at lane[d * kRun]
            if (j >= singleCount) {
                for (int d = 0; d < span; ++d)
                    lane[d * kRun] = 0.0;
                continue;
            }
            const int e = plan.singles[j].centre, lo = e - halfWindow;
            if (lo >= 0 && e + halfWindow <= last) {
                for (int d = 0; d < span; ++d)
                    lane[d * kRun] = double(input[lo + d]);
                continue;
            }
            // A window that leaves the input is mirrored about its centre; where the mirror leaves it too, the
            // window is held at the far end.
            const int inFirst = std::max(lo, 0), inLast = std::min(e + halfWindow, last);
            for (int d = 0; d < inFirst - lo; ++d) // before the start
                lane[d * kRun] = double(input[std::min(2 * e - (lo + d), last)]);
            for (int d = inFirst - lo; d <= inLast - lo; ++d)
                lane[d * kRun] = double(input[lo + d]);
            for (int d = inLast + 1 - lo; d < span; ++d) { // past the end
                const int k = 2 * e - (lo + d);
                lane[d * kRun] = double(input[k < 0 ? last : k]);
            }
        }
        std::vector<float>& sums = scratch.singleSums;
        sums.resize(groups * kRun);
        (avx512 ? SumSinglesAvx512
         : avx2 ? SumSinglesAvx2
                : SumSinglesPortable)(plan.singleWeights.data(), samples.data(), int(groups), span, sums.data());
        for (std::size_t j = 0; j < singleCount; ++j) {
            // The taps inside the input cover every sample a window reads, the mirrored ones included.
            const int e = plan.singles[j].centre;
            const int inFirst = std::max(e - halfWindow, 0), inLast = std::min(e + halfWindow, last);
            const bool valid = !anyMarker || markers[std::size_t(inLast) + 1] == markers[std::size_t(inFirst)];
            output[plan.singles[j].output] = valid ? finish(sums[j]) : outputMarker;
        }
    }
    if (plan.runs.empty())
        return;

    const int up = plan.up, down = plan.down;
    const int streamLength = (inputCount + down - 1) / down;
    std::vector<double>& streams = scratch.streams;
    // Room for the lanes a run's last outputs take past its stream.
    streams.resize(std::size_t(streamLength) * std::size_t(down) + kMaxLanes);
    // Stream s holds the inputs k = s, s + down, ... at k / down.
    for (int stream = 0; stream < down; ++stream) {
        double* to = streams.data() + std::size_t(stream) * std::size_t(streamLength);
        const int first = lowest + ((stream - lowest % down) + down) % down;
        if (down == 1)
            for (int k = first; k <= highest; ++k)
                to[k] = double(input[k]);
        else
            for (int k = first, position = first / down; k <= highest; k += down, ++position)
                to[position] = double(input[k]);
    }
    // The blocks of every run, summed side by side; then the outputs.
    const int lanes = avx512 ? 16 : avx2 ? 8 : 4;
    const std::size_t runCount = plan.runs.size(), room = std::size_t(plan.longest + kMaxLanes);
    std::vector<float>& sums = scratch.sums;
    sums.resize(runCount * room);
    std::vector<SSumJob>&jobs = scratch.jobs, &halves = scratch.halves;
    jobs.clear();
    halves.clear();
    for (std::size_t r = 0; r < runCount; ++r) {
        const SPhaseRun& run = plan.runs[r];
        for (int first = 0; first < run.count;) {
            // The last outputs of a run, when half a block holds them, take half a block.
            const bool half = run.count - first <= lanes / 2;
            (half ? halves : jobs)
                .push_back({streams.data(), plan.taps.data() + r * std::size_t(span), run.weights, first,
                            sums.data() + r * room});
            first += half ? lanes / 2 : lanes;
        }
    }
    if (avx512)
        SumBlocksAvx512(jobs.data(), int(jobs.size()), halves.data(), int(halves.size()), span);
    else if (avx2)
        SumBlocksAvx2(jobs.data(), int(jobs.size()), halves.data(), int(halves.size()), span);
    else
        SumBlocksPortable(jobs.data(), int(jobs.size()), halves.data(), int(halves.size()), span);
    for (std::size_t r = 0; r < runCount; ++r) {
        const SPhaseRun& run = plan.runs[r];
        const float* sum = sums.data() + r * room;
        for (int j = 0; j < run.count; ++j) {
            const int i = run.first + j * up;
            output[i] = windowValid(run.start + j * down) ? finish(sum[j]) : outputMarker;
        }
    }
}

template <typename T> T RoundSaturated(float sum, T lowest) {
    const double value = double(sum);
    if (std::isnan(value))
        return T(value);
    // Halves away from zero, as std::round, without a branch: a float and a half add exactly in double precision
    // below 2^31, except for a float too small to reach a half, which truncates to 0 either way. Above, the
    // saturation decides.
    const double shifted = std::clamp(value + std::copysign(0.5, value), -4.0e18, 4.0e18);
    return T(std::clamp((long long)shifted, (long long)lowest, (long long)std::numeric_limits<T>::max()));
}

} // namespace

void ResampleSinc(const std::int16_t* input, std::int16_t* output, int inputRate, int inputCount, int outputCount,
                  int firstOutput, int endOutput) {
    Resample<std::int16_t, std::int16_t>(
        input, output, inputRate, inputCount, outputCount, 250, std::int16_t(kInvalidSample),
        std::int16_t(kInvalidSample), [](float sum) { return RoundSaturated<std::int16_t>(sum, -32767); }, firstOutput,
        endOutput);
}

std::int16_t LargestResampledSample(const std::int16_t* input, std::int16_t* output, int inputRate, int inputCount,
                                    int outputCount, int firstOutput, int endOutput) {
    constexpr int kOutputRate = 250;
    firstOutput = std::clamp(firstOutput, 0, outputCount);
    endOutput = std::clamp(endOutput, firstOutput, outputCount);
    if (inputRate <= 0 || inputCount <= 0 || outputCount <= 0) {
        ResampleSinc(input, output, inputRate, inputCount, outputCount);
        return outputCount > 0 ? *std::max_element(output, output + outputCount) : std::int16_t(0);
    }
    std::int16_t largest = std::numeric_limits<std::int16_t>::min();
    for (int i = firstOutput; i < endOutput; ++i)
        largest = std::max(largest, output[i]);
    if (firstOutput > 0) { // the first output is the first sample
        output[0] = input[0];
        largest = std::max(largest, output[0]);
    }

    // A bound of the outputs of a block. The exact sum of an output's window is c S + sum of w (x - c) for any c; with
    // c the middle of the range of the samples the block reads and r its half, it is at most |c| |S| + r A (S the sum
    // of the weights, A that of their magnitudes). The single-precision terms and sums add less than a relative 2^-24
    // of A times the largest sample each, for the span of terms and their sums, and the rounding half a count.
    CSincKernels& kernels = CSincKernels::For(inputRate, kOutputRate);
    const int halfWindow = kernels.HalfWindow();
    // Named variables, not a structured binding: the bound below captures them.
    const std::pair<double, double> sums = kernels.WeightSumBounds();
    const double weightSum = sums.first, magnitudeSum = sums.second;
    const double slack = double(2 * halfWindow + 3) * std::ldexp(1.0, -23) * magnitudeSum;
    auto centre = [&](int i) { return std::clamp(int(float(double(inputRate) * i / kOutputRate)), 0, inputCount - 1); };
    auto boundOf = [&](int first, int end) {
        const int lo = std::max(centre(first) - halfWindow, 0);
        const int hi = std::min(centre(end - 1) + halfWindow, inputCount - 1);
        int low = input[lo], high = input[lo];
        for (int k = lo + 1; k <= hi; ++k) {
            low = std::min(low, int(input[k]));
            high = std::max(high, int(input[k]));
        }
        const double middle = (double(low) + double(high)) / 2.0, half = (double(high) - double(low)) / 2.0;
        const double largestMagnitude = std::max(std::fabs(double(low)), std::fabs(double(high)));
        return std::fabs(middle) * weightSum + half * magnitudeSum + slack * largestMagnitude + 1.0;
    };
    // The outputs before and after those given are bounded as a whole, and where that is not enough block by block;
    // the blocks that may hold a larger output are computed, the highest bounds first.
    struct SBlock {
        int first, end;
        double bound;
    };
    std::vector<SBlock> blocks;
    constexpr int kBlock = 32;
    for (const auto& [from, to] : {std::pair<int, int>(1, firstOutput), std::pair<int, int>(endOutput, outputCount)}) {
        if (from >= to || !(boundOf(from, to) > double(largest)))
            continue;
        for (int first = from; first < to; first += kBlock) {
            const int end = std::min(to, first + kBlock);
            blocks.push_back({first, end, boundOf(first, end)});
        }
    }
    std::sort(blocks.begin(), blocks.end(), [](const SBlock& a, const SBlock& b) { return a.bound > b.bound; });
    for (const SBlock& block : blocks) {
        if (!(block.bound > double(largest)))
            break;
        ResampleSinc(input, output, inputRate, inputCount, outputCount, block.first, block.end);
        for (int i = block.first; i < block.end; ++i)
            largest = std::max(largest, output[i]);
    }
    return largest;
}

bool ResampleSinc(const std::int16_t* input, std::int16_t* output, int inputRate, int inputCount, int outputCount) {
    // -32768 is the marker, so the bottom of the range is -32767.
    Resample<std::int16_t, std::int16_t>(
        input, output, inputRate, inputCount, outputCount, 250, std::int16_t(kInvalidSample),
        std::int16_t(kInvalidSample), [](float sum) { return RoundSaturated<std::int16_t>(sum, -32767); }, 0,
        outputCount);
    return true;
}

void ResampleSinc(const float* input, float* output, int inputRate, int inputCount, int outputCount,
                  float invalidMarker, int firstOutput, int endOutput) {
    Resample<float, float>(
        input, output, inputRate, inputCount, outputCount, 1000, invalidMarker, invalidMarker,
        [](float sum) { return sum; }, firstOutput, endOutput);
}

void ResampleSinc(const float* input, float* output, int inputRate, int inputCount, int outputCount,
                  float invalidMarker) {
    ResampleSinc(input, output, inputRate, inputCount, outputCount, invalidMarker, 0, outputCount);
}

void ResampleSinc(const std::int32_t* input, std::int32_t* output, int inputRate, int inputCount, int outputCount,
                  int firstOutput, int endOutput) {
    Resample<std::int32_t, std::int32_t>(
        input, output, inputRate, inputCount, outputCount, 1000, kInvalidSample, kInvalidSample,
        [](float sum) { return RoundSaturated<std::int32_t>(sum, std::numeric_limits<std::int32_t>::min()); },
        firstOutput, endOutput);
}

void ResampleSinc(const std::int32_t* input, std::int32_t* output, int inputRate, int inputCount, int outputCount) {
    ResampleSinc(input, output, inputRate, inputCount, outputCount, 0, outputCount);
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

std::optional<std::size_t> KnotSample(float knot, std::size_t count) {
    // At -1.5 and below the sum is -1 or less; at count and above it is count or more; NaN fails both.
    if (!(knot > -1.5f && double(knot) < double(count)))
        return std::nullopt;
    const std::int64_t index = AddHalfAndTruncate(knot);
    if (index >= std::int64_t(count))
        return std::nullopt;
    return std::size_t(index);
}

namespace {

// The spline's values at the whole positions [from, end) of the segment between two knots.
[[gnu::always_inline]] inline void SplineSegment(float xLow, float xHigh, float yLow, float yHigh, float y2Low,
                                                 float y2High, int first, int count, float* out) {
    const float h = xHigh - xLow;
    for (int k = 0; k < count; ++k) {
        const float x = float(first + k);
        const float a = (xHigh - x) / h;
        const float b = (x - xLow) / h;
        out[k] = a * yLow + b * yHigh + ((a * a * a - a) * y2Low + (b * b * b - b) * y2High) * (h * h) / 6.0f;
    }
}

void SplineSegmentPortable(float xLow, float xHigh, float yLow, float yHigh, float y2Low, float y2High, int first,
                           int count, float* out) {
    SplineSegment(xLow, xHigh, yLow, yHigh, y2Low, y2High, first, count, out);
}

VELT_TARGET_AVX2 void SplineSegmentAvx2(float xLow, float xHigh, float yLow, float yHigh, float y2Low, float y2High,
                                        int first, int count, float* out) {
    SplineSegment(xLow, xHigh, yLow, yHigh, y2Low, y2High, first, count, out);
}

} // namespace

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
        const auto index = KnotSample(knots[std::size_t(i)], samples.size());
        if (!index)
            return false;
        values[std::size_t(i)] = float(samples[*index]);
    }
    std::vector<float> second(knots.size());
    CubicSplineSecondDerivatives(knots.data(), values.data(), count, 0.0f, 0.0f, second.data());

    const long long first = (long long)std::trunc(knots.front());
    const long long last = (long long)std::trunc(knots.back());
    out.reserve(samples.size());
    if (std::is_sorted(knots.begin(), knots.end())) {
        // Increasing knots (the usual case) bracket the positions segment by segment: the values of one segment are
        // computed side by side, each exactly as CubicSplineValue computes it, where they end up below.
        const long long held = std::max(first, 0LL);
        out.resize(std::size_t(held + last - first + 1));
        long long g = first;
        for (int lo = 0; lo + 1 < count && g <= last; ++lo) {
            // The bracket of x is the last knot at or before it, the first and the second last knot at most.
            long long end = last + 1;
            if (lo + 2 < count) {
                end = g;
                const float next = knots[std::size_t(lo) + 1];
                // Positions below 2^24 are exact as floats: the first at or after the next knot is its ceiling.
                if (next > float(g) && next < 16777216.0f)
                    end = std::min((long long)std::ceil(next), last + 1);
                else
                    while (end <= last && float(end) < next)
                        ++end;
            }
            (ProcessorHasAvx2() ? SplineSegmentAvx2 : SplineSegmentPortable)(
                knots[std::size_t(lo)], knots[std::size_t(lo) + 1], values[std::size_t(lo)],
                values[std::size_t(lo) + 1], second[std::size_t(lo)], second[std::size_t(lo) + 1], int(g), int(end - g),
                out.data() + held + (g - first));
            g = end;
        }
        std::fill(out.begin(), out.begin() + held, out[std::size_t(held)]);
        if (out.size() < samples.size())
            out.resize(samples.size(), out.back());
        return out.size() == samples.size();
    } else {
        for (long long g = first; g <= last; ++g) {
            float value = 0.0f;
            if (CubicSplineValue(knots.data(), values.data(), second.data(), count, float(g), value))
                out.push_back(value);
        }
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
