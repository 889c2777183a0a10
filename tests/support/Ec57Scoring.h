#pragma once
// Beat-by-beat comparison of a detector's beats with a reference list, by the rules the EC57 standard sets for
// arrhythmia detectors: a reference beat and a detected beat match when they lie within 150 ms of each other (the
// nearest pairs first, each beat in one pair at most); beats are compared in five classes, N (normal), S
// (supraventricular ectopic), V (ventricular ectopic), F (fusion) and Q (paced or unclassifiable). For the S and V
// statistics, reference F and Q beats labelled S or V are not counted as false positives.

#include "tests/support/SyntheticHolter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Velt::TestSupport {

enum class EEc57Class : std::uint8_t { N, S, V, F, Q };
inline constexpr std::size_t kEc57Classes = 5;

struct SEc57Beat {
    std::int64_t sample = 0;
    EEc57Class cls = EEc57Class::N;
};

// The class of a generator's beat: sinus and conducted (atrial fibrillation) beats are N, supraventricular
// premature beats S, ventricular beats V, paced beats Q.
EEc57Class Ec57ClassOf(EBeatType type);
// The generator's truth as reference beats.
std::vector<SEc57Beat> Ec57Reference(const SHolterTruth& truth);
// The class of a beat annotation type an analysis writes: normal and bundle branch block N, supraventricular S,
// ventricular and ventricular escape V, fusion F, and Q for the others (paced, unknown, artefact).
EEc57Class Ec57ClassOfAnnotation(int type);

struct SEc57Result {
    // matrix[reference class][detected class]; the last column counts the reference beats that no detection matched.
    std::array<std::array<std::size_t, kEc57Classes + 1>, kEc57Classes> matrix{};
    // Detections that matched no reference beat, by their class.
    std::array<std::size_t, kEc57Classes> unmatched{};

    std::size_t Count(EEc57Class reference, EEc57Class detected) const;
    std::size_t Missed(EEc57Class reference) const;
    // All reference beats of a class, and all detections labelled with it.
    std::size_t Reference(EEc57Class cls) const;
    std::size_t Detected(EEc57Class cls) const;
    // QRS detection whatever the class: matched pairs over the reference beats, and over the detections.
    double QrsSe() const;
    double QrsPPV() const;
    // Of one class: its reference beats labelled with it over all its reference beats (missed ones included), and
    // over the detections labelled with it (those matching no reference beat included; for S and V, less those on
    // reference F and Q beats). 1 where there is nothing to count.
    double Se(EEc57Class cls) const;
    double PPV(EEc57Class cls) const;
};

// Both lists in sample order.
SEc57Result Ec57Compare(const std::vector<SEc57Beat>& reference, const std::vector<SEc57Beat>& detected,
                        int samplingRate);

} // namespace Velt::TestSupport
