#include "model/VectorMagnitude.h"

#include "model/ECG.h"
#include "model/LowPassFilter.h"
#include "model/Rounding.h"

#include <algorithm>
#include <cmath>
#include <set>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace Velt {

using namespace LeadSpecification;

namespace {

constexpr std::size_t kMaxMagnitudeLeads = 12;
constexpr float kMagnitudeCutoffHz = 180.0f;
constexpr int kMinFilteredRate = 360;

bool IsStandardTwelve(int code) {
    return code >= LEAD_I && code <= LEAD_V6;
}

} // namespace

bool ComputeVectorMagnitude(const CECG& ecg, std::vector<std::int16_t>& out, bool lowPass) {
    if (ecg.size() < 2 || !ecg.front())
        return false;
    const std::size_t reference = ecg.front()->size();

    std::set<CLeadID> selection;
    if (ecg.size() >= 12) {
        for (const CDataChannelPtr& channel : ecg)
            if (channel && IsStandardTwelve(channel->GetLeadID().GetSpec()))
                selection.insert(channel->GetLeadID());
        if (selection.size() < 2) {
            selection.clear();
            for (const CDataChannelPtr& channel : ecg) {
                if (selection.size() >= kMaxMagnitudeLeads)
                    break;
                const int code = channel ? channel->GetLeadID().GetSpec() : LEAD_VECTOR_MAGNITUDE;
                if (code != LEAD_VECTOR_MAGNITUDE && !IsStandardTwelve(code))
                    selection.insert(channel->GetLeadID());
            }
        }
    } else {
        for (const CDataChannelPtr& channel : ecg)
            if (channel && channel->GetLeadID().GetSpec() != LEAD_VECTOR_MAGNITUDE)
                selection.insert(channel->GetLeadID());
    }
    if (selection.size() < 2)
        return false;

    std::vector<const CShortDataChannel*> channels;
    for (const CLeadID& lead : selection) {
        const CShortDataChannel* channel = ecg.FindLead(lead);
        if (!channel)
            continue;
        if (channel->GetOffset() != 0 || channel->size() != reference)
            return false;
        channels.push_back(channel);
    }
    return ComputeChannelsMagnitude(channels, out, lowPass, ecg.front()->GetSampleRate(), true);
}

namespace {

struct SampleSpan {
    const std::int16_t* data;
    std::size_t size;
};

// Unfiltered leads of one length. The sum of the squares of a sample's 16-bit values is a whole number below 2^53,
// exact in any order (in double or in 64-bit integers), so it rounds to single precision as the general path rounds it.
std::int16_t RootOfSquares(std::int64_t sum) {
    const float root = std::sqrt(float(sum));
    return root > 32767.0f ? std::int16_t(32767) : static_cast<std::int16_t>(root);
}

void PlainMagnitudePortable(const std::vector<SampleSpan>& leads, std::size_t first, std::size_t length,
                            std::int16_t* out) {
    for (std::size_t j = first; j < length; ++j) {
        std::int64_t sum = 0;
        for (const SampleSpan& lead : leads) {
            const std::int64_t x = lead.data[j];
            sum += x * x;
        }
        out[j] = RootOfSquares(sum);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight samples at a time: the squares in 32 bits (at most 2^30), their sums in double, each root truncated as one is.
[[gnu::target("avx2")]] void PlainMagnitudeAvx2(const std::vector<SampleSpan>& leads, std::size_t length,
                                                std::int16_t* out) {
    std::size_t j = 0;
    for (; j + 8 <= length; j += 8) {
        __m256d low = _mm256_setzero_pd(), high = _mm256_setzero_pd();
        for (const SampleSpan& lead : leads) {
            const __m256i x = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lead.data + j)));
            const __m256i square = _mm256_mullo_epi32(x, x);
            low = _mm256_add_pd(low, _mm256_cvtepi32_pd(_mm256_castsi256_si128(square)));
            high = _mm256_add_pd(high, _mm256_cvtepi32_pd(_mm256_extracti128_si256(square, 1)));
        }
        const __m256 sums = _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
        const __m256i whole = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_sqrt_ps(sums), _mm256_set1_ps(32767.0f)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                         _mm_packs_epi32(_mm256_castsi256_si128(whole), _mm256_extracti128_si256(whole, 1)));
    }
    PlainMagnitudePortable(leads, j, length, out);
}
#endif

void PlainMagnitude(const std::vector<SampleSpan>& leads, std::size_t length, std::int16_t* out) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        PlainMagnitudeAvx2(leads, length, out);
        return;
    }
#endif
    PlainMagnitudePortable(leads, 0, length, out);
}

bool MagnitudeOf(const std::vector<SampleSpan>& leads, std::vector<std::int16_t>& out, bool lowPass, int samplingRate,
                 bool fullLength) {
    const bool filter = lowPass && samplingRate >= kMinFilteredRate;
    if (!filter && !leads.empty() &&
        std::all_of(leads.begin(), leads.end(), [&](const SampleSpan& lead) { return lead.size == leads[0].size; })) {
        out.resize(leads[0].size);
        PlainMagnitude(leads, out.size(), out.data());
        return out.size() > 1;
    }
    std::vector<std::vector<float>> signals;
    signals.reserve(leads.size());
    // Leads of the first lead's length without invalid samples are filtered side by side, the others one by one.
    LowPass4Record feedback{}, feedForward{};
    if (filter)
        DesignLowPass4(samplingRate, kMagnitudeCutoffHz, feedback, feedForward);
    std::vector<SLowPassLane<std::int16_t>> lanes;
    for (const SampleSpan& lead : leads) {
        std::vector<float> signal(lead.size);
        const bool sideBySide =
            filter && lead.size == leads.front().size && double(samplingRate) * 0.2 <= double(lead.size) &&
            std::find(lead.data, lead.data + lead.size, CShortDataChannel::kInvalidSample) == lead.data + lead.size;
        if (sideBySide)
            lanes.push_back({lead.data, signal.data(), &feedback, &feedForward});
        else if (filter)
            LowPassFilter(lead.data, signal.data(), lead.size, samplingRate, kMagnitudeCutoffHz, 0,
                          CShortDataChannel::kInvalidSample);
        else
            std::copy(lead.data, lead.data + lead.size, signal.begin());
        signals.push_back(std::move(signal));
    }
    if (!lanes.empty())
        LowPassFilterZeroPhaseLanes(lanes.data(), lanes.size(), leads.front().size);

    out.clear();
    if (signals.empty())
        return false;
    std::size_t longest = 0, shortest = signals.front().size();
    for (const auto& signal : signals) {
        longest = std::max(longest, signal.size());
        shortest = std::min(shortest, signal.size());
    }
    const std::size_t length = fullLength ? longest : shortest;
    out.reserve(length);
    for (std::size_t j = 0; j < length; ++j) {
        double sum = 0;
        for (const auto& signal : signals)
            if (!fullLength || signal.size() == longest)
                sum += double(signal[j]) * double(signal[j]);
        const float root = std::sqrt(float(sum));
        if (std::isnan(root)) {
            out.clear();
            return false;
        }
        out.push_back(root > 32767.0f ? std::int16_t(32767) : static_cast<std::int16_t>(root));
    }
    return out.size() > 1;
}

} // namespace

bool ComputeChannelsMagnitude(const std::vector<const CShortDataChannel*>& channels, std::vector<std::int16_t>& out,
                              bool lowPass, int samplingRate, bool fullLength) {
    std::vector<SampleSpan> leads;
    for (const CShortDataChannel* channel : channels)
        if (channel)
            leads.push_back({channel->data(), channel->size()});
    return MagnitudeOf(leads, out, lowPass, samplingRate, fullLength);
}

bool VectorMagnitude(const std::vector<std::vector<std::int16_t>>& leads, std::vector<std::int16_t>& out, bool lowPass,
                     int samplingRate, bool fullLength) {
    std::vector<SampleSpan> spans;
    for (const auto& lead : leads)
        spans.push_back({lead.data(), lead.size()});
    return MagnitudeOf(spans, out, lowPass, samplingRate, fullLength);
}

bool SetAmplitudeLevels(CECGAnnotation* annotation, const CShortDataChannel* channel) {
    if (!annotation || !channel || annotation->GetMode() == AnnotationSpecification::AM_TANGENT)
        return false;
    auto sampleAt = [&](double position, double& level) {
        if (std::isnan(position) || position < 0 || position >= double(channel->size()))
            return false;
        const std::uint32_t index = RoundFloatToUnsigned(float(position));
        if (index >= channel->size())
            return false;
        level = (*channel)[index];
        return true;
    };
    double level = 0;
    bool set = false;
    if (sampleAt(annotation->GetStart(), level)) {
        annotation->GetExtent().SetSecondStart(level);
        set = true;
    }
    if (sampleAt(annotation->GetEnd(), level)) {
        annotation->GetExtent().SetSecondEnd(level);
        set = true;
    }
    return set;
}

bool QTcBazett(double qt, double rrMs, double* out) {
    if (!(qt > 0) || rrMs <= 0 || !out)
        return false;
    *out = RoundToNearest(qt / std::sqrt(rrMs / 1000.0));
    return true;
}

bool QTcFridericia(double qt, double rrMs, double* out) {
    if (!(qt > 0) || rrMs <= 0 || !out)
        return false;
    *out = RoundToNearest(qt / std::pow(rrMs / 1000.0, 0.333333333));
    return true;
}

} // namespace Velt
