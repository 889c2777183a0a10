#pragma once
// The measures of every family of one families group, flattened once into plain numbers by lead and measure, so that
// tables, trends, histograms and exports look a value up in two map searches instead of building annotations. The
// program keeps one store per families group of the open recording and shares the list (kFamiliesMeasuresManager).

#include "model/AnnotationID.h"
#include "model/LeadID.h"

#include <map>
#include <vector>

namespace Velt {

class CBeatsFamily;
class CFamiliesGroup;

// The measures of one family: lead -> measure -> value.
using CSingleFamilyMeasures = std::map<CLeadID, std::map<CAnnotationID, double>>;

class CFamilyMeasuresManager {
public:
    // Binds the store to the group (which stays the recording's) and loads one table per family in the group's
    // order; a null group leaves the store empty and unbound.
    void SetFamiliesGroup(const CFamiliesGroup* group);
    // Reloads the table of the family at the position; "UpdateSingleFamilyMeasures - index out of boundary!".
    void UpdateSingleFamilyMeasures(unsigned index);
    // "IsMeasureAvailable - index out of boundary!" for an index outside the store.
    bool IsMeasureAvailable(int index, CLeadID lead, CAnnotationID measure) const;
    // The stored value; a pair that is not stored is added with 0.0 and reads 0.0 ("GetMeasure - index out of
    // boundary!" for an index outside the store).
    double GetMeasure(int index, CLeadID lead, CAnnotationID measure);

    std::vector<CSingleFamilyMeasures>& Tables() { return m_Tables; }
    const std::vector<CSingleFamilyMeasures>& Tables() const { return m_Tables; }
    const CFamiliesGroup* GetFamiliesGroup() const { return m_pGroup; }

private:
    static void LoadTable(const CBeatsFamily& family, CSingleFamilyMeasures& table);

    std::vector<CSingleFamilyMeasures> m_Tables;
    const CFamiliesGroup* m_pGroup = nullptr;
};

} // namespace Velt
