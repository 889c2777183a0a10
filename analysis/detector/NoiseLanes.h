#pragma once
// The noise banks of up to four leads stepped together: each detector kind runs its block for all the leads at once,
// one lead in each lane of a vector of four integers, with the very integer operations of its own per-lead step
// (branches become lane masks), so every hold count is the one the lead's own step gives. The detectors keep their
// state; a block reads it from them at its start and writes it back at its end. Banks the lanes cannot take (leads
// whose detectors differ in kind or have not read the same number of samples) step lead by lead as before.

#include "analysis/detector/DetectorLanes.h"
#include "analysis/detector/NoiseDetector.h"

#include <array>
#include <vector>

namespace Velt::Sordel {

class CNoiseLanes {
public:
    static constexpr int kLanes = 4;
    using VLanes = VInts4;

    CNoiseLanes();
    // Steps the banks of `leads` leads (1 to kLanes) by `count` samples (1 to kNoiseBlock); holds[l][i] becomes the
    // largest hold count of lead l's detectors after their step i, as StepNoiseBank gives it.
    void Step(const NoiseDetectorBank* const* banks, int leads, int count, InternalSamples* const* holds);
    // Forgets what the last block left in the lanes for the next one to go on from (the samples gathered, the
    // second-derivative detectors' levels): for banks made again. The buffers a Release freed are made again.
    void Restart() {
        m_nGatheredStart = -1;
        m_aLevelsOf.fill(nullptr);
        m_nFittedLeads = 0;
        if (m_Samples.empty())
            MakeBuffers();
    }
    // Frees the buffers of the gathered samples until the next Restart: for a detector whose minutes are all
    // detected.
    void Release();
    // Whether the steps use AVX2 where the processor has it (the default); the results are the same either way.
    void UseWideInstructions(bool use);
    bool UsesWideInstructions() const { return m_bWide; }

private:
    void MakeBuffers();
    // Whether the lanes can take these banks; fills the read positions of the kinds present.
    bool Fits(const NoiseDetectorBank* const* banks, int leads);
    // The span of ring positions the present places read in a block of `count` steps; false when there is none
    // or it is longer than a ring.
    bool Plan(const NoiseDetectorBank* const* banks, int count);
    // The samples of the leads' rings over the span, one position after the other, lanes side by side.
    void Gather(const NoiseDetectorBank* const* banks, int leads);
    // The kinds' steps in vectors of type W: pairs of kinds whose steps are alike share a vector (one kind's leads
    // in its lower half, the other's in its upper half) when the leads fit into half of one.
    template <typename W> void StepKinds(const NoiseDetectorBank* const* banks, int leads, int count);
    void StepKindsBaseline(const NoiseDetectorBank* const* banks, int leads, int count);
    void StepKindsWide(const NoiseDetectorBank* const* banks, int leads, int count);
    // The flat-line and lead-off detectors side by side, and the two variation-watching ones. The first pair to run
    // in a block (Fresh) sets the pairs' hold counts, a later one raises them; the last one (Last) folds the two
    // halves into the leads' hold counts.
    template <typename W, bool Fresh, bool Last>
    void StepFlatLeadOff(const NoiseDetectorBank* const* banks, int leads, int count);
    template <typename W, bool Fresh, bool Last>
    void StepVariations(const NoiseDetectorBank* const* banks, int leads, int count);
    template <typename W, bool Fresh, bool Last> void PairHolds(int i, W holds);
    template <typename Detector>
    void StepVariation(const NoiseDetectorBank* const* banks, int leads, int place, int count);
    void StepFlat(const NoiseDetectorBank* const* banks, int leads, int count);
    void StepLeadOff(const NoiseDetectorBank* const* banks, int leads, int count);
    void StepSat(const NoiseDetectorBank* const* banks, int leads, int count);
    template <bool TurnsFirst> void StepDiff2(const NoiseDetectorBank* const* banks, int leads, int count);

    // The detectors (six places of each lead) the lanes took last, and their leads (0: none).
    std::array<const NoiseDetector*, 6 * kLanes> m_aFitted{};
    int m_nFittedLeads = 0;
    std::array<bool, 6> m_aPresent{};           // the bank's place holds a detector (not a null one)
    std::array<int, 6> m_aRead{};               // the read position of each place's detectors at the block's start
    std::array<int, 6> m_aFirst{};              // the gathered position of each place's first step
    int m_nOrigin = 0, m_nLow = 0, m_nHigh = 0; // the gathered span, in ring positions from the origin
    std::vector<VLanes> m_Samples;
    // The last gathered span: the ring position of its first sample (-1: none to go on from), its length, the
    // leads' rings and where it begins in m_Samples.
    int m_nGatheredStart = -1, m_nGatheredSize = 0, m_nBase = 0;
    std::array<const std::int16_t*, kLanes> m_aGatheredRings{};
    bool m_bWide = false;
    std::array<VLanes, kNoiseBlock> m_Holds{};
    // The hold counts of the paired kinds, a vector of four or eight lanes per step (lead l in lane l and in the
    // same lane of the upper half).
    alignas(32) std::array<int, 8 * kNoiseBlock> m_PairHolds{};
    // |x(k) - x(k - 1)| of the gathered samples (from position 1 on), for the paired variation detectors.
    std::vector<VLanes> m_Diffs;
    std::array<VLanes, 128> m_Levels{};
    // The second-derivative detectors whose levels m_Levels holds, as the last block left them, and their read
    // positions then.
    std::array<const Diff2NoiseDetector*, kLanes> m_aLevelsOf{};
    std::array<int, kLanes> m_aLevelsRead{};
    std::array<VLanes, kNoiseBlock> m_Turns{}; // the second-derivative detector's turning points of the block
};

} // namespace Velt::Sordel
