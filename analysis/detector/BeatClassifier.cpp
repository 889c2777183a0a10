// The classification rules: the beat at entry 6 of the queue is scored by a fixed, ordered set of rules, one class
// is decided, the beat votes for it in its shape, and the running RR statistics follow.
//
// The rules run in groups, in this order (the order matters: a shape rule sets the supraventricular score to zero,
// so the points of the groups before it are lost and those after it count): timing (when the beat came against the
// beats around it), rhythm (the intervals before and after it), shape (its width, polarity and waves against the
// dominant shape, and its shape's own rhythm), shape details, wide beats, the next beat's energy, and the rules of
// new shapes. Some rules read what earlier rules found (`SEvidence`), and so does the decision.

#include "analysis/detector/BeatClassifier.h"

#include <algorithm>
#include <cstdlib>

namespace Velt::Sordel {

namespace {

using Scores = std::array<int, kBeatClasses>;

// The points one rule gives, in the four classes the rules score.
struct SPoints {
    int artefact = 0;
    int ventricular = 0;
    int supraventricular = 0;
    int normal = 0;
};

void Add(Scores& scores, const SPoints& points) {
    scores[kClassArtefact] += points.artefact;
    scores[kClassVentricular] += points.ventricular;
    scores[kClassSupraventricular] += points.supraventricular;
    scores[kClassNormal] += points.normal;
}

// The class with the highest score; among equal highest scores the artefact class wins, otherwise the lowest class.
int HighestClass(const Scores& scores) {
    int best = 0;
    for (int cls = 1; cls < kBeatClasses; ++cls)
        if (scores[std::size_t(cls)] > scores[std::size_t(best)])
            best = cls;
    if (scores[kClassArtefact] == scores[std::size_t(best)])
        return kClassArtefact;
    return best;
}

// The classes the timing rules take for a beat of the underlying rhythm.
bool InRhythmClass(int cls) {
    return cls == kClassPaced || cls == kClassPacedNormal || cls == kClassNormal;
}

int Sign(int value) {
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

// What the rules read about the beat being classified and its neighbours.
struct SBeat {
    const SDurations& durations;
    const CBeatQueue& queue;
    const std::vector<CBeatShape>& shapes;
    const CBeatShape& cur;  // the beat's shape
    const CBeatShape& prev; // the shape of the beat before
    const CBeatShape& dom;  // the dominant shape
    int shape = 0;          // the index of the beat's shape
    InternalSamples rr = 0;
    InternalSamples rrNext = 0;                    // to the next beat; 0 without one
    int next = -1;                                 // the shape of the next beat, -1 without one (or when noise follows)
    int afterNext = -1;                            // the shape of the beat after it
    InternalSamples meanRR = 0, meanDeviation = 0; // of all beats
    InternalSamples normalRR = 0, normalDeviation = 0; // of normal-like beats
    InternalSamples prematureBelow = 0;                // an interval below it is premature
    InternalTime sampleCounter = 0;
    int leads = 0;
    CAmplitudeScale scaled; // the amplitude thresholds for this recording

    InternalTime Time(int entry) const { return queue[entry].time; }
    bool Has(EBeatFeature feature) const { return cur.Has(feature); }
    bool Premature() const { return rr < prematureBelow; }
    const CBeatShape& Next() const { return shapes[std::size_t(next)]; }
};

// What rules found that later rules and the decision test.
struct SEvidence {
    bool pauseAfter = false;          // no beat came after it for half as long again as the mean RR
    bool smallAndFitsRhythm = false;  // a small new beat while a later beat keeps the rhythm without it
    bool usualInterval = false;       // its interval is near the mean RR
    bool smallNearNormal = false;     // small beside its detection level, soon after a normal beat
    bool manySignChanges = false;     // a young shape whose slopes change sign often
    bool veryWide = false;            // wider than 250 ms
    bool smallerThanPrevious = false; // a wide beat far smaller than the one before
    bool weakerThanPrevious = false;  // with less than half the energy of the one before
    bool smallAfterWave = false;      // a wide beat without an after-wave
    bool muchFaster = false;          // its shape's mean RR is far below the normal one
    bool muchFasterUnlike = false;    // ... and it is unlike the dominant shape
    bool faster = false;              // its shape's mean RR is below the normal one
    bool fasterUnlike = false;        // ... and it is unlike the dominant shape
    bool regularShapeRhythm = false;  // its shape's mean RR is not below the normal one
    bool notNearDominant = false;     // ... and no lead has amplitudes near the dominant's
    bool widerThanDominant = false;   // past 8 beats, over a sample wider than the measured dominant shape
    bool steadyTrend = false;         // a shape that follows itself with a steady, slow RR trend
    bool unlikeDominant = false;      // neither like the dominant shape nor near it in any lead
    bool inverted = false;            // its polarity is opposite to the dominant shape's
    bool slopesLikeDominant = false;  // its slopes agree with the dominant shape's
    bool rhythmKept = false;          // a later beat keeps the rhythm as if this one were not there
};

// What the timing rules found that the later rules use.
struct STiming {
    bool nearNormal = false; // the beat before is normal, and this one came before half as long again as the mean RR
    int fits = -1;           // the largest shape of a later beat that keeps the rhythm without this beat, or -1
};

// Timing: when the beat came against the beat before it and the beats after it.
STiming ScoreTiming(const SBeat& beat, Scores& scores, SEvidence& evidence) {
    const SDurations& durations = beat.durations;
    const InternalSamples margin =
        beat.meanRR / 4 >= 2 * beat.meanDeviation ? std::max(durations.ms42, 2 * beat.meanDeviation) : beat.meanRR / 4;
    const bool previousEarly = beat.Time(5) < beat.Time(4) + beat.meanRR - margin;
    const InternalTime lateLimit = beat.Time(5) + 3 * beat.meanRR / 2;
    STiming timing;
    timing.nearNormal = beat.prev.cls == kClassNormal && beat.Time(6) < lateLimit;
    InternalTime latestInRhythm = -1;
    for (int entry = 5; entry >= 0; --entry) {
        if (InRhythmClass(beat.shapes[std::size_t(beat.queue[entry].shape)].cls)) {
            latestInRhythm = beat.Time(entry);
            break;
        }
    }
    const InternalTime expected = latestInRhythm >= 0 ? latestInRhythm + beat.normalRR : -1;
    int fitsBeats = -1;
    bool lateInRhythm = false, laterBeat = false;
    for (int entry = 7; entry < beat.queue.count && beat.Time(entry) <= lateLimit; ++entry) {
        laterBeat = true;
        const CBeatShape& later = beat.shapes[std::size_t(beat.queue[entry].shape)];
        if (!InRhythmClass(later.cls))
            continue;
        const InternalTime back = beat.Time(entry) - later.meanRR;
        if (std::abs(back - beat.Time(5)) <= later.rrDeviation + durations.ms42 && later.beatCount > fitsBeats) {
            timing.fits = beat.queue[entry].shape;
            fitsBeats = later.beatCount;
        }
        if (expected >= 0 && std::abs(beat.Time(entry) - expected) <= durations.ms100)
            lateInRhythm = true;
    }
    if (previousEarly) {
        // no points
    } else if (!laterBeat && beat.sampleCounter >= lateLimit) {
        Add(scores, {.ventricular = 6, .supraventricular = 5, .normal = 6});
        evidence.pauseAfter = true;
    } else if (timing.fits >= 0) {
        evidence.smallAndFitsRhythm = beat.Has(kFeatureSmallLead) && beat.cur.beatCount < 8;
        Add(scores, {.artefact = evidence.smallAndFitsRhythm ? 7 : 4});
    } else if (std::abs(beat.rr - beat.meanRR) <= std::max(beat.meanRR / 8, durations.ms42)) {
        Add(scores, {.ventricular = 1, .supraventricular = 1, .normal = 1});
        evidence.usualInterval = true;
    }
    if (lateInRhythm)
        Add(scores, {.artefact = 2});
    evidence.rhythmKept = timing.fits >= 0 || lateInRhythm;
    return timing;
}

// Rhythm: the intervals before and after the beat, and the shapes that follow it.
void ScoreRhythm(const SBeat& beat, const STiming& timing, Scores& scores) {
    const bool prevEarlyAfterWave = beat.prev.Has(kFeatureEarlyLargeAfterWave);
    if (beat.next == beat.shape) {
        if (beat.Premature())
            Add(scores, {.ventricular = 3, .supraventricular = 3});
        else
            Add(scores, {.normal = 3});
    } else if (beat.afterNext == beat.shape && beat.Has(kFeatureEarlyLargeAfterWave)) {
        Add(scores, {.ventricular = 3, .supraventricular = 3, .normal = 3});
    } else if (beat.Premature() && beat.rrNext > 0 && beat.rrNext < beat.normalRR && beat.rr < beat.durations.ms350 &&
               prevEarlyAfterWave) {
        Add(scores, {.artefact = 3});
    } else if (beat.Premature() && beat.rrNext > beat.normalRR) {
        Add(scores, {.ventricular = 2, .supraventricular = 2});
    } else if (beat.Premature() && beat.rrNext > 0 && beat.rrNext <= beat.prematureBelow && timing.fits < 0 &&
               !prevEarlyAfterWave && beat.next >= 0 && beat.Next().cls == kClassVentricular) {
        Add(scores, {.ventricular = 2});
    }
}

// Shape: the beat's width, polarity and waves against the dominant shape, and its shape's own rhythm.
void ScoreShape(const SBeat& beat, Scores& scores, SEvidence& evidence) {
    const SDurations& durations = beat.durations;
    const CBeatShape &cur = beat.cur, &dom = beat.dom;
    const bool domPaced = dom.cls == kClassPaced;
    if (cur.beatCount > 2 && cur.rrDeviation < cur.meanRR / 8)
        Add(scores, {.artefact = -2});
    if (cur.sameShapeCount > 0 || beat.next == beat.shape)
        Add(scores, {.artefact = -6});
    if (cur.sameShapeCount > 10) {
        if (beat.Premature() || beat.rr < durations.ms400)
            Add(scores, {.ventricular = 3, .supraventricular = 3});
        else
            Add(scores, {.normal = 3});
    }
    if (cur.width < durations.ms42)
        Add(scores, {.artefact = 2, .normal = 1});
    if (cur.width > dom.width + (cur.beatCount > 8 ? 1 : 0)) {
        const int wider = std::min(cur.width - dom.width, durations.ms50);
        Add(scores, {.artefact = wider, .ventricular = wider});
        if (beat.Has(kFeatureInverted))
            Add(scores, {.artefact = 2, .ventricular = 2});
    } else if (!beat.Has(kFeatureInverted) || domPaced) {
        Add(scores, {.supraventricular = 1, .normal = 3});
    }
    if (cur.width > durations.ms117 && dom.width < durations.ms100)
        Add(scores, {.artefact = 2, .ventricular = 2});
    Add(scores, {.normal = 1});

    // The shape's own rhythm against the normal one.
    evidence.widerThanDominant = dom.width > 0 && cur.width > dom.width + 1 && cur.beatCount > 8;
    const bool fast = cur.meanRR < beat.normalRR - beat.normalDeviation - durations.ms40;
    const bool unlike = (beat.Has(kFeatureInverted) || !beat.Has(kFeatureLikeDominant)) && !domPaced;
    if (cur.meanRR < beat.normalRR - beat.normalDeviation - durations.ms200) {
        Add(scores, {.artefact = 2, .ventricular = 2, .supraventricular = 2});
        evidence.muchFaster = true;
        if (unlike) {
            Add(scores, {.artefact = 2, .ventricular = 2});
            evidence.muchFasterUnlike = true;
        }
    } else if (fast) {
        Add(scores, {.artefact = 1, .ventricular = 1, .supraventricular = 1});
        evidence.faster = true;
        if (unlike) {
            Add(scores, {.artefact = 2, .ventricular = 2});
            evidence.fasterUnlike = true;
        }
    } else {
        Add(scores, {.normal = 2});
        evidence.regularShapeRhythm = true;
        if (cur.meanRR > beat.normalRR + beat.normalDeviation)
            Add(scores, {.normal = 2});
        if (beat.Has(kFeatureAmplitudesNearDominant))
            Add(scores, {.normal = 2});
        if (beat.Has(kFeatureAmplitudesNearDominant) && beat.Has(kFeatureInverted))
            Add(scores, {.ventricular = 1});
        evidence.notNearDominant = !beat.Has(kFeatureAmplitudesNearDominant);
        if (evidence.notNearDominant)
            Add(scores, {.ventricular = 1});
        if (cur.meanRR >= beat.normalRR + 2 * beat.normalDeviation)
            Add(scores, {.normal = 1});
    }

    // A narrow beat like the dominant one that comes early after a beat of the rhythm is supraventricular; a shape
    // born premature is not normal, and a beat neither premature nor born so is not supraventricular.
    const bool narrowEarly = beat.Has(kFeatureLikeDominant) && !beat.Has(kFeatureInverted) && beat.Premature() &&
                             beat.prev.cls >= kClassPaced;
    if (narrowEarly && beat.rr < durations.ms670)
        Add(scores, {.supraventricular = 4});
    else if (narrowEarly)
        Add(scores, {.normal = 6});
    if (cur.bornPremature)
        Add(scores, {.normal = -4});
    else if (!narrowEarly)
        scores[kClassSupraventricular] = 0;
    if (beat.rr > durations.ms670 || beat.rr > beat.prematureBelow)
        Add(scores, {.ventricular = 1, .supraventricular = -6, .normal = 2});
    evidence.steadyTrend = beat.next == beat.shape && beat.queue[5].shape == beat.shape &&
                           cur.rrTrend > durations.ms600 && cur.trendDeviation < durations.ms75;
    if (evidence.steadyTrend)
        Add(scores, {.normal = 2});

    // The waves after the QRS and the beat's likeness to the dominant shape.
    if (beat.Has(kFeatureAfterWaveUnlikeDominant) && !dom.Has(kFeatureAfterWaveUnlikeDominant)) {
        Add(scores, {.artefact = 1, .ventricular = 2});
        if (fast)
            Add(scores, {.ventricular = 2});
        if (!beat.Has(kFeatureLargeAfterWave)) {
            Add(scores, {.supraventricular = -1, .normal = -1});
            if (fast)
                Add(scores, {.supraventricular = -1, .normal = -1});
        }
    }
    if (beat.Has(kFeatureNoTallLead))
        Add(scores, {.artefact = 1});
    if (beat.Has(kFeatureLikeDominant)) {
        Add(scores, {.supraventricular = 2, .normal = 2});
    } else if (!beat.Has(kFeatureAmplitudesNearDominant)) {
        evidence.unlikeDominant = true;
        Add(scores, {.supraventricular = -2, .normal = -2});
        if (cur.beatCount > 16)
            Add(scores, {.supraventricular = -2, .normal = -2});
    }
    evidence.inverted = beat.Has(kFeatureInverted) && !domPaced;
    if (evidence.inverted)
        Add(scores, {.artefact = 3, .ventricular = 4});
    evidence.slopesLikeDominant = beat.Has(kFeatureSlopesLikeDominant);
    if (evidence.slopesLikeDominant)
        Add(scores, {.ventricular = 1, .supraventricular = 2, .normal = 2});
}

// Shape details: a small beat near a normal one, a beat narrower than the dominant one, and the slopes' sign changes.
void ScoreShapeDetails(const SBeat& beat, const STiming& timing, Scores& scores, SEvidence& evidence) {
    const CBeatShape& cur = beat.cur;
    evidence.smallNearNormal = timing.nearNormal && !beat.Has(kFeatureLargeForDetection);
    if (evidence.smallNearNormal)
        Add(scores, {.artefact = 2});
    const int narrower =
        std::min(std::min(beat.dom.width + 2, beat.durations.ms110) - (cur.beatCount < 9 ? 1 : 0) - cur.width,
                 beat.durations.ms25);
    if (narrower > 0)
        Add(scores, {.ventricular = -narrower});
    if (cur.signChangeCount == 0)
        Add(scores, {.normal = -1});
    evidence.manySignChanges = cur.beatCount < 8 && cur.signChangeCount > 4;
}

// Wide beats that come fast: a ventricular beat, or an artefact far smaller or weaker than the beat before.
void ScoreWideBeat(const SBeat& beat, Scores& scores, SEvidence& evidence) {
    const SDurations& durations = beat.durations;
    const CBeatShape &cur = beat.cur, &prev = beat.prev;
    if (cur.width <= durations.ms100 ||
        cur.meanRR > std::min<InternalTime>(durations.ms400, 5 * (beat.Time(5) - beat.Time(4)) / 8))
        return;
    evidence.veryWide = cur.width > durations.ms250;
    if (evidence.veryWide)
        Add(scores, {.normal = -4});
    if (prev.cls == kClassNormal && cur.onset + beat.rr - prev.offset < durations.ms200)
        Add(scores, {.artefact = 2});
    // Smaller than the beat before: a broader beat than the dominant one is so only when its QRS amplitude is under
    // half the beat's too (its detection peak is far smaller than its size).
    const SShapeLead &curLead = cur.lead[std::size_t(cur.largestLead)],
                     &prevLead = prev.lead[std::size_t(prev.largestLead)];
    evidence.smallerThanPrevious =
        beat.rr < durations.ms300 && curLead.detectionPeak < prevLead.detectionPeak / 2 &&
        !(cur.width > beat.dom.width + 2 && 2 * (curLead.positiveAmplitude + curLead.negativeAmplitude) >=
                                                prevLead.positiveAmplitude + prevLead.negativeAmplitude);
    if (evidence.smallerThanPrevious)
        Add(scores, {.artefact = 2});
    evidence.weakerThanPrevious = cur.energy < prev.energy / 2;
    if (evidence.weakerThanPrevious)
        Add(scores, {.artefact = 1});
    if (cur.energy < prev.energy / 4)
        Add(scores, {.artefact = 1});
    if (!beat.Has(kFeatureNoBiphasicLead))
        Add(scores, {.ventricular = 1});
    else
        Add(scores, {.artefact = 1});
    Add(scores, {.ventricular = 1});
    int afterWaves = 0;
    for (int lead = 0; lead < beat.leads; ++lead)
        afterWaves += std::abs(cur.lead[std::size_t(lead)].afterWaveValue);
    evidence.smallAfterWave = afterWaves < beat.scaled(beat.leads * 80);
    if (evidence.smallAfterWave)
        Add(scores, {.artefact = 1});
    Add(scores, {.ventricular = 1});
    if (beat.Has(kFeatureSmooth))
        Add(scores, {.artefact = 1});
}

// A beat with far less energy than a beat soon after it.
void ScoreNextBeatEnergy(const SBeat& beat, Scores& scores) {
    if (beat.next < 0 || beat.rrNext >= beat.durations.ms300)
        return;
    const int nextEnergy = beat.Next().energy;
    if (beat.cur.energy < nextEnergy / 2)
        Add(scores, {.artefact = 2, .ventricular = 1});
    if (beat.cur.energy < nextEnergy / 4)
        Add(scores, {.artefact = 2, .ventricular = 1});
}

// New shapes (fewer than three beats): the strongest evidence so far decides, and a new shape is ventricular only
// when it is of a ventricular width and came early.
void ScoreNewShape(const SBeat& beat, const SEvidence& evidence, Scores& scores) {
    const CBeatShape& cur = beat.cur;
    if (cur.beatCount >= 3)
        return;
    if (evidence.smallAndFitsRhythm)
        Add(scores, {.artefact = 8});
    else if (evidence.pauseAfter && evidence.slopesLikeDominant)
        Add(scores, {.normal = 7});
    else if (evidence.pauseAfter && evidence.inverted && !evidence.regularShapeRhythm)
        Add(scores, {.ventricular = 8});
    else if (evidence.smallAfterWave)
        Add(scores, {.artefact = 7});
    else if (evidence.smallNearNormal)
        Add(scores, {.artefact = 5});
    else if (evidence.usualInterval)
        Add(scores, {.normal = 6});
    if (cur.width > 24)
        Add(scores, {.ventricular = -11});
    else if (cur.width > 20 || cur.width < 10)
        Add(scores, {.ventricular = -4});
    if (cur.width < 8)
        Add(scores, {.ventricular = -7});
    if (beat.rr > beat.normalRR - beat.normalRR / 32 - beat.normalRR / 16)
        Add(scores, {.ventricular = -8});
}

// A ventricular decision counted again on the evidence that speaks for an artefact or a normal beat.
int SecondCount(const SEvidence& evidence) {
    Scores second{};
    if (evidence.veryWide)
        second[kClassVentricular] += 3;
    // A steady trend of the shape's intervals, and a regular beat unlike the dominant one in amplitude, speak for a
    // normal beat (one seen in another axis) only when it is no wider than the dominant beat. A broader shape in a
    // steady run is an accelerated ventricular rhythm, whose interval the normal mean soon follows: either point
    // alone turned every beat of such a run, voted ventricular by the first count, normal, and its whole template.
    if (evidence.steadyTrend && !evidence.unlikeDominant && !evidence.widerThanDominant)
        second[kClassNormal] += 4, second[kClassArtefact] -= 3;
    if (evidence.notNearDominant && !evidence.widerThanDominant)
        second[kClassNormal] += 2;
    for (bool faster : {evidence.muchFaster, evidence.muchFasterUnlike, evidence.faster, evidence.fasterUnlike})
        if (faster)
            second[kClassVentricular] += 1;
    if (evidence.manySignChanges)
        second[kClassNormal] += 1, second[kClassArtefact] += 1;
    if (evidence.smallerThanPrevious)
        second[kClassArtefact] += 4;
    if (evidence.weakerThanPrevious)
        second[kClassArtefact] += 2;
    const int cls = HighestClass(second);
    // The second count overturns a ventricular decision only on stronger evidence of an artefact: a tie, none at all
    // either way included, leaves the beat ventricular. Wide, slow ventricular beats after narrow ones (bigeminy)
    // have less than half of their slope energy, and with a tie going to artefact every such beat, and its whole
    // shape, was written as an artefact. With no evidence at all the draw went to artefact too, and the artefact's
    // second look, which makes ventricular pay for the doubt, then made the beat normal: a shape whose first
    // interval was long keeps a mean RR near the normal one for many beats, none of the second count's rules speaks,
    // and a whole template of ventricular beats was written normal.
    if (cls == kClassArtefact && second[kClassVentricular] == second[kClassArtefact])
        return kClassVentricular;
    return cls;
}

// The decision: the highest score, checked again when it is ventricular or an artefact.
int Decide(const SBeat& beat, const SEvidence& evidence, Scores& scores) {
    const int otherwise = beat.Has(kFeatureInverted) ? kClassVentricular : kClassNormal;
    if (beat.normalDeviation > beat.normalRR / 4)
        return otherwise; // an irregular rhythm: normal unless inverted
    int cls = HighestClass(scores);
    // A QRS no wider than a narrow dominant one and of its polarity is conducted, whatever its timing and amplitudes
    // say: a ventricular beat is broad, or turned. In fast atrial fibrillation the narrow beats that come early and
    // whose amplitudes vary from the dominant's scored ventricular on their timing alone, and whole templates of them
    // were written ventricular. (A dominant broad by a bundle branch block can be as wide as a ventricular beat.)
    if (cls == kClassVentricular && beat.dom.width > 0 && beat.dom.width <= beat.durations.ms100 &&
        beat.cur.width <= beat.dom.width && !beat.Has(kFeatureInverted))
        return kClassNormal;
    if (cls == kClassVentricular) {
        if (beat.cur.tid != kNoTid) {
            cls = SecondCount(evidence);
        } else if (beat.next < 0) {
            return kClassVentricular; // a shape past the full tid table and no beat after it: ventricular as it stands
        } else {
            const int nextClass = beat.Next().cls;
            if (nextClass > kClassVentricular && nextClass != kClassSupraventricular &&
                beat.rr + beat.rrNext < beat.normalRR + beat.normalRR / 4)
                cls = kClassArtefact;
            else if (beat.prev.cls == kClassVentricular && nextClass == kClassNormal && beat.rr < beat.durations.ms367)
                cls = kClassArtefact;
            for (int lead = 0; lead < beat.leads; ++lead) {
                const SShapeLead& shapeLead = beat.cur.lead[std::size_t(lead)];
                if (shapeLead.extremaCount > 6) {
                    cls = beat.Premature() ? kClassArtefact : kClassNormal;
                    break;
                }
                if (shapeLead.detectionLevel > beat.scaled(100)) {
                    if (!beat.Premature())
                        return otherwise;
                    break;
                }
            }
        }
    }
    if (cls == kClassArtefact) {
        // An artefact in a long gap is more likely a beat: the ventricular and normal scores gain, then the
        // ventricular one pays for the doubt.
        const InternalSamples around = beat.rr + beat.rrNext;
        if (around > 4 * beat.normalRR || 2 * around > 3 * beat.normalRR) {
            const int points = around > 4 * beat.normalRR ? 8 : 6;
            Add(scores, {.ventricular = points, .normal = points});
            if (beat.Premature())
                Add(scores, {.ventricular = 4});
        }
        Add(scores, {.ventricular = -28});
        cls = HighestClass(scores);
    }
    // A decision for an artefact or a ventricular beat is final; one for a normal-like class yields to polarity.
    if (cls < kClassSupraventricular || !beat.Has(kFeatureInverted))
        return cls;
    return kClassVentricular;
}

// Whether a complex voted an artefact is a ventricular beat on the evidence of its own shape and timing: its main
// deflection is turned against the dominant shape's (the decision's own sign of a ventricular beat), it is broader
// than the dominant shape and tall in every lead, and it is none of what marks an artefact (small beside its detection
// level soon after a normal beat, weaker than the beat before, or passed over by the rhythm, a later beat coming when
// it would have without it). The points that width, shape and rate give such a complex go to the artefact class as much
// as to the ventricular one, and a new shape's width rules then handed broad premature ventricular beats to the
// artefact by a point or a few.
bool VentricularOnItsOwnEvidence(const SBeat& beat, const SEvidence& evidence) {
    return beat.Has(kFeatureInverted) && beat.cur.width > beat.dom.width && !beat.Has(kFeatureSmallLead) &&
           !evidence.rhythmKept && !evidence.smallNearNormal && !evidence.weakerThanPrevious;
}

// The class of a beat voted an artefact that reset the rhythm, or -1. An artefact leaves the rhythm as it was: the beat
// after it comes when the rhythm would have put it. A premature complex after which the rhythm takes up again only a
// pause later (the next beat one of the rhythm, the two intervals together at least five fourths of the normal one)
// is a beat, however its shape scored: an atrial premature beat conducted with aberration, or a ventricular one of a
// shape seen seldom, whose small, notched or smooth complex the artefact rules took for one.
int ClassIfBeat(const SBeat& beat, const SEvidence& evidence) {
    if (VentricularOnItsOwnEvidence(beat, evidence))
        return kClassVentricular;
    if (!beat.Premature() || beat.next < 0 || !InRhythmClass(beat.Next().cls) || evidence.rhythmKept ||
        4 * (beat.rr + beat.rrNext) < 5 * beat.normalRR)
        return -1;
    // Of the classes of beats, a premature one is supraventricular unless its polarity is turned against the dominant
    // shape's (the decision's own sign of a ventricular beat).
    return beat.Has(kFeatureInverted) ? kClassVentricular : kClassSupraventricular;
}

} // namespace

void SRunningRR::Add(InternalSamples rr) {
    const InternalSamples old = mean;
    eightMeans += rr - mean;
    mean = eightMeans / 8;
    deviation += Sign(std::abs(rr - old) - deviation);
}

void CBeatClassifier::Reset(const SDurations& durations, int leads) {
    m_pDurations = &durations;
    m_nLeads = leads;
    // The RR statistics start from 857 ms.
    const InternalSamples start = SDurations::Ms(857, durations.rate);
    m_RR.all.Start(start);
    m_RR.normal.Start(start);
}

void CBeatClassifier::Classify(const CBeatQueue& queue, std::vector<CBeatShape>& shapes, int dominant,
                               InternalTime sampleCounter) {
    const SQueueEntry &previousEntry = queue[5], &entry = queue[6];
    m_nBeatClassIfArtefact = -1;
    if (previousEntry.noiseAfter)
        return; // a beat after noise casts no vote
    CBeatShape& cur = shapes[std::size_t(entry.shape)];
    const bool hasNext = queue.count > 7 && !entry.noiseAfter;
    const SBeat beat{
        .durations = *m_pDurations,
        .queue = queue,
        .shapes = shapes,
        .cur = cur,
        .prev = shapes[std::size_t(previousEntry.shape)],
        .dom = dominant >= 0 ? shapes[std::size_t(dominant)] : cur,
        .shape = entry.shape,
        .rr = int(entry.time - previousEntry.time),
        .rrNext = hasNext ? int(queue[7].time - entry.time) : 0,
        .next = hasNext ? queue[7].shape : -1,
        .afterNext = hasNext && queue.count > 8 && !queue[7].noiseAfter ? queue[8].shape : -1,
        .meanRR = m_RR.all.mean,
        .meanDeviation = m_RR.all.deviation,
        .normalRR = m_RR.normal.mean,
        .normalDeviation = m_RR.normal.deviation,
        .prematureBelow = m_RR.normal.mean - m_RR.normal.mean / 4,
        .sampleCounter = sampleCounter,
        .leads = m_nLeads,
        .scaled = CAmplitudeScale(dominant >= 0 ? shapes[std::size_t(dominant)] : cur, m_nLeads),
    };

    int cls = kClassNormal; // the dominant shape's beats are normal without scoring
    if (entry.shape != dominant) {
        Scores scores{};
        SEvidence evidence;
        const STiming timing = ScoreTiming(beat, scores, evidence);
        ScoreRhythm(beat, timing, scores);
        ScoreShape(beat, scores, evidence);
        ScoreShapeDetails(beat, timing, scores, evidence);
        ScoreWideBeat(beat, scores, evidence);
        ScoreNextBeatEnergy(beat, scores);
        ScoreNewShape(beat, evidence, scores);
        cls = Decide(beat, evidence, scores);
        if (cls == kClassArtefact)
            m_nBeatClassIfArtefact = ClassIfBeat(beat, evidence);
    }
    // A beat a pacemaker spike starts is paced, unless the rules took it for an artefact. The rules alone never give
    // the paced class, and paced beats (wide, without P waves) came out ventricular.
    if (entry.paced && cls >= kClassVentricularEscape)
        cls = kClassPaced;
    // Vote.
    ++cur.votes[std::size_t(cls)];
    if (cur.votes[std::size_t(cls)] > cur.votes[std::size_t(cur.cls)])
        cur.cls = cls;
    UpdateRRStatistics(queue, cur.cls, beat.rr);
}

void CBeatClassifier::UpdateRRStatistics(const CBeatQueue& queue, int cls, InternalSamples rr) {
    if (queue[5].noiseAfter || rr >= 360)
        return;
    // An interval across a beat removed as an artefact that is half as long again as the mean spans two intervals of
    // the rhythm: the removed beat was a beat.
    const auto spansTwo = [&](const SRunningRR& running) { return queue[6].afterRemoved && 2 * rr > 3 * running.mean; };
    const bool normalLike = cls == kClassPaced || cls >= kClassSupraventricular;
    if (normalLike && rr - m_RR.normal.mean < m_RR.normal.mean && !spansTwo(m_RR.normal))
        m_RR.normal.Add(rr);
    if (cls >= kClassVentricularEscape && rr - m_RR.all.mean < m_RR.all.mean && !spansTwo(m_RR.all))
        m_RR.all.Add(rr);
}

} // namespace Velt::Sordel
