#include "plugins/ishne/ColumnTextImport.h"

#include "model/TextFormat.h"

#include <boost/algorithm/string/trim.hpp>

#include <charconv>
#include <cmath>
#include <deque>
#include <limits>
#include <stdexcept>

namespace Velt::Ishne {

using namespace AnnotationSpecification;

namespace {

struct SEventWord {
    const char* word;
    ANNOTATION_TYPE type;
};

// Searched in this order (byte order of the words): "SV Couplet", "SV Run(" and "SVPB C.I." are found and removed
// before the "V Couplet", "V Run(" and "VPB C.I." that they contain.
constexpr SEventWord kEventWords[] = {
    {"Arrythmia", AT_AFIB},      {"BgSV", AT_SV_BIGEMINY},      {"BgV", AT_V_BIGEMINY},
    {"Brady", AT_BRADY},         {"Pause", AT_PAUSE},           {"SV Couplet", AT_SV_COUPLED},
    {"SV Run(", AT_SV_RUN},      {"SVPB C.I.", AT_SINGLE_SVPB}, {"TachySV", AT_SPRVNT_TACHY},
    {"TachyV", AT_VENT_TACHY},   {"TgSV", AT_SV_TRIGEMINY},     {"TgV", AT_V_TRIGEMINY},
    {"V Couplet", AT_V_COUPLED}, {"V Run(", AT_V_RUN},          {"VPB C.I.", AT_SINGLE_V},
};

// Texts that mark a line whose time column also holds its RR interval.
constexpr const char* kRRMarkers[] = {"MB RR", "/24h", "Deceleration", "Acceleration", "Pause RR", "'"};

std::vector<std::string> Split(const std::string& text, const std::string& separators) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find_first_of(separators, from);
        pieces.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return pieces;
        from = at + 1;
    }
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

std::int16_t Low16(std::int64_t value) {
    return std::int16_t(std::uint16_t(std::uint64_t(value) & 0xFFFF));
}

struct SOpenEvent {
    std::int16_t count = 0;
    double start = 0;
};

class CColumnTextImport {
public:
    explicit CColumnTextImport(CTextImportProfile& profile) : m_Profile(profile), m_Set(*profile.m_pAnnotationSet) {}

    bool Run() {
        // The lines are taken one at a time from the text, never copied whole: a week's beat list is large.
        const std::string& text = m_Profile.m_Text;
        const std::string& separators = m_Profile.m_LineSeparators;
        // A last line without its line break is still a line whose open events are written: as if it had one, an
        // empty line follows it.
        const bool unended = !text.empty() && !separators.empty() && separators.find(text.back()) == std::string::npos;
        m_nLines = 1 + (unended ? 1 : 0);
        for (std::size_t at = text.find_first_of(separators); at != std::string::npos;
             at = text.find_first_of(separators, at + 1))
            ++m_nLines;
        for (std::size_t from = 0;;) {
            const std::size_t at = text.find_first_of(separators, from);
            ProcessLine(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
            if (at == std::string::npos)
                break;
            from = at + 1;
        }
        if (unended)
            ProcessLine(std::string());
        // Events still open when the text ends (the last lines were skipped) end at the last beat.
        for (const auto& [type, event] : m_OpenEvents)
            WriteEvent(type, event, m_dPreviousBeat);
        m_OpenEvents.clear();
        return true;
    }

private:
    void ProcessLine(const std::string& line) {
        const std::vector<std::string> columns = Split(line, m_Profile.m_ColumnSeparators);
        const auto has = [&](int column) { return column >= 0 && std::size_t(column) < columns.size(); };
        if (!has(m_Profile.m_nTimeColumn) || !has(m_Profile.m_nLabelColumn))
            return;
        double position = 0;
        if (!Position(columns[std::size_t(m_Profile.m_nTimeColumn)], position))
            return;
        if (std::isnan(m_dPreviousBeat))
            m_dPreviousBeat = position; // the first beat is its own predecessor

        const ANNOTATION_TYPE beatType = BeatType(columns);
        m_Set.AddAnnotation(CAnnotationID(beatType))->SetStart(position);

        std::vector<std::string> events;
        for (std::int16_t column : m_Profile.m_EventColumns) {
            if (!has(column))
                continue;
            const std::string& text = columns[std::size_t(column)];
            if (m_Profile.m_EventSeparators.empty())
                events.push_back(text);
            else
                for (std::string& piece : Split(text, m_Profile.m_EventSeparators))
                    events.push_back(std::move(piece));
        }
        for (std::size_t i = 0; i < events.size(); ++i) {
            const std::string eventText = events[i];
            ANNOTATION_TYPE type = AT_CUSTOM;
            std::int16_t count = 0;
            std::vector<std::string> further;
            const bool known = ParseEventLabel(eventText, type, count, further);
            events.insert(events.end(), further.begin(), further.end());
            if (!known)
                continue;
            const auto open = m_OpenEvents.find(type);
            if (open != m_OpenEvents.end()) {
                ++open->second.count;
                continue;
            }
            m_OpenEvents[type] = OpenEvent(type, count, eventText, line, beatType, position);
        }

        CloseEvents(position);
        RecordRR(line, columns, beatType);
        ++m_nProcessedLines;
        m_dPreviousBeat = position;
    }

    bool Position(const std::string& time, double& position) {
        const double rate = m_Profile.m_iSamplingRate;
        std::int64_t value = 0;
        switch (m_Profile.m_nTimeFormat) {
        case kTimeSampleNumber: {
            const std::size_t digits = time.find_first_not_of('0');
            if (digits == std::string::npos || !ParseStrictInteger(time.substr(digits), value))
                return false;
            position = double(value);
            return true;
        }
        case kTimeRRInterval:
            if (!ParseStrictInteger(time, value) || value < std::numeric_limits<std::int32_t>::min() ||
                value > std::numeric_limits<std::int32_t>::max())
                throw std::runtime_error(FormatText("Invalid RR interval '%s'", time.c_str()));
            m_nRRSum += std::uint32_t(value);
            position = double(m_nRRSum) * rate / 1000.0;
            return true;
        case kTimeMilliseconds:
            if (!ParseStrictInteger(time, value) || value < 0 || value > std::numeric_limits<std::uint32_t>::max())
                return false;
            position = double(value) / 1000.0 * rate;
            return true;
        default:
            return false;
        }
    }

    ANNOTATION_TYPE BeatType(const std::vector<std::string>& columns) const {
        const std::string label = boost::algorithm::trim_copy(columns[std::size_t(m_Profile.m_nLabelColumn)]);
        const int subColumn = m_Profile.m_nSubLabelColumn;
        const auto& table = m_Profile.m_LabelTable;
        if (subColumn != -1 && subColumn >= 0 && std::size_t(subColumn) < columns.size()) {
            std::string sub = columns[std::size_t(subColumn)];
            if (m_Profile.m_nSubLabelWidth > 0)
                sub.resize(std::size_t(m_Profile.m_nSubLabelWidth), '\0');
            const auto found = table.find(label + sub);
            if (found != table.end())
                return found->second;
        }
        const auto found = table.find(label);
        return found != table.end() ? found->second : AT_BEAT_UNKNOWN;
    }

    SOpenEvent OpenEvent(ANNOTATION_TYPE type, std::int16_t count, const std::string& eventText,
                         const std::string& line, ANNOTATION_TYPE beatType, double position) {
        const double rate = m_Profile.m_iSamplingRate;
        SOpenEvent event{count, position};
        switch (type) {
        case AT_PAUSE:
            event = {0, m_dPreviousBeat};
            break;
        case AT_SINGLE_SVPB:
            event.start = m_dPreviousBeat;
            if (beatType != AT_BEAT_SPRVNT && !Contains(line, "\tPR\t"))
                ApplyCouplingInterval(eventText, rate, event);
            break;
        case AT_SINGLE_V:
            event.start = m_dPreviousBeat;
            if (beatType != AT_BEAT_PVC)
                ApplyCouplingInterval(eventText, rate, event);
            break;
        case AT_SV_COUPLED:
        case AT_SV_RUN:
            WalkBackRun(AT_BEAT_SPRVNT, rate, position, event);
            break;
        case AT_V_COUPLED:
        case AT_V_RUN:
            WalkBackRun(AT_BEAT_PVC, rate, position, event);
            break;
        default:
            break;
        }
        return event;
    }

    // The premature beat is the one whose RR equals the coupling interval; the episode starts that far before it,
    // and moves back by every RR after it.
    void ApplyCouplingInterval(const std::string& eventText, double rate, SOpenEvent& event) {
        std::int64_t interval = 0;
        const std::size_t marker = eventText.find("C.I.=");
        const std::size_t unit = marker == std::string::npos ? marker : eventText.find("ms", marker + 5);
        if (unit != std::string::npos) {
            const std::string between = boost::algorithm::trim_copy(eventText.substr(marker + 5, unit - marker - 5));
            if (!between.empty() && !ParseStrictInteger(between, interval))
                throw std::runtime_error(FormatText("Invalid coupling interval '%s'", between.c_str()));
        }
        bool matched = false;
        for (auto it = m_RRList.begin(); it != m_RRList.end();) {
            if (!matched && it->second == interval) {
                event.start -= double(interval) * rate / 1000.0;
                event.count = Low16(std::int64_t(std::trunc(-double(interval) * rate / 1000.0)));
                it = m_RRList.erase(it);
                matched = true;
                continue;
            }
            if (matched)
                event.start -= double(it->second) * rate / 1000.0;
            ++it;
        }
    }

    // A couplet or run ends at the previous beat and reaches back over the newest stretch of RR entries of the
    // wanted beat type.
    void WalkBackRun(ANNOTATION_TYPE wanted, double rate, double position, SOpenEvent& event) {
        double all = 0, matching = 0;
        int walked = 0, matched = 0;
        std::int32_t oldest = 0;
        for (auto it = m_RRList.rbegin(); it != m_RRList.rend(); ++it) {
            const bool isWanted = it->first == wanted;
            if (matched > 0 && !isWanted)
                break;
            const double samples = double(it->second) * rate / 1000.0;
            ++walked;
            all = std::trunc(all + samples);
            if (isWanted) {
                ++matched;
                matching = std::trunc(matching + samples);
            }
            oldest = it->second;
        }
        if (matched == 0) {
            event.start = position;
            return;
        }
        event.count = std::int16_t(event.count - walked);
        if (event.count < 0)
            event.count = Low16(std::int64_t(-matching));
        event.start = m_dPreviousBeat - all + std::trunc(double(oldest) * rate / 1000.0);
    }

    void CloseEvents(double position) {
        const bool lastLine = m_nProcessedLines == m_nLines - 1;
        for (auto it = m_OpenEvents.begin(); it != m_OpenEvents.end();) {
            SOpenEvent& event = it->second;
            const bool write = event.count <= 0 || lastLine;
            // An episode that starts at the previous beat ends at this one; one that starts later still (opened
            // on this very line) ends here too, never before its own start.
            if (write)
                WriteEvent(it->first, event, event.start >= m_dPreviousBeat ? position : m_dPreviousBeat);
            --event.count;
            it = write ? m_OpenEvents.erase(it) : std::next(it);
        }
    }

    void WriteEvent(ANNOTATION_TYPE type, const SOpenEvent& event, double endAtBeat) {
        auto annotation = std::make_shared<CECGAnnotation>(CAnnotationID(type));
        annotation->SetStart(event.start);
        annotation->SetEnd(event.count < 0 ? event.start - event.count : endAtBeat);
        m_Set.AddSiblingAnnotationTimeOrdered(annotation);
    }

    void RecordRR(const std::string& line, const std::vector<std::string>& columns, ANNOTATION_TYPE beatType) {
        bool marked = false;
        for (const char* marker : kRRMarkers)
            marked = marked || Contains(line, marker);
        if (!marked) {
            m_RRList.clear();
            return;
        }
        const std::string rr = boost::algorithm::trim_copy(columns[std::size_t(m_Profile.m_nTimeColumn)]);
        std::int64_t value = 0;
        if (!ParseStrictInteger(rr, value) || value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max())
            throw std::runtime_error(FormatText("Invalid RR interval '%s'", rr.c_str()));
        const ANNOTATION_TYPE type = beatType != AT_BEAT_PVC && Contains(line, "\tPR\t") ? AT_BEAT_SPRVNT : beatType;
        m_RRList.emplace_back(type, std::int32_t(value));
    }

    CTextImportProfile& m_Profile;
    CECGAnnotationSet& m_Set;
    std::int64_t m_nLines = 0;
    std::map<ANNOTATION_TYPE, SOpenEvent> m_OpenEvents;
    std::deque<std::pair<ANNOTATION_TYPE, std::int32_t>> m_RRList;
    std::uint32_t m_nRRSum = 0;
    double m_dPreviousBeat = std::numeric_limits<double>::quiet_NaN();
    std::int64_t m_nProcessedLines = 1;
};

} // namespace

bool ParseStrictInteger(const std::string& text, std::int64_t& value) {
    std::size_t digits = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        digits = 1;
    if (digits == text.size())
        return false;
    for (std::size_t i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last;
}

bool ParseEventLabel(std::string text, ANNOTATION_TYPE& type, std::int16_t& count, std::vector<std::string>& further) {
    if (text.empty() || Contains(text, "Pause RR"))
        return false;
    int found = 0;
    for (const SEventWord& word : kEventWords) {
        const std::size_t at = text.find(word.word);
        if (at == std::string::npos)
            continue;
        text.erase(at, std::char_traits<char>::length(word.word));
        if (found == 0)
            type = word.type;
        else
            further.emplace_back(word.word);
        if (text.empty())
            break;
        ++found;
    }
    switch (type) {
    case AT_PAUSE:
        count = 0;
        return true;
    case AT_SINGLE_SVPB:
    case AT_SINGLE_V:
        count = 1;
        return true;
    case AT_SV_COUPLED:
    case AT_V_COUPLED:
        count = 2;
        return true;
    case AT_SV_RUN:
    case AT_V_RUN: {
        std::int64_t length = 0;
        if (!ParseStrictInteger(text.substr(0, text.find(')')), length))
            return false;
        count = Low16(length);
        return true;
    }
    case AT_AFIB:
    case AT_BRADY:
    case AT_SPRVNT_TACHY:
    case AT_SV_BIGEMINY:
    case AT_SV_TRIGEMINY:
    case AT_VENT_TACHY:
    case AT_V_BIGEMINY:
    case AT_V_TRIGEMINY:
        ++count;
        return true;
    default:
        return false;
    }
}

bool ImportColumnText(CTextImportProfile profile) {
    if (!profile.m_pAnnotationSet)
        return false;
    return CColumnTextImport(profile).Run();
}

} // namespace Velt::Ishne
