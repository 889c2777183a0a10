#pragma once
// The RR value and heart-rate children of the beats, and the heart-rate statistics of a stretch of the recording.
// A beat's RR value is the interval from the beat that begins its RR interval; noise regions, unconfirmed beats and
// calibration pulses break the sequence, artefacts are passed over. Its heart rate is 60000 / the mean of the counted
// RR values of the valid beats in the trailing window, given once those values cover more than half of the window.

#include "model/ECGAnnotationSet.h"

#include <vector>

namespace Velt::Editing {

using Position = CECGAnnotationSet::iterator;

// Pre-order neighbours; PreviousNode of the first top-level node (or of an empty set's end) is end().
Position PreviousNode(const CECGAnnotationSet& set, Position position);
Position NextNode(Position position);
// The top-level node a position lies in (itself for a top-level node); end() stays end().
Position TopLevelOf(const CECGAnnotationSet& set, Position position);
bool IsFirstTopLevel(const CECGAnnotationSet& set, const Position& position);

bool IsInsideNoiseRegion(const CECGAnnotationSet::AnnotationList& noise, const CECGAnnotation* annotation);
bool IsNoiseRegionBetween(const CECGAnnotationSet::AnnotationList& noise, const CECGAnnotation* current,
                          const CECGAnnotation* previous);
bool FindPreviousRRBeat(const CECGAnnotationSet& set, const CECGAnnotationSet::AnnotationList& noise, Position beat,
                        Position& previous);
bool GetBeatRRValue(const CECGAnnotationSet& set, const Position& beat, int& value);
bool IsBeatPairFreeOfPVC(const CECGAnnotationSet& set, Position beat);

// (Re)creates the RR values of the beats in [start, end).
void ComputeRRAnnotations(CECGAnnotationSet* set, int samplingRate, Position start, Position end);
void ComputeRRAnnotations(CECGAnnotationSet* set, int samplingRate);
// (Re)creates the heart rates of the beats from start on, up to one window after end; returns where it stopped.
Position ComputeHRAnnotations(CECGAnnotationSet* set, int samplingRate, Position start, Position end,
                              bool excludeVBeats, int windowSeconds);

bool ComputeHeartRateStatistics(int* minimumHR, int* maximumHR, int* meanRR, const CECGAnnotationSet& set,
                                Position start, Position end, int samplingRate, bool excludeVBeats, int windowSeconds);

} // namespace Velt::Editing
