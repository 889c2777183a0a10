#include "analysis/TemplatesModifier.h"

#include "model/AnnotationTypes.h"

#include <memory>

namespace Velt::Sordel {

CTemplateECG* CTemplatesModifier::GetOrCreateTemplate(int templateNumber, int beatType) {
    if (!m_pTemplates || templateNumber < 0)
        return nullptr;
    CTemplateECGPtr& slot = (*m_pTemplates)[unsigned(templateNumber)];
    if (!slot)
        slot = std::make_shared<CTemplateECG>(templateNumber, beatType);
    return slot.get();
}

void CTemplatesModifier::AddBeat(CTemplateECG* templ, BeatPosition beat) {
    if (!templ)
        return;
    templ->AddBeat(beat);
    RankTemplates();
}

void CTemplatesModifier::AddBeats(const CECGAnnotationSet& set) {
    if (!m_pTemplates)
        return;
    for (auto it = set.begin(); it != set.end(); ++it) {
        const CECGAnnotation& beat = **it;
        if (beat.GetMode() != AnnotationSpecification::AM_BEAT || beat.GetTemplateNumber() < 0)
            continue;
        if (CTemplateECG* templ = GetOrCreateTemplate(beat.GetTemplateNumber(), int(beat.GetType())))
            templ->AddBeat(it);
    }
    RankTemplates();
}

bool CTemplatesModifier::RemoveBeat(BeatPosition beat) {
    if (!m_pTemplates || !beat.node)
        return false;
    const int number = (*beat)->GetTemplateNumber();
    CTemplateECG* templ = m_pTemplates->GetTemplate(number);
    if (!templ)
        return false;
    templ->RemoveBeat(beat);
    const bool remains = templ->m_nBeatCount > 0;
    if (!remains)
        m_pTemplates->erase(unsigned(number));
    RankTemplates();
    return remains;
}

void CTemplatesModifier::DeleteTemplate(int templateNumber) {
    if (!m_pTemplates || templateNumber < 0)
        return;
    m_pTemplates->erase(unsigned(templateNumber));
    RankTemplates();
}

void CTemplatesModifier::RankTemplates() {
    if (!m_pTemplates)
        return;
    for (int type : m_pTemplates->GetTemplateTypes()) {
        int rank = 1;
        for (CTemplateECG* templ : m_pTemplates->GetTemplatesOfGroup(type))
            templ->m_nRank = rank++;
    }
}

} // namespace Velt::Sordel
