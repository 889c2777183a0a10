// The strip editor page's strips for printing, offscreen without the program: a strip selected at a position through
// its details dialog (comment, length, layout), refused twice, taken from the automatic strips; the review dialog of
// both lists; the automatic strips chosen from the recording's episodes; and the report's side: the items offered,
// page counts, and strip pages drawn into the report's bitmap with their traces inside their blocks (pixel probes,
// PNG snapshots).

#include "modules/stripeditor/AutomaticStrips.h"
#include "modules/stripeditor/DlgAutomaticStrips.h"
#include "modules/stripeditor/DlgSelectedStrips.h"
#include "modules/stripeditor/DlgStripDetails.h"
#include "modules/stripeditor/StripEditor.h"
#include "modules/stripeditor/StripEditorOptionsFile.h"
#include "modules/stripeditor/StripReportPages.h"

#include "framework/CommunicationManager.h"
#include "framework/DataIds.h"
#include "framework/ItemToPrint.h"
#include "framework/SharedObjects.h"
#include "model/AnnotationTypes.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"
#include "tests/framework/FakeModules.h"
#include "tests/model/TestRecording.h"
#include "tests/support/TempFolder.h"
#include "vcore/ShortCutKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

using namespace Velt;
using namespace Velt::Platform;
using namespace Velt::StripEditor;
using namespace Velt::AnnotationSpecification;
using namespace Velt::Framework::DataIds;

namespace {

constexpr unsigned kRate = 200;

// A recording whose leads carry a beat-like spike every 0.8 s, so that a trace shows well above its baseline.
class CSpikeRecording : public Testing::CTestRecording {
public:
    CSpikeRecording(int leads) : CTestRecording(kRate, int(kRate) * 3600, leads) {}
    CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override {
        CHolterECGPtr chunk = CreateChunk(startSample, sampleCount);
        for (int lead = 0; lead < GetNumberOfLeads(); ++lead) {
            auto* channel = chunk->AddChannel(LeadSpecification::LEAD_SPECIFICATION(LeadSpecification::LEAD_I + lead),
                                              GetResolution(), int(GetSampleRate()), sampleCount);
            for (unsigned i = 0; i < sampleCount; ++i) {
                const unsigned phase = (startSample + i) % 160;
                channel->push_back(std::int16_t(phase < 6 ? 200 : 0)); // 1 mV at 200 counts per mV
            }
        }
        return chunk;
    }
};

class StripsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        for (int t = 100; t < int(kRate) * 3600; t += 160)
            recording.GetAnnotationSet().AddAnnotationOfType(AT_BEAT_NORMAL)->SetStart(t);
        page.PageWidget()->resize(1000, 600);
        page.Widget()->show();
        page.OnSetActive();
        Deliver(kDataRecording, static_cast<CHolter*>(&recording));
    }
    template <class T> void Deliver(unsigned id, T value, const char* sender = "01A_QuorvelApp") {
        boost::any data = value;
        page.ReceiveData(sender, id, data);
    }
    std::vector<std::pair<std::string, int>> Offered() {
        std::vector<std::pair<std::string, int>> items;
        boost::any data = &items;
        page.ProvideData("UM_Report", kDataPrePrint, data);
        return items;
    }
    // A page of an item at 4 pixels per millimetre on A4.
    std::unique_ptr<Framework::CItemToPrint> Request(int kind, int index) {
        auto item = std::make_unique<Framework::CItemToPrint>();
        item->ModuleName = "Strip Editor";
        item->ItemId = kind;
        item->Right = 4 * 190;
        item->Bottom = 4 * 270;
        item->PixelsPerMm = 4;
        item->PageIndex = index;
        boost::any count = item.get();
        page.ProvideData("UM_Report", kDataReportPageCount, count);
        return item;
    }
    std::unique_ptr<Framework::CItemToPrint> Draw(int kind, int index) {
        std::unique_ptr<Framework::CItemToPrint> item = Request(kind, index);
        Deliver(kDataPrePrint, item.get(), "UM_Report");
        return item;
    }

    CSpikeRecording recording{3};
    CStripEditor page;
};

// Dark pixels of the trace in a rectangle of the image.
int DarkPixels(const QImage& image, const CRect& rect) {
    int dark = 0;
    for (int y = std::max(0, int(rect.top)); y < std::min(image.height(), int(rect.bottom)); ++y)
        for (int x = std::max(0, int(rect.left)); x < std::min(image.width(), int(rect.right)); ++x)
            if (qGray(image.pixel(x, y)) < 60)
                ++dark;
    return dark;
}

} // namespace

TEST_F(StripsPageTest, SelectedStripTakesItsDetailsAndIsKeptInTheRecording) {
    int dialogs = 0;
    {
        CScopedDialogAnswerer answer([&](CDialog& shown) {
            ++dialogs;
            auto& dialog = dynamic_cast<CDlgLabel&>(shown);
            EXPECT_EQ(dialog.Lengths().GetCurSel(), 0);                                      // "7s"
            EXPECT_FALSE(dialog.GetDlgItem(CDlgLabel::IDC_TWELVE_LEADS)->IsWindowEnabled()); // three leads
            EXPECT_FALSE(dialog.GetDlgItem(CDlgLabel::IDC_MINIATURE)->IsWindowEnabled());
            dialog.GetDlgItem(CDlgLabel::IDC_COMMENT)->SetWindowText("Dizziness");
            dialog.Lengths().Choose(1); // 14 s: the page re-centres the strip at once
            dialog.ClickButton(IDOK);
        });
        page.SelectStripForPrinting(100000);
    }
    ASSERT_EQ(dialogs, 1);
    ASSERT_EQ(page.SelectedStrips().size(), 1u);
    const CStripToPrint strip = page.SelectedStrips()[0];
    EXPECT_EQ(strip.m_dStart, 100000 - 7 * 200.0);
    EXPECT_EQ(strip.m_dEnd, 100000 + 7 * 200.0);
    EXPECT_EQ(strip.LabelOf(16), "Dizziness");
    EXPECT_EQ(strip.m_nLayout, kLayoutThreeLeads);
    ASSERT_EQ(recording.GetStrips().size(), 1u);
    EXPECT_EQ(recording.GetStrips()[0].GetAnnotationID().GetLabel(), "Dizziness");

    // A second strip with the dialog's defaults; the same span once more is refused without a dialog.
    {
        CScopedDialogAnswerer answer([&](CDialog& shown) {
            ++dialogs;
            shown.ClickButton(IDOK);
        });
        page.SelectStripForPrinting(300000);
    }
    ASSERT_EQ(page.SelectedStrips().size(), 2u);
    EXPECT_EQ(page.SelectedStrips()[1].LabelOf(9), " ");
    std::string said;
    {
        CScopedDialogAnswerer none([&](CDialog& shown) {
            ADD_FAILURE() << "no dialog expected";
            shown.ClickButton(IDCANCEL);
        });
        CScopedAnswerer message([&](const std::string& text, const std::string&, unsigned) {
            said = text;
            return IDOK;
        });
        page.SelectStripForPrinting(300000);
    }
    EXPECT_EQ(said, "The chosen strip has been already selected for printing!");
    EXPECT_EQ(page.SelectedStrips().size(), 2u);
    ASSERT_EQ(recording.GetStrips().size(), 2u);

    // A new recording reads the stored strips back; closing it forgets them.
    Deliver(kDataRecording, static_cast<CHolter*>(&recording));
    ASSERT_EQ(page.SelectedStrips().size(), 2u);
    EXPECT_TRUE(page.SelectedStrips()[0].IsSameStrip(strip));
    EXPECT_EQ(page.SelectedStrips()[0].LabelOf(9), "Dizziness");
    Deliver(kDataClear, 0);
    EXPECT_TRUE(page.SelectedStrips().empty());
}

TEST_F(StripsPageTest, LongStripOutsideMiniatureAsksFirst) {
    struct Case {
        int lengthChoice; // index in 7s..42s
        bool keepThreeLeads;
        int answer; // to the question, 0 when none is expected
        bool added;
    };
    for (const Case& c :
         {Case{4, true, IDNO, false}, Case{4, true, IDYES, true}, Case{4, false, 0, true}, Case{3, true, 0, true}}) {
        SCOPED_TRACE(c.lengthChoice * 7 + 7);
        page.SelectedStrips().clear();
        CScopedDialogAnswerer answer([&](CDialog& shown) {
            auto& dialog = dynamic_cast<CDlgLabel&>(shown);
            dialog.Lengths().Choose(c.lengthChoice);
            // Above 20 s the layout turns to miniature by itself.
            EXPECT_EQ(dynamic_cast<CButton*>(dialog.GetDlgItem(CDlgLabel::IDC_MINIATURE))->GetCheck(), 1);
            if (c.keepThreeLeads)
                dynamic_cast<CButton*>(dialog.GetDlgItem(CDlgLabel::IDC_THREE_LEADS))->Click();
            dialog.ClickButton(IDOK);
        });
        int asked = 0;
        CScopedAnswerer question([&](const std::string& text, const std::string&, unsigned) {
            ++asked;
            EXPECT_NE(text.find("longer than 30 seconds"), std::string::npos);
            return c.answer;
        });
        page.SelectStripForPrinting(200000);
        EXPECT_EQ(asked, c.answer ? 1 : 0);
        EXPECT_EQ(page.SelectedStrips().size(), c.added ? 1u : 0u);
    }
}

TEST_F(StripsPageTest, AutomaticStripsOfTheEpisodesAreOfferedAndPrinted) {
    auto episode = [&](ANNOTATION_TYPE type, double from, double to) {
        CECGAnnotationPtr e = recording.GetAnnotationSet().AddAnnotationOfType(type);
        e->SetStart(from * kRate);
        e->SetEnd(to * kRate);
    };
    episode(AT_PAUSE, 600, 602.5);
    episode(AT_PAUSE, 900, 903.1);
    episode(AT_AFIB, 1200, 1260);
    // The report asks for the strips of the recording as it stands: the episodes added since it arrived count.
    EXPECT_EQ(Offered(), (std::vector<std::pair<std::string, int>>{{"Automatic strip", 1}}));
    // The automatic strip options command tells the page to choose again.
    Deliver(kDataOptionsChanged, 0, CAutomaticStripOptionsModule::kModuleName);
    ASSERT_EQ(page.AutomaticStrips().size(), 2u);
    const CStripToPrint& af = page.AutomaticStrips()[0];
    EXPECT_EQ(af.LabelOf(9), "Atrial Fibrillation (Longest)");
    EXPECT_EQ(af.m_nLayout, kLayoutMiniature); // 42 s of the minute
    EXPECT_EQ(af.m_dStart, 1200 * kRate);
    const CStripToPrint& pause = page.AutomaticStrips()[1];
    EXPECT_NE(pause.LabelOf(12).find(" (Ep. le plus long)"), std::string::npos) << pause.LabelOf(12);
    EXPECT_EQ(pause.m_nLayout, kLayoutThreeLeads);
    EXPECT_NEAR(pause.m_dStart, (901.55 - 3.5) * kRate, 1);

    EXPECT_EQ(Offered(), (std::vector<std::pair<std::string, int>>{{"Automatic strip", 1}}));
    // The three-lead pause strip, then the miniature (3 lines and its tachogram) fit one page.
    EXPECT_EQ(Request(kAutomaticStripsItem, 0)->PageCount, 1);
    EXPECT_EQ(Request(kSelectedStripsItem, 0)->PageCount, 0);

    const auto drawn = Draw(kAutomaticStripsItem, 0);
    const Framework::CItemToPrint& item = *drawn;
    const QImage& image = item.Bitmap.Image();
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.width(), item.Width());
    SaveSnapshot(image, "stripeditor-automatic-strips-page");
    ASSERT_GE(item.Texts.size(), 3u);
    EXPECT_EQ(item.Texts[0], "Automatic Strips");
    EXPECT_EQ(item.Texts[1].rfind("Pause (Longest): starting at ", 0), 0u) << item.Texts[1];
    EXPECT_NE(item.Texts[1].find("(7 sec)"), std::string::npos) << item.Texts[1];
    EXPECT_NE(item.Texts[2].find("(42 sec)"), std::string::npos) << item.Texts[2];

    // The same page with its layout, probed: every line of every block carries its trace, the margins between the
    // blocks stay white.
    StripReportPlan plan = PlanStripReportPages(page.AutomaticStrips(), 3);
    SStripPageLayout layout;
    const auto again = Request(kAutomaticStripsItem, 0);
    ASSERT_TRUE(DrawStripReportPage(*again, kAutomaticStripsItem, recording, page.AutomaticStrips(), plan[0],
                                    page.ViewOptions().RhythmOptions, page.Captions(), &layout));
    ASSERT_EQ(layout.blocks.size(), 2u);
    ASSERT_EQ(layout.lines[0].size(), 3u); // II, V2 and V5 are missing: the first three channels
    ASSERT_EQ(layout.lines[1].size(), 3u); // the miniature: 14 s of the first lead a line
    const QImage& probed = again->Bitmap.Image();
    for (std::size_t b = 0; b < layout.blocks.size(); ++b) {
        EXPECT_EQ(layout.blocks[b].Width(), 4 * 175);
        for (const CRect& line : layout.lines[b]) {
            EXPECT_TRUE(layout.blocks[b].PtInRect(line.CenterPoint()));
            EXPECT_GT(DarkPixels(probed, line), 40) << "block " << b << " line " << line.top;
        }
    }
    // Calibration pulses stand right of every three-lead line, and nothing further right.
    for (const CRect& line : layout.lines[0])
        EXPECT_GT(DarkPixels(probed, CRect(line.right + 1, line.top, line.right + 27, line.bottom)), 4);
    EXPECT_EQ(DarkPixels(probed, CRect(layout.blocks[0].right + 27, 0, probed.width(), probed.height())), 0);
    // The pulse stands 1 mV high: 5 mm on paper at 5 mm/mV, 20 pixels at 4 pixels a millimetre.
    const CRect& line = layout.lines[0][0];
    int top = line.bottom, bottom = line.top;
    for (int y = line.top; y < line.bottom; ++y)
        if (DarkPixels(probed, CRect(line.right + 1, y, line.right + 27, y + 1)) > 0) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    EXPECT_NEAR(bottom - top, 20, 2);
}

// Every report chooses the automatic strips of the recording as it stands. While that choice stays the same, the
// strips stay as the strips dialog left them; a strip the user took into the selected strips is printed there only.
TEST_F(StripsPageTest, AutomaticStripsAreChosenAgainWhenTheRecordingChanged) {
    auto episode = [&](ANNOTATION_TYPE type, double from, double to) {
        CECGAnnotationPtr e = recording.GetAnnotationSet().AddAnnotationOfType(type);
        e->SetStart(from * kRate);
        e->SetEnd(to * kRate);
        return e;
    };
    episode(AT_PAUSE, 600, 602.5);
    Offered();
    ASSERT_EQ(page.AutomaticStrips().size(), 1u);
    EXPECT_NEAR(page.AutomaticStrips()[0].m_dStart, (601.25 - 3.5) * kRate, 1);
    // Printed as a miniature, as the strips dialog may set it: the next report keeps that.
    page.AutomaticStrips()[0].m_nLayout = kLayoutMiniature;
    Offered();
    ASSERT_EQ(page.AutomaticStrips().size(), 1u);
    EXPECT_EQ(page.AutomaticStrips()[0].m_nLayout, kLayoutMiniature);

    // A longer pause edited in: the pause strip is that one.
    episode(AT_PAUSE, 900, 903.1);
    Offered();
    ASSERT_EQ(page.AutomaticStrips().size(), 1u);
    EXPECT_NEAR(page.AutomaticStrips()[0].m_dStart, (901.55 - 3.5) * kRate, 1);
    EXPECT_EQ(page.AutomaticStrips()[0].m_nLayout, kLayoutThreeLeads);

    // Taken into the selected strips, it is printed there, also when the automatic strips are chosen again.
    page.SelectedStrips().push_back(page.AutomaticStrips()[0]);
    episode(AT_AFIB, 1200, 1260);
    EXPECT_EQ(Offered(), (std::vector<std::pair<std::string, int>>{{"Selected strip", 0}, {"Automatic strip", 1}}));
    ASSERT_EQ(page.AutomaticStrips().size(), 1u);
    EXPECT_EQ(page.AutomaticStrips()[0].LabelOf(9), "Atrial Fibrillation (Longest)");

    // Given back (deleted from the selected strips), it is an automatic strip again, as after reopening.
    page.SelectedStrips().clear();
    EXPECT_EQ(Offered(), (std::vector<std::pair<std::string, int>>{{"Automatic strip", 1}}));
    ASSERT_EQ(page.AutomaticStrips().size(), 2u);
    EXPECT_EQ(page.AutomaticStrips()[1].LabelOf(9), "Pause (Longest)");

    // Every episode deleted: no automatic strip is left to print.
    recording.GetAnnotationSet().DeleteAnnotationsOfMode(AM_RHYTHM);
    EXPECT_TRUE(Offered().empty());
    EXPECT_TRUE(page.AutomaticStrips().empty());
}

TEST_F(StripsPageTest, SelectedStripPagesPrintTheirRowsWithCounters) {
    // A 21-second three-lead strip of three rows.
    CStripToPrint strip;
    ASSERT_TRUE(page.ComputeStripForSpan(400000, 400000 + 20 * kRate, strip, false));
    strip.SetLabel("Palpitations");
    strip.m_nLayout = kLayoutThreeLeads;
    ASSERT_EQ(strip.m_nRows, 3);
    page.SelectedStrips().push_back(strip);
    EXPECT_EQ(Offered(), (std::vector<std::pair<std::string, int>>{{"Selected strip", 0}}));
    ASSERT_EQ(Request(kSelectedStripsItem, 0)->PageCount, 1);
    const auto drawn = Draw(kSelectedStripsItem, 0);
    const Framework::CItemToPrint& item = *drawn;
    SaveSnapshot(item.Bitmap.Image(), "stripeditor-selected-strips-page");
    ASSERT_EQ(item.Texts.size(), 4u);
    EXPECT_EQ(item.Texts[0], "Selected Strips");
    EXPECT_EQ(item.Texts[1].rfind("Palpitations - Total Length 21s [1/3]: starting at ", 0), 0u) << item.Texts[1];
    EXPECT_EQ(item.Texts[2].rfind("Total Length 21s [2/3]: starting at ", 0), 0u) << item.Texts[2];
    EXPECT_EQ(item.Texts[3].rfind("Total Length 21s [3/3]", 0), 0u) << item.Texts[3];
    // A page index past the plan draws nothing.
    EXPECT_TRUE(Draw(kSelectedStripsItem, 1)->Bitmap.Image().isNull());
    // Italian captions.
    const auto italian = Request(kSelectedStripsItem, 0);
    italian->Language = 16;
    Deliver(kDataPrePrint, italian.get(), "UM_Report");
    ASSERT_FALSE(italian->Texts.empty());
    EXPECT_EQ(italian->Texts[0], "Strip Selezionate");
    EXPECT_NE(italian->Texts[1].find("Lunghezza Totale"), std::string::npos);
    EXPECT_NE(italian->Texts[1].find(": inizia alle "), std::string::npos) << italian->Texts[1];
}

TEST_F(StripsPageTest, StripWithoutATitleStartsWithItsLengthOrTime) {
    struct SCase {
        const char* title;
        int seconds;
        const char* first; // how the strip's first row begins
    };
    for (const SCase& c : {SCase{"", 5, "Starting at "}, SCase{"", 20, "Total Length 21s [1/3]: starting at "},
                           SCase{"Palpitations", 5, "Palpitations: starting at "}}) {
        SCOPED_TRACE(c.first);
        CStripToPrint strip;
        ASSERT_TRUE(page.ComputeStripForSpan(400000, 400000 + c.seconds * kRate, strip, false));
        strip.SetLabel(c.title);
        strip.m_nLayout = kLayoutThreeLeads;
        page.SelectedStrips().assign(1, strip);
        ASSERT_EQ(Request(kSelectedStripsItem, 0)->PageCount, 1);
        const auto drawn = Draw(kSelectedStripsItem, 0);
        ASSERT_GE(drawn->Texts.size(), 2u);
        EXPECT_EQ(drawn->Texts[1].rfind(c.first, 0), 0u) << drawn->Texts[1];
    }
}

TEST_F(StripsPageTest, ReviewDialogEditsAndDeletesOnTheCopies) {
    for (double at : {100000.0, 300000.0, 500000.0}) {
        CStripToPrint strip;
        ASSERT_TRUE(page.ComputeStripForSpan(at, at, strip, false));
        strip.SetLabel("strip at " + std::to_string(int(at)));
        page.SelectedStrips().push_back(strip);
    }
    CStripToPrint automatic;
    ASSERT_TRUE(page.ComputeStripForSpan(700000, 700000 + 30 * kRate, automatic, false));
    automatic.SetLabel("Pause (Longest)");
    page.AutomaticStrips().push_back(automatic);

    int shown = 0;
    // Cancel keeps everything, deletions included.
    {
        CScopedDialogAnswerer answer([&](CDialog& d) {
            auto& dialog = dynamic_cast<CDlgStripSelectedDetails&>(d);
            EXPECT_EQ(dialog.Strips().GetItemCount(), 4);
            EXPECT_EQ(dialog.Strips().GetItemText(3, 1), "Auto");
            dialog.SetHeaderCheckedState(CDlgStripSelectedDetails::kHeaderChecked);
            dialog.ClickButton(CDlgStripSelectedDetails::IDC_DELETE);
            EXPECT_EQ(dialog.Strips().GetItemCount(), 0);
            dialog.ClickButton(IDCANCEL);
        });
        page.OnViewSelectedStrips();
    }
    EXPECT_EQ(page.SelectedStrips().size(), 3u);
    {
        CScopedDialogAnswerer answer([&](CDialog& d) {
            auto& dialog = dynamic_cast<CDlgStripSelectedDetails&>(d);
            auto& list = dialog.Strips();
            // Three leads: no twelve-lead layout; the miniature shows as such.
            EXPECT_EQ(dialog.LayoutTexts(), (std::vector<std::string>{"3 Leads", "Miniature"}));
            EXPECT_EQ(list.GetItemText(3, CDlgStripSelectedDetails::kLayoutColumn), "Miniature");
            EXPECT_EQ(list.GetItemText(0, CDlgStripSelectedDetails::kLengthColumn), "7 sec");
            // Selecting a row shows its strip in the page.
            list.ClickItem(2);
            shown = page.Navigation().WindowStart();
            list.SetCheck(0, TRUE);
            list.SetCheck(2, TRUE);
            dialog.ClickButton(CDlgStripSelectedDetails::IDC_DELETE);
            ASSERT_EQ(list.GetItemCount(), 2);
            dialog.EditLabel(0, "renamed");
            dialog.EditLabel(1, "not kept");
            list.ChooseComboEntry(0, CDlgStripSelectedDetails::kLayoutColumn, 1);
            dialog.ClickButton(IDOK);
        });
        page.OnViewSelectedStrips();
    }
    EXPECT_EQ(shown, int(500000 - 3.5 * kRate));
    ASSERT_EQ(page.SelectedStrips().size(), 1u);
    EXPECT_EQ(page.SelectedStrips()[0].LabelOf(12), "renamed");
    EXPECT_EQ(page.SelectedStrips()[0].m_nLayout, kLayoutMiniature);
    ASSERT_EQ(page.AutomaticStrips().size(), 1u);
    EXPECT_EQ(page.AutomaticStrips()[0].LabelOf(9), "Pause (Longest)");
    ASSERT_EQ(recording.GetStrips().size(), 1u);
}

TEST(StripDialogs, DetailsDialogLengthsAndLayouts) {
    EnsureApplication();
    CSpikeRecording twelve(12);
    CStripToPrint strip;
    ASSERT_TRUE(ComputeStripForSpan(100000, 100000 + 20 * kRate, strip, false, MakeStripFrame(twelve, false)));
    ASSERT_EQ(strip.m_fLength, 21.0f);
    strip.m_nLayout = kLayoutTwelveLeads;
    CDlgLabel dialog(&strip, &twelve, nullptr);
    std::vector<int> lengths;
    dialog.m_sigLengthChanged.connect([&](int seconds) { lengths.push_back(seconds); });
    CScopedDialogAnswerer answer([&](CDialog&) {
        EXPECT_EQ(dialog.Lengths().GetLBText(dialog.Lengths().GetCurSel()), "21s");
        auto check = [&](unsigned id) { return dynamic_cast<CButton*>(dialog.GetDlgItem(id))->GetCheck(); };
        EXPECT_EQ(check(CDlgLabel::IDC_TWELVE_LEADS), 1);
        dialog.Lengths().Choose(2); // the strip's own length: nothing to tell
        dialog.Lengths().Choose(3); // 28 s with twelve leads checked: miniature
        EXPECT_EQ(check(CDlgLabel::IDC_MINIATURE), 1);
        dialog.Lengths().Choose(0); // 7 s: miniature goes, three leads come
        EXPECT_FALSE(dialog.GetDlgItem(CDlgLabel::IDC_MINIATURE)->IsWindowEnabled());
        EXPECT_EQ(check(CDlgLabel::IDC_THREE_LEADS), 1);
        dialog.GetDlgItem(CDlgLabel::IDC_COMMENT)->SetWindowText("");
        dialog.ClickButton(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(lengths, (std::vector<int>{28, 7}));
    EXPECT_EQ(strip.LabelOf(9), " ");
    EXPECT_EQ(strip.LabelOf(16), " ");
    EXPECT_EQ(strip.m_nLayout, kLayoutThreeLeads);
}

TEST(StripDialogs, AutomaticSelectionDialogWritesOnlyOnOk) {
    EnsureApplication();
    CAutomaticStripsOptions options;
    for (const int result : {IDCANCEL, IDOK}) {
        CDlgAutoStripSelection dialog(&options, nullptr);
        CScopedDialogAnswerer answer([&](CDialog&) {
            auto& list = dialog.Rhythms();
            ASSERT_EQ(list.GetItemCount(), 21);
            EXPECT_EQ(list.GetItemText(0, 0), "Atrial Fibrillation");
            EXPECT_TRUE(list.GetCheck(2));
            list.SetCheck(2, FALSE); // Pause
            dynamic_cast<CButton*>(dialog.GetDlgItem(CDlgAutoStripSelection::IDC_V_TEMPLATES))->Click();
            dialog.ClickButton(result);
        });
        EXPECT_EQ(dialog.DoModal(), result);
    }
    EXPECT_FALSE(options.m_RhythmsToPrint.at(AT_PAUSE));
    EXPECT_TRUE(options.m_RhythmsToPrint.at(AT_BRADY));
    EXPECT_FALSE(options.m_bPrintVTemplates);
    EXPECT_EQ(options.SelectedRhythms().size(), 20u);

    // With no types the list is empty and OK changes only the templates flag.
    CAutomaticStripsOptions empty;
    empty.m_RhythmsToPrint.clear();
    CDlgAutoStripSelection dialog(&empty, nullptr);
    CScopedDialogAnswerer answer([&](CDialog&) {
        EXPECT_EQ(dialog.Rhythms().GetItemCount(), 0);
        dynamic_cast<CButton*>(dialog.GetDlgItem(CDlgAutoStripSelection::IDC_V_TEMPLATES))->Click();
        dialog.ClickButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(empty.m_RhythmsToPrint.empty());
    EXPECT_FALSE(empty.m_bPrintVTemplates);
}

// A page that never makes its window (a batch run makes none) reads its settings file when it is registered: the
// strips a recording brings and the report's strip pages are laid out with them.
TEST(StripEditorWithoutWindow, ReadsItsSettingsFileWhenRegistered) {
    EnsureApplication();
    TestSupport::CTempFolder folder("stripeditor-unseen");
    bool centre = false, overview = true, review = false;
    float seconds = -1, millivolts = -1;
    Graphics::CECGViewOptions view;
    view.RhythmViewOptions()->SecondsPerLead = 30;
    Graphics::CECGDrawOptions context;
    std::vector<std::pair<ANNOTATION_TYPE, bool>> info{{AT_RR_VALUE, true}};
    ASSERT_TRUE(WriteStripEditorOptions(StripEditorOptionsPath(folder.Path().string()),
                                        {centre, view, overview, context, info, review, seconds, millivolts}));
    Framework::CCommunicationManager manager;
    manager.PublishSharedObject(Framework::SharedObjects::kConfigurationPath, folder.Path().string() + "/");
    CStripEditor page;
    manager.RegisterModule(&page);
    EXPECT_FALSE(page.IsWindow());
    EXPECT_EQ(page.ViewOptions().RhythmViewOptions()->SecondsPerLead, 30);
    manager.UnRegisterModule(&page, false);
}

// A report request the page cannot read leaves the strips' page empty and says why in the program's log; a current
// item named with a payload of another kind is no error and logs nothing.
TEST(StripEditorMessages, UnreadableReportRequestIsLogged) {
    EnsureApplication();
    Framework::CCommunicationManager manager;
    std::vector<std::string> log;
    Framework::Testing::CCollectingHandler handler(&log);
    manager.GetLogger()->AddHandler(&handler);
    CStripEditor page;
    manager.RegisterModule(&page);
    boost::any wrong = 42;
    page.ReceiveData("UM_Report", kDataPrePrint, wrong);
    page.ReceiveData("06_TrendGraphs", kDataActiveAnnotation, wrong);
    manager.UnRegisterModule(&page, false);
    // The manager logs the registration too; the page's own records are those that name what it left undone.
    std::vector<std::string> pageRecords;
    std::copy_if(log.begin(), log.end(), std::back_inserter(pageRecords),
                 [](const std::string& text) { return text.find(" not ") != std::string::npos; });
    ASSERT_EQ(pageRecords.size(), 1u) << ::testing::PrintToString(log);
    EXPECT_EQ(pageRecords[0].rfind("The strips' report page was not drawn: Cannot cast data to requested type", 0), 0u)
        << pageRecords[0];
}

// The page registers a relabel and an add feature per beat type, keyed by the type's letter (Shift to add), with
// the texts the shortcut-keys dialog lists.
TEST(StripEditorShortcuts, EachBeatTypeHasARelabelAndAnAddFeature) {
    EnsureApplication();
    Framework::CCommunicationManager manager;
    Core::CShortCutKeys keys;
    manager.PublishSharedObject(Framework::SharedObjects::kShortCutKeysMap, &keys);
    CStripEditor page;
    manager.RegisterModule(&page);
    manager.UnRegisterModule(&page, false);
    const std::pair<char, const char*> beats[] = {
        {'U', "Unknown"},
        {'X', "Artefact"},
        {'N', "Normal"},
        {'S', "Supraventricular"},
        {'C', "Calibration Pulse"},
        {'B', "Bundle Branch Block"},
        {'P', "Paced"},
        {'V', "Ventricular"},
        {'E', "Ventricular Escape"},
        {'F', "Fusion"},
    };
    const auto item = [&](const std::string& feature) {
        for (const Core::CShortCutItem& i : keys.Items())
            if (i.sFeature == feature)
                return i;
        ADD_FAILURE() << "no feature " << feature;
        return Core::CShortCutItem();
    };
    for (const auto& [letter, name] : beats) {
        const Core::CShortCutItem relabel = item(std::string("SQE_RenameBeatTo_") + letter);
        EXPECT_EQ(relabel.sLabel, std::string("Relabel selected beat to ") + name);
        EXPECT_EQ(relabel.DefaultKey, letter);
        EXPECT_EQ(relabel.DefaultCtrlFlag, 0);
        const Core::CShortCutItem add = item(std::string("SQE_AddBeat_") + letter);
        EXPECT_EQ(add.sLabel, std::string("Add new ") + name + " beat");
        EXPECT_EQ(add.DefaultKey, letter);
        EXPECT_EQ(add.DefaultCtrlFlag, Core::kShiftFlag);
    }
}
