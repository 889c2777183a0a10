// The pages other modules offer for the report, with the report module and offering modules registered with one
// communication manager: the order of the items, their page counts, the page drawn by the item's own module, and a
// module that stops the report.

#include "framework/CommunicationManager.h"
#include "framework/DataIds.h"
#include "framework/ItemToPrint.h"
#include "framework/Module.h"
#include "framework/SharedObjects.h"
#include "model/editing/RRAnnotations.h"
#include "modules/reportmaker/ReportMaker.h"
#include "platform/os/UserPrompt.h"
#include "tests/graphics/holterreport/SyntheticReportRecording.h"
#include "tests/platform/gdi/GuiApplication.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Velt;
using namespace Velt::Framework;
using namespace Velt::Framework::DataIds;
using namespace Velt::ReportMaker;

namespace {

// Offers its items; each has as many pages as its number; a page is drawn in one colour over the whole bitmap.
class COfferingModule : public CModule {
public:
    COfferingModule(const char* name, std::vector<std::pair<std::string, int>> items)
        : CModule(name), m_Items(std::move(items)) {}
    void OnRegister() override {}
    void OnUnregister() override {}
    void ProvideData(const char*, unsigned int id, boost::any& data) override {
        if (id == kDataPrePrint) {
            std::vector<std::pair<std::string, int>>* list = nullptr;
            CastData(data, list);
            list->insert(list->end(), m_Items.begin(), m_Items.end());
        } else if (id == kDataReportPageCount) {
            CItemToPrint* item = nullptr;
            CastData(data, item);
            item->PageCount = item->ItemId;
        }
    }
    void ReceiveData(const char*, unsigned int id, boost::any& data) override {
        if (id != kDataPrePrint)
            return;
        CItemToPrint* item = nullptr;
        CastData(data, item);
        drawn.push_back({item->ItemId, item->PageIndex});
        QImage page(item->Width(), item->Height(), QImage::Format_RGB32);
        page.fill(QColor(0, 0, 255));
        item->Bitmap.Attach(page);
    }

    std::vector<std::pair<int, int>> drawn;

private:
    std::vector<std::pair<std::string, int>> m_Items;
};

class ReportItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApplication();
        m_Manager.PublishSharedObject(SharedObjects::kConfigurationPath, m_Folder.Path().string() + "/");
        m_Plan = Testing::MakeReportPlan();
        m_Recording = Testing::MakeReportRecording(m_Plan);
        for (CModule* module : std::initializer_list<CModule*>{&m_Report, &m_Zeta, &m_Templates, &m_Table})
            m_Manager.RegisterModule(module);
        boost::any recording = static_cast<CHolter*>(m_Recording.get());
        m_Report.ReceiveData("test", kDataRecording, recording);
    }
    void TearDown() override {
        for (CModule* module : std::initializer_list<CModule*>{&m_Table, &m_Templates, &m_Zeta, &m_Report})
            m_Manager.UnRegisterModule(module);
    }

    TestSupport::CTempFolder m_Folder{"reportmaker-items"};
    CCommunicationManager m_Manager;
    CReportMaker m_Report;
    COfferingModule m_Zeta{"Zeta", {{"Zeta pages", 1}}};
    COfferingModule m_Templates{"Templates", {{"Templates waveforms (N)", 2}, {"Templates waveforms (V)", 3}}};
    COfferingModule m_Table{"Table", {{"Table", 1}}};
    Testing::SReportPlan m_Plan;
    std::unique_ptr<Testing::CBeatsOnlyRecording> m_Recording;
};

} // namespace

TEST_F(ReportItemsTest, ItemsComeInReportOrderAndTheirPagesFollowTheReportPages) {
    ASSERT_TRUE(m_Report.CollectReportItems());
    const auto& items = m_Report.ReportItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].ModuleName, "Table");
    EXPECT_EQ(items[1].Caption, "Templates waveforms (N)");
    EXPECT_EQ(items[2].Caption, "Templates waveforms (V)");
    EXPECT_EQ(items[3].ModuleName, "Zeta");

    const int withoutItems = m_Report.MakeDocument().TotalPageCount();
    m_Report.CountPages();
    EXPECT_EQ(m_Report.ReportItems()[2].PageCount, 3);
    CReportDocument document = m_Report.MakeDocument();
    ASSERT_EQ(document.TotalPageCount(), withoutItems + 1 + 2 + 3 + 1);

    // The second page of the V templates: after the report pages, the table's page and the two N pages.
    const int page = document.ReportPageCount() + 1 + 2 + 2;
    Velt::Platform::CImageDC picture(1240, 1754);
    document.PrintReportPage(&picture, Velt::Platform::CRect(0, 0, 1240, 1754), page, 1240 / 210.0f);
    ASSERT_EQ(m_Templates.drawn, (std::vector<std::pair<int, int>>{{3, 1}}));
    EXPECT_TRUE(m_Table.drawn.empty());
    EXPECT_TRUE(m_Zeta.drawn.empty());
    // The page shows the module's picture in the middle and the white margin around it.
    const QImage& image = picture.Picture();
    EXPECT_EQ(image.pixelColor(620, 877), QColor(0, 0, 255));
    EXPECT_NE(image.pixelColor(3, 3), QColor(0, 0, 255));
}

TEST_F(ReportItemsTest, UnselectedItemsHaveNoPagesAndAModuleCanStopTheReport) {
    ASSERT_TRUE(m_Report.CollectReportItems());
    const int withoutItems = m_Report.MakeDocument().TotalPageCount();
    // The report's selection is kept per module in its options; here the templates are switched off by hand.
    auto& items = const_cast<std::vector<ReportItem>&>(m_Report.ReportItems());
    items[1].Selected = items[2].Selected = false;
    m_Report.CountPages();
    EXPECT_EQ(m_Report.MakeDocument().TotalPageCount(), withoutItems + 2);

    COfferingModule refusing{"Beta", {{"Rhythm analysis out of date", kPrePrintStop}}};
    m_Manager.RegisterModule(&refusing);
    {
        // Its reason is shown in a message box.
        Velt::Platform::CScopedAnswerer answer(
            [](const std::string&, const std::string&, unsigned) { return Velt::Platform::IDOK; });
        EXPECT_FALSE(m_Report.CollectReportItems());
        EXPECT_EQ(answer.Calls(), 1);
        EXPECT_EQ(answer.LastText(), "Rhythm analysis out of date");
    }
    // The items gathered before the refusing module stay.
    EXPECT_EQ(m_Report.ReportItems().size(), 3u);
    m_Manager.UnRegisterModule(&refusing);
}

TEST_F(ReportItemsTest, AModuleThatFailsToOfferItsPagesIsLeftOut) {
    class CFailingModule : public COfferingModule {
    public:
        CFailingModule() : COfferingModule("Alpha", {}) {}
        void ProvideData(const char*, unsigned int id, boost::any&) override {
            if (id == kDataPrePrint)
                throw std::runtime_error("no analysis");
        }
    } failing;
    m_Manager.RegisterModule(&failing);
    EXPECT_TRUE(m_Report.CollectReportItems());
    std::vector<std::string> offering;
    for (const ReportItem& item : m_Report.ReportItems())
        offering.push_back(item.ModuleName);
    EXPECT_EQ(offering, (std::vector<std::string>{"Table", "Templates", "Templates", "Zeta"}));
    m_Manager.UnRegisterModule(&failing);
}

// Beats holding their RR values and heart rates packed, as an analysis leaves them: the report is printed from
// them as they are, none of them made an annotation.
TEST_F(ReportItemsTest, PrintingLeavesTheBeatsValuesPacked) {
    CECGAnnotationSet& set = m_Recording->GetAnnotationSet();
    const int rate = static_cast<int>(m_Recording->GetSampleRate());
    set.DeleteAnnotations(CAnnotationID(AnnotationSpecification::AT_RR_VALUE));
    set.DeleteAnnotations(CAnnotationID(AnnotationSpecification::AT_HR));
    Editing::ComputeRRAnnotations(&set, rate);
    Editing::ComputeHRAnnotations(&set, rate, false, 10);
    const std::size_t rr = set.PackedBeatRRCount(), hr = set.PackedBeatHRCount();
    ASSERT_GT(rr, 0u);
    ASSERT_GT(hr, 0u);
    const std::string settings = (m_Folder.Path() / "settings.ini").string();
    std::ofstream(settings) << "[Options]\nPageSizeA4=1\nZeta=0\nTemplates=0\nTable=0\n";
    const std::string pdf = (m_Folder.Path() / "report.pdf").string();
    std::ostringstream out;
    ASSERT_TRUE(m_Report.PrintFromCommandLine(pdf, settings, out)) << out.str();
    EXPECT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(set.PackedBeatRRCount(), rr);
    EXPECT_EQ(set.PackedBeatHRCount(), hr);
}
