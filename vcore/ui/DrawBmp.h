#pragma once
// Bitmaps on device contexts: drawing one stretched into a rectangle (blending its transparent pixels with what is
// already there), from an object or an image file, and making and saving the 32-bit images pages are drawn into.

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"

#include <memory>
#include <string>

namespace Velt::Core {

// Nonzero when the bitmap was drawn; 0 for a missing bitmap or rectangle, an empty bitmap or a context that
// draws nowhere.
int DrawBmp(Velt::Platform::CDC* dc, Velt::Platform::CBitmap* bitmap, Velt::Platform::CRect* rect);
// The same with an image file (BMP, PNG, ...); 0 when the file cannot be read.
int DrawBmp(Velt::Platform::CDC* dc, const std::string& fileName, Velt::Platform::CRect* rect);
// A device-independent bitmap drawn the same way.
int DrawDIB(Velt::Platform::CDC* dc, Velt::Platform::CBitmap* bitmap, Velt::Platform::CRect* rect);

// A white 32-bit bitmap of the size in pixels, ready to be selected into a memory context; null for an empty size
// or when the memory cannot be had.
std::unique_ptr<Velt::Platform::CBitmap> CreateDIB(int width, int height);
// Nonzero when the BMP file was written.
int SaveBmp(const Velt::Platform::CBitmap& bitmap, const std::string& path);

} // namespace Velt::Core
