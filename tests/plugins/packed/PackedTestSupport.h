#pragma once
// Helpers of the compressed-format tests: a temporary folder, a recording held in memory, and files written straight
// from the codec (so reader tests can make good and damaged files without the writer plug-in).

#include "model/Holter.h"
#include "tests/support/TempFolder.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace Velt::PluginSystem::Test {

using TestSupport::CTempFolder;

// A recording whose leads are vectors in memory; every lead must be as long as the recording.
class CMemoryHolter : public CHolter {
public:
    CMemoryHolter(int sampleRate, unsigned short resolution, std::vector<std::string> labels,
                  std::vector<std::vector<std::int16_t>> leads, const boost::posix_time::ptime& start);

    CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override;

    std::vector<std::string> m_LabelTexts;
    std::vector<std::vector<std::int16_t>> m_Leads;
    // GetChunck raises once a window starts at or past this sample.
    unsigned m_nFailFrom = ~0u;
};

// The start time every test recording uses: 15 January 2024, 08:15:30.250.
boost::posix_time::ptime TestStart();

// Writes a compressed file of the given labels and leads straight from the codec (header values as given), with
// the text properties given (none by default).
void WriteCompressedFile(const std::string& path, int sampleRate, int resolution,
                         const std::vector<std::string>& labels, const std::vector<std::vector<std::int16_t>>& leads,
                         const std::vector<std::pair<std::int16_t, std::string>>& properties = {});

std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The samples of one lead of a window.
std::vector<std::int16_t> Samples(const CHolterECG& window, unsigned channel);

} // namespace Velt::PluginSystem::Test
