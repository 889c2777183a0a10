#pragma once

#include "aecg/Participations.h"

// The waveforms and annotations of an annotated-ECG document: series hold sequence sets (a time sequence and one
// sequence per lead), control variables, annotation sets with their regions of interest, and derived series of the
// same shape. Three shapes nest without limit: a derived series in a series, a control variable in a control
// variable, an annotation in an annotation; each level exists only as deep as it was filled or read.
namespace Velt::Aecg {

class CBoundary : public TTagImpl<CBoundary, CAct> {
    VELT_AECG_ELEMENT(CBoundary)
    static constexpr const char* kCodes[] = {"OBS", "EVN"};
    CCode m_Code;
    CAny m_Value;
    static auto Fields() {
        return std::make_tuple(Child(&CBoundary::m_Code, "code"), Child(&CBoundary::m_Value, "value"));
    }
};

class CBoundaryComponent : public TTagImpl<CBoundaryComponent, CActRelationship> {
    VELT_AECG_ELEMENT(CBoundaryComponent)
    static constexpr const char* kCodes[] = {"COMP", nullptr, nullptr};
    CBoundary m_Boundary;
    static auto Fields() { return std::make_tuple(Child(&CBoundaryComponent::m_Boundary, "boundary")); }
};

// A region of interest, "supportingROI".
class CROI : public TTagImpl<CROI, CAct> {
    VELT_AECG_ELEMENT(CROI)
    static constexpr const char* kCodes[] = {"ROIBND", "EVN"};
    CCode m_Code;
    CTagList<CBoundaryComponent> m_Component;
    static auto Fields() {
        return std::make_tuple(Child(&CROI::m_Code, "code"), List(&CROI::m_Component, "component"));
    }
};

class CROISupport : public TTagImpl<CROISupport, CActRelationship> {
    VELT_AECG_ELEMENT(CROISupport)
    static constexpr const char* kCodes[] = {"SPRT", nullptr, nullptr};
    CROI m_SupportingROI;
    static auto Fields() { return std::make_tuple(Child(&CROISupport::m_SupportingROI, "supportingROI")); }
};

class CControlVariableComponent;

class CControlVariable : public TTagImpl<CControlVariable, CAct> {
    VELT_AECG_ELEMENT(CControlVariable)
    static constexpr const char* kCodes[] = {"OBS", "EVN"};
    CCode m_Code;
    CAny m_Value;
    CTagList<CControlVariableComponent> m_Component;
    static auto Fields() {
        using C = CControlVariable;
        return std::make_tuple(Child(&C::m_Code, "code"), Child(&C::m_Value, "value"),
                               List(&C::m_Component, "component"));
    }
};

class CControlVariableComponent : public TTagImpl<CControlVariableComponent, CActRelationship> {
    VELT_AECG_ELEMENT(CControlVariableComponent)
    static constexpr const char* kCodes[] = {"COMP", nullptr, nullptr};
    CControlVariable m_ControlVariable;
    static auto Fields() {
        return std::make_tuple(Child(&CControlVariableComponent::m_ControlVariable, "controlVariable"));
    }
};

// The "controlVariable" item of a series, sequence set, sequence or annotation set.
class CControlVariableActRelation : public TTagImpl<CControlVariableActRelation, CActRelationship> {
    VELT_AECG_ELEMENT(CControlVariableActRelation)
    static constexpr const char* kCodes[] = {"CTRLV", nullptr, nullptr};
    CControlVariable m_ControlVariable;
    static auto Fields() {
        return std::make_tuple(Child(&CControlVariableActRelation::m_ControlVariable, "controlVariable"));
    }
};

// One sequence of a set: its code (the lead, or the time) and its values (a GLIST or SLIST in a CAny).
class CSequence : public TTagImpl<CSequence, CAct> {
    VELT_AECG_ELEMENT(CSequence)
    static constexpr const char* kCodes[] = {"OBS", "EVN"};
    CCode m_Code;
    CAny m_Value;
    CTagList<CControlVariableActRelation> m_ControlVariable;
    static auto Fields() {
        using C = CSequence;
        return std::make_tuple(Child(&C::m_Code, "code"), Child(&C::m_Value, "value"),
                               List(&C::m_ControlVariable, "controlVariable"));
    }
};

class CSequenceComponent : public TTagImpl<CSequenceComponent, CActRelationship> {
    VELT_AECG_ELEMENT(CSequenceComponent)
    static constexpr const char* kCodes[] = {"COMP", nullptr, "true"};
    CSequence m_Sequence;
    static auto Fields() { return std::make_tuple(Child(&CSequenceComponent::m_Sequence, "sequence")); }
};

class CSequenceSet : public TTagImpl<CSequenceSet, CAct> {
    VELT_AECG_ELEMENT(CSequenceSet)
    static constexpr const char* kCodes[] = {"OBSCOR", "EVN"};
    CTagList<CControlVariableActRelation> m_ControlVariable;
    CTagList<CSequenceComponent> m_Component;
    static auto Fields() {
        return std::make_tuple(List(&CSequenceSet::m_ControlVariable, "controlVariable"),
                               List(&CSequenceSet::m_Component, "component"));
    }
};

class CSequenceSetComponent : public TTagImpl<CSequenceSetComponent, CActRelationship> {
    VELT_AECG_ELEMENT(CSequenceSetComponent)
    static constexpr const char* kCodes[] = {"COMP", nullptr, "true"};
    CSequenceSet m_SequenceSet;
    static auto Fields() { return std::make_tuple(Child(&CSequenceSetComponent::m_SequenceSet, "sequenceSet")); }
};

class CFdaAnnotationComponentNested;

class CFdaAnnotation : public TTagImpl<CFdaAnnotation, CAct> {
    VELT_AECG_ELEMENT(CFdaAnnotation)
    static constexpr const char* kCodes[] = {"OBS", "EVN"};
    CCode m_Code;
    CText m_Text;
    CAny m_Value;
    CROISupport m_Support;
    CTagList<CFdaAnnotationComponentNested> m_Component;
    static auto Fields() {
        using C = CFdaAnnotation;
        return std::make_tuple(Child(&C::m_Code, "code"), Child(&C::m_Text, "text"), Child(&C::m_Value, "value"),
                               Child(&C::m_Support, "support"), List(&C::m_Component, "component"));
    }
};

// An annotation inside an annotation; its sequence number is a real (non-structural) attribute.
class CFdaAnnotationComponentNested : public TTagImpl<CFdaAnnotationComponentNested, CActRelationship> {
    VELT_AECG_ELEMENT(CFdaAnnotationComponentNested)
    static constexpr const char* kCodes[] = {"COMP", "OP", "true"};
    CStringHolder m_SequenceNumber;
    CFdaAnnotation m_Annotation;
    static auto Fields() {
        using C = CFdaAnnotationComponentNested;
        return std::make_tuple(Attr(&C::m_SequenceNumber, "sequenceNumber"), Child(&C::m_Annotation, "annotation"));
    }
};

class CFdaAnnotationComponent : public TTagImpl<CFdaAnnotationComponent, CActRelationship> {
    VELT_AECG_ELEMENT(CFdaAnnotationComponent)
    static constexpr const char* kCodes[] = {"COMP", nullptr, nullptr};
    CFdaAnnotation m_Annotation;
    static auto Fields() { return std::make_tuple(Child(&CFdaAnnotationComponent::m_Annotation, "annotation")); }
};

class CFdaAnnotationSet : public TTagImpl<CFdaAnnotationSet, CAct> {
    VELT_AECG_ELEMENT(CFdaAnnotationSet)
    static constexpr const char* kCodes[] = {"OBS", "EVN"};
    CCode m_Code;
    CQuantity m_ActivityTime;
    CTagList<CCode> m_MethodCode;
    CTagList<CControlVariableActRelation> m_ControlVariable;
    CTagList<CAssignedAuthor> m_Author;
    CTagList<CFdaAnnotationComponent> m_Component;
    static auto Fields() {
        using C = CFdaAnnotationSet;
        return std::make_tuple(Child(&C::m_Code, "code"), Child(&C::m_ActivityTime, "activityTime"),
                               List(&C::m_MethodCode, "methodCode"), List(&C::m_ControlVariable, "controlVariable"),
                               List(&C::m_Author, "author"), List(&C::m_Component, "component"));
    }
    void OnClear() { m_ActivityTime.SetKind(kKindTimePoint); }
};

class CSubjectOf : public TTagImpl<CSubjectOf, CActRelationship> {
    VELT_AECG_ELEMENT(CSubjectOf)
    static constexpr const char* kCodes[] = {"SUBJ", nullptr, nullptr};
    CFdaAnnotationSet m_AnnotationSet;
    static auto Fields() { return std::make_tuple(Child(&CSubjectOf::m_AnnotationSet, "annotationSet")); }
};

class CDerivation;

// A series: "series" in a component of the document (or built with that name by a recording's ECG),
// "derivedSeries" in a derivation.
class CSeries : public TTagImpl<CSeries, CAct> {
    VELT_AECG_ELEMENT(CSeries)
    static constexpr const char* kCodes[] = {"OBSSER", "EVN"};
    CID m_Id;
    CCode m_Code;
    CQuantityInterval m_EffectiveTime;
    CAuthor m_Author;
    CROISupport m_Support;
    CTagList<CSecondaryPerformer> m_SecondaryPerformer;
    CTagList<CControlVariableActRelation> m_ControlVariable;
    CTagList<CSequenceSetComponent> m_Component;
    CTagList<CSubjectOf> m_SubjectOf;
    CTagList<CDerivation> m_Derivation;
    static auto Fields() {
        using C = CSeries;
        return std::make_tuple(Child(&C::m_Id, "id"), Child(&C::m_Code, "code"),
                               Child(&C::m_EffectiveTime, "effectiveTime"), Child(&C::m_Author, "author"),
                               Child(&C::m_Support, "support"), List(&C::m_SecondaryPerformer, "secondaryPerformer"),
                               List(&C::m_ControlVariable, "controlVariable"), List(&C::m_Component, "component"),
                               List(&C::m_SubjectOf, "subjectOf"), List(&C::m_Derivation, "derivation"));
    }
    void OnClear() { m_EffectiveTime.SetKind(kKindTimeInterval); }
};

class CDerivation : public TTagImpl<CDerivation, CActRelationship> {
    VELT_AECG_ELEMENT(CDerivation)
    static constexpr const char* kCodes[] = {"DRIV", "OP", "true"};
    CSeries m_DerivedSeries;
    static auto Fields() { return std::make_tuple(Child(&CDerivation::m_DerivedSeries, "derivedSeries")); }
};

class CSeriesComponent : public TTagImpl<CSeriesComponent, CActRelationship> {
    VELT_AECG_ELEMENT(CSeriesComponent)
    static constexpr const char* kCodes[] = {"COMP", nullptr, "true"};
    CSeries m_Series;
    static auto Fields() { return std::make_tuple(Child(&CSeriesComponent::m_Series, "series")); }
};

} // namespace Velt::Aecg
