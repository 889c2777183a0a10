#pragma once
// The window layer's names the library's controls are written with, brought into the library's namespace once.

#include "platform/gdi/Colour.h"
#include "platform/gdi/Rect.h"
#include "platform/gdi/WinTypes.h"

namespace Velt::Platform {
class CWnd;
class CDC;
} // namespace Velt::Platform

namespace Velt::Graphics {

using Velt::Platform::BOOL;
using Velt::Platform::CDC;
using Velt::Platform::COLORREF;
using Velt::Platform::CPoint;
using Velt::Platform::CRect;
using Velt::Platform::CSize;
using Velt::Platform::CWnd;
using Velt::Platform::DWORD;
using Velt::Platform::FALSE;
using Velt::Platform::LPARAM;
using Velt::Platform::LRESULT;
using Velt::Platform::RGB;
using Velt::Platform::TRUE;
using Velt::Platform::UINT;
using Velt::Platform::UINT_PTR;
using Velt::Platform::WPARAM;

} // namespace Velt::Graphics
