#pragma once
// A font made from a LOGFONT: height (negative: character height in pixels; positive: cell height), weight,
// italic, underline, strike-out, escapement (tenths of a degree, counter-clockwise) and face. Face names of the
// original platform are mapped to installed, metric-compatible free faces by one substitution table.

#include "platform/gdi/GdiConstants.h"
#include "platform/gdi/GdiObject.h"

#include <QFont>
#include <string>

namespace Velt::Platform {

inline constexpr int LF_FACESIZE = 32;

// Laid out as the 60-byte structure whose bytes some option classes compare.
struct LOGFONT {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};
static_assert(sizeof(LOGFONT) == 60, "LOGFONT keeps its stored size");

// Copies a face name into a LOGFONT, truncated to fit and zero-terminated.
void SetFaceName(LOGFONT& lf, const std::string& face);

// The installed face that draws for a face name of the original platform ("Arial" -> "Liberation Sans"); names
// not in the table are returned unchanged.
std::string SubstituteFace(const std::string& face);

class CFont : public CGdiObject {
public:
    CFont() = default;

    bool CreateFontIndirect(const LOGFONT* lf);
    bool CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, const char* face);
    // Size in tenths of a point at 96 pixels per inch.
    bool CreatePointFont(int pointSize10, const char* face);
    bool CreatePointFontIndirect(const LOGFONT* lf);
    int GetLogFont(LOGFONT* lf) const;

    const LOGFONT& LogFont() const { return m_LogFont; }
    // The Qt font that draws this font, sized in pixels.
    QFont ToQFont() const;

    // A stock font (SYSTEM_FONT, DEFAULT_GUI_FONT, ANSI_VAR_FONT, ...), shared by the whole program.
    static CFont* FromStock(int stock);

private:
    LOGFONT m_LogFont;
};

} // namespace Velt::Platform
