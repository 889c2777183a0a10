#pragma once
// Recordings for the analysis tests: a signal-less recording whose beats and RR values come from a table of beat
// letters, and a recording that reads the synthetic Holter generator's signal.

#include "model/Holter.h"
#include "tests/support/SyntheticHolter.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velt::Testing {

class CAnalysisTestRecording : public CHolter {
public:
    explicit CAnalysisTestRecording(unsigned rate, int samples = 0, int leads = 1) : CHolter("TEST", "") {
        SetSampleRate(rate);
        SetResolution(5);
        SetNumberOfLeads(leads);
        SetSamplesPerLead(samples);
        const auto start = boost::posix_time::time_from_string("2024-01-15 10:00:00");
        SetStartTime(start);
        SetEndTime(start + boost::posix_time::seconds(samples / int(rate)));
    }
    CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override {
        return CreateChunk(startSample, sampleCount);
    }
};

// A recording whose signal is the synthetic generator's; its beats are not annotated.
class CSyntheticRecording : public CHolter {
public:
    explicit CSyntheticRecording(const TestSupport::SSyntheticHolterOptions& options)
        : CHolter("SYNTHETIC", ""), m_Generator(options) {
        SetSampleRate(unsigned(options.samplingRate));
        SetResolution(5);
        SetNumberOfLeads(options.leads);
        SetSamplesPerLead(int(m_Generator.SamplesPerLead()));
    }
    CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override {
        CHolterECGPtr chunk = CreateChunk(startSample, sampleCount);
        const int leads = GetNumberOfLeads();
        std::vector<std::int16_t> samples(std::size_t(sampleCount) * std::size_t(leads));
        m_Generator.Render(startSample, sampleCount, samples);
        for (int lead = 0; lead < leads; ++lead) {
            auto* channel = chunk->AddChannel(LeadSpecification::LEAD_SPECIFICATION(LeadSpecification::LEAD_I + lead),
                                              GetResolution(), int(GetSampleRate()), sampleCount);
            for (unsigned i = 0; i < sampleCount; ++i)
                channel->push_back(samples[std::size_t(i) * std::size_t(leads) + std::size_t(lead)]);
        }
        return chunk;
    }
    const TestSupport::CSyntheticHolter& Generator() const { return m_Generator; }

private:
    TestSupport::CSyntheticHolter m_Generator;
};

} // namespace Velt::Testing
