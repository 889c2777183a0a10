// The representative beat's points and measures as annotations of a family's annotation set, and the two QT
// corrections.

#include "analysis/fiducials/FiducialPointDetector.h"

#include "model/ECGAnnotationSet.h"
#include "model/FiducialMeasures.h"
#include "model/LeadAnnotationMap.h"
#include "model/Rounding.h"
#include "model/VectorMagnitude.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace Velt::Fiducials {

using namespace AnnotationSpecification;
using namespace LeadSpecification;

// The negated comparisons also refuse NaN, which a plain "<= 0" test would let through. When the
// result is false, out keeps its former value.
bool QTcBazettMs(float qtMs, float rrMs, int& out) {
    double corrected = 0;
    if (!(qtMs > 0.0f) || !(rrMs > 0.0f) || !QTcBazett(qtMs, rrMs, &corrected))
        return false;
    out = RoundToIntChecked(corrected);
    return true;
}

// Has the same guards and the same untouched out on failure as QTcBazettMs; just the correction
// formula differs.
bool QTcFridericiaMs(float qtMs, float rrMs, int& out) {
    double corrected = 0;
    if (!(qtMs > 0.0f) || !(rrMs > 0.0f) || !QTcFridericia(qtMs, rrMs, &corrected))
        return false;
    out = RoundToIntChecked(corrected);
    return true;
}

// A representative beat is a single beat, so pass 0 yields index 0 and any later pass ends the
// caller's loop. A request for three values per lead therefore still gives one.
bool GetOutputBeatIndex(int pass, const CFiducialPointDetector&, const CLeadID&, int& beatIndex) {
    if (pass != 0)
        return false;
    beatIndex = 0;
    return true;
}

// The two ends are handled independently: one may get its sample value while the other lies
// outside the signal. The result is true when at least one was stored.
bool SetEndpointSampleValues(CECGAnnotation& annotation, const std::vector<std::int16_t>* samples) {
    if (!samples)
        return false;
    // The sample at a position rounded to the nearest sample, when that sample exists.
    auto sampleAt = [&](double position, double& value) {
        // Tested before the conversion to int, so NaN and far-off values never reach it. Positions
        // down to -0.5 pass because they can round to sample 0.
        if (std::isnan(position) || position < -0.5 || position >= double(samples->size()))
            return false;
        const int index = RoundFloatToIntChecked(float(position));
        // Rounding can still step past the end: with 600 samples, position 599.7 passes the first
        // test but rounds to 600, which does not exist.
        if (index < 0 || std::size_t(index) >= samples->size())
            return false;
        value = (*samples)[std::size_t(index)];
        return true;
    };
    bool stored = false;
    double value = 0;
    if (sampleAt(annotation.GetStart(), value)) {
        annotation.GetExtent().SetSecondStart(value);
        stored = true;
    }
    if (sampleAt(annotation.GetEnd(), value)) {
        annotation.GetExtent().SetSecondEnd(value);
        stored = true;
    }
    return stored;
}

namespace {

// The requested types in the request's order, RR and PP first (PP before RR).
std::vector<CAnnotationID> OutputOrder(const CLeadAnnotationMap& request) {
    std::vector<CAnnotationID> order;
    for (const auto& entry : request.GetRequested()) {
        const unsigned type = entry.first.GetType();
        // Each insertion at the front pushes the earlier one back, so an RR met before a PP ends
        // up behind it.
        if (type == AT_RR || type == AT_PP)
            order.insert(order.begin(), entry.first);
        else
            order.push_back(entry.first);
    }
    return order;
}

// Passes a null series on as a null result, which lets a marker type go through with no second
// series.
const std::vector<float>* PointsOf(const LeadPointSeries* series, const CLeadID& lead) {
    return series ? FindLeadPoints(*series, lead) : nullptr;
}

// The value at an index of a vector, when it is there and is not missing.
bool PointAt(const std::vector<float>& points, int index, float& value) {
    // The sign is tested before the cast to an unsigned type. Callers do pass -1, for the beat
    // before the first one.
    if (index < 0 || std::size_t(index) >= points.size() || IsMissingPoint(points[std::size_t(index)]))
        return false;
    value = points[std::size_t(index)];
    return true;
}

bool WritePointsAndMeasures(const CFiducialPointDetector& detector, const CLeadAnnotationMap& request,
                            const CLeadAnnotationMap& producible, CECGAnnotationSet& set) {
    const CMedianECG& median = *detector.GetMedianECG();
    bool wrote = false;
    for (const CAnnotationID& id : OutputOrder(request)) {
        const unsigned type = id.GetType();
        // A type must be both requested and producible from the leads of this beat; the same test
        // is repeated per lead below.
        if (!producible.HasType(id))
            continue;
        const ANNOTATION_MODE mode = GetAnnotationMode(type);
        if (mode != AM_MARKER && mode != AM_WAVE && mode != AM_AMPLITUDE)
            continue;
        SMeasurePointSeries series;
        if (!FindMeasurePointSeries(detector.GetPoints(), type, series))
            continue;
        const CLeadAnnotationMap::LeadCounts* leads = request.FindLeads(id);
        for (const auto& [lead, count] : *leads) {
            const std::vector<float>* first = PointsOf(series.first, lead);
            const std::vector<float>* second = PointsOf(series.second, lead);
            // A missing second vector rules out intervals and amplitudes but is expected for a
            // marker.
            if (!producible.HasEntry(id, lead) || !first || (mode != AM_MARKER && !second))
                continue;
            // INT_MAX is treated as a request without a limit and needs one pass here. A count of
            // zero runs none.
            const int passes = count == INT_MAX ? 1 : count;
            for (int pass = 0; pass < passes; ++pass) {
                int beat = 0;
                if (!GetOutputBeatIndex(pass, detector, lead, beat))
                    break;
                // RR and PP start at the previous beat. Since the beat index is 0 here, this gives
                // -1, PointAt refuses it, and neither type is written by this function.
                const int firstIndex = (type == AT_RR || type == AT_PP) ? beat - 1 : beat;
                float start = 0, end = 0;
                // Both points are read before an annotation is added, so a missing point leaves no
                // half-filled annotation in the set.
                if (!PointAt(*first, firstIndex, start))
                    continue;
                if (mode == AM_MARKER) {
                    CECGAnnotationPtr point = set.AddAnnotationOfType(ANNOTATION_TYPE(type));
                    point->SetStart(start);
                    point->SetTemplateNumber(1);
                    point->SetLeadID(lead);
                    wrote = true;
                    continue;
                }
                if (!PointAt(*second, beat, end))
                    continue;
                CECGAnnotationPtr measure = set.AddAnnotationOfType(ANNOTATION_TYPE(type));
                measure->SetStart(start);
                measure->SetEnd(end);
                measure->SetTemplateNumber(1);
                measure->SetLeadID(lead);
                // The global lead takes its samples from the detector's global signal, the others
                // from their own channel in the median. If there is no such channel the pointer is
                // null and the measure keeps its positions without sample values.
                const std::vector<std::int16_t>* samples =
                    lead.GetSpec() == LEAD_NOT_PRESENT ? &detector.GetGlobalSignal() : median.FindLead(lead);
                SetEndpointSampleValues(*measure, samples);
                wrote = true;
            }
        }
    }
    return wrote;
}

// QTcB, QTcF, HR and RR of the beat, each made under its own guard.
bool WriteBeatValues(const CFiducialPointDetector& detector, const CLeadAnnotationMap& request,
                     CECGAnnotationSet& set) {
    const CLeadID global = LeadFromCode(LEAD_NOT_PRESENT);
    const int rate = detector.GetMedianECG()->GetSampleRate();
    const FiducialPointStore& points = detector.GetPoints();
    // Negative values stand for "not determined", which the tests for greater than zero below rely
    // on.
    float qt = -1.0f, rr = -1.0f;
    // These checks also establish that both series exist and have a first element, which the
    // dereferences below need. At 500 samples per second, an onset at 200 and an offset at 400
    // give 200 / 500 * 1000 = 400 ms.
    if (IsPointValid(points, PointName::kRbQonset, global, 0) && IsPointValid(points, PointName::kRbToffset, global, 0))
        qt = float((double(FindLeadPoints(*FindPointSeries(points, PointName::kRbToffset), global)->front()) -
                    FindLeadPoints(*FindPointSeries(points, PointName::kRbQonset), global)->front()) /
                   rate * 1000.0);
    // Every value below needs the mean RR, so without a positive one nothing is written, not even
    // when QT is known.
    if (!detector.GetMeanRR(global, rate, rr) || !(rr > 0.0f))
        return false;

    bool wrote = false;
    // Adds the annotation first and fills in its text afterwards. If the text cannot be made, the
    // annotation stays without a value and still counts as written.
    auto guarded = [&](ANNOTATION_TYPE type, auto&& valueText) {
        if (!request.FindLeads(CAnnotationID(type)))
            return;
        try {
            CECGAnnotationPtr annotation = set.AddAnnotationOfType(type);
            wrote = true;
            std::string text;
            if (valueText(text))
                annotation->SetValue(text);
        } catch (const std::exception&) {
            // This value stays incomplete; the others are still written.
        }
    };
    // Without a usable QT, or with an offset that is not after the onset, just the two corrected
    // values are left out; heart rate and RR follow regardless.
    if (qt > 0.0f) {
        guarded(AT_QTcB, [&](std::string& text) {
            int value = 0;
            if (!QTcBazettMs(qt, rr, value))
                return false;
            text = std::to_string(value) + " ms";
            return true;
        });
        guarded(AT_QTcF, [&](std::string& text) {
            int value = 0;
            if (!QTcFridericiaMs(qt, rr, value))
                return false;
            text = std::to_string(value) + " ms";
            return true;
        });
    }
    // RR is in milliseconds, so 60000 / RR is beats per minute: 850 ms gives 70.59, and adding a
    // half before truncating makes it 71.
    guarded(AT_HR, [&](std::string& text) {
        text = std::to_string(AddHalfAndTruncateToInt(60000.0 / double(rr))) + " bpm";
        return true;
    });
    guarded(AT_RR_VALUE, [&](std::string& text) {
        char number[32];
        // Nine significant digits are enough to restore any float exactly, and %g drops trailing
        // zeros, so 812.5 is written as "812.5 ms".
        std::snprintf(number, sizeof number, "%.9g", double(rr));
        text = std::string(number) + " ms";
        return true;
    });
    return wrote;
}

// What can be measured on a representative beat depends on its leads alone: the map of the last set of leads is kept
// for the thread.
const CLeadAnnotationMap& ProducibleMeasures(const CECG& median) {
    struct SKept {
        std::vector<CLeadID> leads;
        CLeadAnnotationMap map;
        bool made = false;
    };
    // The returned reference points into this object, so a later call on the same thread with
    // other leads changes the map behind it.
    thread_local SKept kept;
    std::vector<CLeadID> leads;
    for (const CDataChannelPtr& channel : median)
        if (channel)
            leads.push_back(channel->GetLeadID());
    // The comparison includes the order of the leads, so the same leads in another order rebuild
    // the map. The flag is cleared first so that an exception during the rebuild leaves the map
    // marked as unmade, not half-built under the old leads.
    if (!kept.made || leads != kept.leads) {
        kept.made = false;
        BuildMeasureLeadMap(median, kept.map);
        kept.leads = std::move(leads);
        kept.made = true;
    }
    return kept.map;
}

} // namespace

bool WriteRepresentativeBeatAnnotations(const CFiducialPointDetector& detector, const CLeadAnnotationMap& request,
                                        CECGAnnotationSet* set) {
    const CMedianECG* median = detector.GetMedianECG();
    if (!median || !set || request.IsEmpty())
        return false;
    const CLeadAnnotationMap& producible = ProducibleMeasures(*median);

    // Both steps run whatever the other returns, which is why the results are kept separately and
    // combined at the end.
    const bool pointsWritten = WritePointsAndMeasures(detector, request, producible, *set);
    const bool valuesWritten = WriteBeatValues(detector, request, *set);
    // Must come after both writers, since it works on the finished set. The result was settled
    // before it and says that something was added, not that it is still there.
    RemoveImplausibleMeasures(*set, median->GetSampleRate(), median->GetResolution(), true);
    return pointsWritten || valuesWritten;
}

} // namespace Velt::Fiducials
