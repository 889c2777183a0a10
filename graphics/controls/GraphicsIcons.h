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
// Shows the icon on the button at the icon's own size; null takes the icon away.
void SetButtonIcon(Velt::Platform::CButton& button, const HICON& icon);
// Whether the button shows an icon.
bool HasButtonIcon(Velt::Platform::CButton& button);

} // namespace Velt::Graphics
