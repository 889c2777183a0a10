/*
 * Binds the members of the participation, role and entity classes to the tag names they have in
 * the document. Each Fields() returns a tuple whose entries pair a member pointer with a name,
 * Child for a single element and List for a repeated one; the macros at the end then instantiate
 * the classes. Many of these names are also steps of the paths in aecg/FieldKeys.cpp, so a name
 * changed here has to be changed there too.
 */
#include "aecg/Participations.h"

#include "aecg/TagFieldsImpl.h"

namespace Velt::Aecg {

// ---- Field tables

auto CPerson::Fields() {
    using C = CPerson;
    // The paths of SUBJECT_NAME, SUBJECT_GENDER_CODE, SUBJECT_DOB and SUBJECT_RACE_CODE end in
    // these four names, letter for letter.
    return std::make_tuple(Child(&C::m_Name, "name"), Child(&C::m_AdministrativeGenderCode, "administrativeGenderCode"),
                           Child(&C::m_BirthTime, "birthTime"), Child(&C::m_RaceCode, "raceCode"));
}

auto COrganization::Fields() {
    return std::make_tuple(Child(&COrganization::m_Id, "id"), Child(&COrganization::m_Name, "name"));
}

auto CLocation::Fields() {
    return std::make_tuple(Child(&CLocation::m_Name, "name"), Child(&CLocation::m_Addr, "addr"));
}

auto CDevice::Fields() {
    using C = CDevice;
    // List goes with CTagList members and Child with single ones; a device can carry several ids.
    return std::make_tuple(List(&C::m_Id, "id"), Child(&C::m_Code, "code"),
                           Child(&C::m_ManufacturerModelName, "manufacturerModelName"),
                           Child(&C::m_SoftwareName, "softwareName"));
}

auto CIdentifiedEntity::Fields() {
    return std::make_tuple(Child(&CIdentifiedEntity::m_Id, "id"));
}

// This table stands in place of COrganization's and does not call it, so id and name are repeated
// here. A field added to COrganization has to be added here too, or COrganizationEx would lack it.
auto COrganizationEx::Fields() {
    using C = COrganizationEx;
    return std::make_tuple(Child(&C::m_Id, "id"), Child(&C::m_Name, "name"),
                           Child(&C::m_Identification, "identification"));
}

auto CManufacturedDevice::Fields() {
    return std::make_tuple(Child(&CManufacturedDevice::m_ManufacturerOrganization, "manufacturerOrganization"));
}

// Repeats the four entries of CDevice, as COrganizationEx does for its base, and puts its own
// child last.
auto CDeviceEx::Fields() {
    using C = CDeviceEx;
    return std::make_tuple(
        List(&C::m_Id, "id"), Child(&C::m_Code, "code"), Child(&C::m_ManufacturerModelName, "manufacturerModelName"),
        Child(&C::m_SoftwareName, "softwareName"), Child(&C::m_PlayedManufacturedDevice, "playedManufacturedDevice"));
}

auto CClinicalTrialSponsor::Fields() {
    return std::make_tuple(Child(&CClinicalTrialSponsor::m_SponsorOrganization, "sponsorOrganization"));
}

// The name of the site element itself is given by the holder, not here, which lets one class serve
// two tags.
auto CSite::Fields() {
    return std::make_tuple(Child(&CSite::m_Id, "id"), Child(&CSite::m_Location, "location"));
}

auto CTrialInvestigator::Fields() {
    return std::make_tuple(Child(&CTrialInvestigator::m_Id, "id"),
                           Child(&CTrialInvestigator::m_InvestigatorPerson, "investigatorPerson"));
}

auto CTrialSubject::Fields() {
    using C = CTrialSubject;
    return std::make_tuple(Child(&C::m_Id, "id"), Child(&C::m_Code, "code"),
                           Child(&C::m_SubjectDemographicPerson, "subjectDemographicPerson"));
}

auto CPerfomer::Fields() {
    return std::make_tuple(Child(&CPerfomer::m_Id, "id"), Child(&CPerfomer::m_AssignedPerson, "assignedPerson"));
}

// SERIES_RECORDER_ID stops at the id here, SERIES_RECORDER_MODELNAME goes on through
// manufacturedSeriesDevice and SERIES_RECORDER_MANUFACTURER through manufacturerOrganization.
auto CSeriesAuthor::Fields() {
    using C = CSeriesAuthor;
    return std::make_tuple(Child(&C::m_Id, "id"), Child(&C::m_ManufacturedSeriesDevice, "manufacturedSeriesDevice"),
                           Child(&C::m_ManufacturerOrganization, "manufacturerOrganization"));
}

// Person and device are both listed; nothing in the table makes one exclude the other.
auto CAssignedAuthorType::Fields() {
    return std::make_tuple(Child(&CAssignedAuthorType::m_AssignedPerson, "assignedPerson"),
                           Child(&CAssignedAuthorType::m_AssignedDevice, "assignedDevice"));
}

auto CAssignedEntity::Fields() {
    using C = CAssignedEntity;
    return std::make_tuple(Child(&C::m_Id, "id"), Child(&C::m_AssignedAuthorType, "assignedAuthorType"),
                           Child(&C::m_RepresentedAuthoringOrganization, "representedAuthoringOrganization"));
}

auto CClinicalTrialAuthor::Fields() {
    return std::make_tuple(Child(&CClinicalTrialAuthor::m_ClinicalTrialSponsor, "clinicalTrialSponsor"));
}

// The step "location[0]/trialSite" in the key table picks one location from a list and then goes
// to this child.
auto CClinicalLocation::Fields() {
    return std::make_tuple(Child(&CClinicalLocation::m_TrialSite, "trialSite"));
}

auto CClinicalResponsibleParty::Fields() {
    return std::make_tuple(Child(&CClinicalResponsibleParty::m_TrialInvestigator, "trialInvestigator"));
}

auto CSubject::Fields() {
    return std::make_tuple(Child(&CSubject::m_TrialSubject, "trialSubject"));
}

auto CTimePointEventPerformer::Fields() {
    return std::make_tuple(Child(&CTimePointEventPerformer::m_StudyEventPerformer, "studyEventPerformer"));
}

auto CAuthor::Fields() {
    return std::make_tuple(Child(&CAuthor::m_SeriesAuthor, "seriesAuthor"));
}

auto CSecondaryPerformer::Fields() {
    using C = CSecondaryPerformer;
    return std::make_tuple(Child(&C::m_FunctionCode, "functionCode"), Child(&C::m_Time, "time"),
                           Child(&C::m_SeriesPerformer, "seriesPerformer"));
}

auto CAnnotatedECGLocation::Fields() {
    return std::make_tuple(Child(&CAnnotatedECGLocation::m_TestingSite, "testingSite"));
}

auto CAssignedAuthor::Fields() {
    return std::make_tuple(Child(&CAssignedAuthor::m_AssignedEntity, "assignedEntity"));
}

// These lines have to stay below the Fields() definitions: a function declared with auto cannot be
// used until its body has been seen in the same translation unit. Each line has its extern partner
// in the header, and the two sets have to be changed together.
VELT_AECG_DEFINE_ELEMENT(CPerson)
VELT_AECG_DEFINE_ELEMENT(COrganization)
VELT_AECG_DEFINE_ELEMENT(CLocation)
VELT_AECG_DEFINE_ELEMENT(CDevice)
VELT_AECG_DEFINE_ELEMENT(CIdentifiedEntity)
VELT_AECG_DEFINE_ELEMENT(COrganizationEx)
VELT_AECG_DEFINE_ELEMENT(CManufacturedDevice)
VELT_AECG_DEFINE_ELEMENT(CDeviceEx)
VELT_AECG_DEFINE_ELEMENT(CClinicalTrialSponsor)
VELT_AECG_DEFINE_ELEMENT(CSite)
VELT_AECG_DEFINE_ELEMENT(CTrialInvestigator)
VELT_AECG_DEFINE_ELEMENT(CTrialSubject)
VELT_AECG_DEFINE_ELEMENT(CPerfomer)
VELT_AECG_DEFINE_ELEMENT(CSeriesAuthor)
VELT_AECG_DEFINE_ELEMENT(CAssignedAuthorType)
VELT_AECG_DEFINE_ELEMENT(CAssignedEntity)
VELT_AECG_DEFINE_ELEMENT(CClinicalTrialAuthor)
VELT_AECG_DEFINE_ELEMENT(CClinicalLocation)
VELT_AECG_DEFINE_ELEMENT(CClinicalResponsibleParty)
VELT_AECG_DEFINE_ELEMENT(CSubject)
VELT_AECG_DEFINE_ELEMENT(CTimePointEventPerformer)
VELT_AECG_DEFINE_ELEMENT(CAuthor)
VELT_AECG_DEFINE_ELEMENT(CSecondaryPerformer)
VELT_AECG_DEFINE_ELEMENT(CAnnotatedECGLocation)
VELT_AECG_DEFINE_ELEMENT(CAssignedAuthor)
VELT_AECG_DEFINE_LIST(CClinicalLocation)
VELT_AECG_DEFINE_LIST(CClinicalResponsibleParty)
VELT_AECG_DEFINE_LIST(CSecondaryPerformer)
VELT_AECG_DEFINE_LIST(CAssignedAuthor)

} // namespace Velt::Aecg
