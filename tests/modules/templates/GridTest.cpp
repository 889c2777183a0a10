// The grid of one beat type's templates, in a window of its own: the layout, scrolling by rows, the header and footer,
// the selection by clicks, selecting from outside, the orange frame of merged templates, and the context menu.

#include "modules/templates/TemplatesGrid.h"

#include "modules/templates/TemplateCell.h"

#include "graphics/dialogs/ProgressDialog.h"
#include "model/AnnotationTypes.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

namespace AS = Velt::AnnotationSpecification;
using namespace Velt::Platform;
using Velt::TemplateView::CScrollViewTemplatesType;

class TemplatesGridTest : public ::testing::Test {
protected:
    // 37 normal templates, numbered 1.., ranked 1.., with 37 - i beats; a grid of two rows five cells wide.
    void SetUp() override {
        EnsureApplication();
        for (int i = 0; i < 37; ++i) {
            m_Templates.push_back(std::make_unique<Velt::CTemplateECG>(i + 1, AS::AT_BEAT_NORMAL));
            m_Templates.back()->m_nRank = i + 1;
            m_Templates.back()->m_nBeatCount = 37 - i;
            m_List.push_back(m_Templates.back().get());
        }
        ASSERT_TRUE(m_Parent.Create("", WS_VISIBLE, CRect(0, 0, 500, 400), nullptr));
        // Five QRS cells (60 wide, 12 apart) a row beside the scroll bar.
        ASSERT_TRUE(m_Grid.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 5 * 72 + 40, 300), &m_Parent, 6051));
        m_Grid.OnInitialUpdate();
        m_Grid.SetTemplates(m_List);
    }
    void Click(int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton) {
        const CRect cell = m_Grid.CellRect(index - m_Grid.GetFirstShown());
        const QPoint at((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(at), QPointF(m_Grid.Widget()->mapToGlobal(at)), button,
                              type == QEvent::MouseButtonPress ? button : Qt::NoButton, modifiers);
            QApplication::sendEvent(m_Grid.Widget(), &event);
        }
    }
    std::vector<int> Selected() const {
        std::vector<int> selected;
        for (int i = 0; i < m_Grid.GetTemplateCount(); ++i)
            if (m_Grid.IsTemplateSelected(i))
                selected.push_back(i);
        return selected;
    }

    std::vector<std::unique_ptr<Velt::CTemplateECG>> m_Templates;
    Velt::TemplateView::TemplateList m_List;
    Velt::Graphics::CECGViewOptions m_Options;
    CWnd m_Parent;
    CScrollViewTemplatesType m_Grid{&m_Options, Velt::TemplateView::kQRS, 2};
};

} // namespace

TEST_F(TemplatesGridTest, ScrollsByRowsWithinTheRowsNeeded) {
    EXPECT_EQ(m_Grid.GetColumns(), 5);
    int low = -1, high = -1;
    m_Grid.GetScrollRange(SB_VERT, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 6); // 8 rows needed, 2 shown
    for (int k = 0; k < 5; ++k)
        m_Grid.OnVScroll(SB_LINEDOWN, 0, nullptr);
    EXPECT_EQ(m_Grid.GetFirstShown(), 25);
    m_Grid.OnVScroll(SB_PAGEDOWN, 0, nullptr);
    EXPECT_EQ(m_Grid.GetFirstShown(), 30);
    m_Grid.OnVScroll(SB_PAGEDOWN, 0, nullptr);
    EXPECT_EQ(m_Grid.GetFirstShown(), 30);
    m_Grid.OnMouseWheel(0, 120, CPoint());
    EXPECT_EQ(m_Grid.GetFirstShown(), 25);
    m_Grid.OnVScroll(SB_TOP, 0, nullptr);
    m_Grid.OnVScroll(SB_PAGEDOWN, 0, nullptr);
    m_Grid.OnVScroll(SB_PAGEDOWN, 0, nullptr);
    EXPECT_EQ(m_Grid.FooterText(), "From 21 to 30 (of 37)");
    m_Grid.OnVScroll(SB_BOTTOM, 0, nullptr);
    EXPECT_EQ(m_Grid.FooterText(), "From 31 to 37 (of 37)");
    EXPECT_EQ(m_Grid.HeaderText(), "Templates N: 703 Beats in 37 Templates");

    m_Grid.ClearTemplates();
    EXPECT_EQ(m_Grid.HeaderText(), "Templates Custom: 0 Beats in 0 Templates");
    CImageDC dc(400, 300);
    m_Grid.OnDraw(&dc);
    EXPECT_EQ(m_Grid.FooterText(), "From 1 to 0 (of 0)");
}

TEST_F(TemplatesGridTest, ClicksSelectAloneAddOrExtend) {
    std::vector<std::string> lists;
    m_Grid.OnTemplateBeatsRequested.connect(
        [&](Velt::Framework::CAnnotationsVector* beats) { lists.push_back(beats->name); });
    int clicks = 0;
    m_Grid.OnGridClicked.connect([&](AS::ANNOTATION_TYPE) { ++clicks; });
    Click(2);
    Click(4, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{2, 4}));
    EXPECT_EQ(m_Grid.GetSelectionText(), "Selected Templates:  N3 N5");
    Click(7, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4, 5, 6, 7}));
    Click(1);
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
    EXPECT_EQ(lists, (std::vector<std::string>{"Beats from Template N3", "Beats from Template N5",
                                               "Beats from Template N8", "Beats from Template N2"}));
    // A click between the cells clears the selection and names no template.
    const QPoint gap(3, 200);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(gap), QPointF(m_Grid.Widget()->mapToGlobal(gap)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(m_Grid.Widget(), &event);
    }
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(lists.size(), 4u);
    EXPECT_EQ(clicks, 5);
}

TEST_F(TemplatesGridTest, SelectingFromOutsideScrollsToTheTemplate) {
    m_Grid.SelectTemplate(m_List[21]); // two pages down
    EXPECT_EQ(m_Grid.GetFirstShown(), 20);
    EXPECT_EQ(Selected(), (std::vector<int>{21}));
    m_Grid.OnVScroll(SB_TOP, 0, nullptr);
    m_Grid.SelectTemplate(m_List[10]); // exactly one page on
    EXPECT_EQ(m_Grid.GetFirstShown(), 10);
    // Only the visible page's selection is cleared: template 21 stays selected.
    EXPECT_EQ(Selected(), (std::vector<int>{10, 21}));
}

TEST_F(TemplatesGridTest, MenuOffersWhatTheSelectionAllows) {
    m_Grid.SetEditingAllowed(true);
    std::vector<std::pair<std::string, bool>> items;
    std::vector<Velt::CTemplateECG*> merged;
    m_Grid.OnMergeRequested.connect([&](Velt::TemplateView::TemplateList list) { merged = list; });
    const auto look = [&](const CMenu& menu) -> UINT {
        items.clear();
        for (UINT i = 0; i < menu.GetMenuItemCount(); ++i)
            items.emplace_back(menu.GetMenuString(i, MF_BYPOSITION),
                               (menu.GetMenuState(i, MF_BYPOSITION) & MF_GRAYED) == 0);
        return CScrollViewTemplatesType::ID_MERGE;
    };
    CScopedModalAnswer<MenuAnswer> answer(look);
    // Two selected, right click on one of them: both stay, merge is offered, explode and adjust are not.
    Click(0);
    Click(1, Qt::ControlModifier);
    Click(1, Qt::NoModifier, Qt::RightButton);
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[0], std::make_pair(std::string("Merge Selected Templates"), true));
    EXPECT_EQ(items[1].first, "Relabel Beats As");
    EXPECT_EQ(items[2], std::make_pair(std::string("Explode Template"), false));
    EXPECT_EQ(items[4], std::make_pair(std::string("Adjust Detection Position"), false));
    EXPECT_EQ(items[8].first, "Unselect Template/s");
    EXPECT_EQ(merged, (std::vector<Velt::CTemplateECG*>{m_List[0], m_List[1]}));
    // A right click on an unselected template selects it alone: merge greyed, explode offered (it has beats).
    Click(3, Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(Selected(), (std::vector<int>{3}));
    EXPECT_FALSE(items[0].second);
    EXPECT_TRUE(items[4].second);
    // The normal grid does not offer "N: Normal" in its relabel menu.
    CMenu menu, relabel;
    m_Grid.BuildContextMenu(menu, relabel);
    EXPECT_EQ(relabel.GetMenuString(0, MF_BYPOSITION), "N: Normal");
    EXPECT_NE(relabel.GetMenuState(0, MF_BYPOSITION) & MF_GRAYED, 0u);
    EXPECT_EQ(relabel.GetMenuState(1, MF_BYPOSITION) & MF_GRAYED, 0u);
    // Without editing rights the click still selects but no menu comes up.
    m_Grid.SetEditingAllowed(false);
    Click(5, Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(answer.Calls(), 2);
    EXPECT_EQ(Selected(), (std::vector<int>{5}));
}

TEST_F(TemplatesGridTest, MergedTemplatesAreFramedInOrange) {
    m_Templates[0]->m_nTemplateNumber = 1000000;
    m_Templates[1]->m_nTemplateNumber = 999999;
    const CRect client = m_Grid.GetClientRect();
    CImageDC dc(client.Width(), client.Height());
    m_Grid.OnDraw(&dc);
    const auto orangeAround = [&](int index) {
        CRect cell = m_Grid.CellRect(index);
        cell.InflateRect(3, 3);
        return dc.Picture().pixelColor(cell.left, (cell.top + cell.bottom) / 2) == QColor(0xFF, 0x99, 0x00);
    };
    EXPECT_TRUE(orangeAround(0));
    EXPECT_FALSE(orangeAround(1));
}

TEST_F(TemplatesGridTest, DrawsNothingWhileAProgressWindowRunsAJob) {
    const auto blank = [this] {
        const CRect client = m_Grid.GetClientRect();
        CImageDC dc(client.Width(), client.Height());
        m_Grid.OnDraw(&dc);
        const QImage& picture = dc.Picture();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixelColor(x, y) != QColor(Qt::white))
                    return false;
        return true;
    };
    EXPECT_FALSE(blank()) << "the header and footer are drawn";
    std::atomic<bool> looked{false};
    bool blankDuringJob = false;
    QTimer::singleShot(20, [&] {
        blankDuringJob = blank();
        looked = true;
    });
    Velt::Graphics::CProgressDialog progress("Merging Templates...please wait!", 100, true, false, false);
    progress.SetSingleJOB(Velt::Graphics::CProgressDialog::JobPair(
        [&] {
            while (!looked)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        },
        "Automerge Templates"));
    progress.DoModal();
    EXPECT_TRUE(looked);
    EXPECT_TRUE(blankDuringJob) << "templates may be changing on the job's thread";
    EXPECT_FALSE(blank());
}
