// The trigger-jitter lead options dialog driven offscreen: the boxes follow the radio buttons and the recording's
// channels, OK without a lead keeps the dialog open, and only "Use following leads" changes the stored mask.

#include "modules/jittercheck/TriggerJitterOptionsDialog.h"

#include "model/HolterECG.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"

#include "tests/support/WindowChecks.h"

#include <gtest/gtest.h>

using namespace Velt;
using namespace Velt::Platform;
using Velt::JitterCheck::CTriggerJitterOptionsDialog;

namespace {

// Three leads, no signal.
class CThreeLeads : public CHolter {
public:
    CThreeLeads() : CHolter("TEST", "") {
        SetSampleRate(200);
        SetResolution(5);
        // Three leads back only the boxes with index 0 to 2, so the first test expects box 3 to
        // stay disabled even under "Use following leads".
        SetNumberOfLeads(3);
        SetSamplesPerLead(1000);
    }
    CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override {
        CHolterECGPtr chunk = CreateChunk(startSample, sampleCount);
        // The order matters: V1 comes second, which is the name the first test expects on "Channel
        // 2". Each channel is sized to the requested count without any sample values being
        // written.
        for (auto lead : {LeadSpecification::LEAD_II, LeadSpecification::LEAD_V1, LeadSpecification::LEAD_V5})
            chunk->AddChannel(lead, GetResolution(), int(GetSampleRate()), sampleCount)->resize(sampleCount);
        return chunk;
    }
};

class TriggerJitterOptionsDialogTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }
};

} // namespace

TEST_F(TriggerJitterOptionsDialogTest, BoxesFollowTheChoiceAndTheRecordingsChannels) {
    CThreeLeads recording;
    Jitter::CTriggerJitterOptions options;
    // Bits 0 and 2: boxes 0 and 2 start ticked and box 1 clear.
    options.SetChnlMask(0x5);
    CTriggerJitterOptionsDialog dialog(options, &recording);
    // Set up before DoModal, which returns only once the dialog has ended; the checks and clicks
    // run while it is open.
    CScopedDialogAnswerer answer([](CDialog& d) {
        auto& dlg = dynamic_cast<CTriggerJitterOptionsDialog&>(d);
        EXPECT_EQ(dlg.GetWindowText(), "Trigger Jitter Options");
        EXPECT_EQ(dlg.ChannelBox(1).GetWindowText(), "Channel 2 ( V1 )");
        // Index 5 lies past the three leads, so the text carries no lead name.
        EXPECT_EQ(dlg.ChannelBox(5).GetWindowText(), "Channel 6");
        // "Use all leads" is chosen: every box is disabled, ticked as the mask says.
        EXPECT_FALSE(dlg.ChannelBox(0).IsWindowEnabled());
        EXPECT_EQ(dlg.ChannelBox(0).GetCheck(), 1);
        EXPECT_EQ(dlg.ChannelBox(1).GetCheck(), 0);
        d.ClickButton(CTriggerJitterOptionsDialog::IDC_USE_FOLLOWING);
        EXPECT_TRUE(dlg.ChannelBox(2).IsWindowEnabled());
        EXPECT_FALSE(dlg.ChannelBox(3).IsWindowEnabled()) << "the recording has three channels";
        EXPECT_EQ(Velt::TestSupport::JoinLines(Velt::TestSupport::TextsThatDoNotFit(*d.Widget())), "");
        EXPECT_FALSE(SaveSnapshot(d.Widget()->grab().toImage(), "trigger-jitter-options").empty());
        // Channel ids are consecutive, so this ticks box 1 and the mask goes from 0x5 to 0x5 | 0x2
        // = 0x7.
        d.ClickButton(CTriggerJitterOptionsDialog::IDC_CHANNEL_1 + 1);
        d.ClickButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(options.GetUseAllLeads(), 0);
    EXPECT_EQ(options.GetChnlMask(), 0x7);
}

TEST_F(TriggerJitterOptionsDialogTest, NoLeadChosenKeepsTheDialogOpenAndAllLeadsKeepsTheMask) {
    Jitter::CTriggerJitterOptions options;
    options.SetChnlMask(0x1);
    // Starts in the "following leads" mode, so that the click on the channel box below takes
    // effect.
    options.SetUseAllLeads(0);
    CTriggerJitterOptionsDialog dialog(options, nullptr);
    // Answers the message box that the refused OK brings up and keeps its text for the check after
    // DoModal.
    CScopedAnswerer message([](const std::string&, const std::string&, unsigned) { return IDOK; });
    CScopedDialogAnswerer answer([](CDialog& d) {
        d.ClickButton(CTriggerJitterOptionsDialog::IDC_CHANNEL_1); // clears the only lead
        d.ClickButton(IDOK);
        EXPECT_FALSE(d.IsEnded());
        // With all leads in use an empty choice is accepted, so the second OK ends the dialog.
        d.ClickButton(CTriggerJitterOptionsDialog::IDC_USE_ALL);
        d.ClickButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(message.LastText(), "No selected channels.\nPlease select at least one channel.");
    EXPECT_EQ(options.GetUseAllLeads(), 1);
    // No box was ticked at the final OK, so storing the boxes would have given 0 here.
    EXPECT_EQ(options.GetChnlMask(), 0x1) << "kept as it was";
}
