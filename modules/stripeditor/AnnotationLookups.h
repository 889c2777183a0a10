#pragma once
// Small lookups over an annotation tree that the editable view and the beat adjustment dialog use to find marks and
// child annotations. Every walk is in pre-order from the first top-level node to the tree's end.

#include "model/ECGAnnotationSet.h"

#include <memory>
#include <vector>

namespace Velt::StripEditor {

// A position in one tree with the flag that tells a walk to pass over the children of the current node.
struct CTreeIterator {
    const CECGAnnotationSet* m_pTree = nullptr;
    CECGAnnotationSet::iterator m_Node;
    bool m_bSkipChildren = false;

    bool AtEnd() const { return !m_pTree || m_Node == m_pTree->end(); }
};

class CAnnotationLookups {
public:
    explicit CAnnotationLookups(const CECGAnnotationSet& tree) : m_Tree(tree) {}

    // The first annotation of the id (custom ids: also the same mode and label) with template number 1 on the lead
    // (custom leads by label ignoring case, others by code); null for none. The iterator ends on it or at the end.
    CECGAnnotation* FindAnnotationByIdAndLead(const CAnnotationID& id, const CLeadID& lead,
                                              CTreeIterator& iterator) const;
    // Stands the iterator on the node that holds that very annotation (identity), at the end for none or null.
    void PositionIteratorAt(const CECGAnnotation* annotation, CTreeIterator& iterator) const;
    // Every annotation below the node that holds that very annotation, in pre-order; empty when there is none.
    const std::vector<CECGAnnotationPtr>& CollectChildAnnotations(const CECGAnnotation* annotation);

    const std::vector<CECGAnnotationPtr>& Children() const { return m_Children; }

private:
    const CECGAnnotationSet& m_Tree;
    std::vector<CECGAnnotationPtr> m_Children;
};

// Whether an id is the one wanted: equal types, and for custom ids also equal modes and labels.
bool MatchesAnnotationId(const CAnnotationID& annotation, const CAnnotationID& wanted);
// Lead codes equal; custom leads (code 38) also with labels equal ignoring case.
bool IsSameLead(const CLeadID& a, const CLeadID& b);

} // namespace Velt::StripEditor
