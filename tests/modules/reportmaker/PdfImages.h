#pragma once
// The image pictures of a PDF file decoded here, independently of the program's writer: each image object's stream
// inflated with zlib, run-length decoded where its filters say so, and its samples (grey, RGB or indexed through a
// palette, 1 to 8 bits) expanded to RGB.

#include <cstdint>
#include <string>
#include <vector>

namespace Velt::Testing {

struct SPdfImage {
    int width = 0;
    int height = 0;
    // How the file holds it: "DeviceGray", "DeviceRGB" or "Indexed".
    std::string colourSpace;
    int bits = 0;
    bool runLength = false;
    // Three bytes a pixel, row after row.
    std::vector<unsigned char> rgb;
};

// The file's images in the order of their objects (a page's picture after the pages before it); throws
// std::runtime_error naming what it cannot read.
std::vector<SPdfImage> PdfImages(const std::string& path);

} // namespace Velt::Testing
