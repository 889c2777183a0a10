#pragma once
// One picture drawn on several threads at once: parted into bands of whole rows, each band drawn by a thread of its
// own through a context clipped to its rows.

#include "platform/gdi/DC.h"

#include <QImage>

#include <functional>

namespace Velt::Graphics {

// Calls draw once per band, bands of rows [i x height / bands, (i + 1) x height / bands) of the picture, each with a
// context on the picture whose every drawing is clipped to the band; the bands are drawn at once, the first on the
// calling thread, and this returns when all are drawn. Each band sets only its own pixels, in the order draw draws,
// so the picture comes out as one call over all of it leaves it, as long as draw draws the same things in the same
// order whatever the band (it may leave out what lies wholly outside the band). An exception of any band is thrown
// here once every band has ended.
void DrawInBands(QImage& picture, int bands,
                 const std::function<void(Velt::Platform::CDC* dc, const Velt::Platform::CRect& band)>& draw);

} // namespace Velt::Graphics
