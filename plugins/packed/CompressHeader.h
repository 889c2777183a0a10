#pragma once
// The header block of a compressed recording file ("VELT_CMPRS", extension QZecg): a 36-byte fixed part, one 32-byte
// label per lead, and a block of text properties. Everything is little-endian.
//
//     offset  0  "VELT_CMPRS"           offset 22  year, month, day, hour, minute, second, millisecond (int16)
//     offset 10  version (int16, 1)     then       lead count x 32-byte labels (NUL-padded, no terminator at 32)
//     offset 12  sampling rate (int16)  then       property bytes (uint32), property count (uint16), and the items
//     offset 14  lead count (int16)                (int16 id, uint16 length, that many bytes of text)
//     offset 16  resolution (int16, counts per millivolt)
//     offset 18  samples per lead (int32)

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace Velt {
class CHolter;
}

namespace Velt::PluginSystem {

inline constexpr const char* kCompressMagic = "VELT_CMPRS";
inline constexpr std::size_t kCompressMagicSize = 10;
inline constexpr std::size_t kCompressFixedHeaderSize = 36;
inline constexpr std::size_t kCompressLabelSize = 32;

// The four property ids the writer stores, all from the recording's aECG document.
enum ECompressProperty : std::int16_t {
    CP_SUBJECT_ID = 1,
    CP_SUBJECT_FULL_NAME = 2,
    CP_SERIES_DEVICE = 3,
    CP_TIMEPOINT_EVENT_CODE = 4,
};

struct CCompressItem {
    std::int16_t m_Id = 0;
    std::string m_Text;
};

class CCompressHeader {
public:
    using Label = std::array<char, kCompressLabelSize>;

    CCompressHeader() { Reset(); }

    // Magic "VELT_CMPRS", version 1, every number 0, no labels, no properties.
    void Reset();

    // Resets the record and reads a header block. False for a wrong magic, a version other than 0 or 1, or a stream
    // that ends inside the block. Never throws.
    bool Read(std::istream& in);
    // Read, then refuse values no recording can have: a sampling rate below 1, a negative lead count or length, a
    // resolution below 1 for a recording with leads, and labels or properties that reach past fileSize. Raises
    // "Invalid header" for a block that Read refuses, and "Invalid header: <reason>" for the rest.
    void ReadChecked(std::istream& in, std::uint64_t fileSize);

    // What in a block that ReadChecked took lies outside what the format allows yet leaves the recording readable
    // (a lead label with bytes after its end, a text with bytes no text has), one phrase per fault; empty for a
    // sound block.
    std::vector<std::string> Damage() const;

    // The header block's bytes. Lengths of property texts are cut to 16 bits, the text with them.
    std::vector<std::uint8_t> Serialize() const;
    // Fills the record from a recording for the writer: its numbers, start time, one label per channel of the
    // probe chunk (whose channel count becomes the lead count, so that labels and chunks agree), and the four
    // properties. False when the probe has no channel, the start time is unknown, or a number does not fit its
    // field.
    bool FillFrom(CHolter& recording);

    // The label of a lead up to its first NUL; empty past the labels.
    std::string GetLabel(std::size_t lead) const;
    // The text of the first property with that id; empty when there is none.
    std::string GetProperty(std::int16_t id) const;
    void AddProperty(std::int16_t id, const std::string& text) { m_Properties.push_back({id, text}); }
    void AddLabel(const std::string& text);
    // The header block's size in bytes.
    std::size_t GetSize() const;

    std::array<char, kCompressMagicSize> m_Magic{};
    std::int16_t m_nVersion = 1;
    std::int16_t m_nSampleRate = 0;
    std::int16_t m_nLeads = 0;
    std::int16_t m_nResolution = 0;
    std::int32_t m_nSamplesPerLead = 0;
    std::int16_t m_nYear = 0, m_nMonth = 0, m_nDay = 0, m_nHour = 0, m_nMinute = 0, m_nSecond = 0, m_nMillisecond = 0;
    std::vector<Label> m_Labels;
    std::vector<CCompressItem> m_Properties;
    // Where the property block said its item bytes end, as read; for the checks of ReadChecked.
    std::uint32_t m_nPropertyBytes = 0;
};

} // namespace Velt::PluginSystem
