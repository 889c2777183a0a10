#pragma once
// The font chooser. DoModal asks the font answerer first (tests); without one it shows Qt's font dialog, except on
// a headless platform, where it throws instead of waiting.

#include "platform/gdi/Font.h"
#include "platform/ui/WinMessages.h"

namespace Velt::Platform {

class CWnd;

inline constexpr DWORD CF_SCREENFONTS = 0x00000001;
inline constexpr DWORD CF_EFFECTS = 0x00000100;

class CFontDialog {
public:
    explicit CFontDialog(const LOGFONT* initial = nullptr, DWORD flags = CF_SCREENFONTS, CWnd* parent = nullptr);
    // IDOK with the chosen font in GetCurrentFont, IDCANCEL (the font unchanged) otherwise.
    INT_PTR DoModal();
    void GetCurrentFont(LOGFONT* font) const { *font = m_Font; }

private:
    LOGFONT m_Font{};
    DWORD m_dwFlags;
    CWnd* m_pParent;
};

} // namespace Velt::Platform
