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
    static auto Fields() {
        using C = CPerson;
        return std::make_tuple(Child(&C::m_Name, "name"),
                               Child(&C::m_AdministrativeGenderCode, "administrativeGenderCode"),
                               Child(&C::m_BirthTime, "birthTime"), Child(&C::m_RaceCode, "raceCode"));
    }
    void OnClear() { m_BirthTime.SetKind(kKindTimePoint); }
};

class COrganization : public TTagImpl<COrganization, CEntity> {
    VELT_AECG_ELEMENT(COrganization)
    static constexpr const char* kCodes[] = {"ORG", "INSTANCE"};
    CID m_Id;
    CText m_Name;
    static auto Fields() {
        return std::make_tuple(Child(&COrganization::m_Id, "id"), Child(&COrganization::m_Name, "name"));
    }
};

class CIdentifiedEntity;

class CLocation : public TTagImpl<CLocation, CEntity> {
    VELT_AECG_ELEMENT(CLocation)
    static constexpr const char* kCodes[] = {"PLC", "INSTANCE"};
    CText m_Name;
    CText m_Addr;
    static auto Fields() {
        return std::make_tuple(Child(&CLocation::m_Name, "name"), Child(&CLocation::m_Addr, "addr"));
    }
};

class CDevice : public TTagImpl<CDevice, CEntity> {
    VELT_AECG_ELEMENT(CDevice)
    static constexpr const char* kCodes[] = {"DEV", "INSTANCE"};
    CTagList<CID> m_Id;
    CCode m_Code;
    CCode m_ManufacturerModelName;
    CCode m_SoftwareName;
    static auto Fields() {
        using C = CDevice;
        return std::make_tuple(List(&C::m_Id, "id"), Child(&C::m_Code, "code"),
                               Child(&C::m_ManufacturerModelName, "manufacturerModelName"),
                               Child(&C::m_SoftwareName, "softwareName"));
    }
};

// ---- Roles

class CIdentifiedEntity : public TTagImpl<CIdentifiedEntity, CRole> {
    VELT_AECG_ELEMENT(CIdentifiedEntity)
    static constexpr const char* kCodes[] = {"IDENT"};
    CID m_Id;
    static auto Fields() { return std::make_tuple(Child(&CIdentifiedEntity::m_Id, "id")); }
};

class COrganizationEx : public TTagImpl<COrganizationEx, COrganization> {
    VELT_AECG_ELEMENT(COrganizationEx)
    CIdentifiedEntity m_Identification;
    static auto Fields() {
        using C = COrganizationEx;
        return std::make_tuple(Child(&C::m_Id, "id"), Child(&C::m_Name, "name"),
                               Child(&C::m_Identification, "identification"));
    }
};

class CManufacturedDevice : public TTagImpl<CManufacturedDevice, CRole> {
    VELT_AECG_ELEMENT(CManufacturedDevice)
    static constexpr const char* kCodes[] = {"MANU"};
    COrganization m_ManufacturerOrganization;
    static auto Fields() {
        return std::make_tuple(Child(&CManufacturedDevice::m_ManufacturerOrganization, "manufacturerOrganization"));
    }
};

class CDeviceEx : public TTagImpl<CDeviceEx, CDevice> {
    VELT_AECG_ELEMENT(CDeviceEx)
    CManufacturedDevice m_PlayedManufacturedDevice;
    static auto Fields() {
        using C = CDeviceEx;
        return std::make_tuple(List(&C::m_Id, "id"), Child(&C::m_Code, "code"),
                               Child(&C::m_ManufacturerModelName, "manufacturerModelName"),
                               Child(&C::m_SoftwareName, "softwareName"),
                               Child(&C::m_PlayedManufacturedDevice, "playedManufacturedDevice"));
    }
};

class CClinicalTrialSponsor : public TTagImpl<CClinicalTrialSponsor, CRole> {
    VELT_AECG_ELEMENT(CClinicalTrialSponsor)
    static constexpr const char* kCodes[] = {"CRSPNSR"};
    COrganization m_SponsorOrganization;
    static auto Fields() {
        return std::make_tuple(Child(&CClinicalTrialSponsor::m_SponsorOrganization, "sponsorOrganization"));
    }
};

// A site: "trialSite" of a clinical trial's location, "testingSite" of the document's location.
class CSite : public TTagImpl<CSite, CRole> {
    VELT_AECG_ELEMENT(CSite)
    static constexpr const char* kCodes[] = {"SDLOC"};
    CID m_Id;
    CLocation m_Location;
    static auto Fields() { return std::make_tuple(Child(&CSite::m_Id, "id"), Child(&CSite::m_Location, "location")); }
};

class CTrialInvestigator : public TTagImpl<CTrialInvestigator, CRole> {
    VELT_AECG_ELEMENT(CTrialInvestigator)
    static constexpr const char* kCodes[] = {"CRINV"};
    CID m_Id;
    CPerson m_InvestigatorPerson;
    static auto Fields() {
        return std::make_tuple(Child(&CTrialInvestigator::m_Id, "id"),
                               Child(&CTrialInvestigator::m_InvestigatorPerson, "investigatorPerson"));
    }
};

class CTrialSubject : public TTagImpl<CTrialSubject, CRole> {
    VELT_AECG_ELEMENT(CTrialSubject)
    static constexpr const char* kCodes[] = {"RESBJ"};
    CID m_Id;
    CCode m_Code;
    CPerson m_SubjectDemographicPerson;
    static auto Fields() {
        using C = CTrialSubject;
        return std::make_tuple(Child(&C::m_Id, "id"), Child(&C::m_Code, "code"),
                               Child(&C::m_SubjectDemographicPerson, "subjectDemographicPerson"));
    }
};

// A performer: "studyEventPerformer" of a time-point event, "seriesPerformer" of a series' secondary performer.
class CPerfomer : public TTagImpl<CPerfomer, CRole> {
    VELT_AECG_ELEMENT(CPerfomer)
    static constexpr const char* kCodes[] = {"ASSIGNED"};
    CID m_Id;
    CPerson m_AssignedPerson;
    static auto Fields() {
        return std::make_tuple(Child(&CPerfomer::m_Id, "id"), Child(&CPerfomer::m_AssignedPerson, "assignedPerson"));
    }
};

class CSeriesAuthor : public TTagImpl<CSeriesAuthor, CRole> {
    VELT_AECG_ELEMENT(CSeriesAuthor)
    static constexpr const char* kCodes[] = {"MANU"};
    CID m_Id;
    CDevice m_ManufacturedSeriesDevice;
    COrganization m_ManufacturerOrganization;
    static auto Fields() {
        using C = CSeriesAuthor;
        return std::make_tuple(Child(&C::m_Id, "id"), Child(&C::m_ManufacturedSeriesDevice, "manufacturedSeriesDevice"),
                               Child(&C::m_ManufacturerOrganization, "manufacturerOrganization"));
    }
};

// Has no classCode, so it is written only through its children.
class CAssignedAuthorType : public TTagImpl<CAssignedAuthorType, CRole> {
    VELT_AECG_ELEMENT(CAssignedAuthorType)
    static constexpr const char* kCodes[] = {nullptr};
    CPerson m_AssignedPerson;
    CDeviceEx m_AssignedDevice;
    static auto Fields() {
        return std::make_tuple(Child(&CAssignedAuthorType::m_AssignedPerson, "assignedPerson"),
                               Child(&CAssignedAuthorType::m_AssignedDevice, "assignedDevice"));
    }
};

class CAssignedEntity : public TTagImpl<CAssignedEntity, CRole> {
    VELT_AECG_ELEMENT(CAssignedEntity)
    static constexpr const char* kCodes[] = {"ASSIGNED"};
    CID m_Id;
    CAssignedAuthorType m_AssignedAuthorType;
    COrganizationEx m_RepresentedAuthoringOrganization;
    static auto Fields() {
        using C = CAssignedEntity;
        return std::make_tuple(Child(&C::m_Id, "id"), Child(&C::m_AssignedAuthorType, "assignedAuthorType"),
                               Child(&C::m_RepresentedAuthoringOrganization, "representedAuthoringOrganization"));
    }
};

// ---- Participations

class CClinicalTrialAuthor : public TTagImpl<CClinicalTrialAuthor, CParticipation> {
    VELT_AECG_ELEMENT(CClinicalTrialAuthor)
    static constexpr const char* kCodes[] = {"AUT", "AP"};
    CClinicalTrialSponsor m_ClinicalTrialSponsor;
    static auto Fields() {
        return std::make_tuple(Child(&CClinicalTrialAuthor::m_ClinicalTrialSponsor, "clinicalTrialSponsor"));
    }
};

class CClinicalLocation : public TTagImpl<CClinicalLocation, CParticipation> {
    VELT_AECG_ELEMENT(CClinicalLocation)
    static constexpr const char* kCodes[] = {"LOC", "AP"};
    CSite m_TrialSite;
    static auto Fields() { return std::make_tuple(Child(&CClinicalLocation::m_TrialSite, "trialSite")); }
};

class CClinicalResponsibleParty : public TTagImpl<CClinicalResponsibleParty, CParticipation> {
    VELT_AECG_ELEMENT(CClinicalResponsibleParty)
    static constexpr const char* kCodes[] = {"RESP", "AP"};
    CTrialInvestigator m_TrialInvestigator;
    static auto Fields() {
        return std::make_tuple(Child(&CClinicalResponsibleParty::m_TrialInvestigator, "trialInvestigator"));
    }
};

class CSubject : public TTagImpl<CSubject, CParticipation> {
    VELT_AECG_ELEMENT(CSubject)
    static constexpr const char* kCodes[] = {"SBJ", "OP"};
    CTrialSubject m_TrialSubject;
    static auto Fields() { return std::make_tuple(Child(&CSubject::m_TrialSubject, "trialSubject")); }
};

class CTimePointEventPerformer : public TTagImpl<CTimePointEventPerformer, CParticipation> {
    VELT_AECG_ELEMENT(CTimePointEventPerformer)
    static constexpr const char* kCodes[] = {"PRF", "OP"};
    CPerfomer m_StudyEventPerformer;
    static auto Fields() {
        return std::make_tuple(Child(&CTimePointEventPerformer::m_StudyEventPerformer, "studyEventPerformer"));
    }
};

// The author of a series: the recorder that made it.
class CAuthor : public TTagImpl<CAuthor, CParticipation> {
    VELT_AECG_ELEMENT(CAuthor)
    static constexpr const char* kCodes[] = {"AUT", "OP"};
    CSeriesAuthor m_SeriesAuthor;
    static auto Fields() { return std::make_tuple(Child(&CAuthor::m_SeriesAuthor, "seriesAuthor")); }
};

class CSecondaryPerformer : public TTagImpl<CSecondaryPerformer, CParticipation> {
    VELT_AECG_ELEMENT(CSecondaryPerformer)
    static constexpr const char* kCodes[] = {"SPRF", "OP"};
    CCode m_FunctionCode;
    CQuantityInterval m_Time;
    CPerfomer m_SeriesPerformer;
    static auto Fields() {
        using C = CSecondaryPerformer;
        return std::make_tuple(Child(&C::m_FunctionCode, "functionCode"), Child(&C::m_Time, "time"),
                               Child(&C::m_SeriesPerformer, "seriesPerformer"));
    }
    void OnClear() { m_Time.SetKind(kKindTimeInterval); }
};

class CAnnotatedECGLocation : public TTagImpl<CAnnotatedECGLocation, CParticipation> {
    VELT_AECG_ELEMENT(CAnnotatedECGLocation)
    static constexpr const char* kCodes[] = {"LOC", "OP"};
    CSite m_TestingSite;
    static auto Fields() { return std::make_tuple(Child(&CAnnotatedECGLocation::m_TestingSite, "testingSite")); }
};

class CAssignedAuthor : public TTagImpl<CAssignedAuthor, CParticipation> {
    VELT_AECG_ELEMENT(CAssignedAuthor)
    static constexpr const char* kCodes[] = {"AUT", "OP"};
    CAssignedEntity m_AssignedEntity;
    static auto Fields() { return std::make_tuple(Child(&CAssignedAuthor::m_AssignedEntity, "assignedEntity")); }
};

} // namespace Velt::Aecg
