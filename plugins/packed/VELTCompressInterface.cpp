#include "plugins/packed/VELTCompressInterface.h"

#include "plugins/packed/CompressChunk.h"
#include "plugins/packed/CompressHeader.h"

#include "logging/Logger.h"
#include "model/Holter.h"
#include "model/TextFormat.h"
#include "platform/os/PartialFile.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace fs = std::filesystem;

namespace Velt::PluginSystem {

namespace {

constexpr const char* kLogSource = "VeltCompressWriter";

[[noreturn]] void WriteFailure(const std::string& reason) {
    throw std::runtime_error("Unable to write VELT Compress: " + reason);
}

void WriteBytes(CPartialFile& out, const std::vector<std::uint8_t>& bytes) {
    try {
        out.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::runtime_error& e) {
        WriteFailure(e.what());
    }
}

} // namespace

void CVELTCompressInterface::Log(int line, const std::string& message) const {
    if (m_pLogger)
        m_pLogger->Log(Logging::FINER, kLogSource, line, message);
}

void CVELTCompressInterface::Save(CHolter* holter, std::string path) {
    const CHolterECGPtr probe = holter ? holter->GetECG(0u, 100u, false) : nullptr;
    if (!probe || probe->empty())
        throw std::runtime_error("Impossible to read input holter");

    CCompressHeader header;
    if (!header.FillFrom(*holter))
        throw std::runtime_error("Impossible to save output VELT compress holter");

    // The file appears only once it is whole; a killed export leaves a temporary file that the next write into the
    // folder removes.
    std::unique_ptr<CPartialFile> created;
    try {
        created = std::make_unique<CPartialFile>(fs::path(path));
    } catch (const std::runtime_error& e) {
        WriteFailure(e.what());
    }
    CPartialFile& partial = *created;
    Log(54, FormatText("CVELTCompressInterface: saving %s", path.c_str()));
    WriteBytes(partial, header.Serialize());
    Log(64, "CVELTCompressInterface: saved header ");

    const std::uint32_t total = static_cast<std::uint32_t>(header.m_nSamplesPerLead);
    const std::uint32_t step = kChunkSeconds * std::uint32_t(header.m_nSampleRate);
    for (std::uint32_t first = 0; first < total;) {
        const std::uint32_t count = std::min(step, total - first);
        Log(80, FormatText("CVELTCompressInterface: SamplesRead %u, SamplesPerLead %u, SamplesToRead %u", first, total,
                           count));
        const CHolterECGPtr window = holter->GetECG(first, count, false);
        if (!window || window->GetStartSample() != first || window->GetSampleCount() != count)
            WriteFailure(FormatText("the recording gave no window of %u samples at sample %u", count, first));
        for (const CDataChannelPtr& channel : *window)
            if (channel->size() != count)
                WriteFailure(
                    FormatText("the recording gave %zu of %u samples at sample %u", channel->size(), count, first));
        Log(85, "CVELTCompressInterface: retrieved chunck");
        const ByteBuffer bytes = CCompressChunk::Encode(*window, std::size_t(header.m_nLeads));
        Log(92, "CVELTCompressInterface: compressed chunck");
        WriteBytes(partial, bytes);
        Log(97, "CVELTCompressInterface: saved chunck");
        first += count;
    }
    try {
        partial.Commit();
    } catch (const std::runtime_error& e) {
        WriteFailure(e.what());
    }
    Log(102, FormatText("CVELTCompressInterface: saved %s", path.c_str()));
}

} // namespace Velt::PluginSystem
