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
// ventricular and ventricular escape V, fusion F, and Q for the others (paced, unknown).
EEc57Class Ec57ClassOfAnnotation(int type);
// Whether a beat annotation the analysis writes stands for a beat it reports. An artefact (X) and a calibration
// pulse are not: the program leaves both out of every beat figure it shows or prints (the report's QRS total, the
// RR intervals and heart rates with their extremes, the HRV, the rhythm analysis, the review table and the trends),
// so a detection the analysis types artefact is its own verdict "no beat here", as the reference's noise and
// artefact labels are no beats. Such annotations take no part in the comparison.
bool Ec57IsReportedBeat(int type);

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

// The pairs the comparison makes (both lists in sample order): for each detection the index of the reference beat it
// matches, -1 when none.
std::vector<std::ptrdiff_t> Ec57Pairs(const std::vector<SEc57Beat>& reference, const std::vector<SEc57Beat>& detected,
                                      int samplingRate);

// Both lists in sample order. Beats before scoredFrom still take part in the matching, but only the pairs whose
// reference beat lies at or after it count, and the unmatched beats at or after it (the standard leaves the first
// five minutes of a record unscored).
SEc57Result Ec57Compare(const std::vector<SEc57Beat>& reference, const std::vector<SEc57Beat>& detected,
                        int samplingRate, std::int64_t scoredFrom = 0);

// A stretch of samples [start, end).
struct SEc57Interval {
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// Episode duration statistics (atrial fibrillation): the reference's and the detections' lengths and the length of
// their overlap, each within [scoredFrom, scoredTo) and with overlapping intervals of one list counted once. The
// detections are left out where they lie in an excluded stretch of the reference (atrial flutter, which the
// standard's comparison neither credits nor holds against a fibrillation detector).
struct SEc57Duration {
    std::int64_t reference = 0;
    std::int64_t detected = 0;
    std::int64_t both = 0;
    // The overlap over the reference's length and over the detections' length; 1 where there is nothing to count.
    double Se() const { return reference ? double(both) / double(reference) : 1.0; }
    double PPV() const { return detected ? double(both) / double(detected) : 1.0; }
};
SEc57Duration Ec57CompareDurations(std::vector<SEc57Interval> reference, std::vector<SEc57Interval> detected,
                                   std::int64_t scoredFrom, std::int64_t scoredTo,
                                   std::vector<SEc57Interval> excluded = {});

} // namespace Velt::TestSupport
