#pragma once
// The classifier of the beat detector: the beat at entry 6 of the queue is scored by a fixed, ordered set of rules,
// one class is decided, the beat votes for it in its shape (a shape's class follows its votes), and the running RR
// statistics of all beats and of normal beats follow. The detection core reads those statistics to judge timing.

#include "analysis/detector/BeatQueue.h"
#include "analysis/detector/BeatShapes.h"
#include "analysis/detector/DetectorUnits.h"

#include <cstdint>
#include <vector>

namespace Velt::Sordel {

// A running mean of RR intervals with its mean deviation. The mean is kept as eight means, so that each interval
// moves it by an eighth of its difference; the deviation moves by one towards the interval's distance from the mean.
struct SRunningRR {
    InternalSamples mean = 0;
    InternalSamples deviation = 0;
    InternalSamples eightMeans = 0;

    void Start(InternalSamples value) {
        mean = value;
        deviation = value / 8;
        eightMeans = 8 * value;
    }
    void Add(InternalSamples rr);
};

struct SRRStatistics {
    SRunningRR all;    // every classified beat of class 7 or above
    SRunningRR normal; // the beats classified normal-like (paced, supraventricular, normal)
};

class CBeatClassifier {
public:
    void Reset(const SDurations& durations, int leads);
    // Scores entry 6 of the queue, adds its vote to its shape and updates the RR statistics; the sample counter is the
    // current one. A beat after a beat with noise after it casts no vote.
    void Classify(const CBeatQueue& queue, std::vector<CBeatShape>& shapes, int dominant, InternalTime sampleCounter);
    const SRRStatistics& RR() const { return m_RR; }
    // The class the last classified beat is written with when it voted artefact and its shape ends an artefact, while
    // its timing speaks for a beat; -1 when none.
    int GetBeatClassIfArtefact() const { return m_nBeatClassIfArtefact; }

private:
    void UpdateRRStatistics(const CBeatQueue& queue, int cls, InternalSamples rr);

    const SDurations* m_pDurations = nullptr;
    int m_nLeads = 0;
    SRRStatistics m_RR;
    int m_nBeatClassIfArtefact = -1;
};

} // namespace Velt::Sordel
