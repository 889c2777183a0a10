/*
 * Checks a GDI-style device context that paints on Qt images by drawing into small pictures and
 * reading single pixels back, or by comparing two whole pictures that must come out equal. The
 * expected pixels pin down edges: which end points, right and bottom borders and clip limits are
 * painted and which are not. Pens, brushes, bitmaps and clips are state of the context, so tests
 * put back a stock or earlier object where a selected one ends before the context. Text, fonts,
 * saved state, PDF pages and mapped units are measured on the same contexts. Whatever draws or
 * measures needs the shared Qt application first.
 */
#include "platform/gdi/DC.h"
#include "GuiApplication.h"
#include "platform/gdi/QtConvert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace Velt::Platform;

namespace {

// Also the colour a CImageDC starts with when none is given, so a white expectation means the
// pixel was left unpainted.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

class DCTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture; once the application exists the call returns at once.
    void SetUp() override { EnsureGuiApplication(); }
};

// Pixels that must hold a colour after a drawing call, and pixels that must not.
struct PixelCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can capture nothing and use only their
    // context and the constants above.
    void (*draw)(CDC& dc);
    // Read with GetPixel after the drawing has returned, so a case that moves the window origin
    // has to move it back first.
    std::vector<std::pair<CPoint, COLORREF>> expected;
};

TEST_F(DCTest, DrawingCasesSetThePixelsThatMatter) {
    const std::vector<PixelCase> cases = {
        {"thin line leaves out its last pixel",
         [](CDC& dc) {
             CPen pen(PS_SOLID, 1, kRed);
             dc.SelectObject(&pen);
             dc.MoveTo(2, 5);
             dc.LineTo(10, 5);
             // The pen ends with this lambda while the context lives on, so a stock pen takes its
             // place first. The other cases do the same with their pens and brushes.
             dc.SelectStockObject(BLACK_PEN);
         },
         {{{2, 5}, kRed}, {{9, 5}, kRed}, {{10, 5}, kWhite}, {{1, 5}, kWhite}}},
        {"wide pen has round ends by default",
         [](CDC& dc) {
             // Half of the width 6 reaches 3 beyond each end point: the line from 10 to 20 covers
             // about 7 to 23 along its axis, and the rounding leaves the corners at (7,7) and
             // (23,13) white.
             CPen pen(PS_SOLID, 6, kRed);
             dc.SelectObject(&pen);
             dc.MoveTo(10, 10);
             dc.LineTo(20, 10);
             dc.SelectStockObject(BLACK_PEN);
         },
         {{{8, 10}, kRed}, {{22, 10}, kRed}, {{7, 7}, kWhite}, {{23, 13}, kWhite}}},
        {"geometric flat cap stops at the end points",
         [](CDC& dc) {
             LOGBRUSH lb{BS_SOLID, kRed, 0};
             CPen pen;
             // The same line as with the round pen, but (8,10) and (22,10), red there, must now
             // stay white.
             pen.CreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 6, &lb);
             dc.SelectObject(&pen);
             dc.MoveTo(10, 10);
             dc.LineTo(20, 10);
             dc.SelectStockObject(BLACK_PEN);
         },
         {{{11, 10}, kRed}, {{19, 10}, kRed}, {{8, 10}, kWhite}, {{22, 10}, kWhite}}},
        {"geometric square cap extends by half the width",
         [](CDC& dc) {
             LOGBRUSH lb{BS_SOLID, kRed, 0};
             CPen pen;
             // Half the width is 3, so the line from 10 to 20 reaches from 7 to 23: x = 8 and 22
             // are painted, 5 and 25 are not.
             pen.CreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE, 6, &lb);
             dc.SelectObject(&pen);
             dc.MoveTo(10, 10);
             dc.LineTo(20, 10);
             dc.SelectStockObject(BLACK_PEN);
         },
         {{{8, 8}, kRed}, {{22, 12}, kRed}, {{5, 10}, kWhite}, {{25, 10}, kWhite}}},
        {"rectangle outline covers left..right-1 and fills inside",
         [](CDC& dc) {
             CBrush brush(kRed);
             dc.SelectObject(&brush);
             // The outline comes from the context's default black pen and only the inside from the
             // brush. Columns 5 to 14 and rows 5 to 11 are covered.
             dc.Rectangle(5, 5, 15, 12);
             dc.SelectStockObject(WHITE_BRUSH);
         },
         {{{5, 5}, kBlack}, {{14, 11}, kBlack}, {{15, 11}, kWhite}, {{14, 12}, kWhite}, {{10, 8}, kRed}}},
        {"FillSolidRect is exclusive on the right and bottom",
         [](CDC& dc) {
             const CRect rc(3, 3, 8, 6);
             dc.FillSolidRect(&rc, kRed);
         },
         {{{3, 3}, kRed}, {{7, 5}, kRed}, {{8, 5}, kWhite}, {{7, 6}, kWhite}}},
        {"FrameRect draws a one-pixel border inside",
         [](CDC& dc) {
             CBrush brush(kRed);
             const CRect rc(2, 2, 10, 10);
             dc.FrameRect(&rc, &brush);
         },
         {{{2, 2}, kRed}, {{9, 9}, kRed}, {{5, 5}, kWhite}, {{10, 10}, kWhite}}},
        {"clip rectangle keeps drawing inside",
         [](CDC& dc) {
             dc.IntersectClipRect(0, 0, 10, 10);
             const CRect rc(0, 0, 30, 30);
             dc.FillSolidRect(&rc, kRed);
             dc.SelectClipRgn(nullptr);
         },
         {{{9, 9}, kRed}, {{10, 9}, kWhite}, {{9, 10}, kWhite}}},
        {"window origin shifts logical coordinates",
         [](CDC& dc) {
             // Logical (100,100) now falls on the picture's first pixel, so the 2 x 2 square fills
             // pixels (0,0) to (1,1).
             dc.SetWindowOrg(100, 100);
             dc.FillSolidRect(100, 100, 2, 2, kRed);
             dc.SetWindowOrg(0, 0);
         },
         {{{0, 0}, kRed}, {{1, 1}, kRed}, {{2, 2}, kWhite}}},
    };
    for (const PixelCase& c : cases) {
        // A new picture for each case, so neither pixels nor clip, origin or selected objects
        // carry over to the next one.
        CImageDC dc(40, 30);
        c.draw(dc);
        for (const auto& [point, colour] : c.expected)
            EXPECT_EQ(dc.GetPixel(point), colour) << c.name << " at " << point.x << "," << point.y;
    }
}

TEST_F(DCTest, RegionsFillCombineAndHitTest) {
    CRgn a, b, both;
    a.CreateRectRgn(0, 0, 10, 10);
    b.CreateRectRgn(5, 5, 15, 15);
    // CombineRgn writes into a region that must already exist, so an empty one is created as its
    // target.
    both.CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(both.CombineRgn(&a, &b, RGN_AND), SIMPLEREGION);
    CRect box;
    both.GetRgnBox(&box);
    EXPECT_EQ(box, CRect(5, 5, 10, 10));
    EXPECT_EQ(both.CombineRgn(&a, &b, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(both.PtInRegion(14, 14));
    EXPECT_FALSE(both.PtInRegion(15, 15));
    // The point lies inside the bounding box of the union, 0 to 15, but in neither square: the hit
    // test must follow the shape, not the box.
    EXPECT_FALSE(both.PtInRegion(12, 2));
    // A region minus itself is empty, which is reported as NULLREGION and is not an error.
    EXPECT_EQ(both.CombineRgn(&a, &a, RGN_DIFF), NULLREGION);

    // The long side runs along x + y = 20, so (2,2) is inside and (15,15) outside, although the
    // bounding box holds both.
    const POINT triangle[] = {{0, 0}, {20, 0}, {0, 20}};
    CRgn tri;
    ASSERT_TRUE(tri.CreatePolygonRgn(triangle, 3, ALTERNATE));
    EXPECT_TRUE(tri.PtInRegion(2, 2));
    EXPECT_FALSE(tri.PtInRegion(15, 15));

    CImageDC dc(30, 30);
    CBrush red(kRed), black(kBlack);
    dc.FillRgn(&tri, &red);
    EXPECT_EQ(dc.GetPixel(2, 2), kRed);
    EXPECT_EQ(dc.GetPixel(15, 15), kWhite);
    CRgn square;
    square.CreateRectRgn(20, 20, 28, 28);
    dc.FrameRgn(&square, &black, 1, 1);
    EXPECT_EQ(dc.GetPixel(20, 20), kBlack);
    EXPECT_EQ(dc.GetPixel(27, 27), kBlack);
    EXPECT_EQ(dc.GetPixel(24, 24), kWhite);

    // Painted regions are in logical units: a moved window origin moves them.
    CImageDC moved(30, 30);
    moved.SetWindowOrg(10, 10);
    CRgn corner;
    corner.CreateRectRgn(10, 10, 15, 15);
    moved.FillRgn(&corner, &red);
    // GetPixel takes logical units while the image below is read in its own pixels: logical
    // (10,10) is image pixel (0,0).
    EXPECT_EQ(moved.GetPixel(10, 10), kRed);
    EXPECT_EQ(moved.Image()->pixel(0, 0), ToQColor(kRed).rgb());
    EXPECT_EQ(moved.Image()->pixel(10, 10), ToQColor(kWhite).rgb());

    CRgn round;
    round.CreateRoundRectRgn(0, 0, 20, 20, 10, 10);
    // The 10 x 10 corner ellipse cuts off (0,0); the straight part of the top edge runs from about
    // x = 5 to 15 and keeps (10,0) and the row below it.
    EXPECT_FALSE(round.PtInRegion(0, 0));
    EXPECT_TRUE(round.PtInRegion(10, 0));
}

TEST_F(DCTest, XorRubberBandDrawnTwiceRestoresThePicture) {
    CImageDC dc(50, 40);
    const CRect area(5, 5, 30, 20);
    dc.FillSolidRect(&area, RGB(10, 120, 200));
    // A deep copy, so the drawing that follows cannot change the picture to compare with.
    const QImage before = dc.Picture().copy();
    auto band = [&] {
        // This mix gives NOT (picture XOR pen). With the black pen, 0, that is the plain inverse:
        // 10 becomes 245, and the second drawing turns 245 back into 10.
        dc.SetROP2(R2_NOTXORPEN);
        // Without a brush only the outline is inverted and the inside stays as it is.
        dc.SelectStockObject(NULL_BRUSH);
        dc.Rectangle(2, 3, 40, 30);
        const POINT line[] = {{0, 0}, {45, 35}, {10, 38}};
        dc.Polyline(line, 3);
        dc.SetROP2(R2_COPYPEN);
    };
    band();
    EXPECT_NE(dc.Picture(), before);
    EXPECT_EQ(dc.GetPixel(2, 3), kBlack);   // black pen inverts white
    EXPECT_EQ(dc.GetPixel(45, 35), kBlack); // a polyline's joint is inverted once, not twice
    EXPECT_EQ(dc.GetPixel(10, 38), kWhite); // and its last point is left out
    band();
    EXPECT_EQ(dc.Picture(), before);

    // The focus rectangle is inverted onto the picture too, so drawing it again at the same place
    // removes it.
    dc.DrawFocusRect(area);
    EXPECT_NE(dc.Picture(), before);
    dc.DrawFocusRect(area);
    EXPECT_EQ(dc.Picture(), before);
}

TEST_F(DCTest, ThinPolylinesDrawTheSamePixelsAsTheirSegments) {
    // A trace-like zigzag with steep, flat, repeated and single-step points, in a window origin that moves it.
    // Drawn whole into an image of its own (written pixel by pixel), whole into a shared image (through the
    // painter) and segment by segment, all inside a clip with a hole.
    const POINT zigzag[] = {{2, 30}, {3, 5}, {3, 5}, {9, 40}, {30, 38}, {31, 37}, {60, 10}, {61, 10}, {70, 45}};
    // The first six points form one polyline and the last three another; nothing may be drawn from
    // (31,37) to (60,10).
    const DWORD counts[] = {6, 3};
    CImageDC whole(80, 50), shared(80, 50), segments(80, 50);
    // Not read again, but needed: it shares the pixels of the picture and must live through the
    // loop, or this context would no longer test the shared case.
    const QImage holder = shared.Picture();
    for (CImageDC* dc : {&whole, &shared, &segments}) {
        CPen pen(PS_SOLID, 1, kRed);
        dc->SelectObject(&pen);
        dc->SetWindowOrg(-3, -2);
        // The clip is given in logical units after the origin has moved. Its right edge is
        // exclusive, so column 61 is the last one painted.
        dc->IntersectClipRect(-3, 0, 62, 48);
        dc->ExcludeClipRect(20, 30, 40, 45);
        if (dc != &segments) {
            dc->PolyPolyline(zigzag, counts, 2);
        } else {
            // Each LineTo leaves out its last pixel and the next one starts on it, so joints are
            // painted once and only the end of each polyline stays open.
            dc->MoveTo(zigzag[0]);
            for (int i = 1; i < 6; ++i)
                dc->LineTo(zigzag[i]);
            dc->MoveTo(zigzag[6]);
            for (int i = 7; i < 9; ++i)
                dc->LineTo(zigzag[i]);
        }
        dc->SelectStockObject(BLACK_PEN);
    }
    EXPECT_TRUE(whole.Picture() == segments.Picture());
    EXPECT_TRUE(shared.Picture() == segments.Picture());
    EXPECT_EQ(whole.GetPixel(2, 30), kRed);
    // A point of the zigzag itself, which would be red without the hole.
    EXPECT_EQ(whole.GetPixel(30, 38), kWhite) << "in the hole of the clip";
    for (int y = 0; y < 48; ++y)
        EXPECT_NE(whole.GetPixel(62, y), kRed) << "right of the clip, y = " << y;
    EXPECT_EQ(whole.GetPixel(70, 45), kWhite) << "the last point is left out";
}

// Level spans written straight into a 32-bit picture set the pixels a one-pixel pen sets along them, within the clip
// and the picture only (spans reaching past its edges and rows above and below it included), with the window origin
// moving them; a picture not 32-bit or a mix other than copying gets none.
TEST_F(DCTest, LevelWriterSetsWhatThePenSetsWithinTheClipAndThePicture) {
    struct SSpan {
        // Both ends belong to the span: from 3 to 3 is one pixel.
        int y, from, to;
    } const spans[] = {{5, -10, 100}, {0, 3, 3},    {-2, -3, 40}, {27, 20, 36}, {28, 0, 5},
                       {-50, 0, 5},   {1000, 0, 5}, {12, 5, 20},  {-3, 1, 2},   {20, -100000, 100000}};
    CImageDC written(40, 30), stroked(40, 30);
    for (CImageDC* dc : {&written, &stroked}) {
        dc->SetWindowOrg(-3, -2);
        // In picture pixels the clip is 0 to 35 across and 0 to 27 down, so columns 36 to 39 and
        // rows 28 and 29 lie in the picture but outside the clip.
        dc->IntersectClipRect(-3, -2, 33, 26);
        dc->ExcludeClipRect(10, 10, 15, 15);
    }
    {
        // The optional is empty when the picture or the mix does not allow direct writing. The
        // inner block ends the writer before its context is closed.
        const std::optional<CDC::CLevelWriter> writer = written.LevelWriter(kRed);
        ASSERT_TRUE(writer.has_value());
        for (const SSpan& span : spans)
            writer->Level(span.y, span.from, span.to);
    }
    CPen pen(PS_SOLID, 1, kRed);
    stroked.SelectObject(&pen);
    for (const SSpan& span : spans) {
        // The clamped ends still lie outside the picture, whose logical columns are -3 to 36, so
        // the visible pixels stay the same. The added 1 makes up for the last pixel that a pen
        // leaves out.
        stroked.MoveTo(std::max(span.from, -50), span.y);
        stroked.LineTo(std::min(span.to, 100) + 1, span.y);
    }
    stroked.SelectStockObject(BLACK_PEN);
    written.DeleteDC();
    stroked.DeleteDC();
    EXPECT_TRUE(written.Picture() == stroked.Picture());
    // From here on points are picture pixels, not logical units: the span at y = 5 lies in picture
    // row 7.
    EXPECT_EQ(written.Picture().pixel(0, 0), qRgb(255, 0, 0)) << "the picture's first pixel";
    EXPECT_EQ(written.Picture().pixel(37, 7), qRgb(255, 255, 255)) << "right of the clip";
    EXPECT_EQ(written.Picture().pixel(14, 14), qRgb(255, 255, 255)) << "in the clip's hole";

    // A copy of a picture taken while it is painted is a picture of its own: what is written later is not in it.
    CImageDC shared(8, 8), xored(8, 8);
    // QImage copies share their pixels until one is written to, so the writer must separate the
    // picture from this copy before it sets a pixel.
    const QImage holder = shared.Picture();
    if (const std::optional<CDC::CLevelWriter> writer = shared.LevelWriter(kRed))
        writer->Level(3, 0, 7);
    EXPECT_EQ(holder.pixel(3, 3), qRgb(255, 255, 255)) << "the copy";
    EXPECT_EQ(shared.Picture().pixel(3, 3), qRgb(255, 0, 0)) << "the picture";
    xored.SetROP2(R2_XORPEN);
    EXPECT_FALSE(xored.LevelWriter(kRed).has_value()) << "a mix other than copying";
    QImage packed(8, 8, QImage::Format_RGB888);
    packed.fill(Qt::white);
    CDC dc;
    dc.AttachImage(&packed);
    EXPECT_FALSE(dc.LevelWriter(kRed).has_value()) << "a 24-bit picture";
    dc.DeleteDC();
}

TEST_F(DCTest, BlockTransfersCopyInvertAndStretch) {
    CImageDC screen(40, 40);
    CDC mem;
    mem.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&screen, 10, 10);
    CBitmap* old = mem.SelectObject(&bitmap);
    const CRect all(0, 0, 10, 10), half(0, 0, 5, 10);
    mem.FillSolidRect(&all, kRed);
    // Columns 0 to 4 of the source are now blue and 5 to 9 red, which lets the checks tell left
    // from right.
    mem.FillSolidRect(&half, RGB(0, 0, 255));

    ASSERT_TRUE(screen.BitBlt(20, 20, 10, 10, &mem, 0, 0, SRCCOPY));
    EXPECT_EQ(screen.GetPixel(20, 20), RGB(0, 0, 255));
    EXPECT_EQ(screen.GetPixel(29, 29), kRed);
    EXPECT_EQ(screen.GetPixel(30, 30), kWhite);

    // The screen already holds the same pixels, and a value XORed with itself is 0, hence black.
    ASSERT_TRUE(screen.BitBlt(20, 20, 10, 10, &mem, 0, 0, SRCINVERT));
    EXPECT_EQ(screen.GetPixel(20, 20), kBlack);
    // Inverting the target needs no source, so a null context must be accepted here.
    ASSERT_TRUE(screen.BitBlt(0, 0, 5, 5, nullptr, 0, 0, DSTINVERT));
    EXPECT_EQ(screen.GetPixel(4, 4), kBlack);

    // The width doubles from 10 to 20: blue fills columns 0 to 9 and red 10 to 19, with no blended
    // column between them.
    ASSERT_TRUE(screen.StretchBlt(0, 10, 20, 10, &mem, 0, 0, 10, 10, SRCCOPY));
    EXPECT_EQ(screen.GetPixel(9, 15), RGB(0, 0, 255));
    EXPECT_EQ(screen.GetPixel(10, 15), kRed);
    EXPECT_EQ(screen.GetPixel(19, 19), kRed);
    // The bitmap is declared after the memory context and so destroyed before it; it must not be
    // selected any more by then.
    mem.SelectObject(old);
}

TEST_F(DCTest, AlphaBlendMixesWithConstantOpacity) {
    CImageDC screen(20, 20, RGB(0, 0, 0));
    CImageDC source(20, 20, RGB(200, 100, 50));
    // Constant opacity 128 of 255 and no alpha per pixel: over black, 200 becomes about 100, 100
    // about 50 and 50 about 25. The tolerance of 2 allows for rounding.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 128, 0};
    ASSERT_TRUE(screen.AlphaBlend(0, 0, 10, 10, &source, 0, 0, 10, 10, blend));
    const COLORREF mixed = screen.GetPixel(5, 5);
    EXPECT_NEAR(GetRValue(mixed), 100, 2);
    EXPECT_NEAR(GetGValue(mixed), 50, 2);
    EXPECT_NEAR(GetBValue(mixed), 25, 2);
    EXPECT_EQ(screen.GetPixel(10, 10), kBlack);
}

TEST_F(DCTest, TextLandsInsideItsExtent) {
    CImageDC dc(200, 60);
    CFont font;
    // A negative height asks for the character size, not the height of the whole line, so the
    // measured extent may be larger than 20.
    font.CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    const CSize extent = dc.GetTextExtent("HHHH");
    EXPECT_GT(extent.cx, 30);
    EXPECT_GE(extent.cy, 20);
    dc.TextOut(10, 10, "HHHH");
    const QImage& img = dc.Picture();
    // Starts outside any possible pixel, so the first dark one sets all four. If nothing is drawn,
    // minX stays 1000 and the check against 13 fails.
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    EXPECT_GE(minX, 10);
    EXPECT_LE(minX, 13);
    EXPECT_LT(maxX, 10 + extent.cx);
    EXPECT_GE(minY, 10);
    EXPECT_LT(maxY, 10 + extent.cy);

    // Right alignment puts the text's end at the reference point; DT_CENTER centres it in the rectangle.
    CImageDC right(200, 60);
    right.SelectObject(&font);
    right.SetTextAlign(TA_RIGHT | TA_TOP);
    // The background is opaque by default, so the red box shows exactly where the text's extent
    // begins and ends, whatever the shape of the letters.
    right.SetBkColor(kRed);
    right.TextOut(150, 10, "HHHH");
    EXPECT_EQ(right.GetPixel(150 - extent.cx, 10), kRed);
    EXPECT_EQ(right.GetPixel(150, 10), kWhite);

    CImageDC centred(200, 60);
    centred.SelectObject(&font);
    centred.SetBkColor(kRed);
    CRect rc(0, 0, 200, 60);
    const int height = centred.DrawText("HHHH", &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The result counts from the top of the rectangle to the bottom of the text: an extent 24 high
    // would give 18 + 24 = 42.
    EXPECT_EQ(height, (60 - extent.cy) / 2 + extent.cy);
    EXPECT_EQ(centred.GetPixel((200 - extent.cx) / 2, (60 - extent.cy) / 2), kRed);
    EXPECT_EQ(centred.GetPixel((200 - extent.cx) / 2 - 1, 30), kWhite);

    // DT_CALCRECT draws nothing and only resizes the rectangle: the width of 60 is kept as the
    // wrapping limit and the height grows from 0 to at least two lines.
    CRect calc(0, 0, 60, 0);
    dc.DrawText("one two three four five", &calc, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(calc.Width(), 60);
    EXPECT_GE(calc.Height(), 2 * extent.cy);
}

TEST_F(DCTest, SaveAndRestoreBringBackAttributesAndClip) {
    CImageDC dc(20, 20);
    const int saved = dc.SaveDC();
    dc.SetTextColor(kRed);
    dc.IntersectClipRect(0, 0, 5, 5);
    CRect box;
    dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(0, 0, 5, 5));
    ASSERT_TRUE(dc.RestoreDC(saved));
    EXPECT_EQ(dc.GetTextColor(), kBlack);
    dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(0, 0, 20, 20));
    // The first restore has used up this saved level, so asking for it again must fail.
    EXPECT_FALSE(dc.RestoreDC(saved));
}

TEST_F(DCTest, FontFacesAreSubstituted) {
    EXPECT_EQ(SubstituteFace("Arial"), "Liberation Sans");
    // The lower-case spelling shows that names are matched without regard to case; a face that
    // needs no substitute, as on the next line, comes back unchanged.
    EXPECT_EQ(SubstituteFace("times new roman"), "Liberation Serif");
    EXPECT_EQ(SubstituteFace("DejaVu Sans Mono"), "DejaVu Sans Mono");
    LOGFONT lf;
    lf.lfHeight = -13;
    lf.lfWeight = FW_BOLD;
    SetFaceName(lf, "Tahoma");
    CFont font;
    font.CreateFontIndirect(&lf);
    const QFont q = font.ToQFont();
    EXPECT_EQ(q.family(), "DejaVu Sans");
    EXPECT_EQ(q.pixelSize(), 13);
    EXPECT_EQ(q.weight(), QFont::Bold);
}

} // namespace

namespace {

TEST(TextDecoding, Utf8StaysAndOtherBytesAreWindows1252) {
    // C3 BC is one valid UTF-8 character; read as Windows-1252 it would become two.
    EXPECT_EQ(Velt::Platform::DecodeText("M\xC3\xBCller"), QString::fromUtf8("M\xC3\xBCller"));
    // 0xFC is u-umlaut and 0x80 the euro sign in Windows-1252; neither is valid UTF-8 here.
    EXPECT_EQ(Velt::Platform::DecodeText("M\xFCller \x80"), QString::fromUtf8("M\xC3\xBCller \xE2\x82\xAC"));
}

} // namespace

#include <QFile>
#include <QPdfWriter>
#include <filesystem>

namespace {

TEST(PrinterContext, PagesOfAPdfDocument) {
    EnsureGuiApplication();
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "velt-dc-pages.pdf";
    {
        // The writer is declared before the context and so outlives it. Both end with this block,
        // which completes the file before it is read below.
        QPdfWriter writer(QString::fromStdString(file.string()));
        CDC dc;
        dc.AttachDevice(&writer, true);
        EXPECT_TRUE(dc.IsPrinting());
        EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
        ASSERT_EQ(dc.StartDoc("Report"), 1);
        for (int page = 0; page < 2; ++page) {
            ASSERT_EQ(dc.StartPage(), 1);
            dc.TextOut(100, 100, "Page " + std::to_string(page + 1));
            dc.EndPage();
        }
        EXPECT_EQ(dc.EndDoc(), 1);
    }
    QFile pdf(QString::fromStdString(file.string()));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The character after the name is part of the search, because "/Type /Page" alone would also
    // match the "/Type /Pages" node. A blank extra page would make the count 3.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2);
    std::filesystem::remove(file);
}

} // namespace

namespace {

TEST(MappedText, StaysUprightAndMeasuresInLogicalUnits) {
    EnsureGuiApplication();
    CImageDC dc(200, 200);
    CFont font;
    font.CreateFont(-60, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    // Selects the font and measures it before the mapping changes; the font stays selected for all
    // that follows.
    const CSize unmapped = [&] {
        dc.SelectObject(&font);
        return dc.GetTextExtent("TTT");
    }();
    dc.SetMapMode(MM_LOMETRIC); // tenths of a millimetre, y up
    const CSize mapped = dc.GetTextExtent("TTT");
    EXPECT_NEAR(mapped.cy, unmapped.cy, 3); // the same logical size, whatever the mapping
    EXPECT_NEAR(mapped.cx, unmapped.cx, 6);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(100, -100, "T");
    POINT ref{100, -100};
    // Turns the reference point into pixels, since the rows scanned below are picture rows.
    dc.LPtoDP(&ref);
    const QImage& img = dc.Picture();
    int top = -1, bottom = -1, widestRow = -1, widest = 0;
    for (int y = 0; y < img.height(); ++y) {
        int dark = 0;
        for (int x = 0; x < img.width(); ++x)
            dark += qGray(img.pixel(x, y)) < 128 ? 1 : 0;
        if (dark > 0) {
            top = top < 0 ? y : top;
            bottom = y;
        }
        // Only a wider row replaces the widest, so among equal rows the topmost counts. An
        // upside-down T would have it near the bottom.
        if (dark > widest) {
            widest = dark;
            widestRow = y;
        }
    }
    ASSERT_GE(top, 0);
    EXPECT_GE(top, ref.y);                          // the text hangs below its reference point, as on the screen
    EXPECT_LT(widestRow - top, (bottom - top) / 3); // the bar of the T is at the top: upright
}

} // namespace
