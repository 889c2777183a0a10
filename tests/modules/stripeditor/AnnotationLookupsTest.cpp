// The editor's lookups over an annotation tree: by id and lead, the node of one annotation object, and the
// annotations below a node.

#include "modules/stripeditor/AnnotationLookups.h"

#include <gtest/gtest.h>

using namespace Velt;
using namespace Velt::AnnotationSpecification;
using namespace Velt::StripEditor;

namespace {

// Without a parent the annotation goes to the top level, otherwise below the parent. The template
// number defaults to 1; the lookup test uses 2 for an annotation that has to be passed over.
CECGAnnotationPtr Add(CECGAnnotationSet& set, const CAnnotationID& id, const CLeadID& lead, double start,
                      int templateNumber = 1, const CECGAnnotationPtr& parent = nullptr) {
    CECGAnnotationPtr a = parent ? set.AddAnnotationUnder(id, parent) : set.AddAnnotation(id);
    a->SetLeadID(lead);
    a->SetStart(start);
    a->SetTemplateNumber(templateNumber);
    return a;
}

const CLeadID kLeadII(LeadSpecification::LEAD_II, "");

} // namespace

TEST(AnnotationLookups, FindsByIdAndLead) {
    CECGAnnotationSet set;
    // Has the same name and lead as the wanted one and stands before it, so a lookup that ignored
    // the AM_ type would return this one.
    Add(set, CAnnotationID(AM_MARKER, "Onset"), kLeadII, 10);
    const auto wanted = Add(set, CAnnotationID(AM_NUMERIC, "Onset"), kLeadII, 20);
    Add(set, CAnnotationID(AT_QON), kLeadII, 30, 2); // another template: passed over
    const auto qon = Add(set, CAnnotationID(AT_QON), kLeadII, 40);
    const auto custom = Add(set, CAnnotationID(AT_TOFF), CLeadID("abc"), 50);
    const CAnnotationLookups lookups(set);
    CTreeIterator it;
    EXPECT_EQ(lookups.FindAnnotationByIdAndLead(CAnnotationID(AM_NUMERIC, "Onset"), kLeadII, it), wanted.get());
    EXPECT_EQ(it.m_Node->get(), wanted.get());
    // The name inside an annotation id is compared with its case: "onset" does not find "Onset".
    // Lead names are not, as "ABC" finds "abc" below.
    EXPECT_EQ(lookups.FindAnnotationByIdAndLead(CAnnotationID(AM_NUMERIC, "onset"), kLeadII, it), nullptr);
    // A failed lookup moves the iterator to the end, so it does not stay on the earlier find.
    EXPECT_TRUE(it.AtEnd());
    EXPECT_EQ(lookups.FindAnnotationByIdAndLead(CAnnotationID(AT_QON), kLeadII, it), qon.get());
    EXPECT_EQ(lookups.FindAnnotationByIdAndLead(CAnnotationID(AT_QON), CLeadID(LeadSpecification::LEAD_I, ""), it),
              nullptr);
    EXPECT_EQ(lookups.FindAnnotationByIdAndLead(CAnnotationID(AT_TOFF), CLeadID("ABC"), it), custom.get());
    EXPECT_EQ(lookups.FindAnnotationByIdAndLead(CAnnotationID(AT_TOFF), CLeadID("ABD"), it), nullptr);
}

TEST(AnnotationLookups, PositionsByIdentityAndCollectsChildren) {
    CECGAnnotationSet set;
    const auto first = Add(set, CAnnotationID(AT_BEAT_NORMAL), kLeadII, 100);
    const auto beat = Add(set, CAnnotationID(AT_BEAT_NORMAL), kLeadII, 300);
    const auto p = Add(set, CAnnotationID(AT_PON), kLeadII, 260, 1, beat);
    const auto q = Add(set, CAnnotationID(AT_QON), kLeadII, 290, 1, beat);
    // A grandchild of the beat, placed below q to show that collecting goes deeper than one level.
    const auto inner = Add(set, CAnnotationID(AT_RR_VALUE), kLeadII, 290, 1, q);
    const auto t = Add(set, CAnnotationID(AT_TOFF), kLeadII, 400, 1, beat);
    Add(set, CAnnotationID(AT_BEAT_NORMAL), kLeadII, 500);

    CAnnotationLookups lookups(set);
    CTreeIterator it;
    lookups.PositionIteratorAt(q.get(), it);
    ASSERT_FALSE(it.AtEnd());
    EXPECT_EQ(it.m_Node->get(), q.get());
    // With the flag off, a walk that goes on from this node still enters its children.
    EXPECT_FALSE(it.m_bSkipChildren);
    // Equal in content but another object. Nodes are found by address, so the copy counts as not
    // in the tree, just like a null pointer.
    const CECGAnnotation copy(*q);
    lookups.PositionIteratorAt(&copy, it);
    EXPECT_TRUE(it.AtEnd());
    lookups.PositionIteratorAt(nullptr, it);
    EXPECT_TRUE(it.AtEnd());

    // The order is depth first, parent before child: inner comes right after q and before t. The
    // later beat at 500 is a sibling and stays out.
    EXPECT_EQ(lookups.CollectChildAnnotations(beat.get()), (std::vector<CECGAnnotationPtr>{p, q, inner, t}));
    EXPECT_TRUE(lookups.CollectChildAnnotations(first.get()).empty());
    EXPECT_TRUE(lookups.CollectChildAnnotations(&copy).empty());
}
