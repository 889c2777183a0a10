#include "PackedTestSupport.h"

#include "plugins/packed/CompressChunk.h"
#include "plugins/packed/CompressHeader.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace Velt::PluginSystem::Test {

namespace fs = std::filesystem;
namespace pt = boost::posix_time;

CMemoryHolter::CMemoryHolter(int sampleRate, unsigned short resolution, std::vector<std::string> labels,
                             std::vector<std::vector<std::int16_t>> leads, const pt::ptime& start)
    : CHolter("Memory", ""), m_LabelTexts(std::move(labels)), m_Leads(std::move(leads)) {
    SetSampleRate(unsigned(sampleRate));
    SetResolution(resolution);
    SetNumberOfLeads(int(m_Leads.size()));
    SetSamplesPerLead(m_Leads.empty() ? 0 : int(m_Leads.front().size()));
    SetStartTime(start);
    SetEndTime(start + pt::milliseconds(std::int64_t(m_nSamplesPerLead) * 1000 / sampleRate));
}

CHolterECGPtr CMemoryHolter::GetChunck(unsigned startSample, unsigned sampleCount) {
    if (startSample >= m_nFailFrom)
        throw std::runtime_error("source unreadable");
    CHolterECGPtr window = CreateChunk(startSample, sampleCount);
    for (std::size_t i = 0; i < m_Leads.size(); ++i) {
        auto* channel =
            window->AddChannel(MakeLeadIDFromLabel(m_LabelTexts[i]), GetResolution(), int(m_nSampleRate), sampleCount);
        channel->assign(m_Leads[i].begin() + startSample, m_Leads[i].begin() + startSample + sampleCount);
    }
    return window;
}

pt::ptime TestStart() {
    return pt::ptime(boost::gregorian::date(2024, 1, 15), pt::time_duration(8, 15, 30) + pt::milliseconds(250));
}

void WriteCompressedFile(const std::string& path, int sampleRate, int resolution,
                         const std::vector<std::string>& labels, const std::vector<std::vector<std::int16_t>>& leads,
                         const std::vector<std::pair<std::int16_t, std::string>>& properties) {
    CCompressHeader header;
    header.m_nSampleRate = std::int16_t(sampleRate);
    header.m_nResolution = std::int16_t(resolution);
    header.m_nLeads = std::int16_t(labels.size());
    header.m_nSamplesPerLead = leads.empty() ? 0 : std::int32_t(leads.front().size());
    header.m_nYear = 2024;
    header.m_nMonth = 1;
    header.m_nDay = 15;
    header.m_nHour = 8;
    for (const std::string& label : labels)
        header.AddLabel(label);
    for (const auto& [id, text] : properties)
        header.AddProperty(id, text);
    std::vector<std::uint8_t> bytes = header.Serialize();
    const std::size_t total = leads.empty() ? 0 : leads.front().size();
    const std::size_t step = std::size_t(kChunkSeconds) * std::size_t(sampleRate);
    for (std::size_t first = 0; first < total; first += step) {
        const std::size_t n = std::min(step, total - first);
        std::vector<std::vector<std::int16_t>> part;
        std::vector<const std::vector<std::int16_t>*> pointers;
        for (const auto& lead : leads)
            part.emplace_back(lead.begin() + first, lead.begin() + first + n);
        for (const auto& lead : part)
            pointers.push_back(&lead);
        const ByteBuffer raw = CodeSamples(pointers, n);
        const ByteBuffer compressed = ZlibCompress(raw, 9);
        bytes.insert(bytes.end(), kChunkTag, kChunkTag + 4);
        for (std::uint32_t value :
             {std::uint32_t(first), std::uint32_t(n), std::uint32_t(compressed.size()), std::uint32_t(raw.size())})
            for (int b = 0; b < 4; ++b)
                bytes.push_back(std::uint8_t(value >> (8 * b)));
        bytes.insert(bytes.end(), compressed.begin(), compressed.end());
    }
    WriteBytes(path, bytes);
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<std::int16_t> Samples(const CHolterECG& window, unsigned channel) {
    const auto& lead = *window.GetLead(channel);
    return std::vector<std::int16_t>(lead.begin(), lead.end());
}

} // namespace Velt::PluginSystem::Test
