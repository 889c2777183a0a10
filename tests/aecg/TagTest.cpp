/*
 * Exercises the tag model without any parser: the word table, lists that grow on access, copying,
 * and the rule that decides whether a tag is written. A tag's element name belongs to its place in
 * the parent, while its content moves with copies. The tests therefore set values deep in the
 * model, then look at the names or at the XML that the Xml helper gets from CTagElement.
 * Indentation and attribute order are part of what is compared.
 */
#include "aecg/AnnotatedECG.h"
#include "aecg/TagWriter.h"

#include <gtest/gtest.h>

using namespace Velt;
using namespace Velt::Aecg;

namespace {
std::string Xml(CTag& tag) {
    return CTagElement(&tag).ToString();
}
} // namespace

TEST(AecgWordTable, HoldsTheModelWordsAndRefusesOthers) {
    auto& words = GetAecgWordTable();
    EXPECT_EQ(words.GetCount(), 153);
    // Indexes start at 1, so the last of the 153 words has index 153 and index 0 is left to mean
    // the empty text.
    EXPECT_EQ(words.GetIndex("ACT"), 1);
    EXPECT_EQ(words.GetIndex("AnnotatedECG"), 5);
    EXPECT_EQ(words.GetIndex("xsi:schemaLocation"), 153);
    EXPECT_EQ(words.GetText(0), "");
    try {
        words.GetIndex("nonsense");
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "nonsense is not available in CStringPredefineds");
    }
    CStringPredefineds table;
    // Fills the table to its limit of 255 words; the next Add must throw and leave the count as it
    // was.
    for (int i = 0; i < 255; ++i)
        table.Add("w" + std::to_string(i));
    EXPECT_THROW(table.Add("one more"), std::runtime_error);
    EXPECT_EQ(table.GetCount(), 255);
}

TEST(AecgTagList, GrowsToTheIndexAndNamesOnlyTheFetchedItem) {
    CSeries series;
    auto& list = series.m_Derivation;
    EXPECT_EQ(list.GetName(), "derivation");
    // Fetching index 5 creates items 0 to 5, but only item 5 gets the list's element name; item 2
    // stays unnamed until fetched.
    list.GetAt(5);
    EXPECT_EQ(list.GetCount(), 6);
    EXPECT_EQ(list[5].GetName(), "derivation");
    EXPECT_EQ(list[2].GetName(), "");
    EXPECT_EQ(list[5].m_DerivedSeries.GetName(), "derivedSeries");
    // An index of -1 appends one item, taking the count from 6 to 7.
    list.GetAt(-1);
    EXPECT_EQ(list.GetCount(), 7);
    EXPECT_THROW(list.GetAt(CTagList<CDerivation>::kMaxItems), std::length_error);
}

TEST(AecgTag, CopiesNeverCarryTheElementName) {
    CAnnotatedECG doc;
    doc.m_Code.m_Code.SetString("X");
    CCode reason = doc.m_ReasonCode;
    EXPECT_EQ(reason.GetName(), "");
    doc.m_ReasonCode = doc.m_Code;
    EXPECT_EQ(doc.m_ReasonCode.GetName(), "reasonCode");
    EXPECT_EQ(doc.m_ReasonCode.m_Code.Get(), "X");

    CSeries named("series");
    CSeries other;
    // Only item 2 of the source is named, and the target starts with five items. After the
    // assignment the target has three, each carrying the name from its own list.
    other.m_Component.GetAt(2);
    named.m_Component.GetAt(4);
    named = other;
    EXPECT_EQ(named.GetName(), "series");
    EXPECT_EQ(named.m_Component.GetCount(), 3);
    for (auto& item : named.m_Component)
        EXPECT_EQ(item.GetName(), "component");
}

TEST(AecgTag, EmptyActsAreNotWrittenWhateverTheirCodes) {
    CSeries series("series");
    EXPECT_TRUE(series.IsEmpty());
    EXPECT_EQ(Xml(series), "");
    // The preset classCode and moodCode do not count as content; one real value below the series
    // is enough to have it written with them.
    series.m_Code.m_Code.SetString("RHYTHM");
    EXPECT_EQ(Xml(series), "<series classCode=\"OBSSER\" moodCode=\"EVN\">\n\t<code code=\"RHYTHM\"/>\n</series>\n");
}

TEST(AecgTag, OrderedChildrenInterleaveListItems) {
    CTimepointEvent event;
    event.SetName("timepointEvent");
    event.m_Code.m_Code.SetString("V1");
    // Item 1 is filled before item 0 to show that output follows the index, not the order of the
    // calls.
    event.m_ReasonCode.GetAt(1).m_Code.SetString("R2");
    event.m_ReasonCode.GetAt(0).m_Code.SetString("R1");
    event.m_Performer.m_StudyEventPerformer.m_Id.m_Root.SetString("P");
    EXPECT_EQ(Xml(event), "<timepointEvent classCode=\"CTTEVENT\" moodCode=\"EVN\">\n"
                          "\t<code code=\"V1\"/>\n"
                          "\t<reasonCode code=\"R1\"/>\n"
                          "\t<reasonCode code=\"R2\"/>\n"
                          "\t<performer typeCode=\"PRF\" contextControlCode=\"OP\">\n"
                          "\t\t<studyEventPerformer classCode=\"ASSIGNED\">\n"
                          "\t\t\t<id root=\"P\"/>\n"
                          "\t\t</studyEventPerformer>\n"
                          "\t</performer>\n"
                          "</timepointEvent>\n");
}
