#pragma once
// The colour chooser: the initial colour, and the colour the user (or the installed colour answerer) chose. On a
// display it is Qt's colour dialog, opened with its custom-colour part and any colour allowed.

#include "platform/gdi/Colour.h"
#include "platform/ui/WinMessages.h"

namespace Velt::Platform {

class CWnd;

inline constexpr DWORD CC_RGBINIT = 0x00000001;
inline constexpr DWORD CC_FULLOPEN = 0x00000002;
inline constexpr DWORD CC_ANYCOLOR = 0x00000100;

class CColorDialog {
public:
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr)
        : m_Colour(initial), m_dwFlags(flags), m_pParent(parent) {}
    // IDOK with the chosen colour in GetColor, IDCANCEL (the colour unchanged) otherwise.
    INT_PTR DoModal();
    COLORREF GetColor() const { return m_Colour; }

private:
    COLORREF m_Colour;
    DWORD m_dwFlags;
    CWnd* m_pParent;
};

} // namespace Velt::Platform
