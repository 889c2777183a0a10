#pragma once
// The fixed vocabulary of session files: the version texts that open a file, the section ids, the label codes and
// the codes of beat, rhythm and noise items, and the format version in force while a file is read.

#include <map>
#include <optional>
#include <string>

namespace Velt::Session {

const std::map<std::string, float>& FormatVersionTable();
const std::map<int, std::string>& SectionNameTable();
const std::map<int, std::string>& LabelNameTable();
const std::map<int, std::string>& BeatCodeTable();
const std::map<int, std::string>& RhythmNameTable();
const std::map<int, std::string>& NoiseNameTable();

// The value of an exact 8-byte version text, or nothing.
std::optional<float> LookUpFormatVersion(const std::string& text);

// The version of the file being read (or last read); "OVRA 1.3" until a file is read. One session is read at a time.
float& CurrentFormatVersion();

inline constexpr const char* kWrittenVersionText = "OVRA 1.3";
inline constexpr float kVersion11 = 1.1f;
inline constexpr float kVersion12 = 1.2f;
inline constexpr float kVersion13 = 1.3f;

// Section ids.
enum SectionId : short {
    kSectionUndef = 10,
    kSectionBeats = 11,
    kSectionRhythms = 12,
    kSectionNoise = 13,
    kSectionTemplates = 14,
    kSectionBeatsInNoise = 15,
    kSectionRecordInfo = 16,
    kSectionTimePoints = 17,
    kSectionProtocolEvents = 18,
    kSectionDemographics = 19,
    kSectionFamilies = 20,
    kSectionEventStrips = 21,
    kSectionRR = 22,
    kSectionAlarms = 23,
    kSectionHREvents = 24,
    kSectionAlarms2 = 25,
};

// Label codes.
enum LabelCode : short {
    kLabelUndef = 20,
    kLabelTemplateId = 21,
    kLabelRR = 22,
    kLabelRRp = 23,
    kLabelLead = 24,
    kLabelSamplingRate = 25,
    kLabelResolution = 26,
    kLabelDateTime = 27,
    kLabelSamplesPerLead = 28,
    kLabelLeads = 29,
    kLabelPatientId = 30,
    kLabelSoftwareName = 31,
    kLabelSoftwareManufacturer = 32,
    kLabelSoftwareConfiguration = 33,
    kLabelDemographics = 34,
    kLabelHR = 35,
};

} // namespace Velt::Session
