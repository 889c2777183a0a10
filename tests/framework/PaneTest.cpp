#include "TestApp.h"

#include "framework/GraphicModule.h"
#include "framework/Tab.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTabBar>

#include <algorithm>
#include <memory>
#include <set>

using namespace Velt::Framework;

namespace {

class CTestPage : public CGraphicModule {
public:
    explicit CTestPage(const std::string& name) : CGraphicModule(name.c_str(), "IDD_TEST") {}
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned, boost::any&) override {}
    void ProvideData(const char*, unsigned, boost::any&) override {}
    void OnSetActive() override { ++activations; }
    int activations = 0;
};

class PaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Testing::TestApp();
        for (const std::string& name : {std::string("Histograms"), std::string(150, 'S'), std::string("Log")})
            pages.push_back(std::make_unique<CTestPage>(name));
        pane = std::make_unique<CPaneView>();
        pane->OnInitialUpdate();
    }
    std::vector<CGraphicModule*> Pages() const {
        std::vector<CGraphicModule*> list;
        for (const auto& p : pages)
            list.push_back(p.get());
        return list;
    }

    std::vector<std::unique_ptr<CTestPage>> pages; // the pages outlive the pane, as library pages do
    std::unique_ptr<CPaneView> pane;
};

TEST_F(PaneTest, LoadsPagesTitledWithTheirFullNamesAndActivatesTheFirst) {
    ASSERT_FALSE(pane->HasPages()); // only the placeholder so far
    EXPECT_EQ(pane->GetTab()->count(), 1);
    pane->LoadPages(Pages());
    CTab* tab = pane->GetTab();
    ASSERT_EQ(tab->count(), 3);
    EXPECT_EQ(tab->NumberOfPages(), 3u);
    EXPECT_EQ(tab->tabText(0).toStdString(), "Histograms");
    EXPECT_EQ(tab->tabText(1).toStdString(), std::string(150, 'S')); // the tab shows the uncut name
    EXPECT_EQ(tab->tabText(2).toStdString(), "Log");
    EXPECT_EQ(pane->GetTabSelected(), "Histograms");
}

TEST_F(PaneTest, SelectsPagesByModuleName) {
    pane->LoadPages(Pages());
    EXPECT_FALSE(pane->SetTabSelected("Histograms")); // already active
    EXPECT_TRUE(pane->SetTabSelected(std::string(99, 'S')));
    EXPECT_EQ(pane->GetTabSelected(), std::string(99, 'S'));
    EXPECT_FALSE(pane->SetTabSelected(std::string(150, 'S'))); // module names are at most 99 characters
    EXPECT_FALSE(pane->SetTabSelected("Unknown"));
}

TEST_F(PaneTest, APaneWithoutSheetOrPagesAnswersEmpty) {
    CTabInPaneImpl noSheet;
    EXPECT_FALSE(noSheet.HasPages());
    EXPECT_EQ(noSheet.GetTabSelected(), "");
    EXPECT_FALSE(noSheet.SetTabSelected("Log"));
    noSheet.LoadPages(Pages()); // nothing happens without a sheet

    pane->LoadPages({});
    EXPECT_FALSE(pane->HasPages());
    EXPECT_EQ(pane->GetTabSelected(), "");
}

TEST_F(PaneTest, TheSheetFollowsThePaneAndLeavesThePagesAliveWhenItGoes) {
    pane->LoadPages(Pages());
    pane->resize(400, 300);
    pane->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->GetTab()->geometry(), QRect(0, 0, 400, 300));
    pane->resize(250, 180);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->GetTab()->size(), QSize(250, 180));
    EXPECT_LE(pages[0]->PageWidget()->width(), 250);

    QPointer<QWidget> first = pages[0]->PageWidget();
    pane.reset();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->parentWidget(), nullptr);
    EXPECT_EQ(Velt::Platform::CWnd::FromWidget(first), pages[0].get());
}

// The rows of tabs a narrow sheet shows: the bars a person sees, top to bottom.
std::vector<QTabBar*> ShownRows(const CTab& tab) {
    std::vector<QTabBar*> rows;
    for (QTabBar* bar : tab.findChildren<QTabBar*>(Qt::FindDirectChildrenOnly))
        if (bar->isVisible())
            rows.push_back(bar);
    std::sort(rows.begin(), rows.end(), [](const QTabBar* a, const QTabBar* b) { return a->y() < b->y(); });
    return rows;
}

// The titles shown chosen, one a row at most.
std::vector<std::string> ShownChosen(const CTab& tab) {
    std::vector<std::string> chosen;
    for (const QTabBar* row : ShownRows(tab))
        if (row->currentIndex() >= 0 && row->isTabVisible(row->currentIndex()))
            chosen.push_back(row->tabText(row->currentIndex()).toStdString());
    return chosen;
}

TEST_F(PaneTest, ANarrowSheetShowsEveryTabWholeInRowsAndTheirKeysChooseOnlyShownTabs) {
    pages.clear();
    for (const char* name : {"Histograms", "Rhythms", "Table", "Trends", "Log"})
        pages.push_back(std::make_unique<CTestPage>(name));
    pane->LoadPages(Pages());
    CTab* tab = pane->GetTab();
    // Room for the first two tabs side by side: the sheet's own (hidden) bar lays them out at their whole width.
    pane->resize(tab->tabBar()->tabRect(0).width() + tab->tabBar()->tabRect(1).width() + 10, 300);
    pane->show();
    QCoreApplication::processEvents();
    const std::vector<QTabBar*> rows = ShownRows(*tab);
    ASSERT_GE(rows.size(), 2u);
    std::multiset<std::string> shown;
    for (const QTabBar* row : rows)
        for (int i = 0; i < row->count(); ++i)
            if (row->isTabVisible(i)) {
                shown.insert(row->tabText(i).toStdString());
                EXPECT_LE(row->tabRect(i).right(), tab->width() - 1) << row->tabText(i).toStdString();
            }
    EXPECT_EQ(shown, (std::multiset<std::string>{"Histograms", "Log", "Rhythms", "Table", "Trends"}));
    EXPECT_EQ(ShownChosen(*tab), std::vector<std::string>{"Histograms"});
    const QTabBar* next = ShownRows(*tab).back();
    EXPECT_EQ(next->tabText(next->currentIndex()).toStdString(), "Histograms") << "the active row is next to the page";
    EXPECT_LE(next->geometry().bottom(), tab->currentWidget()->mapTo(tab, QPoint(0, 0)).y());

    // Left from the first tab of its row chooses no hidden one: the active page stays, still shown chosen.
    QTabBar* active = ShownRows(*tab).back();
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QCoreApplication::sendEvent(active, &left);
    EXPECT_EQ(pane->GetTabSelected(), "Histograms");
    EXPECT_EQ(ShownChosen(*tab), std::vector<std::string>{"Histograms"});

    // Right chooses the next tab of the row; its page is told, as by a click.
    const int before = pages[1]->activations;
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(active, &right);
    EXPECT_EQ(pane->GetTabSelected(), "Rhythms");
    EXPECT_EQ(pages[1]->activations, before + 1);
    EXPECT_EQ(ShownChosen(*tab), std::vector<std::string>{"Rhythms"});

    // A page of another row, brought forward by the program, turns its row next to the page.
    EXPECT_TRUE(pane->SetTabSelected("Log"));
    QCoreApplication::processEvents();
    EXPECT_EQ(ShownChosen(*tab), std::vector<std::string>{"Log"});
    const QTabBar* lowest = ShownRows(*tab).back();
    EXPECT_EQ(lowest->tabText(lowest->currentIndex()).toStdString(), "Log");
    EXPECT_LE(lowest->geometry().bottom(), tab->currentWidget()->mapTo(tab, QPoint(0, 0)).y());
}

} // namespace
