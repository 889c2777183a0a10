#pragma once
// Byte layout of an ISHNE 1.0 Holter file as the suite reads it, and the header checksum. Every offset is a file
// offset (from the first byte of the file); all integers are little-endian.
//
//   0    8 bytes  magic "ISHNE1.0" (no terminator)
//   8    uint16   header checksum: CRC-16/CCITT-FALSE over bytes 10 .. 522 + variable block size (exclusive)
//   10   512      header block
//   522  var      variable-length block (may be empty; may hold "ASVB2.0" + a 128-byte extension)
//   522 + var     samples: int16, interleaved sample by sample (all leads of sample 0, then of sample 1, ...)

#include <cstddef>
#include <cstdint>
#include <span>

namespace Velt::TestSupport::Ishne {

inline constexpr char kMagic[] = "ISHNE1.0"; // 8 bytes in the file, without the terminator
inline constexpr std::size_t kMagicSize = 8;
inline constexpr std::size_t kChecksumOffset = 8;
inline constexpr std::size_t kHeaderOffset = 10;
inline constexpr std::size_t kHeaderSize = 512;
inline constexpr std::size_t kVariableBlockOffset = kHeaderOffset + kHeaderSize; // 522
inline constexpr int kMaxLeads = 12;
inline constexpr std::int16_t kAbsent = -9; // unknown date field, unused lead slot
inline constexpr std::int16_t kInvalidSample = -32768;

// Header fields by file offset.
inline constexpr std::size_t kVariableBlockSize = 10;        // int32
inline constexpr std::size_t kSamplesBlockSize = 14;         // int32: samples over all leads (per lead in some tools)
inline constexpr std::size_t kVariableBlockOffsetField = 18; // int32
inline constexpr std::size_t kSamplesBlockOffset = 22;       // int32
inline constexpr std::size_t kFileVersion = 26;              // int16
inline constexpr std::size_t kFirstName = 28;                // 40 bytes
inline constexpr std::size_t kLastName = 68;                 // 40 bytes
inline constexpr std::size_t kSubjectId = 108;               // 20 bytes
inline constexpr std::size_t kSex = 128;                     // int16: 0 unknown, 1 male, 2 female
inline constexpr std::size_t kRace = 130;                    // int16
inline constexpr std::size_t kBirthDate = 132;               // 3 x int16: day, month, year
inline constexpr std::size_t kRecordDate = 138;              // 3 x int16: day, month, year
inline constexpr std::size_t kFileDate = 144;                // 3 x int16: day, month, year
inline constexpr std::size_t kStartTime = 150;               // 3 x int16: hour, minute, second
inline constexpr std::size_t kLeads = 156;                   // int16
inline constexpr std::size_t kLeadSpecification = 158;       // 12 x int16 lead codes, -9 = no lead
inline constexpr std::size_t kLeadQuality = 182;             // 12 x int16
inline constexpr std::size_t kLeadResolution = 206;          // 12 x int16, nanovolts per count
inline constexpr std::size_t kPacemaker = 230;               // int16
inline constexpr std::size_t kRecorder = 232;                // 40 bytes
inline constexpr std::size_t kSamplingRate = 272;            // int16, samples per second
inline constexpr std::size_t kProprietary = 274;             // 80 bytes
inline constexpr std::size_t kCopyright = 354;               // 80 bytes
inline constexpr std::size_t kReserved = 434;                // 88 bytes

inline constexpr std::size_t kFirstNameSize = 40;
inline constexpr std::size_t kLastNameSize = 40;
inline constexpr std::size_t kSubjectIdSize = 20;
inline constexpr std::size_t kRecorderSize = 40;
inline constexpr std::size_t kProprietarySize = 80;
inline constexpr std::size_t kCopyrightSize = 80;
inline constexpr std::size_t kReservedSize = 88;

// The maker's extension inside the variable-length block: 7 bytes "ASVB2.0", then 128 bytes (8 kept bytes and three
// 40-byte texts: visit, site and protocol identifiers).
inline constexpr char kExtensionMagic[] = "ASVB2.0";
inline constexpr std::size_t kExtensionMagicSize = 7;
inline constexpr std::size_t kExtensionSize = 128;
inline constexpr std::size_t kExtensionTextSize = 40;
inline constexpr std::size_t kExtensionVisit = 8; // offsets inside the 128-byte extension
inline constexpr std::size_t kExtensionSite = 48;
inline constexpr std::size_t kExtensionProtocol = 88;

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial 0xFFFF, most significant bit first, no reflection, no final XOR.
// `crc` continues an earlier computation, so a header can be summed in pieces.
std::uint16_t Crc16CcittFalse(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0xFFFF);

} // namespace Velt::TestSupport::Ishne
