#pragma once
// CIshneWriter streams a valid ISHNE 1.0 file to disk: the header first, then the samples in as many pieces as the
// caller likes (each a whole number of interleaved sample frames), then Close() puts the sample count into the header,
// computes the header checksum and rewrites the header. Recordings of days are written without holding them whole.

#include "tests/support/IshneBytes.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

namespace Velt::TestSupport {

class CIshneWriter {
public:
    // Creates or replaces the file. Throws std::invalid_argument for a header that no reader accepts (leads outside
    // 1 to 12, sampling rate or resolution outside 1 to 32767) and std::runtime_error when the file cannot be made.
    CIshneWriter(const std::filesystem::path& path, const SIshneHeader& header);
    // Closes the file when Close() was not called; errors are swallowed there, so call Close() to see them.
    ~CIshneWriter();
    CIshneWriter(const CIshneWriter&) = delete;
    CIshneWriter& operator=(const CIshneWriter&) = delete;

    // Appends samples, interleaved over the header's leads. Throws std::invalid_argument when the count is not a
    // whole number of frames, std::length_error when the total would not fit the 32-bit count field.
    void WriteSamples(std::span<const std::int16_t> interleaved);
    // Completes the header (sample count, checksum) and closes the file; throws std::runtime_error on a write error.
    void Close();

    std::int64_t SamplesPerLead() const { return m_iSamples / m_iLeads; }
    // The header as written by Close().
    const CIshneBytes& Header() const { return m_Header; }

private:
    std::filesystem::path m_Path;
    std::ofstream m_File;
    CIshneBytes m_Header;
    bool m_bPerLead = false;
    int m_iLeads = 1;
    std::int64_t m_iSamples = 0; // over all leads
    std::vector<char> m_Buffer;
    bool m_bClosed = false;
};

} // namespace Velt::TestSupport
