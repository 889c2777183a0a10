/*
 * Takes a page bitmap through its whole path: it is created, drawn into through a memory context,
 * saved to a file, and drawn stretched from the file and from memory.
 */
#include "vcore/ui/DrawBmp.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Velt::Platform;
using namespace Velt::Core;

namespace {

class DrawBmpTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }
};

TEST_F(DrawBmpTest, PageBitmapsAreMadeDrawnIntoAndSavedAsBmp) {
    std::unique_ptr<CBitmap> page = CreateDIB(30, 20);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetBitmapDimension(), CSize(30, 20));
    EXPECT_EQ(CreateDIB(0, 20), nullptr);
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    CBitmap* old = memory.SelectObject(page.get());
    EXPECT_EQ(memory.GetPixel(3, 3), RGB(255, 255, 255)) << "starts white";
    memory.FillSolidRect(0, 0, 10, 20, RGB(200, 0, 0));
    // The old bitmap goes back in before the context is deleted, which leaves the page free to be
    // saved and drawn.
    memory.SelectObject(old);
    memory.DeleteDC();

    const std::filesystem::path file = std::filesystem::temp_directory_path() / "vcore-drawbmp-test.bmp";
    ASSERT_NE(SaveBmp(*page, file.string()), 0);
    EXPECT_EQ(SaveBmp(CBitmap(), file.string()), 0) << "nothing to save";

    // Drawn back from the file, stretched into a rectangle.
    CImageDC target(60, 40);
    CRect rect(0, 0, 60, 40);
    EXPECT_NE(DrawBmp(&target, file.string(), &rect), 0);
    // The 30 by 20 page is doubled to 60 by 40, so its red columns 0 to 9 cover 0 to 19, and x =
    // 50 comes from the white column 25.
    EXPECT_EQ(target.GetPixel(5, 20), RGB(200, 0, 0));
    EXPECT_EQ(target.GetPixel(50, 20), RGB(255, 255, 255));
    EXPECT_EQ(DrawBmp(&target, (file.parent_path() / "no-such-file.bmp").string(), &rect), 0);
    EXPECT_NE(DrawDIB(&target, page.get(), &rect), 0);
    std::filesystem::remove(file);
}

} // namespace
