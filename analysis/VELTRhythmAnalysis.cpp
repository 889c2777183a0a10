/*
 * Derives rhythm annotations from a recording's beats: atrial fibrillation, premature beats,
 * pauses, prolonged intervals, bradycardia, ectopic patterns and tachycardias. CollectBeats lays
 * the beats out in vectors that share one index, which the later steps read by that index. Analyze
 * runs the steps in an order that matters: fibrillation masks the premature-beat step, whose
 * references and new labels feed the pause and pattern steps. AnalyzeRange repeats just the
 * pattern step around an edit. Apart from fibrillation, which is written at once, episodes gather
 * in m_Found until Commit puts them into the annotation tree with their figures as children.
 */
#include "analysis/VELTRhythmAnalysis.h"

#include "analysis/AfDetector.h"
#include "analysis/TemplateWaveformGenerator.h"

#include "model/Rounding.h"
#include "model/editing/RRAnnotations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace Velt::Sordel {

namespace AS = AnnotationSpecification;

namespace {

constexpr const char* kLoggerName = "MERLO v1.5.0";
constexpr const char* kSourceName = "VELTRhythmAnalysis";
constexpr int kSourceLine = 157;
// A beat shortened by this part of what the premature index asks (10 % for the default 75 %) is premature too when
// the next interval is so many times its own (the sinus node reset by an atrial beat), or when the next is premature.
constexpr float kResetShortening = 0.4f;
constexpr float kResetLengthening = 1.2f;
// The rate (bpm) below which a sustained run of apparently premature beats is a rhythm, not a tachycardia.
constexpr int kTachycardiaRate = 100;

// Artefact beats fail this test and do not enter m_Beats. Beats of unknown type pass: they hold
// their place in the series, and IsCounted sorts them out later.
bool IsAnalysedBeat(const CECGAnnotation& a) {
    if (a.GetMode() != AS::AM_BEAT)
        return false;
    switch (a.GetType()) {
    case AS::AT_BEAT_UNKNOWN:
    case AS::AT_BEAT_NORMAL:
    case AS::AT_BEAT_SPRVNT:
    case AS::AT_BEAT_BBB:
    case AS::AT_BEAT_PACE:
    case AS::AT_BEAT_PVC:
    case AS::AT_BEAT_VESC:
    case AS::AT_BEAT_FUSION:
        return true;
    default:
        return false;
    }
}

// Flattens all descendants into one list. Siblings are stacked last to first, so they come off in
// tree order, each followed by its own descendants. The copies stay usable after the annotation is
// erased from the tree.
AnnotationWithChildren CopyWithChildren(const CECGAnnotationSet::iterator& position) {
    AnnotationWithChildren copy(**position);
    if (!position.node)
        return copy;
    std::vector<const CECGAnnotationSet::Node*> pending;
    for (const auto* c = position.node->last_child; c; c = c->prev_sibling)
        pending.push_back(c);
    while (!pending.empty()) {
        const auto* node = pending.back();
        pending.pop_back();
        copy.children.push_back(*node->data);
        for (const auto* c = node->last_child; c; c = c->prev_sibling)
            pending.push_back(c);
    }
    return copy;
}

// Positions are samples held as doubles, so equal means less than half a sample apart: 1000.0 and
// 1000.4 match, 1000.0 and 1000.5 do not. NaN matches NaN and nothing else; a plain comparison
// would call two of them different.
bool SamePosition(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::fabs(a - b) < 0.5;
}

// The top-level annotation that holds the position (itself when it is at the top level).
CECGAnnotationSet::iterator TopLevelOf(const CECGAnnotationSet& set, CECGAnnotationSet::iterator position) {
    if (!position.node || set.GetTree().is_end(position.node))
        return set.end();
    auto* node = position.node;
    while (node->parent)
        node = node->parent;
    return CECGAnnotationSet::iterator(node);
}

} // namespace

// Both tests rest on the numeric order of the enumerators, so a type inserted between the bounds
// becomes a pattern. CollectBeats names the two tachycardias itself, beside its call of this
// function.
bool IsEctopicBeatPattern(unsigned type) {
    return (type >= AS::AT_SINGLE_SVPB && type <= AS::AT_SV_TRIGEMINY) ||
           (type >= AS::AT_SINGLE_V && type <= AS::AT_V_TRIGEMINY);
}

const std::vector<AS::ANNOTATION_TYPE>& UserKeptRhythmTypes() {
    static const std::vector<AS::ANNOTATION_TYPE> types = {
        AS::AT_ATRIAL_FLUTTER,      AS::AT_ATRIAL_TACHYCARDIA, AS::AT_VENTRICULAR_FIBRILLATION,
        AS::AT_VENTRICULAR_FLUTTER, AS::AT_TORSADE_DE_POINTES, AS::AT_AVB_1,
        AS::AT_AVB2_TYPE1,          AS::AT_AVB2_TYPE2,         AS::AT_AVB_3,
        AS::AT_ST_ELEVATION,        AS::AT_ST_DEPRESSION};
    return types;
}

// A rhythm is replaced unless UserKeptRhythmTypes lists it, so a new rhythm type counts as
// replaceable until it is added there.
bool IsReplacedByBeatAnalysis(const CECGAnnotation& annotation) {
    switch (annotation.GetMode()) {
    case AS::AM_BEAT:
    case AS::AM_UNCONFIRMED_BEAT:
    case AS::AM_NOISE:
        return true;
    case AS::AM_RHYTHM: {
        const auto& kept = UserKeptRhythmTypes();
        return std::find(kept.begin(), kept.end(), annotation.GetType()) == kept.end();
    }
    default:
        // The RR values a day-by-day analysis kept without their beats, and the extreme values of the old beats.
        switch (annotation.GetType()) {
        case AS::AT_RR_VALUE:
        case AS::AT_RR_MIN:
        case AS::AT_RR_MAX:
        case AS::AT_HR_MIN:
        case AS::AT_HR_MAX:
            return true;
        default:
            return false;
        }
    }
}

// The options are kept by pointer and must outlive this object.
CVELTRhythmAnalysis::CVELTRhythmAnalysis(CVELTRhythmAnalysisOptions* options)
    : m_pOptions(options), m_Logger(kLoggerName) {
    if (!m_pOptions)
        throw std::runtime_error("Invalid rhythm analysis options");
}

CVELTRhythmAnalysis::~CVELTRhythmAnalysis() = default;

void CVELTRhythmAnalysis::Log(int level, const std::string& message) {
    m_Logger.Log(Logging::LogLevel(level), kSourceName, kSourceLine, message);
}

bool CVELTRhythmAnalysis::IsCounted(std::size_t i) const {
    const unsigned type = Type(i);
    return type != AS::AT_BEAT_UNKNOWN && IsAnalysedBeat(*m_Beats[i]->data);
}

// Needs i of at least 1, since the interval starts at the beat before. An artefact between the two
// beats or an overlap with noise makes the signal unknown. Touching is no overlap: for beats at
// 1000 and 1800, noise from 900 to 1000 is ignored, while noise from 1799 on counts.
bool CVELTRhythmAnalysis::IsKnownSignalBefore(std::size_t i) const {
    if (i < m_ArtefactBefore.size() && m_ArtefactBefore[i])
        return false;
    const double from = Start(i - 1), to = Start(i);
    for (const CECGAnnotationPtr& noise : m_Noise)
        if (noise->GetStart() < to && noise->GetEnd() > from)
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Collecting the beats and the per-beat series

void CVELTRhythmAnalysis::CollectBeats(Position first, Position end, bool collectOldEpisodes) {
    // The results of an earlier run go too, m_Removed, m_Inserted and m_Changed included, so they
    // must be fetched before the next run starts.
    m_RR.clear();
    m_Beats.clear();
    m_Removed.clear();
    m_Inserted.clear();
    m_Changed.clear();
    m_RefRR.clear();
    m_RRp.clear();
    m_ArtefactBefore.clear();
    m_Noise = m_pSet->GetAnnotationsOfMode(AS::AM_NOISE);
    bool artefact = false;
    for (Position it = first; it != end && it != m_pSet->end(); ++it) {
        const CECGAnnotation& a = **it;
        const unsigned type = a.GetType();
        // The flag stays up until the next analysed beat takes it, so an artefact marks the
        // interval it lies in and no other.
        if (a.GetMode() == AS::AM_BEAT && type == AS::AT_BEAT_ARTEFACT)
            artefact = true;
        if (collectOldEpisodes &&
            (IsEctopicBeatPattern(type) || type == AS::AT_SPRVNT_TACHY || type == AS::AT_VENT_TACHY)) {
            // The old episode is noted but stays in the tree for now, because erasing it here
            // would pull the node from under the iterator. Its children are skipped, as they are
            // part of the copy.
            m_Removed.push_back({it, CopyWithChildren(it)});
            it.skip_children_once();
            continue;
        }
        if (IsAnalysedBeat(a)) {
            m_Beats.push_back(it.node);
            m_ArtefactBefore.push_back(artefact);
            artefact = false;
            int rr = -1;
            // For the later steps -1 marks a beat without a usable interval; it is set again after
            // a failed call, whatever that call left in rr.
            if (!Editing::GetBeatRRValue(*m_pSet, it, rr))
                rr = -1;
            m_RR.push_back(rr);
        }
    }
}

// Running mean of the accepted intervals in ms, the beat's own included. Accepted means longer
// than 400 ms (60000 / 400 is 150 and fails the rate test, 401 gives 149), below the pause
// threshold and below 2500 ms. A mean exists from more than half a window on: with a window of 8,
// from 5 values. Elsewhere m_RRp stays -1.
void CVELTRhythmAnalysis::BuildRRpSeries() {
    const std::size_t w = std::size_t(Option("RRpWindowSize"));
    const int pause = Option("PauseThreshold");
    std::deque<int> window;
    std::int64_t windowSum = 0;
    std::int64_t lastAccepted = 0;
    m_RRp.assign(m_Beats.size(), -1);
    for (std::size_t i = 0; i < m_Beats.size(); ++i) {
        // Room is made before the new interval is judged, so a rejected or missing one still costs
        // the oldest value: a full window of 8 falls to 7 and is full again with the next accepted
        // interval.
        if (window.size() == w) {
            windowSum -= window.front();
            window.pop_front();
        }
        const int rr = m_RR[i];
        if (rr == -1) {
            // A few beats without an interval do not end the mean. Once such a beat comes more
            // than w beats after the last accepted one, the window is too old and starts empty.
            if (std::int64_t(w) < std::int64_t(i) - lastAccepted) {
                window.clear();
                windowSum = 0;
            }
            continue;
        }
        if (rr > 0 && rr < pause && 60000 / rr < 150 && rr < 2500) {
            window.push_back(rr);
            windowSum += rr;
            lastAccepted = std::int64_t(i);
        }
        if (window.size() > w / 2)
            m_RRp[i] = int(windowSum / std::int64_t(window.size()));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Writing episodes

bool CVELTRhythmAnalysis::IsListed(const CECGAnnotation& annotation) const {
    // Keeps Commit from writing an episode that the caller does not want again or that is on the
    // list of kept ones. The type and both ends must match; either list may be null.
    for (const auto* list : {m_pDoNotRecreate, m_pKeep}) {
        if (!list)
            continue;
        for (const CECGAnnotation& entry : *list)
            if (entry.GetAnnotationID() == annotation.GetAnnotationID() &&
                SamePosition(entry.GetStart(), annotation.GetStart()) &&
                SamePosition(entry.GetEnd(), annotation.GetEnd()))
                return true;
    }
    return false;
}

// A value of -1 means not measured and writes no child. Each child takes the parent's start. A
// mean RR of 800 ms becomes a mean rate of 75 bpm; a mean of 0 or less counts as not measured.
void CVELTRhythmAnalysis::WriteChildren(const RhythmEpisode& episode, Position at) {
    const CECGAnnotation* parent = at->get();
    const int meanHR = episode.meanRR > 0 ? RoundToIntChecked(60000.0 / episode.meanRR) : -1;
    const std::pair<AS::ANNOTATION_TYPE, int> children[] = {{AS::AT_NR_OF_BEATS, episode.beats},
                                                            {AS::AT_HRe_AVR, meanHR},
                                                            {AS::AT_FIRST_RR, episode.firstRR},
                                                            {AS::AT_HRe_MAX, episode.maximumHR},
                                                            {AS::AT_HRe_MIN, episode.minimumHR}};
    for (const auto& [type, value] : children) {
        if (value == -1)
            continue;
        CECGAnnotationPtr child = m_pSet->AddAnnotationOfType(type, at);
        child->SetStart(parent->GetStart());
        child->GetValue().SetInteger(value);
    }
}

// m_Found is left filled: it must be emptied before the next step commits, or its episodes would
// be written twice. Each insertion serves as the hint for the next one.
void CVELTRhythmAnalysis::Commit() {
    CECGAnnotationSet::sibling_iterator hint = m_pSet->BeginTop();
    for (const RhythmEpisode& episode : m_Found) {
        if (IsListed(*episode.annotation))
            continue;
        // The episode was made for the tree: the tree takes it rather than a copy of it.
        const Position inserted = m_pSet->InsertSiblingTimeOrdered(episode.annotation, hint);
        hint = CECGAnnotationSet::sibling_iterator(inserted);
        WriteChildren(episode, inserted);
        m_Inserted.push_back(inserted);
    }
}

// Puts back a copy of a rhythm and works out its lowest and highest heart rate from the
// annotations it spans. Nothing is added to m_Inserted, so GetInsertedAnnotations does not report
// these rhythms.
void CVELTRhythmAnalysis::ReinsertRhythm(const CECGAnnotation& rhythm) {
    const Position inserted = m_pSet->AddSiblingAnnotationTimeOrdered(std::make_shared<CECGAnnotation>(rhythm));
    CECGAnnotationSet::sibling_iterator last(inserted);
    CECGAnnotationSet::sibling_iterator walk(inserted);
    // The walk goes over top-level siblings and leaves `last` on the one before the first that
    // starts after the rhythm's end. The negated test lets a NaN start pass, so an annotation
    // without a position does not cut the span short.
    for (++walk; walk != m_pSet->EndTop() && !((*walk)->GetStart() > rhythm.GetEnd()); ++walk)
        last = walk;
    const unsigned type = rhythm.GetType();
    const bool ventricularRhythm = type == AS::AT_VENT_TACHY || type == AS::AT_V_RUN ||
                                   type == AS::AT_VENTRICULAR_FIBRILLATION || type == AS::AT_VENTRICULAR_FLUTTER ||
                                   type == AS::AT_TORSADE_DE_POINTES;
    int minimum = -1, maximum = -1;
    RhythmEpisode episode;
    // A rate counted from the episode's start alone would be that of its first interval or two: an irregular
    // rhythm's shortest interval would stand for its fastest rate.
    if (Editing::ComputeWindowedHeartRateRange(&minimum, &maximum, *m_pSet, inserted, Position(last), m_nRate,
                                               !ventricularRhythm, 10)) {
        if (minimum > 0)
            episode.minimumHR = minimum;
        if (maximum > 0)
            episode.maximumHR = maximum;
    }
    WriteChildren(episode, inserted);
}

CVELTRhythmAnalysis::RhythmEpisode CVELTRhythmAnalysis::MakeEpisode(unsigned type, double start, double end) const {
    RhythmEpisode episode;
    episode.annotation = std::make_shared<CECGAnnotation>(CAnnotationID(AS::ANNOTATION_TYPE(type)));
    episode.annotation->SetStart(start);
    episode.annotation->SetEnd(end);
    return episode;
}

// ---------------------------------------------------------------------------------------------------------------
// Statistics shared by the steps

int CVELTRhythmAnalysis::MeanRR(std::size_t i, std::size_t j, bool excludeV) const {
    // Returns -1 when no statistics could be computed; WriteChildren and the tachycardia test both
    // read that as no mean.
    int mean = -1;
    if (!Editing::ComputeHeartRateStatistics(nullptr, nullptr, &mean, *m_pSet, Position(m_Beats[i]),
                                             Position(m_Beats[j]), m_nRate, excludeV, 10))
        return -1;
    return mean;
}

// Slides a window of at most 10 s that ends at each beat k in turn and takes the lowest and
// highest window rate. Early windows are short: for intervals of 500 and 600 ms the first gives
// 120 bpm and the second, with a mean of 550, gives 109, so the range is 109 to 120. Both values
// stay -1 when no interval qualifies.
void CVELTRhythmAnalysis::HeartRateRange(std::size_t i, std::size_t j, bool excludeV, int& minimum,
                                         int& maximum) const {
    minimum = maximum = -1;
    const double span = 10.0 * m_nRate;
    std::size_t from = i;
    for (std::size_t k = i; k <= j; ++k) {
        while (from < k && Start(k) - Start(from) > span)
            ++from;
        std::int64_t sum = 0;
        int count = 0;
        for (std::size_t m = from; m <= k; ++m) {
            if (m_RR[m] <= 0)
                continue;
            // m_RR[m] runs from beat m - 1 to beat m, so a ventricular beat rules out two
            // intervals: the one that leads to it and the one that follows.
            if (excludeV && (Type(m) == AS::AT_BEAT_PVC || (m > 0 && Type(m - 1) == AS::AT_BEAT_PVC)))
                continue;
            sum += m_RR[m];
            ++count;
        }
        if (count == 0)
            continue;
        // The window's mean RR in whole milliseconds, as the episode's own mean RR is, so that the mean heart rate
        // of a stretch shorter than the window is the rate of its last window and lies within the range.
        const int hr = RoundToIntChecked(60000.0 / RoundToIntChecked(double(sum) / count));
        if (minimum == -1 || hr < minimum)
            minimum = hr;
        if (maximum == -1 || hr > maximum)
            maximum = hr;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Entry points

void CVELTRhythmAnalysis::Analyze(CHolter* holter, CVeltBeatDetectorOptions* detectorOptions,
                                  const std::vector<CECGAnnotation>* doNotRecreate,
                                  const std::vector<CECGAnnotation>* keep) {
    if (!holter)
        throw std::runtime_error("Invalid holter");
    m_pHolter = holter;
    m_pDoNotRecreate = doNotRecreate;
    m_pKeep = keep;
    m_pSet = &holter->GetAnnotationSet();
    m_nRate = int(holter->GetSampleRate());
    m_bDetectSBeats = Option("DetectSBeats") != 0;
    m_bFindRhythms = Option("FindRhythms") != 0;
    m_bFindAfibs = Option("FindAfibs") != 0;

    // Must come before RemoveOldRhythms, because it clears m_Removed, which that step may fill.
    // m_Beats holds tree nodes rather than copies, so the steps that follow must not erase a beat.
    CollectBeats(m_pSet->begin(), m_pSet->end(), false);
    BuildRRpSeries();

    Log(Logging::INFO, "Arrhythmia Analysis started");
    std::string settings;
    RhythmAnalysisOptionsToIniText(*m_pOptions, settings);
    Log(Logging::INFO, settings);

    RemoveOldRhythms();

    // Remembers by start the beats that lose their supraventricular label here.
    // MakeSupraventricular takes out those that get it back, so what is left after the
    // premature-beat step has really changed and goes to m_Changed.
    m_Relabelled.clear();
    if (m_bDetectSBeats) {
        // The premature-beat step decides anew which beats are supraventricular.
        for (CECGAnnotationSet::Node* node : m_Beats)
            if (const Position beat(node); (*beat)->GetType() == AS::AT_BEAT_SPRVNT) {
                (*beat)->SetAnnotationID(CAnnotationID(AS::AT_BEAT_NORMAL));
                m_Relabelled[(*beat)->GetStart()] = beat;
            }
    }

    // Fibrillation comes before the premature beats, because DetectPrematureBeats reads the
    // episodes from the tree and calls no beat inside them premature.
    if (m_bFindRhythms) {
        m_Found.clear();
        if (m_bFindAfibs)
            DetectAtrialFibrillation();
    }

    // With a window of 8, 8 beats are too few and 9 are enough. The remaining steps are skipped,
    // but fibrillation written above stays in the tree.
    if (m_Beats.size() <= std::size_t(Option("RRpWindowSize"))) {
        Log(Logging::WARNING, "Unable to perform Arrhythmia Analysis: not enough annotations");
        ReleaseWorkingSet();
        return;
    }

    DetectPrematureBeats();
    for (const auto& [start, beat] : m_Relabelled)
        m_Changed.push_back(beat);

    if (m_bFindRhythms) {
        DetectPausesAndProlongedRR();
        m_Found.clear();
        DetectBradycardia();
        m_Found.clear();
    }

    DetectPatterns(m_pSet->begin(), m_pSet->end(), false);

    // From here on the stored positions are dead; the copies beside them remain for
    // GetRhythmAnnotations.
    for (const RemovedRhythm& removed : m_Removed)
        m_pSet->Erase(removed.position);

    Log(Logging::INFO, "Arrhythmia Analysis done");
    UpdateTemplates(detectorOptions);
    ReleaseWorkingSet();
}

// Swapping with an empty container gives the memory back, which clear() need not do. m_Removed and
// m_Inserted are left alone, because the two getters read them after the run.
void CVELTRhythmAnalysis::ReleaseWorkingSet() {
    std::vector<int>().swap(m_RR);
    std::vector<int>().swap(m_RRp);
    std::vector<int>().swap(m_RefRR);
    std::vector<CECGAnnotationSet::Node*>().swap(m_Beats);
    std::vector<bool>().swap(m_ArtefactBefore);
    std::vector<CECGAnnotationPtr>().swap(m_Noise);
    std::vector<RhythmEpisode>().swap(m_Found);
    std::deque<int>().swap(m_RefWindow);
    m_Relabelled.clear();
}

void CVELTRhythmAnalysis::RemoveOldRhythms() {
    // With FindRhythms on, all rhythms go and chosen ones return. With DetectSBeats alone, the
    // supraventricular episodes are noted in m_Removed and erased at the end of Analyze. With
    // neither, this step removes nothing.
    if (m_bFindRhythms) {
        std::vector<CECGAnnotation> keptAF;
        // Fibrillation that is not searched for again has to survive, so it is copied before the
        // deletion takes the originals.
        if (!m_bFindAfibs)
            for (const CECGAnnotationPtr& af : m_pSet->GetAnnotationsOfType(AS::AT_AFIB))
                keptAF.push_back(*af);
        m_pSet->DeleteAnnotationsOfMode(AS::AM_RHYTHM);
        for (const CECGAnnotation& af : keptAF)
            ReinsertRhythm(af);
        // When fibrillation is not searched for, its episodes have just been put back from the
        // tree; taking them from this list as well could double them.
        if (m_pKeep)
            for (const CECGAnnotation& entry : *m_pKeep)
                if (m_bFindAfibs || entry.GetType() != AS::AT_AFIB)
                    ReinsertRhythm(entry);
    } else if (m_bDetectSBeats) {
        for (Position it = m_pSet->begin(); it != m_pSet->end(); ++it) {
            const CECGAnnotation& a = **it;
            if (a.GetMode() == AS::AM_RHYTHM && a.GetType() >= AS::AT_SPRVNT_TACHY &&
                a.GetType() <= AS::AT_SV_TRIGEMINY) {
                m_Removed.push_back({it, CopyWithChildren(it)});
                it.skip_children_once();
            }
        }
    }
}

// Redoes the pattern step between two positions after an edit. Beat labels are taken as they
// stand, and fibrillation, pauses and bradycardia are not searched for again.
void CVELTRhythmAnalysis::AnalyzeRange(CHolter* holter, Position first, Position end) {
    if (!holter)
        throw std::runtime_error("Invalid holter");
    m_pSet = &holter->GetAnnotationSet();
    m_nRate = int(holter->GetSampleRate());
    // The lists belong to a whole-recording run; an edit compares with nothing.
    m_pDoNotRecreate = nullptr;
    m_pKeep = nullptr;

    // The widening below steps from sibling to sibling, so both ends are first lifted to the top
    // level.
    first = TopLevelOf(*m_pSet, first);
    end = TopLevelOf(*m_pSet, end);
    // Widen the range by three beats on either side, counting again after every ventricular or supraventricular
    // beat, so that a pattern cut by the edit is seen whole.
    const auto counts = [](const CECGAnnotation& a, int& counter) {
        if (a.GetMode() != AS::AM_BEAT || a.GetType() == AS::AT_BEAT_ARTEFACT)
            return;
        if (a.GetType() == AS::AT_BEAT_PVC || a.GetType() == AS::AT_BEAT_SPRVNT)
            counter = 0;
        else
            ++counter;
    };
    // Going back over N, N, V, N, N, N the counter runs 1, 2, 0, 1, 2, 3 and the walk stops.
    // Noise, rhythms and artefacts leave it unchanged, so the range can grow by far more than
    // three annotations.
    int counter = 0;
    while (first.node != m_pSet->BeginTop().node && counter < 3) {
        if (first != m_pSet->end())
            counts(**first, counter);
        first = Position(first.node->prev_sibling);
    }
    counter = 0;
    while (end != m_pSet->end() && counter < 3) {
        counts(**end, counter);
        end = Position(end.node->next_sibling);
    }

    CollectBeats(first, end, true);
    // Without beats nothing can replace the old episodes, so the list is emptied: they stay in the
    // tree and are not reported as removed.
    if (m_Beats.empty()) {
        m_Removed.clear();
        ReleaseWorkingSet();
        return;
    }
    // The old episodes are erased after the pattern step, not before, because `first` may stand on
    // one of them and DetectPatterns reads its start.
    DetectPatterns(first, end, true);
    for (const RemovedRhythm& removed : m_Removed)
        m_pSet->Erase(removed.position);
    ReleaseWorkingSet();
}

void CVELTRhythmAnalysis::GetRhythmAnnotations(std::vector<AnnotationWithChildren>& out) const {
    for (const RemovedRhythm& removed : m_Removed)
        out.push_back(removed.annotation);
}

// The copies are made from the tree at the time of the call, so the inserted annotations must
// still be in it.
void CVELTRhythmAnalysis::GetInsertedAnnotations(std::vector<AnnotationWithChildren>& out) const {
    for (const Position& inserted : m_Inserted)
        out.push_back(CopyWithChildren(inserted));
}

void CVELTRhythmAnalysis::UpdateTemplates(CVeltBeatDetectorOptions* detectorOptions) {
    if (!m_pHolter || m_pHolter->GetTemplates().empty())
        return;
    // Declared before the generator, which keeps a pointer to the options and so must be destroyed
    // first. The changed beats are then sorted by the label they carry now.
    CVeltBeatDetectorOptions defaults;
    CTemplateWaveformGenerator generator(m_pHolter, detectorOptions ? detectorOptions : &defaults, nullptr);
    std::vector<Position> normal, supraventricular;
    for (const Position& beat : m_Changed) {
        if ((*beat)->GetType() == AS::AT_BEAT_NORMAL)
            normal.push_back(beat);
        else if ((*beat)->GetType() == AS::AT_BEAT_SPRVNT)
            supraventricular.push_back(beat);
    }
    generator.MoveBeatsToNewTemplates(normal, AS::AT_BEAT_NORMAL);
    generator.MoveBeatsToNewTemplates(supraventricular, AS::AT_BEAT_SPRVNT);
}

// ---------------------------------------------------------------------------------------------------------------
// Atrial fibrillation

void CVELTRhythmAnalysis::DetectAtrialFibrillation() {
    // The detector's episodes are filtered by length, cut at supraventricular beats and written at
    // once. An exception from the detector ends this step with a warning, and the rest of the
    // analysis goes on without new fibrillation.
    Log(Logging::INFO, "AF Detection");
    CAfDetector detector(m_nRate, Option("AFFilterLength"));
    detector.SetThresholds(Option("AFThreshold"), Option("AFNSRThreshold"));
    std::vector<CAfDetector::Episode> episodes;
    try {
        std::vector<CECGAnnotationPtr> beats;
        beats.reserve(m_Beats.size());
        for (const CECGAnnotationSet::Node* beat : m_Beats)
            beats.push_back(beat->data);
        episodes = detector.Run(beats);
    } catch (const std::exception&) {
        Log(Logging::WARNING, "Problems in the AF engine.");
        Log(Logging::INFO, "AF Detection done");
        return;
    }
    const int minimumSeconds = Option("AfibDuration");
    const int filterThird = Option("AFFilterLength") / 3;
    for (const auto& [start, end] : episodes) {
        if (start == end)
            break;
        char text[96];
        std::snprintf(text, sizeof text, "AF: %ld - %ld\n", long(start), long(end));
        Log(Logging::INFO, text);
        if (start >= end)
            Log(Logging::WARNING, "error invalid AF region");
        // At 250 Hz an episode of 7000 samples lasts 28 s and is dropped when 30 s are asked for.
        // A reversed episode has a negative length and drops out here as well for a minimum of 0
        // or more.
        if (m_nRate <= 0 || double(minimumSeconds) > double(end - start) / m_nRate)
            continue;
        CECGAnnotation af{CAnnotationID(AS::AT_AFIB)};
        af.SetStart(double(start));
        af.SetEnd(double(end));
        if (IsListed(af))
            continue;
        // A supraventricular beat inside the episode cuts it: atrial activity was seen there.
        std::vector<std::pair<double, double>> pieces;
        double pieceStart = af.GetStart();
        int count = 0;
        bool cut = false;
        // count holds the beats of the current piece. With a filter length of 30 a piece needs
        // more than 10: a supraventricular beat after 12 beats closes the piece at the beat before
        // it, and one after 4 beats discards them. Either way the next piece starts at the beat
        // after, though the cutting beat is already counted towards it.
        for (std::size_t j = 0; j < m_Beats.size(); ++j) {
            if (Start(j) < af.GetStart())
                continue;
            const bool lastBeat = j + 1 == m_Beats.size();
            if (Type(j) == AS::AT_BEAT_SPRVNT) {
                if (count > filterThird && j > 0) {
                    pieces.emplace_back(pieceStart, Start(j - 1));
                    cut = true;
                }
                if (!lastBeat)
                    pieceStart = Start(j + 1);
                count = 0;
            }
            ++count;
            if (af.GetEnd() < Start(j) || lastBeat) {
                // The tail has to reach the minimum just when a cut was made; without one it is
                // kept however short. A late cut can move pieceStart past the end of the episode,
                // hence the second test.
                if (!(cut && count <= filterThird) && af.GetEnd() > pieceStart)
                    pieces.emplace_back(pieceStart, af.GetEnd());
                break;
            }
        }
        for (const auto& [from, to] : pieces) {
            CECGAnnotation piece = af;
            piece.SetStart(from);
            piece.SetEnd(to);
            ReinsertRhythm(piece);
        }
    }
    Log(Logging::INFO, "AF Detection done");
}

// ---------------------------------------------------------------------------------------------------------------
// Supraventricular premature beats

int CVELTRhythmAnalysis::WindowMean() const {
    if (m_RefWindow.empty())
        return -1;
    std::int64_t sum = 0;
    for (int v : m_RefWindow)
        sum += v;
    return int(sum / std::int64_t(m_RefWindow.size()));
}

// Fills the window with copies of the mean RR of up to 2000 beats on either side, counting
// intervals above 400 ms, and returns the beat to go on with. With a window of 8, each interval
// pushed later then weighs an eighth. If nothing usable is near, the window stays empty,
// WindowMean gives -1 and the returned index is one beat further on.
std::size_t CVELTRhythmAnalysis::Reseed(std::size_t i) {
    if (i == 0) {
        m_RefRR.push_back(-1); // beat 0 has no reference
        i = 1;
    }
    m_RefWindow.clear();
    const std::size_t from = i > 2000 ? i - 2000 : 0;
    const std::size_t to = std::min(m_Beats.size(), i + 2000);
    std::int64_t sum = 0, count = 0;
    for (std::size_t k = from; k < to; ++k) {
        const int r = m_RR[k];
        if (r > 0 && 60000 / r < 150) {
            sum += r;
            ++count;
        }
    }
    if (count == 0)
        return i + 1;
    m_RefWindow.assign(std::size_t(Option("RRpWindowSize")), int(sum / count));
    return i;
}

// With a reference of 800 ms, 1440 ms and more is long; the integer form needs no rounding.
// Without a reference just the 2500 ms limit holds.
bool CVELTRhythmAnalysis::IsLongRR(int reference, int rr) const {
    // A beat missed (a blocked or undetected one) leaves an interval of nearly twice the mean, a little less when the
    // sinus rate varies: from 1.8 times the mean an interval says nothing of the rhythm and stays out of it.
    return rr >= 2500 || (reference > 0 && 5 * rr >= 9 * reference);
}

// With an index of 0.75 and a reference of 800 ms, an RR of 590 (ratio 0.74) is premature
// outright. A beat already labelled supraventricular is premature whatever its timing, as long as
// it has an interval.
bool CVELTRhythmAnalysis::IsPremature(std::size_t i, int reference) const {
    if (m_RR[i] < 0)
        return false;
    if (Type(i) == AS::AT_BEAT_SPRVNT)
        return true;
    if (reference <= 0)
        return false;
    const float index = m_fPrematureIndex;
    const float ratio = float(m_RR[i]) / float(reference);
    if (index > ratio)
        return true;
    // A beat that comes less early is premature too when the next interval is clearly longer: an atrial beat resets
    // the sinus node and the sinus interval follows it, while sinus arrhythmia shortens and lengthens its intervals
    // gradually. So is one that the next beat follows still earlier: the first beat of a run is often the least
    // early. A fixed index alone misses most premature atrial beats of a steady rhythm.
    const std::size_t next = i + 1;
    if (next >= m_Beats.size() || !IsCounted(next) || Type(next) == AS::AT_BEAT_PVC || m_RR[next] <= 0 ||
        IsLongRR(reference, m_RR[next]))
        return false;
    // For an index of 0.75 this bound is 0.9. Against a reference of 800, an RR of 700 (0.875)
    // gets past it. It is then premature when the next RR is 850, more than 1.2 times its own, or
    // 560, which is itself below the index, but not when the next is 780.
    if (1.0f - kResetShortening * (1.0f - index) <= ratio)
        return false;
    return float(m_RR[next]) >= kResetLengthening * float(m_RR[i]) || index > float(m_RR[next]) / float(reference);
}

// Milliseconds from beat b to beat a, cut to a whole number: 500 samples at 250 Hz give 2000. For
// beats 0 and 1 the result is 0, so the one-minute tests cannot fire at the very start.
std::int64_t CVELTRhythmAnalysis::Interval(std::size_t a, std::size_t b) const {
    if (a <= 1 || m_nRate <= 0)
        return 0;
    return std::int64_t((Start(a) - Start(b)) * 1000.0 / m_nRate);
}

// Withdraws the reference from the beats without an interval directly before i, so that
// DetectPausesAndProlongedRR finds -1 there. k is unsigned, so the loop has to leave at 0 before
// it wraps.
void CVELTRhythmAnalysis::ClearBack(std::size_t i) {
    if (i == 0)
        return;
    for (std::size_t k = i - 1; m_RR[k] == -1; --k) {
        if (k < m_RefRR.size())
            m_RefRR[k] = -1;
        if (k == 0)
            break;
    }
}

// A beat with any label other than normal keeps it.
void CVELTRhythmAnalysis::MakeSupraventricular(std::size_t b) {
    if (Type(b) != AS::AT_BEAT_NORMAL)
        return;
    m_Beats[b]->data->SetAnnotationID(CAnnotationID(AS::AT_BEAT_SPRVNT));
    const auto found = m_Relabelled.find(Start(b));
    if (found != m_Relabelled.end())
        m_Relabelled.erase(found); // it was supraventricular before this run: no change
    else
        m_Changed.push_back(Position(m_Beats[b]));
}

bool CVELTRhythmAnalysis::InRegions(double t, const std::vector<Region>& regions) const {
    for (const Region& r : regions)
        if (r.start <= t && t <= r.end)
            return true;
    return false;
}

// Besides an end of the span inside a region, this looks for a region lying wholly within the
// span, which neither end would show. Touching counts as overlap.
bool CVELTRhythmAnalysis::Overlaps(double a, double b, const std::vector<Region>& regions) const {
    for (const Region& r : regions)
        if ((r.start <= a && a <= r.end) || (r.start <= b && b <= r.end) || (a <= r.start && r.end <= b))
            return true;
    return false;
}

// Walks the beats against a reference RR, the mean of the last accepted intervals, and marks those
// that come too early. m_RefRR records the references for the prolonged-RR test that follows.
// `last` is the beat at which the reference was last fed or rebuilt; once it lies more than a
// minute back, the reference is taken afresh from the local mean.
void CVELTRhythmAnalysis::DetectPrematureBeats() {
    const std::size_t n = m_Beats.size();
    m_fPrematureIndex = float(Option("PrematureIndex")) / 100.0f;
    const std::size_t w = std::size_t(Option("RRpWindowSize"));
    std::vector<Region> atrial;
    for (auto type : {AS::AT_AFIB, AS::AT_ATRIAL_FLUTTER, AS::AT_ATRIAL_TACHYCARDIA})
        for (const CECGAnnotationPtr& a : m_pSet->GetAnnotationsOfType(type))
            atrial.push_back({a->GetStart(), a->GetEnd()});

    m_RefRR.clear();
    std::size_t i = Reseed(0);
    std::size_t last = i;
    int reference = WindowMean();
    bool afterSingle = false;
    std::size_t noRunAt = n; // a run that ended where it began is not started there again
    const auto pushWindow = [&](int rr) {
        m_RefWindow.push_back(rr);
        while (m_RefWindow.size() > w)
            m_RefWindow.pop_front();
    };

    while (i < n) {
        // An interval is judged just when both of its beats count; otherwise the reference is
        // carried on unchanged.
        if (!IsCounted(i - 1) || !IsCounted(i)) {
            m_RefRR.push_back(reference);
            ++i;
            continue;
        }
        const bool inAtrial = InRegions(Start(i), atrial);
        if (m_RR[i] == -1 || IsLongRR(reference, m_RR[i])) {
            m_RefRR.push_back(reference);
            ++i;
            continue;
        }
        // Inside atrial regions ordinary beats do not move `last`, so the first usable beat after
        // an episode of more than a minute comes here too.
        if (!inAtrial && Interval(i, last) > 60000) {
            // More than a minute without an accepted beat: start again from the local mean.
            ClearBack(i);
            const std::size_t seeded = Reseed(i);
            last = seeded;
            reference = WindowMean();
            if (seeded != i) {
                i = seeded;
                continue;
            }
        }
        const bool premature = !inAtrial && IsPremature(i, reference);
        // A ventricular beat opens a run even inside an atrial region, an early beat of another
        // type just outside one. Intervals of the run are not pushed into the window, so that the
        // reference remains that of the underlying rhythm.
        if (i != noRunAt && (Type(i) == AS::AT_BEAT_PVC || premature)) {
            // A run of premature beats starting at i.
            std::size_t h = i;
            int count = 0;
            bool haveSaved = false;
            int saved = -1;
            while (h < n) {
                const bool in = InRegions(Start(h), atrial);
                // A beat with a missing or long interval ends the run and is used up with it.
                if (m_RR[h] == -1 || IsLongRR(reference, m_RR[h])) {
                    m_RefRR.push_back(reference);
                    ++h;
                    break;
                }
                const bool ventricular = Type(h) == AS::AT_BEAT_PVC;
                // The beat that ends the run here is not used up: h stays on it, and the outer
                // loop judges it next.
                if (!ventricular && (!IsPremature(h, reference) || in))
                    break;
                if (h > 0 && Type(h - 1) == AS::AT_BEAT_PVC && !ventricular && !in && Interval(h, last) > 60000)
                    break;
                // The running mean has risen by a fifth or more within two beats, for example from
                // 500 to 620 ms: the rhythm has slowed and the old reference no longer fits.
                if (count > 2 && h >= 2 && m_RRp[h - 2] > 0 && float(m_RRp[h]) / float(m_RRp[h - 2]) >= 1.2f) {
                    h = Reseed(h);
                    last = h;
                    reference = WindowMean();
                    break;
                }
                // Compares the running mean with the one half a window ahead: 800 ms now and 700
                // then give 1.14 and pass the test.
                if (h + w / 2 < n && !ventricular && m_RRp[h + w / 2] > 0 &&
                    float(m_RRp[h]) / float(m_RRp[h + w / 2]) >= 1.1f) {
                    // The rate is rising: judge the beat against the local mean instead.
                    if (!haveSaved) {
                        const std::deque<int> copy = m_RefWindow;
                        Reseed(h);
                        saved = WindowMean();
                        haveSaved = true;
                        // The local mean gets 10 % of slack: a mean of 600 becomes 660, and with
                        // an index of 0.75 an RR of 600 (0.91) is not premature, so the run ends
                        // and the local mean takes over. If the beat is early even so, the old
                        // window is put back and the run goes on; its later beats reuse the saved
                        // mean.
                        if (!IsPremature(h, int(saved * 1.1))) {
                            reference = saved;
                            last = h;
                            break;
                        }
                        m_RefWindow = copy;
                    } else if (!IsPremature(h, int(saved * 1.1))) {
                        reference = saved;
                        break;
                    }
                }
                // Tested once the run is at least a full window long. In whole numbers an RR of
                // 601 ms gives 99 bpm and is slow enough, while 600 gives 100 and is not.
                if (!ventricular && count >= int(w) && m_RRp[h] > 0 && m_RR[h] > 0 &&
                    60000 / m_RR[h] < kTachycardiaRate && !IsPremature(h, m_RRp[h])) {
                    // The recent mean has caught up with a run slower than a tachycardia: a slower reference (2:1
                    // conduction that ended) made a rhythm look premature. The reference starts again from it.
                    m_RefWindow.assign(w, m_RRp[h]);
                    reference = m_RRp[h];
                    last = h;
                    break;
                }
                // A beat right after a ventricular one keeps its label, because its interval
                // starts at an ectopic beat. It still counts towards the run.
                if (m_bDetectSBeats && !ventricular && !in && h > 0 && Type(h - 1) != AS::AT_BEAT_PVC)
                    MakeSupraventricular(h);
                ++count;
                m_RefRR.push_back(reference);
                ++h;
            }
            // A run that ends within a minute of `last` goes on with the reference it has. After a
            // single early beat the next interval is often lengthened: in a window of 8 at 800 ms,
            // an interval of 1100 would lift the mean to 837, so afterSingle keeps it out.
            if (h == 0 || Interval(h - 1, last) <= 60000) {
                if (count == 1)
                    afterSingle = true;
                while (m_RefWindow.size() > w)
                    m_RefWindow.pop_front();
            } else {
                h = Reseed(h);
                last = h;
                reference = WindowMean();
            }
            // Without this, a run that breaks off at its first beat would be entered again at the
            // same i for ever.
            noRunAt = h == i ? i : n;
            i = h;
            continue;
        }
        if (!inAtrial && !premature && !afterSingle) {
            pushWindow(m_RR[i]);
            reference = WindowMean();
            m_RefRR.push_back(reference);
            last = i;
        } else {
            // Inside atrial activity, or the compensatory beat after a single premature beat: not a reference.
            reference = WindowMean();
            m_RefRR.push_back(reference);
        }
        afterSingle = false;
        ++i;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Pauses, prolonged RR intervals and bradycardia

void CVELTRhythmAnalysis::DetectPausesAndProlongedRR() {
    if (m_Beats.size() >= 2) {
        const int pause = Option("PauseThreshold");
        const double prolonged = Option("ProlongedRRInterval");
        // Starts at 1, because interval i lies between beats i - 1 and i.
        for (std::size_t i = 1; i < m_Beats.size(); ++i) {
            if (!IsCounted(i - 1) || !IsCounted(i))
                continue;
            // An interval whose signal is unknown (noise, artefacts) says nothing of the rhythm: the beats in it
            // were not found, so it is neither a pause nor a prolonged interval.
            const int r = m_RR[i];
            // An interval above the pause threshold is not tried as a prolonged one, even when
            // unknown signal keeps it from being written as a pause.
            if (r > pause) {
                if (IsKnownSignalBefore(i))
                    m_Found.push_back(MakeEpisode(AS::AT_PAUSE, Start(i - 1), Start(i)));
                continue;
            }
            // The reference of an accepted beat already includes its own interval. With a window
            // of 8 at 800 ms and a setting of 150, an RR of 1300 gives a mean of 862 and a limit
            // of 1293, and is reported. An RR of 1250 gives 856 and 1284 and is not, though it
            // exceeds 1.5 times 800.
            const int q = i < m_RefRR.size() ? m_RefRR[i] : -1;
            if (q == -1)
                continue;
            if (double(q) * prolonged / 100.0 <= r && Type(i - 1) == AS::AT_BEAT_NORMAL &&
                Type(i) == AS::AT_BEAT_NORMAL && IsKnownSignalBefore(i))
                m_Found.push_back(MakeEpisode(AS::AT_PROLONGED_RR_INT, Start(i - 1), Start(i)));
        }
    }
    Commit();
}

void CVELTRhythmAnalysis::DetectBradycardia() {
    const std::size_t n = m_Beats.size();
    if (n >= 2) {
        // A limit of 50 bpm becomes an RR limit of 1200 ms. The minimum duration is converted from
        // ms to samples, the unit of the beat starts.
        const int threshold = 60000 / Option("BradyThreshold");
        const double minimumSamples = double(Option("BradyDuration")) * m_nRate / 1000.0;
        // Either the running mean or the beat's own interval may be slow, so one quicker beat does
        // not end a bradycardia while the mean is still slow. A beat without an interval has -1 in
        // both and ends it.
        const auto slow = [&](std::size_t i) { return m_RRp[i] > threshold || m_RR[i] > threshold; };
        const std::size_t last = n - 1;
        for (std::size_t g = 1;;) {
            std::size_t i = g;
            // The slow stretch covers g to i - 1. The last beat stops the search even when it is
            // slow itself, and is then not part of the episode.
            while (slow(i) && i != last)
                ++i;
            const double duration = i == g ? 0 : Start(i - 1) - Start(g);
            if (minimumSamples <= duration) {
                RhythmEpisode episode = MakeEpisode(AS::AT_BRADY, Start(g), Start(i - 1));
                episode.beats = int(i - g);
                episode.meanRR = MeanRR(g, i - 1, true);
                HeartRateRange(g, i - 1, true, episode.minimumHR, episode.maximumHR);
                m_Found.push_back(episode);
            }
            if (i == last)
                break;
            g = i + 1;
        }
    }
    Commit();
}

// ---------------------------------------------------------------------------------------------------------------
// Ectopic patterns and tachycardias

CVELTRhythmAnalysis::RhythmEpisode CVELTRhythmAnalysis::SingleBeatEpisode(std::size_t b, bool ventricular) const {
    // The episode reaches from 200 ms before the beat to 300 ms after it: at 250 Hz a beat at 1000
    // gives 950 to 1075, and a beat at 30 starts at 0. firstRR is the interval that leads to the
    // beat.
    const double pre = m_nRate * 200 / 1000.0, post = m_nRate * 300 / 1000.0;
    const double start = std::max(0.0, std::trunc(Start(b) - pre));
    RhythmEpisode episode =
        MakeEpisode(ventricular ? AS::AT_SINGLE_V : AS::AT_SINGLE_SVPB, start, std::trunc(Start(b) + post));
    episode.firstRR = m_RR[b];
    return episode;
}

// Finds patterns and runs in one pass, where m is the beat under study and e the exclusive end.
// Both lambdas move m forward, so their order in the loop matters. In rangeMode the choice between
// run and tachycardia comes from the old episodes instead of the options.
void CVELTRhythmAnalysis::DetectPatterns(Position spanFirst, Position spanEnd, bool rangeMode) {
    m_Found.clear();
    const std::size_t n = m_Beats.size();
    std::vector<Region> atrial, ventricular, oldSV, oldV, noise;
    // One walk over the tree for both kinds of region (only whether a region holds a beat matters, not their order).
    for (auto it = m_pSet->begin(); it != m_pSet->end(); ++it) {
        const CECGAnnotation& a = **it;
        switch (a.GetType()) {
        case AS::AT_AFIB:
        case AS::AT_ATRIAL_TACHYCARDIA:
        case AS::AT_ATRIAL_FLUTTER:
            atrial.push_back({a.GetStart(), a.GetEnd()});
            break;
        case AS::AT_VENTRICULAR_FIBRILLATION:
        case AS::AT_VENTRICULAR_FLUTTER:
        case AS::AT_TORSADE_DE_POINTES:
            ventricular.push_back({a.GetStart(), a.GetEnd()});
            break;
        default:
            break;
        }
    }
    if (rangeMode)
        for (const RemovedRhythm& removed : m_Removed) {
            const CECGAnnotation& a = removed.annotation.annotation;
            if (a.GetType() == AS::AT_SPRVNT_TACHY)
                oldSV.push_back({a.GetStart(), a.GetEnd()});
            else if (a.GetType() == AS::AT_VENT_TACHY)
                oldV.push_back({a.GetStart(), a.GetEnd()});
        }
    for (const CECGAnnotationPtr& a : m_Noise)
        noise.push_back({a->GetStart(), a->GetEnd()});

    const double pre = m_nRate * 200 / 1000.0, post = m_nRate * 300 / 1000.0;
    const bool spanToEnd = spanEnd == m_pSet->end();
    const double spanStart = spanFirst != m_pSet->end() ? (*spanFirst)->GetStart() : 0.0;
    std::size_t m = 0;
    if (!std::isnan(spanStart))
        while (m < n && Start(m) < spanStart)
            ++m;
    std::size_t e = n;

    // N X N X ... (unit 2) or N N X N N X ... (unit 3), at least three times.
    const auto pattern = [&](unsigned ectopic, std::size_t unit, unsigned patternType, bool isV) {
        if (m + unit > e)
            return;
        // For N S N S N S at beats 0 to 5 with unit 2, k reaches 3 and p ends at 6. The bigeminy
        // spans beats 0 to 5, singles are written for beats 1 and 3, and m is left on beat 5.
        std::size_t p = m;
        int k = 0;
        std::vector<RhythmEpisode> singles;
        for (;;) {
            bool match = Type(p) == AS::AT_BEAT_NORMAL && Type(p + unit - 1) == ectopic;
            if (unit == 3)
                match = match && Type(p + 1) == AS::AT_BEAT_NORMAL;
            if (!match)
                break;
            ++k;
            singles.push_back(SingleBeatEpisode(p + unit - 1, isV));
            p += unit;
            if (!(p + unit <= e && Type(p) == AS::AT_BEAT_NORMAL))
                break;
        }
        if (k < 3)
            return;
        m_Found.push_back(MakeEpisode(patternType, Start(m), Start(p - 1)));
        // The last ectopic beat is left to run(), which starts on it and can tell whether it
        // stands alone or opens a couplet or a longer run. Kept here, it would be reported twice.
        singles.pop_back();
        m_Found.insert(m_Found.end(), singles.begin(), singles.end());
        m = p - 1;
    };

    // A run of ectopic beats from m, with the episode its length calls for.
    const auto run = [&](unsigned ectopic, const std::vector<Region>& regions, bool isV,
                         const std::vector<Region>& old) {
        if (m >= e || Type(m) != ectopic || InRegions(Start(m), regions))
            return;
        int count = 1;
        std::size_t i = m + 1;
        // A beat without an interval ends the run, since the distance to the beat before it is not
        // known. Beats of unknown type are stepped over: they neither end the run nor add to
        // count.
        for (; i < e && m_RR[i] != -1; ++i) {
            if (!IsCounted(i))
                continue;
            if (Type(i) != ectopic || InRegions(Start(i), regions))
                break;
            ++count;
        }
        const double first = Start(m), lastStart = Start(i - 1);
        RhythmEpisode episode;
        if (count == 1) {
            episode = SingleBeatEpisode(m, isV);
        } else {
            const double s = std::max(0.0, first - pre), en = lastStart + post;
            if (count == 2) {
                episode = MakeEpisode(isV ? AS::AT_V_COUPLED : AS::AT_SV_COUPLED, s, en);
            } else {
                const int beats = int(i - m);
                // The run's rates are those of its own intervals, from its first ectopic beat to its last: the
                // coupling interval that leads into the run is the rhythm before it, and would slow the run down.
                const int meanRR = MeanRR(m + 1, i - 1, false);
                bool tachycardia = false;
                if (rangeMode) {
                    // An edit keeps the earlier verdict: a run that touches an old tachycardia of
                    // its kind stays one, whatever its rate and length are now.
                    tachycardia = Overlaps(s, en, old);
                } else {
                    // The duration includes the margins of 200 and 300 ms: ectopic beats from 1000
                    // to 2000 at 250 Hz give s = 950 and en = 2075, so 4504 ms are compared with
                    // TachyDuration. Type 1 compares the number of beats instead, and a type other
                    // than 0 or 1 rules a tachycardia out.
                    const bool longEnough =
                        Option("TachyMinDurationType") == 1
                            ? beats >= Option("TachyDurationBeats")
                            : Option("TachyMinDurationType") == 0 &&
                                  double(Option("TachyDuration")) <= (en - s + 1) * 1000.0 / m_nRate;
                    const int threshold = Option(isV ? "VentricularTachyThreshold" : "SupraVentricularTachyThreshold");
                    // A mean RR of 500 ms is 120 bpm and meets a threshold of 120. A run without a
                    // mean stays a plain run.
                    tachycardia = longEnough && meanRR > 0 && RoundToIntChecked(60000.0 / meanRR) >= threshold;
                }
                const unsigned type = isV ? (tachycardia ? AS::AT_VENT_TACHY : AS::AT_V_RUN)
                                          : (tachycardia ? AS::AT_SPRVNT_TACHY : AS::AT_SV_RUN);
                episode = MakeEpisode(type, s, en);
                episode.beats = beats;
                episode.meanRR = meanRR;
                HeartRateRange(m + 1, i - 1, false, episode.minimumHR, episode.maximumHR);
                // The coupling interval, left out of the rates above, is recorded here.
                episode.firstRR = m_RR[m];
            }
        }
        // Runs seen through noise are not believed; the patterns above are written without this test.
        if (!Overlaps(first, lastStart, noise))
            m_Found.push_back(episode);
        // Leaves m on the last beat of the run, even when noise kept the run from being written;
        // the ++m of the main loop then steps off it.
        m = i - 1;
    };

    while (m < e) {
        // The first beat past the end of the span pulls e down to m: the patterns then return at
        // once and the check after them leaves the loop. A beat at the very position of spanEnd is
        // still taken.
        if (!spanToEnd && Start(m) > (*spanEnd)->GetStart())
            e = m;
        // Patterns are tried before runs, because they open on a normal beat and leave m on an
        // ectopic one for run() to take up.
        pattern(AS::AT_BEAT_SPRVNT, 2, AS::AT_SV_BIGEMINY, false);
        pattern(AS::AT_BEAT_SPRVNT, 3, AS::AT_SV_TRIGEMINY, false);
        if (m >= e)
            break;
        pattern(AS::AT_BEAT_PVC, 2, AS::AT_V_BIGEMINY, true);
        pattern(AS::AT_BEAT_PVC, 3, AS::AT_V_TRIGEMINY, true);
        if (m >= e)
            break;
        run(AS::AT_BEAT_SPRVNT, atrial, false, oldSV);
        run(AS::AT_BEAT_PVC, ventricular, true, oldV);
        ++m;
    }
    Commit();
    m_Found.clear();
}

} // namespace Velt::Sordel
