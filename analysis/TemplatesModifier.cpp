/*
 * Moves single beats into and out of templates held in a container that the caller owns, keyed by
 * template id. A beat's path runs from the template number in its annotation through lookup or
 * creation to the template's own beat list. Ranks are derived from the beat counts and go stale as
 * soon as a count changes, so code that calls InsertBeat directly must call RenumberTemplates
 * afterwards.
 */
#include "analysis/TemplatesModifier.h"

#include "model/AnnotationTypes.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace Velt::Sordel {

namespace AS = AnnotationSpecification;

CTemplatesModifier::CTemplatesModifier(CTemplatesContainer* pTemplatesContainer) : m_pTemplates(pTemplatesContainer) {
    if (!m_pTemplates)
        throw std::runtime_error("CTemplatesModifier: Invalid pTemplatesContainer pointer");
}

// The type matters just for a new template; an existing one keeps its own even when the beat asks
// for another.
CTemplateECG* CTemplatesModifier::GetOrCreateTemplate(int templateId, int type) {
    if (CTemplateECG* existing = m_pTemplates->GetTemplate(templateId))
        return existing;
    auto created = std::make_shared<CTemplateECG>(templateId, type);
    (*m_pTemplates)[unsigned(templateId)] = created;
    RenumberTemplates();
    return created.get();
}

int CTemplatesModifier::InsertBeat(BeatPosition beat) {
    if (!beat.node)
        return 0;
    const CECGAnnotation& annotation = **beat;
    if (annotation.GetMode() != AS::AM_BEAT || annotation.GetTemplateNumber() == -1)
        return 0;
    CTemplateECG* templ = GetOrCreateTemplate(annotation.GetTemplateNumber(), int(annotation.GetType()));
    return int(templ->AddBeat(beat));
}

int CTemplatesModifier::AddBeat(BeatPosition beat) {
    const int index = InsertBeat(beat);
    RenumberTemplates();
    return index;
}

void CTemplatesModifier::AddBeats(const CECGAnnotationSet* set) {
    if (!set)
        return;
    // Only beats are met: their packed values may stay so.
    const CECGAnnotationSet::CPackedBeatValuesReader packed(*set);
    for (auto it = set->begin(); it != set->end(); ++it)
        InsertBeat(it);
    RenumberTemplates();
}

int CTemplatesModifier::RemoveBeat(BeatPosition beat) {
    if (!beat.node)
        return 0;
    const CECGAnnotation& annotation = **beat;
    if (!annotation.HasTemplate())
        return 0;
    const int templateId = annotation.GetTemplateNumber();
    CTemplateECG* templ = m_pTemplates->GetTemplate(templateId);
    if (!templ)
        return 0;
    // The template reports a beat it does not hold as -1; here that is "nothing removed", as for a beat without one.
    const int index = std::max(templ->RemoveBeat(beat), 0);
    // The erase comes before the ranking, which would otherwise still count the empty template.
    if (templ->m_nBeatCount == 0)
        m_pTemplates->erase(unsigned(templateId));
    RenumberTemplates();
    return index;
}

void CTemplatesModifier::DeleteTemplate(int templateId) {
    if (m_pTemplates->erase(unsigned(templateId)) == 0)
        return;
    RenumberTemplates();
}

// Writes m_nRank alone. The ids that beats refer to stay as they are, so no annotation has to
// follow a new ranking.
void CTemplatesModifier::RenumberTemplates() {
    for (int type : m_pTemplates->GetTemplateTypes()) {
        int number = 1;
        for (CTemplateECG* templ : m_pTemplates->GetTemplatesOfGroup(type))
            templ->m_nRank = number++;
    }
}

} // namespace Velt::Sordel
