#include "aecg/AnnotatedECG.h"
#include "aecg/TagWriter.h"

#include <gtest/gtest.h>

using namespace Velt::Aecg;

namespace {
template <class T> std::string Xml(T& tag, const char* name) {
    tag.SetName(name);
    return CTagElement(&tag).ToString();
}
} // namespace

TEST(AecgAny, DelegatesToTheMemberItsTypeChooses) {
    CAny value;
    value.m_Quantity.m_Value.SetString("12");
    value.m_Quantity.m_Unit.SetString("ms");
    value.m_XsiType = "pq";
    EXPECT_EQ(Xml(value, "value"), "<value xsi:type=\"pq\" value=\"12\" unit=\"ms\"/>\n");
    value.m_XsiType = "SLIST_PQ";
    EXPECT_EQ(Xml(value, "value"), "");
    value.m_XsiType = "nonsense";
    EXPECT_EQ(value.GetAttributeCount(), 0);
    EXPECT_EQ(Xml(value, "value"), "");
    value.m_XsiType = "ST";
    value.m_Text.SetText("note");
    EXPECT_EQ(Xml(value, "value"), "<value xsi:type=\"ST\">note</value>\n");
}

TEST(AecgPersonName, WritesPartsOrElseTheFullName) {
    CPersonNameText name;
    name.SetFullName("Ann Smith");
    EXPECT_EQ(Xml(name, "name"), "<name>Ann Smith</name>\n");
    name.m_Family.SetText("Smith");
    EXPECT_EQ(*name.GetText(), "");
    EXPECT_EQ(Xml(name, "name"), "<name>\n\t<family>Smith</family>\n</name>\n");

    CPersonNameText parts;
    parts.m_Given.SetText("Ann");
    parts.m_Family.SetText("Smith");
    EXPECT_EQ(parts.GetFullName(), "Ann Smith");
    CPersonNameText suffix;
    suffix.m_Suffix.SetText("Jr.");
    EXPECT_EQ(suffix.GetFullName(), "Jr.");
}

TEST(AecgDataTypes, WriteAttributesAndChildrenInSchemaOrder) {
    CQuantity quantity;
    quantity.m_Unit.SetString("mV");
    quantity.m_Value.SetString("1.5");
    EXPECT_EQ(Xml(quantity, "value"), "<value value=\"1.5\" unit=\"mV\"/>\n");

    CQuantityInterval interval;
    interval.m_Low.m_Value.SetString("1");
    EXPECT_EQ(Xml(interval, "effectiveTime"), "<effectiveTime>\n\t<low value=\"1\"/>\n</effectiveTime>\n");

    CCode code;
    code.m_DisplayName.SetString("D");
    code.m_Code.SetString("C");
    code.m_ExternalFile.m_FilePath.SetString("f.bin");
    code.m_Text = "ignored when a child is written";
    EXPECT_EQ(Xml(code, "code"),
              "<code code=\"C\" displayName=\"D\">\n\t<externalFile filePath=\"f.bin\"/>\n</code>\n");

    CCode copy;
    copy.SetName("reasonCode");
    copy = code;
    EXPECT_EQ(copy.GetName(), "reasonCode");
    EXPECT_EQ(copy.m_Text, code.m_Text);
    EXPECT_EQ(copy.m_ExternalFile.m_FilePath.Get(), "f.bin");
}

TEST(AecgNestedAnnotation, SequenceNumberIsSignificant) {
    CFdaAnnotationComponentNested nested;
    EXPECT_EQ(Xml(nested, "component"), "");
    nested.m_SequenceNumber.SetString("2");
    EXPECT_EQ(Xml(nested, "component"), "<component typeCode=\"COMP\" contextControlCode=\"OP\" "
                                        "contextConductionInd=\"true\" sequenceNumber=\"2\"/>\n");
    CFdaAnnotationComponent plain;
    plain.m_Annotation.m_Code.m_Code.SetString("X");
    EXPECT_EQ(Xml(plain, "component"), "<component typeCode=\"COMP\">\n\t<annotation classCode=\"OBS\" "
                                       "moodCode=\"EVN\">\n\t\t<code code=\"X\"/>\n\t</annotation>\n</component>\n");
}

TEST(AecgParticipations, AuthorChainsAndDeviceOrder) {
    CAuthor author;
    EXPECT_EQ(Xml(author, "author"), "");
    author.m_SeriesAuthor.m_ManufacturedSeriesDevice.m_ManufacturerModelName.m_Text = "M1";
    EXPECT_EQ(Xml(author, "author"),
              "<author typeCode=\"AUT\" contextControlCode=\"OP\">\n\t<seriesAuthor classCode=\"MANU\">\n"
              "\t\t<manufacturedSeriesDevice classCode=\"DEV\" determinerCode=\"INSTANCE\">\n"
              "\t\t\t<manufacturerModelName>M1</manufacturerModelName>\n\t\t</manufacturedSeriesDevice>\n"
              "\t</seriesAuthor>\n</author>\n");

    CDeviceEx device;
    device.m_PlayedManufacturedDevice.m_ManufacturerOrganization.m_Name.SetText("Org");
    device.m_SoftwareName.m_Text = "S";
    device.m_Id.GetAt(1).m_Root.SetString("2");
    device.m_Id.GetAt(0).m_Root.SetString("1");
    std::string xml = Xml(device, "assignedDevice");
    EXPECT_LT(xml.find("root=\"1\""), xml.find("root=\"2\""));
    EXPECT_LT(xml.find("root=\"2\""), xml.find("softwareName"));
    EXPECT_LT(xml.find("softwareName"), xml.find("playedManufacturedDevice"));

    CAssignedAuthorType type;
    type.m_AssignedPerson.m_Name.SetFullName("P");
    EXPECT_EQ(Xml(type, "assignedAuthorType").rfind("<assignedAuthorType>\n", 0), 0u);

    CRelatedObservation observation;
    observation.m_Author.m_AssignedEntity.m_Id.m_Root.SetString("1");
    EXPECT_NE(Xml(observation, "relatedObservation").find("<author typeCode=\"AUT\">"), std::string::npos);
}

TEST(AecgClinicalTrial, ListsGrowAndCopiesReplaceItems) {
    CClinicalTrial trial;
    CTag* item = trial.GetChildListItem(&trial.m_Location, 2);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetName(), "location");
    EXPECT_EQ(trial.m_Location.GetCount(), 3);
    CSeries series;
    EXPECT_EQ(trial.GetChildListItem(&series.m_Component, 0), nullptr);

    CClinicalTrial other;
    other.m_ResponsibleParty.GetAt(0).m_TrialInvestigator.m_Id.m_Root.SetString("I");
    trial = other;
    EXPECT_EQ(trial.m_Location.GetCount(), 0);
    EXPECT_EQ(trial.m_ResponsibleParty.GetCount(), 1);
    trial = trial;
    EXPECT_EQ(trial.m_ResponsibleParty.GetAt(0).m_TrialInvestigator.m_Id.m_Root.Get(), "I");

    CReferenceEventComponent reference;
    EXPECT_EQ(Xml(reference, "component"), "");
    reference.m_ReferenceEvent.m_Code.m_Code.SetString("R");
    EXPECT_EQ(Xml(reference, "component"), "<component typeCode=\"COMP\" contextConductionInd=\"true\">\n"
                                           "\t<referenceEvent classCode=\"ACT\" moodCode=\"DEF\">\n"
                                           "\t\t<code code=\"R\"/>\n\t</referenceEvent>\n</component>\n");
}
