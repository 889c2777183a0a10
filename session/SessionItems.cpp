/*
 * Turns each kind of session item into bytes and back. A Write and its Read go through the fields
 * in the same fixed order, with nothing in the bytes to tell one field from another, so a change
 * to one needs the same change in the other. Write puts out the fields of the newest layout, while
 * Read asks the stream's version before taking a field that older files lack. Refused values throw
 * std::runtime_error, which can leave an item half read. Items that carry labels or windows nest
 * the encoders of those.
 */
#include "session/SessionItems.h"

#include <stdexcept>

namespace Velt::Session {

namespace {

// Appends to the vector without clearing it, so the item being read should be a fresh one.
void ReadLabels(CByteReader& in, std::vector<LabelItem>& labels) {
    const std::uint16_t count = in.GetU16();
    // A label takes at least four bytes; a count the payload cannot hold is damage, not a reason to allocate.
    in.Need(std::size_t(count) * 4);
    labels.reserve(labels.size() + count);
    for (std::uint16_t i = 0; i < count; ++i)
        labels.emplace_back().Read(in);
}

void WriteLabels(CByteWriter& out, const std::vector<LabelItem>& labels) {
    // The count is stored in 16 bits: 65536 labels would be written as 0, and their bytes would
    // then be read as the next fields.
    if (labels.size() > 0xFFFF)
        throw std::runtime_error("Too many labels for one session item");
    out.PutU16(static_cast<std::uint16_t>(labels.size()));
    for (const LabelItem& label : labels)
        label.Write(out);
}

} // namespace

// Relies on the code being set already, as the constructor does. On code 20, the name "average RR"
// with the value "812" is kept as "average RR$#$812".
void LabelItem::Set(const std::string& value, const std::string& name) {
    if (!name.empty() && code != kLabelUndef)
        throw std::runtime_error("Invalid label");
    text = name.empty() ? value : name + kLabelSeparator + value;
}

std::string LabelItem::GetValue() const {
    if (code == kLabelUndef) {
        // The first separator divides the text, so a later one stays in the value. In "average
        // RR$#$812" it is found at 10, and the value begins 3 characters on, at 13.
        const auto at = text.find(kLabelSeparator);
        if (at != std::string::npos)
            return text.substr(at + 3);
    }
    return text;
}

std::string LabelItem::GetName() const {
    if (code != kLabelUndef)
        return std::string();
    const auto at = text.find(kLabelSeparator);
    return at == std::string::npos ? std::string() : text.substr(0, at);
}

void LabelItem::Write(CByteWriter& out) const {
    out.PutI16(code);
    out.PutText16(text, "label text");
}

// Accepts every code; ApplyItemLabels passes over those it does not handle.
void LabelItem::Read(CByteReader& in) {
    code = in.GetI16();
    text = in.GetText16();
}

void NoiseItem::Write(CByteWriter& out) const {
    out.PutU16(code);
    out.PutDouble(start);
    out.PutDouble(end);
}

void NoiseItem::Read(CByteReader& in) {
    code = in.GetU16();
    if (code < 300 || code > 301)
        throw std::runtime_error("Invalid NoiseItem");
    start = in.GetDouble();
    end = in.GetDouble();
}

void BeatItem::Write(CByteWriter& out) const {
    out.PutU16(code);
    out.PutDouble(position);
    WriteLabels(out, labels);
}

void BeatItem::Read(CByteReader& in) {
    code = in.GetU16();
    if (code < 100 || code > 109)
        throw std::runtime_error("Invalid BeatItem");
    position = in.GetDouble();
    ReadLabels(in, labels);
}

void RhythmItem::Write(CByteWriter& out) const {
    out.PutU16(code);
    out.PutDouble(start);
    out.PutDouble(end);
    WriteLabels(out, labels);
}

void RhythmItem::Read(CByteReader& in) {
    code = in.GetU16();
    // Both ends are accepted. Rhythms and heart rate events share this item, so the range serves
    // both sections.
    if (code < 200 || code > 331)
        throw std::runtime_error("Invalid RhytmItem");
    start = in.GetDouble();
    end = in.GetDouble();
    ReadLabels(in, labels);
}

void EventStripItem::Write(CByteWriter& out) const {
    out.PutText16(text, "event strip title");
    out.PutDouble(start);
    out.PutDouble(end);
}

void EventStripItem::Read(CByteReader& in) {
    text = in.GetText16();
    start = in.GetDouble();
    end = in.GetDouble();
}

void RRItem::Write(CByteWriter& out) const {
    out.PutDouble(position);
    out.PutI32(value);
}

// Takes 8 + 4 = 12 bytes, the size RRItem::kWrittenBytes states; a new field must change both.
void RRItem::Read(CByteReader& in) {
    position = in.GetDouble();
    value = in.GetI32();
}

void AlarmItem::Write(CByteWriter& out) const {
    out.PutU16(code);
    out.PutText32(text, "alarm text");
    out.PutDouble(start);
    out.PutDouble(end);
    out.PutText32(secondText, "alarm value");
}

void AlarmItem::Read(CByteReader& in) {
    code = in.GetU16();
    if (code < 500 || code > 524)
        throw std::runtime_error("Invalid AlarmItem");
    text = in.GetText32();
    start = in.GetDouble();
    end = in.GetDouble();
    // For older files the text keeps its empty default, and ApplyAlarms then sets no value on the
    // alarm.
    if (in.Version() >= kVersion12)
        secondText = in.GetText32();
}

void AnalysisWindowItem::Write(CByteWriter& out) const {
    if (duration == 0)
        throw std::runtime_error("Invalid AnalysisWindowItem");
    out.PutTime(startTime, "analysis window start");
    out.PutI32(duration);
    out.PutText16(name, "analysis window name");
    out.PutText16(secondText, "analysis window text");
    out.PutText32(thirdText, "analysis window strip");
}

void AnalysisWindowItem::Read(CByteReader& in) {
    startTime = in.GetTime();
    duration = in.GetI32();
    if (duration == 0)
        throw std::runtime_error("Invalid AnalysisWindowItem");
    name = in.GetText16();
    secondText = in.GetText16();
    thirdText = in.GetText32();
}

// Its own checks come before the first byte, but a window refused further down throws when part of
// the item is already in the payload.
void TimePointWindowItem::Write(CByteWriter& out) const {
    if (duration == 0)
        throw std::runtime_error("Invalid TimePointWindowItem");
    if (windows.size() > 0xFFFF)
        throw std::runtime_error("Too many analysis windows in one time point window");
    out.PutTime(startTime, "time point start");
    out.PutI32(duration);
    out.PutText16(name, "time point name");
    out.PutText16(secondText, "time point visit code");
    out.PutI32(value);
    out.PutU16(static_cast<std::uint16_t>(windows.size()));
    for (const AnalysisWindowItem& window : windows)
        window.Write(out);
}

void TimePointWindowItem::Read(CByteReader& in) {
    startTime = in.GetTime();
    duration = in.GetI32();
    if (duration == 0)
        throw std::runtime_error("Invalid TimePointWindowItem");
    name = in.GetText16();
    // This text lies between the name and the value, so skipping the version check would shift
    // every later field of an older file.
    if (in.Version() >= kVersion11)
        secondText = in.GetText16();
    value = in.GetI32();
    if (in.Version() >= kVersion11) {
        const std::uint16_t count = in.GetU16();
        // Twelve is a lower bound for one window: 4 bytes of duration, 2 + 2 + 4 for the lengths
        // of its three texts, with the start time not counted. It keeps a damaged count from
        // making resize allocate windows the payload cannot hold.
        in.Need(std::size_t(count) * 12);
        windows.resize(count);
        for (AnalysisWindowItem& window : windows)
            window.Read(in);
    }
}

void ProtocolEventItem::Write(CByteWriter& out) const {
    if (name.empty())
        throw std::runtime_error("Invalid ProtocolEventItem");
    out.PutTime(time, "protocol event time");
    out.PutText16(name, "protocol event name");
    out.PutText16(secondText, "protocol event text");
}

void ProtocolEventItem::Read(CByteReader& in) {
    time = in.GetTime();
    // The length is read apart from the text so that an empty name is refused at once; the layout
    // is still the one PutText16 writes.
    const std::uint16_t length = in.GetU16();
    if (length == 0)
        throw std::runtime_error("Invalid ProtocolEventItem");
    name = in.GetBytes(length);
    secondText = in.GetText16();
}

} // namespace Velt::Session
