// The trends page as the program shows it: Quorvel opened on a generated recording with its beat list loads
// TrendGraphs.so as a floating page; the page plots the RR trend, a rectangle dragged over the plot becomes the beat
// selection the other pages receive (a named list and the beat to show first, where the editor page comes forward
// showing it), and relabelling the selection from
// the graph's menu changes the beats in the recording and tells every module. The options sheet opens from the
// menu "Options" / "Trends" and refuses a scrolling window outside 10 to 600 minutes.

#include "framework/AnnotationSelection.h"
#include "framework/DataIds.h"
#include "framework/GraphicModule.h"
#include "framework/SharedObjects.h"
#include "framework/Tab.h"
#include "graphics/plots/ScatterPlot.h"
#include "model/AnnotationTypes.h"
#include "model/FamiliesGroup.h"
#include "model/FamilyMeasuresManager.h"
#include "model/Holter.h"
#include "model/editing/ChangedDataDetails.h"
#include "modules/stripeditor/DlgBeatEditing.h"
#include "modules/stripeditor/StripEditor.h"
#include "modules/trends/GraphView.h"
#include "modules/trends/TrendGraphs.h"
#include "modules/trends/TrendsGraphOpt.h"
#include "modules/trends/TrendsOptionsPages.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Font.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/Snapshot.h"
#include "vcore/VeltColorref.h"

#include "tests/app/ShownProgram.h"
#include "tests/support/BeatList.h"

#include <QImage>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace Velt::Platform;
namespace DataIds = Velt::Framework::DataIds;

namespace {

constexpr UINT kGraphId = 6014;
constexpr UINT kRectSelectionId = 6028;

// Keeps what the pages tell every module.
class CMessageProbe : public Velt::Framework::CModule {
public:
    CMessageProbe() : CModule("99_TrendsProbe") {}
    void OnRegister() override {}
    void OnUnregister() override {}
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void ReceiveData(const char*, unsigned int id, boost::any& data) override {
        if (id == DataIds::kDataAnnotationList) {
            auto* list = boost::any_cast<Velt::Framework::CAnnotationsVector*>(data);
            listName = list->name;
            listSize = list->annotations.size();
        } else if (id == DataIds::kDataActiveAnnotation) {
            auto* active = boost::any_cast<Velt::Framework::CAnnotationActive*>(data);
            activeText = active->text;
            activeStart = active->annotation ? active->annotation->GetStart() : -1;
        } else if (id == DataIds::kDataEdited) {
            ++edits;
            editedGroups.clear();
            if (auto* details = boost::any_cast<Velt::Editing::CChangedDataDetails*>(&data); details && *details)
                for (const auto& family : (*details)->m_vFamilies)
                    editedGroups.push_back(family.m_sGroup);
        } else if (id == DataIds::kDataSelection) {
            sample = boost::any_cast<double>(data);
        }
    }
    std::string listName, activeText;
    std::size_t listSize = 0;
    double activeStart = -1;
    double sample = -1;
    int edits = 0;
    std::vector<std::string> editedGroups; // of the families of the last change record
    // Sends as another page does.
    template <class T> void Send(unsigned int id, const T& payload) { SendData(id, payload); }
};

class TrendsProgramTest : public Velt::TestSupport::CShownProgramTest {
protected:
    void SetUp() override {
        SetUpProgram("trends-program");
        if (IsSkipped())
            return;
        if (!std::filesystem::exists(m_Bin / "TrendGraphs.so"))
            GTEST_SKIP() << "the trends page is not built";
        Velt::TestSupport::SSyntheticHolterOptions options = DefaultRecording();
        options.durationSeconds = 120;
        Velt::TestSupport::WriteBeatList(Velt::TestSupport::CSyntheticHolter(options), RecordingPath());
        ASSERT_NO_FATAL_FAILURE(Start(nullptr, {}, options));
        for (auto* tab : m_pFrame->findChildren<Velt::Framework::CTab*>())
            for (auto* loaded : tab->Pages())
                if (loaded->Name() == std::string("Trends"))
                    m_pPage = loaded;
        ASSERT_NE(m_pPage, nullptr) << "the program did not load the trends page into a pane";
        m_pFrame->SetTabSelected("Trends");
        m_pPage->PageWidget()->resize(1000, 600);
        m_Picture = m_pPage->PageWidget()->grab().toImage(); // the page paints: the series are built
        m_pView = static_cast<Velt::Graphics::CScatterPlot*>(m_pPage->GetDlgItem(kGraphId));
        ASSERT_NE(m_pView, nullptr);
        AddProbe(m_Probe);
    }

    // Beats of the recording of a type.
    int CountBeats(int type) {
        int n = 0;
        for (const auto& annotation : m_App->CurrentRecording()->GetAnnotationSet())
            n += annotation && annotation->GetMode() == Velt::AnnotationSpecification::AM_BEAT &&
                 int(annotation->GetType()) == type;
        return n;
    }

    Velt::Framework::CGraphicModule* m_pPage = nullptr;
    Velt::Graphics::CScatterPlot* m_pView = nullptr;
    CMessageProbe m_Probe;
    QImage m_Picture;
};

} // namespace

TEST_F(TrendsProgramTest, DraggedRectangleSelectsBeatsForThePagesAndRelabelsThem) {
    ASSERT_GT(m_pView->GetXValuesNr(), 50) << "the RR trend has no points";
    EXPECT_EQ(m_pView->GetMode(), Velt::Graphics::GM_TIME_X);
    EXPECT_EQ(m_pView->GetYLabel(), "RR[ms]");
    Velt::Platform::SaveSnapshot(m_Picture, "TrendsProgramPage");

    // The rectangle tool, then a drag over the first 20 seconds at every height.
    static_cast<CButton*>(m_pPage->GetDlgItem(kRectSelectionId))->Click();
    const CPoint from(m_pView->GetXpFromXValue(0) + 1, m_pView->GetYpFromYValue(m_pView->GetYMax()) + 1);
    const CPoint to(m_pView->GetXpFromXValue(20000), m_pView->GetYpFromYValue(m_pView->GetYMin()) - 1);
    m_pView->OnMouseMove(0, from);
    m_pView->OnLButtonDown(MK_LBUTTON, from);
    m_pView->OnMouseMove(MK_LBUTTON, CPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
    m_pView->OnMouseMove(MK_LBUTTON, to);
    m_pView->OnLButtonUp(0, to);

    int inRange = 0;
    for (int i = 0; i < m_pView->GetXValuesNr(); ++i)
        inRange += m_pView->GetDotXVal(i) <= m_pView->GetXValueFromXp(to.x);
    ASSERT_GT(inRange, 5);
    EXPECT_EQ(m_Probe.listName, "Trends selection sorted by Time (from Time vs RR[ms])");
    EXPECT_EQ(m_Probe.listSize, std::size_t(inRange));
    EXPECT_EQ(m_Probe.activeText, m_Probe.listName + " ( 1 of " + std::to_string(inRange) + " )");
    EXPECT_GE(m_Probe.activeStart, 0);
    Velt::Platform::SaveSnapshot(m_pPage->PageWidget()->grab().toImage(), "TrendsProgramSelection");

    // A right click in the selection offers the edits; relabelling to V changes exactly the selected beats.
    const int ventricular = CountBeats(Velt::AnnotationSpecification::AT_BEAT_PVC);
    std::vector<std::string> offered;
    CScopedMenuAnswerer menu([&](const CMenu& shown) {
        for (UINT i = 0; i < shown.GetMenuItemCount(); ++i)
            offered.push_back(shown.GetMenuString(i, MF_BYPOSITION));
        return ChooseMenuText("V: Ventricular")(shown);
    });
    m_pView->OnRButtonUp(0, CPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
    EXPECT_EQ(offered, (std::vector<std::string>{"Delete Selected Beats", "Modify Selected Beat Labels",
                                                 "Add a Noise Region Around the Selected Beats"}));
    EXPECT_EQ(m_Probe.edits, 1);
    EXPECT_GT(CountBeats(Velt::AnnotationSpecification::AT_BEAT_PVC), ventricular);
    EXPECT_LE(CountBeats(Velt::AnnotationSpecification::AT_BEAT_PVC), ventricular + inRange);
    Velt::Platform::SaveSnapshot(m_pPage->PageWidget()->grab().toImage(), "TrendsProgramRelabelled");
}

// A selection brings the editor page forward in its pane (message 11 to the main frame), showing the first
// selected beat.
TEST_F(TrendsProgramTest, SelectionBringsTheEditorPageToItsFirstBeat) {
    using Velt::StripEditor::CStripEditor;
    CStripEditor* editor = nullptr;
    Velt::Framework::CTab* editorTab = nullptr;
    for (auto* tab : m_pFrame->findChildren<Velt::Framework::CTab*>())
        for (auto* loaded : tab->Pages())
            if (loaded->Name() == std::string(CStripEditor::kModuleName)) {
                editor = dynamic_cast<CStripEditor*>(loaded);
                editorTab = tab;
            }
    ASSERT_NE(editor, nullptr) << "the program did not load the editor page";
    m_pFrame->SetTabSelected(CStripEditor::kModuleName);
    const auto& navigation = editor->Navigation();
    const unsigned before = navigation.WindowStart();
    // Another page of the editor's pane in front, when it shares the pane.
    for (auto* other : editorTab->Pages())
        if (other != editor) {
            editorTab->SetTabSelected(other->Name());
            break;
        }
    // A drag over the last 30 seconds.
    static_cast<CButton*>(m_pPage->GetDlgItem(kRectSelectionId))->Click();
    const CPoint from(m_pView->GetXpFromXValue(90000), m_pView->GetYpFromYValue(m_pView->GetYMax()) + 1);
    const CPoint to(m_pView->GetXpFromXValue(m_pView->GetXMax()) - 1, m_pView->GetYpFromYValue(m_pView->GetYMin()) - 1);
    m_pView->OnMouseMove(0, from);
    m_pView->OnLButtonDown(MK_LBUTTON, from);
    m_pView->OnMouseMove(MK_LBUTTON, to);
    m_pView->OnLButtonUp(0, to);
    ASSERT_GT(m_Probe.listSize, 0u);
    EXPECT_EQ(editorTab->GetTabSelected(), CStripEditor::kModuleName);
    ASSERT_GE(m_Probe.activeStart, 90.0 * m_App->CurrentRecording()->GetSampleRate());
    EXPECT_NE(navigation.WindowStart(), before);
    EXPECT_LE(navigation.WindowStart(), m_Probe.activeStart);
    EXPECT_LT(m_Probe.activeStart, navigation.WindowStart() + navigation.GetPageSamples());
}

// In a pane 300 pixels wide the Poincaré order goes to a second row of the axis group and the label filter under
// it: every control stays inside the page and none overlaps another; wide again, the order is back beside Y.
TEST_F(TrendsProgramTest, NarrowPageKeepsEveryControlInsideIt) {
    using Velt::Trends::CTrendGraphs;
    const auto rectOf = [this](UINT id) {
        CRect r;
        m_pPage->GetDlgItem(id)->GetWindowRect(&r);
        m_pPage->ScreenToClient(&r);
        return r;
    };
    const auto overlap = [](const CRect& a, const CRect& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    m_pPage->PageWidget()->resize(300, 600);
    const CRect page = m_pPage->GetClientRect();
    std::vector<UINT> shown;
    for (UINT id :
         {CTrendGraphs::kAxisGroupId, CTrendGraphs::kFilterGroupId, CTrendGraphs::kXListId, CTrendGraphs::kYListId,
          CTrendGraphs::kLagListId, CTrendGraphs::kLagLabelId, CTrendGraphs::kLabelFilterId, CTrendGraphs::kOptionsId,
          CTrendGraphs::kZoomId, CTrendGraphs::kAverageId, CTrendGraphs::kGraphId})
        if (m_pPage->GetDlgItem(id)->IsWindowVisible())
            shown.push_back(id);
    ASSERT_GE(shown.size(), 9u);
    for (UINT id : shown) {
        const CRect r = rectOf(id);
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= page.right && r.bottom <= page.bottom) << id;
    }
    const CRect axis = rectOf(CTrendGraphs::kAxisGroupId), filter = rectOf(CTrendGraphs::kFilterGroupId);
    EXPECT_FALSE(overlap(axis, filter));
    EXPECT_GE(rectOf(CTrendGraphs::kLagListId).top, rectOf(CTrendGraphs::kYListId).bottom);
    EXPECT_LE(rectOf(CTrendGraphs::kLagListId).bottom, axis.bottom);
    EXPECT_FALSE(overlap(rectOf(CTrendGraphs::kOptionsId), filter));
    EXPECT_FALSE(overlap(rectOf(CTrendGraphs::kGraphId), rectOf(CTrendGraphs::kZoomId)));
    Velt::Platform::SaveSnapshot(m_pPage->PageWidget()->grab().toImage(), "TrendsProgramNarrow");

    m_pPage->PageWidget()->resize(1000, 600);
    EXPECT_EQ(rectOf(CTrendGraphs::kLagListId).top, rectOf(CTrendGraphs::kYListId).top);
}

// The legend's lines in the page's font: the dot, the name, the mark of the selected dots and "selected)" keep
// apart, and the widest line fits the width the page keeps for the legend.
TEST(TrendsLegendTest, ThePartsOfALineKeepApartAndFitTheLegendWidth) {
    Velt::Platform::EnsureApplication();
    QImage image(400, 40, QImage::Format_RGB32);
    Velt::Platform::CDC dc;
    dc.AttachImage(&image);
    Velt::Platform::CFont font;
    font.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    dc.SelectObject(&font);
    const int width = Velt::Trends::LegendWidth(dc);
    for (const char* name : {"Normal Beats (", "V/U beats ("}) {
        const auto line = Velt::Trends::LegendLine(dc, CPoint(100, 10), name);
        const std::vector<CRect> parts{line.dot, line.name, line.marker, line.selected};
        for (std::size_t i = 0; i + 1 < parts.size(); ++i)
            EXPECT_GE(parts[i + 1].left - parts[i].right, 2) << name << ": parts " << i << " and " << i + 1;
        EXPECT_LE(line.selected.right - 100, width - 2) << name;
    }
    dc.DeleteDC();
}

TEST_F(TrendsProgramTest, OptionsSheetOpensFromTheMenuAndRefusesAScrollingWindowOutOfRange) {
    QAction* command = Item("Options", "Trends");
    ASSERT_NE(command, nullptr);
    std::vector<std::string> titles, boxes;
    CScopedAnswerer answers([&](const std::string& text, const std::string&, unsigned) {
        boxes.push_back(text);
        return IDOK;
    });
    CScopedDialogAnswerer sheetAnswer([&](CDialog& dialog) {
        CPropertyPage* advanced = nullptr;
        for (QWidget* widget : dialog.Widget()->findChildren<QWidget*>())
            if (auto* page = dynamic_cast<CPropertyPage*>(CWnd::FromWidget(widget))) {
                titles.push_back(page->Title());
                if (page->Title() == "Advanced")
                    advanced = page;
            }
        ASSERT_NE(advanced, nullptr);
        auto* tabs = dialog.Widget()->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        tabs->setCurrentIndex(2);
        advanced->SetDlgItemText(6045, "9");
        dialog.ClickButton(IDOK); // refused: the sheet stays open
        EXPECT_FALSE(dialog.IsEnded());
        advanced->SetDlgItemText(6045, "600");
        dialog.ClickButton(IDOK);
        EXPECT_TRUE(dialog.IsEnded());
    });
    command->trigger();
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Advanced", "Axis", "Colors"}));
    EXPECT_EQ(boxes,
              std::vector<std::string>{"Invalid 'scrolling minutes': please insert a value between 10 and 600."});
}

TEST_F(TrendsProgramTest, ListsActiveBeatsAndTimesOfOtherPagesShowOnTheGraph) {
    auto* view = static_cast<Velt::Trends::CGraphView*>(m_pView);
    const Velt::CHolter& recording = *m_App->CurrentRecording();
    std::vector<Velt::CECGAnnotationPtr> beats, rhythms;
    for (const auto& annotation : recording.GetAnnotationSet())
        if (annotation && annotation->GetMode() == Velt::AnnotationSpecification::AM_BEAT)
            beats.push_back(annotation);
    ASSERT_GT(beats.size(), 20u);

    // A list of three beats (in any order) marks their points; an empty one marks none.
    Velt::Framework::CAnnotationsVector list;
    list.name = "Another page";
    list.annotations = {beats[12], beats[5], beats[9]};
    m_Probe.Send(DataIds::kDataAnnotationList, &list);
    ASSERT_EQ(view->MarkedPoints().size(), 3u);
    for (int point : view->MarkedPoints())
        EXPECT_TRUE(view->GetDotXVal(point) > 0);

    // The beat to show becomes the active point; an annotation that is no beat changes nothing.
    Velt::Framework::CAnnotationActive active;
    active.annotation = beats[9].get();
    m_Probe.Send(DataIds::kDataActiveAnnotation, &active);
    ASSERT_GE(view->ActivePoint(), 0);
    EXPECT_NEAR(view->GetDotXVal(view->ActivePoint()), beats[9]->GetStart() / recording.GetSampleRate() * 1000, 1);
    Velt::Framework::CAnnotationActive rhythm;
    Velt::CECGAnnotation brady{Velt::CAnnotationID(Velt::AnnotationSpecification::AT_BRADY)};
    brady.SetStart(beats[2]->GetStart());
    rhythm.annotation = &brady;
    const int activePoint = view->ActivePoint();
    m_Probe.Send(DataIds::kDataActiveAnnotation, &rhythm);
    EXPECT_EQ(view->ActivePoint(), activePoint);

    // The current time in samples becomes the band's time in ms.
    m_Probe.Send(DataIds::kDataSelection, 2000.0);
    EXPECT_DOUBLE_EQ(view->GetCurrentTime(), 2000.0 / recording.GetSampleRate() * 1000);
    Velt::Platform::SaveSnapshot(m_pPage->PageWidget()->grab().toImage(), "TrendsProgramMarked");

    // A right click on the time axis where nothing is selected moves the time and tells the pages.
    const CPoint click(m_pView->GetXpFromXValue(30000),
                       m_pView->GetYpFromYValue((m_pView->GetYMin() + m_pView->GetYMax()) / 2));
    m_pView->OnRButtonUp(0, click);
    EXPECT_NEAR(m_Probe.sample, 30000.0 * recording.GetSampleRate() / 1000, recording.GetSampleRate() * 0.2);

    m_Probe.Send(DataIds::kDataAnnotationList, &list);
    list.annotations.clear();
    m_Probe.Send(DataIds::kDataAnnotationList, &list);
    EXPECT_TRUE(view->MarkedPoints().empty());
    EXPECT_TRUE(view->IsEditingEnabled());
}

TEST_F(TrendsProgramTest, SelectorsChangeTheTrendAndItsButtons) {
    auto* filter = static_cast<CComboBox*>(m_pPage->GetDlgItem(6012));
    auto* x = static_cast<CComboBox*>(m_pPage->GetDlgItem(6007));
    auto* y = static_cast<CComboBox*>(m_pPage->GetDlgItem(6008));
    const int all = m_pView->GetXValuesNr();

    // "Only N-V" shows the pair's letters on the two beat buttons; it leaves out most beats.
    filter->Choose(filter->FindStringExact(-1, "Only N-N"));
    EXPECT_TRUE(m_pPage->GetDlgItem(6030)->IsWindowVisible());
    EXPECT_EQ(m_pPage->GetDlgItem(6030)->GetWindowText(), "N");
    EXPECT_EQ(m_pPage->GetDlgItem(6031)->GetWindowText(), "N");
    EXPECT_LE(m_pView->GetXValuesNr(), all);
    filter->Choose(filter->FindStringExact(-1, "Only *-V"));
    EXPECT_FALSE(m_pPage->GetDlgItem(6030)->IsWindowVisible());
    filter->Choose(filter->FindStringExact(-1, "All"));
    EXPECT_EQ(m_pView->GetXValuesNr(), all);

    // Y "HR" takes "RR" out of the X list; a Poincaré plot of RR with lag 1 has one point less than the trend.
    y->Choose(y->FindStringExact(-1, "HR"));
    m_pPage->PageWidget()->grab(); // the page plots when it paints
    EXPECT_LT(x->FindStringExact(-1, "RR"), 0);
    EXPECT_EQ(m_pView->GetYLabel(), "HR[bpm]");
    y->Choose(y->FindStringExact(-1, "RR"));
    x->Choose(x->FindStringExact(-1, "RR"));
    m_pPage->PageWidget()->grab();
    EXPECT_EQ(m_pView->GetMode(), Velt::Graphics::GM_BINDABLE);
    EXPECT_TRUE(m_pPage->GetDlgItem(6010)->IsWindowEnabled());
    EXPECT_EQ(m_pView->GetYLabel(), "RR+1[ms]");
    EXPECT_EQ(m_pView->GetXValuesNr(), all - 1);
    EXPECT_FALSE(m_pPage->GetDlgItem(6051)->IsWindowVisible()); // no scrolling window without a time axis
    Velt::Platform::SaveSnapshot(m_pPage->PageWidget()->grab().toImage(), "TrendsProgramPoincare");
}

// The family measures of a recording measured beat by beat (--runQT) plot one point per family.
class TrendsMeasuresProgramTest : public Velt::TestSupport::CShownProgramTest {
protected:
    // Quorvel on a three-minute recording measured with the extra options, the trends page plotting the families'
    // QT; m_pPage and m_pView are set. Skips when a module is not built.
    void ShowFamiliesQT(const std::string& folder, std::vector<std::string> extra) {
        SetUpProgram(folder);
        if (IsSkipped())
            return;
        if (!std::filesystem::exists(m_Bin / "TrendGraphs.so") || !std::filesystem::exists(m_Bin / "BeatByBeat.so"))
            GTEST_SKIP() << "the trends page or the beat measures are not built";
        Velt::TestSupport::SSyntheticHolterOptions options = DefaultRecording();
        options.durationSeconds = 180;
        options.mix = Velt::TestSupport::SEventMix::None();
        Velt::TestSupport::WriteBeatList(Velt::TestSupport::CSyntheticHolter(options), RecordingPath());
        extra.insert(extra.begin(), "--runQT");
        ASSERT_NO_FATAL_FAILURE(Start(nullptr, extra, options));
        for (auto* tab : m_pFrame->findChildren<Velt::Framework::CTab*>())
            for (auto* loaded : tab->Pages())
                if (loaded->Name() == std::string("Trends"))
                    m_pPage = loaded;
        ASSERT_NE(m_pPage, nullptr);
        m_pFrame->SetTabSelected("Trends");
        m_pPage->PageWidget()->resize(1000, 600);
        m_pPage->PageWidget()->grab();
        auto* y = static_cast<CComboBox*>(m_pPage->GetDlgItem(6008));
        const int qt = y->FindStringExact(-1, "QT (Fam)");
        ASSERT_GE(qt, 0) << "the Y list offers no family measures";
        EXPECT_GE(y->FindStringExact(-1, "RR (Fam)"), 0);
        y->Choose(qt);
        m_pPage->PageWidget()->grab();
        m_pView = static_cast<Velt::Trends::CGraphView*>(m_pPage->GetDlgItem(kGraphId));
        ASSERT_GT(m_pView->GetXValuesNr(), 0);
    }

    // Double-clicks the plotted family point; the review dialog's information line, with the shown family's
    // measures cleared and the dialog ended with OK or Cancel.
    std::string ReviewPoint(int point, bool ok) {
        std::string information;
        CScopedDialogAnswerer answer([&](CDialog& dialog) {
            auto& editing = dynamic_cast<Velt::StripEditor::CDlgBeatEditing&>(dialog);
            information = editing.InformationLine().GetWindowText();
            EXPECT_FALSE(editing.Adjustment().ReadOnly());
            editing.Adjustment().DeleteMarker(nullptr); // every measure of the shown family
            editing.ClickButton(ok ? IDOK : IDCANCEL);
        });
        const CPoint at(m_pView->GetXpFromXValue(m_pView->GetDotXVal(point)),
                        m_pView->GetYpFromYValue(m_pView->GetDotYVal(point)));
        m_pView->OnLButtonDblClk(0, at);
        m_pView->ResetSelection();
        m_pPage->PageWidget()->grab();
        return information;
    }

    CMessageProbe m_Probe;
    Velt::Framework::CGraphicModule* m_pPage = nullptr;
    Velt::Trends::CGraphView* m_pView = nullptr;
};

TEST_F(TrendsMeasuresProgramTest, FamilyMeasurePlotsOnePointPerFamilyAndRemovesItsMeasures) {
    ASSERT_NO_FATAL_FAILURE(ShowFamiliesQT("trends-measures", {}));
    if (IsSkipped())
        return;
    Velt::Framework::CGraphicModule* page = m_pPage;
    Velt::Trends::CGraphView* view = m_pView;
    const int families = view->GetXValuesNr();
    EXPECT_EQ(view->GetYLabel(), "QT (Fam) [ms]");
    EXPECT_TRUE(page->GetDlgItem(6013)->IsWindowVisible());  // the lead list
    EXPECT_FALSE(page->GetDlgItem(6012)->IsWindowVisible()); // no label filter
    EXPECT_FALSE(page->GetDlgItem(6052)->IsWindowVisible()); // one group: no period list
    Velt::Platform::SaveSnapshot(page->PageWidget()->grab().toImage(), "TrendsProgramFamilies");

    // A double click on a point opens the review of the plotted families from that one, on the page's lead. Cancel
    // keeps them; OK after clearing the shown family's measures tells every module and the family leaves the plot.
    AddProbe(m_Probe);
    EXPECT_EQ(ReviewPoint(1, false).rfind("Current Family 2 of " + std::to_string(families), 0), 0u);
    EXPECT_EQ(m_Probe.edits, 0);
    EXPECT_EQ(view->GetXValuesNr(), families);
    EXPECT_EQ(ReviewPoint(1, true).rfind("Current Family 2 of " + std::to_string(families), 0), 0u);
    EXPECT_EQ(m_Probe.edits, 1);
    EXPECT_EQ(view->GetXValuesNr(), families - 1);

    // Select every family and remove all their measures of the lead: they leave the plot.
    const CPoint from(view->GetXpFromXValue(view->GetXMin()) + 1, view->GetYpFromYValue(view->GetYMax()) + 1);
    const CPoint to(view->GetXpFromXValue(view->GetXMax()) - 1, view->GetYpFromYValue(view->GetYMin()) - 1);
    static_cast<CButton*>(page->GetDlgItem(kRectSelectionId))->Click();
    view->OnMouseMove(0, from);
    view->OnLButtonDown(MK_LBUTTON, from);
    view->OnMouseMove(MK_LBUTTON, to);
    view->OnLButtonUp(0, to);
    std::vector<std::string> offered;
    CScopedMenuAnswerer menu([&](const CMenu& shown) {
        for (UINT i = 0; i < shown.GetMenuItemCount(); ++i)
            offered.push_back(shown.GetMenuString(i, MF_BYPOSITION));
        return ChooseMenuText("Remove all measures")(shown);
    });
    view->OnRButtonUp(0, CPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
    ASSERT_GE(offered.size(), 3u);
    EXPECT_EQ(offered[0], "Remove all measures");
    EXPECT_EQ(offered[2], "Remove P onset");
    EXPECT_EQ(m_Probe.edits, 2);
    page->PageWidget()->grab();
    EXPECT_LT(view->GetXValuesNr(), families - 1);
}

// Two analysis periods: the period list offers both, each plots its own families, a family reviewed from the second
// is filed under that period, and the lead list moves the points to another lead.
TEST_F(TrendsMeasuresProgramTest, EachPeriodPlotsItsFamiliesAndItsReviewsAreFiledUnderIt) {
    const std::filesystem::path settings =
        std::filesystem::temp_directory_path() / ("trends-periods-" + std::to_string(::getpid()) + ".ini");
    std::ofstream(settings) << "[QTAnalysisOptions]\n[Period1]\nStart=2024-01-15 08.00.00\nEnd=2024-01-15 08.01.00\n"
                               "[Period2]\nStart=2024-01-15 08.01.00\nEnd=2024-01-15 08.03.00\n";
    ShowFamiliesQT("trends-periods", {"--QTSetting", settings.string()});
    std::filesystem::remove(settings);
    if (IsSkipped() || HasFatalFailure())
        return;
    const auto& groups = m_App->CurrentRecording()->GetFamiliesGroups();
    ASSERT_EQ(groups.size(), 2u);
    auto* periods = static_cast<CComboBox*>(m_pPage->GetDlgItem(6052));
    ASSERT_TRUE(periods->IsWindowVisible());
    ASSERT_EQ(periods->GetCount(), 2);
    EXPECT_EQ(periods->GetLBText(1), groups[1]->GetName());
    // Every point of a period lies inside it (times in ms from the start).
    const auto times = [this] {
        std::vector<double> x;
        for (int i = 0; i < m_pView->GetXValuesNr(); ++i)
            x.push_back(m_pView->GetDotXVal(i));
        return x;
    };
    const std::vector<double> first = times();
    ASSERT_FALSE(first.empty());
    EXPECT_LT(*std::max_element(first.begin(), first.end()), 60000.0);
    periods->Choose(1);
    m_pPage->PageWidget()->grab();
    const std::vector<double> second = times();
    ASSERT_GE(second.size(), 2u);
    EXPECT_GE(*std::min_element(second.begin(), second.end()), 60000.0);

    AddProbe(m_Probe);
    EXPECT_EQ(ReviewPoint(0, true).rfind("Current Family 1 of " + std::to_string(second.size()), 0), 0u);
    EXPECT_EQ(m_Probe.editedGroups, std::vector<std::string>{groups[1]->GetName()});
    EXPECT_EQ(m_pView->GetXValuesNr(), int(second.size()) - 1);

    // Another lead: the points are that lead's QT.
    auto* leads = static_cast<CComboBox*>(m_pPage->GetDlgItem(6013));
    ASSERT_GE(leads->GetCount(), 2);
    const std::string lead = leads->GetLBText(1);
    leads->Choose(1);
    m_pPage->PageWidget()->grab();
    const Velt::CLeadID chosen = Velt::MakeLeadIDFromLabel(lead);
    auto* stores =
        m_App->Manager().FindSharedObject(Velt::Framework::SharedObjects::kFamiliesMeasuresManager).value_or(nullptr);
    ASSERT_NE(stores, nullptr);
    ASSERT_EQ(stores->size(), 2u);
    int measured = 0;
    for (const auto& table : (*stores)[1].Tables())
        if (const auto found = table.find(chosen); found != table.end())
            measured += std::any_of(found->second.begin(), found->second.end(), [](const auto& value) {
                return value.first.GetLabel() == "QT" && value.second != -2147483648.0;
            });
    ASSERT_GT(measured, 0) << "no family has a QT of lead " << lead;
    EXPECT_EQ(m_pView->GetXValuesNr(), measured);
}

// Opens "Options" / "Trends", lets body act on the sheet's pages, then presses OK (or Cancel) as a person would.
void EditTrendsOptions(QAction& command,
                       const std::function<void(CDialog&, std::map<std::string, CPropertyPage*>&)>& body, bool ok) {
    CScopedDialogAnswerer answer([&](CDialog& dialog) {
        std::map<std::string, CPropertyPage*> pages;
        for (QWidget* widget : dialog.Widget()->findChildren<QWidget*>())
            if (auto* page = dynamic_cast<CPropertyPage*>(CWnd::FromWidget(widget)))
                pages[page->Title()] = page;
        body(dialog, pages);
        if (!dialog.IsEnded())
            dialog.ClickButton(ok ? IDOK : IDCANCEL);
        if (!dialog.IsEnded())
            dialog.ClickButton(IDCANCEL);
    });
    command.trigger();
}

TEST_F(TrendsProgramTest, AdvancedPageAcceptsOnlyWholeNumbersInTheirRanges) {
    QAction* command = Item("Options", "Trends");
    ASSERT_NE(command, nullptr);
    struct SCase {
        const char* minutes;
        const char* window;
        bool average;
        const char* message; // empty: accepted
    } cases[] = {
        {"10", "1", true, ""},
        {"600", "600", false, ""},
        {"9", "60", true, "Invalid 'scrolling minutes': please insert a value between 10 and 600."},
        {"601", "60", true, "Invalid 'scrolling minutes': please insert a value between 10 and 600."},
        {"", "60", true, "Invalid 'scrolling minutes' value!!"},
        {"12abc", "60", true, "Invalid 'scrolling minutes' value!!"},
        {"60", "0", true, "Invalid 'average window': please insert a value between 1 and 600."},
        {"60", "601", false, "Invalid 'average window': please insert a value between 1 and 600."},
        {"60", "x", false, "Invalid 'average window' value!!"},
    };
    for (const SCase& c : cases) {
        std::vector<std::string> boxes;
        CScopedAnswerer answers([&](const std::string& text, const std::string&, unsigned) {
            boxes.push_back(text);
            return IDOK;
        });
        bool ended = false;
        EditTrendsOptions(
            *command,
            [&](CDialog& dialog, std::map<std::string, CPropertyPage*>& pages) {
                dialog.Widget()->findChild<QTabWidget*>()->setCurrentIndex(2);
                CPropertyPage* advanced = pages["Advanced"];
                ASSERT_NE(advanced, nullptr);
                auto* average = static_cast<CButton*>(advanced->GetDlgItem(6046));
                if ((average->GetCheck() != 0) != c.average)
                    average->Click();
                EXPECT_EQ(advanced->GetDlgItem(6049)->IsWindowEnabled(), c.average);
                advanced->SetDlgItemText(6045, c.minutes);
                advanced->SetDlgItemText(6049, c.window);
                dialog.ClickButton(IDOK);
                ended = dialog.IsEnded();
                if (!ended)
                    dialog.ClickButton(IDCANCEL);
            },
            true);
        const std::vector<std::string> expected =
            *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
        EXPECT_EQ(boxes, expected) << c.minutes << " / " << c.window;
        EXPECT_EQ(ended, !*c.message) << c.minutes << " / " << c.window;
    }
    // The last accepted values are in the saved options.
    Velt::Trends::CTrendsGraphOpt saved;
    ASSERT_TRUE(saved.Load((m_Folder / "cfg" / "TrendGraphs.txt").string()));
    EXPECT_EQ(saved.MinutesToShow, 600);
    EXPECT_EQ(saved.RRAverageWnd, 600);
    EXPECT_FALSE(saved.ShowRRAverage);
}

TEST_F(TrendsProgramTest, ColoursPageDefaultsOnlyWhenTheSheetIsApplied) {
    QAction* command = Item("Options", "Trends");
    ASSERT_NE(command, nullptr);
    const std::string file = (m_Folder / "cfg" / "TrendGraphs.txt").string();
    const auto pick = [&](COLORREF normal, COLORREF selection, bool ok) {
        EditTrendsOptions(
            *command,
            [&](CDialog& dialog, std::map<std::string, CPropertyPage*>& pages) {
                dialog.Widget()->findChild<QTabWidget*>()->setCurrentIndex(1);
                auto* colours = static_cast<Velt::Trends::CTrendsColorsPPage*>(pages["Colors"]);
                ASSERT_NE(colours, nullptr);
                if (normal == COLORREF(-1)) {
                    static_cast<CButton*>(colours->GetDlgItem(6043))->Click();
                } else {
                    colours->NormalButton().SetColor(normal);
                    colours->SelectionButton().SetColor(selection);
                }
            },
            ok);
    };
    pick(RGB(10, 20, 30), RGB(200, 210, 220), true);
    Velt::Trends::CTrendsGraphOpt saved;
    ASSERT_TRUE(saved.Load(file));
    EXPECT_EQ(saved.NormalColor.GetSolidColor(), RGB(10, 20, 30));
    // The selection colour is the shaded one; its solid colour is worked back from it.
    EXPECT_EQ(saved.SelectedBKColor.GetShadedColor(), RGB(200, 210, 220));
    EXPECT_EQ(Velt::Core::ShadeColor(saved.SelectedBKColor.GetSolidColor(), RGB(255, 255, 255), 40),
              RGB(200, 210, 220));

    pick(COLORREF(-1), 0, false); // "Default", then Cancel: nothing changes
    ASSERT_TRUE(saved.Load(file));
    EXPECT_EQ(saved.NormalColor.GetSolidColor(), RGB(10, 20, 30));
    pick(COLORREF(-1), 0, true); // "Default", then OK
    ASSERT_TRUE(saved.Load(file));
    EXPECT_EQ(saved.NormalColor.GetSolidColor(), RGB(0, 150, 0));
    EXPECT_EQ(saved.SelectedBKColor.GetSolidColor(), RGB(50, 50, 50));
}

TEST_F(TrendsProgramTest, ConfirmedRecordingOffersNoEditsFromTheGraph) {
    QAction* confirm = Item("File", "Confirm Record");
    ASSERT_NE(confirm, nullptr);
    {
        CScopedAnswerer answers([](const std::string&, const std::string&, unsigned) { return IDOK; });
        m_pFrame->UpdateCommandUI();
        confirm->trigger();
    }
    auto* view = static_cast<Velt::Trends::CGraphView*>(m_pView);
    EXPECT_FALSE(view->IsEditingEnabled());
    static_cast<CButton*>(m_pPage->GetDlgItem(kRectSelectionId))->Click();
    const CPoint from(m_pView->GetXpFromXValue(0) + 1, m_pView->GetYpFromYValue(m_pView->GetYMax()) + 1);
    const CPoint to(m_pView->GetXpFromXValue(20000), m_pView->GetYpFromYValue(m_pView->GetYMin()) - 1);
    m_pView->OnMouseMove(0, from);
    m_pView->OnLButtonDown(MK_LBUTTON, from);
    m_pView->OnMouseMove(MK_LBUTTON, to);
    m_pView->OnLButtonUp(0, to);
    EXPECT_FALSE(m_Probe.listName.empty()); // selecting still works
    CScopedMenuAnswerer menu([](const CMenu&) { return UINT(0); });
    m_pView->OnRButtonUp(0, CPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
    EXPECT_EQ(menu.Calls(), 0);
    EXPECT_GE(m_Probe.sample, 0); // the click moved the time instead
}

TEST_F(TrendsProgramTest, ClosingTheProgramSavesThePagesChoices) {
    auto* y = static_cast<CComboBox*>(m_pPage->GetDlgItem(6008));
    y->Choose(y->FindStringExact(-1, "DRR"));
    static_cast<CButton*>(m_pPage->GetDlgItem(6053))->Click(); // the average trend on
    m_App->Manager().UnRegisterModule(&m_Probe);
    m_Probes.clear();
    m_App.reset();
    Velt::Trends::CTrendsGraphOpt saved;
    ASSERT_TRUE(saved.Load((m_Folder / "cfg" / "TrendGraphs.txt").string()));
    EXPECT_EQ(saved.YQuantity, "DRR");
    EXPECT_TRUE(saved.ShowRRAverage);
}
