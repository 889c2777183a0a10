#include "plugins/xmlexport/AnnotationXml.h"

#include "aecg/TagWriter.h"
#include "session/SessionTables.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace Velt::XmlExport {

namespace {

using namespace Velt::Session;

// Characters a UTF-8 XML 1.0 document may hold: tab, line feed, carriage return and everything from the blank up,
// except surrogates and U+FFFE / U+FFFF.
bool IsXmlChar(std::uint32_t c) {
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one well-formed UTF-8 sequence at the position (no overlong forms, no surrogates, nothing past U+10FFFF);
// returns its length, or 0 when the bytes there are not one.
std::size_t DecodeUtf8(std::string_view text, std::size_t at, std::uint32_t& c) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

// Valid UTF-8 stays as it is; any other byte is taken as Latin-1, so the bytes always match the declared encoding.
// Characters XML cannot hold are dropped.
std::string ToValidXmlUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t c = 0;
        std::size_t length = DecodeUtf8(text, at, c);
        if (length == 0) {
            c = static_cast<unsigned char>(text[at]);
            length = 1;
        }
        if (IsXmlChar(c))
            AppendUtf8(out, c);
        at += length;
    }
    return out;
}

// printf into a string that grows until the text fits, so no value is ever cut.
[[gnu::format(printf, 2, 3)]] void AppendF(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed > 0) {
        const std::size_t old = out.size();
        out.resize(old + static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(out.data() + old, static_cast<std::size_t>(needed) + 1, format, args);
        out.resize(old + static_cast<std::size_t>(needed));
    }
    va_end(args);
}

std::string NameIn(const std::map<int, std::string>& table, int code) {
    const auto found = table.find(code);
    return found == table.end() ? std::string() : found->second;
}

std::string X(std::string_view text) {
    return ToXmlText(text);
}

void Indent(std::string& out, int tabs) {
    out.append(static_cast<std::size_t>(tabs), '\t');
}

unsigned U16(std::int32_t value) {
    return static_cast<std::uint16_t>(value);
}

void WriteInfo(std::string& out, const LabelItem& label, int tabs) {
    const bool own = label.code == kLabelUndef;
    const std::string name = own ? label.GetName() : NameIn(LabelNameTable(), label.code);
    Indent(out, tabs);
    AppendF(out, "<Info id=\"%u\" name=\"%s\" value=\"%s\"/>\n", U16(label.code), X(name).c_str(),
            X(label.GetValue()).c_str());
}

void WriteItem(std::string& out, const LabelItem& item) {
    WriteInfo(out, item, 2);
}

void WriteItem(std::string& out, const BeatItem& beat) {
    AppendF(out, "\t\t<Beat id=\"%u\" name=\"%s\" pos=\"%.0f\">\n", U16(beat.code),
            X(NameIn(BeatCodeTable(), beat.code)).c_str(), beat.position);
    for (const LabelItem& label : beat.labels)
        WriteInfo(out, label, 3);
    out += "\t\t</Beat>\n";
}

void WriteItem(std::string& out, const RhythmItem& rhythm) {
    AppendF(out, "\t\t<Rhythm id=\"%u\" name=\"%s\" start=\"%.0f\" end=\"%.0f\"", U16(rhythm.code),
            X(NameIn(RhythmNameTable(), rhythm.code)).c_str(), rhythm.start, rhythm.end);
    if (rhythm.labels.empty()) {
        out += "/>\n";
        return;
    }
    out += ">\n";
    for (const LabelItem& label : rhythm.labels)
        WriteInfo(out, label, 3);
    out += "\t\t</Rhythm>\n";
}

void WriteItem(std::string& out, const NoiseItem& noise) {
    AppendF(out, "\t\t<Noise id=\"%u\" name=\"%s\" start=\"%.0f\" end=\"%.0f\"/>\n", U16(noise.code),
            X(NameIn(NoiseNameTable(), noise.code)).c_str(), noise.start, noise.end);
}

void WriteSamples(std::string& out, const LeadBlock& leads) {
    for (std::size_t i = 0; i < leads.samples.size(); ++i) {
        const auto& samples = leads.samples[i];
        AppendF(out, "\t\t\t<Samples lead=\"%s\" count=\"%d\">", X(leads.labels[i].GetValue()).c_str(),
                static_cast<int>(samples.size()));
        for (const std::int16_t sample : samples)
            AppendF(out, "%d ", sample);
        out += "</Samples>\n";
    }
}

void WriteItem(std::string& out, const TemplateItem& templ) {
    if (templ.leads.labels.size() != templ.leads.samples.size())
        throw std::runtime_error("Invalid TemplateItem");
    AppendF(out,
            "\t\t<Template templateId=\"%d\" beatId=\"%u\" beatName=\"%s\" beatPos=\"%.0f\" beatsCount=\"%d\" "
            "sampleRate=\"%d\" resolution=\"%u\">\n",
            templ.templateId, U16(templ.code), X(NameIn(BeatCodeTable(), templ.code)).c_str(), templ.position,
            templ.beatCount, templ.samplingRate, U16(templ.resolution));
    WriteSamples(out, templ.leads);
    out += "\t\t</Template>\n";
}

void WriteItem(std::string& out, const TimePointWindowItem& window) {
    if (window.duration == 0)
        throw std::runtime_error("Invalid TimePointWindowItem");
    AppendF(out,
            "\t\t<TimePointWindow TPWtime=\"%s\" dTPWduration=\"%d\" Id=\"%s\" VisitCode=\"%s\" "
            "ObsWndDuration=\"%d\"/>\n",
            X(SimpleTimeText(window.startTime)).c_str(), window.duration, X(window.name).c_str(),
            X(window.secondText).c_str(), window.value);
}

void WriteItem(std::string& out, const ProtocolEventItem& event) {
    if (event.name.empty())
        throw std::runtime_error("Invalid ProtocolEventItem");
    AppendF(out, "\t\t<ProtocolEvent time=\"%s\" label=\"%s\" Id=\"%s\"/>\n", X(SimpleTimeText(event.time)).c_str(),
            X(event.name).c_str(), X(event.secondText).c_str());
}

bool IsHiddenMeasure(std::int16_t code) {
    return code >= 400 && code <= 422;
}

void WriteMeasure(std::string& out, const FamilyEntryItem& entry) {
    std::string lead = entry.label.GetValue();
    if (lead == "Lead not present")
        lead = "VM";
    AppendF(out, "\t\t\t\t<Measure name=\"%s\" value=\"%.6g\" unit=\"%s\" lead=\"%s\"/>\n", X(entry.text).c_str(),
            entry.value, X(entry.unitText).c_str(), X(lead).c_str());
}

void WriteFamily(std::string& out, const FamilyItem& family) {
    if (family.leads.labels.size() != family.leads.samples.size())
        throw std::runtime_error("Invalid FamilyItem");
    AppendF(out, "\t\t\t<Family pos=\"%.0f\"", family.binKey);
    if (family.medianValue != -9)
        AppendF(out, " RRglobal=\"%d\"", family.medianValue);
    AppendF(out, " nBeats=\"%d\"", family.familySize);
    if (family.entries.empty() && family.secondEntries.empty()) {
        out += "/>\n";
        return;
    }
    out += ">\n";
    for (const FamilyEntryItem& entry : family.secondEntries)
        WriteMeasure(out, entry);
    for (const FamilyEntryItem& entry : family.entries)
        if (!IsHiddenMeasure(entry.code))
            WriteMeasure(out, entry);
    out += "\t\t\t</Family>\n";
}

void WriteItem(std::string& out, const BeatsFamilyItem& group) {
    AppendF(out,
            "\t\t<FamiliesGroup groupName=\"%s\" familyType=\"%u\" binDimension=\"%.0f\" periodStart=\"%.0f\" "
            "periodEnd=\"%.0f\">\n",
            X(group.name).c_str(), U16(group.familyType), group.binDimension, group.startPeriod, group.endPeriod);
    for (const FamilyItem& family : group.families)
        WriteFamily(out, family);
    out += "\t\t</FamiliesGroup>\n";
}

void WriteItem(std::string& out, const EventStripItem& strip) {
    AppendF(out, "\t\t<Event title=\"%s\" start=\"%.0f\" end=\"%.0f\"/>\n", X(strip.text).c_str(), strip.start,
            strip.end);
}

void WriteItem(std::string& out, const AlarmItem& alarm) {
    AppendF(out, "\t\t<Alarm id=\"%u\" name=\"%s\" start=\"%.0f\" end=\"%.0f\" str=\"%s\"/>\n", U16(alarm.code),
            X(alarm.text).c_str(), alarm.start, alarm.end, X(alarm.secondText).c_str());
}

template <typename Item> void WriteSection(std::string& out, const SessionSection<Item>& section) {
    if (section.items.empty())
        return;
    AppendF(out, "\t<Section id=\"%u\" name=\"%s\" itemsCount=\"%d\">\n", U16(section.id),
            X(NameIn(SectionNameTable(), section.id)).c_str(), static_cast<int>(section.items.size()));
    for (const Item& item : section.items)
        WriteItem(out, item);
    out += "\t</Section>\n";
}

void AppendInfoLine(std::string& out, int id, const char* name, const std::string& value) {
    AppendF(out, "\t\t<Info id=\"%d\" name=\"%s\" value=\"%s\"/>\n", id, name, X(value).c_str());
}

// The default text of a double in a stream: six significant digits, general notation.
std::string StreamNumber(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

constexpr std::string_view kClosingTag = "</ovra>";

} // namespace

std::string ToXmlText(std::string_view text) {
    if (text.empty())
        return {};
    // Entities already in the text are undone first, so that escaped text is not escaped twice.
    return Aecg::ToXmlText(ToValidXmlUtf8(text));
}

std::string SimpleTimeText(const boost::posix_time::ptime& time) {
    return boost::posix_time::to_simple_string(time);
}

std::string DurationText(const boost::posix_time::time_duration& duration) {
    if (duration.is_special())
        return {};
    const std::int64_t seconds = duration.total_microseconds() / 1000 / 1000;
    const std::uint64_t magnitude =
        seconds < 0 ? static_cast<std::uint64_t>(-seconds) : static_cast<std::uint64_t>(seconds);
    std::string out;
    AppendF(out, "%s%02llu:%02llu:%02llu", seconds < 0 ? "-" : "", static_cast<unsigned long long>(magnitude / 3600),
            static_cast<unsigned long long>(magnitude / 60 % 60), static_cast<unsigned long long>(magnitude % 60));
    return out;
}

std::string BuildAnnotationXml(const SessionRecord& record) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    AppendF(out, "<ovra version=\"%s\" fileCreator=\"%s\">\n", X(kWrittenVersionText).c_str(),
            X(record.m_Creator).c_str());
    WriteSection(out, record.m_RecordInfo);
    WriteSection(out, record.m_Beats);
    WriteSection(out, record.m_Rhythms);
    WriteSection(out, record.m_Noise);
    WriteSection(out, record.m_Templates);
    WriteSection(out, record.m_BeatsInNoise);
    WriteSection(out, record.m_TimePoints);
    WriteSection(out, record.m_ProtocolEvents);
    WriteSection(out, record.m_Families);
    WriteSection(out, record.m_EventStrips);
    WriteSection(out, record.m_Alarms);
    WriteSection(out, record.m_Alarms2);
    out += kClosingTag;
    return out;
}

void InsertFixedSections(std::string& document, const CFixedSections& sections) {
    if (document.size() < kClosingTag.size() ||
        std::string_view(document).substr(document.size() - kClosingTag.size()) != kClosingTag)
        throw std::runtime_error("The annotation document has no closing tag");
    std::string block = "\t<Section id=\"99\" name=\"TimeDomainHRV\" itemsCount=\"4\">\n";
    AppendInfoLine(block, 100, "RRMean", sections.rrMean);
    AppendInfoLine(block, 101, "SDNN", sections.sdnn);
    AppendInfoLine(block, 102, "RMSSD", sections.rmssd);
    AppendInfoLine(block, 103, "PNN50", sections.pnn50);
    block += "\t</Section>\n";
    if (sections.questionable) {
        block += "\t<Section id=\"700\" name=\"Questionable Record\" itemsCount=\"1\">\n";
        AppendF(block, "\t\t<Questionable id=\"701\" name=\"Questionable Record\"  start=\"%s\" end=\"%s\"/>\n",
                X(StreamNumber(sections.questionable->start)).c_str(),
                X(StreamNumber(sections.questionable->end)).c_str());
        block += "\t</Section>\n";
    }
    if (const auto& info = sections.additionalInfo) {
        std::string comments = info->comments;
        for (char& c : comments)
            if (c == '\t' || c == '\n')
                c = ' ';
        block += "\t<Section id=\"199\" name=\"AdditionalInfo\" itemsCount=\"7\">\n";
        AppendInfoLine(block, 200, "HRMean", info->hrMean);
        AppendInfoLine(block, 201, "HRMax", info->hrMax);
        AppendInfoLine(block, 202, "HRMin", info->hrMin);
        AppendInfoLine(block, 203, "TotalDuration", info->totalDuration);
        AppendInfoLine(block, 204, "AnalyzedData", info->analyzedTime);
        AppendInfoLine(block, 205, "Comments", comments);
        AppendInfoLine(block, 205, "Settings", info->settings);
        block += "\t</Section>\n";
    }
    document.insert(document.size() - kClosingTag.size(), block);
}

} // namespace Velt::XmlExport
