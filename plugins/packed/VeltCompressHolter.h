#pragma once
// A recording opened from a compressed file. Opening reads the header block, checks it, and indexes the chunks by
// reading their 20-byte headers only; the signal stays on disk. Each request for a window reopens the file, decodes
// the chunks that overlap the window (keeping them until a later request no longer needs them) and copies their
// samples out. The parameter file and the alarm lists beside the reader plug-in and the recording are applied when
// the recording is opened.

#include "plugins/packed/AlarmList.h"
#include "plugins/packed/CompressChunk.h"
#include "plugins/packed/CompressHeader.h"

#include "model/Holter.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Velt::PluginSystem {

inline constexpr const char* kCompressFormatName = "VeltCompress";
inline constexpr const char* kCompressFileExtension = "QZecg";

class CVeltCompressHolter : public CHolter {
public:
    // pluginPath: the reader plug-in's own file, beside which its parameter file ("PackedReader.ini") and the alarm
    // settings ("AlarmsMapping.ini") lie; empty to use neither. Raises "Invalid file handle" when the file cannot
    // be opened, "Invalid header" for a file of another format or version, "Invalid header: <reason>" for header
    // values no recording can have, and "Invalid chunk at offset <n>: <reason>" for a damaged or cut signal: every
    // chunk must start a zlib stream, and the first one must decode.
    CVeltCompressHolter(const std::string& path, const std::string& pluginPath);
    ~CVeltCompressHolter() override = default;

    // The window with one channel per lead that has a label. Raises "Invalid file handle" when the file cannot be
    // reopened and "Impossible decode input data: <samples, file and chunk>: <reason>" for a chunk that cannot be
    // decoded. Samples the file does not hold (a length raised by the parameter file) come back invalid.
    CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override;
    // Fills the window's channels from the chunks that overlap it; false when the file cannot be opened.
    virtual bool ReadData(CHolterECG& window);

    // Adds the alarms of one list beside the recording to the annotation set; false when the list is missing,
    // unreadable or holds only its header line. Lines that cannot be read are left out.
    bool LoadAlarmFile(CECGAnnotationSet& target, const std::string& fileName, const std::string& settingsPath);

    const CCompressHeader& GetHeader() const { return m_Header; }
    const std::map<std::uint64_t, CCompressChunk>& GetChunkIndex() const { return m_Index; }
    // Kept for the parameter file's sake; this format stores true sample values, so it is never added.
    int GetBaselineOffset() const { return m_nBaselineOffset; }

private:
    void BuildChunkIndex(std::istream& in, std::uint64_t fileSize);
    // The same with the label mapping already taken from the settings file.
    bool LoadAlarmFile(CECGAnnotationSet& target, const std::string& fileName, const AlarmMapping& mapping);

    CCompressHeader m_Header;
    std::map<std::uint64_t, CCompressChunk> m_Index;
    int m_nBaselineOffset = 0;
    // For the window being read: the file lead of each channel.
    std::vector<std::size_t> m_LeadOfChannel;
};

} // namespace Velt::PluginSystem
