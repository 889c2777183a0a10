#pragma once
// The writer of compressed recordings that the PackedWriter plug-in registers under the name "VELT Compress": any
// open recording, whatever its format, is written as a header block and ten-minute chunks pulled from the
// recording one at a time, so memory stays bounded by one chunk.

#include "plugins/kernel/HolterOutPutInterface.h"

#include <string>

namespace Velt::Logging {
class CLogger;
}

namespace Velt::PluginSystem {

inline constexpr const char* kCompressWriterName = "VELT Compress";

class CVELTCompressInterface : public CHolterOutPutInterface {
public:
    CVELTCompressInterface() : CHolterOutPutInterface(kCompressWriterName, "QZecg") {}
    ~CVELTCompressInterface() = default;

    // Writes the recording's own samples (display modifiers are not applied) into a temporary file beside the
    // destination and moves it over the destination only once it is complete, so an older file survives any
    // failure. Raises "Impossible to read input holter" for a recording without channels, "Impossible to save
    // output VELT compress holter" for one whose numbers or start time the format cannot hold, and "Unable to write
    // VELT Compress: <reason>" when the recording gives fewer samples than it claims or the file cannot be written.
    void Save(CHolter* holter, std::string path) override;

    // Progress goes to this logger at level FINER; none: no progress records.
    void SetLogger(Logging::CLogger* logger) { m_pLogger = logger; }

private:
    void Log(int line, const std::string& message) const;

    Logging::CLogger* m_pLogger = nullptr;
};

} // namespace Velt::PluginSystem
