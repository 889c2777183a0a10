#pragma once
// The look of a report table: lines, title, body cells and header row. Font sizes are in report units and are
// scaled by the page when drawn.

#include "graphics/options/OptionTypes.h"

#include <string>

namespace Velt::Graphics {

class CTableOptions {
public:
    CTableOptions();
    CTableOptions(const CTableOptions&) = default;
    // Copies every member but bWrapCellText, which belongs to the table it is set on.
    CTableOptions& operator=(const CTableOptions& other);
    ~CTableOptions() = default;

    void Defaults();

    ColorRef GridColor;
    int GridWidth;
    ColorRef TitleTextColor;
    std::string TitleFont;
    int TitleFontSize;
    int TitleFontWeight;
    ColorRef CellBackColor;
    ColorRef CellTextColor;
    std::string CellFont;
    int CellFontSize;
    int CellFontWeight;
    bool bAlternateRows; // body rows with an odd index are filled with AlternateRowColor
    ColorRef AlternateRowColor;
    bool bWrapCellText; // body texts wider than their cell wrap onto further lines
    bool bHeaderRows;   // the first row is drawn in the header font and colours
    ColorRef HeaderBackColor;
    ColorRef HeaderTextColor;
    std::string HeaderFont;
    int HeaderFontSize;
    int HeaderFontWeight;
    bool bStretchColumns; // columns are widened equally to fill the table width
};

} // namespace Velt::Graphics
