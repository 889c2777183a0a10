/*
 * Holds the default look of a report table and a hand-written assignment that leaves the target's
 * cell wrapping alone. Copy construction is defaulted and does take the wrapping over, so
 * constructing from an object and assigning from it differ in that one member.
 */
#include "graphics/options/TableOptions.h"

namespace Velt::Graphics {

CTableOptions::CTableOptions() {
    Defaults();
}

CTableOptions& CTableOptions::operator=(const CTableOptions& other) {
    const bool wrap = bWrapCellText;
    // The members are listed by hand, so one added to the class must be added here too, or
    // assignment silently leaves its old value in the target.
    GridColor = other.GridColor;
    GridWidth = other.GridWidth;
    TitleTextColor = other.TitleTextColor;
    TitleFont = other.TitleFont;
    TitleFontSize = other.TitleFontSize;
    TitleFontWeight = other.TitleFontWeight;
    CellBackColor = other.CellBackColor;
    CellTextColor = other.CellTextColor;
    CellFont = other.CellFont;
    CellFontSize = other.CellFontSize;
    CellFontWeight = other.CellFontWeight;
    bAlternateRows = other.bAlternateRows;
    AlternateRowColor = other.AlternateRowColor;
    bHeaderRows = other.bHeaderRows;
    HeaderBackColor = other.HeaderBackColor;
    HeaderTextColor = other.HeaderTextColor;
    HeaderFont = other.HeaderFont;
    HeaderFontSize = other.HeaderFontSize;
    HeaderFontWeight = other.HeaderFontWeight;
    bStretchColumns = other.bStretchColumns;
    bWrapCellText = wrap;
    return *this;
}

void CTableOptions::Defaults() {
    GridColor = 0x000000;
    GridWidth = 1;
    TitleTextColor = 0x000000;
    TitleFont = "Tahoma";
    TitleFontSize = 5;
    TitleFontWeight = 700;
    CellBackColor = 0xFFFFFF;
    CellTextColor = 0x000000;
    CellFont = "Tahoma";
    CellFontSize = 4;
    CellFontWeight = 400;
    bAlternateRows = false;
    AlternateRowColor = 0xDCDCDC;
    // A table that wants wrapping has to set this itself, as assigning from a wrapping one does
    // not turn it on.
    bWrapCellText = false;
    bHeaderRows = true;
    HeaderBackColor = 0xFFFFFF;
    HeaderTextColor = 0x000000;
    HeaderFont = "Tahoma";
    HeaderFontSize = 4;
    HeaderFontWeight = 700;
    bStretchColumns = false;
}

} // namespace Velt::Graphics
