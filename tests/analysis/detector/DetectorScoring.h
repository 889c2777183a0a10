#pragma once
// Scoring the beat detector's output against the generator's truth, beat by beat: a truth beat is found when a
// detection lies within 150 ms of it; ranges the detector reported as noise (and calibration) can be left out.

#include "model/AnnotationTypes.h"
#include "model/ECGAnnotationSet.h"
#include "tests/support/SyntheticHolter.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace Velt::TestSupport {

struct SDetected {
    double sample;
    int type;
};

// The written beats, calibration pulses left out.
inline std::vector<SDetected> Beats(const CECGAnnotationSet& set) {
    namespace AS = AnnotationSpecification;
    std::vector<SDetected> out;
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
        if ((*it)->GetMode() == AS::AM_BEAT && (*it)->GetType() != AS::AT_BEAT_CALIB)
            out.push_back({(*it)->GetStart(), int((*it)->GetType())});
    return out;
}

inline std::vector<std::pair<double, double>> NoiseRegions(const CECGAnnotationSet& set) {
    std::vector<std::pair<double, double>> out;
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
        if ((*it)->GetMode() == AnnotationSpecification::AM_NOISE)
            out.emplace_back((*it)->GetStart(), (*it)->GetEnd());
    return out;
}

struct SScore {
    std::size_t truth = 0, detected = 0, matched = 0;
    std::size_t truthV = 0, detectedV = 0, matchedV = 0;
    double Se() const { return truth ? double(matched) / double(truth) : 1.0; }
    double PPV() const { return detected ? double(matched) / double(detected) : 1.0; }
    double SeV() const { return truthV ? double(matchedV) / double(truthV) : 1.0; }
    double PPVV() const { return detectedV ? double(matchedV) / double(detectedV) : 1.0; }
};

// Each truth beat matches the first unmatched detection within 150 ms. Truth beats inside the excluded ranges, and
// detections there, are left out on both sides.
inline SScore Compare(const SHolterTruth& truth, const std::vector<SDetected>& found,
                      const std::vector<std::pair<double, double>>& excluded = {}) {
    const double window = 0.150 * truth.samplingRate;
    auto outside = [&](double s) {
        for (const auto& [a, b] : excluded)
            if (s >= a - window && s <= b + window)
                return false;
        return true;
    };
    SScore score;
    std::size_t j = 0;
    std::vector<bool> used(found.size(), false);
    for (const SBeat& b : truth.beats) {
        if (!outside(double(b.sample)))
            continue;
        ++score.truth;
        const bool isV = b.type == EBeatType::Ventricular;
        score.truthV += isV;
        while (j < found.size() && found[j].sample < double(b.sample) - window)
            ++j;
        for (std::size_t k = j; k < found.size() && found[k].sample <= double(b.sample) + window; ++k) {
            if (used[k])
                continue;
            used[k] = true;
            ++score.matched;
            if (isV && found[k].type == AnnotationSpecification::AT_BEAT_PVC)
                ++score.matchedV;
            break;
        }
    }
    for (const SDetected& d : found) {
        if (!outside(d.sample))
            continue;
        ++score.detected;
        score.detectedV += d.type == AnnotationSpecification::AT_BEAT_PVC;
    }
    return score;
}

// The annotation type each truth beat was found with (-1 when no detection lies within 150 ms).
inline std::vector<std::pair<EBeatType, int>> FoundTypes(const SHolterTruth& truth,
                                                         const std::vector<SDetected>& found) {
    const double window = 0.150 * truth.samplingRate;
    std::vector<std::pair<EBeatType, int>> out;
    std::size_t j = 0;
    for (const SBeat& b : truth.beats) {
        while (j < found.size() && found[j].sample < double(b.sample) - window)
            ++j;
        int type = -1;
        if (j < found.size() && found[j].sample <= double(b.sample) + window)
            type = found[j].type;
        out.emplace_back(b.type, type);
    }
    return out;
}

} // namespace Velt::TestSupport
