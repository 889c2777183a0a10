#include "model/FamilyMeasuresManager.h"

#include "model/ECGAnnotationSet.h"
#include "model/FamiliesGroup.h"

#include <stdexcept>

namespace Velt {

namespace {

void CheckIndex(int index, std::size_t count, const char* operation) {
    if (index < 0 || static_cast<std::size_t>(index) >= count)
        throw std::runtime_error(std::string(operation) + " - index out of boundary!");
}

} // namespace

void CFamilyMeasuresManager::LoadTable(const CBeatsFamily& family, CSingleFamilyMeasures& table) {
    table.clear();
    CECGAnnotationSet measures(nullptr, 1, true);
    // The lead with code 0 and no label stands for every lead.
    family.AddMeasuresToAnnotationSet(&measures, false, true, true,
                                      CLeadID(LeadSpecification::LEAD_UNKNOWN, std::string()));
    for (auto it = measures.begin(); it != measures.end(); ++it) {
        const CECGAnnotation& annotation = **it;
        if (annotation.GetMode() == AnnotationSpecification::AM_NUMERIC)
            table[annotation.GetLeadID()][annotation.GetAnnotationID()] = annotation.GetValue().GetNumber();
    }
}

void CFamilyMeasuresManager::SetFamiliesGroup(const CFamiliesGroup* group) {
    m_pGroup = group;
    m_Tables.clear();
    if (!group)
        return;
    for (const auto& [key, family] : group->GetFamilies()) {
        CSingleFamilyMeasures table;
        LoadTable(*family, table);
        m_Tables.push_back(std::move(table));
    }
}

void CFamilyMeasuresManager::UpdateSingleFamilyMeasures(unsigned index) {
    CheckIndex(static_cast<int>(index), m_Tables.size(), "UpdateSingleFamilyMeasures");
    const CBeatsFamily* family = m_pGroup->GetFamilyByPos(index);
    LoadTable(*family, m_Tables[index]);
}

bool CFamilyMeasuresManager::IsMeasureAvailable(int index, CLeadID lead, CAnnotationID measure) const {
    CheckIndex(index, m_Tables.size(), "IsMeasureAvailable");
    const CSingleFamilyMeasures& table = m_Tables[static_cast<std::size_t>(index)];
    const auto measures = table.find(lead);
    return measures != table.end() && measures->second.count(measure) != 0;
}

double CFamilyMeasuresManager::GetMeasure(int index, CLeadID lead, CAnnotationID measure) {
    CheckIndex(index, m_Tables.size(), "GetMeasure");
    return m_Tables[static_cast<std::size_t>(index)][lead][measure];
}

} // namespace Velt
