/*
 * Builds one representative beat per lead from the beat positions and states already in the
 * detector's store, so beat detection must have run first. Build first finds baseline knots,
 * either once on the global signal for all leads or separately for each lead, depending on the
 * detection result. It then subtracts the baseline fitted through them, takes the median across
 * the beats' windows, filters it at higher sampling rates and adds it to the median as a channel.
 * Along the way it also changes the detector: the stored global signal, or the table of excluded
 * leads.
 */
#include "analysis/fiducials/RepresentativeBeatBuilder.h"

#include "analysis/fiducials/BeatWaveSearch.h"
#include "analysis/fiducials/FiducialPointDetector.h"
#include "analysis/fiducials/ScratchVector.h"
#include "analysis/fiducials/SignalConditioning.h"
#include "analysis/fiducials/WaveSearchNumerics.h"
#include "model/Rounding.h"
#include "model/VectorMagnitude.h"

#include <algorithm>
#include <cmath>

namespace Velt::Fiducials {

using namespace LeadSpecification;

namespace {

// The knots of the baseline of one signal: 30 ms before the QRS onset of every usable beat, the onset estimated from
// the mean onset of the measured beats where the search could not measure a beat. False when no beat was measured.
struct SKnotSearch {
    const CFiducialPointDetector& detector;
    int rate;
    double mvPerCount;
};

// Every usable beat adds exactly one entry to usable and one to knots, so the two stay aligned by
// index until the final erase.
bool ComputeKnots(const SKnotSearch& search, const std::vector<std::int16_t>& signal,
                  const std::vector<float>& positions, const std::vector<float>& states, float meanRR,
                  const CLeadID& key, std::vector<float>& knots) {
    const int rate = search.rate;
    // The excerpt runs from 0.4 s before the beat position to 0.8 s after it. At 500 samples per
    // second that is 600 samples, 200 before and 400 after, and the shift below is 15.
    const int excerptLength = RoundToIntChecked(rate * 1.2);
    const int before = RoundToIntChecked(rate * 0.4);
    const int after = RoundToIntChecked(rate * 0.8);
    const float shift = float(rate) * 30.0f / 1000.0f;
    const double length = double(signal.size());

    SBeatSearchRequest request;
    request.qOnsetOnly = true;
    request.findR = false;
    // Matches the 0.4 s lead-in of the excerpt: the beat position lies that far from its start.
    // Change the two together.
    request.rTime = 0.4f;
    request.mvPerCount = search.mvPerCount;
    request.lead = key;

    knots.clear();
    std::vector<float> usable;
    long long onsetSum = 0;
    int measured = 0;
    CScratchVector<std::int16_t> excerptBuffer;
    std::vector<std::int16_t>& excerpt = *excerptBuffer;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // A beat without a state is skipped like one whose state is not 0.
        if (i >= states.size() || states[i] != 0.0f)
            continue;
        const float x = positions[i];
        usable.push_back(x);
        // Beats too close to either end for a full excerpt are not searched; they get their knot
        // from the mean onset instead.
        if (x >= float(before) && length - x >= double(after)) {
            const long long first = (long long)RoundToIntChecked(x) - before;
            // Rounding the position can push the end one sample past the signal, so it is cut back
            // to the signal's length.
            const long long last = std::min<long long>(first + excerptLength, (long long)signal.size());
            if (first >= 0 && last > first) {
                excerpt.assign(signal.begin() + first, signal.begin() + last);
                SBeatWaves waves;
                if (DelineateBeat(excerpt, search.detector, rate, int(meanRR), waves, request) == kBeatSearchDone) {
                    // The onset counts from the start of the excerpt, so it is moved back to
                    // signal positions. At 500 samples per second, a beat at 1000 with its onset
                    // at 150 gives 1000 - 200 + 150 - 15 = 935.
                    knots.push_back(x - float(before) + float(waves.qOnset) - shift);
                    onsetSum += waves.qOnset;
                    ++measured;
                    continue;
                }
            }
        }
        // The placeholder keeps the index in step with usable and is replaced once the mean onset
        // is known.
        knots.push_back(FIDUCIAL_POINT_MISSING);
    }
    if (measured == 0)
        return false;

    const int meanOnset = RoundToIntChecked(double(onsetSum) / measured);
    // Has to run before the erase below, which breaks the index match with usable. With a mean
    // onset of 150, an unmeasured beat at 100 gives 100 - 200 + 150 - 15 = 35 at 500 samples per
    // second.
    for (std::size_t i = 0; i < knots.size(); ++i)
        if (IsMissingPoint(knots[i]))
            knots[i] = usable[i] - float(before) + float(meanOnset) - shift;
    // A knot must name a sample of the signal. A NaN knot stays, and the lead's spline fails on it.
    knots.erase(std::remove_if(
                    knots.begin(), knots.end(),
                    [&](float knot) { return knot < 0.0f || (!std::isnan(knot) && !KnotSample(knot, signal.size())); }),
                knots.end());
    return true;
}

const std::vector<float>* LeadVector(const FiducialPointStore& store, const char* name, const CLeadID& lead) {
    const LeadPointSeries* series = FindPointSeries(store, name);
    return series ? FindLeadPoints(*series, lead) : nullptr;
}

// The sample-by-sample median of the baseline-corrected windows of one lead.
std::vector<float> MedianOfWindows(const std::vector<std::int16_t>& channel, const std::vector<float>& baseline,
                                   const std::vector<float>& positions, const std::vector<float>& states, int pre,
                                   int len) {
    // Reads states by the index of positions and baseline by the index of the channel, so the
    // caller must pass vectors of matching length.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const float x = positions[i];
        // Only windows that lie fully inside the channel count, so every row has len real samples.
        // The start is cut to a whole sample: position 1000.7 with pre 200 starts at 800.
        if (states[i] == 0.0f && x >= float(pre) && double(channel.size()) >= double(x) - pre + len)
            starts.push_back(std::size_t(std::trunc(x - float(pre))));
    }
    // One row per window (a buffer kept for the thread: a day has thousands of these).
    CScratchVector<float> rowsBuffer(starts.size() * std::size_t(len));
    std::vector<float>& rows = *rowsBuffer;
    for (std::size_t w = 0; w < starts.size(); ++w)
        for (std::size_t a = 0; a < std::size_t(len); ++a) {
            const std::size_t k = starts[w] + a;
            // Rows lie one after another, so sample a of window w is at w * len + a and a column
            // holds the same moment of every beat.
            rows[w * std::size_t(len) + a] = float(channel[k]) - baseline[k];
        }
    std::vector<float> medians(static_cast<std::size_t>(len));
    ColumnMedians(rows.data(), int(starts.size()), len, medians.data());
    return medians;
}

// The fraction is dropped toward zero, so -3.7 becomes -3. The clamp comes before the cast because
// a float outside the range of the target type has no defined conversion.
std::int16_t TruncateToSample(float value) {
    if (std::isnan(value))
        return 0;
    return std::int16_t(std::clamp(std::trunc(value), -32767.0f, 32767.0f));
}

} // namespace

// The result can be false after some channels have been added, so on failure the contents of
// median are not a complete beat.
bool CRepresentativeBeatBuilder::Build(CFiducialPointDetector& detector, CMedianECG& median) {
    if (!detector.m_pECG || detector.m_pECG->empty() || !detector.m_pECG->front())
        return false;
    const CECG& ecg = *detector.m_pECG;
    const FiducialPointStore& points = detector.m_Points;
    const CLeadID global = LeadFromCode(LEAD_NOT_PRESENT);
    const std::vector<CLeadID> ordered = detector.GetOrderedLeads();
    const SKnotSearch search{detector, ecg.GetSampleRate(), double(1.0f / float(ecg.GetResolution()))};

    std::map<CLeadID, std::vector<float>> knots;
    const std::vector<float> none;
    // Gives a copy, and an empty vector when the lead has no entry, so ComputeKnots then finds no
    // beats and reports failure.
    auto positionsOf = [&](const CLeadID& lead) {
        const std::vector<float>* v = LeadVector(points, PointName::kQRS, lead);
        return v ? *v : none;
    };
    auto statesOf = [&](const CLeadID& lead) {
        const std::vector<float>* v = LeadVector(points, PointName::kState, lead);
        return v ? *v : none;
    };

    if (detector.m_iDetectionResult == 1) {
        std::vector<std::int16_t>& signal = detector.m_RecordingGlobalSignal;
        // A reference to the detector's own member: the signal made here remains there after the
        // call.
        signal.clear();
        // A magnitude channel in the recording is used only when the option to compute one is off.
        // With the option on, or without such a channel, the signal is computed from the leads.
        const CShortDataChannel* magnitude =
            detector.m_Options.m_bComputeVectorMagnitude ? nullptr : FindVectorMagnitudeChannel(ecg);
        if (magnitude)
            signal.assign(magnitude->begin(), magnitude->end());
        else if (!ComputeVectorMagnitude(ecg, signal, false))
            signal.clear();
        if (signal.empty() || !LeadVector(points, PointName::kQRS, global))
            return false;
        float rr = 0;
        if (!detector.GetMeanRR(global, search.rate, rr))
            return false;
        std::vector<float> globalKnots;
        if (!ComputeKnots(search, signal, positionsOf(global), statesOf(global), rr, global, globalKnots))
            return false;
        // The leads share the timing found on the global signal, but each gets its own spline
        // through its own samples at these knots.
        for (const CLeadID& lead : ordered)
            knots[lead] = globalKnots;
    } else if (detector.m_iDetectionResult == 2) {
        for (const CLeadID& lead : ordered) {
            const CShortDataChannel* channel = ecg.FindLead(lead);
            if (!channel || channel->empty())
                continue;
            // emplace keeps an existing exclusion and otherwise records the lead as not excluded,
            // so this lookup also fills the table.
            const bool excluded = detector.m_ExcludedLeads.emplace(lead, false).first->second;
            if (excluded || !HasPoints(points, PointName::kQRS, lead))
                continue;
            float rr = 0;
            if (!detector.GetMeanRR(lead, channel->GetSampleRate(), rr))
                continue;
            const SKnotSearch leadSearch{detector, channel->GetSampleRate(), search.mvPerCount};
            // Leads without a channel, beats or mean RR are passed over, but a lead that has them
            // and yields no measurable beat ends the whole build.
            if (!ComputeKnots(leadSearch, *channel, positionsOf(lead), statesOf(lead), rr, lead, knots[lead]))
                return false;
        }
    } else {
        return false;
    }

    for (const CLeadID& lead : ordered) {
        const CShortDataChannel* channel = ecg.FindLead(lead);
        if (!channel)
            continue;
        const int rate = channel->GetSampleRate();
        // Leads shorter than 4 seconds get no channel: at 500 samples per second, 1999 samples are
        // too few and 2000 are enough.
        if (double(channel->size()) / rate < 4.0)
            continue;
        // A value near zero means not yet set, so the first lead to get this far stores the mean
        // RR of the global beats and later leads keep it.
        if (AreNearlyEqual(median.m_fRR, 0.0f, 0.001f)) {
            float rr = 0;
            if (!detector.GetMeanRR(global, rate, rr))
                return false;
            median.m_fRR = rr;
        }
        const std::vector<float>* positions = LeadVector(points, PointName::kQRS, lead);
        const std::vector<float>* states = LeadVector(points, PointName::kState, lead);
        const auto leadKnots = knots.find(lead);
        if (!positions || positions->empty() || !states || states->empty() || leadKnots == knots.end() ||
            leadKnots->second.empty())
            continue;
        // MedianOfWindows indexes states by beat without a check of its own, so it depends on the
        // equal sizes required here.
        if (positions->size() != states->size())
            continue;

        CScratchVector<float> baselineBuffer;
        std::vector<float>& baseline = *baselineBuffer;
        // When the spline fails, for example on a NaN knot, a zero baseline of full length takes
        // its place and the lead is still built from uncorrected samples.
        if (!SplineBaseline(baseline, *channel, leadKnots->second))
            baseline.assign(channel->size(), 0.0f);
        const int len = RoundToIntChecked(rate * 1.2);
        const int pre = RoundToIntChecked(rate * 0.4);
        std::vector<float> values = MedianOfWindows(*channel, baseline, *positions, *states, pre, len);

        CShortDataChannel* added = median.AddChannel(lead, channel->GetResolution(), rate, 5000);
        // Slower channels keep their medians unfiltered. The filter writes to a second buffer,
        // which replaces the medians only once it has succeeded.
        if (rate >= 360) {
            std::vector<float> filtered(values.size());
            try {
                LowPassButterworth4(filtered.data(), values.data(), int(values.size()), rate, 180.0f,
                                    float(kInvalidSample));
            } catch (const std::exception&) {
                return false;
            }
            values = std::move(filtered);
        }
        for (float value : values)
            added->push_back(TruncateToSample(value));
    }
    // Skipped leads are no failure in themselves; the build succeeds as long as the median holds
    // at least one channel.
    return !median.empty();
}

} // namespace Velt::Fiducials
