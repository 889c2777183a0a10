#pragma once
// Drawing helpers the library's controls share: the font a window shows its text in, luminance shades of a colour,
// the embossed look of a disabled caption or image, and the small arrow glyph of drop-down buttons.

#include "graphics/controls/ControlTypes.h"
#include "platform/gdi/DC.h"

#include <QImage>
#include <functional>
#include <string>

namespace Velt::Graphics {

// The field-th part (from 0) of a text cut at a delimiter; empty when the text has fewer parts.
std::string TextField(const std::string& text, int field, char delimiter);

// The font the window's widget shows its text in, as a logical font (pixel height, weight, face).
Velt::Platform::LOGFONT WindowLogFont(const CWnd& wnd);

// The colour with its luminance (hue, luminance, saturation model) moved by n thousandths of the whole scale:
// positive is lighter, negative darker, clamped to black and white.
COLORREF ColorAdjustLuma(COLORREF colour, int n, BOOL scale = TRUE);

// Draws what paint draws into a picture of size at the point, embossed as the system draws disabled things: a
// highlight copy one pixel down and right, and over it a shadow copy, both taking only the shape of what was drawn.
void DrawEmbossed(CDC& dc, CPoint at, CSize size, const std::function<void(CDC& picture)>& paint);

// The drop-down arrow: a small filled triangle pointing down (or right), centred in the rectangle, sized for a
// menu check mark.
void DrawArrowGlyph(CDC& dc, const CRect& rect, bool pointsRight, COLORREF colour);
// The width the arrow glyph takes.
int ArrowGlyphWidth();

} // namespace Velt::Graphics
