#include "graphics/report/PictureBands.h"

#include <algorithm>
#include <exception>
#include <future>
#include <vector>

namespace Velt::Graphics {

using namespace Velt::Platform;

void DrawInBands(QImage& picture, int bands, const std::function<void(CDC* dc, const CRect& band)>& draw) {
    const int width = picture.width(), height = picture.height();
    if (width <= 0 || height <= 0)
        return;
    bands = std::clamp(bands, 1, height);
    // Made the picture's own here, once: each band's image only lends the rows.
    uchar* const bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    const QImage::Format format = picture.format();
    const auto drawBand = [&](int i) {
        const CRect band(0, static_cast<int>(static_cast<long long>(i) * height / bands), width,
                         static_cast<int>(static_cast<long long>(i + 1) * height / bands));
        QImage rows(bits, width, height, stride, format);
        CDC dc;
        dc.AttachImage(&rows);
        dc.IntersectClipRect(&band);
        draw(&dc, band);
        dc.DeleteDC();
    };
    std::vector<std::future<void>> others;
    for (int i = 1; i < bands; ++i)
        others.push_back(std::async(std::launch::async, drawBand, i));
    std::exception_ptr failure;
    try {
        drawBand(0);
    } catch (...) {
        failure = std::current_exception();
    }
    for (std::future<void>& other : others) {
        try {
            other.get();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace Velt::Graphics
