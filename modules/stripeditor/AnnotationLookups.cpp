#include "modules/stripeditor/AnnotationLookups.h"

#include <boost/algorithm/string/predicate.hpp>

namespace Velt::StripEditor {

using namespace AnnotationSpecification;

bool MatchesAnnotationId(const CAnnotationID& annotation, const CAnnotationID& wanted) {
    if (annotation.GetType() != wanted.GetType())
        return false;
    if (wanted.GetType() != AT_CUSTOM)
        return true;
    return annotation.GetMode() == wanted.GetMode() && annotation.GetLabel() == wanted.GetLabel();
}

bool IsSameLead(const CLeadID& a, const CLeadID& b) {
    if (a.GetSpec() != b.GetSpec())
        return false;
    if (a.GetSpec() != LeadSpecification::LEAD_CUSTOM)
        return true;
    return boost::algorithm::iequals(a.GetLabel(), b.GetLabel());
}

CECGAnnotation* CAnnotationLookups::FindAnnotationByIdAndLead(const CAnnotationID& id, const CLeadID& lead,
                                                              CTreeIterator& iterator) const {
    iterator.m_pTree = &m_Tree;
    iterator.m_bSkipChildren = false;
    for (iterator.m_Node = m_Tree.begin(); iterator.m_Node != m_Tree.end(); ++iterator.m_Node) {
        const CECGAnnotationPtr& annotation = *iterator.m_Node;
        if (!annotation || !MatchesAnnotationId(annotation->GetAnnotationID(), id))
            continue;
        if (annotation->GetTemplateNumber() == 1 && IsSameLead(annotation->GetLeadID(), lead))
            return annotation.get();
    }
    return nullptr;
}

void CAnnotationLookups::PositionIteratorAt(const CECGAnnotation* annotation, CTreeIterator& iterator) const {
    iterator.m_pTree = &m_Tree;
    iterator.m_bSkipChildren = false;
    iterator.m_Node = m_Tree.end();
    if (!annotation)
        return;
    for (auto it = m_Tree.begin(); it != m_Tree.end(); ++it)
        if (it->get() == annotation) {
            iterator.m_Node = it;
            return;
        }
}

const std::vector<CECGAnnotationPtr>& CAnnotationLookups::CollectChildAnnotations(const CECGAnnotation* annotation) {
    m_Children.clear();
    CTreeIterator at;
    PositionIteratorAt(annotation, at);
    if (at.AtEnd())
        return m_Children;
    const auto after = CECGAnnotationSet::tree_type::next_after_subtree(at.m_Node.node);
    for (auto it = std::next(at.m_Node); it != after; ++it)
        m_Children.push_back(*it);
    return m_Children;
}

} // namespace Velt::StripEditor
