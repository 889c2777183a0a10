/*
 * Models the study context as a tree in which acts carry the data and act relationships wrap the
 * next act. Members are held by value, so a class has to be defined before the one that holds it;
 * the order therefore runs from inner to outer, and no class can contain itself. Each kCodes array
 * gives the fixed codes of its class, two for an act and three for a relationship. Fields() lists
 * the members in XML order, and the OnClear() hooks adjust members whose use here differs from the
 * defaults of their type.
 */
#pragma once

#include "aecg/Participations.h"

// The study context of an annotated-ECG document: the time-point event at which the ECG was taken, the subject's
// assignment to a treatment group and a clinical trial, the trial and its protocol, the relative time point with its
// reference event, related observations and finding comments. Acts and the act relationships that hold them.
namespace Velt::Aecg {

// ---- Acts

class CTreatmentGroupAssignment : public TTagImpl<CTreatmentGroupAssignment, CAct> {
    // In HL7 terms this is a substance administration in definition mood: it states which
    // treatment the group is meant to get, not a dose that was given.
    VELT_AECG_ELEMENT(CTreatmentGroupAssignment)
    static constexpr const char* kCodes[] = {"SBADM", "DEF"};
    CCode m_Code;
    static auto Fields();
};

// Has the class code CLNTRL in common with CClinicalTrial. The mood code tells them apart: DEF for
// the protocol as a plan, EVN for the trial as it takes place.
class CClinicalTrialProtocol : public TTagImpl<CClinicalTrialProtocol, CAct> {
    VELT_AECG_ELEMENT(CClinicalTrialProtocol)
    static constexpr const char* kCodes[] = {"CLNTRL", "DEF"};
    CID m_Id;
    CText m_Title;
    static auto Fields();
};

class CClinicalTrialProtocolComponentOf : public TTagImpl<CClinicalTrialProtocolComponentOf, CActRelationship> {
    // The six COMP relationships in this header use the same three codes. The null entry holds the
    // second position open, so that "true" stays in the third; removing it would shift "true" into
    // the wrong place.
    VELT_AECG_ELEMENT(CClinicalTrialProtocolComponentOf)
    static constexpr const char* kCodes[] = {"COMP", nullptr, "true"};
    CClinicalTrialProtocol m_ClinicalTrialProtocol;
    static auto Fields();
};

// The running trial, with its own identifier and title; those of the protocol are kept apart,
// inside m_ComponentOf.
class CClinicalTrial : public TTagImpl<CClinicalTrial, CAct> {
    VELT_AECG_ELEMENT(CClinicalTrial)
    static constexpr const char* kCodes[] = {"CLNTRL", "EVN"};
    CID m_Id;
    CText m_Title;
    CQuantityInterval m_ActivityTime;
    CClinicalTrialProtocolComponentOf m_ComponentOf;
    CClinicalTrialAuthor m_Author;
    CTagList<CClinicalLocation> m_Location;
    CTagList<CClinicalResponsibleParty> m_ResponsibleParty;
    static auto Fields();
    // CQuantityInterval has kKindInterval as its own kind, the one CAny picks for IVL_PQ. The
    // activity time is an interval of time points, so it gets kKindTimeInterval, as CAny does for
    // IVL_TS.
    void OnClear() { m_ActivityTime.SetKind(kKindTimeInterval); }
};

class CClinicalTrialComponentOf : public TTagImpl<CClinicalTrialComponentOf, CActRelationship> {
    VELT_AECG_ELEMENT(CClinicalTrialComponentOf)
    static constexpr const char* kCodes[] = {"COMP", nullptr, "true"};
    CClinicalTrial m_ClinicalTrial;
    static auto Fields();
};

// An INST relationship, which in HL7 links an act to the definition it follows. Unlike the COMP
// relationships it fills the second code and sets the third to "false".
class CTreatmentGroupAssignmentDefinition : public TTagImpl<CTreatmentGroupAssignmentDefinition, CActRelationship> {
    VELT_AECG_ELEMENT(CTreatmentGroupAssignmentDefinition)
    static constexpr const char* kCodes[] = {"INST", "OP", "false"};
    CTreatmentGroupAssignment m_TreatmentGroupAssignment;
    static auto Fields();
};

// Joins the subject to a treatment group through m_Definition and to the trial through
// m_ComponentOf. Its codes equal those of CClinicalTrial, so the codes alone cannot tell the two
// acts apart.
class CSubjectAssignment : public TTagImpl<CSubjectAssignment, CAct> {
    VELT_AECG_ELEMENT(CSubjectAssignment)
    static constexpr const char* kCodes[] = {"CLNTRL", "EVN"};
    CSubject m_Subject;
    CTreatmentGroupAssignmentDefinition m_Definition;
    CClinicalTrialComponentOf m_ComponentOf;
    static auto Fields();
};

class CSubjectAssignmentComponentOf : public TTagImpl<CSubjectAssignmentComponentOf, CActRelationship> {
    VELT_AECG_ELEMENT(CSubjectAssignmentComponentOf)
    static constexpr const char* kCodes[] = {"COMP", nullptr, "true"};
    CSubjectAssignment m_SubjectAssignment;
    static auto Fields();
};

// Written with its reason codes between its effective time and its performer.
class CTimepointEvent : public TTagImpl<CTimepointEvent, CAct> {
    VELT_AECG_ELEMENT(CTimepointEvent)
    static constexpr const char* kCodes[] = {"CTTEVENT", "EVN"};
    CCode m_Code;
    CQuantityInterval m_EffectiveTime;
    // A list, since one event may have several reasons, while m_Code is the single code of the
    // event itself.
    CTagList<CCode> m_ReasonCode;
    CTimePointEventPerformer m_Performer;
    CSubjectAssignmentComponentOf m_ComponentOf;
    static auto Fields();
    // Marks the effective time as an interval of time points, for the same reason as the activity
    // time of CClinicalTrial.
    void OnClear() { m_EffectiveTime.SetKind(kKindTimeInterval); }
};

// The outermost link of the chain in this header: through it a holder reaches the event, the
// subject assignment, the trial and the protocol.
class CTimepointEventComponentOf : public TTagImpl<CTimepointEventComponentOf, CActRelationship> {
    VELT_AECG_ELEMENT(CTimepointEventComponentOf)
    static constexpr const char* kCodes[] = {"COMP", nullptr, "true"};
    CTimepointEvent m_TimepointEvent;
    static auto Fields();
};

class CReferenceEvent : public TTagImpl<CReferenceEvent, CAct> {
    VELT_AECG_ELEMENT(CReferenceEvent)
    static constexpr const char* kCodes[] = {"ACT", "DEF"};
    CCode m_Code;
    static auto Fields();
};

class CReferenceEventComponent : public TTagImpl<CReferenceEventComponent, CActRelationship> {
    VELT_AECG_ELEMENT(CReferenceEventComponent)
    static constexpr const char* kCodes[] = {"COMP", nullptr, "true"};
    CReferenceEvent m_ReferenceEvent;
    static auto Fields();
};

// The planned counterpart of CTimepointEvent: the same class code CTTEVENT, but with DEF instead
// of EVN. It has a code and a reference event, and no time or performer of its own.
class CProtocolTimePointEvent : public TTagImpl<CProtocolTimePointEvent, CAct> {
    VELT_AECG_ELEMENT(CProtocolTimePointEvent)
    static constexpr const char* kCodes[] = {"CTTEVENT", "DEF"};
    CCode m_Code;
    CReferenceEventComponent m_Component;
    static auto Fields();
};

class CProtocolTimePointEventComponentOf : public TTagImpl<CProtocolTimePointEventComponentOf, CActRelationship> {
    VELT_AECG_ELEMENT(CProtocolTimePointEventComponentOf)
    static constexpr const char* kCodes[] = {"COMP", nullptr, "true"};
    // Belongs to the relationship and not to either event, so from a CRelativeTimePointEvent it is
    // reached as m_ComponentOf.m_PauseQuantity. It keeps the default kind of CQuantity, a physical
    // quantity with a unit, not a time point.
    CQuantity m_PauseQuantity;
    CProtocolTimePointEvent m_ProtocolTimepointEvent;
    static auto Fields();
};

class CRelativeTimePointEvent : public TTagImpl<CRelativeTimePointEvent, CAct> {
    VELT_AECG_ELEMENT(CRelativeTimePointEvent)
    static constexpr const char* kCodes[] = {"OBS", "DEF"};
    CCode m_Code;
    CProtocolTimePointEventComponentOf m_ComponentOf;
    static auto Fields();
};

// Differs from CTreatmentGroupAssignmentDefinition in the second code, AP instead of OP; in HL7
// these stand for adding to the inherited context and for overriding it.
class CRelativeTimePointDefinition : public TTagImpl<CRelativeTimePointDefinition, CActRelationship> {
    VELT_AECG_ELEMENT(CRelativeTimePointDefinition)
    static constexpr const char* kCodes[] = {"INST", "AP", "false"};
    CRelativeTimePointEvent m_RelativeTimepoint;
    static auto Fields();
};

// An observation about the document (age, weight, height, free notes); its author is written without a
// contextControlCode.
class CRelatedObservation : public TTagImpl<CRelatedObservation, CAct> {
    VELT_AECG_ELEMENT(CRelatedObservation)
    static constexpr const char* kCodes[] = {"OBS", "EVN"};
    CCode m_Code;
    CText m_Text;
    // Filling a member of the CAny is not enough: its m_XsiType must also name the matching type,
    // such as "PQ" for m_Quantity. Otherwise the value shows no attributes, children or text.
    CAny m_Value;
    CAssignedAuthor m_Author;
    static auto Fields();
    // Index 1 is the second code of the author. Setting it to null here affects this member only
    // and leaves the defaults of CAssignedAuthor as they are.
    void OnClear() { m_Author.SetCode(1, nullptr); }
};

class CRelatedObservationControlVariable : public TTagImpl<CRelatedObservationControlVariable, CActRelationship> {
    VELT_AECG_ELEMENT(CRelatedObservationControlVariable)
    static constexpr const char* kCodes[] = {"CTRLV", "AP", "true"};
    CRelatedObservation m_RelatedObservation;
    static auto Fields();
};

class CFindingComment : public TTagImpl<CFindingComment, CAct> {
    VELT_AECG_ELEMENT(CFindingComment)
    static constexpr const char* kCodes[] = {"OBS", "EVN"};
    CCode m_Code;
    CText m_Text;
    // Always a text, unlike the value of CRelatedObservation, so no xsi:type has to be set to
    // choose a member.
    CText m_Value;
    CAssignedAuthor m_Author;
    static auto Fields();
    // Drops the author's contextControlCode, as CRelatedObservation does.
    void OnClear() { m_Author.SetCode(1, nullptr); }
};

class CPertainsTo : public TTagImpl<CPertainsTo, CActRelationship> {
    VELT_AECG_ELEMENT(CPertainsTo)
    static constexpr const char* kCodes[] = {"PERT", "OP", "true"};
    CFindingComment m_SubjectFindingComment;
    static auto Fields();
};

// Instantiated once, in aecg/ClinicalTrialActs.cpp.
VELT_AECG_EXTERN_ELEMENT(CTreatmentGroupAssignment);
VELT_AECG_EXTERN_ELEMENT(CClinicalTrialProtocol);
VELT_AECG_EXTERN_ELEMENT(CClinicalTrialProtocolComponentOf);
VELT_AECG_EXTERN_ELEMENT(CClinicalTrial);
VELT_AECG_EXTERN_ELEMENT(CClinicalTrialComponentOf);
VELT_AECG_EXTERN_ELEMENT(CTreatmentGroupAssignmentDefinition);
VELT_AECG_EXTERN_ELEMENT(CSubjectAssignment);
VELT_AECG_EXTERN_ELEMENT(CSubjectAssignmentComponentOf);
VELT_AECG_EXTERN_ELEMENT(CTimepointEvent);
VELT_AECG_EXTERN_ELEMENT(CTimepointEventComponentOf);
VELT_AECG_EXTERN_ELEMENT(CReferenceEvent);
VELT_AECG_EXTERN_ELEMENT(CReferenceEventComponent);
VELT_AECG_EXTERN_ELEMENT(CProtocolTimePointEvent);
VELT_AECG_EXTERN_ELEMENT(CProtocolTimePointEventComponentOf);
VELT_AECG_EXTERN_ELEMENT(CRelativeTimePointEvent);
VELT_AECG_EXTERN_ELEMENT(CRelativeTimePointDefinition);
VELT_AECG_EXTERN_ELEMENT(CRelatedObservation);
VELT_AECG_EXTERN_ELEMENT(CRelatedObservationControlVariable);
VELT_AECG_EXTERN_ELEMENT(CFindingComment);
VELT_AECG_EXTERN_ELEMENT(CPertainsTo);
// Only these two relationships get list code here; the list of CCode used by CTimepointEvent is
// declared in aecg/DataTypes.h.
VELT_AECG_EXTERN_LIST(CRelatedObservationControlVariable);
VELT_AECG_EXTERN_LIST(CPertainsTo);

} // namespace Velt::Aecg
