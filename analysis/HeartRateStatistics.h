#pragma once
// Heart-rate statistics over a stretch of a recording's annotations: the mean RR of the stretch and the lowest and
// highest heart rate, each rate taken over a sliding time window of RR values.

#include "model/ECGAnnotationSet.h"

namespace Velt::Sordel {

// A beat that counts for heart rate: mode 2 and neither an artefact nor a calibration pulse.
bool IsValidBeat(const CECGAnnotation& annotation);
// The number of the beat's first RR value below it, truncated; false (out untouched) for anything else.
bool GetBeatRRValue(const CECGAnnotationSet::iterator& beat, int& out);
// True when neither the beat nor the valid beat before it is ventricular (the first top-level node always is).
bool IsBeatPairFreeOfPVC(const CECGAnnotationSet& set, CECGAnnotationSet::iterator beat);
// The previous node in pre-order; the set's end() before the first node.
CECGAnnotationSet::iterator PreviousInPreOrder(const CECGAnnotationSet& set, CECGAnnotationSet::iterator position);

// Over the nodes from start to end (end included unless it is the set's end): the lowest and highest heart rate,
// each 60000 / (mean of the positive RR values of the valid beats within windowSeconds before the beat), rounded,
// and the mean RR in ms of all counted RR values. With excludeV, the RR values of ventricular beats and of the beats
// that follow one are left out. Any output may be null; false when nothing could be computed.
bool ComputeHeartRateStatistics(int* minimumHR, int* maximumHR, int* meanRR, const CECGAnnotationSet& set,
                                CECGAnnotationSet::iterator start, CECGAnnotationSet::iterator end, int samplingRate,
                                bool excludeV, int windowSeconds);

} // namespace Velt::Sordel
