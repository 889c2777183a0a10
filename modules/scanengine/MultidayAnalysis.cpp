#include "modules/scanengine/MultidayAnalysis.h"

#include "model/BeatsFamily.h"
#include "model/FamiliesGroup.h"
#include "model/editing/RRAnnotations.h"
#include "session/SessionFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <stdexcept>
#include <unordered_map>

namespace Velt::ScanEngine {

namespace AS = AnnotationSpecification;

namespace {

constexpr long long kMinutesPerDay = 1440;
constexpr long long kLeadInMinutes = 60;
constexpr long long kLeadOutMinutes = 10;
// RR values of a day are kept up to this minute after its start; the next day's lead-in covers the rest.
constexpr long long kRRKeptMinutes = 1380;
const AS::ANNOTATION_TYPE kKeptEventTypes[] = {AS::AT_AFIB, AS::AT_PAUSE, AS::AT_VENT_TACHY};

bool IsKeptEvent(const CECGAnnotation& a) {
    return a.GetMode() == AS::AM_RHYTHM &&
           std::find(std::begin(kKeptEventTypes), std::end(kKeptEventTypes), a.GetType()) != std::end(kKeptEventTypes);
}

bool IsNoise(const CECGAnnotation& a, unsigned) {
    return a.GetMode() == AS::AM_NOISE;
}
bool IsRhythmOfType(const CECGAnnotation& a, unsigned type) {
    return a.GetMode() == AS::AM_RHYTHM && a.GetType() == type;
}

// Copies the children of `from` whose kind `to` has none of below `to`.
void MoveMissingChildren(CECGAnnotationSet& set, const CECGAnnotationSet::Node* from, CECGAnnotationSet::Node* to) {
    for (const CECGAnnotationSet::Node* child = from->first_child; child; child = child->next_sibling) {
        bool present = false;
        for (const CECGAnnotationSet::Node* own = to->first_child; own && !present; own = own->next_sibling)
            present = own->data->GetAnnotationID() == child->data->GetAnnotationID();
        if (!present)
            set.AppendSubtreeCopy(child, CECGAnnotationSet::iterator(to));
    }
}

// The values of an episode that was joined from the pieces two days found, taken again over its whole extent from
// the run's RR values (top level of the set, in start order): number of beats, mean, highest and lowest heart rate
// (the mean RR of a trailing ten-second window) and the first RR interval. The beats themselves are gone by then,
// so ventricular beats count like the others here. Only the kinds the pieces carried are written; a kind without RR
// values in the episode is dropped.
void RecomputeEpisodeValues(CECGAnnotationSet& set, const CECGAnnotationPtr& episode,
                            const std::vector<std::pair<double, double>>& rr, double rate) {
    const auto node = set.FindNode(episode);
    if (node == set.end())
        return;
    std::vector<AS::ANNOTATION_TYPE> kinds;
    for (const CECGAnnotationSet::Node* child = node.node->first_child; child; child = child->next_sibling)
        kinds.push_back(child->data->GetType());
    if (kinds.empty())
        return;
    const auto first = std::lower_bound(rr.begin(), rr.end(), std::make_pair(episode->GetStart(), -1e300));
    const auto last = std::upper_bound(rr.begin(), rr.end(), std::make_pair(episode->GetEnd(), 1e300));
    const double window = 10.0 * rate;
    int beats = 0;
    double sum = 0;
    double firstRR = 0;
    long lowest = -1, highest = -1;
    std::deque<std::pair<double, double>> recent;
    double recentSum = 0;
    for (auto it = first; it < last; ++it) {
        const auto& [at, value] = *it;
        if (!(value > 0))
            continue;
        if (beats++ == 0)
            firstRR = value;
        sum += value;
        recent.emplace_back(at, value);
        recentSum += value;
        while (recent.size() > 1 && at - recent.front().first > window) {
            recentSum -= recent.front().second;
            recent.pop_front();
        }
        const long hr = std::lround(60000.0 / (recentSum / double(recent.size())));
        lowest = lowest == -1 ? hr : std::min(lowest, hr);
        highest = highest == -1 ? hr : std::max(highest, hr);
    }
    std::vector<CECGAnnotationSet::iterator> old;
    for (CECGAnnotationSet::Node* child = node.node->first_child; child; child = child->next_sibling)
        old.push_back(CECGAnnotationSet::iterator(child));
    for (auto it = old.rbegin(); it != old.rend(); ++it)
        set.Erase(*it);
    if (beats == 0)
        return;
    const std::pair<AS::ANNOTATION_TYPE, long> values[] = {{AS::AT_NR_OF_BEATS, beats},
                                                           {AS::AT_HRe_AVR, std::lround(60000.0 * beats / sum)},
                                                           {AS::AT_FIRST_RR, std::lround(firstRR)},
                                                           {AS::AT_HRe_MAX, highest},
                                                           {AS::AT_HRe_MIN, lowest}};
    for (const auto& [type, value] : values) {
        if (std::find(kinds.begin(), kinds.end(), type) == kinds.end())
            continue;
        CECGAnnotationPtr child = set.AddAnnotationOfType(type, node);
        child->SetStart(episode->GetStart());
        child->SetValue(std::to_string(value));
    }
}

std::string DayText(const char* format, int day) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, day);
    return buffer;
}

// The recording's annotations, templates and beat families as they were before the run. Templates and families
// list their beats by position in the recording's annotation tree, and the run replaces every node of that tree, so
// each listed beat is remembered by its place in pre-order and found again in the restored tree.
class CRecordingBackup {
public:
    explicit CRecordingBackup(CHolter& recording)
        : m_Recording(recording), m_Annotations(recording.GetAnnotationSet()), m_Templates(recording.GetTemplates()),
          m_Families(recording.GetFamiliesGroups()) {
        if (m_Templates.empty() && m_Families.empty())
            return;
        std::unordered_map<const CECGAnnotationSet::Node*, std::size_t> places;
        std::size_t place = 0;
        const CECGAnnotationSet& set = recording.GetAnnotationSet();
        for (auto it = set.begin(); it != set.end(); ++it)
            places.emplace(it.node, place++);
        const auto placesOf = [&](const std::vector<CECGAnnotationSet::iterator>& beats) {
            std::vector<std::size_t> found;
            for (const auto& beat : beats)
                if (const auto p = places.find(beat.node); p != places.end())
                    found.push_back(p->second);
            return found;
        };
        for (const auto& [number, beatTemplate] : m_Templates)
            if (beatTemplate)
                m_TemplateBeats.emplace_back(beatTemplate, placesOf(beatTemplate->m_vBeats));
        for (const auto& group : m_Families)
            if (group)
                for (const auto& [key, family] : group->GetFamilies())
                    if (family)
                        m_FamilyBeats.emplace_back(family, placesOf(family->GetBeats()));
    }

    void Restore() {
        CECGAnnotationSet& set = m_Recording.GetAnnotationSet();
        set.Clear();
        // The recording's set stays bound to its own aECG annotation set, so the copy goes in subtree by subtree.
        for (auto it = m_Annotations.BeginTop(); it != m_Annotations.EndTop(); ++it)
            set.AppendSubtreeCopy(it.node);
        m_Recording.GetTemplates() = m_Templates;
        m_Recording.GetFamiliesGroups() = m_Families;
        if (m_TemplateBeats.empty() && m_FamilyBeats.empty())
            return;
        std::vector<CECGAnnotationSet::iterator> nodes;
        nodes.reserve(set.Size());
        for (auto it = set.begin(); it != set.end(); ++it)
            nodes.push_back(it);
        for (const auto& [beatTemplate, places] : m_TemplateBeats) {
            beatTemplate->m_vBeats.clear();
            for (const std::size_t place : places)
                beatTemplate->m_vBeats.push_back(nodes.at(place));
        }
        for (const auto& [family, places] : m_FamilyBeats) {
            CBeatsFamily rebuilt(family->GetKey(), family->GetProperties());
            // The beats are those the family held before; one it refuses now is left out rather than failing
            // the restore.
            for (const std::size_t place : places) {
                try {
                    rebuilt.AddBeat(nodes.at(place));
                } catch (const std::exception&) {
                }
            }
            rebuilt.GetMeasures() = family->GetMeasures();
            rebuilt.SetSavedBeatCount(family->GetSavedBeatCount());
            rebuilt.SetMedianECG(family->GetStoredMedianECG());
            *family = rebuilt;
        }
    }

private:
    CHolter& m_Recording;
    CECGAnnotationSet m_Annotations;
    CTemplatesContainer m_Templates;
    std::vector<std::shared_ptr<CFamiliesGroup>> m_Families;
    std::vector<std::pair<CTemplateECGPtr, std::vector<std::size_t>>> m_TemplateBeats;
    std::vector<std::pair<std::shared_ptr<CBeatsFamily>, std::vector<std::size_t>>> m_FamilyBeats;
};

} // namespace

long long DurationSeconds(const CHolterBase* recording) {
    if (!recording || recording->GetSampleRate() == 0)
        return 0;
    return static_cast<long long>(recording->GetSamplesPerLead()) / recording->GetSampleRate();
}

bool IsMultidayRecording(const CHolterBase* recording) {
    return recording && DurationSeconds(recording) > 86400;
}

std::vector<CECGAnnotationPtr> MergeOverlapping(CECGAnnotationSet& set,
                                                bool (*selected)(const CECGAnnotation&, unsigned), unsigned arg,
                                                bool touchingJoins) {
    std::vector<CECGAnnotationPtr> joined;
    auto top = set.BeginTop();
    if (top == set.EndTop())
        return joined;
    auto reference = top;
    std::vector<CECGAnnotationSet::iterator> removed;
    for (++top; top != set.EndTop(); ++top) {
        const CECGAnnotationPtr& a = *top;
        if (!selected(*a, arg))
            continue;
        const CECGAnnotationPtr& r = *reference;
        const bool startsInside = a->GetStart() >= r->GetStart() &&
                                  (touchingJoins ? a->GetStart() <= r->GetEnd() : a->GetStart() < r->GetEnd());
        if (a->GetAnnotationID() == r->GetAnnotationID() && startsInside) {
            r->SetEnd(std::max(r->GetEnd(), a->GetEnd()));
            MoveMissingChildren(set, top.node, reference.node);
            if (joined.empty() || joined.back() != r)
                joined.push_back(r);
            removed.push_back(CECGAnnotationSet::iterator(top.node));
        } else {
            reference = top;
        }
    }
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        set.Erase(*it);
    return joined;
}

CMultidayAnalysis::CMultidayAnalysis() : m_Detector(&m_DetectorOptions) {}
CMultidayAnalysis::~CMultidayAnalysis() = default;

void CMultidayAnalysis::SetStatus(std::string text) {
    std::lock_guard lock(m_StatusMutex);
    m_sStatus = std::move(text);
}

std::string CMultidayAnalysis::GetStatusText() const {
    std::lock_guard lock(m_StatusMutex);
    return m_sStatus;
}

void CMultidayAnalysis::Stop() {
    if (m_bDetectorRunning)
        m_Detector.Stop();
    m_bStopRequested = true;
}

int CMultidayAnalysis::GetProgress() {
    if (m_bDetectorRunning) {
        const int share = m_iDayShare;
        m_iProgress =
            static_cast<int>(m_Detector.GetOverallProgress() * share * 0.9 / 100 + share * (m_iCurrentDay - 1));
    }
    return m_iProgress;
}

bool CMultidayAnalysis::KeepRule(const CECGAnnotation& found, const CECGAnnotationSet& daySet, long long w,
                                 double rate) const {
    if (found.GetMode() != AS::AM_NOISE && !IsKeptEvent(found))
        return false;
    if (w == 0)
        return true;
    const double start = found.GetStart() / rate;
    const double dayStart = static_cast<double>(w * 60);
    if (start >= dayStart)
        return true;
    // Starting in the lead-in: only the continuation of something the previous day already found. Any of the
    // previous day's annotations of the kind around the lead-in may be the one continued, not only the first: an
    // episode that the previous day saw cut off at its end must get its whole length even when an earlier one of
    // the same kind also lies in the lead-in.
    const double leadIn = static_cast<double>((w - kLeadInMinutes) * 60);
    for (auto it = daySet.begin(); it != daySet.end(); ++it) {
        const CECGAnnotation& other = **it;
        if (!(other.GetAnnotationID() == found.GetAnnotationID()))
            continue;
        const double otherStart = other.GetStart() / rate;
        const double otherEnd = other.GetEnd() / rate;
        if (otherEnd < leadIn || otherStart > dayStart)
            continue;
        if (found.GetStart() <= other.GetEnd() && found.GetEnd() >= other.GetStart())
            return true;
    }
    return false;
}

ERunResult CMultidayAnalysis::Run(CHolter* recording, Editing::CChangedDataDetails* changes,
                                  const std::string& statusText) {
    m_sLastError.clear();
    if (!recording)
        return ERunResult::NotRun;
    m_iProgress = 0;
    m_bDetectorRunning = false;
    m_bStopRequested = false;
    SetStatus({});
    if (changes) {
        // A recording whose state cannot be kept is analysed all the same; the run then cannot be undone.
        try {
            Session::StoreFullState(*changes, *recording, statusText);
        } catch (const std::exception&) {
            changes->m_bNotUndoable = true;
        }
    }
    CRecordingBackup backup(*recording);
    try {
        const ERunResult result = Analyse(recording);
        if (result == ERunResult::Stopped)
            backup.Restore();
        m_iProgress = 100;
        if (changes) {
            changes->m_bStopped = result == ERunResult::Stopped;
            // The processing history records the settings of this run; the program's shared settings, which
            // every later edit and analysis uses, are not the run's to change.
            Sordel::BeatDetectorOptionsToIniText(m_UsedDetectorOptions, changes->m_sBeatDetectorOptions);
            Sordel::RhythmAnalysisOptionsToIniText(m_UsedRhythmOptions, changes->m_sRhythmAnalysisOptions);
        }
        return result;
    } catch (const std::exception& e) {
        m_sLastError = e.what();
    } catch (...) {
        m_sLastError.clear();
    }
    m_bDetectorRunning = false;
    backup.Restore();
    return ERunResult::Failed;
}

ERunResult CMultidayAnalysis::Analyse(CHolter* recording) {
    CECGAnnotationSet& set = recording->GetAnnotationSet();
    const unsigned rateUnsigned = recording->GetSampleRate();
    if (rateUnsigned == 0)
        throw std::runtime_error("The recording has no sampling rate");
    const double rate = rateUnsigned;
    recording->GetTemplates().clear();
    recording->GetFamiliesGroups().clear();
    CECGAnnotationSet daySet;
    CECGAnnotationSet rrSet;
    if (!m_sOptionsFile.empty()) {
        m_DetectorOptions.LoadFromIniFile(m_sOptionsFile);
        m_RhythmOptions.LoadFromIniFile(m_sOptionsFile);
    }
    m_DetectorOptions.SetOption("DoTemplates", 0);
    m_RhythmOptions.SetOption("DetectSBeats", 0);
    m_UsedDetectorOptions = m_DetectorOptions;
    m_UsedRhythmOptions = m_RhythmOptions;
    Sordel::CVELTRhythmAnalysis rhythm(&m_RhythmOptions);

    const long long duration = DurationSeconds(recording);
    const long long totalMinutes = duration / 60;
    // The detector reads a partial last minute too; without it the last seconds of the recording would have no beats.
    const long long samplesPerMinute = static_cast<long long>(rateUnsigned) * 60;
    const long long minutesWithData =
        (static_cast<long long>(recording->GetSamplesPerLead()) + samplesPerMinute - 1) / samplesPerMinute;
    const long long days = (totalMinutes + kMinutesPerDay - 1) / kMinutesPerDay;
    m_iDayShare = days > 0 ? static_cast<int>(95 / days) : 0;
    const int share = m_iDayShare;
    for (long long w = 0; w < totalMinutes; w += kMinutesPerDay) {
        if (m_bStopRequested)
            return ERunResult::Stopped;
        m_DetectorOptions.SetOption("StartMinute", static_cast<std::int32_t>(std::max(0LL, w - kLeadInMinutes)));
        m_DetectorOptions.SetOption(
            "EndMinute", static_cast<std::int32_t>(std::min(minutesWithData, w + kMinutesPerDay + kLeadOutMinutes)));
        set.Clear();
        const int day = static_cast<int>(w / kMinutesPerDay + 1);
        m_iCurrentDay = day;
        SetStatus(DayText("Day %d - Detection of Beats", day));
        m_bDetectorRunning = true;
        const bool finished = m_Detector.Analyze(recording, &set, nullptr);
        m_bDetectorRunning = false;
        if (!finished || m_bStopRequested)
            return ERunResult::Stopped;

        SetStatus(DayText("Day %d - Detection of Events", day));
        set.SortByTime();
        // The beats go into the day set without their RR values: those are computed there, over two days of beats.
        rhythm.Analyze(recording, &m_DetectorOptions);
        m_iProgress = m_iProgress + static_cast<int>(share * 0.05);

        const double dayBegin = static_cast<double>(w * 60);
        const double dayEnd = static_cast<double>((w + kMinutesPerDay) * 60);
        const bool lastDay = w + kMinutesPerDay >= totalMinutes;
        // Beats and noise regions are taken alone; rhythm events keep their value children (beats, heart rates).
        std::vector<CECGAnnotationSet::iterator> taken;
        for (auto it = set.begin(); it != set.end(); ++it) {
            const CECGAnnotation& a = **it;
            if (a.GetMode() == AS::AM_BEAT) {
                const double t = a.GetStart() / rate;
                if (t >= dayBegin && (lastDay || t < dayEnd))
                    taken.push_back(it);
            } else if ((a.GetMode() == AS::AM_NOISE || a.GetMode() == AS::AM_RHYTHM) && KeepRule(a, daySet, w, rate)) {
                taken.push_back(it);
            }
        }
        for (const auto& it : taken) {
            if ((*it)->GetMode() == AS::AM_RHYTHM)
                daySet.AppendSubtreeCopy(it.node);
            else
                daySet.AddAnnotationCopy(**it);
        }
        if (m_bStopRequested)
            return ERunResult::Stopped;
        daySet.SortByTime();
        MergeOverlapping(daySet, &IsNoise, 0);
        m_iProgress = m_iProgress + static_cast<int>(share * 0.05);

        if (w > 0) {
            if (m_bStopRequested)
                return ERunResult::Stopped;
            if (w > kMinutesPerDay) {
                const double keepFrom = static_cast<double>((w - kMinutesPerDay) * 60);
                for (auto it = daySet.BeginTop(); it != daySet.EndTop();) {
                    const CECGAnnotation& a = **it;
                    if (a.GetMode() == AS::AM_BEAT && a.GetStart() / rate < keepFrom) {
                        auto next = it;
                        ++next;
                        daySet.Erase(CECGAnnotationSet::iterator(it.node));
                        it = next;
                    } else {
                        ++it;
                    }
                }
            }
        }
        Editing::ComputeRRAnnotations(&daySet, static_cast<int>(rateUnsigned));
        const double rrFrom = static_cast<double>((w - kLeadInMinutes) * 60);
        const double rrTo = static_cast<double>((w + kRRKeptMinutes) * 60);
        for (auto it = daySet.begin(); it != daySet.end(); ++it) {
            const CECGAnnotation& a = **it;
            if (a.GetType() != AS::AT_RR_VALUE)
                continue;
            const double t = a.GetStart() / rate;
            if (t >= rrFrom && (lastDay || t < rrTo))
                rrSet.AddAnnotationCopy(a);
        }
        m_iProgress = day * share;
        if (m_DayFinished)
            m_DayFinished(day);
    }
    if (m_bStopRequested)
        return ERunResult::Stopped;

    SetStatus("Finalising multiday analysis");
    set.Clear();
    for (auto it = daySet.BeginTop(); it != daySet.EndTop(); ++it) {
        const CECGAnnotation& a = **it;
        if (a.GetMode() == AS::AM_RHYTHM || a.GetMode() == AS::AM_NOISE)
            set.AppendSubtreeCopy(it.node);
    }
    std::vector<std::pair<double, double>> rr;
    for (auto it = rrSet.BeginTop(); it != rrSet.EndTop(); ++it) {
        set.AddAnnotationCopy(**it);
        rr.emplace_back((*it)->GetStart(), (*it)->GetValue().GetNumber());
    }
    std::sort(rr.begin(), rr.end());
    set.SortByTime();
    // An episode that both days found becomes one, whose values are taken again over its whole length. A pause
    // that both days found is the same pause twice; two pauses in a row only touch and stay two.
    for (const auto type : kKeptEventTypes)
        for (const auto& episode : MergeOverlapping(set, &IsRhythmOfType, type, type != AS::AT_PAUSE))
            RecomputeEpisodeValues(set, episode, rr, rate);
    return ERunResult::Finished;
}

} // namespace Velt::ScanEngine
