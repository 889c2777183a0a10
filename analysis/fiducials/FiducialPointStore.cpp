/*
 * Maps point names to leads to one float per beat, and offers two kinds of access: the Get
 * functions create what is absent, while the Find functions and the predicates built on them leave
 * the store unchanged. FindPoints chains the two lookups for the predicates, so an absent name and
 * an absent lead look the same to them. FindMeasurePointSeries goes from an annotation type
 * through FiducialPointName to the prefixed name, and hands out pointers into the store that stay
 * usable only while those entries exist.
 */
#include "analysis/fiducials/FiducialPointStore.h"

#include "model/Rounding.h"

namespace Velt::Fiducials {

using namespace AnnotationSpecification;

const std::array<const char*, 12>& RepresentativeBeatPointNames() {
    using namespace PointName;
    static const std::array<const char*, 12> names{kRbPonset,      kRbPoffset, kRbQonset,   kRbSoffset,
                                                   kRbTonset,      kRbToffset, kRbTtangent, kRbBaseline,
                                                   kRbIsoelectric, kRbRpeak,   kRbTpeak,    kRbZeroCrossing};
    return names;
}

CLeadID GlobalLead() {
    return CLeadID(LeadSpecification::LEAD_NOT_PRESENT, "Global");
}

CLeadID LeadFromCode(int code) {
    return CLeadID(LeadSpecification::LEAD_SPECIFICATION(code), std::string());
}

const std::string& FiducialPointName(unsigned type) {
    using namespace PointName;
    // The index is the numeric annotation type, so entries must not be moved or closed up: type 7
    // gives "Soffset", type 15 gives "Isoelectric", and the empty strings hold the places of types
    // without a name.
    static const std::array<std::string, 16> names{kPonset, kPoffset, kQonset, "",     "", "", "", kSoffset,
                                                   kTonset, kToffset, kRpeak,  kTpeak, "", "", "", kIsoelectric};
    static const std::string none;
    return type < names.size() ? names[type] : none;
}

// The reference survives later insertions, because a std::map does not move its elements; erasing
// this name ends it.
LeadPointSeries& GetPointSeries(FiducialPointStore& store, const std::string& name) {
    return store[name];
}

std::vector<float>& GetLeadPoints(LeadPointSeries& series, const CLeadID& lead) {
    return series[lead];
}

std::vector<float>& GetLeadPoints(LeadPointSeries& series, int code) {
    return series[LeadFromCode(code)];
}

LeadPointSeries* FindPointSeries(FiducialPointStore& store, const std::string& name) {
    const auto found = store.find(name);
    return found == store.end() ? nullptr : &found->second;
}

const LeadPointSeries* FindPointSeries(const FiducialPointStore& store, const std::string& name) {
    const auto found = store.find(name);
    return found == store.end() ? nullptr : &found->second;
}

std::vector<float>* FindLeadPoints(LeadPointSeries& series, const CLeadID& lead) {
    const auto found = series.find(lead);
    return found == series.end() ? nullptr : &found->second;
}

const std::vector<float>* FindLeadPoints(const LeadPointSeries& series, const CLeadID& lead) {
    const auto found = series.find(lead);
    return found == series.end() ? nullptr : &found->second;
}

// Unlike the Get functions, which hand out a vector to overwrite, emplace leaves present data
// alone, so the first insertion for a lead wins.
bool InsertLeadPoints(LeadPointSeries& series, int code, const std::vector<float>& points) {
    return series.emplace(LeadFromCode(code), points).second;
}

bool ErasePointSeries(FiducialPointStore& store, const std::string& name) {
    return store.erase(name) != 0;
}

namespace {

const std::vector<float>* FindPoints(const FiducialPointStore& store, const std::string& name, const CLeadID& lead) {
    const LeadPointSeries* series = FindPointSeries(store, name);
    return series ? FindLeadPoints(*series, lead) : nullptr;
}

} // namespace

bool HasPoints(const FiducialPointStore& store, const std::string& name, const CLeadID& lead) {
    const std::vector<float>* points = FindPoints(store, name, lead);
    return points && !points->empty();
}

bool HasPointAt(const FiducialPointStore& store, const std::string& name, const CLeadID& lead, std::size_t beat) {
    const std::vector<float>* points = FindPoints(store, name, lead);
    // Beats count from 0, so a vector of 3 values has beats 0 to 2 and beat 3 is refused. A slot
    // marked missing still counts here.
    return points && points->size() > beat;
}

bool IsPointValid(const FiducialPointStore& store, const std::string& name, const CLeadID& lead, std::size_t beat) {
    const std::vector<float>* points = FindPoints(store, name, lead);
    // The size test must come before the element is read; the order of the conditions matters.
    return points && points->size() > beat && !IsMissingPoint((*points)[beat]);
}

bool IsMissingPoint(float value) {
    return AreNearlyEqual(value, FIDUCIAL_POINT_MISSING, kMissingTolerance);
}

// Writes to out only on success, and turns an exception from the type lookups into false, so a
// caller needs to test just the result.
bool FindMeasurePointSeries(const FiducialPointStore& store, unsigned type, SMeasurePointSeries& out) {
    try {
        if (GetAnnotationMode(type) == AM_MARKER) {
            const std::string& name = FiducialPointName(type);
            // Without this test the bare prefix "RB_" would be looked up as a name.
            if (name.empty())
                return false;
            const LeadPointSeries* series = FindPointSeries(store, PointName::kRepresentativePrefix + name);
            if (!series)
                return false;
            // A marker has one point, so the null second entry is normal here and callers must go
            // by the mode before using it. Type 0, for example, gives "Ponset" and is looked up as
            // "RB_Ponset".
            out = {series, nullptr};
            return true;
        }
        std::string firstName, secondName;
        if (type == AT_RR) {
            firstName = secondName = PointName::kQRS;
        } else {
            ANNOTATION_TYPE first{}, second{};
            if (!GetIntervalFiducialPoints(type, first, second))
                return false;
            firstName = FiducialPointName(first);
            secondName = FiducialPointName(second);
            if (firstName.empty() || secondName.empty())
                return false;
        }
        const LeadPointSeries* first = FindPointSeries(store, PointName::kRepresentativePrefix + firstName);
        const LeadPointSeries* second = FindPointSeries(store, PointName::kRepresentativePrefix + secondName);
        // An interval with only one known end is of no use, so both entries must exist.
        if (!first || !second)
            return false;
        out = {first, second};
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace Velt::Fiducials
