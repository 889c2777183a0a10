#pragma once
// The toolbar images of the "Run Multiday Detection" command, drawn by the program itself: a strip of ECG over three
// day marks. Black in the drawings stands for the toolbar's own background and is replaced by the button-face
// colour when an image is loaded, as toolbar bitmaps are.

#include "platform/gdi/Bitmap.h"

namespace Velt::ScanEngine {

inline constexpr unsigned IDB_MULTIDAY = 7004;
inline constexpr unsigned IDB_MULTIDAY_DISABLED = 7005;
inline constexpr int kToolbarImageSize = 16;

// The image with this id, black mapped to the button face; false (and the bitmap untouched) for an unknown id.
bool LoadToolbarBitmap(unsigned id, Velt::Platform::CBitmap& bitmap);
// Replaces every pixel of exactly one colour by another.
void MapColour(QImage& image, Velt::Platform::COLORREF from, Velt::Platform::COLORREF to);

} // namespace Velt::ScanEngine
