#pragma once
// The store every fiducial-point measurement writes into and reads back from: point name to lead to one float per
// beat. Names without the "RB_" prefix hold positions in the analysed ECG (one element per beat), names with it the
// points of the representative beat (element 0). A slot holding FIDUCIAL_POINT_MISSING has no point; lead code -9
// ("Lead not present", labelled "Global") holds the points of the global signal.

#include "model/AnnotationTypes.h"
#include "model/LeadID.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace Velt::Fiducials {

// Leads in the order of their signed code (so -9 comes first); two custom leads by label ignoring case.
using LeadPointSeries = std::map<CLeadID, std::vector<float>>;
// Names in byte-wise order.
using FiducialPointStore = std::map<std::string, LeadPointSeries>;

// The marker of a slot without a point, and the tolerance within which a value counts as that marker.
inline constexpr float FIDUCIAL_POINT_MISSING = -2147483648.0f;
inline constexpr float kMissingTolerance = -178956976.0f;

// Per-beat point names; the representative beat's entries carry the prefix kRepresentativePrefix.
namespace PointName {
inline constexpr const char* kPonset = "Ponset";
inline constexpr const char* kPoffset = "Poffset";
inline constexpr const char* kQonset = "Qonset";
inline constexpr const char* kSoffset = "Soffset";
inline constexpr const char* kTonset = "Tonset";
inline constexpr const char* kToffset = "Toffset";
inline constexpr const char* kTpeak = "Tpeak";
// The slope extreme of the T wave on the far side of the T peak.
inline constexpr const char* kTtangent = "Ttangent";
// The isoelectric level in sample counts, not a position.
inline constexpr const char* kBaseline = "Baseline";
// Where the isoelectric level was taken: the reference of every amplitude.
inline constexpr const char* kIsoelectric = "Isoelectric";
inline constexpr const char* kRpeak = "Rpeak";
// The number of slope phases of the T wave: a count, not a position.
inline constexpr const char* kZeroCrossing = "ZeroCrossing";
// Bookkeeping of the analysed ECG (no representative form): the beat positions and the beat states (0 usable).
inline constexpr const char* kQRS = "QRS";
inline constexpr const char* kState = "State";

inline constexpr const char* kRepresentativePrefix = "RB_";
inline constexpr const char* kRbPonset = "RB_Ponset";
inline constexpr const char* kRbPoffset = "RB_Poffset";
inline constexpr const char* kRbQonset = "RB_Qonset";
inline constexpr const char* kRbSoffset = "RB_Soffset";
inline constexpr const char* kRbTonset = "RB_Tonset";
inline constexpr const char* kRbToffset = "RB_Toffset";
inline constexpr const char* kRbTpeak = "RB_Tpeak";
inline constexpr const char* kRbTtangent = "RB_Ttangent";
inline constexpr const char* kRbBaseline = "RB_Baseline";
inline constexpr const char* kRbIsoelectric = "RB_Isoelectric";
inline constexpr const char* kRbRpeak = "RB_Rpeak";
inline constexpr const char* kRbZeroCrossing = "RB_ZeroCrossing";
} // namespace PointName

// The twelve representative-beat entries a measurement run writes.
const std::array<const char*, 12>& RepresentativeBeatPointNames();

// The global lead: code -9 labelled "Global" (equal to code -9 without a label).
CLeadID GlobalLead();
// A lead from a bare code, without a label.
CLeadID LeadFromCode(int code);

// The per-beat point name of a fiducial-point annotation type 0 to 15; "" for the types without a point of their own
// and for every other type.
const std::string& FiducialPointName(unsigned type);

// The entry of a name, inserted empty when absent.
LeadPointSeries& GetPointSeries(FiducialPointStore& store, const std::string& name);
// The vector of a lead, inserted empty when absent.
std::vector<float>& GetLeadPoints(LeadPointSeries& series, const CLeadID& lead);
std::vector<float>& GetLeadPoints(LeadPointSeries& series, int code);
// Never insert; null when absent.
LeadPointSeries* FindPointSeries(FiducialPointStore& store, const std::string& name);
const LeadPointSeries* FindPointSeries(const FiducialPointStore& store, const std::string& name);
std::vector<float>* FindLeadPoints(LeadPointSeries& series, const CLeadID& lead);
const std::vector<float>* FindLeadPoints(const LeadPointSeries& series, const CLeadID& lead);
// Adds a copy under (code, no label) when the lead is absent; an existing vector stays. True when it was added.
bool InsertLeadPoints(LeadPointSeries& series, int code, const std::vector<float>& points);
// True when an entry was removed.
bool ErasePointSeries(FiducialPointStore& store, const std::string& name);

// The three predicates never insert: the name and lead exist and the vector is not empty; and it holds the beat;
// and the beat's value is not missing.
bool HasPoints(const FiducialPointStore& store, const std::string& name, const CLeadID& lead);
bool HasPointAt(const FiducialPointStore& store, const std::string& name, const CLeadID& lead, std::size_t beat);
bool IsPointValid(const FiducialPointStore& store, const std::string& name, const CLeadID& lead, std::size_t beat);
// Within kMissingTolerance of FIDUCIAL_POINT_MISSING (single precision); NaN is not missing.
bool IsMissingPoint(float value);

// The store entries that hold the point of a fiducial-point type (second null), or the two points that delimit an
// interval or amplitude type, both with the representative beat's names. RR (type 19) would run between beat
// positions, which a representative beat does not have ("RB_QRS"), so it is never found.
struct SMeasurePointSeries {
    const LeadPointSeries* first = nullptr;
    const LeadPointSeries* second = nullptr;
};
bool FindMeasurePointSeries(const FiducialPointStore& store, unsigned type, SMeasurePointSeries& out);

} // namespace Velt::Fiducials
