#include "aecg/AnnotatedECG.h"

#include <gtest/gtest.h>

using namespace Velt::Aecg;

TEST(AecgAccessors, SubjectNamesAndInitials) {
    CAnnotatedECG doc;
    EXPECT_EQ(GetSubjectInitials(doc), "");
    EXPECT_EQ(GetSubjectLastName(doc, "none"), "none");
    SetSubjectFullName(doc, "AB");
    EXPECT_EQ(GetSubjectInitials(doc), "AB");
    SetSubjectFirstName(doc, "Ann");
    SetSubjectLastName(doc, "Smith");
    EXPECT_EQ(GetSubjectInitials(doc), "A-S");
    SetSubjectMiddleName(doc, "Beth");
    EXPECT_EQ(GetSubjectInitials(doc), "ABS");
    EXPECT_EQ(GetSubjectFullName(doc), "Ann Beth Smith");
    SetSubjectId(doc, "S-1");
    EXPECT_EQ(GetSubjectId(doc), "S-1");
}

TEST(AecgAccessors, BirthDateAndSeriesTimes) {
    CAnnotatedECG doc;
    SetSubjectBirthDate(doc, "31-Jan-1960 00:00:00", "%d-%b-%Y %H:%M:%S");
    EXPECT_EQ(GetSubjectBirthDate(doc, "%d %b %Y"), "31 Jan 1960");
    SetSubjectBirthDate(doc, "garbage", "%d-%b-%Y");
    EXPECT_EQ(GetSubjectBirthDate(doc, "%Y%m%d"), "19600131");
    SetSubjectBirthDate(doc, "", "%Y%m%d");
    EXPECT_EQ(GetSubjectBirthDate(doc, "%Y%m%d", "none"), "none");

    SetSeriesStartTimeText(doc, "2007-01-02 03.04.05", "%Y-%m-%d %H.%M.%S", 0);
    EXPECT_EQ(GetSeriesStartTimeText(doc, "%FDA", 0), "20070102030405.000");
    SetSeriesStartTimeText(doc, "bad", "%Y-%m-%d %H.%M.%S", 0);
    EXPECT_EQ(GetSeriesStartTimeText(doc, "%Y%m%d", 0), "20070102");
    SetSeriesEndTime(doc, CFdaDateTime("20070102040405"), 0);
    EXPECT_EQ(GetSeriesEndTime(doc, 0).Format("%FDA"), "20070102040405.000");

    EXPECT_FALSE(GetSeriesStartTime(doc, 2).IsSet());
    EXPECT_EQ(doc.m_Component.GetCount(), 3);
}

TEST(AecgAccessors, ControlVariables) {
    CAnnotatedECG doc;
    EXPECT_EQ(GetSubjectHeight(doc, "none"), "none");
    EXPECT_EQ(doc.m_ControlVariable.GetCount(), 0);
    SetSubjectWeight(doc, "70", "kg");
    SetSubjectWeight(doc, "71", "kg");
    EXPECT_EQ(doc.m_ControlVariable.GetCount(), 1);
    EXPECT_EQ(GetSubjectWeight(doc), "71");
    EXPECT_EQ(GetSubjectWeightUnit(doc), "kg");
    SetSubjectAge(doc, "40", "a");
    SetSubjectAge(doc, " ", "a");
    EXPECT_EQ(doc.m_ControlVariable.GetCount(), 2);
    EXPECT_TRUE(doc.m_ControlVariable.GetAt(1).IsEmpty());
    EXPECT_EQ(GetSubjectAge(doc, "none"), "none");
    SetAdditionalNotes(doc, "notes");
    EXPECT_EQ(GetAdditionalNotes(doc), "notes");
    SetControlVariableText(doc, MakeControlVariableCode("X", "display"), "");
    EXPECT_EQ(GetControlVariableText(doc, MakeControlVariableCode("X"), "fallback"), "fallback");

    SetReasonForEcg(doc, "routine");
    EXPECT_EQ(GetReasonForEcg(doc), "routine");
    SetSubjectGender(doc, "Female");
    EXPECT_EQ(doc.m_ComponentOf.m_TimepointEvent.m_ComponentOf.m_SubjectAssignment.m_Subject.m_TrialSubject
                  .m_SubjectDemographicPerson.m_AdministrativeGenderCode.m_Code.Get(),
              "F");
}
