#pragma once
// One page request of the report module to a module that offers pages for the report: which of the module's items,
// which page of it, the target rectangle and scale, the report's fonts and language. The module answers a page count
// (kDataReportPageCount) or draws the page into the request's bitmap (kDataPrePrint sent), and may list the page's
// words so that the PDF can be searched.

#include "platform/gdi/Bitmap.h"

#include <string>
#include <vector>

namespace Velt::Framework {

struct CItemToPrint {
    std::string ModuleName;
    int ItemId = 0;
    int Left = 0, Top = 0, Right = 0, Bottom = 0; // device pixels
    int PageIndex = 0;                            // from 0
    int PageCount = 0;                            // written by the module
    Velt::Platform::CBitmap Bitmap;               // the drawn page; empty when nothing was drawn
    float PixelsPerMm = 0.0f;
    int FontHeight = 4;
    int FontWeight = 700;
    std::string FontName = "Arial";
    unsigned short Language = 9;
    std::vector<std::string> Texts; // the page's words, a line each (optional)

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};

} // namespace Velt::Framework
