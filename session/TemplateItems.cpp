#include "session/TemplateItems.h"

#include <stdexcept>

namespace Velt::Session {

void LeadBlock::AddLead(const std::string& leadName, const std::vector<std::int16_t>& leadSamples) {
    LabelItem label;
    label.code = kLabelLead;
    label.Set(leadName, std::string());
    labels.push_back(std::move(label));
    samples.push_back(leadSamples);
}

void LeadBlock::Write(CByteWriter& out, const char* invalidMessage) const {
    if (labels.size() != samples.size() || labels.size() > 0xFFFF)
        throw std::runtime_error(invalidMessage);
    const std::size_t count = samples.empty() ? 0 : samples.front().size();
    if (count > 0xFFFF)
        throw std::runtime_error(std::string(invalidMessage) + ": more than 65535 samples per lead");
    for (const auto& lead : samples)
        if (lead.size() != count)
            throw std::runtime_error(std::string(invalidMessage) + ": leads of different length");
    out.PutU16(static_cast<std::uint16_t>(labels.size()));
    for (const LabelItem& label : labels)
        label.Write(out);
    out.PutU16(static_cast<std::uint16_t>(count));
    for (const auto& lead : samples)
        for (std::int16_t sample : lead)
            out.PutI16(sample);
}

void LeadBlock::Read(CByteReader& in) {
    const std::uint16_t leadCount = in.GetU16();
    in.Need(std::size_t(leadCount) * 4);
    labels.resize(leadCount);
    for (LabelItem& label : labels)
        label.Read(in);
    const std::uint16_t count = in.GetU16();
    in.Need(std::size_t(leadCount) * count * 2);
    samples.assign(leadCount, std::vector<std::int16_t>(count));
    for (auto& lead : samples)
        for (std::int16_t& sample : lead)
            sample = in.GetI16();
}

void TemplateItem::Write(CByteWriter& out) const {
    if (leads.labels.size() != leads.samples.size())
        throw std::runtime_error("Invalid TemplateItem");
    out.PutU16(code);
    out.PutDouble(position);
    out.PutI32(templateId);
    out.PutI32(beatCount);
    out.PutI16(resolution);
    out.PutI32(samplingRate);
    leads.Write(out, "Invalid TemplateItem");
}

void TemplateItem::Read(CByteReader& in) {
    code = in.GetU16();
    if (code < 100 || code > 109)
        throw std::runtime_error("Invalid TemplateItem");
    position = in.GetDouble();
    templateId = in.GetI32();
    beatCount = in.GetI32();
    resolution = in.GetI16();
    samplingRate = in.GetI32();
    leads.Read(in);
}

void FamilyEntryItem::Write(CByteWriter& out) const {
    out.PutI16(code);
    out.PutDouble(value);
    label.Write(out);
    out.PutText16(text, "family measure text");
}

void FamilyEntryItem::Read(CByteReader& in) {
    code = in.GetI16();
    value = in.GetDouble();
    label.Read(in);
    text = in.GetText16();
}

void FamilyItem::Write(CByteWriter& out) const {
    if (entries.size() > 0xFFFF)
        throw std::runtime_error("Invalid FamilyItem: too many measures");
    out.PutDouble(binKey);
    out.PutU16(static_cast<std::uint16_t>(entries.size()));
    for (const FamilyEntryItem& entry : entries)
        entry.Write(out);
    out.PutI16(resolution);
    out.PutI32(samplingRate);
    leads.Write(out, "Invalid FamilyItem");
    out.PutI16(medianValue);
    out.PutI16(familySize);
}

void FamilyItem::Read(CByteReader& in) {
    binKey = in.GetDouble();
    const std::uint16_t count = in.GetU16();
    in.Need(std::size_t(count) * 16);
    entries.resize(count);
    for (FamilyEntryItem& entry : entries)
        entry.Read(in);
    resolution = in.GetI16();
    samplingRate = in.GetI32();
    leads.Read(in);
    medianValue = in.GetI16();
    if (in.Version() >= kVersion13)
        familySize = in.GetI16();
}

void BeatsFamilyItem::Write(CByteWriter& out) const {
    out.PutU16(familyType);
    out.PutDouble(binDimension);
    out.PutDouble(startPeriod);
    out.PutDouble(endPeriod);
    out.PutText32(name, "family group name");
    out.PutU32(static_cast<std::uint32_t>(pairs.size()));
    for (const auto& [key, value] : pairs) {
        out.PutText32(key, "family group property");
        out.PutText32(value, "family group property");
    }
    out.PutU32(static_cast<std::uint32_t>(families.size()));
    for (const FamilyItem& family : families)
        family.Write(out);
}

void BeatsFamilyItem::Read(CByteReader& in) {
    familyType = in.GetU16();
    binDimension = in.GetDouble();
    startPeriod = in.GetDouble();
    endPeriod = in.GetDouble();
    name = in.GetText32();
    const std::uint32_t pairCount = in.GetU32();
    in.Need(std::size_t(pairCount) * 8);
    pairs.reserve(pairCount);
    for (std::uint32_t i = 0; i < pairCount; ++i) {
        std::string key = in.GetText32();
        std::string value = in.GetText32();
        pairs.emplace_back(std::move(key), std::move(value));
    }
    const std::uint32_t familyCount = in.GetU32();
    in.Need(std::size_t(familyCount) * 22);
    families.resize(familyCount);
    for (FamilyItem& family : families)
        family.Read(in);
}

} // namespace Velt::Session
