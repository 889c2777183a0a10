#pragma once
// CaseKeeper's window icon, drawn in code: an archive drawer holding an ECG strip.

#include <QIcon>
#include <QImage>

namespace Velt::CaseKeeper {

// The icon at one size (square, transparent around the drawing).
QImage ProgramIconImage(int size);
// The icon at the sizes window managers and task bars ask for (16, 32 and 48 pixels).
QIcon ProgramIcon();

} // namespace Velt::CaseKeeper
