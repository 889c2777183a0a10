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
    static auto Fields();
};

class CBoundaryComponent : public TTagImpl<CBoundaryComponent, CActRelationship> {
    VELT_AECG_ELEMENT(CBoundaryComponent)
    static constexpr const char* kCodes[] = {"COMP", nullptr, nullptr};
    CBoundary m_Boundary;
    static auto Fields();
};

// A region of interest, "supportingROI".
class CROI : public TTagImpl<CROI, CAct> {
    VELT_AECG_ELEMENT(CROI)
    static constexpr const char* kCodes[] = {"ROIBND", "EVN"};
    CCode m_Code;
    CTagList<CBoundaryComponent> m_Component;
    static auto Fields();
};

class CROISupport : public TTagImpl<CROISupport, CActRelationship> {
    VELT_AECG_ELEMENT(CROISupport)
    static constexpr const char* kCodes[] = {"SPRT", nullptr, nullptr};
    CROI m_SupportingROI;
    static auto Fields();
};

class CControlVariableComponent;

class CControlVariable : public TTagImpl<CControlVariable, CAct> {
    VELT_AECG_ELEMENT(CControlVariable)
    static constexpr const char* kCodes[] = {"OBS", "EVN"};
    CCode m_Code;
    CAny m_Value;
    CTagList<CControlVariableComponent> m_Component;
    static auto Fields();
};

class CControlVariableComponent : public TTagImpl<CControlVariableComponent, CActRelationship> {
    VELT_AECG_ELEMENT(CControlVariableComponent)
    static constexpr const char* kCodes[] = {"COMP", nullptr, nullptr};
    CControlVariable m_ControlVariable;
    static auto Fields();
};

// The "controlVariable" item of a series, sequence set, sequence or annotation set.
class CControlVariableActRelation : public TTagImpl<CControlVariableActRelation, CActRelationship> {
    VELT_AECG_ELEMENT(CControlVariableActRelation)
    static constexpr const char* kCodes[] = {"CTRLV", nullptr, nullptr};
    CControlVariable m_ControlVariable;
    static auto Fields();
};

// One sequence of a set: its code (the lead, or the time) and its values (a GLIST or SLIST in a CAny).
class CSequence : public TTagImpl<CSequence, CAct> {
    VELT_AECG_ELEMENT(CSequence)
    static constexpr const char* kCodes[] = {"OBS", "EVN"};
    CCode m_Code;
    CAny m_Value;
    CTagList<CControlVariableActRelation> m_ControlVariable;
    static auto Fields();
};

class CSequenceComponent : public TTagImpl<CSequenceComponent, CActRelationship> {
    VELT_AECG_ELEMENT(CSequenceComponent)
    static constexpr const char* kCodes[] = {"COMP", nullptr, "true"};
    CSequence m_Sequence;
    static auto Fields();
};

class CSequenceSet : public TTagImpl<CSequenceSet, CAct> {
    VELT_AECG_ELEMENT(CSequenceSet)
    static constexpr const char* kCodes[] = {"OBSCOR", "EVN"};
    CTagList<CControlVariableActRelation> m_ControlVariable;
    CTagList<CSequenceComponent> m_Component;
    static auto Fields();
};

class CSequenceSetComponent : public TTagImpl<CSequenceSetComponent, CActRelationship> {
    VELT_AECG_ELEMENT(CSequenceSetComponent)
    static constexpr const char* kCodes[] = {"COMP", nullptr, "true"};
    CSequenceSet m_SequenceSet;
    static auto Fields();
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
    static auto Fields();
};

// An annotation inside an annotation; its sequence number is a real (non-structural) attribute.
class CFdaAnnotationComponentNested : public TTagImpl<CFdaAnnotationComponentNested, CActRelationship> {
    VELT_AECG_ELEMENT(CFdaAnnotationComponentNested)
    static constexpr const char* kCodes[] = {"COMP", "OP", "true"};
    CStringHolder m_SequenceNumber;
    CFdaAnnotation m_Annotation;
    static auto Fields();
};

class CFdaAnnotationComponent : public TTagImpl<CFdaAnnotationComponent, CActRelationship> {
    VELT_AECG_ELEMENT(CFdaAnnotationComponent)
    static constexpr const char* kCodes[] = {"COMP", nullptr, nullptr};
    CFdaAnnotation m_Annotation;
    static auto Fields();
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
    static auto Fields();
    void OnClear() { m_ActivityTime.SetKind(kKindTimePoint); }
};

class CSubjectOf : public TTagImpl<CSubjectOf, CActRelationship> {
    VELT_AECG_ELEMENT(CSubjectOf)
    static constexpr const char* kCodes[] = {"SUBJ", nullptr, nullptr};
    CFdaAnnotationSet m_AnnotationSet;
    static auto Fields();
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
    static auto Fields();
    void OnClear() { m_EffectiveTime.SetKind(kKindTimeInterval); }
};

class CDerivation : public TTagImpl<CDerivation, CActRelationship> {
    VELT_AECG_ELEMENT(CDerivation)
    static constexpr const char* kCodes[] = {"DRIV", "OP", "true"};
    CSeries m_DerivedSeries;
    static auto Fields();
};

class CSeriesComponent : public TTagImpl<CSeriesComponent, CActRelationship> {
    VELT_AECG_ELEMENT(CSeriesComponent)
    static constexpr const char* kCodes[] = {"COMP", nullptr, "true"};
    CSeries m_Series;
    static auto Fields();
};

// Instantiated once, in aecg/Series.cpp.
VELT_AECG_EXTERN_ELEMENT(CBoundary);
VELT_AECG_EXTERN_ELEMENT(CBoundaryComponent);
VELT_AECG_EXTERN_ELEMENT(CROI);
VELT_AECG_EXTERN_ELEMENT(CROISupport);
VELT_AECG_EXTERN_ELEMENT(CControlVariable);
VELT_AECG_EXTERN_ELEMENT(CControlVariableComponent);
VELT_AECG_EXTERN_ELEMENT(CControlVariableActRelation);
VELT_AECG_EXTERN_ELEMENT(CSequence);
VELT_AECG_EXTERN_ELEMENT(CSequenceComponent);
VELT_AECG_EXTERN_ELEMENT(CSequenceSet);
VELT_AECG_EXTERN_ELEMENT(CSequenceSetComponent);
VELT_AECG_EXTERN_ELEMENT(CFdaAnnotation);
VELT_AECG_EXTERN_ELEMENT(CFdaAnnotationComponentNested);
VELT_AECG_EXTERN_ELEMENT(CFdaAnnotationComponent);
VELT_AECG_EXTERN_ELEMENT(CFdaAnnotationSet);
VELT_AECG_EXTERN_ELEMENT(CSubjectOf);
VELT_AECG_EXTERN_ELEMENT(CSeries);
VELT_AECG_EXTERN_ELEMENT(CDerivation);
VELT_AECG_EXTERN_ELEMENT(CSeriesComponent);
VELT_AECG_EXTERN_LIST(CBoundaryComponent);
VELT_AECG_EXTERN_LIST(CControlVariableComponent);
VELT_AECG_EXTERN_LIST(CControlVariableActRelation);
VELT_AECG_EXTERN_LIST(CSequenceComponent);
VELT_AECG_EXTERN_LIST(CSequenceSetComponent);
VELT_AECG_EXTERN_LIST(CFdaAnnotationComponentNested);
VELT_AECG_EXTERN_LIST(CFdaAnnotationComponent);
VELT_AECG_EXTERN_LIST(CSubjectOf);
VELT_AECG_EXTERN_LIST(CDerivation);
VELT_AECG_EXTERN_LIST(CSeriesComponent);

} // namespace Velt::Aecg
