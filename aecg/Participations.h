/*
 * Declares the classes that store who and what took part in a recording, nested by value so that
 * an outer object brings its whole fixed branch with it. A class therefore has to be complete
 * before another can hold it, which fits the order entities, roles, participations. Each class
 * declares or inherits kCodes, with two entries for entities and participations and one for roles.
 * The body of each Fields() is in aecg/Participations.cpp, and since its return type is deduced,
 * it can be called only there.
 */
#pragma once

#include "aecg/DataTypes.h"

// The people, organisations, places and devices of an annotated-ECG document: participations (how an act involves
// something) hold roles (in what capacity), which hold entities (the thing itself). Each class lists its members in
// output order; its fixed codes are written as structural attributes.
namespace Velt::Aecg {

// ---- Entities (determinerCode "INSTANCE")

class CPerson : public TTagImpl<CPerson, CEntity> {
    VELT_AECG_ELEMENT(CPerson)
    static constexpr const char* kCodes[] = {"PSN", "INSTANCE"};
    CPersonNameText m_Name;
    CCode m_AdministrativeGenderCode;
    CQuantity m_BirthTime;
    CCode m_RaceCode;
    static auto Fields();
    // CQuantity is not tied to one kind of value, so the birth time has to be marked as a time
    // point.
    void OnClear() { m_BirthTime.SetKind(kKindTimePoint); }
};

// Serves as manufacturer and as sponsor organisation and is also the base of COrganizationEx, so a
// change here reaches all of these.
class COrganization : public TTagImpl<COrganization, CEntity> {
    VELT_AECG_ELEMENT(COrganization)
    static constexpr const char* kCodes[] = {"ORG", "INSTANCE"};
    CID m_Id;
    CText m_Name;
    static auto Fields();
};

class CIdentifiedEntity;

class CLocation : public TTagImpl<CLocation, CEntity> {
    VELT_AECG_ELEMENT(CLocation)
    static constexpr const char* kCodes[] = {"PLC", "INSTANCE"};
    CText m_Name;
    CText m_Addr;
    static auto Fields();
};

class CDevice : public TTagImpl<CDevice, CEntity> {
    VELT_AECG_ELEMENT(CDevice)
    static constexpr const char* kCodes[] = {"DEV", "INSTANCE"};
    // A list, unlike the single id of the other classes in this header, so a path to one id needs
    // an index. CDeviceEx inherits it.
    CTagList<CID> m_Id;
    CCode m_Code;
    CCode m_ManufacturerModelName;
    CCode m_SoftwareName;
    static auto Fields();
};

// ---- Roles

class CIdentifiedEntity : public TTagImpl<CIdentifiedEntity, CRole> {
    VELT_AECG_ELEMENT(CIdentifiedEntity)
    static constexpr const char* kCodes[] = {"IDENT"};
    CID m_Id;
    static auto Fields();
};

// Adds an identification to an organisation. It declares no kCodes and so takes "ORG" and
// "INSTANCE" from COrganization, while its own Fields() hides the inherited one.
class COrganizationEx : public TTagImpl<COrganizationEx, COrganization> {
    VELT_AECG_ELEMENT(COrganizationEx)
    CIdentifiedEntity m_Identification;
    static auto Fields();
};

// A role with no id or code member; it only ties a device to its manufacturer and is held by
// CDeviceEx.
class CManufacturedDevice : public TTagImpl<CManufacturedDevice, CRole> {
    VELT_AECG_ELEMENT(CManufacturedDevice)
    static constexpr const char* kCodes[] = {"MANU"};
    COrganization m_ManufacturerOrganization;
    static auto Fields();
};

// Extends CDevice the way COrganizationEx extends COrganization: codes inherited, Fields()
// declared anew. The device thus carries its manufacturer inside it, whereas CSeriesAuthor keeps
// the manufacturer beside a plain CDevice.
class CDeviceEx : public TTagImpl<CDeviceEx, CDevice> {
    VELT_AECG_ELEMENT(CDeviceEx)
    CManufacturedDevice m_PlayedManufacturedDevice;
    static auto Fields();
};

// Has no id of its own, so the sponsor's id is that of the organisation: SPONSORID leads to
// sponsorOrganization/id.
class CClinicalTrialSponsor : public TTagImpl<CClinicalTrialSponsor, CRole> {
    VELT_AECG_ELEMENT(CClinicalTrialSponsor)
    static constexpr const char* kCodes[] = {"CRSPNSR"};
    COrganization m_SponsorOrganization;
    static auto Fields();
};

// A site: "trialSite" of a clinical trial's location, "testingSite" of the document's location.
class CSite : public TTagImpl<CSite, CRole> {
    VELT_AECG_ELEMENT(CSite)
    static constexpr const char* kCodes[] = {"SDLOC"};
    // The id belongs to the role and the name to the place: SITEID reads trialSite/id, SITENAME
    // reads trialSite/location/name.
    CID m_Id;
    CLocation m_Location;
    static auto Fields();
};

// As in CSite, the id is kept here and the name one level down, in the person.
class CTrialInvestigator : public TTagImpl<CTrialInvestigator, CRole> {
    VELT_AECG_ELEMENT(CTrialInvestigator)
    static constexpr const char* kCodes[] = {"CRINV"};
    CID m_Id;
    CPerson m_InvestigatorPerson;
    static auto Fields();
};

// SUBJECTID stops at this level; name, birth time, gender and race are in the person below, so the
// id can be filled without them.
class CTrialSubject : public TTagImpl<CTrialSubject, CRole> {
    VELT_AECG_ELEMENT(CTrialSubject)
    static constexpr const char* kCodes[] = {"RESBJ"};
    CID m_Id;
    CCode m_Code;
    CPerson m_SubjectDemographicPerson;
    static auto Fields();
};

// A performer: "studyEventPerformer" of a time-point event, "seriesPerformer" of a series' secondary performer.
class CPerfomer : public TTagImpl<CPerfomer, CRole> {
    VELT_AECG_ELEMENT(CPerfomer)
    static constexpr const char* kCodes[] = {"ASSIGNED"};
    CID m_Id;
    CPerson m_AssignedPerson;
    static auto Fields();
};

// Spreads the recorder over three places: its id here, model and software names in the device, the
// manufacturer's name in the organisation.
class CSeriesAuthor : public TTagImpl<CSeriesAuthor, CRole> {
    VELT_AECG_ELEMENT(CSeriesAuthor)
    static constexpr const char* kCodes[] = {"MANU"};
    CID m_Id;
    CDevice m_ManufacturedSeriesDevice;
    COrganization m_ManufacturerOrganization;
    static auto Fields();
};

// Has no classCode, so it is written only through its children.
class CAssignedAuthorType : public TTagImpl<CAssignedAuthorType, CRole> {
    VELT_AECG_ELEMENT(CAssignedAuthorType)
    static constexpr const char* kCodes[] = {nullptr};
    CPerson m_AssignedPerson;
    CDeviceEx m_AssignedDevice;
    static auto Fields();
};

class CAssignedEntity : public TTagImpl<CAssignedEntity, CRole> {
    VELT_AECG_ELEMENT(CAssignedEntity)
    static constexpr const char* kCodes[] = {"ASSIGNED"};
    CID m_Id;
    CAssignedAuthorType m_AssignedAuthorType;
    COrganizationEx m_RepresentedAuthoringOrganization;
    static auto Fields();
};

// ---- Participations

class CClinicalTrialAuthor : public TTagImpl<CClinicalTrialAuthor, CParticipation> {
    VELT_AECG_ELEMENT(CClinicalTrialAuthor)
    static constexpr const char* kCodes[] = {"AUT", "AP"};
    CClinicalTrialSponsor m_ClinicalTrialSponsor;
    static auto Fields();
};

// Has a list type as well (see the end of the header), so there can be several locations; the key
// table takes the one with index 0.
class CClinicalLocation : public TTagImpl<CClinicalLocation, CParticipation> {
    VELT_AECG_ELEMENT(CClinicalLocation)
    static constexpr const char* kCodes[] = {"LOC", "AP"};
    CSite m_TrialSite;
    static auto Fields();
};

class CClinicalResponsibleParty : public TTagImpl<CClinicalResponsibleParty, CParticipation> {
    VELT_AECG_ELEMENT(CClinicalResponsibleParty)
    static constexpr const char* kCodes[] = {"RESP", "AP"};
    CTrialInvestigator m_TrialInvestigator;
    static auto Fields();
};

class CSubject : public TTagImpl<CSubject, CParticipation> {
    VELT_AECG_ELEMENT(CSubject)
    static constexpr const char* kCodes[] = {"SBJ", "OP"};
    CTrialSubject m_TrialSubject;
    static auto Fields();
};

class CTimePointEventPerformer : public TTagImpl<CTimePointEventPerformer, CParticipation> {
    VELT_AECG_ELEMENT(CTimePointEventPerformer)
    static constexpr const char* kCodes[] = {"PRF", "OP"};
    CPerfomer m_StudyEventPerformer;
    static auto Fields();
};

// The author of a series: the recorder that made it.
class CAuthor : public TTagImpl<CAuthor, CParticipation> {
    VELT_AECG_ELEMENT(CAuthor)
    static constexpr const char* kCodes[] = {"AUT", "OP"};
    // CSeries holds a single CAuthor, so the path "author/seriesAuthor" takes no index.
    CSeriesAuthor m_SeriesAuthor;
    static auto Fields();
};

class CSecondaryPerformer : public TTagImpl<CSecondaryPerformer, CParticipation> {
    VELT_AECG_ELEMENT(CSecondaryPerformer)
    static constexpr const char* kCodes[] = {"SPRF", "OP"};
    CCode m_FunctionCode;
    CQuantityInterval m_Time;
    CPerfomer m_SeriesPerformer;
    static auto Fields();
    // The time of a performer is an interval, so it gets the interval kind and not the time point
    // that CPerson sets.
    void OnClear() { m_Time.SetKind(kKindTimeInterval); }
};

class CAnnotatedECGLocation : public TTagImpl<CAnnotatedECGLocation, CParticipation> {
    VELT_AECG_ELEMENT(CAnnotatedECGLocation)
    static constexpr const char* kCodes[] = {"LOC", "OP"};
    CSite m_TestingSite;
    static auto Fields();
};

// An author of an annotation set, which holds a list of these; a series uses CAuthor instead.
class CAssignedAuthor : public TTagImpl<CAssignedAuthor, CParticipation> {
    VELT_AECG_ELEMENT(CAssignedAuthor)
    static constexpr const char* kCodes[] = {"AUT", "OP"};
    CAssignedEntity m_AssignedEntity;
    static auto Fields();
};

// Instantiated once, in aecg/Participations.cpp.
VELT_AECG_EXTERN_ELEMENT(CPerson);
// A new class needs a line in this block and a matching VELT_AECG_DEFINE_ELEMENT in the source
// file.
VELT_AECG_EXTERN_ELEMENT(COrganization);
VELT_AECG_EXTERN_ELEMENT(CLocation);
VELT_AECG_EXTERN_ELEMENT(CDevice);
VELT_AECG_EXTERN_ELEMENT(CIdentifiedEntity);
VELT_AECG_EXTERN_ELEMENT(COrganizationEx);
VELT_AECG_EXTERN_ELEMENT(CManufacturedDevice);
VELT_AECG_EXTERN_ELEMENT(CDeviceEx);
VELT_AECG_EXTERN_ELEMENT(CClinicalTrialSponsor);
VELT_AECG_EXTERN_ELEMENT(CSite);
VELT_AECG_EXTERN_ELEMENT(CTrialInvestigator);
VELT_AECG_EXTERN_ELEMENT(CTrialSubject);
VELT_AECG_EXTERN_ELEMENT(CPerfomer);
VELT_AECG_EXTERN_ELEMENT(CSeriesAuthor);
VELT_AECG_EXTERN_ELEMENT(CAssignedAuthorType);
VELT_AECG_EXTERN_ELEMENT(CAssignedEntity);
VELT_AECG_EXTERN_ELEMENT(CClinicalTrialAuthor);
VELT_AECG_EXTERN_ELEMENT(CClinicalLocation);
VELT_AECG_EXTERN_ELEMENT(CClinicalResponsibleParty);
VELT_AECG_EXTERN_ELEMENT(CSubject);
VELT_AECG_EXTERN_ELEMENT(CTimePointEventPerformer);
VELT_AECG_EXTERN_ELEMENT(CAuthor);
VELT_AECG_EXTERN_ELEMENT(CSecondaryPerformer);
VELT_AECG_EXTERN_ELEMENT(CAnnotatedECGLocation);
VELT_AECG_EXTERN_ELEMENT(CAssignedAuthor);
// A class held in a CTagList needs a list line besides its element line: CSeries holds its
// secondary performers that way, and CFdaAnnotationSet its authors.
VELT_AECG_EXTERN_LIST(CClinicalLocation);
VELT_AECG_EXTERN_LIST(CClinicalResponsibleParty);
VELT_AECG_EXTERN_LIST(CSecondaryPerformer);
VELT_AECG_EXTERN_LIST(CAssignedAuthor);

} // namespace Velt::Aecg
