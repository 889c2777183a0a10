#include "model/HolterBase.h"

#include "model/Rounding.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velt {

using namespace AnnotationSpecification;
using boost::posix_time::milliseconds;
using boost::posix_time::ptime;
using boost::posix_time::time_period;

CHolterBase::CHolterBase() : m_Annotations(nullptr, 1, true), m_pAnnotatedECG(AecgLink::NewDocument()) {}

CHolterBase::~CHolterBase() {
    m_Annotations.Clear();
}

ptime CHolterBase::GetStartTime() const {
    if (AecgLink::IsAvailable() && m_pAnnotatedECG)
        return AecgLink::GetSeriesStartTime(m_pAnnotatedECG.get(), 0);
    return m_StartTime;
}

ptime CHolterBase::GetEndTime() const {
    if (AecgLink::IsAvailable() && m_pAnnotatedECG)
        return AecgLink::GetSeriesEndTime(m_pAnnotatedECG.get(), 0);
    return m_EndTime;
}

void CHolterBase::SetStartTime(const ptime& start) {
    m_StartTime = start;
    AecgLink::SetSeriesStartTime(m_pAnnotatedECG.get(), start, 0);
}

void CHolterBase::SetEndTime(const ptime& end) {
    m_EndTime = end;
    AecgLink::SetSeriesEndTime(m_pAnnotatedECG.get(), end, 0);
}

time_period CHolterBase::GetPeriod() const {
    return time_period(GetStartTime(), GetEndTime());
}

ptime CHolterBase::GetSampleTime(int sample) const {
    const ptime start = GetStartTime();
    if (m_nSampleRate == 0 || start.is_special())
        return start;
    const double s = static_cast<std::uint32_t>(sample);
    const std::int64_t ms = RoundToInt64(s * 1000.0 / m_nSampleRate);
    return start + milliseconds(ms);
}

int CHolterBase::TimeToSample(const ptime& time) const {
    const ptime start = GetStartTime();
    if (time.is_special() || start.is_special())
        return 0;
    // Milliseconds in 64 bits: a recording of many days must not wrap.
    return static_cast<int>(MillisecondsToSamples((time - start).total_microseconds() / 1000, m_nSampleRate));
}

int CHolterBase::DurationToSamples(const time_period& window) const {
    if (window.is_null() || window.begin().is_special() || window.end().is_special())
        return 0;
    return static_cast<int>(MillisecondsToSamples(window.length().total_microseconds() / 1000, m_nSampleRate));
}

time_period CHolterBase::SampleRangeToPeriod(unsigned startSample, unsigned sampleCount) const {
    const ptime start = GetStartTime();
    if (m_nSampleRate == 0 || start.is_special())
        return time_period(start, start);
    const auto toMs = [this](unsigned samples) { return RoundToInt64(double(samples) * 1000.0 / m_nSampleRate); };
    const ptime begin = start + milliseconds(toMs(startSample));
    return time_period(begin, begin + milliseconds(toMs(sampleCount)));
}

CHolterECGPtr CHolterBase::CreateChunk(unsigned& startSample, unsigned& sampleCount) const {
    const unsigned total = m_nSamplesPerLead > 0 ? unsigned(m_nSamplesPerLead) : 0u;
    startSample = std::min(startSample, total);
    sampleCount = std::min(sampleCount, total - startSample);
    return std::make_shared<CHolterECG>(startSample, startSample + sampleCount,
                                        SampleRangeToPeriod(startSample, sampleCount), GetPeriod());
}

CHolterECGPtr CHolterBase::GetChunckWithAnnotations(unsigned startSample, unsigned sampleCount) {
    CHolterECGPtr chunk = GetChunck(startSample, sampleCount);
    if (chunk)
        CopyAnnotationsToChunk(*chunk);
    return chunk;
}

namespace {

bool Within(double x, double s, double e) {
    return x >= s && x <= e;
}

// Whether an annotation falls in the window [s, e] by its own positions, according to its mode.
bool InWindowByPositions(ANNOTATION_MODE mode, double start, double end, double s, double e) {
    const auto spans = [&] { return Within(start, s, e) || Within(end, s, e) || (start < s && end > e); };
    switch (mode) {
    case AM_WAVE:
    case AM_PACEMAKER_WAVE:
    case AM_BEAT:
    case AM_NOISE:
    case AM_RHYTHM:
    case AM_AMPLITUDE:
    case AM_LEVEL:
    case AM_TIME_PERIOD:
    case AM_UNCONFIRMED_BEAT:
    case AM_ALARM:
        return spans();
    case AM_MARKER:
        return Within(start, s, e);
    case AM_NUMERIC:
        if (std::isnan(start))
            return false;
        return std::isnan(end) ? Within(start, s, e) : spans();
    default:
        return false;
    }
}

bool InWindowBySelf(const CECGAnnotation& a, double s, double e) {
    return InWindowByPositions(a.GetMode(), a.GetStart(), a.GetEnd(), s, e);
}

// The children a beat's packed values stand for: an RR value at its start, a heart rate without positions.
bool PackedChildInWindow(const SPackedBeatValues& values, double start, double s, double e) {
    static const ANNOTATION_MODE rrMode = CAnnotationID(AT_RR_VALUE).GetMode();
    static const ANNOTATION_MODE hrMode = CAnnotationID(AT_HR).GetMode();
    const double none = std::numeric_limits<double>::quiet_NaN();
    return (values.rr != SPackedBeatValues::kNone && InWindowByPositions(rrMode, start, none, s, e)) ||
           (values.hr != SPackedBeatValues::kNone && InWindowByPositions(hrMode, none, none, s, e));
}

bool InWindow(const CECGAnnotationSet::Node* node, double s, double e) {
    if (InWindowBySelf(*node->data, s, e) ||
        PackedChildInWindow(CECGAnnotationSet::PackedValuesOf(node), node->data->GetStart(), s, e))
        return true;
    for (const CECGAnnotationSet::Node* c = node->first_child; c; c = c->next_sibling)
        if (InWindow(c, s, e))
            return true;
    return false;
}

// The lowest and highest defined position (start or end) anywhere in a subtree.
void SubtreeBounds(const CECGAnnotationSet::Node* node, double& lowest, double& highest) {
    // A packed RR value's one position is the beat's start.
    for (double p : {node->data->GetStart(), node->data->GetEnd()})
        if (!std::isnan(p)) {
            lowest = std::min(lowest, p);
            highest = std::max(highest, p);
        }
    for (const CECGAnnotationSet::Node* c = node->first_child; c; c = c->next_sibling)
        SubtreeBounds(c, lowest, highest);
}

} // namespace

const CHolterBase::WindowIndex* CHolterBase::CurrentWindowIndex() const {
    // The tree as it stands: the RR values still packed lie outside the window being copied.
    const CECGAnnotationSet::tree_type& tree = m_Annotations.TreeBesidePackedRRValues();
    const std::uint64_t generation = AnnotationPositionGeneration().load(std::memory_order_relaxed);
    const std::size_t edits = tree.Edits();
    WindowIndex& index = m_WindowIndex;
    const bool unchanged = index.generation == generation && index.edits == edits && index.tree == &tree;
    if (unchanged && index.made)
        return &index;
    if (!unchanged) {
        index.runs = std::vector<WindowIndex::Run>();
        index.made = false;
        index.generation = generation;
        index.edits = edits;
        index.tree = &tree;
        return nullptr;
    }
    // Room for exactly the runs.
    std::size_t count = 0;
    for (auto it = tree.begin_top(); it != tree.end_top(); ++it)
        ++count;
    index.runs.reserve((count + kWindowIndexRun - 1) / kWindowIndexRun);
    std::size_t inRun = 0;
    for (auto it = tree.begin_top(); it != tree.end_top(); ++it, ++inRun) {
        if (inRun == kWindowIndexRun)
            inRun = 0;
        if (inRun == 0)
            index.runs.push_back(
                {it.node, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()});
        SubtreeBounds(it.node, index.runs.back().lowest, index.runs.back().highest);
    }
    index.made = true;
    return &index;
}

void CHolterBase::ReleaseWindowIndex() const {
    m_WindowIndex = WindowIndex();
}

void CHolterBase::CopyAnnotationsToChunk(CHolterECG& chunk) const {
    CECGAnnotationSet* set = chunk.GetAnnotationSet(0);
    if (!set)
        set = chunk.AddAnnotationSet();
    set->Clear();
    chunk.GetSourceAnnotations().clear();
    const double s = chunk.GetStartSample(), e = chunk.GetEndSample();
    // Packed RR values are in the window only by their start; the beats' packed values are copied as the children
    // they stand for.
    m_Annotations.UnpackRRValuesWithin(s, e);
    const CECGAnnotationSet::CPackedBeatValuesReader packed(m_Annotations);
    const CECGAnnotationSet::tree_type& tree = m_Annotations.TreeBesidePackedRRValues();
    // A subtree whose positions all lie outside [s, e] cannot be in the window by any rule, so only the others
    // are tested one by one.
    const auto take = [&](const CECGAnnotationSet::Node* node, double lowest, double highest) {
        if (lowest > e || highest < s || !InWindow(node, s, e))
            return;
        set->AppendSubtreeCopy(node);
        chunk.GetSourceAnnotations().push_back(CECGAnnotationSet::iterator(const_cast<CECGAnnotationSet::Node*>(node)));
    };
    // The subtrees from first on, up to stop or the end of the top level, each by its own bounds.
    const auto takeEach = [&](const CECGAnnotationSet::Node* first, const CECGAnnotationSet::Node* stop) {
        for (const CECGAnnotationSet::Node* node = first; node != stop && !tree.is_end(node);
             node = node->next_sibling) {
            double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
            SubtreeBounds(node, lowest, highest);
            take(node, lowest, highest);
        }
    };
    if (const WindowIndex* index = CurrentWindowIndex()) {
        // A run's bounds hold those of each of its subtrees, so a run outside [s, e] holds none in the window.
        for (std::size_t i = 0; i < index->runs.size(); ++i)
            if (index->runs[i].lowest <= e && index->runs[i].highest >= s)
                takeEach(index->runs[i].first, i + 1 < index->runs.size() ? index->runs[i + 1].first : nullptr);
    } else {
        takeEach(tree.begin_top().node, nullptr);
    }
    for (auto it = set->begin(); it != set->end(); ++it)
        (*it)->Shift(-s);
    // Copying and shifting touched only the chunk's new annotations; the recording's own positions are as indexed.
    // (A recording is used by one thread at a time, so nothing else changed them meanwhile.)
    m_WindowIndex.generation = AnnotationPositionGeneration().load(std::memory_order_relaxed);
}

std::int64_t MillisecondsToSamples(std::int64_t ms, unsigned rate) {
    return AddHalfAndTruncate(double(ms) / 1000.0 * rate);
}

bool IsTooLongForRhythmAnalysis(const CHolterBase* recording) {
    if (!recording)
        return false;
    const time_period period = recording->GetPeriod();
    if (period.begin().is_special() || period.end().is_special())
        return false;
    const std::int64_t seconds = period.length().total_microseconds() / 1000000;
    return seconds > 345600;
}

} // namespace Velt
