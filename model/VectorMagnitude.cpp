#include "model/VectorMagnitude.h"

#include "model/ECG.h"
#include "model/LowPassFilter.h"
#include "model/Rounding.h"

#include <algorithm>
#include <cmath>
#include <set>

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

bool MagnitudeOf(const std::vector<SampleSpan>& leads, std::vector<std::int16_t>& out, bool lowPass, int samplingRate,
                 bool fullLength) {
    std::vector<std::vector<float>> signals;
    signals.reserve(leads.size());
    const bool filter = lowPass && samplingRate >= kMinFilteredRate;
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
