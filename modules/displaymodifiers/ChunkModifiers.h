#pragma once
// What the display modifiers do to a chunk of the recording that a page fetched: remove each lead's vertical shift,
// low-pass filter each lead without phase shift, and invert chosen leads. Each works in place on the chunk and never
// touches the recording itself.

#include <cstddef>
#include <vector>

namespace Velt {
class CECG;
}

namespace Velt::DisplayModifiers {

// The cut-off of the display's low-pass filter, in Hz.
inline constexpr float kLowPassCutoff = 30.0f;

// Removes the mean of the valid samples from every lead.
void CorrectVerticalShift(CECG& chunk);

// Filters every lead with the zero-phase low-pass at kLowPassCutoff (the sampling rate of the first lead for all).
// Missing samples stay missing; a lead shorter than the filter needs (a fifth of a second) is left as it was, and a
// filtered value beyond the 16-bit range is shown at full scale, so that a fetch never fails for the filter's sake.
void ApplyLowPassFilter(CECG& chunk);

// Negates every sample of the leads at the given channel positions (16-bit two's complement: a missing sample,
// -32768, stays -32768). Positions the chunk does not have are passed over.
void InvertLeads(CECG& chunk, const std::vector<int>& channels);

} // namespace Velt::DisplayModifiers
