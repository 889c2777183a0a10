#pragma once
// A small in-memory recording for the model's tests and benchmarks: every sample is a known function of its lead
// and index, so a window's samples can be checked without storing a signal.

#include "model/Holter.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cstdint>

namespace Velt::Testing {

inline std::int16_t ExpectedSample(int lead, std::uint32_t index) {
    return static_cast<std::int16_t>((index * 7 + lead * 1000) % 30000 - 15000);
}

class CTestRecording : public CHolter {
public:
    CTestRecording(unsigned rate, int samples, int leads = 2,
                   boost::posix_time::ptime start = boost::posix_time::time_from_string("2024-01-15 10:00:00"))
        : CHolter("TEST", "") {
        SetSampleRate(rate);
        SetResolution(200);
        SetNumberOfLeads(leads);
        SetSamplesPerLead(samples);
        SetStartTime(start);
        SetEndTime(start + boost::posix_time::milliseconds(std::int64_t(samples) * 1000 / rate));
    }

    CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override {
        ++m_nReads;
        CHolterECGPtr chunk = CreateChunk(startSample, sampleCount);
        for (int lead = 0; lead < GetNumberOfLeads(); ++lead) {
            auto* channel = chunk->AddChannel(LeadSpecification::LEAD_SPECIFICATION(LeadSpecification::LEAD_I + lead),
                                              GetResolution(), int(GetSampleRate()), sampleCount);
            for (unsigned i = 0; i < sampleCount; ++i)
                channel->push_back(ExpectedSample(lead, startSample + i));
        }
        return chunk;
    }

    int m_nReads = 0;
};

} // namespace Velt::Testing
