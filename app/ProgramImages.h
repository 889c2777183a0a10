#pragma once
// The program's own pictures, drawn in code: the window icon and the strip of the main toolbar's host buttons.

#include <QIcon>
#include <QImage>

namespace Quorvel {

// Edge of one host button of the main toolbar, in pixels.
inline constexpr int kToolbarButtonSize = 26;
// The host buttons in strip order: CaseKeeper, Record Demographics, Save Session, About.
inline constexpr int kToolbarImageCount = 4;

// The window icon: an ECG trace on a rounded blue square, at the sizes window managers ask for, drawn when first asked.
QIcon ProgramIcon();
// The host buttons side by side, kToolbarButtonSize square each; the disabled strip is a pale grey copy. Pixels of
// the toolbar's mask colour (black) are never drawn, so only the background is transparent.
QImage ToolbarStrip(bool disabled);

} // namespace Quorvel
