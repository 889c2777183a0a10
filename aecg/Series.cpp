/*
 * Gives the classes of a series, from the series down to single sequences and annotations, their
 * tag names, and instantiates them. The classes form a tree in which a relationship such as
 * CSequenceComponent wraps one act such as CSequence. Series, control variable and annotation lead
 * back to their own class through a list, so nesting ends where that list is empty.
 */
#include "aecg/Series.h"

#include "aecg/TagFieldsImpl.h"

namespace Velt::Aecg {

// ---- Field tables

auto CBoundary::Fields() {
    return std::make_tuple(Child(&CBoundary::m_Code, "code"), Child(&CBoundary::m_Value, "value"));
}

auto CBoundaryComponent::Fields() {
    return std::make_tuple(Child(&CBoundaryComponent::m_Boundary, "boundary"));
}

auto CROI::Fields() {
    return std::make_tuple(Child(&CROI::m_Code, "code"), List(&CROI::m_Component, "component"));
}

auto CROISupport::Fields() {
    return std::make_tuple(Child(&CROISupport::m_SupportingROI, "supportingROI"));
}

// The way back to this class goes through "component". The entry only points at the member, so
// building the tuple does not descend into nested variables.
auto CControlVariable::Fields() {
    using C = CControlVariable;
    return std::make_tuple(Child(&C::m_Code, "code"), Child(&C::m_Value, "value"), List(&C::m_Component, "component"));
}

auto CControlVariableComponent::Fields() {
    return std::make_tuple(Child(&CControlVariableComponent::m_ControlVariable, "controlVariable"));
}

// The list item and the act inside it share one name, so the path from a series to a code is
// "controlVariable[0]/controlVariable/code", and one level deeper
// "controlVariable[0]/controlVariable/component[0]/controlVariable/code".
auto CControlVariableActRelation::Fields() {
    return std::make_tuple(Child(&CControlVariableActRelation::m_ControlVariable, "controlVariable"));
}

auto CSequence::Fields() {
    using C = CSequence;
    return std::make_tuple(Child(&C::m_Code, "code"), Child(&C::m_Value, "value"),
                           List(&C::m_ControlVariable, "controlVariable"));
}

auto CSequenceComponent::Fields() {
    return std::make_tuple(Child(&CSequenceComponent::m_Sequence, "sequence"));
}

// A set has no code or value of its own; those belong to the sequences below "component".
auto CSequenceSet::Fields() {
    return std::make_tuple(List(&CSequenceSet::m_ControlVariable, "controlVariable"),
                           List(&CSequenceSet::m_Component, "component"));
}

auto CSequenceSetComponent::Fields() {
    return std::make_tuple(Child(&CSequenceSetComponent::m_SequenceSet, "sequenceSet"));
}

auto CFdaAnnotation::Fields() {
    using C = CFdaAnnotation;
    return std::make_tuple(Child(&C::m_Code, "code"), Child(&C::m_Text, "text"), Child(&C::m_Value, "value"),
                           Child(&C::m_Support, "support"), List(&C::m_Component, "component"));
}

// Attr binds an XML attribute instead of a child element. CFdaAnnotationComponent, used directly
// below an annotation set, has the same child but no such number.
auto CFdaAnnotationComponentNested::Fields() {
    using C = CFdaAnnotationComponentNested;
    return std::make_tuple(Attr(&C::m_SequenceNumber, "sequenceNumber"), Child(&C::m_Annotation, "annotation"));
}

auto CFdaAnnotationComponent::Fields() {
    return std::make_tuple(Child(&CFdaAnnotationComponent::m_Annotation, "annotation"));
}

// Code and activity time are single, while the other four entries repeat, so a path through one of
// those needs an index.
auto CFdaAnnotationSet::Fields() {
    using C = CFdaAnnotationSet;
    return std::make_tuple(Child(&C::m_Code, "code"), Child(&C::m_ActivityTime, "activityTime"),
                           List(&C::m_MethodCode, "methodCode"), List(&C::m_ControlVariable, "controlVariable"),
                           List(&C::m_Author, "author"), List(&C::m_Component, "component"));
}

auto CSubjectOf::Fields() {
    return std::make_tuple(Child(&CSubjectOf::m_AnnotationSet, "annotationSet"));
}

// Here "component" leads to sequence sets, "subjectOf" to annotation sets and "derivation" to
// further series. One table serves "series" and "derivedSeries", which is why the
// DERIVED_SERIES_RECORDER keys differ from the SERIES_RECORDER ones only by
// "derivation[0]/derivedSeries" in the path.
auto CSeries::Fields() {
    using C = CSeries;
    return std::make_tuple(Child(&C::m_Id, "id"), Child(&C::m_Code, "code"),
                           Child(&C::m_EffectiveTime, "effectiveTime"), Child(&C::m_Author, "author"),
                           Child(&C::m_Support, "support"), List(&C::m_SecondaryPerformer, "secondaryPerformer"),
                           List(&C::m_ControlVariable, "controlVariable"), List(&C::m_Component, "component"),
                           List(&C::m_SubjectOf, "subjectOf"), List(&C::m_Derivation, "derivation"));
}

auto CDerivation::Fields() {
    return std::make_tuple(Child(&CDerivation::m_DerivedSeries, "derivedSeries"));
}

auto CSeriesComponent::Fields() {
    return std::make_tuple(Child(&CSeriesComponent::m_Series, "series"));
}

// As in aecg/Participations.cpp, these lines follow the Fields() bodies because of the deduced
// return types. Classes meant for a CTagList get a list line too: CDerivation has both, while
// CSeries, held by value, has only its element line.
VELT_AECG_DEFINE_ELEMENT(CBoundary)
VELT_AECG_DEFINE_ELEMENT(CBoundaryComponent)
VELT_AECG_DEFINE_ELEMENT(CROI)
VELT_AECG_DEFINE_ELEMENT(CROISupport)
VELT_AECG_DEFINE_ELEMENT(CControlVariable)
VELT_AECG_DEFINE_ELEMENT(CControlVariableComponent)
VELT_AECG_DEFINE_ELEMENT(CControlVariableActRelation)
VELT_AECG_DEFINE_ELEMENT(CSequence)
VELT_AECG_DEFINE_ELEMENT(CSequenceComponent)
VELT_AECG_DEFINE_ELEMENT(CSequenceSet)
VELT_AECG_DEFINE_ELEMENT(CSequenceSetComponent)
VELT_AECG_DEFINE_ELEMENT(CFdaAnnotation)
VELT_AECG_DEFINE_ELEMENT(CFdaAnnotationComponentNested)
VELT_AECG_DEFINE_ELEMENT(CFdaAnnotationComponent)
VELT_AECG_DEFINE_ELEMENT(CFdaAnnotationSet)
VELT_AECG_DEFINE_ELEMENT(CSubjectOf)
VELT_AECG_DEFINE_ELEMENT(CSeries)
VELT_AECG_DEFINE_ELEMENT(CDerivation)
VELT_AECG_DEFINE_ELEMENT(CSeriesComponent)
VELT_AECG_DEFINE_LIST(CBoundaryComponent)
VELT_AECG_DEFINE_LIST(CControlVariableComponent)
VELT_AECG_DEFINE_LIST(CControlVariableActRelation)
VELT_AECG_DEFINE_LIST(CSequenceComponent)
VELT_AECG_DEFINE_LIST(CSequenceSetComponent)
VELT_AECG_DEFINE_LIST(CFdaAnnotationComponentNested)
VELT_AECG_DEFINE_LIST(CFdaAnnotationComponent)
VELT_AECG_DEFINE_LIST(CSubjectOf)
VELT_AECG_DEFINE_LIST(CDerivation)
VELT_AECG_DEFINE_LIST(CSeriesComponent)

} // namespace Velt::Aecg
