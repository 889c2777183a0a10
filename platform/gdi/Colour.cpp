#include "platform/gdi/Colour.h"

#include <array>

namespace Velt::Platform {

COLORREF GetSysColor(int index) {
    static const std::array<COLORREF, 31> table = {
        RGB(200, 200, 200), // scroll bar
        RGB(0, 0, 0),       // desktop
        RGB(153, 180, 209), // active caption
        RGB(191, 205, 219), // inactive caption
        RGB(240, 240, 240), // menu
        RGB(255, 255, 255), // window
        RGB(100, 100, 100), // window frame
        RGB(0, 0, 0),       // menu text
        RGB(0, 0, 0),       // window text
        RGB(0, 0, 0),       // caption text
        RGB(180, 180, 180), // active border
        RGB(244, 247, 252), // inactive border
        RGB(171, 171, 171), // application workspace
        RGB(0, 120, 215),   // highlight
        RGB(255, 255, 255), // highlight text
        RGB(240, 240, 240), // button face
        RGB(160, 160, 160), // button shadow
        RGB(109, 109, 109), // grey text
        RGB(0, 0, 0),       // button text
        RGB(0, 0, 0),       // inactive caption text
        RGB(255, 255, 255), // button highlight
        RGB(105, 105, 105), // 3-D dark shadow
        RGB(227, 227, 227), // 3-D light
        RGB(0, 0, 0),       // tooltip text
        RGB(255, 255, 225), // tooltip background
        RGB(0, 0, 0),       // (unused)
        RGB(0, 102, 204),   // hot tracking
        RGB(185, 209, 234), // gradient active caption
        RGB(215, 228, 242), // gradient inactive caption
        RGB(51, 153, 255),  // menu highlight
        RGB(240, 240, 240), // menu bar
    };
    if (index < 0 || index >= static_cast<int>(table.size()))
        return RGB(0, 0, 0);
    return table[static_cast<std::size_t>(index)];
}

} // namespace Velt::Platform
