#pragma once
// The synthetic beats of tests/support as the model's representative beats and recording stretches.

#include "analysis/fiducials/FiducialPointStore.h"
#include "model/MedianECG.h"
#include "tests/support/SyntheticBeats.h"

#include <memory>

namespace Velt::Fiducials::TestBeats {

inline void AddLeads(CECG& ecg, const TestSupport::CSyntheticBeats& beats,
                     const std::vector<std::vector<std::int16_t>>& leads) {
    for (std::size_t lead = 0; lead < leads.size(); ++lead) {
        CShortDataChannel* channel =
            ecg.AddChannel(LeadFromCode(TestSupport::CSyntheticBeats::LeadCode(int(lead))),
                           std::uint16_t(beats.Options().countsPerMillivolt), beats.Options().sampleRate, 5000);
        channel->assign(leads[lead].begin(), leads[lead].end());
    }
}

inline std::unique_ptr<CMedianECG> MakeRepresentativeBeat(const TestSupport::CSyntheticBeats& beats) {
    auto median = std::make_unique<CMedianECG>();
    AddLeads(*median, beats, beats.RepresentativeBeat());
    median->m_fRR = float(beats.Options().rrMs);
    return median;
}

// A recording stretch with its beat positions and states under every lead and the global lead.
struct SStretch {
    std::unique_ptr<CECG> ecg;
    LeadPointSeries positions;
    LeadPointSeries states;
};

inline SStretch MakeStretch(const TestSupport::CSyntheticBeats& beats, double seconds) {
    const TestSupport::CSyntheticBeats::SStretch rendered = beats.Stretch(seconds);
    SStretch stretch;
    stretch.ecg = std::make_unique<CECG>();
    AddLeads(*stretch.ecg, beats, rendered.leads);
    std::vector<float> positions(rendered.rPeaks.begin(), rendered.rPeaks.end());
    std::vector<float> states(positions.size(), 0.0f);
    for (const CDataChannelPtr& channel : *stretch.ecg) {
        stretch.positions[channel->GetLeadID()] = positions;
        stretch.states[channel->GetLeadID()] = states;
    }
    stretch.positions[LeadFromCode(LeadSpecification::LEAD_NOT_PRESENT)] = positions;
    stretch.states[LeadFromCode(LeadSpecification::LEAD_NOT_PRESENT)] = states;
    return stretch;
}

} // namespace Velt::Fiducials::TestBeats
