// The beat detection options page driven in its property sheet: what it shows for each mode, the lead limit, the
// slider's minutes and what OK and "Reset to defaults" leave in the options.

#include "modules/scanengine/PPageBeatDetectionsOptions.h"

#include "PageTestSupport.h"
#include "model/HolterBase.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"

#include "tests/support/WindowChecks.h"
#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace Velt::Platform;
using Velt::Sordel::CPPageBeatDetectionsOptions;
using Velt::Sordel::CVeltBeatDetectorOptions;
using Page = CPPageBeatDetectionsOptions;

namespace {

// A recording of two labelled leads, or one whose samples cannot be read.
class CTwoLeadRecording : public Velt::CHolterBase {
public:
    explicit CTwoLeadRecording(bool readable) : m_bReadable(readable) {
        SetSampleRate(100);
        SetNumberOfLeads(2);
        SetSamplesPerLead(1000);
    }
    Velt::CHolterECGPtr GetChunck(unsigned start, unsigned count) override {
        if (!m_bReadable)
            throw std::runtime_error("unreadable");
        Velt::CHolterECGPtr chunk = CreateChunk(start, count);
        chunk->AddChannel(Velt::CLeadID(Velt::LeadSpecification::LEAD_II, "II"), 1, 100, count)->resize(count);
        chunk->AddChannel(Velt::CLeadID(Velt::LeadSpecification::LEAD_V1, "V1"), 1, 100, count)->resize(count);
        return chunk;
    }

private:
    bool m_bReadable;
};

class BeatDetectionPageTest : public Velt::ScanEngineTest::CPageTest {
protected:
    CScopedAnswerer boxes{[this](const std::string& text, const std::string&, unsigned type) {
        messages.push_back(text);
        types.push_back(type);
        return IDOK;
    }};
    std::vector<std::string> messages;
    std::vector<unsigned> types;
};

CVeltBeatDetectorOptions Options(int start, int end, int mask, int sensitivity) {
    CVeltBeatDetectorOptions options;
    options.SetStartMinute(start);
    options.SetEndMinute(end);
    options.SetChnlMask(mask);
    options.SetChnlMaskTemplates(1);
    options.SetNoiseDetectorSensitivity(sensitivity);
    return options;
}

} // namespace

TEST_F(BeatDetectionPageTest, DetectionPageShowsTheOptionsAndStoresWhatTheUserChose) {
    CTwoLeadRecording recording(true);
    Page page(Options(100, 2000, 0b111, 1), &recording, false, false, 3000, false);
    const INT_PTR result = Show(page, [&](CPropertySheet&) {
        EXPECT_EQ(page.Title(), "Beat Detection Settings");
        double low = 0, high = 0;
        page.Slider().GetRange(low, high);
        EXPECT_EQ(high, 300);
        EXPECT_EQ(page.Slider().GetLeft(), 10);
        EXPECT_EQ(page.Slider().GetRight(), 200);
        EXPECT_EQ(page.GetDlgItemText(Page::IDC_RANGE_TITLE),
                  "Select start and end minutes for analisys ( from 0 to 3000 minutes [2 days] )");
        EXPECT_EQ(page.GetDlgItemText(Page::IDC_SELECTION_TEXT),
                  "Current selection is from 100 to 2000 minutes.[1.389 days]");
        for (int id : {Page::IDC_RANGE_SLIDER, Page::IDC_RANGE_TITLE, Page::IDC_SELECTION_TEXT, Page::IDC_AUTO_MERGE,
                       Page::IDC_LOW_SENSITIVITY, Page::IDC_RESET, Page::IDC_FIRST_LEAD + 11})
            EXPECT_TRUE(Enabled(page, id)) << id;
        EXPECT_EQ(page.IsDlgButtonChecked(Page::IDC_LOW_SENSITIVITY + 1), 1u);
        EXPECT_EQ(page.IsDlgButtonChecked(Page::IDC_AUTO_MERGE), 1u);
        EXPECT_EQ(page.GetDlgItemText(Page::IDC_FIRST_LEAD), "Channel 1 ( II )");
        EXPECT_EQ(page.GetDlgItemText(Page::IDC_FIRST_LEAD + 1), "Channel 2 ( V1 )");
        EXPECT_EQ(page.GetDlgItemText(Page::IDC_FIRST_LEAD + 2), "Channel 3");
        EXPECT_FALSE(Visible(page, Page::IDC_ADVANCED)); // nothing beyond the page differs from the defaults
        SaveSnapshot(page, "BeatDetectionPage");

        // Seven steps of a minute move the start to minute 107, and the text follows.
        for (int i = 0; i < 7; ++i) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            QApplication::sendEvent(page.Slider().Widget(), &key);
        }
        EXPECT_EQ(page.GetDlgItemText(Page::IDC_SELECTION_TEXT),
                  "Current selection is from 107 to 2000 minutes.[1.389 days]");

        // Five more leads make eight; a ninth is refused and unchecked again.
        for (int i = 3; i < 8; ++i)
            Click(page, Page::IDC_FIRST_LEAD + i);
        EXPECT_TRUE(messages.empty());
        Click(page, Page::IDC_FIRST_LEAD + 8);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Cannot select more than 8 channels for analisys.");
        EXPECT_EQ(page.IsDlgButtonChecked(Page::IDC_FIRST_LEAD + 8), 0u);
        Click(page, Page::IDC_LOW_SENSITIVITY + 2);
        Click(page, Page::IDC_AUTO_MERGE);
    });
    EXPECT_EQ(result, IDOK);
    const CVeltBeatDetectorOptions& out = page.Options();
    EXPECT_EQ(out.GetStartMinute(), 107);
    EXPECT_EQ(out.GetEndMinute(), 2000);
    EXPECT_EQ(out.GetChnlMask(), 0xFF);
    EXPECT_EQ(out.GetChnlMaskTemplates(), 0xFF);
    EXPECT_EQ(out.GetNoiseDetectorSensitivity(), 2);
    EXPECT_EQ(out.GetAutoMerge(), 0);
}

TEST_F(BeatDetectionPageTest, TemplatePageAcceptsAnyLeadsAndChangesOnlyTheTemplateMask) {
    Page page(Options(0, 600, 0b11, 0), nullptr, false, true, 600, false);
    EXPECT_EQ(page.Title(), "Templates Generation Settings");
    Show(page, [&](CPropertySheet&) {
        for (int id : {Page::IDC_RANGE_SLIDER, Page::IDC_RANGE_TITLE, Page::IDC_SELECTION_TEXT,
                       Page::IDC_LOW_SENSITIVITY, Page::IDC_LOW_SENSITIVITY + 2}) {
            EXPECT_FALSE(Visible(page, id)) << id;
            EXPECT_FALSE(Enabled(page, id)) << id;
        }
        EXPECT_EQ(page.GetDlgItemText(Page::IDC_LOW_SENSITIVITY + 1), "Standard Sensitivity");
        EXPECT_EQ(page.GetDlgItemText(Page::IDC_FIRST_LEAD + 4), "Channel 5"); // no recording: no names
        EXPECT_EQ(page.IsDlgButtonChecked(Page::IDC_FIRST_LEAD), 1u);          // from the template mask
        EXPECT_EQ(page.IsDlgButtonChecked(Page::IDC_FIRST_LEAD + 1), 0u);
        for (int i = 1; i < Page::kLeadCount; ++i)
            Click(page, Page::IDC_FIRST_LEAD + i);
        // The unused lead choice is there, hidden, and a group of its own: it leaves the sensitivity alone.
        for (int id : {Page::IDC_DETECTION_LEADS_ONLY, Page::IDC_ALL_LEADS})
            EXPECT_FALSE(Visible(page, id)) << id;
        EXPECT_EQ(page.IsDlgButtonChecked(Page::IDC_LOW_SENSITIVITY), 1u);
        Click(page, Page::IDC_ALL_LEADS);
        EXPECT_EQ(page.IsDlgButtonChecked(Page::IDC_ALL_LEADS), 1u);
        EXPECT_EQ(page.IsDlgButtonChecked(Page::IDC_LOW_SENSITIVITY), 1u);
        // The page's own layout: every text inside its control, in the page's font.
        EXPECT_EQ(Velt::TestSupport::JoinLines(Velt::TestSupport::TextsThatDoNotFit(*page.Widget())), "");
        SaveSnapshot(page, "TemplatesGenerationPage");
    });
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(page.Options().GetChnlMaskTemplates(), 0xFFF);
    EXPECT_EQ(page.Options().GetChnlMask(), 0b11);
    EXPECT_EQ(page.Options().GetNoiseDetectorSensitivity(), 0);
}

TEST_F(BeatDetectionPageTest, MultidayPageLocksTheRangeAndResetTurnsAutoMergeOff) {
    CVeltBeatDetectorOptions options = Options(10, 500, 0b1000, 0);
    options.SetTargetTemplateCnt(50);
    CTwoLeadRecording unreadable(false);
    Page page(options, &unreadable, false, false, 86400, true);
    Show(page, [&](CPropertySheet&) {
        for (int id : {Page::IDC_RANGE_SLIDER, Page::IDC_RANGE_TITLE, Page::IDC_SELECTION_TEXT, Page::IDC_AUTO_MERGE})
            EXPECT_FALSE(Enabled(page, id)) << id;
        EXPECT_TRUE(Enabled(page, Page::IDC_LOW_SENSITIVITY));
        EXPECT_EQ(page.GetDlgItemText(Page::IDC_FIRST_LEAD), "Channel 1"); // unreadable: no names
        // The advanced text lists what differs beyond the page's own keys.
        ASSERT_TRUE(Visible(page, Page::IDC_ADVANCED));
        Click(page, Page::IDC_ADVANCED);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("TargetTemplateCnt: 50"), std::string::npos) << messages[0];
        EXPECT_EQ(messages[0].find("StartMinute"), std::string::npos) << messages[0];
        EXPECT_EQ(types[0] & MB_ICONMASK, static_cast<unsigned>(MB_ICONINFORMATION));

        Click(page, Page::IDC_RESET);
        EXPECT_EQ(page.IsDlgButtonChecked(Page::IDC_AUTO_MERGE), 0u);
        EXPECT_EQ(page.IsDlgButtonChecked(Page::IDC_FIRST_LEAD), 1u); // the default leads 1 and 2
        EXPECT_EQ(page.IsDlgButtonChecked(Page::IDC_FIRST_LEAD + 3), 0u);
        EXPECT_EQ(page.IsDlgButtonChecked(Page::IDC_LOW_SENSITIVITY + 2), 1u);
        EXPECT_FALSE(Visible(page, Page::IDC_ADVANCED));
    });
    EXPECT_EQ(page.Options().GetAutoMerge(), 0);
    EXPECT_EQ(page.Options().GetChnlMask(), 3);
    EXPECT_EQ(page.Options().GetTargetTemplateCnt(), 100);
    EXPECT_EQ(page.Options().GetStartMinute(), 0);
    EXPECT_EQ(page.Options().GetEndMinute(), 86400);
}

TEST_F(BeatDetectionPageTest, EmptyLeadSelectionKeepsThePageOpen) {
    Page page(Options(0, 100, 0b1, 2), nullptr, false, false, 100, false);
    Show(page, [&](CPropertySheet& sheet) {
        Click(page, Page::IDC_FIRST_LEAD); // the only lead off
        EXPECT_FALSE(sheet.PressButton(PSBTN_OK));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "No selected channels.\nPlease select at least one channel.");
        Click(page, Page::IDC_FIRST_LEAD + 5);
    });
    EXPECT_EQ(page.Options().GetChnlMask(), 0b100000);
}

TEST_F(BeatDetectionPageTest, ReadOnlyPageLetsNothingChangeYetClosesWithOk) {
    // A settings file may hold no leads at all; a page that only shows them must not trap the sheet.
    Page page(Options(0, 100, 0, 1), nullptr, true, false, 100, false);
    const INT_PTR result = Show(page, [&](CPropertySheet&) {
        for (int id : {Page::IDC_RANGE_SLIDER, Page::IDC_AUTO_MERGE, Page::IDC_LOW_SENSITIVITY, Page::IDC_RESET,
                       Page::IDC_FIRST_LEAD, Page::IDC_FIRST_LEAD + 11})
            EXPECT_FALSE(Enabled(page, id)) << id;
        EXPECT_TRUE(Enabled(page, Page::IDC_SELECTION_TEXT));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(messages.empty());
}

TEST_F(BeatDetectionPageTest, CustomSensitivityWithoutAButtonSurvivesOk) {
    CVeltBeatDetectorOptions options = Options(0, 100, 1, 3);
    options.SetNoiseDetectorMask(5);
    Page page(options, nullptr, false, false, 100, false);
    Show(page, [&](CPropertySheet&) {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(page.IsDlgButtonChecked(Page::IDC_LOW_SENSITIVITY + i), 0u);
    });
    CVeltBeatDetectorOptions out;
    page.GetOptions(out);
    EXPECT_EQ(out.GetNoiseDetectorSensitivity(), 3);
    EXPECT_EQ(out.GetNoiseDetectorMask(), 5);
}

TEST_F(BeatDetectionPageTest, MinuteCountIsCappedAtTheLastMinuteTheDetectorKnows) {
    Page page(Options(0, 279360, 1, 2), nullptr, false, false, 400000, false);
    EXPECT_EQ(page.MinuteCount(), 279360.0f);
    Show(page, [&](CPropertySheet&) {
        EXPECT_EQ(page.GetDlgItemText(Page::IDC_RANGE_TITLE),
                  "Select start and end minutes for analisys ( from 0 to 279360 minutes [194 days] )");
    });
    EXPECT_EQ(page.Options().GetEndMinute(), 279360);
}
