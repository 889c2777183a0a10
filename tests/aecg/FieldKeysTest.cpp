#include "aecg/FieldKeys.h"
#include "aecg/AnnotatedECG.h"

#include <gtest/gtest.h>

using namespace Velt::Aecg;

namespace {
const std::string S = "/AnnotatedECG/componentOf/timePointEvent/componentOf/subjectAssignment";
const std::string T = S + "/componentOf/clinicalTrial";
} // namespace

TEST(AecgFieldKeys, ExpandKeysAndSuffixes) {
    struct Case {
        const char* key;
        std::string path;
    } cases[] = {
        {"siteid", T + "/location[0]/trialSite/id/@extension"},
        {"SUBJECT_ID_@ROOT", S + "/subject/trialSubject/id/@root"},
        {"SUBJECT_DOB_@VALUE", S + "/subject/trialSubject/subjectDemographicPerson/birthTime/@value"},
        {"SITEID_@ROOT", T + "/location[0]/trialSite/id/@extension/@root"},
        {"NOT_A_KEY_@CODE", "NOT_A_KEY"},
        {"VISIT_CODE_@CODESYSTEMNAME", "/AnnotatedECG/componentOf/timePointEvent/code/@codeSystemName"},
        {"/AnnotatedECG/componentOf/timePointEvent/code/@code", "/AnnotatedECG/componentOf/timePointEvent/code/@code"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandFieldKey(c.key), c.path) << c.key;
}

TEST(AecgFieldKeys, SplitTagPaths) {
    struct Case {
        std::string path, first, child, attribute, firstIndex, childIndex, rest;
        bool ok;
    } cases[] = {
        {"/AnnotatedECG/component[0]/series/effectiveTime", "AnnotatedECG", "component", "", "", "0",
         "/series/effectiveTime", true},
        {"id/@root", "id", "", "root", "", "", "", true},
        {"@a", "", "", "a", "", "", "", true},
        {"a/@", "a", "", "", "", "", "@", true},
        {"///", "", "", "", "", "", "///", false},
        {"", "", "", "", "", "", "", false},
    };
    for (auto c : cases) {
        std::string first, child, attribute, firstIndex, childIndex;
        EXPECT_EQ(SplitTagPath(c.path, first, child, attribute, firstIndex, childIndex), c.ok);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(child, c.child);
        EXPECT_EQ(attribute, c.attribute);
        EXPECT_EQ(childIndex, c.childIndex);
        EXPECT_EQ(c.path, c.rest);
    }
}

TEST(AecgTagPath, ReadsAndWritesEveryFieldKey) {
    const char* keys[] = {"SUBJECT_ID_@EXTENSION",
                          "SUBJECT_RACE_CODE_@CODE",
                          "SUBJECT_GENDER_CODE_@CODE",
                          "SUBJECT_NAME",
                          "SUBJECT_DOB_@VALUE",
                          "PROTOCOL_ID_@ROOT",
                          "CLINICAL_TRIAL_CODE_@EXTENSION",
                          "PROTOCOL_NAME",
                          "CLINICAL_TRIAL_PROTOCOL_ID_@ROOT",
                          "CLINICAL_TRIAL_PROTOCOL_NAME",
                          "VISIT_CODE_@DISPLAYNAME",
                          "VISIT_REASON_CODE_@CODE",
                          "VISIT_PERFORMER_ID_@ROOT",
                          "VISIT_PERFORMER_NAME",
                          "RELATIVE_TIMEPOINT_CODE_@CODE",
                          "RELATIVE_TIMEPOINT_PAUSEQUANTITY_@UNIT",
                          "REFERENCE_EVENT_CODE_@CODESYSTEM",
                          "CLINICAL_TRIAL_SITE_ID_@EXTENSION",
                          "SITENAME",
                          "CLINICAL_TRIAL_INVESTIGATOR_ID_@ROOT",
                          "INVESTIGATORNAME",
                          "CLINICAL_TRIAL_SPONSOR_ID_@ROOT",
                          "ECG_NO1_DATETIME",
                          "SERIES_RECORDER_MODELNAME",
                          "SERIES_RECORDER_SOFTWARENAME",
                          "SERIES_RECORDER_MANUFACTURER",
                          "SERIES_RECORDER_ID_@EXTENSION",
                          "SERIES_PERFORMER_ID_@ROOT",
                          "DERIVED_SERIES_RECORDER_MODELNAME",
                          "DERIVED_SERIES_RECORDER_SOFTWARENAME",
                          "DERIVED_SERIES_RECORDER_MANUFACTURER",
                          "DERIVED_SERIES_RECORDER_ID_@ROOT",
                          "SITEOID",
                          "SPONSORNAME",
                          "SPONSORID",
                          "SPONSOROID",
                          "INVESTIGATORID",
                          "INVESTIGATOROID",
                          "CTRIALOID",
                          "CTRIALPROTOCOLID",
                          "CTRIALPROTOCOLOID",
                          "VISITID",
                          "VISITCSYSTEM",
                          "SUBJECTOID"};
    CAnnotatedECG doc;
    int n = 0;
    for (const char* key : keys) {
        std::string written = "value " + std::to_string(n++);
        EXPECT_TRUE(doc.SetValueByPath(key, written.c_str())) << key;
        std::string value;
        EXPECT_TRUE(doc.GetValueByPath(key, value)) << key;
        EXPECT_EQ(value, written) << key;
    }
    EXPECT_EQ(GetRecorderName(doc, 0), "value 23");
}

TEST(AecgTagPath, ListIndexesAndFailures) {
    CAnnotatedECG doc;
    std::string value = "x";
    EXPECT_TRUE(doc.AccessPath("/AnnotatedECG/component[3]/series/effectiveTime/low/@value", value, true));
    EXPECT_EQ(value, "");
    EXPECT_EQ(doc.m_Component.GetCount(), 0);
    value = "20070102";
    EXPECT_TRUE(doc.AccessPath("/AnnotatedECG/component[3]/series/effectiveTime/low/@value", value, false));
    EXPECT_EQ(doc.m_Component.GetCount(), 4);
    EXPECT_EQ(doc.m_Component.GetAt(3).m_Series.m_EffectiveTime.m_Low.m_Value.Get(), "20070102");

    EXPECT_TRUE(doc.SetValueByPath("/AnnotatedECG/component/series/code/@code", "RHYTHM"));
    EXPECT_EQ(doc.m_Component.GetAt(0).m_Series.m_Code.m_Code.Get(), "RHYTHM");

    value = "1.2";
    EXPECT_TRUE(doc.AccessPath("/annotatedecg/ID/@ROOT", value, false));
    EXPECT_EQ(doc.m_Id.m_Root.Get(), "1.2");
    value = "";
    EXPECT_TRUE(doc.AccessPath("/AnnotatedECG/id/@root", value, false));
    EXPECT_FALSE(doc.m_Id.m_Root.IsHeld());

    EXPECT_FALSE(doc.AccessPath("/Other/id/@root", value, true));
    EXPECT_FALSE(doc.AccessPath("/AnnotatedECG/effectiveTime/low", value, true)); // a quantity has no text
    EXPECT_FALSE(doc.AccessPath("/AnnotatedECG/component[x]/series", value, true));
    value = "XXX";
    EXPECT_FALSE(doc.AccessPath("/AnnotatedECG/@classCode", value, false));
    EXPECT_EQ(doc.GetCodeWord(0), "OBS");
    EXPECT_EQ(Velt::GetAecgWordTable().GetText(Velt::GetAecgWordTable().GetIndex("OBS")), "OBS");

    std::string fallback;
    EXPECT_FALSE(doc.GetValueByPath("NOT_A_KEY", fallback, "none"));
    EXPECT_EQ(fallback, "none");
}
