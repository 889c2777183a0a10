#pragma once
// The measurement of one representative beat's fiducial points. A detector is made over a representative beat, or
// over a recording stretch with its beat positions and states (it then builds the representative beat as the
// sample-by-sample median of the beats, baseline removed); either constructor runs the measurement at once. The run
// finds the P, Q, R, S and T points once on the global (vector-magnitude) signal and once on every lead, reconciles
// the two and checks the set for plausibility; the results are the "RB_" entries of the point store, under lead code
// -9 for the global signal and under each lead. WriteRepresentativeBeatAnnotations then turns them into the points,
// intervals, amplitudes and QTc values of a family's annotation set.
//
// A detector belongs to the thread that made it; nothing in it is shared.

#include "analysis/fiducials/FiducialPointStore.h"

#include "model/MedianECG.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Velt {
class CECGAnnotation;
class CECGAnnotationSet;
class CLeadAnnotationMap;
} // namespace Velt

namespace Velt::Fiducials {

struct SPreparedBeat;

struct FiducialDetectionOptions {
    // Build a new representative beat from the recording stretch instead of measuring the given one.
    bool m_bRebuildMedian = false;
    // Compute the global signal from the leads; when false, take the beat's own "Vector Magnitude" lead.
    bool m_bComputeVectorMagnitude = true;
};

class CFiducialPointDetector {
public:
    // Over a representative beat, which is borrowed and must outlive the detector.
    CFiducialPointDetector(const FiducialDetectionOptions& options, const CMedianECG* medianECG);
    // Over a recording stretch (borrowed) with the beat positions ("QRS", samples of the stretch) and states ("State",
    // 0 usable), per lead and under the global lead (code -9).
    CFiducialPointDetector(const CECG* ecg, const FiducialDetectionOptions& options, const LeadPointSeries& qrs,
                           const LeadPointSeries& states);
    ~CFiducialPointDetector();
    CFiducialPointDetector(const CFiducialPointDetector&) = delete;
    CFiducialPointDetector& operator=(const CFiducialPointDetector&) = delete;

    // Runs the measurement; an error leaves Succeeded() false.
    void RunDetectionGuarded();
    // The measurement itself; true unless an error leaves it.
    bool RunDetection();

    bool Succeeded() const { return m_bSucceeded; }
    const FiducialPointStore& GetPoints() const { return m_Points; }
    FiducialPointStore& GetPoints() { return m_Points; }
    const FiducialDetectionOptions& GetOptions() const { return m_Options; }
    // The representative beat measured: the given one, the one built by the run, or null.
    const CMedianECG* GetMedianECG() const { return m_pMedianECG; }
    bool OwnsMedianECG() const { return m_pOwnedMedianECG != nullptr; }
    const CECG* GetECG() const { return m_pECG; }
    // 1 when every lead carries the same beat positions, 2 when they differ; 0 before a rebuild.
    int GetDetectionResult() const { return m_iDetectionResult; }
    const std::vector<std::int16_t>& GetGlobalSignal() const { return m_GlobalSignal; }
    const std::vector<std::int16_t>& GetRecordingGlobalSignal() const { return m_RecordingGlobalSignal; }
    const std::map<CLeadID, bool>& GetExcludedLeads() const { return m_ExcludedLeads; }

    // The leads of the recording stretch in analysis order: II, V1 to V6, aVR, aVL, aVF, I, III, then the others in
    // channel order; channels without samples are left out.
    std::vector<CLeadID> GetOrderedLeads() const;
    // The mean RR interval (ms) of the usable beats "QRS" and "State" hold for the lead.
    bool GetMeanRR(const CLeadID& lead, int sampleRate, float& rrMs) const;

private:
    friend class CRepresentativeBeatBuilder;

    void MeasureMedianBeat();
    bool RebuildMedian();
    bool FillGlobalSignal();
    void MeasureGlobalSignal(int rate, double mvPerCount, int rrMs, const CLeadAnnotationMap& validationMap,
                             const SPreparedBeat& prepared);
    void MeasureLeads(int rate, double mvPerCount, int rrMs, const CLeadAnnotationMap& validationMap,
                      const SPreparedBeat* prepared, std::vector<float>& leadTOffsets);
    void SearchGlobalTWaveAgain(int rate, double mvPerCount, int rrMs, const SPreparedBeat& prepared);

    FiducialPointStore m_Points;
    const CECG* m_pECG = nullptr;
    const CMedianECG* m_pMedianECG = nullptr;
    std::unique_ptr<CMedianECG> m_pOwnedMedianECG;
    int m_iDetectionResult = 0;
    FiducialDetectionOptions m_Options;
    std::map<CLeadID, bool> m_ExcludedLeads;
    std::vector<std::int16_t> m_GlobalSignal;
    std::vector<std::int16_t> m_RecordingGlobalSignal;
    bool m_bSucceeded = false;
};

// Mean (or median) RR interval of beat positions whose states are known: the differences of neighbouring beats that
// are both usable (state 0), in samples, or in ms with milliseconds. False for vectors of different lengths or no
// usable pair.
bool GetRRStatistic(const std::vector<float>& positions, const std::vector<float>& states, int sampleRate,
                    bool milliseconds, bool median, float& result);

// The eight points of one set, in this order.
enum EMedianPoint { kPOnset, kPOffset, kQOnset, kRPeak, kSOffset, kTOnset, kTPeak, kTOffset, kMedianPointCount };
using MedianPoints = std::array<float, kMedianPointCount>;

// The plausibility check of one set of points (positions in samples of a signal of sampleCount samples): out of
// order, T peak too far from T end at a fast rate, outside the signal, or delimiting no plausible measure of the map's
// global lead makes points missing.
void ValidateMedianPoints(MedianPoints& points, int sampleRate, int resolution, int sampleCount, int rrMs,
                          const CLeadAnnotationMap& map);

// Reconciles the global T end with the T ends found on the leads, when at least half of the channelCount channels gave
// one: their median becomes the global T end when there is none, or when it lies 50 ms or more from it; the global T
// onset, peak and tangent are then made missing. True when they must be searched again before the new T end.
bool AgreeTOffset(FiducialPointStore& points, std::vector<float> leadTOffsets, std::size_t channelCount, int rate);

// Which (measure, lead) pairs can be produced: the fiducial points, intervals and amplitudes on every lead of the set,
// and QTcB, QTcF, RR and HR on the global lead. The standard set is the twelve standard leads and the global lead;
// the ECG set every channel's lead and the global lead.
void FillMeasureLeadMap(const std::set<CLeadID>& leads, CLeadAnnotationMap& map);
void BuildStandardMeasureLeadMap(CLeadAnnotationMap& map);
void BuildMeasureLeadMap(const CECG& ecg, CLeadAnnotationMap& map);
// The map every run checks its point sets with: the standard set, every pair requested once. Built on first use.
const CLeadAnnotationMap& ValidationMap();

// Writes the representative beat's points, intervals and amplitudes for the requested types and leads, and QTcB,
// QTcF, HR and RR, at the top level of the set; then removes implausible measures. True when anything was written.
// False at once without a representative beat, a set or a request.
bool WriteRepresentativeBeatAnnotations(const CFiducialPointDetector& detector, const CLeadAnnotationMap& request,
                                        CECGAnnotationSet* set);
// Stores the samples at the annotation's start and end as its second interval; true when either was stored.
bool SetEndpointSampleValues(CECGAnnotation& annotation, const std::vector<std::int16_t>* samples);
// Corrected QT in whole ms (halves away from zero); false unless QT and RR are positive.
bool QTcBazettMs(float qtMs, float rrMs, int& out);
bool QTcFridericiaMs(float qtMs, float rrMs, int& out);
// The representative beat is beat 0: pass 0 gives 0, every later pass ends the passes.
bool GetOutputBeatIndex(int pass, const CFiducialPointDetector& detector, const CLeadID& lead, int& beatIndex);

} // namespace Velt::Fiducials
