/*
 * Binds the acts and act relationships of the study context to the XML names of their members,
 * then instantiates the element code for these classes. Each Fields() returns a tuple that pairs
 * member pointers with names, Child for a single nested element and List for a repeated one. Read
 * together, the tables give the path timepointEvent, componentOf, subjectAssignment, componentOf,
 * clinicalTrial, componentOf, clinicalTrialProtocol. The tables stand before the macros because a
 * function with a deduced return type cannot be used until its body has been seen.
 */
#include "aecg/ClinicalTrialActs.h"

#include "aecg/TagFieldsImpl.h"

namespace Velt::Aecg {

// ---- Field tables

auto CTreatmentGroupAssignment::Fields() {
    return std::make_tuple(Child(&CTreatmentGroupAssignment::m_Code, "code"));
}

auto CClinicalTrialProtocol::Fields() {
    return std::make_tuple(Child(&CClinicalTrialProtocol::m_Id, "id"),
                           Child(&CClinicalTrialProtocol::m_Title, "title"));
}

auto CClinicalTrialProtocolComponentOf::Fields() {
    return std::make_tuple(Child(&CClinicalTrialProtocolComponentOf::m_ClinicalTrialProtocol, "clinicalTrialProtocol"));
}

// The order of the entries is the order of the child elements, so moving one changes the XML.
// Location and responsible party are lists and may repeat; the other five are single members.
auto CClinicalTrial::Fields() {
    using C = CClinicalTrial;
    return std::make_tuple(Child(&C::m_Id, "id"), Child(&C::m_Title, "title"),
                           Child(&C::m_ActivityTime, "activityTime"), Child(&C::m_ComponentOf, "componentOf"),
                           Child(&C::m_Author, "author"), List(&C::m_Location, "location"),
                           List(&C::m_ResponsibleParty, "responsibleParty"));
}

auto CClinicalTrialComponentOf::Fields() {
    return std::make_tuple(Child(&CClinicalTrialComponentOf::m_ClinicalTrial, "clinicalTrial"));
}

auto CTreatmentGroupAssignmentDefinition::Fields() {
    return std::make_tuple(
        Child(&CTreatmentGroupAssignmentDefinition::m_TreatmentGroupAssignment, "treatmentGroupAssignment"));
}

// The name componentOf leads to the clinical trial here, to the protocol in CClinicalTrial and to
// the subject assignment in CTimepointEvent. It has a meaning only within its parent, so the
// member's type decides what may stand below it.
auto CSubjectAssignment::Fields() {
    using C = CSubjectAssignment;
    return std::make_tuple(Child(&C::m_Subject, "subject"), Child(&C::m_Definition, "definition"),
                           Child(&C::m_ComponentOf, "componentOf"));
}

auto CSubjectAssignmentComponentOf::Fields() {
    return std::make_tuple(Child(&CSubjectAssignmentComponentOf::m_SubjectAssignment, "subjectAssignment"));
}

// The reason codes are a list of CCode, whose list code is instantiated in aecg/DataTypes.cpp, so
// it has no line among the list macros below.
auto CTimepointEvent::Fields() {
    using C = CTimepointEvent;
    return std::make_tuple(Child(&C::m_Code, "code"), Child(&C::m_EffectiveTime, "effectiveTime"),
                           List(&C::m_ReasonCode, "reasonCode"), Child(&C::m_Performer, "performer"),
                           Child(&C::m_ComponentOf, "componentOf"));
}

auto CTimepointEventComponentOf::Fields() {
    return std::make_tuple(Child(&CTimepointEventComponentOf::m_TimepointEvent, "timepointEvent"));
}

auto CReferenceEvent::Fields() {
    return std::make_tuple(Child(&CReferenceEvent::m_Code, "code"));
}

auto CReferenceEventComponent::Fields() {
    return std::make_tuple(Child(&CReferenceEventComponent::m_ReferenceEvent, "referenceEvent"));
}

auto CProtocolTimePointEvent::Fields() {
    return std::make_tuple(Child(&CProtocolTimePointEvent::m_Code, "code"),
                           Child(&CProtocolTimePointEvent::m_Component, "component"));
}

// The child is spelled protocolTimepointEvent, with a small p, although the class has a capital
// one. XML names are case-sensitive, so the string must not be changed to match the class.
auto CProtocolTimePointEventComponentOf::Fields() {
    using C = CProtocolTimePointEventComponentOf;
    return std::make_tuple(Child(&C::m_PauseQuantity, "pauseQuantity"),
                           Child(&C::m_ProtocolTimepointEvent, "protocolTimepointEvent"));
}

auto CRelativeTimePointEvent::Fields() {
    return std::make_tuple(Child(&CRelativeTimePointEvent::m_Code, "code"),
                           Child(&CRelativeTimePointEvent::m_ComponentOf, "componentOf"));
}

// The child is named relativeTimepoint, without the Event that ends the name of its class. The
// string in the table, not the class name, ties the member to its element.
auto CRelativeTimePointDefinition::Fields() {
    return std::make_tuple(Child(&CRelativeTimePointDefinition::m_RelativeTimepoint, "relativeTimepoint"));
}

auto CRelatedObservation::Fields() {
    using C = CRelatedObservation;
    return std::make_tuple(Child(&C::m_Code, "code"), Child(&C::m_Text, "text"), Child(&C::m_Value, "value"),
                           Child(&C::m_Author, "author"));
}

auto CRelatedObservationControlVariable::Fields() {
    return std::make_tuple(Child(&CRelatedObservationControlVariable::m_RelatedObservation, "relatedObservation"));
}

auto CFindingComment::Fields() {
    using C = CFindingComment;
    return std::make_tuple(Child(&C::m_Code, "code"), Child(&C::m_Text, "text"), Child(&C::m_Value, "value"),
                           Child(&C::m_Author, "author"));
}

// Here too the element name differs from the class: a CFindingComment appears as
// subjectFindingComment.
auto CPertainsTo::Fields() {
    return std::make_tuple(Child(&CPertainsTo::m_SubjectFindingComment, "subjectFindingComment"));
}

// Each line pairs with a VELT_AECG_EXTERN_ELEMENT or VELT_AECG_EXTERN_LIST line in the header. A
// new class needs both lines and a Fields() table above this point.
VELT_AECG_DEFINE_ELEMENT(CTreatmentGroupAssignment)
VELT_AECG_DEFINE_ELEMENT(CClinicalTrialProtocol)
VELT_AECG_DEFINE_ELEMENT(CClinicalTrialProtocolComponentOf)
VELT_AECG_DEFINE_ELEMENT(CClinicalTrial)
VELT_AECG_DEFINE_ELEMENT(CClinicalTrialComponentOf)
VELT_AECG_DEFINE_ELEMENT(CTreatmentGroupAssignmentDefinition)
VELT_AECG_DEFINE_ELEMENT(CSubjectAssignment)
VELT_AECG_DEFINE_ELEMENT(CSubjectAssignmentComponentOf)
VELT_AECG_DEFINE_ELEMENT(CTimepointEvent)
VELT_AECG_DEFINE_ELEMENT(CTimepointEventComponentOf)
VELT_AECG_DEFINE_ELEMENT(CReferenceEvent)
VELT_AECG_DEFINE_ELEMENT(CReferenceEventComponent)
VELT_AECG_DEFINE_ELEMENT(CProtocolTimePointEvent)
VELT_AECG_DEFINE_ELEMENT(CProtocolTimePointEventComponentOf)
VELT_AECG_DEFINE_ELEMENT(CRelativeTimePointEvent)
VELT_AECG_DEFINE_ELEMENT(CRelativeTimePointDefinition)
VELT_AECG_DEFINE_ELEMENT(CRelatedObservation)
VELT_AECG_DEFINE_ELEMENT(CRelatedObservationControlVariable)
VELT_AECG_DEFINE_ELEMENT(CFindingComment)
VELT_AECG_DEFINE_ELEMENT(CPertainsTo)
VELT_AECG_DEFINE_LIST(CRelatedObservationControlVariable)
VELT_AECG_DEFINE_LIST(CPertainsTo)

} // namespace Velt::Aecg
