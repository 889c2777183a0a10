#pragma once
// The vector magnitude of an ECG: per sample, the root of the sum of the squares of its leads; and the levels that
// turn an amplitude measure's positions into signal values.

#include "model/DataChannel.h"

#include <cstdint>
#include <vector>

namespace Velt {

class CECG;
class CECGAnnotation;

// The magnitude over the standard twelve leads when the ECG has them, otherwise over its other leads (at most
// twelve); the vector-magnitude lead itself never takes part. False when fewer than two leads qualify or their
// channels do not line up.
bool ComputeVectorMagnitude(const CECG& ecg, std::vector<std::int16_t>& out, bool lowPass);

// The magnitude of the given channels, each low-pass filtered at 180 Hz first when lowPass is set and the rate allows
// it. fullLength runs over the longest channels' length (shorter ones left out), otherwise over the shortest length.
// Magnitudes above 32767 are held at 32767. True when out holds more than one sample.
bool ComputeChannelsMagnitude(const std::vector<const CShortDataChannel*>& channels, std::vector<std::int16_t>& out,
                              bool lowPass, int samplingRate, bool fullLength);

// The same over plain sample vectors, as the beat-to-beat module keeps its leads.
bool VectorMagnitude(const std::vector<std::vector<std::int16_t>>& leads, std::vector<std::int16_t>& out, bool lowPass,
                     int samplingRate, bool fullLength);

// Sets the second interval of an amplitude measure to the channel's samples at its start and end. True when a level
// was set.
bool SetAmplitudeLevels(CECGAnnotation* annotation, const CShortDataChannel* channel);

// Corrected QT by Bazett (qt / sqrt(RR in s)) and Fridericia (qt / cube root of RR in s), unrounded. False, with out
// untouched, unless qt is positive and the RR is not 0 or less.
bool QTcBazett(double qt, double rrMs, double* out);
bool QTcFridericia(double qt, double rrMs, double* out);

} // namespace Velt
