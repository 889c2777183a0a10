#pragma once
// A beat family: the beats of one bin of a families group, its stored representative beat and the per-lead measure
// table of that beat (fiducial-point positions, measured values, custom measures).

#include "model/AnnotationID.h"
#include "model/ECGAnnotationSet.h"
#include "model/FamilyGroupProperties.h"
#include "model/LeadID.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Velt {

class CMedianECG;

// A beat is known to its family by its node in the recording's annotation tree.
using CBeatPosition = CECGAnnotationSet::iterator;

// The value a beat is binned by for the family type: its start for time families, its RR value in ms for RR
// families; NaN when the position holds no beat or the beat has no such value.
double GetBeatValueForFamilyType(ECG_FAMILY_TYPE type, const CBeatPosition& beat);

class CFamilyMeasures {
public:
    using ValuesByType = std::map<int, std::int16_t>;
    using CustomValues = std::map<std::uint8_t, float>;

    // Stores one measure by the mode of its identifier. A value that cannot be held (NaN, or beyond 16 bits for the
    // integer tables) raises boost's numeric conversion error and leaves the table as it was.
    void Set(const CLeadID& lead, const CAnnotationID& id, float value, const CFamilyGroupProperties* properties);

    std::map<CLeadID, ValuesByType> m_FiducialPoints;
    std::map<CLeadID, ValuesByType> m_MeasuredValues;
    std::map<CLeadID, CustomValues> m_CustomMeasures;
};

class CBeatsFamily {
public:
    CBeatsFamily(double key, const CFamilyGroupProperties* properties);
    CBeatsFamily(const CBeatsFamily& other);
    CBeatsFamily& operator=(const CBeatsFamily& other);
    ~CBeatsFamily();

    void Clear();

    double GetKey() const { return m_fKey; }
    double GetBinStart() const { return m_fKey; }
    double GetBinEnd() const;
    int GetBeatCount() const { return int(m_vBeats.size()); }
    CBeatPosition GetAnnotation(unsigned index) const;
    const std::vector<CBeatPosition>& GetBeats() const { return m_vBeats; }
    const CFamilyGroupProperties* GetProperties() const { return m_pProperties; }

    // Adds a beat of this family's bin, keeping the beats in order of their starts; std::runtime_error for anything
    // that is not a beat of the bin.
    void AddBeat(const CBeatPosition& beat);
    void RemoveBeat(const CBeatPosition& beat);

    void SetMedianECG(const CMedianECG& median);
    void SetMedianECG(const CMedianECG* median);
    void ReleaseMedianECG();
    const CMedianECG* GetStoredMedianECG() const { return m_pMedianECG.get(); }
    // The representative beat: the stored one, or for a beat-to-beat family the beat cut from the recording with a
    // vector-magnitude lead added. False when there is none.
    bool GetMedianECG(CMedianECG& out) const;

    void AddMeasuresToAnnotationSet(CECGAnnotationSet* set, bool fiducialPoints, bool measuredValues,
                                    bool customMeasures, const CLeadID& lead) const;
    void DeleteMeasures(bool fiducialPoints, bool measuredValues, bool customMeasures, const CLeadID& lead);
    void CopyMeasures(const CBeatsFamily& other);

    void StoreMeasure(const CECGAnnotation* annotation, bool recompute);
    void SetMeasures(const CECGAnnotationSet* set);
    // Derives the measured values (intervals, amplitudes, RR, corrected QT) from the fiducial points placed on the
    // representative beat. When the computation fails the former measured values are kept and the error propagates.
    void ComputeMeasures();
    // The names the beat-to-beat module knows these by.
    void SetMeasure(const CECGAnnotation* annotation, bool recompute) { StoreMeasure(annotation, recompute); }
    void RecomputeDerivedMeasures() { ComputeMeasures(); }

    CFamilyMeasures& GetMeasures() { return m_Measures; }
    const CFamilyMeasures& GetMeasures() const { return m_Measures; }
    std::uint32_t GetSavedBeatCount() const { return m_nSavedBeatCount; }
    void SetSavedBeatCount(std::uint32_t count) { m_nSavedBeatCount = count & 0xFFFFu; }

private:
    double GetFirstBeatRR() const;

    std::unique_ptr<CMedianECG> m_pMedianECG;
    const CFamilyGroupProperties* m_pProperties = nullptr;
    double m_fKey = 0;
    std::vector<CBeatPosition> m_vBeats;
    CFamilyMeasures m_Measures;
    std::uint32_t m_nSavedBeatCount = 0;
};

using CBeatsFamilyPtr = std::shared_ptr<CBeatsFamily>;

} // namespace Velt
