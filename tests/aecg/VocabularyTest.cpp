/*
 * Checks how codes and display names are looked up across code systems that share an OID or differ
 * only in its letter case, and that a nested value set survives a Boost binary archive. The
 * lookups write into a caller's string, which is emptied when nothing matches, so a stale value
 * cannot pass for a result.
 */
#include "aecg/VocabularySerialization.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <gtest/gtest.h>

#include <sstream>

using namespace Velt::VocabularyManagement;

namespace {
CCodeSystem System(const char* oid, std::vector<CCodedConcept> codes) {
    CCodeSystem system;
    system.OID = oid;
    system.Codes = std::move(codes);
    return system;
}
} // namespace

TEST(AecgVocabulary, LookupsStopOrSearchAsTheOidRulesSay) {
    CCodeSystemCollection empty;
    std::string out = "x";
    EXPECT_FALSE(empty.ContainsCode("A", "1"));
    empty.GetCode(out, "A", "1");
    EXPECT_EQ(out, "");

    CCodeSystemCollection collection;
    // Both systems have the same OID. ContainsDisplayName searches on into the second, but GetCode
    // stops at the first, which has no "Lead I", and returns an empty string.
    collection.CodeSystems.push_back(System("2.16.840.1.113883.6.24", {{"C1", "Other", ""}}));
    collection.CodeSystems.push_back(System("2.16.840.1.113883.6.24", {{"C2", "Lead I", ""}, {"C3", "Lead I", ""}}));
    EXPECT_TRUE(collection.ContainsDisplayName("Lead I", "2.16.840.1.113883.6.24"));
    collection.GetCode(out, "Lead I", "2.16.840.1.113883.6.24");
    EXPECT_EQ(out, "");
    collection.GetCode(out, "Other", "2.16.840.1.113883.6.24");
    EXPECT_EQ(out, "C1");
    // Asked directly, a system with two concepts of the same display name gives the first, C2.
    collection.CodeSystems[1].GetCode(out, "Lead I");
    EXPECT_EQ(out, "C2");

    CCodeSystemCollection cased;
    cased.CodeSystems.push_back(System("1.A", {{"C", "D", ""}}));
    // GetCode ignores case in the OID; GetDisplayName does not, and finds nothing for a null OID
    // either.
    cased.GetCode(out, "D", "1.a");
    EXPECT_EQ(out, "C");
    cased.GetDisplayName(out, "C", "1.a");
    EXPECT_EQ(out, "");
    cased.GetDisplayName(out, "C", nullptr);
    EXPECT_EQ(out, "");
}

TEST(AecgVocabulary, BinaryArchiveRoundTrip) {
    CValueSetCollection sets;
    sets.Version = 1.5f;
    CValueSet set;
    set.Name = "Leads";
    set.include.push_back(CValueSet());
    // The flag is true by default, so a false one on the nested set proves that it is really
    // stored.
    set.include[0].complete = false;
    set.partialCodeSystem = System("1.2", {{"C", "D", "E"}});
    sets.ValueSets.push_back(set);

    std::stringstream stream;
    {
        // The inner scope destroys the output archive before the stream is read, since Boost may
        // finish writing in the destructor.
        boost::archive::binary_oarchive out(stream);
        out << sets;
    }
    CValueSetCollection back;
    boost::archive::binary_iarchive in(stream);
    in >> back;
    ASSERT_EQ(back.ValueSets.size(), 1u);
    EXPECT_EQ(back.Version, 1.5f);
    EXPECT_TRUE(back.ValueSets[0].complete);
    ASSERT_EQ(back.ValueSets[0].include.size(), 1u);
    EXPECT_FALSE(back.ValueSets[0].include[0].complete);
    EXPECT_EQ(back.ValueSets[0].partialCodeSystem.Codes[0].description, "E");
}
