#include "model/TemplateECG.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

namespace Velt {

CTemplateECG::CTemplateECG(int templateNumber, int beatType)
    : m_nTemplateNumber(templateNumber), m_nBeatType(beatType) {}

CTemplateECG::BeatPosition CTemplateECG::GetAnnotation(unsigned index) const {
    if (index >= unsigned(m_nBeatCount) || index >= m_vBeats.size())
        throw std::runtime_error("CTemplateECG::GetAnnotation index out of boundary");
    return m_vBeats[index];
}

unsigned CTemplateECG::AddBeat(BeatPosition beat) {
    if (int((*beat)->GetType()) != m_nBeatType)
        throw std::runtime_error("Beat type do not match template type");
    const double start = (*beat)->GetStart();
    if (std::isnan(start))
        throw std::runtime_error("Beat annotation has an invalid start sample");
    if (m_vBeats.empty() || start >= (*m_vBeats.back())->GetStart()) {
        if (!m_vBeats.empty() && m_vBeats.back() == beat)
            return unsigned(m_vBeats.size() - 1);
        m_vBeats.push_back(beat);
        ++m_nBeatCount;
        return unsigned(m_vBeats.size() - 1);
    }
    auto it = std::find_if(m_vBeats.begin(), m_vBeats.end(),
                           [start](const BeatPosition& b) { return (*b)->GetStart() >= start; });
    if (it != m_vBeats.end() && *it == beat)
        return unsigned(std::distance(m_vBeats.begin(), it));
    it = m_vBeats.insert(it, beat);
    ++m_nBeatCount;
    return unsigned(std::distance(m_vBeats.begin(), it));
}

int CTemplateECG::RemoveBeat(BeatPosition beat) {
    const auto it = std::find(m_vBeats.begin(), m_vBeats.end(), beat);
    if (it == m_vBeats.end())
        return -1;
    const int index = int(std::distance(m_vBeats.begin(), it));
    m_vBeats.erase(it);
    --m_nBeatCount;
    return index;
}

CTemplateECG* CTemplatesContainer::GetTemplateByPos(unsigned position) const {
    if (position >= size())
        throw std::runtime_error("CTemplatesContainer::GetTemplateByPos - Pos out of boundary");
    return std::next(begin(), position)->second.get();
}

CTemplateECG* CTemplatesContainer::GetTemplate(int templateNumber) const {
    const auto it = find(unsigned(templateNumber));
    return it == end() ? nullptr : it->second.get();
}

std::vector<CTemplateECG*> CTemplatesContainer::GetTemplatesOfGroup(int beatType) const {
    std::vector<CTemplateECG*> result;
    for (const auto& [number, tmpl] : *this) {
        if (tmpl->m_nBeatType != beatType)
            continue;
        CTemplateECG* added = tmpl.get();
        auto pos = std::find_if(result.begin(), result.end(),
                                [added](const CTemplateECG* t) { return t->m_nBeatCount <= added->m_nBeatCount; });
        result.insert(pos, added);
    }
    return result;
}

std::vector<int> CTemplatesContainer::GetTemplateTypes() const {
    std::vector<int> types;
    for (const auto& [number, tmpl] : *this)
        if (std::find(types.begin(), types.end(), tmpl->m_nBeatType) == types.end())
            types.push_back(tmpl->m_nBeatType);
    return types;
}

} // namespace Velt
