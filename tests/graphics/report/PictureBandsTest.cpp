// A picture drawn in bands on several threads is the picture drawn in one go, to the pixel, for the kinds of drawing
// a report page holds; a failing band is reported once all bands have ended.

#include "graphics/report/PictureBands.h"
#include "graphics/report/DrawingPrimitives.h"
#include "graphics/report/ECGStrip.h"

#include "tests/platform/gdi/GuiApplication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <vector>

using namespace Velt::Platform;
using namespace Velt::Graphics;

namespace {

class PictureBandsTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApplication(); }
};

// Shaded rows, framed boxes, words, thin lines and wide-pen traces whose spikes cross many rows, each row's trace
// drawn after the shading of the rows below it, so that the order of drawing shows in the pixels. With a band, the
// traces whose rows miss it are left out.
void DrawScene(CDC* dc, const CRect* band) {
    constexpr int kWidth = 600, kRows = 12, kRowHeight = 40;
    CFont font;
    const LOGFONT lf = SystemFontWith(18, 400, "Arial");
    font.CreateFontIndirect(&lf);
    CFont* old = dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->Rectangle(2, 2, kWidth - 2, 30);
    dc->TextOut(8, 6, "Full Disclosure 1 of 3 - 60 sec. per line");
    std::vector<std::int16_t> samples(1200);
    CSignalOptions signal;
    signal.PenWidth = 3;
    for (int row = 0; row < kRows; ++row) {
        const CRect line(40, 40 + row * kRowHeight, kWidth - 10, 40 + (row + 1) * kRowHeight);
        if (row % 3 == 0)
            dc->FillSolidRect(line.left, line.top, line.Width(), 2 * kRowHeight, RGB(192, 192, 192));
        dc->TextOut(4, line.top + 10, std::to_string(row));
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double t = double(i) / 40.0 + row;
            samples[i] =
                static_cast<std::int16_t>(30 * std::sin(t) + (i % (97 + row) == 0 ? (row % 2 ? 400 : -300) : 0));
        }
        const double perSample = double(line.Width()) / double(samples.size());
        if (band) {
            const SSignalRows rows = SignalRows(line, samples.data(), samples.data() + samples.size(), 0.5, 0, &signal);
            if (rows.bottom <= band->top || rows.top >= band->bottom)
                continue;
        }
        const CRect working(38, 38, kWidth - 8, 40 + kRows * kRowHeight);
        DrawSignal(dc, line, samples.data(), samples.data() + samples.size(), perSample, 0.5, 0, 0, &signal,
                   std::int16_t(0x8000), &working);
    }
    dc->MoveTo(38, 38);
    dc->LineTo(38, 40 + kRows * kRowHeight);
    dc->SelectObject(old);
}

} // namespace

TEST_F(PictureBandsTest, BandsGiveThePictureOfOneDrawing) {
    CImageDC whole(600, 540);
    DrawScene(&whole, nullptr);
    whole.DeleteDC();
    // With threads of its own, and with threads kept for several pictures: fewer than the bands, so that they take
    // band after band, and the same threads drawing one picture after another.
    CBandThreads kept(3);
    for (CBandThreads* threads : {static_cast<CBandThreads*>(nullptr), &kept})
        for (const int bands : {1, 2, 7, 60}) {
            QImage banded(600, 540, QImage::Format_RGB32);
            banded.fill(Qt::white);
            std::atomic<int> calls{0};
            DrawInBands(
                banded, bands,
                [&](CDC* dc, const CRect& band) {
                    ++calls;
                    DrawScene(dc, &band);
                },
                threads);
            EXPECT_EQ(calls.load(), bands) << bands;
            EXPECT_TRUE(banded == whole.Picture()) << bands << " bands" << (threads ? ", kept threads" : "");
        }
}

TEST_F(PictureBandsTest, AFailingBandIsThrownOnceEveryBandHasEnded) {
    // With threads of its own and with kept threads, which then draw the next picture as before.
    CBandThreads kept(2);
    for (CBandThreads* threads : {static_cast<CBandThreads*>(nullptr), &kept, &kept}) {
        QImage picture(50, 40, QImage::Format_RGB32);
        picture.fill(Qt::white);
        std::atomic<int> ended{0};
        EXPECT_THROW(DrawInBands(
                         picture, 4,
                         [&](CDC* dc, const CRect& band) {
                             if (band.top == 10)
                                 throw std::runtime_error("no room for the band");
                             dc->FillSolidRect(0, 0, 50, 40, RGB(0, 0, 0));
                             ++ended;
                         },
                         threads),
                     std::runtime_error);
        EXPECT_EQ(ended.load(), 3);
        // Each band filled only its own rows.
        EXPECT_EQ(picture.pixel(5, 5), qRgb(0, 0, 0));
        EXPECT_EQ(picture.pixel(5, 15), qRgb(255, 255, 255));
        EXPECT_EQ(picture.pixel(5, 35), qRgb(0, 0, 0));
    }
}
