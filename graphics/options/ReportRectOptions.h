#pragma once
// The look of a framed text box of a report: a bold title and lines of text.

#include "graphics/options/OptionTypes.h"

#include <string>

namespace Velt::Graphics {

class CReportRectOptions {
public:
    CReportRectOptions();
    CReportRectOptions(const CReportRectOptions&) = default;
    CReportRectOptions& operator=(const CReportRectOptions&) = default;
    ~CReportRectOptions() = default;

    void Defaults();

    int FrameShape; // 0: rectangle; 1: rounded rectangle (60 x 60 corners); any other value: no frame
    ColorRef PenColor;
    int PenStyle;
    int PenWidth;
    ColorRef TextColor;
    int FontHeight;
    std::string FontName;
    bool bFormattedText; // the lines carry the report's colour and width markup
};

} // namespace Velt::Graphics
