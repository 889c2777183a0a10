// The templates page without the program: its settings file, the groups it shows for a recording (one, or two for
// comparison), closing the recording, the report pages of a group, and the settings dialog's lead choice.

#include "modules/templates/TemplateView.h"

#include "analysis/TemplateWaveformGenerator.h"
#include "analysis/VeltBeatDetectorOptions.h"
#include "framework/CommunicationManager.h"
#include "framework/DataIds.h"
#include "framework/ItemToPrint.h"
#include "framework/SharedObjects.h"
#include "model/editing/ChangedDataDetails.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"

#include "tests/support/SyntheticBeatRecording.h"
#include "tests/support/TempFolder.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

namespace {

namespace AS = Velt::AnnotationSpecification;
namespace DataIds = Velt::Framework::DataIds;
using namespace Velt::TemplateView;

// A recording of three leads with normal templates and one ventricular template, shown by a page of its own.
class TemplateViewPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        Velt::Platform::EnsureApplication();
        Velt::TestSupport::SSyntheticBeatOptions beats;
        beats.sampleRate = 250;
        beats.leads = 3;
        beats.noiseMicrovolts = 5;
        m_pRecording = std::make_unique<Velt::TestSupport::CSyntheticBeatRecording>(beats, 60.0);
        int i = 0;
        for (const auto& beat : m_pRecording->GetAnnotationSet().GetAnnotationsOfMode(AS::AM_BEAT)) {
            if (i % 10 == 5)
                beat->SetAnnotationID(Velt::CAnnotationID(AS::AT_BEAT_PVC));
            beat->SetTemplateNumber(i % 10 == 5 ? 20 : i % 4);
            ++i;
        }
        Velt::Sordel::CVeltBeatDetectorOptions options;
        options.SetAutoMerge(0);
        Velt::Sordel::CTemplateWaveformGenerator generator(m_pRecording.get(), &options, nullptr);
        ASSERT_TRUE(generator.GenerateTemplates());
        ASSERT_EQ(m_pRecording->GetTemplates().GetTemplatesOfGroup(AS::AT_BEAT_NORMAL).size(), 4u);
        m_pPage = std::make_unique<CTemplateView>();
        ASSERT_NE(m_pPage->PageWidget(), nullptr);
        m_pPage->PageWidget()->resize(900, 640);
        QApplication::processEvents();
    }
    void Send(unsigned id, boost::any payload) { m_pPage->ReceiveData("test", id, payload); }
    void Open() { Send(DataIds::kDataRecording, static_cast<Velt::CHolter*>(m_pRecording.get())); }
    std::vector<AS::ANNOTATION_TYPE> Checked() const {
        std::vector<AS::ANNOTATION_TYPE> checked;
        for (AS::ANNOTATION_TYPE type : CTemplateView::GroupOrder())
            if (m_pPage->GroupCheck(type)->GetCheck())
                checked.push_back(type);
        return checked;
    }

    std::unique_ptr<Velt::TestSupport::CSyntheticBeatRecording> m_pRecording;
    std::unique_ptr<CTemplateView> m_pPage;
};

} // namespace

TEST(TemplateViewSettings, KeptBetweenSessionsAndReadAsFarAsTheFileGoes) {
    Velt::TestSupport::CTempFolder folder("templateview-settings");
    const std::string path = (folder.Path() / "TemplateView.txt").string();
    STemplateViewSettings defaults;
    EXPECT_FALSE(LoadTemplateViewSettings(path, defaults));
    EXPECT_EQ(defaults.RowsToDisplay, 2);
    EXPECT_EQ(defaults.ComplexType, kQRS);
    EXPECT_FALSE(defaults.ComparisonEnabled);
    EXPECT_FALSE(defaults.HideToolbar);

    STemplateViewSettings saved;
    saved.RowsToDisplay = 5;
    saved.ComplexType = kPQRST;
    saved.ComparisonEnabled = true;
    saved.HideToolbar = true;
    saved.Options.RhythmViewOptions()->MilliVoltsPerLead = 2.0f;
    ASSERT_TRUE(SaveTemplateViewSettings(path, saved));
    STemplateViewSettings read;
    EXPECT_TRUE(LoadTemplateViewSettings(path, read));
    EXPECT_EQ(read.RowsToDisplay, 5);
    EXPECT_EQ(read.ComplexType, kPQRST);
    EXPECT_TRUE(read.ComparisonEnabled);
    EXPECT_TRUE(read.HideToolbar);
    EXPECT_EQ(read.Options.RhythmViewOptions()->MilliVoltsPerLead, 2.0f);

    // Cut after the rows: the rows are read, the two switches keep their defaults.
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const auto cut = text.find_last_not_of(" \n");
    std::string truncated = text.substr(0, cut + 1);
    for (int k = 0; k < 2; ++k)
        truncated = truncated.substr(0, truncated.find_last_of(' '));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << truncated;
    STemplateViewSettings partial;
    EXPECT_FALSE(LoadTemplateViewSettings(path, partial));
    EXPECT_EQ(partial.RowsToDisplay, 5);
    EXPECT_EQ(partial.ComplexType, kPQRST);
    EXPECT_FALSE(partial.ComparisonEnabled);
    EXPECT_FALSE(partial.HideToolbar);

    // Values the grids are not built for are brought back into range.
    saved.RowsToDisplay = 0;
    saved.ComplexType = 9;
    ASSERT_TRUE(SaveTemplateViewSettings(path, saved));
    STemplateViewSettings clamped;
    EXPECT_TRUE(LoadTemplateViewSettings(path, clamped));
    EXPECT_EQ(clamped.RowsToDisplay, 1);
    EXPECT_EQ(clamped.ComplexType, kQRS);
}

TEST(TemplatesReport, PagesOfThreeRows) {
    struct Case {
        int n, perPage;
        std::vector<std::pair<int, int>> pages;
    };
    const Case cases[] = {
        {7, 21, {{0, 6}}}, {21, 21, {{0, 20}}}, {22, 21, {{0, 20}, {21, 21}}}, {13, 6, {{0, 5}, {6, 11}, {12, 12}}},
        {0, 21, {}},       {5, 0, {}}};
    for (const Case& c : cases) {
        std::vector<std::pair<int, int>> pages;
        for (const SReportChunk& chunk : SplitReportPages(AS::AT_BEAT_NORMAL, c.n, c.perPage))
            pages.emplace_back(chunk.first, chunk.last);
        EXPECT_EQ(pages, c.pages) << c.n << " " << c.perPage;
    }
    EXPECT_EQ(GetTemplatesPerRow(kPQRST), 2);
    EXPECT_EQ(GetTemplatesPerRow(kPQRS), 5);
    EXPECT_EQ(GetTemplatesPerRow(kQRS), 7);
    EXPECT_EQ(GetTemplatesPerRow(kQRST), 3);
    EXPECT_EQ(GetTemplatesPerRow(17), 7);
}

TEST_F(TemplateViewPageTest, ShowsOneGroupOrTwoToCompare) {
    Send(DataIds::kDataRecording, static_cast<Velt::CHolter*>(nullptr));
    EXPECT_EQ(m_pPage->Recording(), nullptr);
    Open();
    EXPECT_EQ(Checked(), (std::vector<AS::ANNOTATION_TYPE>{AS::AT_BEAT_NORMAL}));
    EXPECT_TRUE(m_pPage->GroupCheck(AS::AT_BEAT_PVC)->IsWindowEnabled());
    EXPECT_FALSE(m_pPage->GroupCheck(AS::AT_BEAT_SPRVNT)->IsWindowEnabled());
    // The default template leads: the first two leads of the recording.
    EXPECT_EQ(m_pPage->TemplateLeads(), (LeadPairs{{0, 0}, {1, 1}}));
    CScrollViewTemplatesType* normal = m_pPage->Grid(AS::AT_BEAT_NORMAL);
    CScrollViewTemplatesType* ventricular = m_pPage->Grid(AS::AT_BEAT_PVC);
    EXPECT_EQ(normal->GetTemplateCount(), 4);
    EXPECT_TRUE(normal->IsWindowVisible());
    EXPECT_FALSE(ventricular->IsWindowVisible());
    // Without the program there is no status to ask: the grids do not edit.
    EXPECT_FALSE(normal->IsEditingAllowed());

    m_pPage->OnToggleComparison();
    EXPECT_EQ(Checked(), (std::vector<AS::ANNOTATION_TYPE>{AS::AT_BEAT_NORMAL, AS::AT_BEAT_PVC}));
    const Velt::Platform::CRect area = m_pPage->DrawingArea();
    const int h = (area.bottom - area.top - 22) / 2;
    Velt::Platform::CRect upper, lower;
    normal->GetWindowRect(&upper);
    ventricular->GetWindowRect(&lower);
    EXPECT_EQ(upper.Height(), h);
    EXPECT_EQ(lower.Height(), h);
    EXPECT_EQ(lower.top - upper.top, h);
    Velt::Platform::SaveSnapshot(m_pPage->PageWidget()->grab().toImage(), "TemplateViewComparison");

    m_pPage->OnToggleComparison();
    EXPECT_EQ(Checked(), (std::vector<AS::ANNOTATION_TYPE>{AS::AT_BEAT_NORMAL}));
    // Clicking the only checked box keeps it checked.
    m_pPage->GroupCheck(AS::AT_BEAT_NORMAL)->Click();
    EXPECT_EQ(Checked(), (std::vector<AS::ANNOTATION_TYPE>{AS::AT_BEAT_NORMAL}));
    m_pPage->GroupCheck(AS::AT_BEAT_PVC)->Click();
    EXPECT_EQ(Checked(), (std::vector<AS::ANNOTATION_TYPE>{AS::AT_BEAT_PVC}));

    // Rows: none below one, none above twenty.
    for (int k = 0; k < 3; ++k)
        m_pPage->OnRemoveRow();
    EXPECT_EQ(m_pPage->Settings().RowsToDisplay, 1);
    for (int k = 0; k < 25; ++k)
        m_pPage->OnAddRow();
    EXPECT_EQ(m_pPage->Settings().RowsToDisplay, 20);

    // Hiding the toolbar moves the drawing area up and changes the toggle's tooltip.
    EXPECT_EQ(m_pPage->ToggleToolTip(), "Hide toolbar");
    m_pPage->ToggleButton().Click();
    EXPECT_EQ(m_pPage->ToggleToolTip(), "Show toolbar");
    EXPECT_EQ(m_pPage->DrawingArea().top, 0);

    // Closing the recording empties the grids: nothing of it can be edited any more.
    Send(DataIds::kDataClear, boost::any());
    EXPECT_EQ(normal->GetTemplateCount(), 0);
    EXPECT_EQ(m_pPage->Recording(), nullptr);
}

TEST_F(TemplateViewPageTest, ComparisonRefusesAThirdGroup) {
    m_pRecording->GetTemplates().GetTemplatesOfGroup(AS::AT_BEAT_NORMAL)[3]->m_nBeatType = AS::AT_BEAT_SPRVNT;
    Open();
    m_pPage->OnToggleComparison();
    std::vector<std::string> boxes;
    Velt::Platform::CScopedAnswerer answers([&](const std::string& text, const std::string&, unsigned) {
        boxes.push_back(text);
        return Velt::Platform::IDOK;
    });
    m_pPage->GroupCheck(AS::AT_BEAT_SPRVNT)->Click();
    EXPECT_EQ(boxes, std::vector<std::string>{"Cannot select more than two template groups for comparison."});
    EXPECT_EQ(Checked(), (std::vector<AS::ANNOTATION_TYPE>{AS::AT_BEAT_NORMAL, AS::AT_BEAT_PVC}));
}

TEST_F(TemplateViewPageTest, ReportPagesOfEachGroup) {
    Open();
    EXPECT_EQ(m_pPage->ListReportItems(), (std::vector<std::pair<std::string, int>>{{"Templates waveforms (N)", 0},
                                                                                    {"Templates waveforms (V)", 1}}));
    Velt::Framework::CItemToPrint item;
    item.ItemId = 0;
    m_pPage->PrepareReportItem(item);
    EXPECT_EQ(item.PageCount, 1);
    item.Right = 1800;
    item.Bottom = 2400;
    item.PixelsPerMm = 10;
    m_pPage->DrawReportPage(item);
    const QImage& page = item.Bitmap.Image();
    EXPECT_EQ(page.size(), QSize(1800, 2400));
    int ink = 0;
    for (int y = 0; y < page.height(); y += 4)
        for (int x = 0; x < page.width(); x += 4)
            ink += page.pixelColor(x, y).lightness() < 128 ? 1 : 0;
    EXPECT_GT(ink, 100);
    Velt::Platform::SaveSnapshot(page, "TemplateViewReportPage");
    // A page past the item's pages draws nothing.
    Velt::Framework::CItemToPrint past;
    past.Right = 1800;
    past.Bottom = 2400;
    past.PageIndex = 1;
    m_pPage->DrawReportPage(past);
    EXPECT_TRUE(past.Bitmap.Image().isNull());
}

// A page without a window (a batch run makes none) lays out and draws its report pages with the settings of its file in
// the configuration folder, as the window would have read them.
TEST_F(TemplateViewPageTest, ReportOfAPageWithoutWindowTakesTheSettingsFile) {
    Velt::TestSupport::CTempFolder folder("templateview-unseen");
    STemplateViewSettings stored;
    stored.ComplexType = kPQRST;
    ASSERT_TRUE(SaveTemplateViewSettings((folder.Path() / "TemplateView.txt").string(), stored));
    Velt::Framework::CCommunicationManager manager;
    manager.PublishSharedObject(Velt::Framework::SharedObjects::kConfigurationPath, folder.Path().string() + "/");
    CTemplateView unseen;
    manager.RegisterModule(&unseen);
    boost::any recording(static_cast<Velt::CHolter*>(m_pRecording.get()));
    unseen.ReceiveData("test", DataIds::kDataRecording, recording);

    Velt::Framework::CItemToPrint item;
    item.ItemId = 0;
    unseen.PrepareReportItem(item);
    EXPECT_FALSE(unseen.IsWindow());
    EXPECT_EQ(unseen.Settings().ComplexType, kPQRST);
    EXPECT_EQ(item.PageCount, 1);
    // Two templates to a row (the whole complex): the four normal templates fill two rows of the page.
    item.Right = 1800;
    item.Bottom = 2400;
    item.PixelsPerMm = 10;
    unseen.DrawReportPage(item);
    EXPECT_FALSE(item.Bitmap.Image().isNull());
    EXPECT_EQ(std::count_if(item.Texts.begin(), item.Texts.end(),
                            [](const std::string& text) {
                                return text.rfind("N", 0) == 0 && text.find(':') != std::string::npos;
                            }),
              4);
    manager.UnRegisterModule(unseen.Name(), false);
}

TEST_F(TemplateViewPageTest, SettingsDialogChoosesTemplateLeads) {
    struct Case {
        int mask;
        std::vector<int> checked;
        LeadPairs result;
    };
    // Leads 0 and 2 of mask 5 are channels 0 and 1 of the templates; with mask 7 lead 2 is channel 2.
    const Case cases[] = {{5, {2}, {{2, 1}}}, {7, {0, 2}, {{0, 0}, {2, 2}}}, {3, {1}, {{1, 1}}}};
    for (const Case& c : cases) {
        int complexType = kQRS;
        LeadPairs leads{{0, 0}};
        CDlgTemplateComplex dialog(&complexType, m_pRecording.get(), c.mask, &leads, nullptr);
        std::vector<bool> enabled;
        std::vector<std::string> texts;
        Velt::Platform::CScopedModalAnswer<Velt::Platform::DialogAnswer> answer([&](Velt::Platform::CDialog&) {
            for (int i = 0; i < CDlgTemplateComplex::kLeads; ++i) {
                enabled.push_back(dialog.LeadCheck(i).IsWindowEnabled());
                texts.push_back(dialog.LeadCheck(i).GetWindowText());
                dialog.LeadCheck(i).SetCheck(0);
            }
            for (int lead : c.checked)
                dialog.LeadCheck(lead).SetCheck(1);
            dialog.ComplexRadio(kQRST).Click();
            dialog.ClickButton(Velt::Platform::IDOK);
        });
        ASSERT_EQ(dialog.DoModal(), Velt::Platform::IDOK);
        EXPECT_EQ(leads, c.result) << c.mask;
        EXPECT_EQ(complexType, kQRST);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(enabled[std::size_t(i)], bool(c.mask & (1 << i))) << c.mask << " " << i;
        EXPECT_EQ(texts[1].rfind("Lead ", 0), 0u);
        EXPECT_EQ(texts[3], "");
        EXPECT_FALSE(enabled[3]);
    }

    // OK with no lead says so and keeps the dialog open; Cancel then leaves the caller's copies alone.
    int complexType = kQRS;
    LeadPairs leads{{0, 0}};
    CDlgTemplateComplex dialog(&complexType, m_pRecording.get(), 3, &leads, nullptr);
    std::vector<std::string> boxes;
    Velt::Platform::CScopedAnswerer answers([&](const std::string& text, const std::string&, unsigned) {
        boxes.push_back(text);
        return Velt::Platform::IDOK;
    });
    Velt::Platform::CScopedModalAnswer<Velt::Platform::DialogAnswer> answer([&](Velt::Platform::CDialog&) {
        dialog.LeadCheck(0).SetCheck(0);
        dialog.ClickButton(Velt::Platform::IDOK);
        EXPECT_FALSE(dialog.IsEnded());
        dialog.ClickButton(Velt::Platform::IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), Velt::Platform::IDCANCEL);
    EXPECT_EQ(boxes, std::vector<std::string>{"Please select at least one lead."});
    EXPECT_EQ(leads, (LeadPairs{{0, 0}}));
}

TEST_F(TemplateViewPageTest, ExplodeAsksAboveFiftyBeatsAndGivesEachBeatATemplate) {
    // All normal beats in one template.
    for (const auto& beat : m_pRecording->GetAnnotationSet().GetAnnotationsOfMode(AS::AM_BEAT))
        if (beat->GetType() == AS::AT_BEAT_NORMAL)
            beat->SetTemplateNumber(0);
    Velt::Sordel::CVeltBeatDetectorOptions options;
    options.SetAutoMerge(0);
    Velt::Sordel::CTemplateWaveformGenerator generator(m_pRecording.get(), &options, nullptr);
    ASSERT_TRUE(generator.GenerateTemplates());
    Open();
    Velt::CTemplateECG* all = m_pRecording->GetTemplates().GetTemplatesOfGroup(AS::AT_BEAT_NORMAL).front();
    const int beats = all->m_nBeatCount;
    ASSERT_GT(beats, 50);
    std::vector<std::string> boxes;
    int answer = Velt::Platform::IDNO;
    Velt::Platform::CScopedAnswerer answers([&](const std::string& text, const std::string&, unsigned) {
        boxes.push_back(text);
        return answer;
    });
    m_pPage->ExplodeTemplate(all);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The selected action (Explode Template) will generate " + std::to_string(beats) +
                            " new templates and it could take some time.\nDo you want to proceed?");
    EXPECT_EQ(m_pRecording->GetTemplates().GetTemplatesOfGroup(AS::AT_BEAT_NORMAL).size(), 1u);
    answer = Velt::Platform::IDYES;
    const std::vector<Velt::CTemplateECG::BeatPosition> held = all->m_vBeats;
    int firstNew = 0;
    for (const auto& [number, entry] : m_pRecording->GetTemplates())
        firstNew = std::max(firstNew, int(number) + 1);
    for (const auto& beat : m_pRecording->GetAnnotationSet().GetAnnotationsOfMode(AS::AM_BEAT))
        firstNew = std::max(firstNew, beat->GetTemplateNumber() + 1);
    m_pPage->ExplodeTemplate(all);
    const auto exploded = m_pRecording->GetTemplates().GetTemplatesOfGroup(AS::AT_BEAT_NORMAL);
    ASSERT_EQ(int(exploded.size()), beats);
    for (const Velt::CTemplateECG* one : exploded) {
        EXPECT_EQ(one->m_nBeatCount, 1);
        EXPECT_FALSE(one->empty()) << "each new template has its waveform";
    }
    // Each beat in a template of its own, numbered on from the highest in the beats' order, its waveform that of a
    // template made of that beat alone; the ranks run on without a gap.
    std::set<int> ranks;
    for (std::size_t i = 0; i < held.size(); ++i) {
        const int number = firstNew + int(i);
        const Velt::CTemplateECG* one = m_pRecording->GetTemplates().GetTemplate(number);
        ASSERT_NE(one, nullptr) << number;
        ASSERT_EQ(one->m_vBeats, std::vector<Velt::CTemplateECG::BeatPosition>{held[i]});
        EXPECT_EQ((*held[i])->GetTemplateNumber(), number);
        ranks.insert(one->m_nRank);
        Velt::CTemplateECG alone(number, AS::AT_BEAT_NORMAL);
        alone.AddBeat(held[i]);
        generator.ComputeTemplateWaveform(&alone);
        ASSERT_EQ(alone.size(), one->size());
        for (std::size_t lead = 0; lead < alone.size(); ++lead)
            EXPECT_TRUE(
                std::equal(alone[lead]->begin(), alone[lead]->end(), (*one)[lead]->begin(), (*one)[lead]->end()))
                << "template " << number << " lead " << lead;
    }
    EXPECT_EQ(ranks.size(), held.size());
    EXPECT_EQ(*ranks.begin(), 1);
    EXPECT_EQ(*ranks.rbegin(), int(held.size()));
    EXPECT_EQ(m_pPage->Grid(AS::AT_BEAT_NORMAL)->GetTemplateCount(), beats);

    // A template of more than a thousand beats is refused with a message.
    boxes.clear();
    Velt::CTemplateECG* first = exploded.front();
    const int kept = first->m_nBeatCount;
    first->m_nBeatCount = 1001;
    m_pPage->ExplodeTemplate(first);
    first->m_nBeatCount = kept;
    EXPECT_EQ(boxes, std::vector<std::string>{"The selected action (Explode Template) cannot be performed because the "
                                              "selected template  contains more than 1000 beats."});
}

TEST_F(TemplateViewPageTest, DetectionShiftMovesEveryBeatOfTheTemplate) {
    Open();
    Velt::CTemplateECG* templ = m_pPage->Grid(AS::AT_BEAT_NORMAL)->GetTemplateAt(0);
    std::vector<double> starts;
    for (const auto& beat : templ->m_vBeats)
        starts.push_back((*beat)->GetStart());
    std::optional<int> shift = 3;
    m_pPage->SetAdjustDialog([&](Velt::CTemplateECG&) { return shift; });
    m_pPage->AdjustDetectionPosition(templ);
    ASSERT_EQ(templ->m_vBeats.size(), starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i)
        EXPECT_EQ((*templ->m_vBeats[i])->GetStart(), starts[i] + 3);
    // Cancel, and OK without a move, change nothing.
    for (std::optional<int> none : {std::optional<int>(), std::optional<int>(0)}) {
        shift = none;
        m_pPage->AdjustDetectionPosition(templ);
        EXPECT_EQ((*templ->m_vBeats.front())->GetStart(), starts.front() + 3);
    }
}

TEST_F(TemplateViewPageTest, FollowsATemplateSelectedElsewhere) {
    Open();
    Velt::CTemplateECG* ventricular = m_pRecording->GetTemplates().GetTemplatesOfGroup(AS::AT_BEAT_PVC).front();
    Velt::Framework::CAnnotationsVector list;
    for (const auto& beat : ventricular->m_vBeats)
        list.annotations.push_back(*beat);
    // One beat short: nothing is selected.
    auto shorter = list;
    shorter.annotations.pop_back();
    Send(DataIds::kDataAnnotationList, &shorter);
    EXPECT_EQ(Checked(), (std::vector<AS::ANNOTATION_TYPE>{AS::AT_BEAT_NORMAL}));
    // Every beat of the template: its group is shown with the template selected.
    Send(DataIds::kDataAnnotationList, &list);
    EXPECT_EQ(Checked(), (std::vector<AS::ANNOTATION_TYPE>{AS::AT_BEAT_PVC}));
    EXPECT_TRUE(m_pPage->Grid(AS::AT_BEAT_PVC)->IsTemplateSelected(0));
    EXPECT_EQ(m_pPage->GetSelectedTemplates(), (TemplateList{ventricular}));

    // An empty list comes before a run that replaces the templates: the grids let go of them until the change
    // record of the run refills them.
    Velt::Framework::CAnnotationsVector empty;
    Send(DataIds::kDataAnnotationList, &empty);
    EXPECT_EQ(m_pPage->Grid(AS::AT_BEAT_NORMAL)->GetTemplateCount(), 0);
    EXPECT_EQ(m_pPage->Grid(AS::AT_BEAT_PVC)->GetTemplateCount(), 0);
    Velt::Editing::CChangedDataDetails changes;
    Send(DataIds::kDataEdited, &changes);
    EXPECT_EQ(m_pPage->Grid(AS::AT_BEAT_NORMAL)->GetTemplateCount(), 4);
}
