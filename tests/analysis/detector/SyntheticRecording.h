#pragma once
// A synthetic recording from the test generator, read through the recording model as a format reader would.

#include "model/Holter.h"

#include "tests/support/SyntheticHolter.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <vector>

namespace Velt::TestSupport {

class CSyntheticRecording : public CHolter {
public:
    explicit CSyntheticRecording(const SSyntheticHolterOptions& options, unsigned short resolution = 200)
        : CHolter("SYNTHETIC", ""), m_Gen(options) {
        const SHolterTruth& truth = m_Gen.Truth();
        SetSampleRate(unsigned(truth.samplingRate));
        // Counts per millivolt of the generator's resolution.
        SetResolution(resolution);
        SetNumberOfLeads(truth.leads);
        SetSamplesPerLead(int(truth.samplesPerLead));
        const auto start = boost::posix_time::ptime(
            boost::gregorian::date(truth.start.year, truth.start.month, truth.start.day),
            boost::posix_time::time_duration(truth.start.hour, truth.start.minute, truth.start.second));
        SetStartTime(start);
        SetEndTime(start + boost::posix_time::milliseconds(truth.samplesPerLead * 1000 / truth.samplingRate));
    }

    CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override {
        CHolterECGPtr chunk = CreateChunk(startSample, sampleCount);
        const int leads = m_Gen.Leads();
        m_Interleaved.resize(std::size_t(sampleCount) * std::size_t(leads));
        m_Gen.Render(startSample, sampleCount, m_Interleaved);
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

private:
    CSyntheticHolter m_Gen;
    std::vector<std::int16_t> m_Interleaved;
};

} // namespace Velt::TestSupport
