#include "tests/support/SessionCompare.h"

#include <map>

namespace Velt::TestSupport {

std::string SessionItemDifferences(Session::SessionRecord a, Session::SessionRecord b) {
    for (Session::SessionRecord* record : {&a, &b})
        for (Session::NoiseItem& noise : record->m_Noise.items)
            noise.code = 301;
    std::string text;
    const auto compare = [&](const auto& x, const auto& y, const char* name) {
        if (!(x.items == y.items))
            text += text.empty() ? name : std::string(" ") + name;
    };
    compare(a.m_Beats, b.m_Beats, "Beats");
    compare(a.m_Rhythms, b.m_Rhythms, "Rhythms");
    compare(a.m_Noise, b.m_Noise, "Noise");
    compare(a.m_BeatsInNoise, b.m_BeatsInNoise, "BeatsInNoise");
    compare(a.m_Templates, b.m_Templates, "Templates");
    compare(a.m_TimePoints, b.m_TimePoints, "TimePoints");
    compare(a.m_ProtocolEvents, b.m_ProtocolEvents, "ProtocolEvents");
    compare(a.m_Families, b.m_Families, "Families");
    compare(a.m_EventStrips, b.m_EventStrips, "EventStrips");
    compare(a.m_RR, b.m_RR, "RR");
    compare(a.m_Alarms, b.m_Alarms, "Alarms");
    compare(a.m_HREvents, b.m_HREvents, "HREvents");
    compare(a.m_Alarms2, b.m_Alarms2, "Alarms2");
    return text;
}

bool MoveDemographicsStart(Session::SessionRecord& record, const std::function<std::string(const std::string&)>& move) {
    for (Session::LabelItem& label : record.m_Demographics.items) {
        std::string& text = label.text;
        const auto time = text.find("effectiveTime");
        if (time == std::string::npos)
            continue;
        const std::string open = "<low value=\"";
        const auto low = text.find(open, time);
        if (low == std::string::npos)
            continue;
        const auto from = low + open.size(), to = text.find('"', from);
        if (to == std::string::npos)
            continue;
        text.replace(from, to - from, move(text.substr(from, to - from)));
        return true;
    }
    return false;
}

std::string BeatLabelValue(const Session::BeatItem& beat, std::int16_t code) {
    for (const Session::LabelItem& label : beat.labels)
        if (label.code == code)
            return label.GetValue();
    return {};
}

long BeatLabelCount(const Session::SessionRecord& record, std::int16_t code) {
    long count = 0;
    for (const Session::BeatItem& beat : record.m_Beats.items)
        for (const Session::LabelItem& label : beat.labels)
            count += label.code == code;
    return count;
}

long BeatsNotIn(const Session::SessionRecord& before, const Session::SessionRecord& after) {
    std::map<double, const Session::BeatItem*> earlier;
    for (const Session::BeatItem& beat : before.m_Beats.items)
        earlier.emplace(beat.position, &beat);
    long changed = 0;
    for (const Session::BeatItem& beat : after.m_Beats.items) {
        const auto found = earlier.find(beat.position);
        changed += found == earlier.end() || !(*found->second == beat);
    }
    return changed;
}

} // namespace Velt::TestSupport
