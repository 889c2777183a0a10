// The lead modifiers as the program runs them: RecordingEditor.so loaded into the menu "Lead Modifier", switched by
// their menu items and by the command line, changing what a page fetches on a 12-lead recording, and remembered in
// their state files from one run to the next.

#include "framework/DataIds.h"
#include "model/Holter.h"
#include "model/HolterECG.h"

#include "tests/app/ShownProgram.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using namespace Velt::Framework::DataIds;
using namespace Velt::LeadSpecification;
namespace TS = Velt::TestSupport;
using Samples = std::vector<std::int16_t>;

const char* const kRemove4 = "Remove leads III, aVR, aVL, aVF";
const char* const kRemove3 = "Remove leads aVR, aVL, aVF";
const char* const kLimb = "Reconstruct limb leads";
const char* const kFlat = "Hide Lead Fail segments";
const char* const kChest = "Reconstruct CL, CR, CF leads";

// Counts the announcements of a changed signal and asks a command's state as other modules do.
class CProbe : public Velt::Framework::CModule {
public:
    CProbe() : CModule("20_LeadProbe") {}
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned int id, boost::any&) override { m_iChanges += id == kDataModifiersChanged; }
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    bool State(const char* module) {
        bool state = false;
        AskData(kDataModifierState, &state, module);
        return state;
    }
    int m_iChanges = 0;
};

std::vector<int> Codes(const Velt::CHolterECG& chunk) {
    std::vector<int> codes;
    for (const auto& channel : chunk)
        codes.push_back(channel->GetLeadID().GetSpec());
    return codes;
}

Samples Of(const Velt::CHolterECG& chunk, LEAD_SPECIFICATION code) {
    const auto* channel = chunk.FindLead(code);
    return channel ? Samples(channel->begin(), channel->end()) : Samples{};
}

std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class RecordingEditorProgramTest : public TS::CShownProgramTest {
protected:
    void SetUp() override {
        SetUpProgram("recordingeditor-program");
        if (IsSkipped())
            return;
        if (!std::filesystem::exists(m_Bin / "RecordingEditor.so"))
            GTEST_SKIP() << "RecordingEditor.so is not built";
    }
    void StartTwelveLeads(std::vector<std::string> extra = {}) {
        TS::SSyntheticHolterOptions options = DefaultRecording();
        options.leads = 12;
        options.durationSeconds = 30;
        ASSERT_NO_FATAL_FAILURE(Start(nullptr, std::move(extra), options));
        AddProbe(m_Probe);
        // The vertical shift correction would change the samples the identities are checked on.
        m_Probe.SendData(kDataModifierState, false, Velt::Framework::ModuleNames::kVerticalShiftModuleName);
        m_Probe.m_iChanges = 0;
    }
    Velt::CHolterECGPtr Fetch(bool modified) { return m_App->CurrentRecording()->GetECG(0u, 2000u, modified); }
    bool Checked(const char* item) {
        m_pFrame->UpdateCommandUI();
        QAction* action = Item("Lead Modifier", item);
        return action && action->isChecked();
    }

    class CSender : public CProbe {
    public:
        using CModule::SendData;
    };
    CSender m_Probe;
};

} // namespace

TEST_F(RecordingEditorProgramTest, RemovedLimbLeadsComeBackReconstructedByTheIdentities) {
    ASSERT_NO_FATAL_FAILURE(StartTwelveLeads());
    for (const char* item : {kRemove3, kRemove4, kLimb, kFlat, kChest})
        ASSERT_NE(Item("Lead Modifier", item), nullptr) << item;
    const auto stored = Fetch(false);
    ASSERT_EQ(stored->size(), 12u);

    Item("Lead Modifier", kRemove4)->trigger();
    EXPECT_EQ(m_Probe.m_iChanges, 1);
    EXPECT_TRUE(Checked(kRemove4));
    EXPECT_TRUE(m_Probe.State("03A_Remove4Leads"));
    const auto removed = Fetch(true);
    for (int code : Codes(*removed))
        EXPECT_TRUE(code != LEAD_III && code != LEAD_AVR && code != LEAD_AVL && code != LEAD_AVF) << code;
    EXPECT_EQ(removed->size(), 8u);

    // Switched on after the removal, the reconstruction builds the four leads again from I and II.
    Item("Lead Modifier", kLimb)->trigger();
    EXPECT_EQ(m_Probe.m_iChanges, 2);
    const auto rebuilt = Fetch(true);
    ASSERT_EQ(rebuilt->size(), 12u);
    const std::vector<int> codes = Codes(*rebuilt);
    const std::vector<int> tail(codes.end() - 4, codes.end());
    EXPECT_EQ(tail, (std::vector<int>{LEAD_III, LEAD_AVR, LEAD_AVL, LEAD_AVF}));
    const Samples one = Of(*stored, LEAD_I), two = Of(*stored, LEAD_II);
    ASSERT_EQ(Of(*rebuilt, LEAD_III).size(), one.size());
    for (std::size_t i = 0; i < one.size(); ++i) {
        const double a = one[i], b = two[i];
        // Einthoven to the sample; Goldberger with the computed halves rounded away from zero.
        ASSERT_EQ(Of(*rebuilt, LEAD_III)[i], b - a) << i;
        ASSERT_EQ(Of(*rebuilt, LEAD_AVR)[i], std::round(-(a + b) / 2)) << i;
        ASSERT_EQ(Of(*rebuilt, LEAD_AVL)[i], std::round(a - b / 2)) << i;
        ASSERT_EQ(Of(*rebuilt, LEAD_AVF)[i], std::round(b - a / 2)) << i;
        ASSERT_LE(std::abs(Of(*rebuilt, LEAD_AVR)[i] + Of(*rebuilt, LEAD_AVL)[i] + Of(*rebuilt, LEAD_AVF)[i]), 1) << i;
    }

    // Off again: the next fetch is the stored signal; the recording never changed.
    Item("Lead Modifier", kRemove4)->trigger();
    Item("Lead Modifier", kLimb)->trigger();
    EXPECT_EQ(m_Probe.m_iChanges, 4);
    EXPECT_FALSE(Checked(kLimb));
    const auto plain = Fetch(true);
    EXPECT_EQ(Codes(*plain), Codes(*stored));
    EXPECT_EQ(Of(*plain, LEAD_AVR), Of(*stored, LEAD_AVR));
}

TEST_F(RecordingEditorProgramTest, StatesSurviveARestartThroughTheStateFiles) {
    ASSERT_NO_FATAL_FAILURE(StartTwelveLeads());
    Item("Lead Modifier", kRemove3)->trigger();
    Item("Lead Modifier", kFlat)->trigger();
    m_App.reset();
    // A Boost text archive of the command with its one flag.
    const std::filesystem::path config = m_Folder / "cfg";
    EXPECT_EQ(FileText(config / "03B_Remove3Leads.txt"), "22 serialization::archive 18 0 0 1\n");
    EXPECT_EQ(FileText(config / "03A_Remove4Leads.txt"), "22 serialization::archive 18 0 0 0\n");
    std::ofstream(config / "03E_ReconstructLeads.txt", std::ios::binary) << "not an archive";

    ASSERT_NO_FATAL_FAILURE(StartTwelveLeads());
    EXPECT_TRUE(Checked(kRemove3));
    EXPECT_TRUE(Checked(kFlat));
    EXPECT_FALSE(Checked(kRemove4));
    EXPECT_FALSE(Checked(kChest)); // a damaged state file starts the command off
    // Connected once when the recording arrived: aVR, aVL and aVF are gone from the first fetch.
    EXPECT_EQ(Fetch(true)->size(), 9u);
    EXPECT_EQ(Fetch(false)->size(), 12u);
}

// The command line, in a run of the program as a child process.
class RecordingEditorCommandLineTest : public TS::CProgramTest {
protected:
    void SetUp() override { SetUpProgram("recordingeditor-cmdline", {"RecordingEditor.so"}); }
};

TEST_F(RecordingEditorCommandLineTest, SwitchesAreListedOnceAndSwitchCommandsOn) {
    const TS::SProgramRun help = Run({"--hide", "--help"});
    const std::size_t group = help.out.find("Lead Modifier options");
    ASSERT_NE(group, std::string::npos) << help.out << help.err;
    EXPECT_EQ(help.out.find("Lead Modifier options", group + 1), std::string::npos);
    std::size_t last = group;
    for (const char* name :
         {"--remove3Leads", "--remove4Leads", "--reconstructLimbLeads", "--hideLeadFail", "--reconstructCxLeads"}) {
        const std::size_t at = help.out.find(name, group);
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_GT(at, last) << name;
        last = at;
    }
    // The switch is taken and kept for the next run.
    TS::SSyntheticHolterOptions options;
    options.durationSeconds = 20;
    const std::filesystem::path input = m_Folder / "recording.ecg";
    TS::CSyntheticHolter(options).WriteIshne(input);
    // A batch run keeps its settings only in a configuration folder of its own choice.
    const std::filesystem::path config = m_Folder / "state";
    const TS::SProgramRun run =
        Run({"--hide", "--configFolder", config.string(), "--input", input.string(), "--hideLeadFail"});
    EXPECT_NE(run.out.find("Hide Lead Fail segments activated\n"), std::string::npos) << run.out << run.err;
    EXPECT_EQ(TS::ReadFileBytes(config / "03F_FlatRemover.txt"), "22 serialization::archive 18 0 0 1\n");
}
