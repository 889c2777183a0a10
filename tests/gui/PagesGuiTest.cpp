// Every page of the program on an analysed recording, brought forward by a click on its tab as a person does, with
// a PNG of each; none writes a Qt warning.

#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

using namespace Velt::TestSupport;

namespace {

class PagesGuiTest : public CGuiTest {};

TEST_F(PagesGuiTest, EveryPageShowsOnAnAnalysedRecording) {
    const auto recording = MakeAnalysedRecording("day.ecg");
    ASSERT_FALSE(HasFailure());
    StartProgramOn(recording);
    const SProbe opened = WaitFor("the analysed recording's RR values",
                                  [&](const SProbe& p) { return p.Count("annotations.AT_RR_VALUE") > 0; });
    std::vector<std::string> pages;
    for (const SWidget* bar : opened.FindAll(SFind::Class("QTabBar").In("Qenda")))
        for (const SItem& item : bar->items)
            pages.push_back(item.text);
    EXPECT_GE(pages.size(), 8u);
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(ClickTab(page)) << "no tab " << page;
        WaitFor("the page " + page + " in front", [&](const SProbe& p) {
            for (const SWidget* bar : p.FindAll(SFind::Class("QTabBar").In("Qenda")))
                if (const SItem* item = bar->Item(page); item && item->checked)
                    return true;
            return false;
        });
        std::string name = page;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '-';
        Snapshot("page-" + name);
    }
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
    EXPECT_EQ(QuitProgram(), 0);
}

} // namespace
