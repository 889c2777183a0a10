#include "TestApp.h"

#include "framework/GraphicModule.h"
#include "framework/Tab.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include <memory>

using namespace Velt::Framework;

namespace {

class CTestPage : public CGraphicModule {
public:
    explicit CTestPage(const std::string& name) : CGraphicModule(name.c_str(), "IDD_TEST") {}
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned, boost::any&) override {}
    void ProvideData(const char*, unsigned, boost::any&) override {}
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

} // namespace
