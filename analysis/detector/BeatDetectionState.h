#pragma once
// The per-sample QRS detection of the beat detector with everything it keeps between samples: the leads' ring
// buffers and noise banks, the detection function, the candidate peak, shape matching, the beat queue with its
// delayed measurement and classification, and the running RR statistics. One step per analysed sample; no
// allocation in the step (the event store grows a minute ring now and then).

#include "analysis/detector/BeatDetectorSettings.h"
#include "analysis/detector/BeatShapes.h"
#include "analysis/detector/EventStore.h"
#include "analysis/detector/NoiseDetector.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Velt::Sordel {

class BeatDetectorLogger;

// One analysed lead: its ring buffer, noise bank and QRS detection state.
struct CChannelState {
    bool noise = false;
    int hold = 0;
    int inactivity = 0;
    bool noActivity = false;
    std::int64_t readySample = 0;
    NoiseDetectorBank detectors;
    int amplitudeThreshold = 100; // A
    int slopeThreshold = 150;     // B
    std::array<int, 16> recentAmplitudes{};
    std::array<int, 16> recentPeaks{};
    // QRS detection.
    int upper = 0, lower = 0;
    std::uint16_t rising = 0, falling = 0;
    bool qrsLike = false;
    int level = 0;
    int peak = 0;
    std::array<std::int16_t, 16> tap41{};
    std::array<int, 4> pace{};
    std::uint16_t paceHistory = 0;
    std::array<std::int16_t, kDetectorRingSize> ring{};
    // The noise bank's hold counts for the samples of the block being processed.
    std::array<int, kNoiseBlock> blockHolds{};
};

// What the matching compares of one lead of a shape, kept apart from the (large) shapes so that the matching scans
// a small table. A copy: StoreMatchKeys refreshes it wherever these fields of a shape change.
struct SMatchKey {
    int positiveLower = 0, positiveUpper = 0, negativeLower = 0, negativeUpper = 0;
    std::uint16_t rising = 0, falling = 0;
    int waveCount = 0;
};

struct SQueueEntry {
    int shape = -1;
    std::int64_t time = 0;
    bool noiseBefore = false;
    bool noiseAfter = false;
};

class CBeatDetectionState {
public:
    static constexpr int kLookAhead = 512;
    static constexpr int kQueueSize = 16;

    void Reset(const SBeatDetectorSettings& settings, int leads, int rate, std::int64_t skip, CEventStore* events,
               BeatDetectorLogger* log);
    void SetSlopeThresholds(int lead, int rising, int falling);

    // Feeding one sample: the write position's slot of a lead's ring, filled before ProcessSample.
    std::int16_t& WriteSlot(int lead) { return WriteSlot(lead, 0); }
    // Feeding a block: the slot `ahead` samples beyond the write position, filled for every sample of the block
    // before ProcessBlock.
    std::int16_t& WriteSlot(int lead, int ahead) {
        return m_Channels[std::size_t(lead)]->ring[std::size_t(RingIndex(m_nWrite + ahead))];
    }
    // The most samples the next block may hold: a block never reaches past the next change of the noise thresholds.
    int BlockRoom() const;
    // Writes the look-ahead of every lead at priming (first[lead][0 .. 511]) and runs the start alignment.
    void Prime(const std::function<std::int16_t(int lead, int index)>& sample);
    void ProcessSample() { ProcessBlock(1); }
    // The steps of `count` samples (1 to BlockRoom()), whose slots are filled.
    void ProcessBlock(int count);
    // Skipped samples advance the counter without processing.
    void Skip(std::int64_t n) { m_nCounter += n; }
    bool Primed() const { return m_bPrimed; }
    std::int64_t SamplesToSkip() const { return m_nSkip; }
    void ConsumeSkip(std::int64_t n) { m_nSkip -= n; }
    std::int64_t GetCounter() const { return m_nCounter; }
    // After the data: the look-ahead turns flat, ten seconds of steps run, and the queue is drained completely.
    void Flush();
    // Joins the tids; the old-to-new map is applied to the events.
    void MergeShapes(bool final);

    int GetLeads() const { return m_nLeads; }
    int GetBeatsCounted() const { return m_nBeatsCounted; }
    const CTidTable& Tids() const { return m_Tids; }
    CTidTable& Tids() { return m_Tids; }
    int GetNormalRRMean() const { return m_nMn; }
    // The pacemaker spikes found on all leads (with pace detection on).
    long GetPaceSpikes() const { return m_nPaceSpikes; }
    // For tests.
    const CChannelState& Channel(int lead) const { return *m_Channels[std::size_t(lead)]; }
    const std::vector<CBeatShape>& Shapes() const { return m_Shapes; }
    int Ms(int ms) const { return (ms * m_nRate + 500) / 1000; }

private:
    friend class CBeatClassifierAccess;
    int Tap(int k) const {
        int p = m_nWrite - kLookAhead - k;
        if (p < 0)
            p += kDetectorRingSize;
        return p;
    }
    int RingIndex(int p) const {
        return p < 0 ? p + kDetectorRingSize : (p >= kDetectorRingSize ? p - kDetectorRingSize : p);
    }
    // One sample's step; `index` is its place in the block (for the noise bank's hold counts).
    void Step(int index);
    void DetectionFunction();
    void FollowCandidate();
    void ClearCandidate();
    void EnterNoise();
    int MatchShapes();
    void AtDetectionPoint();
    void AtBeat();
    int NewShape();
    void AddBeatToShape(int slot);
    void InitialiseLead(CBeatShape& shape, int lead);
    void SetLeadWindows(CBeatShape& shape, int lead);
    // Copies a shape of m_Shapes into the match-key table.
    void StoreMatchKeys(const CBeatShape& shape);
    void SetPatterns(int slot);
    void CopyWindow(int lead, std::int64_t detectionSample, std::array<std::int16_t, kShapeWindow>& out) const;
    void EnqueueBeat(int slot);
    void Drain(bool force);
    void RecordBeat(const SQueueEntry& e);
    void MeasureFeatures(int slot, const SQueueEntry& beat);
    void UpdateShapeRhythm();
    void Classify();
    void UpdateRRStatistics(int cls, int rr);
    void AdaptNoiseThresholds();
    // The resume offset of a lead that leaves noise (0: none); fills the positions and values it found.
    int Alignment(CChannelState& c, int startAhead, int& nValue, int& q, int& qValue, int& n) const;
    void StartAlignment();
    void RemoveQueueEntry(int index);

    const SBeatDetectorSettings* m_pSettings = nullptr;
    CEventStore* m_pEvents = nullptr;
    BeatDetectorLogger* m_pLog = nullptr;
    int m_nLeads = 0;
    int m_nRate = 100;
    bool m_bTorvi = true;
    bool m_bPace = false;
    long m_nPaceSpikes = 0;
    bool m_bAdaptive = true;
    std::int64_t m_nSkip = 0;
    bool m_bPrimed = false;
    // Time constants.
    int t25 = 0, t40 = 0, t42 = 0, t50 = 0, t75 = 0, t100 = 0, t110 = 0, t117 = 0, t200 = 0, t250 = 0, t300 = 0,
        t350 = 0, t367 = 0, t400 = 0, t600 = 0, t670 = 0, t850 = 0, t2s = 0, t3s = 0;
    int m_nSlopeCap = 0, m_nSlopeBase = 0, m_nPeakFloor = 0;
    // Noise.
    bool m_bInNoise = false;
    bool m_bAnyActive = false;
    bool m_bNoiseSeen = false;
    std::int64_t m_nNoiseStart = 0;
    std::int64_t m_nLastNoisy = 0;
    std::int64_t m_nCounter = 45;
    // Candidate.
    int m_nSincePeak = 100;
    int m_nPeakValue = 0;
    int m_nPeakLead = 0;
    std::int64_t m_nPeakTime = 0;
    int m_nBestScore = 0;
    int m_nMatched = -1;
    int m_nInactive = 0;
    int m_nClassHint = kClassNormal;
    std::array<int, kMaxDetectorLeads> m_aBeatLevel{};
    std::array<std::uint16_t, kMaxDetectorLeads> m_aBeatRising{}, m_aBeatFalling{};
    std::array<int, kMaxDetectorLeads> m_aBeatPeak{};
    std::uint8_t m_nBeatNoisy = 0;
    int m_nDrain = 0;
    int m_nWrite = kLookAhead;
    int m_n16 = 0;
    int m_n4 = 0;
    // RR statistics.
    int m_nM = 0, m_nDm = 0, m_nM8 = 0, m_nMn = 0, m_nDn = 0, m_nMn8 = 0;
    std::int64_t m_nLastBeat = 0;
    std::int64_t m_nDomNext = 0;
    std::int64_t m_nExpectedNormal = 0;
    // Queue and shapes.
    std::array<SQueueEntry, kQueueSize> m_Queue{};
    int m_nQueued = 0;
    int m_nBeatsEntered = 0;
    int m_nBeatsCounted = 0;
    std::vector<CBeatShape> m_Shapes;
    // The slots that may hold a matchable shape, in increasing order: a new shape enters its slot, and the matching
    // drops a slot it finds free or noise (only a new shape makes a slot matchable again). Spares the matching a
    // walk over all slots.
    std::vector<int> m_Matchable;
    // Per slot and analysed lead, the shape's match keys; per slot, its invalid leads.
    std::vector<SMatchKey> m_MatchKeys;
    std::vector<std::uint8_t> m_MatchInvalid;
    int m_nDom = -1;
    int m_nPrev = -1;
    int m_nUsedSlots = 0; // slots at and beyond this one have never held a shape
    std::vector<std::unique_ptr<CChannelState>> m_Channels;
    CTidTable m_Tids;
    int m_nJoiningRuns = 0;
    // Rule words of the beat being classified.
    std::array<std::uint32_t, 3> m_aWords{};
};

} // namespace Velt::Sordel
