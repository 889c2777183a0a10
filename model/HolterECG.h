#pragma once
// One chunk of a recording: the channels of a sample window, copies of the recording's annotations that fall in it
// (with positions counted from the chunk's first sample), and where the window lies in the recording.

#include "model/ECG.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace Velt {

class CHolterECG : public CECG {
public:
    using SourceAnnotations = std::vector<CECGAnnotationSet::iterator>;

    // The series' effective time is the chunk period (set when the series is made, on first use).
    CHolterECG(std::uint32_t startSample, std::uint32_t endSample, const boost::posix_time::time_period& chunkPeriod,
               const boost::posix_time::time_period& recordingPeriod);
    ~CHolterECG() override = default;

    std::uint32_t GetStartSample() const { return m_nStartSample; }
    // One past the last sample of the window.
    std::uint32_t GetEndSample() const { return m_nEndSample; }
    std::uint32_t GetSampleCount() const { return m_nEndSample - m_nStartSample; }
    const boost::posix_time::time_period& GetChunkPeriod() const { return m_ChunkPeriod; }
    const boost::posix_time::time_period& GetRecordingPeriod() const { return m_RecordingPeriod; }
    // Positions, in the recording's annotation set, of the top-level annotations copied into the chunk; valid while
    // the recording's set is not changed.
    SourceAnnotations& GetSourceAnnotations() { return m_SourceAnnotations; }
    const SourceAnnotations& GetSourceAnnotations() const { return m_SourceAnnotations; }

protected:
    void FillOwnSeries(Aecg::CSeries& series) const override;
    bool FillsOwnSeries() const override { return true; }

private:
    std::uint32_t m_nStartSample;
    std::uint32_t m_nEndSample;
    boost::posix_time::time_period m_ChunkPeriod;
    boost::posix_time::time_period m_RecordingPeriod;
    SourceAnnotations m_SourceAnnotations;
};

using CHolterECGPtr = std::shared_ptr<CHolterECG>;

} // namespace Velt
