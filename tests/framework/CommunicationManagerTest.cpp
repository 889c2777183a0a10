#include "FakeModules.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Velt::Framework;
using Velt::Framework::Testing::CRecordingModule;

namespace {

class CommunicationManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager.GetLogger()->AddHandler(&handler);
        for (const char* name : {"A", "B", "C"}) {
            modules.push_back(std::make_unique<CRecordingModule>(name, &journal));
            manager.RegisterModule(modules.back().get());
        }
        journal.clear();
        log.clear();
    }
    CRecordingModule& M(int i) { return *modules[static_cast<size_t>(i)]; }

    std::vector<std::string> journal;
    std::vector<std::string> log;
    Testing::CCollectingHandler handler{&log};
    CCommunicationManager manager;
    std::vector<std::unique_ptr<CRecordingModule>> modules;
};

std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

using Journal = std::vector<std::string>;

TEST_F(CommunicationManagerTest, BroadcastReachesEveryOtherModuleInNameOrder) {
    M(1).SendData(7, 1.5);
    EXPECT_EQ(journal, (Journal{"A: recv 7 from B", "C: recv 7 from B"}));

    journal.clear();
    M(0).SendNullData(8, "A"); // addressed to itself: not delivered
    M(0).SendNullData(9, "Nobody");
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(manager.GetDepth(), 0);
}

TEST_F(CommunicationManagerTest, HandlerSendsAreDroppedUnlessTheModuleEnablesItsOutboundFlag) {
    M(0).m_OnReceive = [](CRecordingModule& self, const char*, unsigned id, boost::any&) {
        if (id != 1)
            return;
        self.SendNullData(2, "C"); // dropped: the flag is off while handling
        self.EnableOutBoundCommunication();
        self.SendNullData(3, "C"); // delivered at once, nested inside this handler
        self.DisableOutBoundCommunication();
        self.SendNullData(4, "C");
    };
    M(0).m_OnProvide = [&](CRecordingModule& self, const char*, unsigned, boost::any&) {
        journal.push_back(self.OutBoundCommunication() ? "flag on" : "flag off");
    };
    M(1).SendNullData(1, "A");
    EXPECT_EQ(journal, (Journal{"A: recv 1 from B", "C: recv 3 from A"}));
    EXPECT_TRUE(M(0).OutBoundCommunication()); // switched on again after the delivery
}

TEST_F(CommunicationManagerTest, PostponedMessagesFollowImmediateOnesAndTheRunningHandler) {
    M(0).m_OnReceive = [&](CRecordingModule& self, const char*, unsigned id, boost::any&) {
        if (id != 1)
            return;
        self.EnableOutBoundCommunication();
        self.SendNullData(20, "C", MP_POSTPONED);
        self.SendNullData(21, "C", MP_IMMEDIATE);
        self.DisableOutBoundCommunication();
        journal.push_back("A: handler returns");
    };
    M(1).SendNullData(1, "A");
    EXPECT_EQ(journal, (Journal{"A: recv 1 from B", "C: recv 21 from A", "A: handler returns", "C: recv 20 from A"}));

    journal.clear();
    M(1).SendNullData(5, "C", MP_POSTPONED); // nothing is being handled: handled before the call returns
    EXPECT_EQ(journal, (Journal{"C: recv 5 from B"}));
}

TEST_F(CommunicationManagerTest, AskDataAnswersThroughTheAskersVariable) {
    M(2).m_OnProvide = [](CRecordingModule&, const char*, unsigned id, boost::any& data) {
        int* out = nullptr;
        CastData(data, out);
        *out = static_cast<int>(id) * 10;
    };
    int answer = -1;
    M(0).AskData(4, &answer, "C");
    EXPECT_EQ(answer, 40);

    int untouched = -1;
    M(0).AskData(4, &untouched, "B"); // B provides nothing
    EXPECT_EQ(untouched, -1);
}

TEST_F(CommunicationManagerTest, AskToSendDataHandsANonEmptyAnswerToTheAsker) {
    M(2).m_OnProvide = [](CRecordingModule&, const char*, unsigned, boost::any& answer) { answer = 5; };
    M(0).AskToSendData(11, "C");
    EXPECT_EQ(journal, (Journal{"C: provide 11 to A", "A: recv 11 from C"}));
    journal.clear();
    M(0).AskToSendData(11, "B"); // empty answer: nothing comes back
    EXPECT_EQ(journal, (Journal{"B: provide 11 to A"}));
}

TEST_F(CommunicationManagerTest, RefusesInvalidMessagesWithTheirTexts) {
    int v = 0;
    struct Case {
        std::function<void()> send;
        std::string text;
    } cases[] = {
        {[&] { M(0).AskData(1, &v, ALL_MODULES); }, "ALL_MODULES is not allowed as receiver of MM_ASK_DATA message"},
        {[&] { M(0).AskData(1, &v, "Nobody"); }, "Receiver not found"},
        {[&] {
             boost::any p(&v);
             manager.Communicate("A", MM_ASK_DATA, MP_POSTPONED, 1, p, "B");
         },
         "MP_POSTPONED priority is not allowed with MM_ASK_DATA message"},
        {[&] {
             boost::any p;
             manager.Communicate("A", MM_NO_MESSAGE, MP_IMMEDIATE, 1, p, "B");
         },
         "MM_NOMESSAGE is not allowed to be sent!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(c.send), c.text);
    EXPECT_TRUE(journal.empty());

    // Messages of unregistered or muted senders vanish without an error.
    CRecordingModule stranger("Stranger", &journal);
    stranger.SendNullData(1); // no manager: nothing
    boost::any p;
    manager.Communicate("Stranger", MM_SEND_DATA, MP_IMMEDIATE, 1, p, "A");
    M(1).DisableOutBoundCommunication();
    M(1).SendNullData(1, "A");
    EXPECT_TRUE(journal.empty());
}

TEST_F(CommunicationManagerTest, AFailingHandlerLeavesDepthZeroAndTheRestOfTheBroadcastServed) {
    M(0).m_OnReceive = [](CRecordingModule&, const char*, unsigned, boost::any&) {
        throw std::runtime_error("page failed");
    };
    EXPECT_EQ(ErrorOf([&] { M(1).SendNullData(5); }), "page failed");
    EXPECT_EQ(journal, (Journal{"A: recv 5 from B", "C: recv 5 from B"}));
    EXPECT_EQ(manager.GetDepth(), 0);
    EXPECT_TRUE(M(0).OutBoundCommunication());

    journal.clear();
    M(0).SendNullData(6, "C"); // the failed receiver can send again
    EXPECT_EQ(journal, (Journal{"C: recv 6 from A"}));
}

TEST_F(CommunicationManagerTest, AModuleRemovedByAHandlerIsNotServedFromTheSnapshot) {
    M(0).m_OnReceive = [&](CRecordingModule&, const char*, unsigned, boost::any&) { modules[2].reset(); };
    M(1).SendNullData(5);
    EXPECT_EQ(journal, (Journal{"A: recv 5 from B"}));
    EXPECT_FALSE(manager.IsModuleRegistered("C"));
}

TEST_F(CommunicationManagerTest, RegistryKeepsTheFirstModuleOfANameAndOrdersNamesByteWise) {
    CRecordingModule second("B", &journal);
    manager.RegisterModule(&second);
    EXPECT_EQ(log, (Journal{"Registering B"}));
    EXPECT_TRUE(journal.empty()); // its OnRegister did not run
    EXPECT_EQ(second.CommMngr(), nullptr);

    CRecordingModule status("01B_HolterStatus", nullptr), layout("02D_ApplicationLayout", nullptr);
    manager.RegisterModule(&layout);
    manager.RegisterModule(&status);
    std::vector<std::string> names{"stale"};
    manager.GetRegisteredModules(names);
    EXPECT_EQ(names, (Journal{"01B_HolterStatus", "02D_ApplicationLayout", "A", "B", "C"}));
}

TEST_F(CommunicationManagerTest, LongNamesAreCutTo99Characters) {
    const std::string longName(150, 'x');
    CRecordingModule module(longName.c_str(), &journal);
    manager.RegisterModule(&module);
    EXPECT_TRUE(manager.IsModuleRegistered(std::string(99, 'x').c_str()));
    M(0).SendNullData(1, std::string(99, 'x'));
    EXPECT_EQ(journal.back(), std::string(99, 'x') + ": recv 1 from A");
}

TEST_F(CommunicationManagerTest, UnregisteringAndDeletingFollowTheirOwnRules) {
    manager.UnRegisterModule("A", true);
    EXPECT_EQ(journal, (Journal{"A: unregister"}));
    EXPECT_EQ(M(0).CommMngr(), nullptr);

    journal.clear();
    modules[1].reset(); // deleting a registered module: no OnUnregister
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(manager.IsModuleRegistered("B"));

    {
        CCommunicationManager local;
        CRecordingModule m("Z", &journal);
        local.RegisterModule(&m);
        journal.clear();
        // m outlives nothing: the manager is destroyed first and unregisters it.
        auto unregisterOnDestruction = std::make_unique<CCommunicationManager>();
        CRecordingModule n("Y", &journal);
        unregisterOnDestruction->RegisterModule(&n);
        unregisterOnDestruction.reset();
        EXPECT_EQ(journal.back(), "Y: unregister");
        EXPECT_EQ(n.CommMngr(), nullptr);
    }
}

TEST_F(CommunicationManagerTest, SharedObjectsAreReadByNameAndType) {
    int options = 3;
    manager.SetProperty("Options", &options);
    manager.SetProperty("Path", std::string("/cfg/"));

    int* read = nullptr;
    M(0).GetSharedObject("Options", read);
    EXPECT_EQ(read, &options);

    std::string path;
    M(0).GetSharedObject("Path", path);
    EXPECT_EQ(path, "/cfg/");

    EXPECT_EQ(ErrorOf([&] { M(0).GetSharedObject("Missing", path); }), "Property Missing is not available");
    const std::string cast = ErrorOf([&] { M(0).GetSharedObject("Path", read); });
    EXPECT_EQ(cast.rfind("Cannot cast property Path to requested type: ", 0), 0u) << cast;
    EXPECT_EQ(read, &options);
}

TEST_F(CommunicationManagerTest, SharedObjectKeysPublishAndReadTheirOwnType) {
    namespace Shared = Velt::Framework::SharedObjects;
    std::string path = "unchanged";
    EXPECT_EQ(manager.FindSharedObject(Shared::kConfigurationPath), std::nullopt);
    EXPECT_EQ(ErrorOf([&] { M(0).GetSharedObject(Shared::kConfigurationPath, path); }),
              "Property ConfigurationPath is not available");

    manager.PublishSharedObject(Shared::kConfigurationPath, "/cfg/");
    M(0).GetSharedObject(Shared::kConfigurationPath, path);
    EXPECT_EQ(path, "/cfg/");
    EXPECT_EQ(manager.FindSharedObject(Shared::kConfigurationPath), "/cfg/");

    // A value of another type under the same name is not taken for the key's.
    manager.SetProperty(Shared::kConfigurationPath.Name(), 7);
    EXPECT_EQ(manager.FindSharedObject(Shared::kConfigurationPath), std::nullopt);
    const std::string cast = ErrorOf([&] { M(0).GetSharedObject(Shared::kConfigurationPath, path); });
    EXPECT_EQ(cast.rfind("Cannot cast property ConfigurationPath to requested type: ", 0), 0u) << cast;
    EXPECT_EQ(path, "/cfg/");
}

TEST(CastDataTest, ReportsAWrongTypeWithItsText) {
    boost::any payload(2.5);
    int out = 0;
    try {
        CastData(payload, out);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot cast data to requested type: ", 0), 0u);
    }
    double d = 0;
    CastData(payload, d);
    EXPECT_EQ(d, 2.5);
}

TEST(MessageTest, DebugInfoNamesKindSenderReceiverAndPayload) {
    CMessage m(MM_ASK_DATA, "A", "B");
    m.m_uiDataId = 5;
    m.m_Data = 1;
    EXPECT_EQ(m.DebugInfo(), "MM_ASK_DATA from A to B - uiDataId 5 - anyData NOT empty");
    m.clear();
    EXPECT_EQ(m.DebugInfo(), "MM_NO_MESSAGE from  to ALL_MODULES - uiDataId 0 - anyData empty");
    m.m_Kind = static_cast<MODULES_MESSAGE>(9);
    EXPECT_EQ(m.DebugInfo().rfind("[Unknown MODULES_MESSAGE]", 0), 0u);
}

} // namespace
