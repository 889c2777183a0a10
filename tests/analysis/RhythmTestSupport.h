#pragma once
// Beat sequences for the rhythm analysis tests: a recording at 1000 samples per second (so positions are
// milliseconds) whose beats come from letters (N normal, S supraventricular, V ventricular, U unknown, A artefact)
// with one RR value each, and readers of the rhythm episodes the analysis wrote.

#include "tests/analysis/AnalysisTestRecording.h"

#include "logging/LogHandler.h"
#include "logging/LogRecord.h"
#include "model/AnnotationTypes.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace Velt::Testing {

namespace AS = AnnotationSpecification;

inline AS::ANNOTATION_TYPE BeatTypeOf(char letter) {
    switch (letter) {
    case 'S':
        return AS::AT_BEAT_SPRVNT;
    case 'V':
        return AS::AT_BEAT_PVC;
    case 'U':
        return AS::AT_BEAT_UNKNOWN;
    case 'A':
        return AS::AT_BEAT_ARTEFACT;
    default:
        return AS::AT_BEAT_NORMAL;
    }
}

// Beats at 1000 Hz: beat i lies rr[i] after beat i - 1 (the first at 1000 ms); an RR of -1 writes no RR value.
class CBeatSequence {
public:
    CBeatSequence(const std::string& letters, const std::vector<int>& rr) : m_Recording(1000) {
        double position = 1000;
        CECGAnnotationSet& set = m_Recording.GetAnnotationSet();
        for (std::size_t i = 0; i < letters.size(); ++i) {
            if (i > 0)
                position += rr[i] > 0 ? rr[i] : 800;
            auto beat = std::make_shared<CECGAnnotation>(CAnnotationID(BeatTypeOf(letters[i])));
            beat->SetStart(position);
            auto at = set.AddSiblingAnnotationTimeOrdered(beat);
            if (i > 0 && rr[i] != -1) {
                auto value = set.AddAnnotationOfType(AS::AT_RR_VALUE, at);
                value->SetStart(position);
                value->SetValue(std::to_string(rr[i]) + " ms");
            }
            m_Starts.push_back(position);
        }
        m_Recording.SetSamplesPerLead(int(position) + 5000);
    }
    // The same RR for every beat.
    CBeatSequence(const std::string& letters, int rr) : CBeatSequence(letters, std::vector<int>(letters.size(), rr)) {}

    CAnalysisTestRecording& Recording() { return m_Recording; }
    CECGAnnotationSet& Set() { return m_Recording.GetAnnotationSet(); }
    double Start(std::size_t beat) const { return m_Starts[beat]; }
    // The top-level position of beat i.
    CECGAnnotationSet::iterator Beat(std::size_t i) {
        for (auto it = Set().BeginTop(); it != Set().EndTop(); ++it)
            if ((*it)->GetMode() == AS::AM_BEAT && (*it)->GetStart() == m_Starts[i])
                return CECGAnnotationSet::iterator(it);
        return Set().end();
    }
    std::string Letters() {
        std::string letters;
        for (auto it = Set().BeginTop(); it != Set().EndTop(); ++it) {
            if ((*it)->GetMode() != AS::AM_BEAT)
                continue;
            switch ((*it)->GetType()) {
            case AS::AT_BEAT_SPRVNT:
                letters += 'S';
                break;
            case AS::AT_BEAT_PVC:
                letters += 'V';
                break;
            case AS::AT_BEAT_NORMAL:
                letters += 'N';
                break;
            default:
                letters += '?';
            }
        }
        return letters;
    }

private:
    CAnalysisTestRecording m_Recording;
    std::vector<double> m_Starts;
};

// A rhythm episode as written: type, start, end and its children's values by type.
struct SEpisode {
    unsigned type;
    double start;
    double end;
    std::map<unsigned, std::string> values;
    bool operator<(const SEpisode& o) const { return std::tie(type, start, end) < std::tie(o.type, o.start, o.end); }
};

inline std::vector<SEpisode> Episodes(CECGAnnotationSet& set) {
    std::vector<SEpisode> episodes;
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it) {
        if ((*it)->GetMode() != AS::AM_RHYTHM)
            continue;
        SEpisode e{(*it)->GetType(), (*it)->GetStart(), (*it)->GetEnd(), {}};
        for (const auto* c = it.node->first_child; c; c = c->next_sibling)
            e.values[c->data->GetType()] = c->data->GetValueText();
        episodes.push_back(e);
    }
    return episodes;
}

inline std::vector<SEpisode> EpisodesOfType(CECGAnnotationSet& set, unsigned type) {
    std::vector<SEpisode> result;
    for (const SEpisode& e : Episodes(set))
        if (e.type == type)
            result.push_back(e);
    return result;
}

// Keeps the messages of a logger.
class CMessageCollector : public Logging::CLogHandler {
public:
    CMessageCollector() : CLogHandler(Logging::ALL) {}
    void Publish(Logging::CLogRecord& record) override { messages.push_back({record.GetLevel(), record.GetMessage()}); }
    bool Has(Logging::LogLevel level, const std::string& text) const {
        for (const auto& [l, m] : messages)
            if (l == level && m == text)
                return true;
        return false;
    }
    std::vector<std::pair<Logging::LogLevel, std::string>> messages;
};

} // namespace Velt::Testing
