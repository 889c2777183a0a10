#pragma once
// What the lead modifiers do to one chunk of signal on its way to a page: take leads out, add limb leads computed
// from two limb leads that are present (Einthoven: III = II - I; Goldberger: aVR = -(I + II)/2, aVL = I - II/2,
// aVF = II - I/2), add the bipolar chest leads CL, CR, CF from I, II and a chest lead, and hide long flat stretches
// (an electrode that came off). Only the chunk changes, never the recording. No Qt; every function may run on any
// thread that fetches a chunk.

#include "model/DataChannel.h"
#include "model/LeadID.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace Velt {
class CECG;
}

namespace Velt::RecordingEditor {

using LeadCode = LeadSpecification::LEAD_SPECIFICATION;

// A flat stretch of a channel: from one sample before a run of equal samples to one sample after it (both
// inclusive; for a run that reaches the end, last is the sample count).
struct SFlatSegment {
    int first = 0;
    int last = 0;
};

// Erases the channels of the listed leads; the others keep their order. A listed lead that is absent is skipped.
void RemoveLeads(CECG& chunk, std::initializer_list<LeadCode> codes);

// (coefficient of A, coefficient of B) of target = a x A + b x B. "Cannot reconstruct lead %s from %s and %s" for a
// pair of sources the table does not know in either order.
std::pair<float, float> GetLimbLeadCoefficients(LeadCode target, LeadCode a, LeadCode b);

// Adds the target limb lead (I, II, III, aVR, aVL, aVF) computed from sources a and b (0: the lowest-coded limb lead
// present that is neither the target nor the other source) and returns its channel; a target already present is
// returned as it is unless overwrite is set. Runtime errors carry the reason; a channel added for a computation
// that then failed is taken out again, so the chunk never holds a lead shorter than the others.
CDataChannel<std::int16_t>* ReconstructLimbLead(CECG& chunk, LeadCode target, bool overwrite, LeadCode a = LeadCode(0),
                                                LeadCode b = LeadCode(0));
// The same for CL, CR, CF from I, II and a chest lead (0: the first of V, V1, V2 that is present).
CDataChannel<std::int16_t>* ReconstructCxLead(CECG& chunk, LeadCode target, bool overwrite,
                                              LeadCode chest = LeadCode(0));

// result = w1 x s1 + w2 x s2 + w3 x s3 over the sample positions the three sources share (source k starts at its
// offset within the chunk's grid); the result starts at outOffset, the largest offset. Where any source is flat for
// a second or more the result is 0 over that stretch. 0 on success, -1 when a source has no samples, -2 when the
// sources share no position. A sum outside 16 bits raises boost's overflow error.
int CombineLeads(const CDataChannel<std::int16_t>& s1, const CDataChannel<std::int16_t>& s2,
                 const CDataChannel<std::int16_t>& s3, CDataChannel<std::int16_t>& result, int o1, int o2, int o3,
                 int& outOffset, int sampleRate, float w1, float w2, float w3);
bool CombineTwoLeads(const CDataChannel<std::int16_t>& s1, const CDataChannel<std::int16_t>& s2,
                     CDataChannel<std::int16_t>& result, int o1, int o2, int& outOffset, int sampleRate, float w1,
                     float w2);

// True when the channel holds a run of equal samples at least durationMs long; the runs go to out when given.
bool FindFlatSegments(const CDataChannel<std::int16_t>& channel, int sampleRate, int durationMs,
                      std::vector<SFlatSegment>* out = nullptr);

// Replaces every run of at least 2 x rate + 2 equal samples, all but its first sample, by the invalid-sample value.
void RemoveFlatSegments(CDataChannel<std::int16_t>& channel);

} // namespace Velt::RecordingEditor
