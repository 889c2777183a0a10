/*
 * Checks tagged text by measuring or drawing it on an in-memory image and comparing the outcome
 * with widths and heights taken from the same fonts. SetUp has to run first: it leaves the regular
 * font selected in the shared device context, and the measuring helpers start from that state.
 * Colour is checked by counting pixels on a separate image, and tag removal on plain strings
 * without any device context.
 */
#include "graphics/report/FormattedText.h"

#include "tests/platform/gdi/GuiApplication.h"

#include <gtest/gtest.h>

using namespace Velt::Platform;
using namespace Velt::Graphics;

namespace {

class FormattedTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApplication();
        m_dc = std::make_unique<CImageDC>(400, 200);
        LOGFONT lf = CFont::FromStock(SYSTEM_FONT)->LogFont();
        // A negative height asks for the height of the characters rather than of the whole text
        // cell.
        lf.lfHeight = -13;
        lf.lfWeight = 400;
        SetFaceName(lf, "Arial");
        m_font.CreateFontIndirect(&lf);
        m_dc->SelectObject(&m_font);
        LOGFONT bold = lf;
        bold.lfWeight = 700;
        m_bold.CreateFontIndirect(&bold);
    }

    // The widest line and the offset of the last line of a text measured in a rectangle of the given width.
    std::pair<int, int> Measure(const std::string& text, int width, unsigned format = 0) {
        // With DT_CALCRECT the call writes the measured size back into rect, so its width must be
        // read afterwards and may differ from the width passed in.
        CRect rect(0, 0, width, 100);
        const int last = DrawFormattedText(m_dc.get(), text, &rect, format | DT_CALCRECT);
        return {rect.Width(), last};
    }
    int Width(const std::string& text, CFont* font = nullptr) {
        // A null font means the regular one. The previous font is put back so that a later Measure
        // does not start in bold.
        CFont* old = m_dc->SelectObject(font ? font : &m_font);
        const int width = m_dc->GetTextExtent(text).cx;
        m_dc->SelectObject(old);
        return width;
    }
    int LineHeight() { return m_dc->GetTextExtent("\xC3\x85y").cy; }

    std::unique_ptr<CImageDC> m_dc;
    CFont m_font, m_bold;
};

TEST_F(FormattedTextTest, WordsAreJoinedBySingleSpacesAcrossTags) {
    // The blanks are measured in the regular font, even those next to the bold word.
    const int space = Width(" ");
    EXPECT_EQ(Measure("one <b>two</b> three", 400).first,
              Width("one") + space + Width("two", &m_bold) + space + Width("three"));
    EXPECT_EQ(Measure("one   \t two", 400).first, Width("one") + space + Width("two"));
    EXPECT_EQ(Measure("one<b>two</b>three", 400).first, Width("one") + Width("two", &m_bold) + Width("three"));
    // Names match by their beginning and without regard to case: "BOLD" is bold, "Break" a line break.
    EXPECT_EQ(Measure("<BOLD>two</b>", 400).first, Width("two", &m_bold));
    EXPECT_EQ(Measure("one<Break>two", 400).second, LineHeight());
    // Unknown opening tags are text, angle brackets included; unknown closing tags disappear.
    EXPECT_EQ(Measure("<x>", 400).first, Width("<x>"));
    EXPECT_EQ(Measure("a</x>", 400).first, Width("a"));
    EXPECT_EQ(Measure("<b x>", 400).first, Width("<b") + space + Width("x>")) << "a plain tag must close at its name";
}

TEST_F(FormattedTextTest, CellsPlaceTheNextWordAtTheirWidth) {
    const int space = Width(" ");
    // The width is a percentage of the rectangle: 50 of 200 puts the next word at 100, plus one
    // blank.
    EXPECT_EQ(Measure("<cell width=50>ab</cell> cd", 200).first, 100 + space + Width("cd"));
    // Widths outside the percentage range or not numeric leave the cell as wide as its text.
    for (const char* width : {"0", "101", "x"})
        EXPECT_EQ(Measure(std::string("<cell width=") + width + ">ab</cell> cd", 200).first,
                  Width("ab") + space + Width("cd"))
            << width;
}

TEST_F(FormattedTextTest, LinesBreakOnlyWhereAskedAndParagraphsAddHalfALine) {
    const std::string words = "alpha beta gamma delta epsilon";
    EXPECT_EQ(Measure(words, 60).second, 0) << "no word break: one line";
    // An offset above two line heights puts the last line below the third.
    EXPECT_GT(Measure(words, 60, DT_WORDBREAK).second, 2 * LineHeight());
    EXPECT_EQ(Measure("a<br>b", 400, DT_SINGLELINE).second, 0);
    EXPECT_EQ(Measure("<p>a", 400).second, 0) << "a leading paragraph adds nothing";
    // Multiplying before dividing keeps the half line: a height of 15 gives 45 / 2 = 22.
    EXPECT_EQ(Measure("<p>a<p>b", 400).second, LineHeight() * 3 / 2);
    // A word wider than the rectangle widens the lines instead of being cut.
    EXPECT_EQ(Measure("extraordinarily", 20, DT_WORDBREAK).first, Width("extraordinarily"));
}

TEST_F(FormattedTextTest, FontColourNeedsTheAttributeRightAfterTheName) {
    // Only pixels of exactly full green count, so blended edges are ignored.
    auto greenPixels = [&](const std::string& text) {
        CImageDC dc(200, 40);
        dc.SelectObject(&m_font);
        WriteFormattedText(&dc, CRect(0, 0, 200, 40), text, 0);
        int green = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x)
                green += dc.GetPixel(x, y) == RGB(0, 255, 0);
        return green;
    };
    EXPECT_GT(greenPixels("<font color=#00FF00>Green</font>"), 10);
    EXPECT_GT(greenPixels("<font color='00ff00'>Green</font>"), 10);
    // A second blank before the attribute is enough for the colour to be ignored.
    EXPECT_EQ(greenPixels("<font  color=#00FF00>Green</font>"), 0);
}

// Blanks after a tag or line break go too, so "</b> 12" leaves "12" joined to the word before it,
// while a lone "<" stays.
TEST(CleanFormattedTxtTest, RemovesTagsAndTheBlanksThatGoWithThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"<b>Total</b> 12", "Total12"},
        {"a < b", "a < b"},
        {"line\n   next", "linenext"},
        {"<font color=#FF0000>red</font>", "red"},
        {"<cell width=30>Beats:</cell><cell width=20>42</cell>", "Beats:42"},
        {"plain text", "plain text"},
        {"x</unknown>y", "xy"},
    };
    for (const auto& [in, out] : cases) {
        // The text is changed in place, hence the copy of each input.
        std::string text = in;
        CleanFormattedTxt(text);
        EXPECT_EQ(text, out) << in;
    }
}

} // namespace
