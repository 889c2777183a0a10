#include "modules/beatbybeat/FamilyReview.h"

#include "analysis/beattobeat/BeatFamilyAnalyzer.h"
#include "model/AnnotationTypes.h"
#include "model/BeatsFamily.h"
#include "model/FamiliesGroup.h"
#include "model/Holter.h"
#include "model/HolterECG.h"

namespace Velt::BeatByBeat {

using namespace Velt::AnnotationSpecification;

std::vector<CLeadID> ReviewLeads(CHolter& recording, int channelMask) {
    std::vector<CLeadID> leads;
    try {
        const CHolterECGPtr chunk = recording.GetChunck(0, 10);
        if (!chunk)
            return leads;
        for (std::size_t i = 0; i < chunk->size() && i < 12; ++i)
            if (channelMask & (1 << i))
                leads.push_back((*chunk)[i]->GetLeadID());
        if (chunk->size() >= 2)
            leads.emplace_back(LeadSpecification::LEAD_VECTOR_MAGNITUDE, "VM");
    } catch (const std::exception&) {
        leads.clear();
    }
    return leads;
}

std::vector<std::string> ReviewPeriods(const CHolter& recording, const Sordel::CQTAnalysisOptions& options) {
    std::vector<std::string> periods;
    if (!options.Period1.IsValid() && !options.Period2.IsValid() && !options.Period3.IsValid())
        return periods;
    for (const auto& group : recording.GetFamiliesGroups())
        periods.push_back(group->GetName());
    return periods;
}

std::map<int, bool> UnmeasuredCriteria() {
    std::map<int, bool> criteria;
    for (ANNOTATION_TYPE measure : BeatToBeat::GetIntervalMeasureTypes()) {
        ANNOTATION_TYPE first{}, second{};
        if (GetIntervalFiducialPoints(measure, first, second)) {
            criteria[int(first)] = true;
            criteria[int(second)] = true;
        }
    }
    criteria[int(AT_ISO)] = true;
    return criteria;
}

std::vector<CBeatsFamily*> UnmeasuredFamilies(const CFamiliesGroup& group, const CLeadID& lead,
                                              const std::map<int, bool>& criteria) {
    std::vector<CBeatsFamily*> families;
    for (unsigned p = 0; p < group.GetFamilyCount(); ++p) {
        CBeatsFamily* family = group.GetFamilyByPos(p);
        if (!family)
            continue;
        CECGAnnotationSet points;
        family->AddMeasuresToAnnotationSet(&points, true, false, false, lead);
        for (const auto& [type, ticked] : criteria)
            if (ticked && points.GetAnnotationsOfType(ANNOTATION_TYPE(type)).empty()) {
                families.push_back(family);
                break;
            }
    }
    return families;
}

std::vector<CBeatsFamily*> AllFamilies(const CFamiliesGroup& group) {
    std::vector<CBeatsFamily*> families;
    for (unsigned p = 0; p < group.GetFamilyCount(); ++p)
        families.push_back(group.GetFamilyByPos(p));
    return families;
}

} // namespace Velt::BeatByBeat
