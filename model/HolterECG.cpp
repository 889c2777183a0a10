#include "model/HolterECG.h"

namespace Velt {

CHolterECG::CHolterECG(std::uint32_t startSample, std::uint32_t endSample,
                       const boost::posix_time::time_period& chunkPeriod,
                       const boost::posix_time::time_period& recordingPeriod)
    : m_nStartSample(startSample), m_nEndSample(endSample), m_ChunkPeriod(chunkPeriod),
      m_RecordingPeriod(recordingPeriod) {}

void CHolterECG::FillOwnSeries(Aecg::CSeries& series) const {
    AecgLink::SetSeriesEffectiveTime(&series, m_ChunkPeriod.begin(), m_ChunkPeriod.end());
}

} // namespace Velt
