#pragma once
// A synthetic recording from the test generator, read through the recording model as a format reader would.

#include "model/Holter.h"

#include "tests/support/SyntheticHolter.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Velt::TestSupport {

// The recording may begin later than the generator's, at its sample `firstSample`; a read beyond its end gives the
// samples up to the end.
class CSyntheticRecording : public CHolter {
public:
    explicit CSyntheticRecording(const SSyntheticHolterOptions& options, unsigned short resolution = 200,
                                 std::int64_t firstSample = 0)
        : CHolter("SYNTHETIC", ""), m_Gen(options), m_nFirst(firstSample) {
        const SHolterTruth& truth = m_Gen.Truth();
        const std::int64_t samples = truth.samplesPerLead - firstSample;
        SetSampleRate(unsigned(truth.samplingRate));
        // Counts per millivolt of the generator's resolution.
        SetResolution(resolution);
        SetNumberOfLeads(truth.leads);
        SetSamplesPerLead(int(samples));
        const auto start = boost::posix_time::ptime(
            boost::gregorian::date(truth.start.year, truth.start.month, truth.start.day),
            boost::posix_time::time_duration(truth.start.hour, truth.start.minute, truth.start.second));
        SetStartTime(start);
        SetEndTime(start + boost::posix_time::milliseconds(samples * 1000 / truth.samplingRate));
    }

    CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override {
        sampleCount = unsigned(
            std::clamp<std::int64_t>(GetSamplesPerLead() - std::int64_t(startSample), 0, std::int64_t(sampleCount)));
        CHolterECGPtr chunk = CreateChunk(startSample, sampleCount);
        const int leads = m_Gen.Leads();
        m_Interleaved.resize(std::size_t(sampleCount) * std::size_t(leads));
        m_Gen.Render(m_nFirst + startSample, sampleCount, m_Interleaved);
        for (int lead = 0; lead < leads; ++lead) {
            auto* channel = chunk->AddChannel(LeadSpecification::LEAD_SPECIFICATION(LeadSpecification::LEAD_I + lead),
                                              GetResolution(), int(GetSampleRate()), sampleCount);
            channel->resize(sampleCount);
            for (unsigned i = 0; i < sampleCount; ++i)
                (*channel)[i] = m_Interleaved[std::size_t(i) * std::size_t(leads) + std::size_t(lead)];
        }
        return chunk;
    }

    const CSyntheticHolter& Generator() const { return m_Gen; }
    // The generator's sample at which the recording begins.
    std::int64_t FirstSample() const { return m_nFirst; }

private:
    CSyntheticHolter m_Gen;
    std::int64_t m_nFirst = 0;
    std::vector<std::int16_t> m_Interleaved;
};

// A recording with every kind of trouble the detector meets: muscle noise on all leads and on one, lead-off,
// saturation, baseline wander, ventricular premature beats, couplets and runs, and atrial fibrillation.
inline SSyntheticHolterOptions NoisyRecording(int leads, int rate, double minutes, std::uint64_t seed) {
    SSyntheticHolterOptions o;
    o.leads = leads;
    o.samplingRate = rate;
    o.durationSeconds = minutes * 60;
    o.seed = seed;
    o.mix = SEventMix::Typical();
    o.mix.muscleNoisePerHour = 12;
    o.mix.oneLeadNoisePerHour = 12;
    o.mix.leadOffPerHour = 6;
    o.mix.saturationPerHour = 6;
    o.mix.baselineWanderPerHour = 6;
    o.mix.vpbPerHour = 120;
    o.mix.coupletsPerHour = 6;
    o.mix.ventricularRunsPerHour = 4;
    o.mix.afEpisodesPerHour = 2;
    return o;
}

// The generator's recording that tells each read to a listener (which may stop the run or fail the read).
class CWatchedRecording : public CSyntheticRecording {
public:
    using CSyntheticRecording::CSyntheticRecording;
    CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override {
        if (onRead)
            onRead(startSample);
        return CSyntheticRecording::GetChunck(startSample, sampleCount);
    }
    std::function<void(unsigned)> onRead;
};

// A recording whose every lead is held flat over given sample ranges, and that fails to deliver the minutes from
// a given one on.
class CEditedRecording : public CSyntheticRecording {
public:
    CEditedRecording(const SSyntheticHolterOptions& o, std::vector<std::pair<unsigned, unsigned>> flat,
                     unsigned lastSample = ~0u)
        : CSyntheticRecording(o), m_Flat(std::move(flat)), m_nLast(lastSample) {}

    CHolterECGPtr GetChunck(unsigned start, unsigned count) override {
        if (start >= m_nLast)
            return CreateChunk(start, count = 0);
        CHolterECGPtr chunk = CSyntheticRecording::GetChunck(start, count);
        for (std::size_t l = 0; l < chunk->size(); ++l) {
            auto& channel = *chunk->GetLead(unsigned(l));
            for (unsigned i = 0; i < channel.size(); ++i)
                for (const auto& [from, to] : m_Flat)
                    if (start + i >= from && start + i < to)
                        channel[i] = 12;
        }
        return chunk;
    }

private:
    std::vector<std::pair<unsigned, unsigned>> m_Flat;
    unsigned m_nLast;
};

} // namespace Velt::TestSupport
