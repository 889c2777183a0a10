#pragma once
// The arrangement of the leads of an ECG view or report page.

namespace Velt::Graphics {

enum VIEW_STYLE : int {
    VS_STANDARD = 0,     // LeadPerColumn leads in one column
    VS_3X4 = -1,         // 3 rows of 4 columns
    VS_3X4_LONG = -2,    // 3x4 plus one long lead (overlap for the representative beat)
    VS_6X2 = -3,         // 6 rows of 2 columns
    VS_6X2_LONG = -4,    // 6x2 plus one long lead
    VS_MULTILINE_1 = -5, // one lead wrapped over several lines
    VS_MULTILINE_2 = -6,
    VS_MULTILINE_3 = -7,
    VS_3X4_2LONG = -8,
    VS_6X2_2LONG = -9,
    VS_3X4_3LONG = -10,
    VS_6X2_3LONG = -11,
};

// True for the values the enumeration names (0 down to -11).
constexpr bool IsKnownViewStyle(int style) {
    return style <= 0 && style >= VS_6X2_3LONG;
}

// The number of long leads below a 3x4 or 6x2 grid (0 for the other styles).
constexpr int LongLeadCount(VIEW_STYLE style) {
    switch (style) {
    case VS_3X4_LONG:
    case VS_6X2_LONG:
        return 1;
    case VS_3X4_2LONG:
    case VS_6X2_2LONG:
        return 2;
    case VS_3X4_3LONG:
    case VS_6X2_3LONG:
        return 3;
    default:
        return 0;
    }
}

} // namespace Velt::Graphics
