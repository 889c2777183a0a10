#include "plugins/packed/CompressHeader.h"

#include "plugins/packed/ByteIo.h"

#include "aecg/AnnotatedECG.h"
#include "model/Holter.h"
#include "model/TextFormat.h"
#include "plugins/common/RecordingChecks.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace Velt::PluginSystem {

void CCompressHeader::Reset() {
    std::memcpy(m_Magic.data(), kCompressMagic, kCompressMagicSize);
    m_nVersion = 1;
    m_nSampleRate = m_nLeads = m_nResolution = 0;
    m_nSamplesPerLead = 0;
    m_nYear = m_nMonth = m_nDay = m_nHour = m_nMinute = m_nSecond = m_nMillisecond = 0;
    m_Labels.clear();
    m_Properties.clear();
    m_nPropertyBytes = 0;
}

bool CCompressHeader::Read(std::istream& in) {
    Reset();
    try {
        if (!in.read(m_Magic.data(), kCompressMagicSize) ||
            std::memcmp(m_Magic.data(), kCompressMagic, kCompressMagicSize) != 0)
            return false;
        if (!ReadLittle(in, m_nVersion) || m_nVersion > 1 || m_nVersion < 0)
            return false;
        for (std::int16_t* field : {&m_nSampleRate, &m_nLeads, &m_nResolution})
            if (!ReadLittle(in, *field))
                return false;
        if (!ReadLittle(in, m_nSamplesPerLead))
            return false;
        for (std::int16_t* field : {&m_nYear, &m_nMonth, &m_nDay, &m_nHour, &m_nMinute, &m_nSecond, &m_nMillisecond})
            if (!ReadLittle(in, *field))
                return false;
        for (int lead = 0; lead < m_nLeads; ++lead) {
            Label label{};
            if (!in.read(label.data(), kCompressLabelSize))
                return false;
            m_Labels.push_back(label);
        }
        std::uint16_t count = 0;
        if (!ReadLittle(in, m_nPropertyBytes) || !ReadLittle(in, count))
            return false;
        if (m_nPropertyBytes == 0)
            return true;
        for (unsigned i = 0; i < count; ++i) {
            CCompressItem item;
            std::uint16_t length = 0;
            if (!ReadLittle(in, item.m_Id) || !ReadLittle(in, length))
                return false;
            item.m_Text.resize(length);
            if (length && !in.read(item.m_Text.data(), length))
                return false;
            m_Properties.push_back(std::move(item));
        }
        return true;
    } catch (...) {
        return false;
    }
}

void CCompressHeader::ReadChecked(std::istream& in, std::uint64_t fileSize) {
    // The labels and the item count come before any allocation that a damaged field could make large.
    if (!Read(in))
        throw std::runtime_error("Invalid header");
    auto refuse = [](const char* reason) { throw std::runtime_error(std::string("Invalid header: ") + reason); };
    if (m_nSampleRate < 1)
        refuse("sampling rate below 1");
    if (m_nLeads < 0)
        refuse("negative lead count");
    if (m_nSamplesPerLead < 0)
        refuse("negative samples per lead");
    if (m_nLeads > 0 && m_nResolution < 1)
        refuse("amplitude resolution below 1");
    std::uint64_t items = 0;
    for (const CCompressItem& item : m_Properties)
        items += 4 + item.m_Text.size();
    if (m_nPropertyBytes != 0 && items != m_nPropertyBytes)
        refuse("property bytes do not match the properties");
    if (GetSize() > fileSize)
        refuse("header block longer than the file");
}

std::vector<std::string> CCompressHeader::Damage() const {
    std::vector<std::string> faults;
    for (std::size_t lead = 0; lead < m_Labels.size(); ++lead) {
        const Label& label = m_Labels[lead];
        const std::string text = GetLabel(lead);
        // The writer pads a label with NUL bytes: anything after the first one is a changed byte.
        const bool padded =
            std::all_of(label.begin() + std::ptrdiff_t(text.size()), label.end(), [](char c) { return c == 0; });
        if (!padded || HoldsNonTextBytes(text))
            faults.push_back(FormatText("the label of lead %zu is not text", lead + 1));
    }
    static const std::pair<std::int16_t, const char*> kNames[] = {{CP_SUBJECT_ID, "the subject ID"},
                                                                  {CP_SUBJECT_FULL_NAME, "the subject's name"},
                                                                  {CP_SERIES_DEVICE, "the device text"},
                                                                  {CP_TIMEPOINT_EVENT_CODE, "the event code"}};
    for (const CCompressItem& item : m_Properties)
        if (HoldsNonTextBytes(item.m_Text)) {
            const auto known = std::find_if(std::begin(kNames), std::end(kNames),
                                            [&](const auto& name) { return name.first == item.m_Id; });
            faults.push_back(known != std::end(kNames) ? std::string(known->second) + " is not text"
                                                       : FormatText("the property of id %d is not text", item.m_Id));
        }
    return faults;
}

std::size_t CCompressHeader::GetSize() const {
    std::size_t size = kCompressFixedHeaderSize + m_Labels.size() * kCompressLabelSize + 6;
    for (const CCompressItem& item : m_Properties)
        size += 4 + item.m_Text.size();
    return size;
}

std::vector<std::uint8_t> CCompressHeader::Serialize() const {
    std::vector<std::uint8_t> out(m_Magic.begin(), m_Magic.end());
    for (std::int16_t value : {m_nVersion, m_nSampleRate, m_nLeads, m_nResolution})
        PutLittle(out, value);
    PutLittle(out, m_nSamplesPerLead);
    for (std::int16_t value : {m_nYear, m_nMonth, m_nDay, m_nHour, m_nMinute, m_nSecond, m_nMillisecond})
        PutLittle(out, value);
    for (const Label& label : m_Labels)
        out.insert(out.end(), label.begin(), label.end());
    std::vector<std::uint8_t> items;
    for (const CCompressItem& item : m_Properties) {
        const auto length = static_cast<std::uint16_t>(item.m_Text.size());
        PutLittle(items, item.m_Id);
        PutLittle(items, length);
        items.insert(items.end(), item.m_Text.begin(), item.m_Text.begin() + length);
    }
    PutLittle(out, static_cast<std::uint32_t>(items.size()));
    PutLittle(out, static_cast<std::uint16_t>(m_Properties.size()));
    out.insert(out.end(), items.begin(), items.end());
    return out;
}

void CCompressHeader::AddLabel(const std::string& text) {
    Label label{};
    std::memcpy(label.data(), text.data(), std::min(text.size(), kCompressLabelSize));
    m_Labels.push_back(label);
}

std::string CCompressHeader::GetLabel(std::size_t lead) const {
    if (lead >= m_Labels.size())
        return {};
    const Label& label = m_Labels[lead];
    const char* end = static_cast<const char*>(std::memchr(label.data(), 0, label.size()));
    return std::string(label.data(), end ? std::size_t(end - label.data()) : label.size());
}

std::string CCompressHeader::GetProperty(std::int16_t id) const {
    for (const CCompressItem& item : m_Properties)
        if (item.m_Id == id)
            return item.m_Text;
    return {};
}

bool CCompressHeader::FillFrom(CHolter& recording) {
    Reset();
    // The probe tells which channels the recording gives; the recording's own samples, not the display's.
    const CHolterECGPtr probe = recording.GetECG(0u, 100u, false);
    if (!probe || probe->empty())
        return false;
    const auto fits16 = [](long long value) { return value >= 0 && value <= std::numeric_limits<std::int16_t>::max(); };
    if (!fits16(recording.GetSampleRate()) || recording.GetSampleRate() == 0 || !fits16(recording.GetResolution()) ||
        !fits16(static_cast<long long>(probe->size())) || recording.GetSamplesPerLead() < 0)
        return false;
    const boost::posix_time::ptime start = recording.GetStartTime();
    if (start.is_special())
        return false;

    m_nSampleRate = static_cast<std::int16_t>(recording.GetSampleRate());
    m_nResolution = static_cast<std::int16_t>(recording.GetResolution());
    m_nSamplesPerLead = recording.GetSamplesPerLead();
    m_nLeads = static_cast<std::int16_t>(probe->size());

    const auto date = start.date();
    const std::int64_t micros = start.time_of_day().total_microseconds();
    m_nYear = static_cast<std::int16_t>(date.year());
    m_nMonth = static_cast<std::int16_t>(date.month().as_number());
    m_nDay = static_cast<std::int16_t>(date.day());
    m_nHour = static_cast<std::int16_t>(micros / 3600000000LL);
    m_nMinute = static_cast<std::int16_t>((micros / 60000000LL) % 60);
    m_nSecond = static_cast<std::int16_t>((micros / 1000000LL) % 60);
    m_nMillisecond = static_cast<std::int16_t>((micros % 1000000LL) / 1000);

    for (const CDataChannelPtr& channel : *probe)
        AddLabel(channel->GetLeadID().GetLabel());

    Aecg::CAnnotatedECG* document = recording.GetAnnotatedECG();
    const auto text = [document](auto getter) { return document ? getter(*document) : std::string(); };
    AddProperty(CP_SUBJECT_ID, text([](Aecg::CAnnotatedECG& d) { return Aecg::GetSubjectId(d, ""); }));
    AddProperty(CP_SUBJECT_FULL_NAME, text([](Aecg::CAnnotatedECG& d) { return Aecg::GetSubjectFullName(d, ""); }));
    AddProperty(CP_SERIES_DEVICE, text([](Aecg::CAnnotatedECG& d) { return Aecg::GetSeriesDeviceText(d, 0, ""); }));
    AddProperty(CP_TIMEPOINT_EVENT_CODE,
                text([](Aecg::CAnnotatedECG& d) { return Aecg::GetTimepointEventCode(d, ""); }));
    return true;
}

} // namespace Velt::PluginSystem
