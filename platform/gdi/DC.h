#pragma once
// A device context over QPainter. It draws into a window's surface, into a bitmap selected into a memory context,
// into any QImage, or onto a printer; windows are drawn through images as well, so a picture drawn off-screen has
// the same pixels as the same picture drawn on a window. The context keeps the Windows drawing state (selected pen,
// brush, font, text and background colours, background mode, mix mode, text alignment, mapping, clipping, current
// position) and applies it to the painter for each call; lines, rectangles and ellipses follow the Windows pixel
// rules (a line leaves out its last pixel; a rectangle's right and bottom edges are exclusive). There is no
// anti-aliasing of shapes.

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Colour.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/GdiConstants.h"
#include "platform/gdi/Pen.h"
#include "platform/gdi/Rect.h"
#include "platform/gdi/Rgn.h"

#include <QFont>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPaintDevice;

namespace Velt::Platform {

struct TEXTMETRIC {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
};

class CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // ---- devices ----
    // A memory context: draws into the bitmap selected into it (a 1x1 bitmap until then).
    bool CreateCompatibleDC(CDC* reference);
    // Draws into an image that the caller keeps alive (window surfaces, test canvases).
    void AttachImage(QImage* image);
    // Draws onto any paint device (a printer or a PDF writer); printing selects the printer behaviour.
    void AttachDevice(QPaintDevice* device, bool printing);
    // Draws through another context's device and painter (a printer context shared by a buffering context),
    // starting from its attributes; ReleaseShared gives the device back untouched.
    void ShareDevice(CDC* other);
    void ReleaseShared();
    // Ends drawing; the context can be attached again.
    void DeleteDC();
    bool IsPrinting() const { return m_bPrinting; }
    bool IsAttached() const { return m_pDevice != nullptr; }
    // The image drawn into, when the device is an image; null for printers.
    QImage* Image() const { return m_pImage; }
    // The painter in use, with the context's mapping; for drawing that has no Windows-shaped call.
    QPainter* Painter();
    // Level spans of one opaque colour written straight into the image, within the clip: for drawing that sets
    // many short spans (the stamps of a wide trace), each pixel as often as it likes.
    class CLevelWriter {
    public:
        // Sets columns [from, to] (both included) of row y, in logical units.
        void Level(int y, int from, int to) const {
            y += m_ShiftY;
            from += m_ShiftX;
            to += m_ShiftX;
            for (const QRect& area : m_Clip) {
                if (y < area.top() || y > area.bottom())
                    continue;
                const int left = std::max(from, area.left()), right = std::min(to, area.right());
                if (left <= right)
                    std::fill(reinterpret_cast<QRgb*>(m_Bits + y * m_Stride) + left,
                              reinterpret_cast<QRgb*>(m_Bits + y * m_Stride) + right + 1, m_Value);
            }
        }

    private:
        friend class CDC;
        uchar* m_Bits = nullptr;
        qsizetype m_Stride = 0;
        int m_ShiftX = 0, m_ShiftY = 0;
        std::vector<QRect> m_Clip; // device pixels
        QRgb m_Value = 0;
    };
    // A writer where the painter would set exactly those pixels to exactly that value (plain copy mode, an opaque
    // colour onto a 32-bit image no one else shares, logical units that are pixels shifted by whole pixels); none
    // otherwise, and then the drawing goes through the painter.
    std::optional<CLevelWriter> LevelWriter(COLORREF colour);
    // The area of the device in device pixels.
    CRect DeviceRect() const;
    int GetDeviceCaps(int index) const;
    // A system region: drawing never leaves it (the update region of a paint, for instance).
    void SetSystemClip(const std::optional<QRegion>& region);

    // ---- documents on paged devices (printers, PDF writers) ----
    // Attaching a paged device starts its first page; StartPage of a later page moves to a new sheet.
    int StartDoc(const std::string& documentName);
    int StartPage();
    int EndPage();
    int EndDoc();
    int AbortDoc();

    // ---- objects and attributes ----
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    int SelectObject(CRgn* region) { return SelectClipRgn(region); }
    CGdiObject* SelectStockObject(int stock);
    CPen* GetCurrentPen() const { return m_State.pPen; }
    CBrush* GetCurrentBrush() const { return m_State.pBrush; }
    CFont* GetCurrentFont() const { return m_State.pFont; }
    CBitmap* GetCurrentBitmap() const { return m_pBitmap; }

    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return m_State.text; }
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return m_State.bk; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_State.bkMode; }
    int SetROP2(int mode);
    int GetROP2() const { return m_State.rop2; }
    UINT SetTextAlign(UINT align);
    UINT GetTextAlign() const { return m_State.textAlign; }
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const { return m_State.stretchMode; }
    int SetPolyFillMode(int mode);
    int GetPolyFillMode() const { return m_State.polyFill; }
    COLORREF SetDCPenColor(COLORREF c);
    COLORREF SetDCBrushColor(COLORREF c);
    CPoint SetBrushOrg(int x, int y);

    // ---- mapping ----
    int SetMapMode(int mode);
    int GetMapMode() const { return m_State.mapMode; }
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(const POINT& p) { return SetWindowOrg(p.x, p.y); }
    CPoint GetWindowOrg() const { return m_State.winOrg; }
    CPoint OffsetWindowOrg(int dx, int dy) { return SetWindowOrg(m_State.winOrg.x + dx, m_State.winOrg.y + dy); }
    CSize SetWindowExt(int cx, int cy);
    CSize SetWindowExt(const SIZE& s) { return SetWindowExt(s.cx, s.cy); }
    CSize GetWindowExt() const { return m_State.winExt; }
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(const POINT& p) { return SetViewportOrg(p.x, p.y); }
    CPoint GetViewportOrg() const { return m_State.vpOrg; }
    CPoint OffsetViewportOrg(int dx, int dy) { return SetViewportOrg(m_State.vpOrg.x + dx, m_State.vpOrg.y + dy); }
    CSize SetViewportExt(int cx, int cy);
    CSize SetViewportExt(const SIZE& s) { return SetViewportExt(s.cx, s.cy); }
    CSize GetViewportExt() const { return m_State.vpExt; }
    void LPtoDP(POINT* points, int count = 1) const;
    void LPtoDP(RECT* rect) const;
    void LPtoDP(SIZE* size) const;
    void DPtoLP(POINT* points, int count = 1) const;
    void DPtoLP(RECT* rect) const;
    void DPtoLP(SIZE* size) const;

    // ---- clipping and state ----
    int GetClipBox(RECT* rect) const;
    // Replaces the clip region by a copy of the region (device pixels), or removes it for null.
    int SelectClipRgn(CRgn* region, int mode = RGN_COPY);
    int IntersectClipRect(int l, int t, int r, int b);
    int IntersectClipRect(const RECT* r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
    int ExcludeClipRect(int l, int t, int r, int b);
    int ExcludeClipRect(const RECT* r) { return ExcludeClipRect(r->left, r->top, r->right, r->bottom); }
    bool PtVisible(int x, int y) const;
    int SaveDC();
    // Restores a saved state: a positive number is the value SaveDC returned, a negative one counts back.
    bool RestoreDC(int saved);

    // ---- lines and shapes ----
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(const POINT& p) { return MoveTo(p.x, p.y); }
    bool LineTo(int x, int y);
    bool LineTo(const POINT& p) { return LineTo(p.x, p.y); }
    CPoint GetCurrentPosition() const { return m_State.pos; }
    bool Polyline(const POINT* points, int count);
    bool PolyPolyline(const POINT* points, const DWORD* counts, int polylines);
    bool Polygon(const POINT* points, int count);
    bool Rectangle(int l, int t, int r, int b);
    bool Rectangle(const RECT* r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
    bool RoundRect(int l, int t, int r, int b, int ellipseWidth, int ellipseHeight);
    bool RoundRect(const RECT* r, const POINT& p) { return RoundRect(r->left, r->top, r->right, r->bottom, p.x, p.y); }
    bool Ellipse(int l, int t, int r, int b);
    bool Ellipse(const RECT* r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
    void FillRect(const RECT* rect, CBrush* brush);
    // Fills with a colour; like the original, it leaves that colour as the background colour.
    void FillSolidRect(const RECT* rect, COLORREF colour);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF colour);
    void FrameRect(const RECT* rect, CBrush* brush);
    void InvertRect(const RECT* rect);
    void DrawFocusRect(const RECT* rect);
    void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    bool DrawEdge(RECT* rect, UINT edge, UINT flags);
    // The push button (DFC_BUTTON, DFCS_BUTTONPUSH, with DFCS_PUSHED sunken) and the scroll arrows (DFC_SCROLL)
    // of the window theme.
    bool DrawFrameControl(RECT* rect, UINT type, UINT state);
    // Painted regions are in logical units; clip regions (SelectClipRgn) in device pixels.
    bool FillRgn(CRgn* region, CBrush* brush);
    bool PaintRgn(CRgn* region);
    bool FrameRgn(CRgn* region, CBrush* brush, int width, int height);
    bool InvertRgn(CRgn* region);
    COLORREF SetPixel(int x, int y, COLORREF colour);
    COLORREF GetPixel(int x, int y) const;
    COLORREF GetPixel(const POINT& p) const { return GetPixel(p.x, p.y); }

    // ---- text ----
    bool TextOut(int x, int y, const std::string& text);
    // Returns the height of the text; with DT_CALCRECT only measures, widening or lowering the rectangle.
    int DrawText(const std::string& text, RECT* rect, UINT format);
    CSize GetTextExtent(const std::string& text) const;
    CSize GetOutputTextExtent(const std::string& text) const { return GetTextExtent(text); }
    bool GetTextMetrics(TEXTMETRIC* tm) const;
    // The Qt font the selected font draws with.
    QFont CurrentQFont() const;

    // ---- block transfers ----
    bool BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop);
    bool StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                    DWORD rop);
    bool AlphaBlend(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                    BLENDFUNCTION blend);
    bool PatBlt(int x, int y, int width, int height, DWORD rop);

protected:
    // Called when a context is attached (a window's paint context sets its clip and font here).
    void BeginPainter();
    void EndPainter();

private:
    struct State {
        CPen* pPen = nullptr;
        CBrush* pBrush = nullptr;
        CFont* pFont = nullptr;
        UINT penStyle = PS_SOLID;
        int penWidth = 1;
        COLORREF penColour = 0;
        bool penIsDc = false;
        UINT brushStyle = BS_SOLID;
        COLORREF brushColour = RGB(255, 255, 255);
        int brushHatch = 0;
        QImage brushPattern;
        bool brushIsDc = false;
        LOGFONT font;
        COLORREF text = 0;
        COLORREF bk = RGB(255, 255, 255);
        int bkMode = OPAQUE;
        int rop2 = R2_COPYPEN;
        UINT textAlign = TA_LEFT | TA_TOP;
        int stretchMode = BLACKONWHITE;
        int polyFill = ALTERNATE;
        COLORREF dcPen = 0;
        COLORREF dcBrush = RGB(255, 255, 255);
        CPoint brushOrg;
        int mapMode = MM_TEXT;
        CPoint winOrg;
        CSize winExt{1, 1};
        CPoint vpOrg;
        CSize vpExt{1, 1};
        bool hasClip = false;
        QRegion clip; // device pixels
        CPoint pos;
    };

    QTransform Mapping() const;
    double ScaleX() const;
    double ScaleY() const;
    QFont DeviceFont() const;
    QRegion EffectiveClip() const;
    void ApplyClip();
    void ApplyTransform();
    QPen MakePen() const;
    QBrush MakeBrush() const;
    bool SetMix(); // false when the mix mode draws nothing
    void ResetMix();
    void DrawLineSegment(const CPoint& from, const CPoint& to);
    // Thin solid polylines in plain copy mode, in one painter call each; false when the pen or mix mode needs the
    // segment-by-segment drawing.
    bool DrawThinPolylines(const POINT* points, const DWORD* counts, int polylines);
    // Writes upright and level spans and single pixels of an opaque colour straight into the image, within the
    // painter's clip; false (nothing written) when the painter is needed for them.
    bool WritePixels(const QVector<QRect>& spans, const QVector<QPoint>& dots, const QColor& colour);
    QRect ToDevice(int x, int y, int width, int height) const;
    bool Blit(const QRect& dest, CDC* src, const QRect& srcRect, DWORD rop, bool smooth);
    void FillDevice(const QRect& dest, const QBrush& brush, QPainter::CompositionMode mode);

    QPaintDevice* m_pDevice = nullptr;
    QImage* m_pImage = nullptr;
    QPainter m_Painter;
    QPainter* m_pPainter = &m_Painter; // another context's painter while sharing its device
    CDC* m_pShared = nullptr;
    int m_iPagesStarted = 0;
    bool m_bPrinting = false;
    bool m_bMemory = false;
    CBitmap* m_pBitmap = nullptr;
    std::unique_ptr<CBitmap> m_pDefaultBitmap;
    std::optional<QRegion> m_SystemClip;
    State m_State;
    std::vector<State> m_Saved;
};

// A context with an image of its own, for drawing off-screen and for tests.
class CImageDC : public CDC {
public:
    CImageDC(int width, int height, COLORREF background = RGB(255, 255, 255));
    ~CImageDC() override { DeleteDC(); }
    QImage& Picture() { return m_Image; }

private:
    QImage m_Image;
};

} // namespace Velt::Platform
