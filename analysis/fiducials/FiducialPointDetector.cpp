/*
 * Turns one representative beat into stored fiducial points. Construction runs the whole
 * measurement: the beat is taken as given or built from the recording stretch, a global signal is
 * derived, and that signal and the leads are prepared together. The global signal is measured
 * first, because the leads then take over its QRS onset; the T ends of the leads are in turn used
 * to correct the global one, which may start a second global T search. Results pass between these
 * steps through m_Points, where an entry stays missing until a search finds its point. Free
 * functions supply the RR statistic, the plausibility check and the maps of measures per lead.
 */
#include "analysis/fiducials/FiducialPointDetector.h"

#include "analysis/fiducials/BeatWaveSearch.h"
#include "analysis/fiducials/RepresentativeBeatBuilder.h"
#include "analysis/fiducials/SignalConditioning.h"
#include "analysis/fiducials/TWaveLibrary.h"
#include "analysis/fiducials/WaveSearchNumerics.h"
#include "model/ECGAnnotation.h"
#include "model/FiducialMeasures.h"
#include "model/LeadAnnotationMap.h"
#include "model/Rounding.h"
#include "model/VectorMagnitude.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace Velt::Fiducials {

using namespace AnnotationSpecification;
using namespace LeadSpecification;
using namespace PointName;

CFiducialPointDetector::CFiducialPointDetector(const FiducialDetectionOptions& options, const CMedianECG* medianECG)
    : m_pMedianECG(medianECG), m_Options(options) {
    RunDetectionGuarded();
}

CFiducialPointDetector::CFiducialPointDetector(const CECG* ecg, const FiducialDetectionOptions& options,
                                               const LeadPointSeries& qrs, const LeadPointSeries& states)
    : m_pECG(ecg), m_Options(options) {
    // Both series must be in the store before the run starts, since RebuildMedian reads the beat
    // positions from it.
    m_Points[kQRS] = qrs;
    m_Points[kState] = states;
    RunDetectionGuarded();
}

CFiducialPointDetector::~CFiducialPointDetector() = default;

// The flag is cleared first and set again only by a run that comes back. A std::exception ends
// here and does not leave the constructor; points stored before it stay in m_Points, so read
// Succeeded() before the points.
void CFiducialPointDetector::RunDetectionGuarded() {
    m_bSucceeded = false;
    try {
        m_bSucceeded = RunDetection();
    } catch (const std::exception&) {
        m_bSucceeded = false;
    }
}

// True says that no exception was thrown, not that points were found: a beat without a usable RR
// interval returns early from MeasureMedianBeat and still counts as a success.
bool CFiducialPointDetector::RunDetection() {
    MeasureMedianBeat();
    return true;
}

std::vector<CLeadID> CFiducialPointDetector::GetOrderedLeads() const {
    std::vector<CLeadID> ordered;
    if (!m_pECG)
        return ordered;
    static const LEAD_SPECIFICATION kPreferred[] = {LEAD_II, LEAD_V1,  LEAD_V2,  LEAD_V3,  LEAD_V4, LEAD_V5,
                                                    LEAD_V6, LEAD_AVR, LEAD_AVL, LEAD_AVF, LEAD_I,  LEAD_III};
    // Compares with the leads gathered so far, so the second pass below skips what the first has
    // placed and also what it has itself already added.
    auto listed = [&](const CLeadID& lead) {
        for (const CLeadID& other : ordered)
            if (other == lead)
                return true;
        return false;
    };
    // The outer loop runs over the preferred codes and the inner one over the channels, so the
    // result follows the table and not the channel order.
    for (LEAD_SPECIFICATION code : kPreferred)
        for (const CDataChannelPtr& channel : *m_pECG)
            if (channel && !channel->empty() && channel->GetLeadID() == LeadFromCode(code))
                ordered.push_back(channel->GetLeadID());
    for (const CDataChannelPtr& channel : *m_pECG)
        if (channel && !channel->empty() && !listed(channel->GetLeadID()))
            ordered.push_back(channel->GetLeadID());
    return ordered;
}

// On false, result keeps the caller's value. An interval counts when the beats at both of its ends
// have state 0. Positions 100, 600, 1100, 1700 with states 0, 0, 1, 0 leave one interval of 500
// samples, because the third beat spoils the two pairs it belongs to; at 500 Hz that is 1000 ms.
bool GetRRStatistic(const std::vector<float>& positions, const std::vector<float>& states, int sampleRate,
                    bool milliseconds, bool median, float& result) {
    if (positions.size() != states.size())
        return false;
    std::vector<float> intervals;
    for (std::size_t i = 1; i < positions.size(); ++i)
        if (states[i] == 0.0f && states[i - 1] == 0.0f)
            intervals.push_back(positions[i] - positions[i - 1]);
    if (intervals.empty())
        return false;
    float value = 0.0f;
    if (median) {
        try {
            // An error from the median becomes a plain false, so callers of this function need no
            // handler for it.
            value = MedianOfFloats(intervals);
        } catch (const std::exception&) {
            return false;
        }
    } else {
        // Summed in double, so that a long row of float intervals does not lose precision before
        // the division.
        double sum = 0;
        for (float interval : intervals)
            sum += interval;
        value = float(sum / double(intervals.size()));
    }
    if (milliseconds)
        value = float(double(value) / sampleRate * 1000.0);
    result = value;
    return true;
}

// Needs both series for the lead, each with entries; otherwise rrMs is left untouched. Positions
// and states are paired by index, which is why GetRRStatistic refuses different lengths.
bool CFiducialPointDetector::GetMeanRR(const CLeadID& lead, int sampleRate, float& rrMs) const {
    const LeadPointSeries* qrs = FindPointSeries(m_Points, kQRS);
    const LeadPointSeries* states = FindPointSeries(m_Points, kState);
    const std::vector<float>* positions = qrs ? FindLeadPoints(*qrs, lead) : nullptr;
    const std::vector<float>* stateValues = states ? FindLeadPoints(*states, lead) : nullptr;
    if (!positions || !stateValues || positions->empty() || stateValues->empty())
        return false;
    return GetRRStatistic(*positions, *stateValues, sampleRate, true, false, rrMs);
}

void FillMeasureLeadMap(const std::set<CLeadID>& leads, CLeadAnnotationMap& map) {
    map.ClearAvailable();
    static const ANNOTATION_TYPE kOnEveryLead[] = {
        AT_PON, AT_POFF, AT_QON,    AT_SOFF, AT_TON,    AT_TOFF,      AT_RMAX, AT_TMAX,  AT_ISO,  AT_PR,  AT_QRS,
        AT_QT,  AT_JT,   AT_JTPEAK, AT_ST,   AT_QTPEAK, AT_TPEAKTEND, AT_PDUR, AT_STAMP, AT_TAMP, AT_RAMP};
    // Each of these types is offered on the whole lead set, while the rate and rate-corrected
    // values further down go to the global lead alone, as one beat has one RR interval.
    for (ANNOTATION_TYPE type : kOnEveryLead)
        map.AddAvailable(CAnnotationID(type), leads);
    const std::set<CLeadID> global{LeadFromCode(LEAD_NOT_PRESENT)};
    for (ANNOTATION_TYPE type : {AT_QTcB, AT_QTcF, AT_RR_VALUE, AT_HR})
        map.AddAvailable(CAnnotationID(type), global);
}

void BuildStandardMeasureLeadMap(CLeadAnnotationMap& map) {
    map = CLeadAnnotationMap();
    std::set<CLeadID> leads{GlobalLead()};
    for (int code = LEAD_I; code <= LEAD_V6; ++code)
        leads.insert(LeadFromCode(code));
    FillMeasureLeadMap(leads, map);
}

void BuildMeasureLeadMap(const CECG& ecg, CLeadAnnotationMap& map) {
    map = CLeadAnnotationMap();
    std::set<CLeadID> leads;
    // Null channels are skipped, and the set merges channels that share a lead.
    for (const CDataChannelPtr& channel : ecg)
        if (channel)
            leads.insert(channel->GetLeadID());
    leads.insert(GlobalLead());
    FillMeasureLeadMap(leads, map);
}

const CLeadAnnotationMap& ValidationMap() {
    // A function-local static is initialised once even when several threads arrive together, and
    // it is const afterwards, so detectors on different threads can read the same map.
    static const CLeadAnnotationMap map = [] {
        CLeadAnnotationMap built;
        BuildStandardMeasureLeadMap(built);
        built.SetDefaultCount(1);
        built.Rebuild();
        return built;
    }();
    return map;
}

namespace {

// The fiducial-point type of each of the six positions the plausibility check judges.
struct SJudgedPoint {
    EMedianPoint point;
    ANNOTATION_TYPE type;
};
// R peak and T peak are not in this table, so the range check and the final sweep of
// ValidateMedianPoints leave them as they are; they can be removed by the order check, and the T
// peak also by the fast-rate check.
constexpr SJudgedPoint kJudgedPoints[] = {{kPOnset, AT_PON},   {kPOffset, AT_POFF}, {kQOnset, AT_QON},
                                          {kSOffset, AT_SOFF}, {kTOnset, AT_TON},   {kTOffset, AT_TOFF}};

bool IsDefined(float value) {
    return !IsMissingPoint(value);
}

} // namespace

void ValidateMedianPoints(MedianPoints& points, int sampleRate, int resolution, int sampleCount, int rrMs,
                          const CLeadAnnotationMap& map) {
    // Order: the positive points must increase strictly.
    {
        // Points are compared in EMedianPoint order. Values not above 0 are passed over, so gaps
        // do not break the order. One violation discards the whole set, because it does not tell
        // which point is wrong: a QRS onset at 200 with an R peak at 200 is enough, since equal
        // positions count as out of order.
        float previous = 0.0f;
        bool any = false;
        for (float value : points) {
            if (!(value > 0.0f))
                continue;
            if (any && !(value > previous)) {
                points.fill(FIDUCIAL_POINT_MISSING);
                return;
            }
            previous = value;
            any = true;
        }
    }
    // At a fast rate the T end lies close to the T peak.
    if (rrMs <= 500 && IsDefined(points[kTPeak]) && IsDefined(points[kTOffset])) {
        // The distance is cut to whole ms before the comparison: at 500 Hz, 50 samples are 100 ms
        // and stay, 51 samples are 102 ms and remove both points. The upper bound keeps the
        // conversion to int within its range.
        const double distance = std::fabs(double(points[kTOffset]) - points[kTPeak]) / sampleRate * 1000.0;
        if (distance < 2147483648.0 && int(distance) > 100)
            points[kTPeak] = points[kTOffset] = FIDUCIAL_POINT_MISSING;
    }
    // Valid positions run from 0 to sampleCount - 1, so with 600 samples a point at 600 becomes
    // missing. This comes before the measures are judged, so that a point outside the signal
    // cannot support another one.
    for (const SJudgedPoint& judged : kJudgedPoints) {
        float& value = points[std::size_t(judged.point)];
        if (value < 0.0f || value >= float(sampleCount))
            value = FIDUCIAL_POINT_MISSING;
    }

    // Every point must delimit at least one plausible measure of the global lead.
    auto typeOf = [&](ANNOTATION_TYPE type) -> const float* {
        // Gives null both for a missing point and for a type outside the six judged ones, so a
        // measure that needs such an end is skipped by the loop below.
        for (const SJudgedPoint& judged : kJudgedPoints)
            if (judged.type == type)
                return IsDefined(points[std::size_t(judged.point)]) ? &points[std::size_t(judged.point)] : nullptr;
        return nullptr;
    };
    std::set<ANNOTATION_TYPE> usable;
    const CLeadID global = LeadFromCode(LEAD_NOT_PRESENT);
    for (const auto& [id, leads] : map.GetRequested()) {
        // Only measures the map requests on the global lead are judged, even when the points
        // belong to a single lead.
        if (leads.count(global) == 0)
            continue;
        ANNOTATION_TYPE first{}, second{};
        if (!GetIntervalFiducialPoints(id.GetType(), first, second))
            continue;
        const float* start = typeOf(first);
        const float* end = typeOf(second);
        if (!start || !end)
            continue;
        CECGAnnotation measure(id);
        measure.SetStart(*start);
        measure.SetEnd(*end);
        // A measure without limits, or an amplitude without the levels it needs, judges nothing.
        if (JudgeMeasureRange(measure, sampleRate, resolution).value_or(false)) {
            // One plausible measure clears both of its ends. If QT is plausible, the QRS onset and
            // the T end stay, even when another measure sharing one of them is not.
            usable.insert(first);
            usable.insert(second);
        }
    }
    // Removal waits until every measure has been judged; clearing points inside the loop above
    // would make the outcome depend on the order of the map.
    for (const SJudgedPoint& judged : kJudgedPoints)
        if (usable.count(judged.type) == 0)
            points[std::size_t(judged.point)] = FIDUCIAL_POINT_MISSING;
}

namespace {

// The outputs of the search, in the order they are stored, with their entries.
struct SStoredOutput {
    // A pointer to member lets one table drive the storing of different SBeatWaves fields. The
    // sentinel must equal that field's preset, or a point that was not found would be stored as a
    // position.
    int SBeatWaves::*field;
    const char* name;
    int sentinel;
};
constexpr SStoredOutput kGlobalOutputs[] = {
    {&SBeatWaves::qOnset, kRbQonset, SBeatWaves::kNotFound},
    {&SBeatWaves::sOffset, kRbSoffset, SBeatWaves::kNotFound},
    {&SBeatWaves::pOnset, kRbPonset, SBeatWaves::kNotFound},
    {&SBeatWaves::pOffset, kRbPoffset, SBeatWaves::kNotFound},
    {&SBeatWaves::tOnset, kRbTonset, SBeatWaves::kNotFound},
    {&SBeatWaves::tOffset, kRbToffset, SBeatWaves::kNotFound},
    {&SBeatWaves::tPeak, kRbTpeak, SBeatWaves::kNoLevel},
    {&SBeatWaves::tTangent, kRbTtangent, SBeatWaves::kNotFound},
    {&SBeatWaves::baseline, kRbBaseline, SBeatWaves::kNoLevel},
    {&SBeatWaves::isoelectric, kRbIsoelectric, SBeatWaves::kNotFound},
    {&SBeatWaves::rPeak, kRbRpeak, SBeatWaves::kNoLevel},
    {&SBeatWaves::zeroCrossings, kRbZeroCrossing, SBeatWaves::kNotFound},
};

// Creates the entry as missing when there is none, so even a read can add to the store. The
// reference points into the store's own vector and lasts only as long as that vector is not
// resized.
float& PointOf(FiducialPointStore& store, const char* name, const CLeadID& lead) {
    std::vector<float>& points = GetLeadPoints(GetPointSeries(store, name), lead);
    if (points.empty())
        points.push_back(FIDUCIAL_POINT_MISSING);
    return points.front();
}

void StoreFound(FiducialPointStore& store, const SBeatWaves& waves, const SStoredOutput& output, const CLeadID& lead) {
    const int value = waves.*output.field;
    // A field still at its sentinel writes nothing, so the entry keeps what it held, which is the
    // missing mark after a reset.
    if (value != output.sentinel)
        PointOf(store, output.name, lead) = float(value);
}

// Names are compared by content. An unlisted name falls back to the first entry, the QRS onset, so
// pass only names that the table holds.
const SStoredOutput& OutputOf(const char* name) {
    for (const SStoredOutput& output : kGlobalOutputs)
        if (std::strcmp(output.name, name) == 0)
            return output;
    return kGlobalOutputs[0];
}

// The eight points the plausibility check judges, read from and written back to the store.
constexpr const char* kValidatedNames[kMedianPointCount] = {kRbPonset,  kRbPoffset, kRbQonset, kRbRpeak,
                                                            kRbSoffset, kRbTonset,  kRbTpeak,  kRbToffset};

void ValidateStored(FiducialPointStore& store, const CLeadID& lead, int rate, int resolution, int sampleCount, int rrMs,
                    const CLeadAnnotationMap& map) {
    // The store's values stay where they are while the points are judged.
    MedianPoints points{};
    std::array<float*, kMedianPointCount> entries{};
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Index i serves both as EMedianPoint and as position in kValidatedNames, so the two
        // orders must stay the same. The pointers are kept so that the judged values go back to
        // the entries they came from.
        entries[i] = &PointOf(store, kValidatedNames[i], lead);
        points[i] = *entries[i];
    }
    ValidateMedianPoints(points, rate, resolution, sampleCount, rrMs, map);
    for (std::size_t i = 0; i < points.size(); ++i)
        *entries[i] = points[i];
}

SBeatSearchRequest FullSearch(double mvPerCount, const CLeadID& lead) {
    SBeatSearchRequest request;
    request.qOnsetOnly = false;
    request.findR = true;
    request.rTime = -1.0f;
    request.mvPerCount = mvPerCount;
    request.lead = lead;
    return request;
}

} // namespace

bool CFiducialPointDetector::RebuildMedian() {
    if (!m_pECG)
        return false;
    m_ExcludedLeads.clear();
    const LeadPointSeries& qrs = GetPointSeries(m_Points, kQRS);
    m_iDetectionResult = 1;
    // The first lead's positions are the reference for the others; a lead without positions is
    // ignored and does not turn the result into 2.
    const std::vector<float>* reference = qrs.empty() ? nullptr : &qrs.begin()->second;
    for (const auto& [lead, positions] : qrs)
        if (!positions.empty() && positions != *reference)
            m_iDetectionResult = 2;
    // Only leads that have a channel in the stretch get an entry, and each starts as not excluded.
    for (const auto& entry : qrs)
        if (m_pECG->FindLead(entry.first))
            m_ExcludedLeads[entry.first] = false;

    auto median = std::make_unique<CMedianECG>();
    // The new beat is published only after a successful build. On failure it is dropped here and
    // m_pMedianECG stays null, as MeasureMedianBeat set it.
    if (!CRepresentativeBeatBuilder::Build(*this, *median))
        return false;
    // The detector owns the built beat, and m_pMedianECG is a plain view of it, so the measuring
    // code need not know whether the beat was given or built.
    m_pOwnedMedianECG = std::move(median);
    m_pMedianECG = m_pOwnedMedianECG.get();
    return true;
}

bool CFiducialPointDetector::FillGlobalSignal() {
    m_GlobalSignal.clear();
    // The beat's own magnitude lead is looked up only when the option asks for it; if the beat has
    // none, the signal is computed from the leads after all.
    const CShortDataChannel* magnitude =
        m_Options.m_bComputeVectorMagnitude ? nullptr : FindVectorMagnitudeChannel(*m_pMedianECG);
    if (magnitude) {
        m_GlobalSignal.assign(magnitude->begin(), magnitude->end());
    } else if (!ComputeVectorMagnitude(*m_pMedianECG, m_GlobalSignal, true)) {
        // A failed computation may leave samples behind. Clearing them makes an empty signal the
        // one sign of failure, which the later steps test.
        m_GlobalSignal.clear();
    }
    return !m_GlobalSignal.empty();
}

void CFiducialPointDetector::MeasureGlobalSignal(int rate, double mvPerCount, int rrMs,
                                                 const CLeadAnnotationMap& validationMap,
                                                 const SPreparedBeat& prepared) {
    if (m_GlobalSignal.empty())
        return;
    const CLeadID global = LeadFromCode(LEAD_NOT_PRESENT);
    SBeatWaves waves;
    if (DelineateBeat(m_GlobalSignal, *this, rate, rrMs, waves, FullSearch(mvPerCount, global), &prepared) !=
        kBeatSearchDone)
        return;
    ApplyTWaveLibrary(m_GlobalSignal, rate, rrMs, waves);
    // Storing and then checking here means that MeasureLeads sees a QRS onset that has already
    // passed the plausibility check.
    for (const SStoredOutput& output : kGlobalOutputs)
        StoreFound(m_Points, waves, output, global);
    ValidateStored(m_Points, global, rate, m_pMedianECG->GetResolution(), int(m_GlobalSignal.size()), rrMs,
                   validationMap);
}

namespace {

bool IsMeasuredLead(const CDataChannelPtr& channel) {
    // The magnitude lead is left out because the global signal stands for it.
    return channel && !channel->empty() && channel->GetLeadID().GetSpec() != LEAD_VECTOR_MAGNITUDE;
}

} // namespace

void CFiducialPointDetector::MeasureLeads(int rate, double mvPerCount, int rrMs,
                                          const CLeadAnnotationMap& validationMap, const SPreparedBeat* prepared,
                                          std::vector<float>& leadTOffsets) {
    const CLeadID global = LeadFromCode(LEAD_NOT_PRESENT);
    std::size_t index = 0;
    for (const CDataChannelPtr& channel : *m_pMedianECG) {
        // The index moves on before the skip below, because a channel that is not measured still
        // has its slot in prepared. Moving it after the test would hand later leads the low-passes
        // of another channel.
        const SPreparedBeat& beat = prepared[index++];
        if (!IsMeasuredLead(channel))
            continue;
        const CLeadID lead = channel->GetLeadID();
        // The lead gets its missing entries before the search, so a lead whose search fails still
        // has a full set of them.
        for (const char* name : RepresentativeBeatPointNames())
            GetLeadPoints(GetPointSeries(m_Points, name), lead).assign(1, FIDUCIAL_POINT_MISSING);

        SBeatWaves waves;
        if (DelineateBeat(*channel, *this, rate, rrMs, waves, FullSearch(mvPerCount, lead), &beat) != kBeatSearchDone)
            continue;
        ApplyTWaveLibrary(*channel, rate, rrMs, waves);
        StoreFound(m_Points, waves, OutputOf(kRbPonset), lead);
        StoreFound(m_Points, waves, OutputOf(kRbPoffset), lead);
        // Every lead shares the global QRS onset when there is one; a P wave that would end after it is dropped.
        if (IsPointValid(m_Points, kRbQonset, global, 0)) {
            const float onset = PointOf(m_Points, kRbQonset, global);
            PointOf(m_Points, kRbQonset, lead) = onset;
            float& pOffset = PointOf(m_Points, kRbPoffset, lead);
            // A P end on the onset itself is dropped too: with the onset at 200, an end at 199
            // stays and one at 200 goes. The P onset is left for ValidateStored to judge.
            if (!(onset > pOffset))
                pOffset = FIDUCIAL_POINT_MISSING;
        } else {
            StoreFound(m_Points, waves, OutputOf(kRbQonset), lead);
        }
        StoreFound(m_Points, waves, OutputOf(kRbSoffset), lead);
        StoreFound(m_Points, waves, OutputOf(kRbTonset), lead);
        if (waves.tOffset != SBeatWaves::kNotFound) {
            PointOf(m_Points, kRbToffset, lead) = float(waves.tOffset);
            // Collected before ValidateStored, so a T end that the check removes from this lead
            // still takes part in the agreement on the global T end.
            leadTOffsets.push_back(float(waves.tOffset));
        }
        for (const char* name : {kRbTpeak, kRbTtangent, kRbBaseline, kRbIsoelectric, kRbRpeak, kRbZeroCrossing})
            StoreFound(m_Points, waves, OutputOf(name), lead);
        ValidateStored(m_Points, lead, rate, channel->GetResolution(), int(channel->size()), rrMs, validationMap);
    }
}

// channelCount is the size of the whole beat, unmeasured channels included: of 12 channels 6 must
// give a T end, of 13 it takes 7, as 6 is below 6.5.
bool AgreeTOffset(FiducialPointStore& points, std::vector<float> leadTOffsets, std::size_t channelCount, int rate) {
    if (leadTOffsets.empty() || double(leadTOffsets.size()) < double(channelCount) / 2.0)
        return false;
    const CLeadID global = LeadFromCode(LEAD_NOT_PRESENT);
    const float median = MedianOfFloats(leadTOffsets);
    const bool defined = IsPointValid(points, kRbToffset, global, 0);
    float& globalTOffset = PointOf(points, kRbToffset, global);
    // With no global T end to contradict, the median simply fills the gap and no second search is
    // asked for.
    if (!defined) {
        globalTOffset = median;
        return false;
    }
    // At 500 Hz a median of 400 against a global 380 is 40 ms apart and changes nothing; against
    // 375 it is 50 ms apart and replaces the global value.
    if (std::fabs(double(median) - globalTOffset) / rate * 1000.0 < 50.0)
        return false;
    // The leads agree on a T end far from the global one: theirs stands, and the global T wave is searched again.
    globalTOffset = median;
    // These three were found with the rejected T end, so they must not stay beside the new one if
    // the second search fails.
    for (const char* name : {kRbTonset, kRbTpeak, kRbTtangent})
        PointOf(points, name, global) = FIDUCIAL_POINT_MISSING;
    return true;
}

// The waves start from their presets except for the T end. The global signal has not changed since
// it was prepared, so the same low-passes serve again.
void CFiducialPointDetector::SearchGlobalTWaveAgain(int rate, double mvPerCount, int rrMs,
                                                    const SPreparedBeat& prepared) {
    if (m_GlobalSignal.empty())
        return;
    const CLeadID global = LeadFromCode(LEAD_NOT_PRESENT);
    SBeatWaves waves;
    // The agreed T end bounds the search.
    waves.tOffset = int(PointOf(m_Points, kRbToffset, global));
    if (DelineateBeat(m_GlobalSignal, *this, rate, rrMs, waves, FullSearch(mvPerCount, global), &prepared) !=
        kBeatSearchDone)
        return;
    // Only the three cleared points are taken from this search; the T end in the store remains the
    // median of the leads.
    for (const char* name : {kRbTonset, kRbTpeak, kRbTtangent})
        StoreFound(m_Points, waves, OutputOf(name), global);
}

void CFiducialPointDetector::MeasureMedianBeat() {
    // After an earlier rebuild m_pMedianECG points at the beat freed here, which is why the
    // rebuild branch sets it to null at once.
    m_pOwnedMedianECG.reset();
    if (m_Options.m_bRebuildMedian) {
        m_pMedianECG = nullptr;
        if (!RebuildMedian())
            return;
    }
    if (!m_pMedianECG || m_pMedianECG->empty() || !m_pMedianECG->front())
        return;

    // The RR interval of the beat: it bounds the searches, so a beat without one is not measured.
    const float rr = m_pMedianECG->m_fRR;
    // The comparison written as !(rr > 0) also turns away NaN, and the upper bound keeps the
    // conversion to int defined. The fraction is then cut off, so 800.7 ms becomes 800.
    if (AreNearlyEqual(rr, 0.0f, 0.001f) || !(rr > 0.0f) || IsMissingPoint(rr) || rr >= 2147483648.0f)
        return;
    const int rrMs = int(rr);

    const int rate = m_pMedianECG->GetSampleRate();
    const double mvPerCount = 1.0 / double(m_pMedianECG->GetResolution());
    const CLeadAnnotationMap& validationMap = ValidationMap();

    // Clearing whole series also removes leads left from an earlier run; the global lead gets its
    // missing entry back at once, so it exists even when its search finds nothing.
    for (const char* name : RepresentativeBeatPointNames()) {
        LeadPointSeries& series = GetPointSeries(m_Points, name);
        series.clear();
        GetLeadPoints(series, LEAD_NOT_PRESENT).assign(1, FIDUCIAL_POINT_MISSING);
    }

    // The global signal and every lead are prepared together, so that their low-passes run side by side.
    FillGlobalSignal();
    // Slot 0 belongs to the global signal even when that is empty, and channel i takes slot i + 1.
    // Null pointers hold the places of signals that are not measured.
    std::vector<const std::vector<std::int16_t>*> signals{m_GlobalSignal.empty() ? nullptr : &m_GlobalSignal};
    for (const CDataChannelPtr& channel : *m_pMedianECG)
        signals.push_back(IsMeasuredLead(channel) ? channel.get() : nullptr);
    // Kept for the thread, so that the buffers of the last beat serve the next.
    thread_local std::vector<SPreparedBeat> prepared;
    PrepareBeats(signals, rate, prepared);
    const SPreparedBeat& global = prepared.front();

    MeasureGlobalSignal(rate, mvPerCount, rrMs, validationMap, global);
    std::vector<float> leadTOffsets;
    // Skips the global slot, so that index 0 inside MeasureLeads is the first channel.
    MeasureLeads(rate, mvPerCount, rrMs, validationMap, prepared.data() + 1, leadTOffsets);
    if (AgreeTOffset(m_Points, std::move(leadTOffsets), m_pMedianECG->size(), rate))
        SearchGlobalTWaveAgain(rate, mvPerCount, rrMs, global);
}

} // namespace Velt::Fiducials
