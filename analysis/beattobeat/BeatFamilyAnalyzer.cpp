/*
 * Measures the beat families of a recording: it finds the fiducial points of each family's
 * representative beat, adds ST and T wave measures, and stores the result in the family. Run goes
 * through the groups, and each group is worked off in batches whose measuring may be spread over
 * threads while storing stays on the calling thread. The noise regions and atrial episodes
 * gathered at construction decide through CheckFamily whether a family is measured at all and
 * whether it gets ST measures and P points. Families that could not be measured are deleted from
 * their group once its last batch is stored.
 */
#include "analysis/beattobeat/BeatFamilyAnalyzer.h"

#include "analysis/beattobeat/WaveMeasures.h"
#include "analysis/fiducials/FiducialPointDetector.h"
#include "model/BeatsFamily.h"
#include "model/ECGAnnotationSet.h"
#include "model/FamiliesGroup.h"
#include "model/Holter.h"
#include "model/LeadAnnotationMap.h"
#include "model/MedianECG.h"
#include "model/VectorMagnitude.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <set>
#include <thread>

namespace Velt::BeatToBeat {

using namespace AnnotationSpecification;

namespace {

// Room reserved in each channel of a representative beat, as the beat-to-beat module's beats always had.
constexpr std::size_t kChannelReserve = 5000;
// Families measured side by side are taken in batches of this many, stored in order after each batch.
constexpr std::size_t kBatch = 64;

CLeadID GlobalLead() {
    return Fiducials::LeadFromCode(LeadSpecification::LEAD_NOT_PRESENT);
}

// Appends the vector-magnitude channel to a representative beat or an excerpt, taking the first channel's
// resolution and rate.
void AppendVectorMagnitude(CECG& ecg, const std::vector<std::int16_t>& magnitude) {
    // The ECG must already hold at least one channel, because the new one copies its settings from
    // the first.
    const CShortDataChannel& first = *ecg.GetLead(0);
    CShortDataChannel* channel = ecg.AddChannel(LeadSpecification::LEAD_VECTOR_MAGNITUDE, first.GetResolution(),
                                                first.GetSampleRate(), kChannelReserve);
    channel->assign(magnitude.begin(), magnitude.end());
}

bool HasVectorMagnitude(const CECG& ecg) {
    return ecg.FindLead(LeadSpecification::LEAD_VECTOR_MAGNITUDE) != nullptr;
}

// A P wave smaller than this on a lead of the representative beat is none.
constexpr double kSmallestPWaveMicrovolts = 20.0;

using Spans = std::vector<std::pair<double, double>>;

// Sorted by start, with spans that overlap or touch joined into one, so that one search finds the span of a time.
Spans JoinSpans(Spans spans) {
    // After sorting by start, only the last joined span can touch the next one. 10..20, 15..30,
    // 30..40 and 50..60 become 10..40 and 50..60. The maximum matters for a span inside another:
    // 15..20 must not shorten 10..40.
    std::sort(spans.begin(), spans.end());
    Spans joined;
    for (const auto& span : spans)
        if (!joined.empty() && span.first <= joined.back().second)
            joined.back().second = std::max(joined.back().second, span.second);
        else
            joined.push_back(span);
    return joined;
}

// The first of the joined spans that ends at or after a time.
Spans::const_iterator FirstEndingFrom(const Spans& spans, double from) {
    // The binary search looks at the ends, which ascend only because joined spans are sorted and
    // disjoint. Spans that have not been through JoinSpans would give wrong answers.
    return std::lower_bound(spans.begin(), spans.end(), from,
                            [](const auto& span, double time) { return span.second < time; });
}

// Whether some span shares a point with from .. to.
bool SpansMeet(const Spans& spans, double from, double to) {
    // One candidate is enough: earlier spans end before the range, and later ones start even
    // further on. Both ends count, so 10..20 meets 20..25, and a single time can be tested by
    // passing it twice.
    const auto it = FirstEndingFrom(spans, from);
    return it != spans.end() && it->first <= to;
}

// How much of from .. to the spans cover.
double CoveredLength(const Spans& spans, double from, double to) {
    // Spans are clipped to the range. With 10..20 and 30..50, the range 15..40 is covered by 5 +
    // 10 = 15. No stretch is counted twice, since joined spans do not overlap.
    double covered = 0;
    for (auto it = FirstEndingFrom(spans, from); it != spans.end() && it->first < to; ++it)
        covered += std::min(it->second, to) - std::max(it->first, from);
    return covered;
}

// Works on its own copy because nth_element reorders the values, and needs at least one value. For
// an even count the lower middle value is the largest one left of the middle: 4, 1, 3, 2 gives (3
// + 2) / 2 = 2.5.
double Median(std::vector<double> values) {
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1)
        return *middle;
    return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

// One family's measurement, made apart from the family and stored in it afterwards.
struct SFamilyResult {
    // The median stays empty for single-beat families and for failed ones; the storing step then
    // leaves the family's representative beat alone.
    bool measured = false;
    CECGAnnotationSet set{nullptr, 1, true};
    std::optional<CMedianECG> median;
};

} // namespace

const std::vector<ANNOTATION_TYPE>& GetIntervalMeasureTypes() {
    static const std::vector<ANNOTATION_TYPE> types{AT_QT,        AT_QRS,    AT_PR,   AT_PDUR, AT_QTPEAK,
                                                    AT_TPEAKTEND, AT_JTPEAK, AT_QTcB, AT_QTcF, AT_TAMP};
    return types;
}

// Bit i of the mask becomes flag i, so a mask of 3 selects the first two leads. Bits from 12
// upwards are ignored.
std::vector<int> LeadFlagsFromMask(std::int32_t mask) {
    std::vector<int> flags(12, 0);
    for (int i = 0; i < 12; ++i)
        flags[std::size_t(i)] = (mask >> i) & 1;
    return flags;
}

// Ventricular beats are left out along with artefacts and calibration marks. Any other type is
// usable, including unknown and paced beats.
bool IsUsableBeatType(unsigned type) {
    return type != AT_BEAT_ARTEFACT && type != AT_BEAT_CALIB && type != AT_BEAT_PVC && type != AT_BEAT_VESC;
}

// ST is measured only when both the caller and the options ask for it. The detection offset and
// the episodes are taken from the recording's annotations as they stand at this moment.
CBeatFamilyAnalyzer::CBeatFamilyAnalyzer(CHolter* recording, Sordel::CQTAnalysisOptions options, bool analyzeST)
    : m_pRecording(recording), m_Options(std::move(options)) {
    m_bSTEnabled = analyzeST && m_Options.GetAnalyzeST() != 0;
    ComputeDetectionOffset();
    CollectEpisodes();
}

// Without a recording both lists stay empty, so no beat fails for noise and none lies in an atrial
// episode.
void CBeatFamilyAnalyzer::CollectEpisodes() {
    m_AtrialEpisodes.clear();
    m_NoiseRegions.clear();
    if (!m_pRecording)
        return;
    const CECGAnnotationSet& annotations = m_pRecording->GetAnnotationSet();
    for (auto it = annotations.begin(); it != annotations.end(); ++it) {
        const CECGAnnotation& annotation = **it;
        // A span that ends before it starts would break the ordering that joining and searching
        // rely on.
        if (annotation.GetEnd() < annotation.GetStart())
            continue;
        if (annotation.GetMode() == AM_RHYTHM &&
            (annotation.GetType() == AT_AFIB || annotation.GetType() == AT_ATRIAL_FLUTTER))
            m_AtrialEpisodes.emplace_back(annotation.GetStart(), annotation.GetEnd());
        else if (annotation.GetMode() == AM_NOISE)
            m_NoiseRegions.emplace_back(annotation.GetStart(), annotation.GetEnd());
    }
    m_AtrialEpisodes = JoinSpans(std::move(m_AtrialEpisodes));
    m_NoiseRegions = JoinSpans(std::move(m_NoiseRegions));
}

// With a previous beat given, noise anywhere between the two beats fails this one, because the
// interval that leads to it is then doubtful. For beats at 1000 and 1800 and noise at 1200..1300,
// the second beat fails; without the previous beat it passes. The minimum keeps the range valid if
// the beats are out of order.
bool CBeatFamilyAnalyzer::BeatPasses(const CECGAnnotation& beat, const CECGAnnotation* previous) const {
    if (!IsUsableBeatType(beat.GetType()))
        return false;
    const double at = beat.GetStart();
    return !SpansMeet(m_NoiseRegions, previous ? std::min(previous->GetStart(), at) : at, at);
}

// Walks once over the beats to count usable, passing and normal ones, and for time families also
// collects the intervals that show an irregular rhythm. The noise verdict can come from the beats
// or from the time the bin spends in noise.
CBeatFamilyAnalyzer::SFamilyChecks CBeatFamilyAnalyzer::CheckFamily(const CBeatsFamily& family) const {
    SFamilyChecks checks;
    // Only a time family holds consecutive beats of the recording, with the intervals between them.
    const CFamilyGroupProperties* properties = family.GetProperties();
    const bool timeBin = properties && properties->m_eFamilyType == ECGFT_TIME && properties->m_fBinDimension > 0;
    int inAtrial = 0;
    // This is the last annotated beat whether it passed or not, which bounds the noise test. The
    // next variable is cleared by a failing beat, so no interval is formed across one.
    const CECGAnnotation* previous = nullptr;
    const CECGAnnotation* previousPassing = nullptr; // the beat before, when it passed
    std::vector<double> intervals;                   // between consecutive passing beats
    std::vector<double> differences;                 // between consecutive intervals
    for (const CBeatPosition& beat : family.GetBeats()) {
        const CECGAnnotation* annotation = beat.node ? beat.node->data.get() : nullptr;
        if (!annotation)
            continue;
        const bool usable = IsUsableBeatType(annotation->GetType());
        const bool passes = BeatPasses(*annotation, timeBin ? previous : nullptr);
        checks.usable += usable ? 1 : 0;
        if (usable && SpansMeet(m_AtrialEpisodes, annotation->GetStart(), annotation->GetStart()))
            ++inAtrial;
        if (passes) {
            ++checks.passing;
            checks.normal += annotation->GetType() == AT_BEAT_NORMAL ? 1 : 0;
            if (previousPassing) {
                const double interval = annotation->GetStart() - previousPassing->GetStart();
                if (!intervals.empty() && intervals.back() >= 0)
                    differences.push_back(std::fabs(interval - intervals.back()));
                intervals.push_back(interval);
            } else {
                // The marker stops differences from being taken across a gap. Passing beats at 0,
                // 800 and 1700, a failing one, then passing beats at 3000 and 3900 give -1, 800,
                // 900, -1, 900, and the only difference is 900 - 800 = 100.
                intervals.push_back(-1); // no interval: the next one has none to follow
            }
        }
        previousPassing = passes ? annotation : nullptr;
        previous = annotation;
    }
    // Half is enough here: 2 of 4 usable beats inside atrial episodes set the flag. The first
    // condition keeps a family without usable beats from being flagged by 0 >= 0.
    checks.inAtrialFibrillation = checks.usable > 0 && 2 * inAtrial >= checks.usable;
    // Here half is not enough: 2 passing of 4 usable beats is still accepted, 1 of 4 is not. A
    // family without usable beats is not called noisy by this test.
    checks.mostlyInNoise = 2 * checks.passing < checks.usable;
    if (!timeBin)
        return checks;
    // The bin is clipped to the recording first, so a last bin that reaches past the end is judged
    // by its real part only. This catches bins that are mostly noise although the few beats found
    // in them pass.
    if (m_pRecording) {
        const double from = std::max(0.0, family.GetBinStart());
        const double to = std::min(family.GetBinEnd(), double(m_pRecording->GetSamplesPerLead()));
        if (to > from && 2 * CoveredLength(m_NoiseRegions, from, to) > to - from)
            checks.mostlyInNoise = true;
    }
    // The markers have to go before the median is taken. Four differences need at least five real
    // intervals, so neither median is taken of an empty list. With a median interval of 800 the
    // limit is 96: a median difference of 100 is irregular, 90 is not.
    std::erase_if(intervals, [](double interval) { return interval < 0; });
    if (differences.size() >= 4)
        checks.irregular = Median(std::move(differences)) > 0.12 * Median(std::move(intervals));
    return checks;
}

// Custom measures are kept by index, and the family's properties give the name of each index. The
// family has ST measures as soon as one of those names equals an ST label from the options;
// indexes beyond the name list are passed over.
bool CBeatFamilyAnalyzer::HasSTMeasures(const CBeatsFamily& family) const {
    const CFamilyGroupProperties* properties = family.GetProperties();
    if (!properties)
        return false;
    const auto labels = m_Options.GetSTMeasureLabels();
    for (const auto& [lead, values] : family.GetMeasures().m_CustomMeasures)
        for (const auto& [index, value] : values) {
            if (index >= properties->m_vCustomMeasures.size())
                continue;
            const auto& name = properties->m_vCustomMeasures[index].first;
            if (std::any_of(labels.begin(), labels.end(), [&name](const auto& label) { return label.first == name; }))
                return true;
        }
    return false;
}

// Removes P onsets and ends from the set in up to three steps: all of them when the rhythm allows
// no P wave, then those of each lead whose wave is too small, then the rest when no judged lead
// kept its wave.
void WithholdAbsentPWaves(CECGAnnotationSet& set, const CMedianECG* beat, bool mayHaveP) {
    // Without a lead the points of all leads go. Numeric annotations are kept, and the iterator
    // returned by Erase replaces the step forward, so no element is skipped.
    const auto erase = [&set](const std::optional<CLeadID>& lead) {
        for (auto it = set.begin(); it != set.end();) {
            const CECGAnnotation& annotation = **it;
            if ((annotation.GetType() == AT_PON || annotation.GetType() == AT_POFF) &&
                annotation.GetMode() != AM_NUMERIC && (!lead || annotation.GetLeadID() == *lead))
                it = set.Erase(it);
            else
                ++it;
        }
    };
    if (!mayHaveP) {
        erase(std::nullopt);
        return;
    }
    if (!beat)
        return;
    int kept = 0, found = 0;
    // Only leads that have both an onset and an end are judged; one with a single point counts
    // neither as found nor as kept.
    for (const CDataChannelPtr& channel : *beat) {
        const CLeadID& lead = channel->GetLeadID();
        const CECGAnnotation* onset = FindPointOnLead(set, AT_PON, lead);
        const CECGAnnotation* end = FindPointOnLead(set, AT_POFF, lead);
        if (!onset || !end)
            continue;
        ++found;
        const double from = std::trunc(onset->GetStart()), to = std::trunc(end->GetStart());
        // Stays 0 when the points lie outside the channel or in the wrong order, so such a lead
        // loses its P points.
        double largest = 0;
        if (from >= 0 && to < double(channel->size()) && from <= to && channel->GetResolution() > 0) {
            // The wave's size is its largest distance, up or down, from the sample at the onset.
            // With a resolution of 200, a distance of 5 gives 5 × 1000 / 200 = 25 µV and is kept,
            // while 3 gives 15 µV and is erased.
            const double level = channel->At(std::size_t(from));
            for (double i = from; i <= to; ++i)
                largest = std::max(largest, std::fabs(channel->At(std::size_t(i)) - level));
            largest *= 1000.0 / channel->GetResolution();
        }
        if (largest >= kSmallestPWaveMicrovolts)
            ++kept;
        else
            erase(lead);
    }
    // Also takes points that the loop did not judge, such as those not tied to a channel of the
    // beat. If no lead had both points, nothing is concluded and the set stays as it is.
    if (found > 0 && kept == 0)
        erase(std::nullopt);
}

CBeatFamilyAnalyzer::~CBeatFamilyAnalyzer() = default;

// Returns a copy made under the lock, so a caller on another thread never reads the text while it
// is being replaced.
std::string CBeatFamilyAnalyzer::GetProgressText() const {
    const std::lock_guard<std::mutex> lock(m_TextMutex);
    return m_sProgressText;
}

void CBeatFamilyAnalyzer::SetProgressText(std::string text) {
    const std::lock_guard<std::mutex> lock(m_TextMutex);
    m_sProgressText = std::move(text);
}

int CBeatFamilyAnalyzer::CountUsableBeats(const CBeatsFamily& family) {
    int count = 0;
    for (const CBeatPosition& beat : family.GetBeats())
        if (const CECGAnnotation* annotation = beat.node ? beat.node->data.get() : nullptr)
            count += IsUsableBeatType(annotation->GetType()) ? 1 : 0;
    return count;
}

// Finds out whether the beat marks sit ahead of the main deflection. Over the first 300 s it
// compares the signal area in the 60 ms after each mark with that in the 60 ms before, and a mean
// ratio above 2 sets an offset of 40 ms. At 250 samples per second the window is 15 samples and
// the offset 10.
void CBeatFamilyAnalyzer::ComputeDetectionOffset() {
    m_iDetectionOffset = 0;
    if (!m_pRecording)
        return;
    std::vector<const CECGAnnotation*> beats;
    const CECGAnnotationSet& annotations = m_pRecording->GetAnnotationSet();
    for (auto it = annotations.begin(); it != annotations.end(); ++it)
        if ((*it)->GetMode() == AM_BEAT && (*it)->GetType() != AT_BEAT_ARTEFACT)
            beats.push_back(it->get());
    if (beats.empty())
        return;
    const int fs = int(m_pRecording->GetSampleRate());
    const int w = (fs * 60) / 1000;
    const int span = fs * 300;
    // A recording shorter than the span is read as far as it goes; no window may leave the samples read.
    const int available = std::min(span, m_pRecording->GetSamplesPerLead());
    if (available <= 0 || w <= 0)
        return;
    const CHolterECGPtr ecg = m_pRecording->GetECG(0u, unsigned(available), true);
    if (!ecg || ecg->empty())
        return;
    LowPassFilterECG(*ecg, 40.0f);
    const double r = m_pRecording->GetResolution();
    double channelSum = 0;
    for (const CDataChannelPtr& channel : *ecg) {
        const auto& x = *channel;
        const int n = int(x.size());
        double ratios = 0;
        int counted = 0;
        for (const CECGAnnotation* beat : beats) {
            const double start = beat->GetStart();
            // Keeps the conversion to int defined; written this way round, the test also rejects
            // NaN.
            if (!(start >= -1e9 && start < 1e9))
                continue;
            const int p = int(start);
            // Leaves the loop instead of skipping the beat, which counts on the beats being in
            // time order.
            if (p >= span - w)
                break;
            const unsigned type = beat->GetType();
            if (type != AT_BEAT_UNKNOWN && type != AT_BEAT_NORMAL && type != AT_BEAT_SPRVNT && type != AT_BEAT_BBB &&
                type != AT_BEAT_PACE && type != AT_BEAT_PVC && type != AT_BEAT_VESC && type != AT_BEAT_FUSION)
                continue;
            // The two sums read samples p - w to p + w inclusive, so both ends must lie in the
            // channel.
            if (p - w < 0 || p + w >= n)
                continue;
            // Both areas are sums of trapezoids over neighbouring samples. Resolution and sample
            // spacing cancel in the ratio and matter only when the area before is 0, where the
            // area after is used by itself.
            double before = 0, after = 0;
            for (int k = p - w; k <= p - 1; ++k)
                before += std::fabs(double(x[std::size_t(k)]) + x[std::size_t(k + 1)]) * r * (1000.0 / fs) * 0.5;
            for (int k = p; k <= p + w - 1; ++k)
                after += std::fabs(double(x[std::size_t(k)]) + x[std::size_t(k + 1)]) * r * (1000.0 / fs) * 0.5;
            ratios += before == 0 ? std::fabs(after) : after / before;
            ++counted;
        }
        // A channel without a counted beat adds 0 but still counts in the division below, which
        // pulls the mean down.
        channelSum += counted ? ratios / counted : 0.0;
    }
    if (channelSum / double(ecg->size()) > 2.0)
        m_iDetectionOffset = (fs * 40) / 1000;
}

// Returns true only when every group was worked through. A missing recording, an empty group list,
// a stop request and a standard exception all give false.
bool CBeatFamilyAnalyzer::Run() {
    ClearStopRequest();
    try {
        if (!m_pRecording || m_pRecording->GetFamiliesGroups().empty())
            return false;
        MeasureGroups();
        return m_bRunResult;
    } catch (const std::exception&) {
        return false;
    }
}

// Counts all families first so that each contributes an equal share of progress: 8 families give
// 12.5 each. The result turns true only after the last group, and a stop clears all groups,
// including those already measured.
void CBeatFamilyAnalyzer::MeasureGroups() {
    auto& groups = m_pRecording->GetFamiliesGroups();
    SetProgressText({});
    SetProgress(0);
    m_iFamilyTotal = 0;
    for (const CFamiliesGroupPtr& group : groups)
        m_iFamilyTotal += int(group->GetFamilyCount());
    m_fProgressStep = m_iFamilyTotal > 0 ? 100.0f / float(m_iFamilyTotal) : 0.0f;
    m_bRunResult = false;
    for (const CFamiliesGroupPtr& group : groups) {
        MeasureGroup(*group);
        if (IsStopRequested()) {
            groups.clear();
            return;
        }
    }
    m_bRunResult = true;
}

void CBeatFamilyAnalyzer::MeasureGroup(CFamiliesGroup& group) {
    const ECG_FAMILY_TYPE type = group.GetProperties().m_eFamilyType;
    const std::size_t count = group.GetFamilyCount();
    std::vector<CBeatsFamily*> families;
    // An index into this list is later used as a position in DeleteFamilyByPos, so the list must
    // keep the group's own order. The pointers stay good because nothing is deleted until the
    // batches are done.
    for (const auto& [key, family] : group.GetFamilies())
        families.push_back(family.get());
    std::vector<unsigned> failed;
    // On a single thread each family is its own batch, so a stop request is noticed between
    // families. With several threads it is noticed only between batches of 64.
    const std::size_t batch = m_nThreads > 1 ? kBatch : 1;
    for (std::size_t first = 0; first < count; first += batch) {
        if (IsStopRequested())
            return; // no family is removed from a stopped group
        const std::size_t end = std::min(count, first + batch);
        std::vector<SFamilyResult> results(end - first);
        const auto measure = [&](std::size_t i) {
            SFamilyResult& result = results[i - first];
            CBeatsFamily* family = families[i];
            try {
                switch (type) {
                // The beat is measured where it is kept (a representative beat is costly to copy).
                case ECGFT_TIME:
                    result.measured = MeasureTimeFamilyInto(*family, result.set, result.median.emplace());
                    break;
                case ECGFT_RR_RATE:
                    result.measured = MeasureRRFamilyInto(*family, result.set, result.median.emplace());
                    break;
                case ECGFT_TIME_BEAT_TO_BEAT:
                    result.measured = MeasureSingleBeatFamily(family, result.set);
                    break;
                // Families of any other type count as not measured and are deleted with the failed
                // ones.
                default:
                    result.measured = false;
                }
            } catch (const std::exception&) {
                // A family whose measurement fails (an ST point beyond its beat, a value out of range) is not
                // measured; the other families of the group still are.
                result.measured = false;
            }
            if (!result.measured)
                result.median.reset();
        };
        if (m_nThreads > 1 && end - first > 1) {
            // The shared counter hands each index to exactly one worker, and a worker writes only
            // the result of its own index, so the results need no lock. No more threads are
            // started than the batch has families.
            std::atomic<std::size_t> next{first};
            std::vector<std::thread> workers;
            const unsigned threads = unsigned(std::min<std::size_t>(m_nThreads, end - first));
            for (unsigned t = 0; t < threads; ++t)
                workers.emplace_back([&] {
                    for (std::size_t i = next++; i < end; i = next++)
                        measure(i);
                });
            // All workers must have finished before the results are read and before the variables
            // they refer to go out of scope.
            for (std::thread& worker : workers)
                worker.join();
        } else {
            for (std::size_t i = first; i < end; ++i) {
                SetProgressText("Family " + std::to_string(i + 1) + " of " + std::to_string(m_iFamilyTotal));
                measure(i);
            }
        }
        // Stored in the families' order, on this thread, whatever the number of threads.
        for (std::size_t i = first; i < end; ++i) {
            SFamilyResult& result = results[i - first];
            CBeatsFamily& family = *families[i];
            if (m_nThreads > 1)
                SetProgressText("Family " + std::to_string(i + 1) + " of " + std::to_string(m_iFamilyTotal));
            if (result.measured) {
                // Without one consistent P wave before the QRS (atrial fibrillation or flutter, an irregular
                // rhythm, or no P wave in the representative beat) there are no P points and no PR.
                WithholdAbsentPWaves(result.set, result.median ? &*result.median : nullptr,
                                     CheckFamily(family).MayHaveP());
                if (result.median)
                    family.SetMedianECG(*result.median);
                family.SetMeasures(&result.set);
                family.SetSavedBeatCount(std::uint32_t(CountUsableBeats(family)));
            } else {
                failed.push_back(unsigned(i));
            }
            AddProgress(m_fProgressStep);
        }
    }
    // Goes from the highest position down, because a deletion shifts what follows. With 2 and 5
    // failed, deleting 2 first would move the other family to position 4.
    for (auto it = failed.rbegin(); it != failed.rend(); ++it) {
        try {
            group.DeleteFamilyByPos(*it);
        } catch (const std::exception&) {
            // The next one is still removed.
        }
    }
}

void CBeatFamilyAnalyzer::MeasureSTAndTWave(CECGAnnotationSet& set, const CMedianECG& beat, bool withST) const {
    if (m_bSTEnabled && withST)
        MeasureST(set, beat, m_Options);
    MeasureTWave(beat, set);
}

// Stores the representative beat only on success; after a failure the family still has the one it
// had.
bool CBeatFamilyAnalyzer::MeasureTimeFamily(CBeatsFamily& family, CECGAnnotationSet& set) const {
    CMedianECG median;
    if (!MeasureTimeFamilyInto(family, set, median))
        return false;
    family.SetMedianECG(median);
    return true;
}

// Builds an excerpt from the family's beats and lets the detector form the representative beat
// from it. Annotations are written first, then ST where the checks allow it, then the vector
// magnitude, and the T wave last. The family itself is not changed, which lets workers run this
// side by side.
bool CBeatFamilyAnalyzer::MeasureTimeFamilyInto(const CBeatsFamily& family, CECGAnnotationSet& set,
                                                CMedianECG& median) const {
    set.Clear();
    const SFamilyChecks checks = CheckFamily(family);
    if (checks.mostlyInNoise)
        return false;
    std::vector<const CECGAnnotation*> beats;
    for (const CBeatPosition& beat : family.GetBeats())
        if (beat.node && beat.node->data)
            beats.push_back(beat.node->data.get());
    std::shared_ptr<CECG> excerpt;
    Fiducials::LeadPointSeries positions, states;
    if (!BuildFamilyExcerpt(beats, excerpt, positions, states))
        return false;
    Fiducials::FiducialDetectionOptions options;
    options.m_bRebuildMedian = true;
    options.m_bComputeVectorMagnitude = true;
    if (excerpt->size() == 1) {
        // One lead has no vector magnitude to compute: its absolute value stands for it.
        const CShortDataChannel& lead = *excerpt->GetLead(0);
        std::vector<std::int16_t> magnitude(lead.size());
        // The absolute value is taken as int because that of -32768 does not fit 16 bits; the cap
        // turns it into 32767.
        std::transform(lead.begin(), lead.end(), magnitude.begin(),
                       [](std::int16_t v) { return std::int16_t(std::min(32767, std::abs(int(v)))); });
        AppendVectorMagnitude(*excerpt, magnitude);
        options.m_bComputeVectorMagnitude = false;
    }
    const Fiducials::CFiducialPointDetector detector(excerpt.get(), options, positions, states);
    if (!detector.GetMedianECG() || !detector.Succeeded())
        return false;
    median = *detector.GetMedianECG();
    const CLeadAnnotationMap& request = DetectionRequest();
    Fiducials::WriteRepresentativeBeatAnnotations(detector, request, &set);
    if (m_bSTEnabled && checks.CarriesST())
        MeasureST(set, median, m_Options);
    // The channel is added only if the detector's beat does not have one already. If it cannot be
    // computed, the family still counts as measured.
    if (m_Options.GetAnalyzeVM() != 0 && !HasVectorMagnitude(median)) {
        std::vector<std::int16_t> magnitude;
        if (ComputeVectorMagnitude(median, magnitude, true))
            AppendVectorMagnitude(median, magnitude);
    }
    MeasureTWave(median, set);
    return true;
}

bool CBeatFamilyAnalyzer::MeasureRRFamily(CBeatsFamily& family, CECGAnnotationSet& set) const {
    CMedianECG median;
    if (!MeasureRRFamilyInto(family, set, median))
        return false;
    family.SetMedianECG(median);
    return true;
}

// Differs from the time families in that the representative beat is built here beforehand, so the
// detector is told not to rebuild it.
bool CBeatFamilyAnalyzer::MeasureRRFamilyInto(const CBeatsFamily& family, CECGAnnotationSet& set,
                                              CMedianECG& median) const {
    median = CMedianECG();
    set.Clear();
    const SFamilyChecks checks = CheckFamily(family);
    if (checks.mostlyInNoise || !BuildRRFamilyMedian(family, median))
        return false;
    Fiducials::FiducialDetectionOptions options;
    options.m_bRebuildMedian = false;
    options.m_bComputeVectorMagnitude = true;
    const Fiducials::CFiducialPointDetector detector(options, &median);
    const CLeadAnnotationMap& request = DetectionRequest();
    Fiducials::WriteRepresentativeBeatAnnotations(detector, request, &set);
    MeasureSTAndTWave(set, median, checks.CarriesST());
    std::vector<std::int16_t> magnitude;
    // Appended after ST and T wave, so those were measured on the beat without this channel.
    // Unlike in a time family, a failure here makes the whole family count as not measured.
    if (!ComputeVectorMagnitude(median, magnitude, true))
        return false;
    AppendVectorMagnitude(median, magnitude);
    return true;
}

// The beat read here is used for measuring and then dropped: the caller gets only the annotations.
bool CBeatFamilyAnalyzer::MeasureSingleBeatFamily(CBeatsFamily* family, CECGAnnotationSet& set) const {
    if (!family)
        return false;
    const SFamilyChecks checks = CheckFamily(*family);
    if (checks.mostlyInNoise)
        return false;
    CMedianECG median;
    bool haveBeat = false;
    {
        // The family reads its beat from the recording, which is read by one thread at a time.
        const std::lock_guard<std::mutex> lock(m_ReadMutex);
        haveBeat = family->GetMedianECG(median);
    }
    if (!haveBeat)
        return false;
    Fiducials::FiducialDetectionOptions options;
    options.m_bRebuildMedian = false;
    options.m_bComputeVectorMagnitude = true;
    const Fiducials::CFiducialPointDetector detector(options, &median);
    if (!detector.Succeeded())
        return false;
    // The lock above has to be released by now, because DetectionRequest reaches RecordingLeads,
    // which takes the same non-recursive mutex.
    const CLeadAnnotationMap& request = DetectionRequest();
    Fiducials::WriteRepresentativeBeatAnnotations(detector, request, &set);
    MeasureSTAndTWave(set, median, checks.CarriesST());
    return true;
}

// Chooses the leads from the channel mask and asks for the end points of the interval measures on
// them. The returned reference belongs to the calling thread and is overwritten by its next call
// with different leads, so it should be used at once and not stored.
const CLeadAnnotationMap& CBeatFamilyAnalyzer::DetectionRequest() const {
    std::set<CLeadID> leads;
    const std::vector<CLeadID>& channels = RecordingLeads();
    const std::vector<int> flags = LeadFlagsFromMask(m_Options.GetChnlMask());
    for (std::size_t i = 0; i < channels.size() && i < 12; ++i)
        if (flags[i] == 1)
            leads.insert(channels[i]);
    // A vector magnitude needs at least two channels, so a one-lead recording gets no request for
    // this extra lead.
    if (m_Options.GetAnalyzeVM() != 0 && channels.size() >= 2)
        leads.insert(GlobalLead());
    // The request depends on these leads alone: the last one is kept for the thread.
    struct SKept {
        std::set<CLeadID> leads;
        CLeadAnnotationMap request;
        bool made = false;
    };
    thread_local SKept kept;
    if (kept.made && kept.leads == leads)
        return kept.request;
    // Cleared before the rebuild: if something below throws, the half-built request is not taken
    // for a finished one on the next call.
    kept.made = false;
    CLeadAnnotationMap& request = kept.request;
    request.Clear();
    std::set<ANNOTATION_TYPE> types;
    // Measures without a pair of fiducial points add nothing, and the set keeps a point shared by
    // several intervals from being requested twice.
    for (ANNOTATION_TYPE measure : GetIntervalMeasureTypes()) {
        ANNOTATION_TYPE first = AT_PON, second = AT_PON;
        if (GetIntervalFiducialPoints(measure, first, second)) {
            types.insert(first);
            types.insert(second);
        }
    }
    types.insert(AT_ISO);
    for (ANNOTATION_TYPE type : types)
        request.AddAvailable(CAnnotationID(type), leads);
    request.SetDefaultCount(1);
    request.Rebuild();
    kept.leads = std::move(leads);
    kept.made = true;
    return request;
}

// Reads a short chunk once, just for the lead ids of its channels, and answers from memory
// afterwards. The list is filled under the lock and then left alone, so callers may go on reading
// the reference after the lock is gone. A recording that yields no ECG is remembered as having no
// leads.
const std::vector<CLeadID>& CBeatFamilyAnalyzer::RecordingLeads() const {
    const std::lock_guard<std::mutex> lock(m_ReadMutex);
    if (!m_bLeadsKnown) {
        m_RecordingLeads.clear();
        if (m_pRecording)
            if (const CHolterECGPtr ecg = m_pRecording->GetChunck(0, 10))
                for (const CDataChannelPtr& channel : *ecg)
                    m_RecordingLeads.push_back(channel->GetLeadID());
        m_bLeadsKnown = true;
    }
    return m_RecordingLeads;
}

// Renews the ST and T wave measures from the family's stored representative beat, without
// detecting the fiducial points again. The family's annotations are gathered in a set, the new
// measures are added, and the set is written back.
void CBeatFamilyAnalyzer::RemeasureFamily(CBeatsFamily& family) {
    CECGAnnotationSet set(nullptr, 1, true);
    const CLeadID allLeads(LeadSpecification::LEAD_UNKNOWN, std::string());
    // Without the recording the noise and the rhythm around the family are unknown: one that carried no ST keeps
    // none.
    const bool withST = CheckFamily(family).CarriesST() && (m_pRecording || HasSTMeasures(family));
    // Must follow the decision on ST, since HasSTMeasures looks at the very measures that may be
    // deleted here.
    family.DeleteMeasures(false, false, true, allLeads);
    family.AddMeasuresToAnnotationSet(&set, true, true, false, allLeads);
    CMedianECG median;
    if (!family.GetMedianECG(median))
        return;
    MeasureSTAndTWave(set, median, withST);
    family.SetMeasures(&set);
}

} // namespace Velt::BeatToBeat
