#include "plugins/packed/VELTCompressInterface.h"

#include "plugins/packed/CompressChunk.h"
#include "plugins/packed/CompressHeader.h"

#include "logging/Logger.h"
#include "model/Holter.h"
#include "model/TextFormat.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace Velt::PluginSystem {

namespace {

constexpr const char* kLogSource = "VeltCompressWriter";

[[noreturn]] void WriteFailure(const std::string& reason) {
    throw std::runtime_error("Unable to write VELT Compress: " + reason);
}

// A temporary file beside the destination that is removed unless it was moved over the destination.
class CPartialFile {
public:
    explicit CPartialFile(const fs::path& destination)
        : m_Destination(destination), m_Path(destination.string() + ".part" + std::to_string(::getpid())) {}
    ~CPartialFile() {
        if (!m_bCommitted) {
            std::error_code ec;
            fs::remove(m_Path, ec);
        }
    }
    CPartialFile(const CPartialFile&) = delete;
    CPartialFile& operator=(const CPartialFile&) = delete;

    const fs::path& Path() const { return m_Path; }
    void Commit() {
        std::error_code ec;
        fs::rename(m_Path, m_Destination, ec);
        if (ec)
            WriteFailure("cannot replace " + m_Destination.string() + " (" + ec.message() + ")");
        m_bCommitted = true;
    }

private:
    fs::path m_Destination;
    fs::path m_Path;
    bool m_bCommitted = false;
};

void WriteBytes(std::ofstream& out, const std::vector<std::uint8_t>& bytes, const fs::path& path) {
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        WriteFailure("writing " + path.string() + " failed");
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

    CPartialFile partial{fs::path(path)};
    std::ofstream out(partial.Path(), std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out)
        WriteFailure("cannot create " + partial.Path().string());
    Log(54, FormatText("CVELTCompressInterface: saving %s", path.c_str()));
    WriteBytes(out, header.Serialize(), partial.Path());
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
        WriteBytes(out, bytes, partial.Path());
        Log(97, "CVELTCompressInterface: saved chunck");
        first += count;
    }
    out.close();
    if (!out)
        WriteFailure("closing " + partial.Path().string() + " failed");
    partial.Commit();
    Log(102, FormatText("CVELTCompressInterface: saved %s", path.c_str()));
}

} // namespace Velt::PluginSystem
