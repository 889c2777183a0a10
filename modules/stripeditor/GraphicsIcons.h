#pragma once
// The shared toolbar icons by number (0 delete … 21 show button), drawn here at the size asked for. The editor
// page's toolbar and bottom row and the family buttons of the adjustment dialog use them.

#include "graphics/viewer/ECGToolbarDlg.h"

namespace Velt::StripEditor {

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

// The icon of a code above at width x height pixels; null for any other code or an empty size.
Graphics::HICON LoadGraphicsIcon(int code, int width, int height);

} // namespace Velt::StripEditor
