#pragma once
// Draws a bitmap stretched into a rectangle of a device context, blending its transparent pixels with what is
// already there.

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"

namespace Velt::Core {

// Nonzero when the bitmap was drawn; 0 for a missing bitmap or rectangle, an empty bitmap or a context that
// draws nowhere.
int DrawBmp(Velt::Platform::CDC* dc, Velt::Platform::CBitmap* bitmap, Velt::Platform::CRect* rect);

} // namespace Velt::Core
