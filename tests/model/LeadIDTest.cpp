#include "model/LeadID.h"
#include "model/DataChannel.h"

#include <gtest/gtest.h>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include <map>
#include <sstream>
#include <thread>
#include <vector>

using namespace Velt;
using namespace Velt::LeadSpecification;

TEST(LeadID, NamesAndLabels) {
    EXPECT_STREQ(GetLeadName(-9), "Lead not present");
    EXPECT_STREQ(GetLeadName(-1), "Undefined");
    EXPECT_STREQ(GetLeadName(10), "aVF");
    EXPECT_STREQ(GetLeadName(38), "Custom");
    EXPECT_STREQ(GetLeadName(39), "Undefined");
    EXPECT_EQ(CLeadID(LEAD_I, "I").GetLabel(), "I");
    EXPECT_TRUE(CLeadID(LEAD_I, "I").HasOwnLabel());
    EXPECT_EQ(CLeadID(LEAD_I, "").GetLabel(), "I");
    EXPECT_THROW(CLeadID(LEAD_CUSTOM, ""), std::runtime_error);
    EXPECT_THROW(CLeadID(std::string()), std::runtime_error);
}

TEST(LeadID, EqualityAndKeyOrder) {
    EXPECT_EQ(CLeadID("Chest"), CLeadID("CHEST"));
    EXPECT_NE(CLeadID(LEAD_I, ""), CLeadID("I"));
    std::map<CLeadID, int> leads;
    leads[CLeadID(LEAD_V9R, "")] = 37;
    leads[CLeadID("beta")] = 2;
    leads[CLeadID("Alpha")] = 1;
    leads[CLeadID(LeadSpecification::LEAD_SPECIFICATION(39), "x")] = 39;
    leads[CLeadID(LEAD_I, "")] = 5;
    std::vector<int> order;
    for (auto& [lead, v] : leads)
        order.push_back(v);
    EXPECT_EQ(order, (std::vector<int>{5, 37, 1, 2, 39}));
}

// Labels are kept once for the process: leads made on several threads at once with the same labels (in any case) and
// with labels of their own keep their texts, compare by label ignoring case, and copies and assignments keep them.
TEST(LeadID, LabelsMadeOnSeveralThreadsKeepTheirTexts) {
    constexpr int kThreads = 4, kLeads = 200;
    std::vector<std::vector<CLeadID>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &made] {
            for (int i = 0; i < kLeads; ++i) {
                made[t].emplace_back(std::string(t % 2 ? "LEAD " : "lead ") + std::to_string(i));
                made[t].emplace_back("thread " + std::to_string(t) + " lead " + std::to_string(i));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLeads; ++i) {
            const CLeadID& shared = made[t][2 * i];
            CLeadID own(LEAD_V1, "");
            own = made[t][2 * i + 1];
            EXPECT_EQ(shared.GetLabel(), std::string(t % 2 ? "LEAD " : "lead ") + std::to_string(i));
            EXPECT_EQ(own.GetLabel(), "thread " + std::to_string(t) + " lead " + std::to_string(i));
            EXPECT_EQ(own.GetSpec(), LEAD_CUSTOM);
            EXPECT_EQ(shared, made[(t + 1) % kThreads][2 * i]);
            EXPECT_NE(own, made[(t + 1) % kThreads][2 * i + 1]);
            EXPECT_FALSE(shared < made[(t + 1) % kThreads][2 * i]);
            EXPECT_TRUE(made[t][0] < shared || i == 0);
        }
}

TEST(LeadID, FromLabelTable) {
    const std::tuple<const char*, int, bool> cases[] = {
        {"aVF", 10, false},   {"avf", 38, true},       {"Lead not present", -9, false},
        {"Custom", 38, true}, {"Undefined", 38, true}, {"Unknown", 0, false},
        {"V9R", 37, false},
    };
    for (auto [label, code, custom] : cases) {
        const CLeadID lead = MakeLeadIDFromLabel(label);
        EXPECT_EQ(lead.GetSpec(), code) << label;
        EXPECT_EQ(lead.HasOwnLabel(), custom) << label;
    }
    EXPECT_THROW(MakeLeadIDFromLabel(""), std::runtime_error);
}

TEST(LeadID, TextArchiveRoundTrip) {
    std::stringstream stream;
    {
        boost::archive::text_oarchive out(stream);
        const CLeadID a(LEAD_V2, ""), b("Custom chest");
        out << a << b;
    }
    boost::archive::text_iarchive in(stream);
    CLeadID a, b;
    in >> a >> b;
    EXPECT_EQ(a.GetSpec(), LEAD_V2);
    EXPECT_FALSE(a.HasOwnLabel());
    EXPECT_EQ(b.GetLabel(), "Custom chest");
}

TEST(DataChannel, ConstructionAndBoundsChecks) {
    EXPECT_THROW(CDataChannel<short>(CLeadID(), 0, 0), std::logic_error);
    try {
        CDataChannel<short>(CLeadID(), 0, 0);
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Resolution cannot be 0");
    }
    EXPECT_THROW(CDataChannel<short>(CLeadID(), 200, 0), std::logic_error);
    CDataChannel<short> channel(CLeadID(LEAD_I, ""), 200, 200);
    channel.push_back(1);
    EXPECT_EQ(channel.At(0), 1);
    EXPECT_THROW(channel.At(1), std::out_of_range);
}

TEST(DataChannel, RemoveMeanTable) {
    struct Case {
        std::vector<short> in;
        bool changed;
        std::vector<short> out;
    };
    const short X = -32768;
    const Case cases[] = {
        {{}, false, {}},
        {{X, X}, false, {X, X}},
        {{32767, X, -20000}, true, {26384, X, -26383}},
        {{10, 20, 30}, true, {-10, 0, 10}},
        {{32767, -32767}, true, {32767, -32767}},
    };
    for (const Case& c : cases) {
        CDataChannel<short> channel(CLeadID(LEAD_I, ""), 200, 200);
        channel.assign(c.in.begin(), c.in.end());
        EXPECT_EQ(channel.RemoveMean(), c.changed);
        EXPECT_EQ(std::vector<short>(channel.begin(), channel.end()), c.out);
    }
}
