#pragma once
// The small pictures the pages put on their buttons, drawn in code: the arrows of the button that folds a page's
// controls away (hide) and brings them back (show).

#include <memory>

class QImage;

namespace Velt::Platform {
class CButton;
}

namespace Velt::Graphics {

using HICON = std::shared_ptr<const QImage>;

inline constexpr int kIconHideButtons = 20;
inline constexpr int kIconShowButtons = 21;

// The icon of a code above at the given size; null for any other code.
HICON LoadGraphicsIcon(int code, int width, int height);
// Shows the icon on the button at the icon's own size; null takes the icon away.
void SetButtonIcon(Velt::Platform::CButton& button, const HICON& icon);
// Whether the button shows an icon.
bool HasButtonIcon(Velt::Platform::CButton& button);

} // namespace Velt::Graphics
