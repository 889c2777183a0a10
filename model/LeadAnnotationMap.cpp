#include "model/LeadAnnotationMap.h"

#include "model/ECG.h"

#include <stdexcept>

namespace Velt {

using namespace AnnotationSpecification;

CLeadAnnotationMap::CLeadAnnotationMap(const CECG& ecg) : m_DefaultCount(1) {
    std::set<CLeadID> leads;
    for (const CDataChannelPtr& channel : ecg)
        if (channel)
            leads.insert(channel->GetLeadID());
    leads.insert(CLeadID(LeadSpecification::LEAD_NOT_PRESENT, std::string()));
    DefineAvailableMeasures(leads);
}

void CLeadAnnotationMap::DefineAvailableMeasures(const std::set<CLeadID>& leads) {
    for (unsigned type = 0; type < AT_CUSTOM; ++type) {
        const ANNOTATION_MODE mode = GetAnnotationMode(type);
        bool available = false;
        if (mode == AM_WAVE) {
            ANNOTATION_TYPE first{}, second{};
            // RR and PP run between two points of one type; they are not measured on a representative beat.
            available = GetIntervalFiducialPoints(type, first, second) && first != second;
        } else if (mode == AM_AMPLITUDE) {
            available = true;
        }
        if (available)
            m_Available.emplace(CAnnotationID(ANNOTATION_TYPE(type)), leads);
    }
}

void CLeadAnnotationMap::AddAvailable(const CAnnotationID& id, const std::set<CLeadID>& leads) {
    m_Available[id].insert(leads.begin(), leads.end());
}

void CLeadAnnotationMap::Add(const CLeadAnnotationEntry& entry) {
    const auto measure = m_Available.find(entry.m_ID);
    if (measure == m_Available.end())
        throw std::runtime_error("Unable to add this type of annnotations");
    const CAnnotationID& id = measure->first;
    const auto lead = measure->second.find(entry.m_LeadID);
    if (lead == measure->second.end())
        throw std::runtime_error("Unable to add this lead.");

    const auto requested = m_Requested.find(id);
    if (requested != m_Requested.end()) {
        const auto counted = requested->second.find(*lead);
        if (counted != requested->second.end()) {
            if (!entry.m_bAccumulate)
                throw std::runtime_error("There is more than one entry for " + id.GetLabel() + " on lead " +
                                         lead->GetLabel());
            counted->second += entry.m_nCount;
            return;
        }
    }
    m_Requested[id].emplace(*lead, entry.m_nCount);
}

std::set<CLeadID> CLeadAnnotationMap::GetLeads(const CAnnotationID& id) const {
    const auto measure = m_Available.find(id);
    if (measure == m_Available.end())
        throw std::runtime_error("Unable to get this type of annnotations");
    return measure->second;
}

void CLeadAnnotationMap::Rebuild() {
    ClearRequested();
    for (const auto& [id, leads] : m_Available)
        for (const CLeadID& lead : leads)
            Add(CLeadAnnotationEntry{id, lead, m_DefaultCount, false});
}

void CLeadAnnotationMap::ClearRequested() {
    m_Requested.clear();
    m_bFlag = false;
}

void CLeadAnnotationMap::Clear() {
    m_Requested.clear();
    m_Available.clear();
}

} // namespace Velt
