/*
 * Streams samples to disk behind a provisional header and completes that header at the end. The
 * constructor checks the ranges, opens the file and writes prefix and variable block, so that
 * samples land right behind them. WriteSamples appends and keeps the running total, which Close
 * turns into the count field before it writes the prefix over the first one.
 */
#include "tests/support/IshneWriter.h"

#include <stdexcept>
#include <string>

namespace Velt::TestSupport {

CIshneWriter::CIshneWriter(const std::filesystem::path& path, const SIshneHeader& header)
    : m_Path(path), m_Header(header), m_bPerLead(header.sampleCountPerLead), m_iLeads(header.leads) {
    if (header.leads < 1 || header.leads > Ishne::kMaxLeads) {
        throw std::invalid_argument("ISHNE lead count must be 1 to 12, not " + std::to_string(header.leads));
    }
    if (header.samplingRate < 1 || header.samplingRate > INT16_MAX) {
        throw std::invalid_argument("ISHNE sampling rate must be 1 to 32767 Hz, not " +
                                    std::to_string(header.samplingRate));
    }
    if (header.resolutionNanovolts < 1 || header.resolutionNanovolts > INT16_MAX) {
        throw std::invalid_argument("ISHNE resolution must be 1 to 32767 nV per count, not " +
                                    std::to_string(header.resolutionNanovolts));
    }
    m_File.open(path, std::ios::binary | std::ios::trunc);
    if (!m_File) {
        throw std::runtime_error("Cannot create the ISHNE file " + path.string());
    }
    // Count and checksum are not final here. These bytes hold the place for Close(), which relies
    // on the prefix keeping its length.
    const auto prefix = m_Header.Prefix();
    m_File.write(reinterpret_cast<const char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
    const auto& variable = m_Header.VariableBlock();
    m_File.write(reinterpret_cast<const char*>(variable.data()), static_cast<std::streamsize>(variable.size()));
}

CIshneWriter::~CIshneWriter() {
    if (!m_bClosed) {
        try {
            Close();
        } catch (...) {
            // A destructor cannot report; callers that care call Close() themselves.
        }
    }
}

void CIshneWriter::WriteSamples(std::span<const std::int16_t> interleaved) {
    if (m_bClosed) {
        throw std::logic_error("CIshneWriter: samples written after Close()");
    }
    if (interleaved.size() % static_cast<std::size_t>(m_iLeads) != 0) {
        throw std::invalid_argument("CIshneWriter: " + std::to_string(interleaved.size()) +
                                    " samples are not whole frames of " + std::to_string(m_iLeads) + " leads");
    }
    // Checked before anything is written, so a refused block leaves file and total as they were.
    // For 3000 samples over 3 leads the field is 1000 per lead or 3000 in total.
    const std::int64_t total = m_iSamples + static_cast<std::int64_t>(interleaved.size());
    const std::int64_t field = m_bPerLead ? total / m_iLeads : total;
    if (field > INT32_MAX) {
        throw std::length_error("The recording is too long for an ISHNE file: its sample count does not fit 32 bits");
    }
    // Splitting the values by hand gives little-endian bytes on any host: -2 is 0xFFFE and goes
    // out as FE FF.
    m_Buffer.resize(interleaved.size() * 2);
    for (std::size_t i = 0; i < interleaved.size(); ++i) {
        const auto v = static_cast<std::uint16_t>(interleaved[i]);
        m_Buffer[2 * i] = static_cast<char>(v & 0xFF);
        m_Buffer[2 * i + 1] = static_cast<char>(v >> 8);
    }
    m_File.write(m_Buffer.data(), static_cast<std::streamsize>(m_Buffer.size()));
    if (!m_File) {
        throw std::runtime_error("Cannot write samples to the ISHNE file " + m_Path.string());
    }
    m_iSamples = total;
}

void CIshneWriter::Close() {
    if (m_bClosed) {
        return;
    }
    // Set before the work, so that the destructor does not repeat a Close() that threw.
    m_bClosed = true;
    const std::int64_t field = m_bPerLead ? m_iSamples / m_iLeads : m_iSamples;
    // The checksum covers the count field, so the count has to be set first.
    m_Header.SetSamplesBlockSize(static_cast<std::int32_t>(field)).UpdateChecksum();
    m_File.seekp(0);
    const auto prefix = m_Header.Prefix();
    m_File.write(reinterpret_cast<const char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
    m_File.close();
    // Closing flushes the stream, so errors in data still buffered show up here too.
    if (!m_File) {
        throw std::runtime_error("Cannot complete the ISHNE file " + m_Path.string());
    }
}

} // namespace Velt::TestSupport
