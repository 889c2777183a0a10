#pragma once
// Which interval, duration and amplitude measures can be computed on which leads of an ECG, and which of them are
// wanted, with how many annotations per measure and lead.

#include "model/AnnotationID.h"
#include "model/LeadID.h"

#include <cstdint>
#include <map>
#include <set>

namespace Velt {

class CECG;

struct CLeadAnnotationEntry {
    CAnnotationID m_ID;
    CLeadID m_LeadID;
    std::int32_t m_nCount = 0;
    bool m_bAccumulate = false;
};

class CLeadAnnotationMap {
public:
    using LeadCounts = std::map<CLeadID, std::int32_t>;
    using RequestedTable = std::map<CAnnotationID, LeadCounts>;
    using AvailableTable = std::map<CAnnotationID, std::set<CLeadID>>;

    CLeadAnnotationMap() = default;
    // Every lead of the ECG, plus the absent lead that whole-beat measures are kept under, is made available;
    // nothing is requested yet.
    explicit CLeadAnnotationMap(const CECG& ecg);

    void DefineAvailableMeasures(const std::set<CLeadID>& leads);
    // Makes a measure (or a fiducial point) available on the leads, in addition to those it has.
    void AddAvailable(const CAnnotationID& id, const std::set<CLeadID>& leads);
    void ClearAvailable() { m_Available.clear(); }
    // The count Rebuild requests of every available pair.
    void SetDefaultCount(std::int32_t count) { m_DefaultCount = count; }
    // Requests a measure on a lead; std::runtime_error when the measure or the lead is not available, or when the pair
    // is already requested and the entry does not accumulate. A refusal leaves the map unchanged.
    void Add(const CLeadAnnotationEntry& entry);
    // Requests every available measure on every lead with the default count.
    void Rebuild();
    void ClearRequested();
    void Clear();

    bool IsEmpty() const { return m_Requested.empty(); }
    // The requested leads of a measure with their counts; null when the measure is not requested.
    const LeadCounts* FindLeads(const CAnnotationID& id) const {
        const auto found = m_Requested.find(id);
        return found == m_Requested.end() ? nullptr : &found->second;
    }
    bool HasType(const CAnnotationID& id) const { return m_Available.count(id) != 0; }
    // The leads a measure is available on; std::runtime_error when the measure is not available.
    std::set<CLeadID> GetLeads(const CAnnotationID& id) const;
    bool HasEntry(const CAnnotationID& id, const CLeadID& lead) const {
        const auto found = m_Available.find(id);
        return found != m_Available.end() && found->second.count(lead) != 0;
    }

    const RequestedTable& GetRequested() const { return m_Requested; }
    const AvailableTable& GetAvailable() const { return m_Available; }
    std::int32_t GetDefaultCount() const { return m_DefaultCount; }
    bool GetFlag() const { return m_bFlag; }

private:
    RequestedTable m_Requested;
    AvailableTable m_Available;
    std::int32_t m_DefaultCount = 0;
    bool m_bFlag = false;
};

} // namespace Velt
