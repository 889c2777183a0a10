#pragma once
// Measures of a representative beat built from its fiducial points: intervals and wave durations in milliseconds,
// wave amplitudes in microvolts, one per representative beat and lead, and the plausibility check that removes
// measures no heart can produce.

#include "model/ECGAnnotationSet.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace Velt {

class CLeadAnnotationMap;

// The model's own plausibility ranges, by annotation type: (lower, upper), both exclusive, in milliseconds for
// intervals and microvolts for amplitudes. Types without an entry are never judged.
const std::map<unsigned, std::pair<float, float>>& MeasurePlausibilityRanges();

// Fills measure from its two delimiting fiducial points in points; false, with measure untouched, when they are not
// both there on one lead and (for different point types) in one representative beat.
bool BuildMeasureFromFiducialPoints(CECGAnnotation& measure, const CECGAnnotationSet::AnnotationList& points);

// Appends to out one measure of the type per representative beat (template number 1 upwards) that has its fiducial
// points on the lead.
bool ComputeMeasuresOfType(CECGAnnotationSet& fiducials, AnnotationSpecification::ANNOTATION_TYPE type,
                           const CLeadID& lead, std::vector<CECGAnnotationPtr>& out);

// Adds to target, for every measure and lead the map requests, at most the requested count of computed measures.
// True when target grew.
bool ComputeRequestedMeasures(CECGAnnotationSet& fiducials, const CLeadAnnotationMap& map, CECGAnnotationSet& target,
                              bool deleteFiducials);

// ComputeRequestedMeasures, then, with checkRanges, the implausible measures are erased from target.
bool ComputeLeadMeasures(CECGAnnotationSet& fiducials, const CLeadAnnotationMap& map, CECGAnnotationSet& target,
                         int samplingRate, int amplitudeResolution, bool deleteFiducials, bool checkRanges);

// Whether a measure's value lies strictly inside its range; nothing for a type without range or a measure whose value
// cannot be read (its positions or, for an amplitude, its levels undefined).
std::optional<bool> JudgeMeasureRange(const CECGAnnotation& annotation, int samplingRate, int amplitudeResolution);
// The same with errors: std::runtime_error "Invalid Measurement" for a type without range; "Start/End undefined" when
// the value cannot be read.
bool IsMeasureInRange(const CECGAnnotation& annotation, int samplingRate, int amplitudeResolution);

// True when no measure of the set is out of range; with erase, the out-of-range ones are erased with their children.
// Annotations that cannot be judged are left alone.
bool RemoveOutOfRangeMeasures(CECGAnnotationSet& set, int samplingRate, int amplitudeResolution, bool erase);

// The names the beat-to-beat module knows the range check by.
inline bool IsMeasurePlausible(const CECGAnnotation& annotation, int samplingRate, int amplitudeResolution) {
    return IsMeasureInRange(annotation, samplingRate, amplitudeResolution);
}
inline bool RemoveImplausibleMeasures(CECGAnnotationSet& set, int samplingRate, int amplitudeResolution, bool erase) {
    return RemoveOutOfRangeMeasures(set, samplingRate, amplitudeResolution, erase);
}

} // namespace Velt
