/*
 * Implements a GDI-style device context on top of QPainter. Attributes such as pen, brush, font,
 * colours and mix mode are only recorded in m_State and reach the painter when something is drawn,
 * while mapping and clip are pushed to a running painter at once. Lines and shapes are drawn in
 * logical units between SetMix and ResetMix; fills, text and block transfers first convert to
 * device pixels and paint under an identity transform between save and restore. A painter runs
 * from the moment a device, image or bitmap is attached until EndPainter, and a context made by
 * ShareDevice borrows the painter of another one.
 */
#include "platform/gdi/DC.h"

#include "platform/gdi/QtConvert.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPainterPath>
#include <QPolygon>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace Velt::Platform {
namespace {

// Dash patterns of cosmetic styled pens, in pixels (on, off, ...).
QList<qreal> DashesOf(UINT style) {
    // Qt counts dash lengths in pen widths, which for a one-pixel cosmetic pen are pixels. An
    // empty list stands for a solid line, and MakePen then sets no dash pattern.
    switch (style & PS_STYLE_MASK) {
    case PS_DASH:
        return {18, 6};
    case PS_DOT:
        return {3, 3};
    case PS_DASHDOT:
        return {9, 6, 3, 6};
    case PS_DASHDOTDOT:
        return {9, 3, 3, 3, 3, 3};
    default:
        return {};
    }
}

// A hatch value not listed here, HS_DIAGCROSS included, becomes the diagonal cross.
Qt::BrushStyle HatchStyle(int hatch) {
    switch (hatch) {
    case HS_HORIZONTAL:
        return Qt::HorPattern;
    case HS_VERTICAL:
        return Qt::VerPattern;
    case HS_FDIAGONAL:
        return Qt::BDiagPattern; // "\\\\" in device space with y down
    case HS_BDIAGONAL:
        return Qt::FDiagPattern;
    case HS_CROSS:
        return Qt::CrossPattern;
    default:
        return Qt::DiagCrossPattern;
    }
}

// Measuring and drawing both decode through here, so a width from GetTextExtent belongs to the
// same string TextOut paints.
QString Expand(const std::string& text) {
    return DecodeText(text);
}

// Removes the '&' prefix marks of menu-style texts ("&&" stays one '&').
QString StripPrefix(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // The mark is skipped and the character after it is copied unseen, so "&File" gives "File"
        // and "A&&B" gives "A&B". A '&' at the very end has nothing to mark and is kept.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        out.append(text[i]);
    }
    return out;
}

} // namespace

// The stock objects are stored without going through SelectObject, so the pen and brush values
// copied into m_State keep their initial settings. The font description is filled in by hand
// because the text code reads m_State.font and not the font object.
CDC::CDC() {
    m_State.pPen = CPen::FromStock(BLACK_PEN);
    m_State.pBrush = CBrush::FromStock(WHITE_BRUSH);
    m_State.pFont = CFont::FromStock(SYSTEM_FONT);
    m_State.font = m_State.pFont->LogFont();
}

// For a context that shares another's painter this hands the painter back, which calls into the
// owner; the owner must therefore outlive it.
CDC::~CDC() {
    DeleteDC();
}

// DeleteDC comes first because it ends the painter that may still be running on the old default
// bitmap, which the new one replaces and frees. The memory flag has to be set before SelectObject,
// which refuses bitmaps for other contexts. The one-pixel bitmap gives the context something to
// draw on until the caller selects a real one.
bool CDC::CreateCompatibleDC(CDC* /*reference*/) {
    DeleteDC();
    m_bMemory = true;
    m_pDefaultBitmap = std::make_unique<CBitmap>();
    m_pDefaultBitmap->CreateCompatibleBitmap(this, 1, 1);
    SelectObject(m_pDefaultBitmap.get());
    return true;
}

// The image is not owned and must stay in place while it is attached. A non-null m_pImage is also
// what enables raster operations and pixel access elsewhere in the class; passing null simply
// detaches.
void CDC::AttachImage(QImage* image) {
    EndPainter();
    m_pImage = image;
    m_pDevice = image;
    m_bPrinting = false;
    BeginPainter();
}

void CDC::AttachDevice(QPaintDevice* device, bool printing) {
    EndPainter();
    m_pDevice = device;
    // The device type is checked before the cast, so an image passed as a plain paint device gets
    // the same pixel access as one passed to AttachImage.
    m_pImage = device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    m_bPrinting = printing;
    BeginPainter();
}

// The painter has to end while its device is still known. Attributes, saved states and the system
// clip are kept and apply again to whatever is attached next.
void CDC::DeleteDC() {
    EndPainter();
    m_pDevice = nullptr;
    m_pImage = nullptr;
    m_pBitmap = nullptr;
    m_bMemory = false;
    m_bPrinting = false;
}

// Starts painting on the attached device. A sharing context has no painter of its own to start,
// and a null image cannot be painted on, so the context then stays inactive and drawing calls do
// nothing.
void CDC::BeginPainter() {
    if (!m_pDevice || m_pShared)
        return;
    if (m_pImage && m_pImage->isNull())
        return;
    m_Painter.begin(m_pDevice);
    // Shapes must cover whole pixels in one colour, otherwise inverting twice or writing pixels
    // directly would not match what the painter draws. Text is the exception.
    m_Painter.setRenderHint(QPainter::Antialiasing, false);
    m_Painter.setRenderHint(QPainter::TextAntialiasing, true);
    // A freshly begun painter has neither clip nor mapping, so both are set again from the stored
    // state.
    ApplyClip();
}

// A borrowed painter is given back and not ended, since its owner is still drawing with it.
void CDC::EndPainter() {
    if (m_pShared) {
        ReleaseShared();
        return;
    }
    if (m_Painter.isActive())
        m_Painter.end();
}

// Takes over the painter, device, clip and attributes of the other context, then puts its own
// mapping and clip in force on the common painter. Later attribute changes stay in this context's
// m_State, but the painter's transform is common: shapes drawn through the owner before the
// release would use the mapping set here.
void CDC::ShareDevice(CDC* other) {
    DeleteDC();
    if (!other)
        return;
    m_pShared = other;
    m_pPainter = other->m_pPainter;
    m_pDevice = other->m_pDevice;
    m_pImage = other->m_pImage;
    m_bPrinting = other->m_bPrinting;
    m_SystemClip = other->m_SystemClip;
    m_State = other->m_State;
    ApplyClip();
}

// Points back to this context's own idle painter and forgets the device, so nothing more can be
// drawn here until something is attached again.
void CDC::ReleaseShared() {
    CDC* other = m_pShared;
    if (!other)
        return;
    m_pShared = nullptr;
    m_pPainter = &m_Painter;
    m_pDevice = nullptr;
    m_pImage = nullptr;
    other->ApplyClip(); // the owner's mapping and clip are in force again
}

// Gives null instead of an idle painter when there is nothing to draw on, so callers have one
// thing to test.
QPainter* CDC::Painter() {
    return m_pPainter->isActive() ? m_pPainter : nullptr;
}

// The bounds are in device pixels. Without a device they are empty, which makes EffectiveClip
// empty too.
CRect CDC::DeviceRect() const {
    if (!m_pDevice)
        return {};
    return CRect(0, 0, m_pDevice->width(), m_pDevice->height());
}

int CDC::GetDeviceCaps(int index) const {
    // Screens and images report a fixed 96 dpi, so the metric and English mapping modes give the
    // same pixel sizes whatever resolution an image carries. The second half of the test also
    // keeps the printer branches below from using a null device.
    const bool screenLike = !m_bPrinting || !m_pDevice;
    switch (index) {
    case TECHNOLOGY:
        return m_bPrinting ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZRES:
    case PHYSICALWIDTH:
        return m_pDevice ? m_pDevice->width() : 0;
    case VERTRES:
    case PHYSICALHEIGHT:
        return m_pDevice ? m_pDevice->height() : 0;
    case HORZSIZE:
        return m_pDevice ? m_pDevice->widthMM() : 0;
    case VERTSIZE:
        return m_pDevice ? m_pDevice->heightMM() : 0;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case LOGPIXELSX:
        return screenLike ? 96 : m_pDevice->logicalDpiX();
    case LOGPIXELSY:
        return screenLike ? 96 : m_pDevice->logicalDpiY();
    default:
        return 0;
    }
}

// The region is in device pixels and lives outside m_State, so neither RestoreDC nor SelectClipRgn
// can widen drawing beyond it. An empty optional removes the limit.
void CDC::SetSystemClip(const std::optional<QRegion>& region) {
    m_SystemClip = region;
    ApplyClip();
}

// ---- documents ----

int CDC::StartDoc(const std::string& /*documentName*/) {
    // Counting restarts with each document, as StartPage tells the first page from later ones by
    // this number.
    m_iPagesStarted = 0;
    return m_pDevice ? 1 : -1;
}

int CDC::StartPage() {
    // Images and other devices without pages give null here and just report success. On a paged
    // device three calls ask for a new sheet twice.
    auto* paged = dynamic_cast<QPagedPaintDevice*>(m_pDevice);
    if (!paged)
        return m_pDevice ? 1 : -1;
    // The device is on its first sheet when painting begins; every later page asks for a new one.
    if (m_iPagesStarted++ > 0 && !paged->newPage())
        return -1;
    return 1;
}

// Nothing is emitted here: the page break waits for the next StartPage, so a document does not end
// with a blank sheet.
int CDC::EndPage() {
    return m_pDevice ? 1 : -1;
}

// Afterwards the context has no device, and StartDoc fails until one is attached again. On a
// sharing context only the borrowed painter is returned; the owner's document goes on.
int CDC::EndDoc() {
    if (!m_pDevice)
        return -1;
    EndPainter(); // finishes the document of a printer or PDF writer
    m_pDevice = nullptr;
    m_pImage = nullptr;
    return 1;
}

int CDC::AbortDoc() {
    return EndDoc();
}

// ---- objects and attributes ----

CPen* CDC::SelectObject(CPen* pen) {
    if (!pen || !pen->GetSafeHandle())
        return nullptr;
    // The pen's values are copied into m_State and drawing uses the copies; the pointer serves to
    // return the previous pen to the caller.
    CPen* old = m_State.pPen;
    m_State.pPen = pen;
    m_State.penStyle = pen->Style();
    m_State.penWidth = pen->Width();
    m_State.penColour = pen->Colour();
    // The DC pen is recognised by its address, which needs FromStock to hand out the same object
    // for an index each time. Its colour then comes from SetDCPenColor when a line is drawn.
    m_State.penIsDc = pen == CPen::FromStock(DC_PEN);
    return old;
}

// Shapes use the values copied here, while PaintRgn goes back to the brush object through pBrush,
// so a selected brush has to stay alive. A null brush or one without a handle leaves the selection
// as it was.
CBrush* CDC::SelectObject(CBrush* brush) {
    if (!brush || !brush->GetSafeHandle())
        return nullptr;
    CBrush* old = m_State.pBrush;
    m_State.pBrush = brush;
    m_State.brushStyle = brush->Style();
    m_State.brushColour = brush->Colour();
    m_State.brushHatch = brush->Hatch();
    m_State.brushPattern = brush->Pattern();
    m_State.brushIsDc = brush == CBrush::FromStock(DC_BRUSH);
    return old;
}

CFont* CDC::SelectObject(CFont* font) {
    if (!font || !font->GetSafeHandle())
        return nullptr;
    CFont* old = m_State.pFont;
    m_State.pFont = font;
    // Text code rebuilds its font from this description, so it is the part of the selection that
    // decides how text looks.
    m_State.font = font->LogFont();
    return old;
}

// Works for memory contexts only. The context keeps a pointer to the image inside the bitmap, so
// the bitmap must not be destroyed while it is selected.
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    if (!m_bMemory || !bitmap || !bitmap->GetSafeHandle())
        return nullptr;
    CBitmap* old = m_pBitmap;
    // The painter must let go of the old image before the pointers change; after that the caller
    // may use the returned bitmap elsewhere.
    EndPainter();
    m_pBitmap = bitmap;
    m_pImage = &bitmap->Image();
    m_pDevice = m_pImage;
    BeginPainter();
    return old;
}

// Finds out what kind of object the index names by asking each class in turn, relying on FromStock
// to return null for an index of another kind.
CGdiObject* CDC::SelectStockObject(int stock) {
    if (CPen* pen = CPen::FromStock(stock))
        return SelectObject(pen);
    if (CBrush* brush = CBrush::FromStock(stock))
        return SelectObject(brush);
    if (CFont* font = CFont::FromStock(stock))
        return SelectObject(font);
    return nullptr;
}

// This and the following setters return the previous value so that the caller can put it back.
// None of them touches the painter, because the values are read at the next drawing call.
COLORREF CDC::SetTextColor(COLORREF c) {
    return std::exchange(m_State.text, c);
}
COLORREF CDC::SetBkColor(COLORREF c) {
    return std::exchange(m_State.bk, c);
}
int CDC::SetBkMode(int mode) {
    return std::exchange(m_State.bkMode, mode);
}
int CDC::SetROP2(int mode) {
    return std::exchange(m_State.rop2, mode);
}
UINT CDC::SetTextAlign(UINT align) {
    return std::exchange(m_State.textAlign, align);
}
int CDC::SetStretchBltMode(int mode) {
    return std::exchange(m_State.stretchMode, mode);
}
int CDC::SetPolyFillMode(int mode) {
    return std::exchange(m_State.polyFill, mode);
}
// Matters only while the stock DC pen is selected; other pens keep their own colour.
COLORREF CDC::SetDCPenColor(COLORREF c) {
    return std::exchange(m_State.dcPen, c);
}
COLORREF CDC::SetDCBrushColor(COLORREF c) {
    return std::exchange(m_State.dcBrush, c);
}
CPoint CDC::SetBrushOrg(int x, int y) {
    return std::exchange(m_State.brushOrg, CPoint(x, y));
}

// ---- mapping ----

int CDC::SetMapMode(int mode) {
    const int old = m_State.mapMode;
    m_State.mapMode = mode;
    const int dpiX = GetDeviceCaps(LOGPIXELSX), dpiY = GetDeviceCaps(LOGPIXELSY);
    // Sets the scale as device pixels per inch over logical units per inch. In MM_LOMETRIC at 96
    // dpi, 254 units become 96 pixels, and the negative viewport height puts logical y = 254 at 96
    // pixels above the origin.
    auto fixed = [&](int unitsPerInch, bool yUp) {
        m_State.winExt = CSize(unitsPerInch, unitsPerInch);
        m_State.vpExt = CSize(dpiX, yUp ? -dpiY : dpiY);
    };
    switch (mode) {
    case MM_LOMETRIC:
        fixed(254, true);
        break;
    case MM_HIMETRIC:
        fixed(2540, true);
        break;
    case MM_LOENGLISH:
        fixed(100, true);
        break;
    case MM_HIENGLISH:
        fixed(1000, true);
        break;
    case MM_TWIPS:
        fixed(1440, true);
        break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
        break; // keeps the extents of the previous mode until the caller sets them
    default:
        // An unknown mode is recorded as MM_TEXT, one unit to one pixel, so the stored mode agrees
        // with the extents. The origins are left alone by every mode change.
        m_State.mapMode = MM_TEXT;
        m_State.winExt = CSize(1, 1);
        m_State.vpExt = CSize(1, 1);
        break;
    }
    ApplyTransform();
    return old;
}

// The given logical point lands on the viewport origin. In MM_TEXT with a viewport origin of 0, a
// window origin of (0, 100) shows logical row 100 at the top device row, which is how scrolled
// content is drawn.
CPoint CDC::SetWindowOrg(int x, int y) {
    const CPoint old = std::exchange(m_State.winOrg, CPoint(x, y));
    ApplyTransform();
    return old;
}

CSize CDC::SetWindowExt(int cx, int cy) {
    const CSize old = m_State.winExt;
    // The fixed modes own their extents, so the call changes nothing there. A zero is refused
    // because Mapping divides by the window extents. The old extents are returned either way.
    if ((m_State.mapMode == MM_ISOTROPIC || m_State.mapMode == MM_ANISOTROPIC) && cx != 0 && cy != 0) {
        m_State.winExt = CSize(cx, cy);
        ApplyTransform();
    }
    return old;
}

CPoint CDC::SetViewportOrg(int x, int y) {
    const CPoint old = std::exchange(m_State.vpOrg, CPoint(x, y));
    ApplyTransform();
    return old;
}

CSize CDC::SetViewportExt(int cx, int cy) {
    const CSize old = m_State.vpExt;
    // A zero viewport extent would make the scale zero, and the mapping could no longer be
    // inverted for DPtoLP.
    if ((m_State.mapMode == MM_ISOTROPIC || m_State.mapMode == MM_ANISOTROPIC) && cx != 0 && cy != 0) {
        m_State.vpExt = CSize(cx, cy);
        ApplyTransform();
    }
    return old;
}

QTransform CDC::Mapping() const {
    // Negative extents give a negative scale and so flip an axis. There is no rotation or shear,
    // which is why a rectangle can be converted by its two corners. With equal extents, window
    // origin (10, 20) and viewport origin (5, 5), the offsets are -5 and -15 and logical (10, 20)
    // maps to (5, 5).
    const double sx = static_cast<double>(m_State.vpExt.cx) / m_State.winExt.cx;
    const double sy = static_cast<double>(m_State.vpExt.cy) / m_State.winExt.cy;
    // device = (logical - window origin) * scale + viewport origin
    return QTransform(sx, 0, 0, sy, m_State.vpOrg.x - m_State.winOrg.x * sx, m_State.vpOrg.y - m_State.winOrg.y * sy);
}

// Results are rounded to the nearest pixel, halves away from zero, so converting back need not
// give the same point: in MM_LOMETRIC at 96 dpi, 1 unit is 0.378 pixels, becomes 0 and returns as
// 0.
void CDC::LPtoDP(POINT* points, int count) const {
    const QTransform t = Mapping();
    for (int i = 0; i < count; ++i) {
        const QPointF p = t.map(QPointF(points[i].x, points[i].y));
        points[i] = POINT{static_cast<LONG>(std::lround(p.x())), static_cast<LONG>(std::lround(p.y()))};
    }
}

void CDC::LPtoDP(RECT* rect) const {
    // A RECT is read as two points, left-top and right-bottom. When the y axis points up the
    // result has top below bottom, so callers that need a proper rectangle normalise it.
    LPtoDP(reinterpret_cast<POINT*>(rect), 2);
}

// A size has no position, so the origins are left out, and the absolute value keeps it positive
// when an axis is flipped.
void CDC::LPtoDP(SIZE* size) const {
    const double sx = static_cast<double>(m_State.vpExt.cx) / m_State.winExt.cx;
    const double sy = static_cast<double>(m_State.vpExt.cy) / m_State.winExt.cy;
    size->cx = static_cast<LONG>(std::lround(std::abs(size->cx * sx)));
    size->cy = static_cast<LONG>(std::lround(std::abs(size->cy * sy)));
}

// Inverting works because the extent setters keep zero out of the scale.
void CDC::DPtoLP(POINT* points, int count) const {
    const QTransform t = Mapping().inverted();
    for (int i = 0; i < count; ++i) {
        const QPointF p = t.map(QPointF(points[i].x, points[i].y));
        points[i] = POINT{static_cast<LONG>(std::lround(p.x())), static_cast<LONG>(std::lround(p.y()))};
    }
}

void CDC::DPtoLP(RECT* rect) const {
    DPtoLP(reinterpret_cast<POINT*>(rect), 2);
}

void CDC::DPtoLP(SIZE* size) const {
    const double sx = static_cast<double>(m_State.winExt.cx) / m_State.vpExt.cx;
    const double sy = static_cast<double>(m_State.winExt.cy) / m_State.vpExt.cy;
    size->cx = static_cast<LONG>(std::lround(std::abs(size->cx * sx)));
    size->cy = static_cast<LONG>(std::lround(std::abs(size->cy * sy)));
}

// Without a running painter there is nothing to update; BeginPainter applies the stored mapping
// later.
void CDC::ApplyTransform() {
    if (m_pPainter->isActive())
        m_pPainter->setWorldTransform(Mapping());
}

// ---- clipping ----

QRegion CDC::EffectiveClip() const {
    // All three parts are in device pixels. Starting from the device bounds guarantees that the
    // result never reaches outside the device, which SetPixel depends on.
    QRegion region(ToQRect(DeviceRect()));
    if (m_SystemClip)
        region &= *m_SystemClip;
    if (m_State.hasClip)
        region &= m_State.clip;
    return region;
}

void CDC::ApplyClip() {
    if (!m_pPainter->isActive())
        return;
    // The painter reads a clip region through its current transform. The regions are already in
    // device pixels, so the transform is cleared for setting them and the mapping restored at the
    // end; callers such as RestoreDC count on that to renew the mapping as well.
    m_pPainter->setWorldTransform(QTransform());
    if (m_SystemClip || m_State.hasClip)
        m_pPainter->setClipRegion(EffectiveClip());
    else
        m_pPainter->setClipping(false);
    m_pPainter->setWorldTransform(Mapping());
}

// The box is returned in logical units, the kind of region as the result. An empty clip gives a
// box without extent and NULLREGION. Normalising is needed because an upward y axis swaps top and
// bottom.
int CDC::GetClipBox(RECT* rect) const {
    const QRegion clip = EffectiveClip();
    CRect box = FromQRect(clip.boundingRect());
    if (clip.isEmpty())
        box = CRect();
    DPtoLP(static_cast<RECT*>(box));
    box.NormalizeRect();
    if (rect)
        *rect = box;
    if (clip.isEmpty())
        return NULLREGION;
    return clip.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The region is taken as device pixels, without mapping. No region together with RGN_COPY removes
// the clip; with another mode it is an error and changes nothing.
int CDC::SelectClipRgn(CRgn* region, int mode) {
    if (!region || !region->GetSafeHandle()) {
        if (mode != RGN_COPY)
            return ERROR;
        m_State.hasClip = false;
        m_State.clip = QRegion();
    } else {
        // A context without a clip counts as clipped to the whole device, so RGN_DIFF on it leaves
        // everything except the region.
        const QRegion current = m_State.hasClip ? m_State.clip : QRegion(ToQRect(DeviceRect()));
        switch (mode) {
        case RGN_AND:
            m_State.clip = current & region->Region();
            break;
        case RGN_OR:
            m_State.clip = current | region->Region();
            break;
        case RGN_XOR:
            m_State.clip = current ^ region->Region();
            break;
        case RGN_DIFF:
            m_State.clip = current - region->Region();
            break;
        default:
            m_State.clip = region->Region();
            break;
        }
        m_State.hasClip = true;
    }
    ApplyClip();
    // The result describes what can really be drawn on, system clip included, and may be
    // NULLREGION although the clip just set is not empty.
    const QRegion clip = EffectiveClip();
    return clip.isEmpty() ? NULLREGION : clip.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The rectangle is in logical units but is stored in device pixels, so a later change of mapping
// does not move the clip. Each call can only shrink it.
int CDC::IntersectClipRect(int l, int t, int r, int b) {
    CRect rc(l, t, r, b);
    LPtoDP(static_cast<RECT*>(rc));
    rc.NormalizeRect();
    const QRegion current = m_State.hasClip ? m_State.clip : QRegion(ToQRect(DeviceRect()));
    m_State.clip = current & QRegion(ToQRect(rc));
    m_State.hasClip = true;
    ApplyClip();
    const QRegion clip = EffectiveClip();
    return clip.isEmpty() ? NULLREGION : clip.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The counterpart of IntersectClipRect. In MM_TEXT, taking (10, 10, 20, 20) out of an unclipped
// 100 by 100 image leaves four rectangles around the hole, so the result is COMPLEXREGION.
int CDC::ExcludeClipRect(int l, int t, int r, int b) {
    CRect rc(l, t, r, b);
    LPtoDP(static_cast<RECT*>(rc));
    rc.NormalizeRect();
    const QRegion current = m_State.hasClip ? m_State.clip : QRegion(ToQRect(DeviceRect()));
    m_State.clip = current - QRegion(ToQRect(rc));
    m_State.hasClip = true;
    ApplyClip();
    const QRegion clip = EffectiveClip();
    return clip.isEmpty() ? NULLREGION : clip.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool CDC::PtVisible(int x, int y) const {
    POINT p{x, y};
    LPtoDP(&p);
    return EffectiveClip().contains(QPoint(p.x, p.y));
}

// The number returned is the depth of the stack, counted from 1, and can be passed to RestoreDC.
// Device, selected bitmap and system clip are not part of the saved state.
int CDC::SaveDC() {
    m_Saved.push_back(m_State);
    return static_cast<int>(m_Saved.size());
}

bool CDC::RestoreDC(int saved) {
    const int count = static_cast<int>(m_Saved.size());
    // A negative number counts back from the newest state, a positive one is a result of SaveDC.
    // After three saves, -1 picks index 2, while 2 picks index 1 and drops the third state too.
    // Zero, or a number beyond the stack, fails and changes nothing.
    const int index = saved < 0 ? count + saved : saved - 1;
    if (index < 0 || index >= count)
        return false;
    m_State = m_Saved[static_cast<std::size_t>(index)];
    m_Saved.resize(static_cast<std::size_t>(index));
    // Renews both clip and mapping on the painter. The other attributes need no push, since they
    // are read when drawing.
    ApplyClip();
    return true;
}

// ---- painter set-up ----

QPen CDC::MakePen() const {
    const UINT style = m_State.penStyle & PS_STYLE_MASK;
    if (style == PS_NULL)
        return QPen(Qt::NoPen);
    // SetMix has no raster operation for R2_BLACK and R2_WHITE; they are drawn as plain copies
    // with the pen colour replaced here. Otherwise the DC pen takes its current colour and any
    // other pen its own.
    const COLORREF colour = m_State.rop2 == R2_BLACK   ? RGB(0, 0, 0)
                            : m_State.rop2 == R2_WHITE ? RGB(255, 255, 255)
                            : m_State.penIsDc          ? m_State.dcPen
                                                       : m_State.penColour;
    QPen pen(ToQColor(colour));
    const bool geometric = (m_State.penStyle & PS_TYPE_MASK) == PS_GEOMETRIC;
    if (m_State.penWidth <= 1 && !geometric) {
        pen.setWidth(0); // cosmetic: one device pixel whatever the mapping
        // Wider caps would lengthen every dash and eat into the gaps. The line code switches solid
        // pens to square caps where it needs the end pixel.
        pen.setCapStyle(Qt::FlatCap);
        const QList<qreal> dashes = DashesOf(style);
        if (!dashes.isEmpty())
            pen.setDashPattern(dashes);
        return pen;
    }
    // This width is in logical units and grows with the mapping. A geometric pen of width 0 is
    // raised to 1, as Qt would take 0 for a cosmetic pen.
    pen.setWidth(std::max(m_State.penWidth, 1));
    switch (m_State.penStyle & PS_ENDCAP_MASK) {
    case PS_ENDCAP_SQUARE:
        pen.setCapStyle(Qt::SquareCap);
        break;
    case PS_ENDCAP_FLAT:
        pen.setCapStyle(Qt::FlatCap);
        break;
    default:
        pen.setCapStyle(Qt::RoundCap);
        break;
    }
    switch (m_State.penStyle & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL:
        pen.setJoinStyle(Qt::BevelJoin);
        break;
    case PS_JOIN_MITER:
        pen.setJoinStyle(Qt::MiterJoin);
        break;
    default:
        pen.setJoinStyle(Qt::RoundJoin);
        break;
    }
    // Only geometric pens are dashed here; a plain pen wider than 1 is drawn solid. Qt multiplies
    // the pattern by the pen width, so PS_DASH becomes {6, 2} and a pen of width 4 draws 24 units
    // on and 8 off.
    if (geometric) {
        const QList<qreal> dashes = DashesOf(style);
        if (!dashes.isEmpty()) {
            QList<qreal> scaled;
            for (qreal d : dashes)
                scaled << d / 3.0; // geometric dashes are proportional to the width
            pen.setDashPattern(scaled);
        }
    }
    return pen;
}

QBrush CDC::MakeBrush() const {
    // The DC brush has no fixed colour of its own; the one in force at the moment of drawing is
    // used.
    if (m_State.brushIsDc)
        return QBrush(ToQColor(m_State.dcBrush));
    switch (m_State.brushStyle) {
    case BS_NULL:
        return QBrush(Qt::NoBrush);
    case BS_HATCHED:
        return QBrush(ToQColor(m_State.brushColour), HatchStyle(m_State.brushHatch));
    case BS_PATTERN:
        return QBrush(m_State.brushPattern);
    default:
        return QBrush(ToQColor(m_State.brushColour));
    }
}

// Brings the painter in line with m_State before a shape is drawn. False means that nothing is to
// be drawn, either for lack of a painter or because of R2_NOP; callers then return whether the
// painter is active, so R2_NOP counts as success. After true the caller must call ResetMix.
bool CDC::SetMix() {
    if (!m_pPainter->isActive())
        return false;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (m_State.rop2) {
    case R2_NOP:
        return false;
    case R2_XORPEN:
        mode = QPainter::RasterOp_SourceXorDestination;
        break;
    case R2_NOTXORPEN:
        mode = QPainter::RasterOp_NotSourceXorDestination;
        break;
    case R2_NOT:
        mode = QPainter::RasterOp_NotDestination;
        break;
    case R2_MASKPEN:
        mode = QPainter::RasterOp_SourceAndDestination;
        break;
    case R2_MERGEPEN:
        mode = QPainter::RasterOp_SourceOrDestination;
        break;
    case R2_NOTCOPYPEN:
        mode = QPainter::RasterOp_NotSource;
        break;
    default:
        break;
    }
    // Raster operations exist for image devices only; a printer draws with plain copy.
    if (!m_pImage)
        mode = QPainter::CompositionMode_SourceOver;
    m_pPainter->setCompositionMode(mode);
    m_pPainter->setPen(MakePen());
    m_pPainter->setBrush(MakeBrush());
    // In opaque mode the gaps of dashed lines and hatched brushes are filled with the background
    // colour; in transparent mode what lies beneath shows through.
    m_pPainter->setBackgroundMode(m_State.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    m_pPainter->setBackground(QBrush(ToQColor(m_State.bk)));
    m_pPainter->setBrushOrigin(m_State.brushOrg.x, m_State.brushOrg.y);
    return true;
}

// Undoes the settings that would affect later painting that does not go through SetMix, such as
// FillRgn, which relies on plain source-over. Pen and brush may stay, because SetMix sets them
// afresh.
void CDC::ResetMix() {
    m_pPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_pPainter->setBackgroundMode(Qt::TransparentMode);
}

// ---- lines and shapes ----

CPoint CDC::MoveTo(int x, int y) {
    return std::exchange(m_State.pos, CPoint(x, y));
}

void CDC::DrawLineSegment(const CPoint& from, const CPoint& to) {
    QPen pen = m_pPainter->pen();
    if (pen.style() == Qt::NoPen || from == to)
        return;
    // Wide lines go to the painter in logical units and at full length; the pixel rule below is
    // for thin ones only.
    if (!(pen.isCosmetic() && pen.widthF() <= 1.0)) {
        m_pPainter->drawLine(QPoint(from.x, from.y), QPoint(to.x, to.y));
        return;
    }
    // A thin line covers its first pixel and leaves out its last one, so that lines joined end to end draw each
    // pixel once (which matters for inverting mix modes): it is drawn with both ends up to one step short of the
    // end point along its major axis, in device pixels.
    const QTransform t = m_pPainter->worldTransform();
    const QPointF da = t.map(QPointF(from.x, from.y)), db = t.map(QPointF(to.x, to.y));
    const QPoint a(static_cast<int>(std::lround(da.x())), static_cast<int>(std::lround(da.y())));
    const QPoint b(static_cast<int>(std::lround(db.x())), static_cast<int>(std::lround(db.y())));
    const int dx = b.x() - a.x(), dy = b.y() - a.y();
    // The longer axis decides the step. From (0, 0) to (10, 4) the step is (1, 0) and the line
    // ends at (9, 4); to (10, 5) the half rounds up, the step is (1, 1) and it ends at (9, 4) as
    // well.
    const int major = std::max(std::abs(dx), std::abs(dy));
    // Two different logical points can fall on the same pixel when the mapping shrinks; such a
    // segment has no pixel left to draw.
    if (major == 0)
        return;
    const QPoint end(b.x() - static_cast<int>(std::lround(static_cast<double>(dx) / major)),
                     b.y() - static_cast<int>(std::lround(static_cast<double>(dy) / major)));
    m_pPainter->save();
    m_pPainter->setWorldTransform(QTransform());
    // The end has already been pulled back, so its pixel must be covered, which the square cap
    // sees to. Dashed pens keep the flat cap so that their gaps stay open.
    if (pen.style() == Qt::SolidLine) {
        pen.setCapStyle(Qt::SquareCap);
        m_pPainter->setPen(pen);
    }
    // A segment one pixel long has shrunk to its first pixel and is drawn as a point.
    if (end == a)
        m_pPainter->drawPoint(a);
    else
        m_pPainter->drawLine(a, end);
    m_pPainter->restore();
}

bool CDC::LineTo(int x, int y) {
    const CPoint from = m_State.pos;
    // The current position moves even when nothing is drawn, so a following LineTo starts at the
    // right place under R2_NOP or without a device.
    m_State.pos = CPoint(x, y);
    if (!SetMix())
        return m_pPainter->isActive();
    DrawLineSegment(from, CPoint(x, y));
    ResetMix();
    return true;
}

// Needs two points for a segment. The current position is neither used nor moved.
bool CDC::Polyline(const POINT* points, int count) {
    if (!points || count < 2)
        return false;
    const DWORD counts[1] = {static_cast<DWORD>(count)};
    return PolyPolyline(points, counts, 1);
}

// The points of all polylines lie one after another, and counts tells how many belong to each. The
// quick path draws either everything or nothing, so the loop can take over completely when it
// declines. A polyline with fewer than two points draws nothing, but its points are still stepped
// over.
bool CDC::PolyPolyline(const POINT* points, const DWORD* counts, int polylines) {
    if (!points || !counts || polylines < 1)
        return false;
    if (!SetMix())
        return m_pPainter->isActive();
    if (!DrawThinPolylines(points, counts, polylines)) {
        // Segment by segment: each leaves out its last pixel, so every joint is drawn once (by the next segment)
        // and the polyline's own last point is left out, as inverting mix modes need.
        for (int line = 0; line < polylines; ++line) {
            for (DWORD i = 1; i < counts[line]; ++i)
                DrawLineSegment(points[i - 1], points[i]);
            points += counts[line];
        }
    }
    ResetMix();
    return true;
}

bool CDC::DrawThinPolylines(const POINT* points, const DWORD* counts, int polylines) {
    QPen pen = m_pPainter->pen();
    // With one solid colour copied plainly it makes no difference in which order pixels are set,
    // or whether one is set twice. That is what permits sorting the segments into spans, dots and
    // lines below; other mix modes and pens go segment by segment.
    if (pen.style() != Qt::SolidLine || !pen.isCosmetic() || pen.widthF() > 1.0 || m_State.rop2 != R2_COPYPEN)
        return false;
    // The same segments as one by one (each up to one step short of its end), handed to the painter in one call:
    // a trace has thousands of them.
    const QTransform t = m_pPainter->worldTransform();
    // Most contexts map a logical unit to a pixel, at most shifted by whole pixels: then nothing needs rounding.
    const bool wholePixels = t.type() <= QTransform::TxTranslate && t.dx() == std::trunc(t.dx()) &&
                             t.dy() == std::trunc(t.dy()) && std::abs(t.dx()) < 1.0e9 && std::abs(t.dy()) < 1.0e9;
    // The limit on the offsets above keeps these conversions within the range of int.
    const int shiftX = wholePixels ? static_cast<int>(t.dx()) : 0;
    const int shiftY = wholePixels ? static_cast<int>(t.dy()) : 0;
    auto device = [&](const POINT& p) {
        if (wholePixels)
            return QPoint(p.x + shiftX, p.y + shiftY);
        const QPointF d = t.map(QPointF(p.x, p.y));
        return QPoint(static_cast<int>(std::lround(d.x())), static_cast<int>(std::lround(d.y())));
    };
    // One step back along the major axis: the minor axis steps back too when the segment climbs at least half a
    // pixel per step (the rounding of dx / major, halves away from zero).
    auto back = [](int d, int major) {
        // Compares doubled values in 64 bits, so no division is needed and the doubling cannot
        // overflow. With major 10, d = -5 gives -1 and d = 4 gives 0; along the major axis the
        // result is a full step.
        return 2 * static_cast<long long>(std::abs(d)) >= major ? (d > 0 ? 1 : -1) : 0;
    };
    QVector<QLine> lines;
    QVector<QPoint> dots;
    QVector<QRect> spans; // upright and level segments: filled, which is the same pixels and much faster
    for (int index = 0; index < polylines; ++index) {
        for (DWORD i = 1; i < counts[index]; ++i) {
            const QPoint a = device(points[i - 1]), b = device(points[i]);
            const int dx = b.x() - a.x(), dy = b.y() - a.y();
            const int major = std::max(std::abs(dx), std::abs(dy));
            if (major == 0)
                continue;
            const QPoint end(b.x() - back(dx, major), b.y() - back(dy, major));
            // A level segment from (0, 0) to (5, 0) ends at (4, 0) and becomes a span over columns
            // 0 to 4, as a QRect made of two corners includes both. Segments that turn level or
            // upright only through the step back count as spans too, for instance (0, 0) to (2,
            // 1), which ends at (1, 0).
            if (end == a)
                dots << a;
            else if (a.x() == end.x() || a.y() == end.y())
                spans << QRect(QPoint(std::min(a.x(), end.x()), std::min(a.y(), end.y())),
                               QPoint(std::max(a.x(), end.x()), std::max(a.y(), end.y())));
            else
                lines << QLine(a, end);
        }
        points += counts[index];
    }
    m_pPainter->save();
    m_pPainter->setWorldTransform(QTransform());
    pen.setCapStyle(Qt::SquareCap);
    m_pPainter->setPen(pen);
    // Called after the transform is cleared, because WritePixels reads the painter's clip and
    // needs it in device pixels. If direct writing is not possible, the painter draws the same
    // spans and dots.
    if (!WritePixels(spans, dots, pen.color())) {
        for (const QRect& span : spans)
            m_pPainter->fillRect(span, pen.color());
        if (!dots.isEmpty())
            m_pPainter->drawPoints(dots.data(), static_cast<int>(dots.size()));
    }
    if (!lines.isEmpty())
        m_pPainter->drawLines(lines);
    m_pPainter->restore();
    return true;
}

namespace {

// Whether an opaque colour written straight into the image gives the pixels the painter would set: source-over at
// full opacity onto a 32-bit image no one else shares (writing it must not make a copy the painter does not draw on).
bool TakesOpaqueCopy(const QImage* image, const QPainter& painter) {
    if (!image || painter.opacity() < 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        !image->isDetached())
        return false;
    // In these three formats an opaque pixel has the same 32-bit value, so one prepared value fits
    // them all.
    const QImage::Format format = image->format();
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

// Hands out a writer that puts one colour straight into the image, or nothing if the painter might
// give other pixels, in which case the caller has to draw the ordinary way. The writer holds a raw
// pointer to the pixels and a snapshot of shift and clip, so it must not be used after the image,
// mapping or clip has changed.
std::optional<CDC::CLevelWriter> CDC::LevelWriter(COLORREF colour) {
    if (!m_pPainter->isActive() || m_State.rop2 != R2_COPYPEN || !TakesOpaqueCopy(m_pImage, *m_pPainter))
        return std::nullopt;
    const QTransform t = m_pPainter->worldTransform();
    // Only a shift by whole pixels can be expressed by the two integer offsets; scaling or
    // flipping rules the writer out.
    if (t.type() > QTransform::TxTranslate || t.dx() != std::trunc(t.dx()) || t.dy() != std::trunc(t.dy()) ||
        std::abs(t.dx()) >= 1.0e9 || std::abs(t.dy()) >= 1.0e9)
        return std::nullopt;
    CLevelWriter writer;
    writer.m_Bits = m_pImage->bits();
    writer.m_Stride = m_pImage->bytesPerLine();
    writer.m_ShiftX = static_cast<int>(t.dx());
    writer.m_ShiftY = static_cast<int>(t.dy());
    writer.m_Value = ToQColor(colour).rgb() | 0xFF000000u;
    // The clip in device pixels, read as WritePixels reads it.
    m_pPainter->save();
    // Under the identity transform the painter reports its clip in device pixels; the restore
    // below brings the mapping back.
    m_pPainter->setWorldTransform(QTransform());
    const QRegion clip =
        (m_pPainter->hasClipping() ? m_pPainter->clipRegion() : QRegion(m_pImage->rect())) & QRegion(m_pImage->rect());
    m_pPainter->restore();
    writer.m_Clip.assign(clip.begin(), clip.end());
    return writer;
}

// Expects device coordinates and a painter whose transform is the identity. Returns false without
// having written anything, so the caller can paint instead; an empty request counts as done.
bool CDC::WritePixels(const QVector<QRect>& spans, const QVector<QPoint>& dots, const QColor& colour) {
    // Only where the painter would set exactly these pixels to exactly this value.
    if (colour.alpha() != 255 || !TakesOpaqueCopy(m_pImage, *m_pPainter))
        return false;
    if (spans.isEmpty() && dots.isEmpty())
        return true;
    // Intersecting with the image bounds keeps every write below inside the pixel buffer, whatever
    // the clip or the spans contain.
    const QRegion clip =
        (m_pPainter->hasClipping() ? m_pPainter->clipRegion() : QRegion(m_pImage->rect())) & QRegion(m_pImage->rect());
    const QRgb value = colour.rgb() | 0xFF000000u;
    uchar* bits = m_pImage->bits();
    const qsizetype stride = m_pImage->bytesPerLine();
    // Rows are found by the stride in bytes, which can be larger than the width times the pixel
    // size.
    auto row = [&](int y) { return reinterpret_cast<QRgb*>(bits + y * stride); };
    for (const QRect& area : clip) {
        for (const QRect& span : spans) {
            // If span and clip part do not meet, the intersection is an empty QRect whose bottom
            // lies above its top, and the loop does not run.
            const QRect visible = span & area;
            for (int y = visible.top(); y <= visible.bottom(); ++y)
                std::fill_n(row(y) + visible.left(), visible.width(), value);
        }
        for (const QPoint& dot : dots)
            if (area.contains(dot))
                row(dot.y())[dot.x()] = value;
    }
    return true;
}

bool CDC::Polygon(const POINT* points, int count) {
    if (!points || count < 2)
        return false;
    if (!SetMix())
        return m_pPainter->isActive();
    QPolygon poly;
    for (int i = 0; i < count; ++i)
        poly << QPoint(points[i].x, points[i].y);
    // The fill mode matters where the outline crosses itself: the middle of a five-pointed star is
    // filled with WINDING and left open otherwise.
    m_pPainter->drawPolygon(poly, m_State.polyFill == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    ResetMix();
    return true;
}

bool CDC::Rectangle(int l, int t, int r, int b) {
    if (!SetMix())
        return m_pPainter->isActive();
    CRect rc(l, t, r, b);
    rc.NormalizeRect();
    // Right and bottom are exclusive, while Qt's outline reaches one past the size it is given,
    // hence the minus 1 below: (0, 0, 10, 10) is passed as 9 by 9 and covers pixels 0 to 9 in
    // MM_TEXT. Anything less than 2 units wide or high draws nothing.
    if (rc.Width() >= 2 && rc.Height() >= 2) {
        // The pen is centred on the outline, so shrinking by half its width keeps the frame inside
        // the rectangle: 2 units on each side for a pen of width 4.
        if ((m_State.penStyle & PS_STYLE_MASK) == PS_INSIDEFRAME && m_State.penWidth > 1)
            rc.DeflateRect(m_State.penWidth / 2, m_State.penWidth / 2);
        m_pPainter->drawRect(QRect(rc.left, rc.top, rc.Width() - 1, rc.Height() - 1));
    }
    ResetMix();
    return true;
}

bool CDC::RoundRect(int l, int t, int r, int b, int ellipseWidth, int ellipseHeight) {
    if (!SetMix())
        return m_pPainter->isActive();
    CRect rc(l, t, r, b);
    rc.NormalizeRect();
    // The caller gives the full width and height of the corner ellipse and Qt wants radii, so both
    // are halved.
    m_pPainter->drawRoundedRect(QRectF(rc.left, rc.top, rc.Width() - 1, rc.Height() - 1), ellipseWidth / 2.0,
                                ellipseHeight / 2.0);
    ResetMix();
    return true;
}

bool CDC::Ellipse(int l, int t, int r, int b) {
    if (!SetMix())
        return m_pPainter->isActive();
    CRect rc(l, t, r, b);
    rc.NormalizeRect();
    m_pPainter->drawEllipse(QRect(rc.left, rc.top, rc.Width() - 1, rc.Height() - 1));
    ResetMix();
    return true;
}

// Converts the two edges instead of the size, so neighbouring rectangles still meet after
// rounding: at 0.378 pixels a unit, 0 to 10 and 10 to 20 become 0 to 4 and 4 to 8. Normalising
// also turns negative widths and flipped axes into a proper rectangle, which Draw3dRect makes use
// of.
QRect CDC::ToDevice(int x, int y, int width, int height) const {
    CRect rc(x, y, x + width, y + height);
    LPtoDP(static_cast<RECT*>(rc));
    rc.NormalizeRect();
    return ToQRect(rc);
}

// Fills device pixels, so brush patterns are not scaled by the mapping. On a device that is not an
// image, raster operations are dropped and nothing is painted.
void CDC::FillDevice(const QRect& dest, const QBrush& brush, QPainter::CompositionMode mode) {
    if (!m_pPainter->isActive())
        return;
    if (!m_pImage && mode != QPainter::CompositionMode_SourceOver && mode != QPainter::CompositionMode_Source)
        return;
    m_pPainter->save();
    m_pPainter->setWorldTransform(QTransform());
    m_pPainter->setCompositionMode(mode);
    m_pPainter->setBackgroundMode(m_State.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    m_pPainter->setBackground(QBrush(ToQColor(m_State.bk)));
    m_pPainter->fillRect(dest, brush);
    m_pPainter->restore();
}

void CDC::FillRect(const RECT* rect, CBrush* brush) {
    if (!rect || !brush || !brush->GetSafeHandle())
        return;
    // The brush is selected only so that MakeBrush can translate it. Putting the whole state back
    // leaves the caller's own brush selected.
    State saved = m_State;
    SelectObject(brush);
    const QBrush qbrush = MakeBrush();
    m_State = saved;
    const CRect rc(*rect);
    FillDevice(ToDevice(rc.left, rc.top, rc.Width(), rc.Height()), qbrush, QPainter::CompositionMode_SourceOver);
}

void CDC::FillSolidRect(const RECT* rect, COLORREF colour) {
    if (!rect)
        return;
    const CRect rc(*rect);
    FillSolidRect(rc.left, rc.top, rc.Width(), rc.Height(), colour);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour) {
    // The fill colour stays behind as the background colour, as in MFC. Methods here that fill as
    // a means to something else save and restore it around their calls.
    m_State.bk = colour;
    FillDevice(ToDevice(x, y, cx, cy), QBrush(ToQColor(colour)), QPainter::CompositionMode_SourceOver);
}

void CDC::FrameRect(const RECT* rect, CBrush* brush) {
    if (!rect)
        return;
    const CRect rc(*rect);
    if (rc.IsRectEmpty())
        return;
    // Four strips, each one logical unit thick and lying inside the rectangle. The corners are
    // filled twice, which shows no difference with a plain fill.
    const CRect sides[] = {{rc.left, rc.top, rc.right, rc.top + 1},
                           {rc.left, rc.bottom - 1, rc.right, rc.bottom},
                           {rc.left, rc.top, rc.left + 1, rc.bottom},
                           {rc.right - 1, rc.top, rc.right, rc.bottom}};
    for (const CRect& side : sides)
        FillRect(&side, brush);
}

void CDC::InvertRect(const RECT* rect) {
    if (!rect)
        return;
    const CRect rc(*rect);
    // The inverting operation looks only at the destination; the white brush merely says which
    // pixels are covered. Calling this twice restores the picture.
    FillDevice(ToDevice(rc.left, rc.top, rc.Width(), rc.Height()), QBrush(Qt::white),
               QPainter::RasterOp_NotDestination);
}

void CDC::DrawFocusRect(const RECT* rect) {
    if (!rect || !m_pPainter->isActive() || !m_pImage)
        return;
    CRect rc(*rect);
    LPtoDP(static_cast<RECT*>(rc));
    rc.NormalizeRect();
    if (rc.IsRectEmpty())
        return;
    // Every other pixel of the outline is inverted, so drawing it twice removes it.
    m_pPainter->save();
    m_pPainter->setWorldTransform(QTransform());
    m_pPainter->setCompositionMode(QPainter::RasterOp_NotDestination);
    m_pPainter->setPen(QPen(Qt::white, 0));
    QPolygon dots;
    for (int x = rc.left; x < rc.right; x += 2) {
        dots << QPoint(x, rc.top);
        // If the outline is a single row, the bottom row is the top row again, and inverting its
        // dots a second time would wipe them out.
        if (rc.bottom - 1 != rc.top)
            dots << QPoint(x, rc.bottom - 1);
    }
    // The corner rows are already done, so the sides start two pixels down and stop before the
    // bottom row. A 5 by 5 rectangle gets columns 0, 2 and 4 at top and bottom and row 2 at each
    // side.
    for (int y = rc.top + 2; y < rc.bottom - 1; y += 2) {
        dots << QPoint(rc.left, y);
        if (rc.right - 1 != rc.left)
            dots << QPoint(rc.right - 1, y);
    }
    m_pPainter->drawPoints(dots);
    m_pPainter->restore();
}

void CDC::Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight) {
    const CRect rc(*rect);
    Draw3dRect(rc.left, rc.top, rc.Width(), rc.Height(), topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
    const COLORREF bk = m_State.bk;
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    // A width of -1 from the right edge covers the last column inside the rectangle, and the same
    // goes for the height below. The first two strips stop one unit short, which leaves the top
    // right and bottom left corners to this colour.
    FillSolidRect(x + cx, y, -1, cy, bottomRight);
    FillSolidRect(x, y + cy, cx, -1, bottomRight);
    m_State.bk = bk;
}

bool CDC::DrawEdge(RECT* rect, UINT edge, UINT flags) {
    if (!rect)
        return false;
    CRect rc(*rect);
    const COLORREF bk = m_State.bk;
    // Draws one ring along the sides named in flags and then shrinks rc by those sides, so the
    // next ring and the middle fall inside it. Bottom and right come last and therefore own the
    // corners they share with top and left.
    auto side = [&](COLORREF tl, COLORREF br) {
        if (flags & BF_TOP)
            FillSolidRect(rc.left, rc.top, rc.Width(), 1, tl);
        if (flags & BF_LEFT)
            FillSolidRect(rc.left, rc.top, 1, rc.Height(), tl);
        if (flags & BF_BOTTOM)
            FillSolidRect(rc.left, rc.bottom - 1, rc.Width(), 1, br);
        if (flags & BF_RIGHT)
            FillSolidRect(rc.right - 1, rc.top, 1, rc.Height(), br);
        rc.DeflateRect((flags & BF_LEFT) ? 1 : 0, (flags & BF_TOP) ? 1 : 0, (flags & BF_RIGHT) ? 1 : 0,
                       (flags & BF_BOTTOM) ? 1 : 0);
    };
    // The outer ring has to come before the inner one because each call moves rc inwards. With
    // both rings on all four sides, rc ends up 2 units smaller on every side.
    if (edge & BDR_RAISEDOUTER)
        side(GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    else if (edge & BDR_SUNKENOUTER)
        side(GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT));
    if (edge & BDR_RAISEDINNER)
        side(GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW));
    else if (edge & BDR_SUNKENINNER)
        side(GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    if (flags & BF_MIDDLE)
        FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
    m_State.bk = bk;
    // Gives the caller what is left inside the edge, so that contents can be placed there.
    if (flags & BF_ADJUST)
        *rect = rc;
    return true;
}

bool CDC::DrawFrameControl(RECT* rect, UINT type, UINT state) {
    // Only push buttons and scroll arrows are drawn; for other types the caller gets false and an
    // untouched picture.
    if (!rect || (type != DFC_BUTTON && type != DFC_SCROLL))
        return false;
    CRect rc(*rect);
    const COLORREF bk = m_State.bk;
    FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
    // BF_ADJUST makes rc the area inside the edge, where the checker and the arrow go. A flat
    // control has no edge and uses the whole rectangle.
    if (!(state & DFCS_FLAT))
        DrawEdge(&rc, (state & (DFCS_PUSHED | DFCS_CHECKED)) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
    if (type == DFC_BUTTON && (state & DFCS_CHECKED) && !(state & DFCS_PUSHED)) {
        // A checked (latched) push button: its face is a checker of the face and highlight colours.
        const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
        // Each row starts one unit further right than the one before, then back again, which makes
        // the checker. The pixels in between keep the face colour filled above.
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left + ((y - rc.top) % 2); x < rc.right; x += 2)
                SetPixel(x, y, light);
    }
    if (type == DFC_SCROLL && m_pPainter->isActive()) {
        // A filled arrow in the middle, a third of the smaller side in size.
        const int size = std::max(2, std::min(rc.Width(), rc.Height()) / 3);
        // With a 12 by 12 interior the size is 4, and the up arrow is 8 units wide and 4 high
        // around this point.
        const CPoint c = rc.CenterPoint();
        QPolygon arrow;
        // The direction sits in the lowest two bits; the remaining value, DFCS_SCROLLRIGHT, is the
        // default branch.
        switch (state & 0x3) {
        case DFCS_SCROLLUP:
            arrow << QPoint(c.x - size, c.y + size / 2) << QPoint(c.x + size, c.y + size / 2)
                  << QPoint(c.x, c.y - size / 2);
            break;
        case DFCS_SCROLLDOWN:
            arrow << QPoint(c.x - size, c.y - size / 2) << QPoint(c.x + size, c.y - size / 2)
                  << QPoint(c.x, c.y + size / 2);
            break;
        case DFCS_SCROLLLEFT:
            arrow << QPoint(c.x + size / 2, c.y - size) << QPoint(c.x + size / 2, c.y + size)
                  << QPoint(c.x - size / 2, c.y);
            break;
        default:
            arrow << QPoint(c.x - size / 2, c.y - size) << QPoint(c.x - size / 2, c.y + size)
                  << QPoint(c.x + size / 2, c.y);
            break;
        }
        const QColor colour = ToQColor(GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
        m_pPainter->save();
        m_pPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_pPainter->setPen(QPen(colour, 0));
        m_pPainter->setBrush(colour);
        m_pPainter->drawPolygon(arrow);
        m_pPainter->restore();
    }
    m_State.bk = bk;
    return true;
}

bool CDC::FillRgn(CRgn* region, CBrush* brush) {
    if (!region || !region->GetSafeHandle() || !brush || !brush->GetSafeHandle() || !m_pPainter->isActive())
        return false;
    // Same borrowing of MakeBrush as in FillRect: the selection is changed for one call and then
    // restored.
    State saved = m_State;
    SelectObject(brush);
    const QBrush qbrush = MakeBrush();
    m_State = saved;
    // Painted regions are in logical units (clip regions are in device pixels), as on Windows.
    const QRegion device = Mapping().map(region->Region());
    m_pPainter->save();
    m_pPainter->setWorldTransform(QTransform());
    for (const QRect& r : device)
        m_pPainter->fillRect(r, qbrush);
    m_pPainter->restore();
    return true;
}

// Passes on the selected brush object itself, so it must still exist. If it is the DC brush,
// FillRgn picks up its current colour.
bool CDC::PaintRgn(CRgn* region) {
    return FillRgn(region, m_State.pBrush);
}

bool CDC::FrameRgn(CRgn* region, CBrush* brush, int width, int height) {
    if (!region || !region->GetSafeHandle() || width <= 0 || height <= 0)
        return false;
    // The frame is the region minus the region shrunk by the frame size: the region shifted each way intersected.
    const QRegion& r = region->Region();
    // For a region covering columns 0 to 10 and a width of 2, the shifted copies cover 2 to 12 and
    // -2 to 8; they share 2 to 8, and the frame is 0 to 2 and 8 to 10.
    const QRegion inner =
        r.translated(width, 0) & r.translated(-width, 0) & r.translated(0, height) & r.translated(0, -height);
    CRgn frame;
    frame.SetRegion(r - inner);
    return FillRgn(&frame, brush);
}

bool CDC::InvertRgn(CRgn* region) {
    if (!region || !region->GetSafeHandle())
        return false;
    // The rectangles of a QRegion do not overlap, so no pixel is inverted twice.
    for (const QRect& r : Mapping().map(region->Region()))
        FillDevice(r, QBrush(Qt::white), QPainter::RasterOp_NotDestination);
    return true;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF colour) {
    POINT p{x, y};
    LPtoDP(&p);
    // The clip lies within the device bounds, so a point that passes is also a valid pixel of the
    // image. The value is written past the painter, which means the mix mode has no influence.
    if (!m_pImage || !EffectiveClip().contains(QPoint(p.x, p.y)))
        return CLR_INVALID;
    m_pImage->setPixel(p.x, p.y, ToQColor(colour).rgb());
    return colour;
}

COLORREF CDC::GetPixel(int x, int y) const {
    POINT p{x, y};
    LPtoDP(&p);
    // Reading is limited by the image bounds and not by the clip, so pixels that cannot be drawn
    // on can still be read.
    if (!m_pImage || !m_pImage->rect().contains(p.x, p.y))
        return CLR_INVALID;
    const QRgb c = m_pImage->pixel(p.x, p.y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

// ---- text ----

QFont CDC::CurrentQFont() const {
    // Goes through a temporary CFont so that the translation from the font description to Qt stays
    // in one place.
    CFont font;
    font.CreateFontIndirect(&m_State.font);
    return font.ToQFont();
}

// Pixels per logical unit without the sign, since lengths of text stay positive when an axis is
// flipped.
double CDC::ScaleX() const {
    return std::abs(static_cast<double>(m_State.vpExt.cx) / m_State.winExt.cx);
}
double CDC::ScaleY() const {
    return std::abs(static_cast<double>(m_State.vpExt.cy) / m_State.winExt.cy);
}

// Text is laid out in device pixels with the font scaled by the mapping, so that it stays upright in mapping
// modes whose y axis points up, and sizes come back in logical units.
QFont CDC::DeviceFont() const {
    QFont font = CurrentQFont();
    // A font without a pixel size is left as it is. With a scale of 0.378 a 100 unit font becomes
    // 38 pixels; the lower limit of 1 is there because Qt rejects a pixel size of 0.
    if (font.pixelSize() > 0 && ScaleY() != 1.0)
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * ScaleY()))));
    return font;
}

// Measures with the same scaled font that TextOut uses and converts back afterwards. The height is
// that of one line, whatever the text contains.
CSize CDC::GetTextExtent(const std::string& text) const {
    const QFontMetrics fm(DeviceFont());
    return CSize(static_cast<int>(std::lround(fm.horizontalAdvance(Expand(text)) / ScaleX())),
                 static_cast<int>(std::lround(fm.height() / ScaleY())));
}

bool CDC::GetTextMetrics(TEXTMETRIC* tm) const {
    if (!tm)
        return false;
    const QFont font = DeviceFont();
    const QFontMetrics fm(font);
    auto logicalY = [this](int v) { return static_cast<LONG>(std::lround(v / ScaleY())); };
    auto logicalX = [this](int v) { return static_cast<LONG>(std::lround(v / ScaleX())); };
    tm->tmAscent = logicalY(fm.ascent());
    tm->tmDescent = logicalY(fm.descent());
    tm->tmHeight = logicalY(fm.height());
    tm->tmExternalLeading = logicalY(std::max(0, fm.leading()));
    // The part of the line height that exceeds the font's nominal size, not allowed to go below
    // zero.
    tm->tmInternalLeading = logicalY(std::max(0, fm.height() - font.pixelSize()));
    tm->tmAveCharWidth = logicalX(fm.averageCharWidth());
    tm->tmMaxCharWidth = logicalX(fm.maxWidth());
    // A weight of 0 means that the font did not ask for one; it is reported as normal weight.
    tm->tmWeight = m_State.font.lfWeight == 0 ? FW_NORMAL : m_State.font.lfWeight;
    return true;
}

bool CDC::TextOut(int x, int y, const std::string& text) {
    if (!m_pPainter->isActive())
        return false;
    const QFont font = DeviceFont();
    const QFontMetrics fm(font);
    const QString s = Expand(text);
    const int width = fm.horizontalAdvance(s);
    // With TA_UPDATECP the text starts at the current position and the coordinates passed in are
    // ignored.
    const bool updateCp = (m_State.textAlign & TA_UPDATECP) != 0;
    if (updateCp) {
        x = m_State.pos.x;
        y = m_State.pos.y;
    }
    POINT ref{x, y};
    LPtoDP(&ref);
    int left = ref.x;
    // TA_CENTER contains the bit of TA_RIGHT, so it serves as the mask for the horizontal choice
    // and the result has to be compared as a whole. Text 50 pixels wide at x = 100 starts at 50
    // when right-aligned and at 75 when centred.
    switch (m_State.textAlign & TA_CENTER) {
    case TA_RIGHT:
        left = ref.x - width;
        break;
    case TA_CENTER:
        left = ref.x - width / 2;
        break;
    default:
        break;
    }
    int top = ref.y;
    // TA_BASELINE is the mask for the vertical choice in the same way.
    switch (m_State.textAlign & TA_BASELINE) {
    case TA_BOTTOM:
        top = ref.y - fm.height();
        break;
    case TA_BASELINE:
        top = ref.y - fm.ascent();
        break;
    default:
        break;
    }
    m_pPainter->save();
    m_pPainter->setWorldTransform(QTransform());
    m_pPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_pPainter->setBackgroundMode(Qt::TransparentMode);
    if (m_State.font.lfEscapement != 0) {
        // The text turns about its reference point, counter-clockwise on the screen.
        m_pPainter->translate(ref.x, ref.y);
        // lfEscapement counts tenths of a degree counter-clockwise, and Qt turns clockwise for
        // positive angles when y points down. A value of 900 is a turn by -90 degrees, text
        // running upwards.
        m_pPainter->rotate(-m_State.font.lfEscapement / 10.0);
        m_pPainter->translate(-ref.x, -ref.y);
    }
    m_pPainter->setFont(font);
    // The background is filled by hand under the same rotation, so it turns with the text and
    // spans the full line height.
    if (m_State.bkMode == OPAQUE)
        m_pPainter->fillRect(QRect(left, top, width, fm.height()), ToQColor(m_State.bk));
    m_pPainter->setPen(ToQColor(m_State.text));
    m_pPainter->drawText(QPoint(left, top + fm.ascent()), s);
    m_pPainter->restore();
    const int logicalWidth = static_cast<int>(std::lround(width / ScaleX()));
    // The position moves by the drawn width, forwards for left-aligned and backwards for
    // right-aligned text, so that the next call continues there. Centred text leaves it in place.
    if (updateCp && (m_State.textAlign & TA_CENTER) == TA_LEFT)
        m_State.pos.x += logicalWidth;
    else if (updateCp && (m_State.textAlign & TA_CENTER) == TA_RIGHT)
        m_State.pos.x -= logicalWidth;
    return true;
}

int CDC::DrawText(const std::string& text, RECT* rect, UINT format) {
    if (!rect)
        return 0;
    const QFont font = DeviceFont();
    const QFontMetrics fm(font);
    CRect device(*rect);
    LPtoDP(static_cast<RECT*>(device));
    device.NormalizeRect();
    // Prefix marks and tabs are settled before anything is measured, so that wrapping and
    // alignment use the widths that are really drawn.
    QString s = Expand(text);
    if (!(format & DT_NOPREFIX))
        s = StripPrefix(s);
    if (format & DT_EXPANDTABS)
        s.replace(QLatin1Char('\t'), QString(8, QLatin1Char(' ')));

    // Lines: one for DT_SINGLELINE; otherwise split at line breaks and, with DT_WORDBREAK, wrapped to the width.
    QStringList lines;
    if (format & DT_SINGLELINE) {
        lines << QString(s).replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), ' ');
    } else {
        const QStringList paragraphs = QString(s).replace(QLatin1String("\r\n"), QLatin1String("\n")).split('\n');
        for (const QString& para : paragraphs) {
            // A paragraph that fits, or one that may not be wrapped, is taken whole, with its
            // spaces untouched.
            if (!(format & DT_WORDBREAK) || fm.horizontalAdvance(para) <= device.Width()) {
                lines << para;
                continue;
            }
            QString line;
            for (const QString& word : para.split(' ')) {
                const QString candidate = line.isEmpty() ? word : line + ' ' + word;
                // Words are added while they fit. The test for an empty line lets a word wider
                // than the rectangle stand on a line of its own; it is not split.
                if (!line.isEmpty() && fm.horizontalAdvance(candidate) > device.Width()) {
                    lines << line;
                    line = word;
                } else {
                    line = candidate;
                }
            }
            lines << line;
        }
    }
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
        const Qt::TextElideMode mode = (format & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
        // Shortening happens after wrapping and to each line by itself; a rectangle of negative
        // width counts as 0.
        for (QString& line : lines)
            line = fm.elidedText(line, mode, std::max(0, device.Width()));
    }
    const int lineHeight = fm.height();
    const int height = lineHeight * static_cast<int>(lines.size());
    auto logicalY = [this](int v) { return static_cast<int>(std::lround(v / ScaleY())); };
    // The y axis points up when exactly one of the two extents is negative, as in MM_LOMETRIC. The
    // bottom of the text then has a smaller logical y than its top.
    const int ySign = (m_State.vpExt.cy < 0) != (m_State.winExt.cy < 0) ? -1 : 1;

    // Only measures and draws nothing. The returned height is positive, while the bottom edge is
    // placed on the side given by ySign.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, fm.horizontalAdvance(line));
        CRect rc(*rect);
        // Wrapped text keeps the width the caller asked for, unless a single word sticks out. In
        // the other cases the right edge moves to fit the widest line, inwards or outwards.
        if ((format & DT_SINGLELINE) || !(format & DT_WORDBREAK) || widest > device.Width())
            rc.right = rc.left + static_cast<int>(std::lround(widest / ScaleX()));
        rc.bottom = rc.top + ySign * logicalY(height);
        *rect = rc;
        return logicalY(height);
    }

    int top = device.top;
    // Vertical placement applies to single lines only. Text taller than the rectangle gets a
    // negative offset when centred and sticks out equally at top and bottom.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = device.top + (device.Height() - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = device.bottom - lineHeight;
    }
    if (m_pPainter->isActive()) {
        m_pPainter->save();
        m_pPainter->setWorldTransform(QTransform());
        m_pPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_pPainter->setBackgroundMode(Qt::TransparentMode);
        // Narrows an existing clip and does not replace it, otherwise text could escape the
        // context's own clip. The restore at the end brings the old clip back.
        if (!(format & DT_NOCLIP))
            m_pPainter->setClipRect(ToQRect(device), m_pPainter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        m_pPainter->setFont(font);
        int y = top;
        for (const QString& line : lines) {
            const int w = fm.horizontalAdvance(line);
            int x = device.left;
            if (format & DT_CENTER)
                x = device.left + (device.Width() - w) / 2;
            else if (format & DT_RIGHT)
                x = device.right - w;
            if (m_State.bkMode == OPAQUE)
                m_pPainter->fillRect(QRect(x, y, w, lineHeight), ToQColor(m_State.bk));
            m_pPainter->setPen(ToQColor(m_State.text));
            m_pPainter->drawText(QPoint(x, y + fm.ascent()), line);
            y += lineHeight;
        }
        m_pPainter->restore();
    }
    // Here the result is the distance from the top of the rectangle to the bottom of the text: a
    // 16 pixel line centred in 40 starts at 12 and gives 28 in MM_TEXT. Several lines start at the
    // top, so for them it is just their height.
    if (format & (DT_VCENTER | DT_BOTTOM))
        return logicalY(top - device.top + height);
    return logicalY(height);
}

// ---- block transfers ----

bool CDC::Blit(const QRect& dest, CDC* src, const QRect& srcRect, DWORD rop, bool smooth) {
    if (!m_pPainter->isActive())
        return false;
    // Translates the raster operation into a composition mode and decides whether a source is
    // needed at all. Both rectangles are already in device pixels, and an operation not listed
    // fails before anything is drawn.
    QPainter::CompositionMode mode = QPainter::CompositionMode_Source;
    bool needsSource = true;
    QBrush fill;
    switch (rop) {
    case SRCCOPY:
        break;
    case SRCINVERT:
        mode = QPainter::RasterOp_SourceXorDestination;
        break;
    case SRCAND:
        mode = QPainter::RasterOp_SourceAndDestination;
        break;
    case SRCPAINT:
        mode = QPainter::RasterOp_SourceOrDestination;
        break;
    case NOTSRCCOPY:
        mode = QPainter::RasterOp_NotSource;
        break;
    case DSTINVERT:
        needsSource = false;
        mode = QPainter::RasterOp_NotDestination;
        fill = QBrush(Qt::white);
        break;
    case BLACKNESS:
        needsSource = false;
        fill = QBrush(Qt::black);
        break;
    case WHITENESS:
        needsSource = false;
        fill = QBrush(Qt::white);
        break;
    case PATCOPY:
        needsSource = false;
        fill = MakeBrush();
        // Source-over leaves the pixels between hatch lines alone when the background mode is
        // transparent, and it also works on devices that are not images.
        mode = QPainter::CompositionMode_SourceOver;
        break;
    case PATINVERT:
        needsSource = false;
        fill = MakeBrush();
        mode = QPainter::RasterOp_SourceXorDestination;
        break;
    default:
        return false;
    }
    if (!needsSource) {
        FillDevice(dest, fill, mode);
        return true;
    }
    // The source must be backed by an image, since its pixels are copied. A printer as destination
    // accepts plain copies only.
    if (!src || !src->m_pImage || (!m_pImage && mode != QPainter::CompositionMode_Source))
        return false;
    // A copy of the source part, so that a transfer within one image reads what was there before.
    QImage piece = src->m_pImage->copy(srcRect);
    // Logical operations should see colour bits only, so the source is made opaque first.
    if (mode != QPainter::CompositionMode_Source && piece.hasAlphaChannel())
        piece = piece.convertToFormat(QImage::Format_RGB32);
    m_pPainter->save();
    m_pPainter->setWorldTransform(QTransform());
    m_pPainter->setCompositionMode(mode);
    m_pPainter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    m_pPainter->drawImage(dest, piece);
    m_pPainter->restore();
    return true;
}

bool CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop) {
    const QRect dest = ToDevice(x, y, width, height);
    QRect srcRect;
    // The source position goes through the source's own mapping, but the size is taken from the
    // destination, so the copy stays one to one even if the two mappings scale or round
    // differently.
    if (src)
        srcRect = QRect(src->ToDevice(xSrc, ySrc, width, height).topLeft(), dest.size());
    return Blit(dest, src, srcRect, rop, false);
}

bool CDC::StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                     DWORD rop) {
    const QRect dest = ToDevice(x, y, width, height);
    // Unlike in BitBlt, the source size is mapped by the source context, and the difference
    // between the two sizes is what stretches the picture. Smoothing is used only in HALFTONE
    // mode.
    const QRect srcRect = src ? src->ToDevice(xSrc, ySrc, srcWidth, srcHeight) : QRect();
    return Blit(dest, src, srcRect, rop, m_State.stretchMode == HALFTONE);
}

bool CDC::AlphaBlend(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                     BLENDFUNCTION blend) {
    if (!m_pPainter->isActive() || !src || !src->m_pImage || blend.BlendOp != AC_SRC_OVER)
        return false;
    const QRect dest = ToDevice(x, y, width, height);
    const QRect srcRect = src->ToDevice(xSrc, ySrc, srcWidth, srcHeight);
    QImage piece = src->m_pImage->copy(srcRect);
    // Without per-pixel alpha the source counts as opaque and only the constant opacity blends.
    piece = (blend.AlphaFormat & AC_SRC_ALPHA) ? piece.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                               : piece.convertToFormat(QImage::Format_RGB32);
    m_pPainter->save();
    m_pPainter->setWorldTransform(QTransform());
    m_pPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // A constant of 255 is full opacity and 128 about half. The restore below matters here, since
    // a leftover opacity would also rule out the direct pixel writing used for lines.
    m_pPainter->setOpacity(blend.SourceConstantAlpha / 255.0);
    // Smoothing is pointless at equal sizes, so it is switched on only when the picture is scaled.
    m_pPainter->setRenderHint(QPainter::SmoothPixmapTransform, dest.size() != srcRect.size());
    m_pPainter->drawImage(dest, piece);
    m_pPainter->restore();
    return true;
}

// There is no source here, so operations that need one fail in Blit, while PATCOPY, PATINVERT,
// DSTINVERT, BLACKNESS and WHITENESS work.
bool CDC::PatBlt(int x, int y, int width, int height, DWORD rop) {
    return Blit(ToDevice(x, y, width, height), nullptr, QRect(), rop, false);
}

// ---- image context ----

CImageDC::CImageDC(int width, int height, COLORREF background)
    : m_Image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32) {
    // The background is filled in before painting starts, because a new QImage has undefined
    // contents. Raising the size to at least 1 by 1 avoids a null image, on which BeginPainter
    // would start no painter.
    m_Image.fill(ToQColor(background));
    AttachImage(&m_Image);
}

} // namespace Velt::Platform
