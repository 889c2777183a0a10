#include "modules/displaymodifiers/ChunkModifiers.h"

#include "model/ECG.h"
#include "model/LowPassFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Velt::DisplayModifiers {

void CorrectVerticalShift(CECG& chunk) {
    chunk.CorrectVerticalShift();
}

void ApplyLowPassFilter(CECG& chunk) {
    if (chunk.empty())
        return;
    const int rate = chunk.GetSampleRate();
    std::vector<float> filtered;
    for (const auto& channel : chunk) {
        if (!channel || rate <= 0 || double(channel->size()) < rate * 0.2)
            continue;
        const std::int16_t invalid = channel->GetInvalidSample();
        filtered.resize(channel->size());
        LowPassFilter(channel->data(), filtered.data(), channel->size(), rate, kLowPassCutoff, 0, invalid);
        for (std::size_t i = 0; i < filtered.size(); ++i) {
            const float value = filtered[i];
            if (std::isnan(value) || value == float(invalid)) {
                (*channel)[i] = invalid;
                continue;
            }
            // A valid sample stays valid: its overshoot ends one step above the missing-sample mark.
            (*channel)[i] = RoundToSample(std::clamp(value, float(invalid) + 1.0f, 32767.0f));
        }
    }
}

void InvertLeads(CECG& chunk, const std::vector<int>& channels) {
    for (int index : channels) {
        if (index < 0 || std::size_t(index) >= chunk.size() || !chunk[std::size_t(index)])
            continue;
        for (std::int16_t& sample : *chunk[std::size_t(index)])
            sample = std::int16_t(std::uint16_t(-std::int32_t(sample)));
    }
}

} // namespace Velt::DisplayModifiers
