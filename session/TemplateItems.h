#pragma once
// The session items that carry waveforms: beat templates, and groups of beat families with their families and
// measure entries. Templates and families keep, per lead, a "Lead" label and the 16-bit samples of the averaged beat.

#include "session/SessionItems.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Velt::Session {

// One label of code 24 and one sample list per lead, in the same order; all lists of one item are equally long.
struct LeadBlock {
    std::vector<LabelItem> labels;
    std::vector<std::vector<std::int16_t>> samples;

    void AddLead(const std::string& leadName, const std::vector<std::int16_t>& leadSamples);
    // Refuses, with the item's message, a block whose labels and lists differ in number or whose lists differ in
    // length (the length is stored once, so unequal lists would misalign everything after them).
    void Write(CByteWriter& out, const char* invalidMessage) const;
    void Read(CByteReader& in);
    bool operator==(const LeadBlock&) const = default;
};

struct TemplateItem {
    std::uint16_t code = 100;
    double position = 0.0;
    std::int32_t templateId = 0;
    std::int32_t beatCount = 0;
    std::int16_t resolution = 0;
    std::int32_t samplingRate = 0;
    LeadBlock leads;

    void AddLead(const std::string& leadName, const std::vector<std::int16_t>& samples) {
        leads.AddLead(leadName, samples);
    }
    void Write(CByteWriter& out) const;
    void Read(CByteReader& in);
    bool operator==(const TemplateItem&) const = default;
};

struct FamilyEntryItem {
    LabelItem label;
    std::int16_t code = 0;
    double value = -9.0;
    std::string text;
    std::string unitText; // kept in memory only; the session file does not carry it

    void Write(CByteWriter& out) const;
    void Read(CByteReader& in);
    bool operator==(const FamilyEntryItem&) const = default;
};

struct FamilyItem {
    double binKey = -9.0;
    std::vector<FamilyEntryItem> entries;
    std::vector<FamilyEntryItem> secondEntries; // kept in memory only
    std::int16_t resolution = 0;
    std::int16_t familySize = 0; // from version 1.3
    std::int32_t samplingRate = 0;
    std::int16_t medianValue = -9;
    LeadBlock leads;

    void AddLead(const std::string& leadName, const std::vector<std::int16_t>& samples) {
        leads.AddLead(leadName, samples);
    }
    void Write(CByteWriter& out) const;
    void Read(CByteReader& in);
    bool operator==(const FamilyItem&) const = default;
};

struct BeatsFamilyItem {
    std::uint16_t familyType = 0;
    double binDimension = -9.0;
    double startPeriod = -9.0;
    double endPeriod = -9.0;
    std::string name;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<FamilyItem> families;

    void Write(CByteWriter& out) const;
    void Read(CByteReader& in);
    bool operator==(const BeatsFamilyItem&) const = default;
};

} // namespace Velt::Session
