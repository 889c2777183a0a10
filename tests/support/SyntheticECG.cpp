#include "tests/support/SyntheticECG.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Velt::TestSupport {

using Velt::LeadSpecification::LEAD_SPECIFICATION;

namespace {

LEAD_SPECIFICATION LeadCode(int lead) {
    // The 12 standard leads first (codes 5 to 16), then X, Y and Z (codes 2 to 4).
    return static_cast<LEAD_SPECIFICATION>(lead < 12 ? Velt::LeadSpecification::LEAD_I + lead
                                                     : Velt::LeadSpecification::LEAD_X_BIPOLAR + (lead - 12));
}

} // namespace

int SyntheticLeadHeight(const SSyntheticECGOptions& options, int lead) {
    return options.resolution * (lead + 1) / 10;
}

std::int16_t SyntheticSample(const SSyntheticECGOptions& options, int lead, std::size_t k) {
    const int height = SyntheticLeadHeight(options, lead);
    if (options.shape == SSyntheticECGOptions::EShape::Steps)
        return static_cast<std::int16_t>(k % options.sampleRate >= std::size_t(options.sampleRate / 2) ? height : 0);
    const double t = double(k) / options.sampleRate;
    return static_cast<std::int16_t>(std::lround(height * std::sin(2.0 * std::numbers::pi * t)));
}

std::unique_ptr<Velt::CECG> MakeSyntheticECG(const SSyntheticECGOptions& options) {
    auto ecg = std::make_unique<Velt::CECG>();
    const std::size_t samples = static_cast<std::size_t>(std::lround(options.seconds * options.sampleRate));
    for (int lead = 0; lead < options.leads; ++lead) {
        const LEAD_SPECIFICATION code = LeadCode(lead);
        if (std::find(options.missingCodes.begin(), options.missingCodes.end(), int(code)) !=
            options.missingCodes.end())
            continue;
        auto* channel = ecg->AddChannel(code, options.resolution, options.sampleRate, samples);
        for (std::size_t k = 0; k < samples; ++k)
            channel->push_back(SyntheticSample(options, lead, k));
    }
    return ecg;
}

} // namespace Velt::TestSupport
