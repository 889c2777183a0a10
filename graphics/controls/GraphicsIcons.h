#pragma once
// The small pictures the pages put on their toolbars and buttons, drawn in code at the size asked for: the editor
// page's toolbar and bottom row, the family buttons of the adjustment dialog, and the buttons that fold a page's
// controls away (hide) and bring them back (show).

#include <memory>

class QImage;

namespace Velt::Platform {
class CButton;
}

namespace Velt::Graphics {

using HICON = std::shared_ptr<const QImage>;

namespace Icon {

enum EGraphicsIcon : int {
    kIconDelete = 0,
    kIconFolder,
    kIconHeart,
    kIconHome,
    kIconWarning,
    kIconMeasure,
    kIconGoNext,
    kIconGoPrevious,
    kIconGoNextTime,
    kIconGoPreviousTime,
    kIconCenter,
    kIconShortcutKeys,
    kIconRoundTo,
    kIconGoToFirst,
    kIconGoToLast,
    kIconSettings,
    kIconScrollPageLeft,
    kIconScrollPageRight,
    kIconPlay,
    kIconPause,
    kIconHideButton,
    kIconShowButton,
    kGraphicsIconCount
};

} // namespace Icon

// The icon of a code above at width x height pixels; null for any other code or an empty size.
HICON LoadGraphicsIcon(int code, int width, int height);

// The pictures of buttons that belong to one page or command (its library's own icons), drawn here beside the
// shared set so that every picture of the suite looks alike.
enum class EPageIcon : int {
    RectangleSelection, // a dashed rectangle around dots
    FreeSelection,      // a dashed free-hand loop around dots
    ResetSelection,     // dots with a red cross
    InvertSelection,    // half-filled square with two arrows
    ZoomGraph,          // a magnifier over a trend
    ShowAverage,        // scattered dots with their mean line
    HideDots,           // a mean line without dots
    PrintPreview,       // a page under a magnifier
    Print,              // a printer with its page
    SavePdf,            // a page with a red band and a down arrow
    CutAndExport,       // scissors over a trace
};
// The page icon at width x height pixels (disabled: pale grey); null for an empty size.
HICON LoadPageIcon(EPageIcon icon, int width, int height, bool disabled = false);
// Shows the icon on the button at the icon's own size; null takes the icon away.
void SetButtonIcon(Velt::Platform::CButton& button, const HICON& icon);
// Whether the button shows an icon.
bool HasButtonIcon(Velt::Platform::CButton& button);

} // namespace Velt::Graphics
