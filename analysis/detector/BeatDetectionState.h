#pragma once
// The detection core of the beat detector, with everything it keeps between samples: the leads' ring buffers and
// noise banks, the detection function, the candidate peak, shape matching, the table of active shapes and the beat
// queue. Once the beat before it is two seconds old, a beat goes to the feature measurement and the classifier (the
// other two parts of the detection state) and is recorded. One step per analysed sample; no allocation in the step
// (the event store grows a minute ring now and then).

#include "analysis/detector/BeatClassifier.h"
#include "analysis/detector/BeatDetectorSettings.h"
#include "analysis/detector/BeatFeatures.h"
#include "analysis/detector/BeatQueue.h"
#include "analysis/detector/BeatShapes.h"
#include "analysis/detector/DetectorLanes.h"
#include "analysis/detector/DetectorUnits.h"
#include "analysis/detector/EventStore.h"
#include "analysis/detector/NoiseDetector.h"
#include "analysis/detector/NoiseLanes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Velt::Sordel {

class BeatDetectorLogger;

// One analysed lead: its ring buffer of samples, its noise bank and its QRS detection state.
struct CChannelState {
    // Noise.
    bool noisy = false;
    InternalSamples noiseHold = 0;   // countdown: the lead stays noisy while it is above 0
    int candidatesWithoutSlopes = 0; // consecutive candidates (0 to 8) at which the lead showed no slope
    InternalTime readyFrom = 0;      // the sample counter value before which the lead's detection does not count
    NoiseDetectorBank noiseDetectors;
    Units10uV amplitudeThreshold = 100;   // median of the recent beat amplitudes (the oscillation detectors')
    Units10uV slopeEnergyThreshold = 150; // median of the recent detection peaks (the second-derivative detector's)
    std::array<Units10uV, 16> recentAmplitudes{};
    std::array<Units10uV, 16> recentPeaks{};
    std::uint16_t recentFilled = 0; // the places of the two rings a beat has written, a bit each
    // The lead's own scale: the largest 8-sample difference of each of its last 8 stretches of 1024 samples (the
    // swing of its largest QRS complexes), whose median the lead-off, saturation and second-derivative thresholds
    // follow where the lead is larger than those thresholds assume.
    std::array<Units10uV, 8> recentSwings{};
    // The least detection value a candidate starts from on the lead, on the same scale.
    int peakFloor = 0;
    // QRS detection.
    Units10uV upperSlopeThreshold = 0; // a 4-sample rise above it sets a rising slope
    Units10uV lowerSlopeThreshold = 0; // a 4-sample fall below it sets a falling slope
    std::uint16_t risingSlopes = 0;    // one bit per sample of the last 16, the newest in bit 0
    std::uint16_t fallingSlopes = 0;
    bool qrsLike = false;   // a rise and a fall within the last 16 samples, and not noisy
    int detectionLevel = 0; // the level the detection function is measured against, in eighths
    int detectionPeak = 0;  // the largest detection value since the candidate was cleared
    int noisyPeak = 0;      // while the lead is noisy, the largest detection value since the last look for a beat
                            // or the start of the noise on every lead
    std::array<std::int16_t, 16> recentSamples{}; // the last 16 samples at tap 41
    std::array<int, 4> recentPaceValues{};        // the pace detection's second differences of the last 4 samples
    std::uint16_t paceSpikeHistory = 0;           // one bit per sample: a pacemaker spike found then
    // The ring followed by a copy of itself (every write goes to both), so that a read up to a ring's length
    // behind any position needs no wrap: ring[p] and ring[p + kDetectorRingSize] hold the same sample.
    std::array<std::int16_t, 2 * kDetectorRingSize> ring{};
    // The same samples for the noise detectors alone, so that their steps may run on another thread, a few blocks
    // ahead of the rest, each writing its own ring.
    std::array<std::int16_t, 2 * kDetectorRingSize> noiseRing{};
    static void WriteTo(std::array<std::int16_t, 2 * kDetectorRingSize>& to, int p, std::int16_t value) {
        to[std::size_t(p)] = value;
        to[std::size_t(p + kDetectorRingSize)] = value;
    }
    // `count` samples (at most a ring's length) from position p on.
    static void WriteRunTo(std::array<std::int16_t, 2 * kDetectorRingSize>& to, int p, const std::int16_t* samples,
                           int count) {
        const int beforeEnd = std::min(count, kDetectorRingSize - p);
        std::copy_n(samples, beforeEnd, to.begin() + p);
        std::copy_n(samples, beforeEnd, to.begin() + p + kDetectorRingSize);
        std::copy_n(samples + beforeEnd, count - beforeEnd, to.begin());
        std::copy_n(samples + beforeEnd, count - beforeEnd, to.begin() + kDetectorRingSize);
    }
    void Write(int p, std::int16_t value) {
        WriteTo(ring, p, value);
        WriteTo(noiseRing, p, value);
    }
    // The noise bank's hold counts for the samples of the block being processed.
    std::array<InternalSamples, kNoiseBlock> blockNoiseHolds{};
    // Without pace detection, the size of the detection function's second difference and the 4-sample slope of
    // the samples of the block being processed, worked out for the whole block before its steps.
    std::array<int, kNoiseBlock> blockSecondDifferences{};
    std::array<int, kNoiseBlock> blockSlopes{};
};

class CBeatDetectionState {
public:
    static constexpr int kLookAhead = 512; // samples written into the rings ahead of the one being processed
    // A pacemaker spike is found at tap 41 of the sample at W - kLookAhead, whose time is the sample counter - 45.
    static constexpr int kPaceSpikeDelay = 45 + 41;

    void Reset(const SBeatDetectorSettings& settings, int leads, SamplesPerSecond rate, InternalSamples skip,
               CEventStore* events, BeatDetectorLogger* log);
    void SetSlopeThresholds(int lead, Units10uV risingLevel, Units10uV fallingLevel);
    // The input's gain (samples of gain x 10 µV): a pacemaker spike's millivolt is the pacemaker's, not the
    // recording's, and is held at its size in the samples the detector sees. Call after Reset.
    void SetInputGain(float gain) { m_nPaceSpikeLevel = int(std::lround(100.0 * double(gain))); }

    // Feeding a block: the sample `ahead` samples beyond the write position, written for every sample of the block
    // before ProcessBlock.
    void Write(int lead, int ahead, std::int16_t value) {
        m_Channels[std::size_t(lead)]->Write(RingIndex(m_nWritePosition + ahead), value);
    }
    // The same for `count` samples in a row (at most a ring's length) from `ahead` on.
    void WriteRun(int lead, int ahead, const std::int16_t* samples, int count) {
        WriteDetectionRun(lead, ahead, samples, count);
        WriteNoiseRun(lead, RingIndex(m_nWritePosition + ahead), samples, count);
    }
    // The two halves of the feeding when the noise steps run apart from the rest (StepNoise, StepDetection): the
    // detection's ring before StepDetection, and the noise detectors' ring at the ring position `position`, where
    // the write position will be at the block's start, before StepNoise.
    void WriteDetection(int lead, int ahead, std::int16_t value) {
        CChannelState::WriteTo(m_Channels[std::size_t(lead)]->ring, RingIndex(m_nWritePosition + ahead), value);
    }
    void WriteDetectionRun(int lead, int ahead, const std::int16_t* samples, int count) {
        CChannelState::WriteRunTo(m_Channels[std::size_t(lead)]->ring, RingIndex(m_nWritePosition + ahead), samples,
                                  count);
    }
    void WriteNoise(int lead, int position, std::int16_t value) {
        CChannelState::WriteTo(m_Channels[std::size_t(lead)]->noiseRing, RingIndex(position), value);
    }
    void WriteNoiseRun(int lead, int position, const std::int16_t* samples, int count) {
        CChannelState::WriteRunTo(m_Channels[std::size_t(lead)]->noiseRing, RingIndex(position), samples, count);
    }
    int GetWritePosition() const { return m_nWritePosition; }
    // The most samples the next block may hold: a block never reaches past the next change of the noise thresholds.
    int BlockRoom() const { return BlockRoomAt(m_nSampleCounter); }
    // The same for a block that starts at that sample counter value, and whether the thresholds change at the last
    // step of the block that ends before `counter` (the next block's noise steps then wait for them).
    static int BlockRoomAt(InternalTime counter);
    static bool ThresholdsChangeBefore(InternalTime counter) { return (counter - 1) % 1024 == 0; }
    // Writes the look-ahead of every lead at priming (first[lead][0 .. 511]) and runs the start alignment.
    void Prime(const std::function<std::int16_t(int lead, int index)>& sample);
    // The steps of `count` samples (1 to BlockRoom()), whose slots are filled: StepNoise into the leads' own hold
    // counts, then StepDetection.
    void ProcessBlock(int count);
    // The noise detectors' steps of a block of `count` samples (at most kNoiseBlock): holds[lead][i] becomes the
    // lead's hold count after step i. They read only the noise detectors and their rings, and change only those: they
    // may run on another thread while StepDetection works on earlier blocks, as long as the block does not start
    // after a change of the thresholds that StepDetection has not made yet (ThresholdsChangeBefore).
    void StepNoise(int count, InternalSamples* const* holds);
    // The rest of the block's steps, once each lead's hold counts of the block are in place (SetBlockNoiseHolds).
    void StepDetection(int count);
    void SetBlockNoiseHolds(int lead, const InternalSamples* holds, int count) {
        std::copy_n(holds, count, m_Channels[std::size_t(lead)]->blockNoiseHolds.begin());
    }
    // Skipped samples advance the counter without processing.
    void Skip(InternalSamples n) { m_nSampleCounter += n; }
    bool Primed() const { return m_bPrimed; }
    InternalSamples SamplesToSkip() const { return m_nSamplesToSkip; }
    void ConsumeSkip(InternalSamples n) { m_nSamplesToSkip -= n; }
    InternalTime GetCounter() const { return m_nSampleCounter; }
    // After the data: the look-ahead turns flat, ten seconds of steps run, and the queue is drained completely. The
    // flat look-ahead is no signal: a lead clean when the data end does not turn noisy on it, so the beats of the
    // last quarter second (whose candidates are still open then) are not cleared by a noise that is not there.
    void Flush();
    // Joins the tids; the old-to-new map is applied to the events.
    void MergeShapes(bool final);
    // After the detection (Flush): frees what only the detection reads (the shapes, the leads' rings and noise
    // detectors, the noise lanes and, unless kept, the tids' waveform windows), so that a detector waiting to write
    // its annotations holds little more than its events and its tids' classes. Reset makes them again.
    void ReleaseDetectionTables(bool keepWaves);

    int GetLeads() const { return m_nLeads; }
    int GetBeatsCounted() const { return m_nBeatsCounted; }
    const CTidTable& Tids() const { return m_Tids; }
    CTidTable& Tids() { return m_Tids; }
    InternalSamples GetNormalRRMean() const { return m_Classifier.RR().normal.mean; }
    // The class a beat recorded at `position` is written with when its shape ends an artefact (-1: an artefact).
    int BeatClassIfArtefact(InternalTime position) const;
    // Whether the beat recorded at `position` was found inside noise (and is written there).
    bool FoundInNoise(InternalTime position) const {
        return std::binary_search(m_BeatsInNoise.begin(), m_BeatsInNoise.end(), position);
    }
    // The pacemaker spikes found on all leads (with pace detection on).
    long GetPaceSpikes() const { return m_nPaceSpikes; }
    // For tests.
    const CChannelState& Channel(int lead) const { return *m_Channels[std::size_t(lead)]; }
    const std::vector<CBeatShape>& Shapes() const { return m_Shapes; }

private:
    // The places of this sample in the 16 recent tap-41 samples and the 4 recent pace values: they move on with the
    // write position, whose ring length is a multiple of 16 (and kLookAhead too, so that the first step has 0).
    static_assert(kDetectorRingSize % 16 == 0 && kLookAhead % 16 == 0);
    std::size_t TapRingIndex() const { return std::size_t(m_nWritePosition) & 15; }
    std::size_t PaceRingIndex() const { return std::size_t(m_nWritePosition) & 3; }
    int RingIndex(int p) const {
        return p < 0 ? p + kDetectorRingSize : (p >= kDetectorRingSize ? p - kDetectorRingSize : p);
    }
    // One sample's step; `index` is its place in the block (for the noise bank's hold counts). With pace detection
    // on or off, chosen once per block.
    template <bool PaceDetection> VELT_LANE_KERNEL void Step(int index);
    // One lead's step of the detection function for the block's sample `index`; whether the lead looks like a QRS
    // complex now.
    template <bool PaceDetection> VELT_LANE_KERNEL bool DetectionFunction(CChannelState& c, int index);
    // The block's second differences and slopes of every lead (without pace detection).
    void PrepareDetectionInputs(int count);
    // The candidate after the leads' step, given the first lead with the largest detection peak and that peak.
    VELT_LANE_KERNEL void FollowCandidate(int bestLead, int bestPeak);
    void ClearCandidate();
    // Whether the wave whose detection peak in `lead` is `peak`, under the floor, is a broad wave that has passed its
    // peak and swings to both sides of the baseline less than 600 ms after a narrow beat: the samples since its peak
    // (1 to 5), or 0.
    int LowWaveAfterBeat(int lead, int peak);
    // The lead's detection value `back` samples ago (0 to 7), worked out again from its recent samples against
    // `level` (a detection level / 8), without the pace detection's removal of spikes.
    int RecentDetectionValue(const CChannelState& c, std::size_t back, int level) const {
        auto x = [&](std::size_t k) { return int(c.recentSamples[(TapRingIndex() + 16 - k) & 15]); };
        return std::abs(x(back) + x(back + 8) - 2 * x(back + 4)) - level;
    }
    void EnterNoise();
    // While every lead is noisy: follows the largest detection value across the leads and records a beat of the
    // dominant shape where a complex stands out of the noise in a lead as that shape's do (see the definition).
    void FollowBeatInNoise();
    // As the noise on every lead begins: follows the largest detection value of the last 8 samples, when one is a
    // complex's as the dominant shape's are (see the definition).
    void FollowComplexBeforeNoise();
    // Forgets the complex being followed in noise (at the end of the noise, or once it was looked at).
    void StopFollowingBeatInNoise();
    int MatchShapes();
    // Whether the wave about the detection point of a beat made at `beatTime` swings in `lead` to both sides of the
    // baseline before the previous beat (above it by a quarter of that beat's QRS amplitude in the lead, below it by
    // an eighth), and the lead set slope bits (`rising`, `falling`) for more than 25 ms. A T wave, however tall,
    // stays on its own side; a broad ventricular beat that starts in the T wave crosses it.
    bool CrossesBaseline(int lead, InternalTime beatTime, std::uint16_t rising, std::uint16_t falling);
    // Whether a beat made at `beatTime` comes less than `within` samples after the last beat, whose shape has a
    // class of at least `lowestClass`.
    bool SoonAfterBeat(InternalTime beatTime, int lowestClass, InternalSamples within) const;
    // Whether no lead compared (valid in the shape, not noisy now) shows both rising and falling slopes in the shape.
    bool OneSided(const CBeatShape& shape) const;
    void AtDetectionPoint();
    // The candidate's per-lead values at its detection point, which the shape made of it takes, and the class a new
    // shape of it starts with.
    void KeepBeatFeatures();
    void AtBeat();
    int NewShape();
    void AddBeatToShape(int slot);
    void InitialiseLead(CBeatShape& shape, int lead);
    void SetLeadWindows(CBeatShape& shape, int lead);
    // Copies what the matching compares of a shape of m_Shapes into the match rows.
    void StoreMatchKeys(const CBeatShape& shape);
    void SetPatterns(int slot);
    void CopyWindow(int lead, InternalTime detectionSample, std::array<std::int16_t, kShapeWindow>& out) const;
    void EnqueueBeat(int slot);
    void Drain(bool force);
    void RecordBeat(const SQueueEntry& e);
    // The feature measurement of the beat at entry 6, and its shape's rhythm statistics and dominance.
    void MeasureBeat(int slot, const SQueueEntry& beat);
    void UpdateShapeRhythm();
    void AdaptNoiseThresholds();
    // The largest 8-sample difference (up to 32767) of the `samples` newest samples in a lead's ring.
    Units10uV LargestSwing(const CChannelState& c, int samples) const;
    // The thresholds that follow the lead's scale, from the median of its recent swings.
    void ScaleNoiseThresholds(CChannelState& c) const;
    // The detection value a new candidate must exceed, from the leads' scales.
    int CandidateFloor() const;
    // The resume offset of a lead that leaves noise (0: none); fills the positions and values it found.
    int Alignment(CChannelState& c, int startAhead, int& nValue, int& q, int& qValue, int& n) const;
    void StartAlignment();

    const SBeatDetectorSettings* m_pSettings = nullptr;
    CEventStore* m_pEvents = nullptr;
    BeatDetectorLogger* m_pLog = nullptr;
    int m_nLeads = 0;
    SamplesPerSecond m_nInternalRate = 100;
    bool m_bTorviTest = true;
    bool m_bPaceDetection = false;
    long m_nPaceSpikes = 0;
    int m_nPaceSpikeLevel = 100;       // a millivolt: the second difference a pacemaker spike exceeds
    InternalTime m_nLastPaceSpike = 0; // the time of the last pacemaker spike found on any lead (0: none yet)
    bool m_bAdaptiveNoiseThresholds = true;
    InternalSamples m_nSamplesToSkip = 0;
    bool m_bPrimed = false;
    SDurations m_Durations;
    Units10uV m_nSlopeCap = 0, m_nSlopeBase = 0; // limits of the slope thresholds
    int m_nPeakFloor = 0;                        // the smallest detection value a candidate starts from
    // Noise.
    bool m_bInNoise = false;        // every lead is noisy
    bool m_bAnyLeadQrsLike = false; // some lead shows a rise and a fall within the last 16 samples
    bool m_bNoiseSeen = false;
    bool m_bFlushing = false;    // the data have ended: the look-ahead is the flat padding of Flush
    InternalTime m_nDataEnd = 0; // then the position (as beat positions count) of the end of the data
    InternalTime m_nNoiseStart = 0;
    InternalTime m_nLastNoisy = 0;
    InternalTime m_nSampleCounter = 45;
    // The candidate: the peak of the detection function being followed across the leads.
    InternalSamples m_nSamplesSincePeak = 100; // 100: no candidate
    int m_nCandidatePeak = 0;
    int m_nCandidateLead = 0;
    int m_nBestMatchScore = 0;
    int m_nMatchedShape = -1;
    int m_nCandidatesWithoutActivity = 0; // up to 32, then 33 until the dominant shape renews the slope thresholds
    int m_nNewShapeClass = kClassNormal;  // the class a new shape made of the candidate starts with
    bool m_bCandidateBroadQrs = false;    // the candidate's peak lead rose and fell steeply for 100 ms about it
    // The beat's per-lead values kept at its detection point, 6 samples after the candidate peak.
    std::array<int, kMaxDetectorLeads> m_aBeatLevel8{};
    std::array<std::uint16_t, kMaxDetectorLeads> m_aBeatRising{}, m_aBeatFalling{};
    std::array<int, kMaxDetectorLeads> m_aBeatPeak{};
    std::uint8_t m_nBeatNoisyLeads = 0;
    InternalSamples m_nDrainCountdown = 0;
    int m_nWritePosition = kLookAhead;
    InternalTime m_nLastBeatTime = 0;
    InternalTime m_nOneSidedUntil = 0; // the last beat time + 600 ms - 23: a later candidate matches no one-sided shape
    InternalTime m_nDominantMatchFrom = 0;  // the dominant shape matches again only from here
    InternalTime m_nExpectedNormalFrom = 0; // the earliest time of the next normal beat
    // Queue and shapes.
    CBeatQueue m_Queue;
    int m_nBeatsEntered = 0;
    int m_nBeatsCounted = 0;
    // The beats voted an artefact whose timing speaks for a beat, by position in time order, with their class as beats
    // (see CBeatClassifier::GetBeatClassIfArtefact).
    std::vector<std::pair<InternalTime, int>> m_BeatsIfArtefact;
    // The beats found inside noise, by position in time order; the complex being followed there (its samples since
    // the peak, kNotFollowing: none, its peak and lead) and the time of the last beat found so.
    std::vector<InternalTime> m_BeatsInNoise;
    static constexpr InternalSamples kNotFollowing = 100;
    InternalSamples m_nNoisySincePeak = kNotFollowing;
    int m_nNoisyPeak = 0, m_nNoisyLead = 0;
    InternalTime m_nLastBeatInNoise = 0;
    std::vector<CBeatShape> m_Shapes;
    // The slots that may hold a matchable shape, a bit for each (eight to a byte), and the bytes up to the last
    // set one: a new shape sets its slot's bit, and the matching clears it where it finds the slot free or noise
    // (only a new shape makes a slot matchable again). Spares the matching the other slots.
    std::vector<std::uint8_t> m_MatchableBits;
    int m_nMatchableBlocks = 0;
    // What the matching compares of the shapes, kept apart from the (large) shapes so that it scans small rows, eight
    // slots side by side: per analysed lead and block of eight slots (of m_nMatchSlots, a multiple of 8), kMatchRows
    // rows of eight values, as StoreMatchKeys leaves them. And per slot what the matching last found: whether the leads
    // let the shape pass, and their score.
    std::size_t m_nMatchSlots = 0;
    std::vector<int> m_MatchRows;
    std::vector<std::uint8_t> m_LeadsPass; // a bit per slot
    std::vector<int> m_LeadsScore;
    bool m_bWideMatching = false;
    // The baseline before the last beat in one lead, as CrossesBaseline last found it.
    struct SBaselineBefore {
        InternalTime time = -1;
        int lead = -1;
        int value = 0;
    } m_BaselineBefore;
    int m_nDominant = -1;
    int m_nPrevious = -1; // the shape of the last beat of class 7 or above
    std::vector<std::unique_ptr<CChannelState>> m_Channels;
    CNoiseLanes m_NoiseLanes; // steps the leads' noise banks, four leads at a time
    CTidTable m_Tids;
    int m_nJoiningRuns = 0;
    // The other two parts of the detection state.
    CBeatFeatures m_Features;
    CBeatClassifier m_Classifier;
};

} // namespace Velt::Sordel
