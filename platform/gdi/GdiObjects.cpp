// Pens, brushes, fonts, bitmaps and regions: creation, queries and the stock objects.
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Pen.h"
#include "platform/gdi/Rgn.h"

#include <QFontMetrics>
#include <QPainterPath>
#include <QPolygon>
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace Velt::Platform {

// ---- pens ----

bool CPen::CreatePen(int style, int width, COLORREF colour) {
    m_Style = static_cast<UINT>(style);
    // A negative width is stored as 0, and 0 itself is kept, so readers of the width need not
    // handle negative values.
    m_iWidth = std::max(width, 0);
    m_Colour = colour;
    m_bCreated = true;
    return true;
}

// Of the brush only the colour is used, and a null brush gives black. The custom dash list is
// ignored; the style word is stored whole, with any cap, join and type bits.
bool CPen::CreatePen(int style, int width, const LOGBRUSH* brush, int /*styleCount*/, const DWORD* /*styles*/) {
    return CreatePen(style, width, brush ? brush->lbColor : 0);
}

// Returns the structure size on success. On 0 the caller's structure is untouched. The width
// travels in the x part of the point.
int CPen::GetLogPen(LOGPEN* pen) const {
    if (!m_bCreated || !pen)
        return 0;
    pen->lopnStyle = m_Style;
    pen->lopnWidth = POINT{m_iWidth, 0};
    pen->lopnColor = m_Colour;
    return static_cast<int>(sizeof(LOGPEN));
}

// The pens are built on the first call and live until the program ends. Callers share them and
// must neither free them nor call DeleteObject, which would empty the pen for everyone else.
CPen* CPen::FromStock(int stock) {
    static CPen white(PS_SOLID, 1, RGB(255, 255, 255));
    static CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    static CPen none(PS_NULL, 1, 0);
    static CPen dc(PS_SOLID, 1, 0); // drawn in the context's DC pen colour
    switch (stock) {
    case WHITE_PEN:
        return &white;
    case BLACK_PEN:
        return &black;
    case NULL_PEN:
        return &none;
    case DC_PEN:
        return &dc;
    default:
        return nullptr;
    }
}

// ---- brushes ----

bool CBrush::CreateSolidBrush(COLORREF colour) {
    m_Style = BS_SOLID;
    m_Colour = colour;
    // Releases the image left by an earlier CreatePatternBrush on the same object.
    m_Pattern = QImage();
    m_bCreated = true;
    return true;
}

bool CBrush::CreateHatchBrush(int hatch, COLORREF colour) {
    // Checked before anything is written, so a refused hatch such as 6 leaves the previous brush
    // intact and still created.
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return false;
    m_Style = BS_HATCHED;
    m_iHatch = hatch;
    m_Colour = colour;
    m_bCreated = true;
    return true;
}

bool CBrush::CreatePatternBrush(const CBitmap* bitmap) {
    if (!bitmap || bitmap->Image().isNull())
        return false;
    m_Style = BS_PATTERN;
    // copy() duplicates the pixels, so the bitmap can be redrawn or deleted later without changing
    // the brush.
    m_Pattern = bitmap->Image().copy();
    m_bCreated = true;
    return true;
}

bool CBrush::CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush)
        return false;
    // A pattern brush cannot be made this way, as BS_PATTERN falls to the default and fails; it
    // needs CreatePatternBrush with a bitmap.
    switch (brush->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(brush->lbColor);
    case BS_HATCHED:
        return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
    case BS_NULL:
        m_Style = BS_NULL;
        m_bCreated = true;
        return true;
    default:
        return false;
    }
}

int CBrush::GetLogBrush(LOGBRUSH* brush) const {
    if (!m_bCreated || !brush)
        return 0;
    brush->lbStyle = m_Style;
    brush->lbColor = m_Colour;
    // Filled in for any style, but it says something only when lbStyle is BS_HATCHED.
    brush->lbHatch = static_cast<std::uintptr_t>(m_iHatch);
    return static_cast<int>(sizeof(LOGBRUSH));
}

CBrush* CBrush::FromStock(int stock) {
    static CBrush white(RGB(255, 255, 255));
    static CBrush ltgray(RGB(192, 192, 192));
    static CBrush gray(RGB(128, 128, 128));
    static CBrush dkgray(RGB(64, 64, 64));
    static CBrush black(RGB(0, 0, 0));
    static CBrush hollow;
    // A default-constructed brush is not yet created, so the hollow one is set up by a static
    // initialiser, which runs once, before the first pointer is handed out, even when several
    // threads call.
    static const bool hollowReady = [] {
        LOGBRUSH lb;
        lb.lbStyle = BS_NULL;
        return hollow.CreateBrushIndirect(&lb);
    }();
    (void)hollowReady;
    static CBrush dc(RGB(255, 255, 255)); // filled with the context's DC brush colour
    switch (stock) {
    case WHITE_BRUSH:
        return &white;
    case LTGRAY_BRUSH:
        return &ltgray;
    case GRAY_BRUSH:
        return &gray;
    case DKGRAY_BRUSH:
        return &dkgray;
    case BLACK_BRUSH:
        return &black;
    case NULL_BRUSH:
        return &hollow;
    case DC_BRUSH:
        return &dc;
    default:
        return nullptr;
    }
}

// ---- fonts ----

void SetFaceName(LOGFONT& lf, const std::string& face) {
    // The whole field is cleared first so that equal names give equal bytes after the terminator
    // too, which matters where LOGFONTs are compared byte by byte. At most 31 characters are then
    // copied: a 40-character name loses its last 9.
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    std::memcpy(lf.lfFaceName, face.data(), std::min(face.size(), sizeof lf.lfFaceName - 1));
}

std::string SubstituteFace(const std::string& face) {
    // Metric-compatible faces where they exist (Liberation), otherwise the closest humanist sans (DejaVu).
    static const std::map<std::string, std::string, std::less<>> table = {
        {"arial", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},
        {"times new roman", "Liberation Serif"},
        {"times", "Liberation Serif"},
        {"courier new", "Liberation Mono"},
        {"courier", "Liberation Mono"},
        {"ms shell dlg", "Liberation Sans"},
        {"ms shell dlg 2", "Liberation Sans"},
        {"ms sans serif", "Liberation Sans"},
        {"microsoft sans serif", "Liberation Sans"},
        {"tahoma", "DejaVu Sans"},
        {"verdana", "DejaVu Sans"},
        {"segoe ui", "DejaVu Sans"},
        {"small fonts", "DejaVu Sans"},
        {"system", "DejaVu Sans"},
        {"", "Liberation Sans"},
    };
    std::string key(face);
    // Lookup ignores case by folding the name, so "ARIAL" finds "arial"; new table keys must be
    // lower case or they will not match. The unsigned char parameter is needed because tolower is
    // undefined for negative values, which non-ASCII bytes can be.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto it = table.find(key);
    return it == table.end() ? face : it->second;
}

// The other creation functions end here, so this is the one place where a font becomes created.
// The last byte of the name is forced to zero because the caller may have filled all 32, and
// ToQFont reads the name as a C string.
bool CFont::CreateFontIndirect(const LOGFONT* lf) {
    if (!lf)
        return false;
    m_LogFont = *lf;
    m_LogFont.lfFaceName[LF_FACESIZE - 1] = 0;
    m_bCreated = true;
    return true;
}

bool CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, const char* face) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    SetFaceName(lf, face ? face : "");
    return CreateFontIndirect(&lf);
}

bool CFont::CreatePointFont(int pointSize10, const char* face) {
    LOGFONT lf;
    lf.lfHeight = pointSize10;
    SetFaceName(lf, face ? face : "");
    return CreatePointFontIndirect(&lf);
}

// Reads lfHeight as tenths of a point and works on a copy, leaving the caller's structure alone. A
// point has 1/72 inch, hence the divisor 720: 90 (9 points) gives 90 * 96 / 720 = 12, stored as
// -12, a character height.
bool CFont::CreatePointFontIndirect(const LOGFONT* lf) {
    if (!lf)
        return false;
    LOGFONT copy = *lf;
    // Tenths of a point to a character height in pixels at the screen's 96 pixels per inch.
    copy.lfHeight = -MulDiv(lf->lfHeight, 96, 720);
    return CreateFontIndirect(&copy);
}

// Returns the font as requested, with the original face name rather than its substitute. A font
// made from a point size reports its pixel height.
int CFont::GetLogFont(LOGFONT* lf) const {
    if (!m_bCreated || !lf)
        return 0;
    *lf = m_LogFont;
    return static_cast<int>(sizeof(LOGFONT));
}

// Builds a new QFont on each call from the stored request. Width, escapement and orientation are
// not carried over; they remain readable through LogFont().
QFont CFont::ToQFont() const {
    QFont font(QString::fromStdString(SubstituteFace(m_LogFont.lfFaceName)));
    font.setStyleStrategy(QFont::PreferMatch);
    int height = m_LogFont.lfHeight;
    if (height == 0)
        height = -12; // the default size of the system font
    if (height < 0) {
        font.setPixelSize(-height);
    } else {
        // A positive height is the cell height (ascent plus descent): scale the character height to match it.
        font.setPixelSize(height);
        const QFontMetrics fm(font);
        // With a requested cell of 20 and a measured one of 23, the size becomes 20 * 20 / 23 =
        // 17. The lower bound of 1 is for tiny heights, where the division can reach 0, a size Qt
        // rejects.
        const int cell = fm.ascent() + fm.descent();
        if (cell > 0)
            font.setPixelSize(std::max(1, height * height / cell));
    }
    const int weight = m_LogFont.lfWeight == 0 ? FW_NORMAL : m_LogFont.lfWeight;
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    font.setItalic(m_LogFont.lfItalic != 0);
    font.setUnderline(m_LogFont.lfUnderline != 0);
    font.setStrikeOut(m_LogFont.lfStrikeOut != 0);
    if (m_LogFont.lfQuality == NONANTIALIASED_QUALITY)
        font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

CFont* CFont::FromStock(int stock) {
    static CFont fonts[4];
    static std::once_flag once;
    // CGdiObject cannot be copied, so the array is filled in place, once even with concurrent
    // callers. The indices must agree with the switch below.
    std::call_once(once, [] {
        fonts[0].CreateFont(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "System");
        fonts[1].CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Shell Dlg");
        fonts[2].CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Courier New");
        fonts[3].CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    });
    switch (stock) {
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
        return &fonts[0];
    case DEFAULT_GUI_FONT:
        return &fonts[1];
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
        return &fonts[2];
    case ANSI_VAR_FONT:
        return &fonts[3];
    default:
        return nullptr;
    }
}

// ---- bitmaps ----

bool CBitmap::CreateCompatibleBitmap(CDC* /*dc*/, int width, int height) {
    if (width <= 0 || height <= 0)
        return false;
    m_Image = QImage(width, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it must be filled before use.
    m_Image.fill(Qt::black);
    m_bCreated = true;
    return true;
}

bool CBitmap::CreateBitmap(int width, int height, UINT /*planes*/, UINT bitsPerPixel, const void* bits) {
    if (width <= 0 || height <= 0)
        return false;
    // Source bits are read for 32 and 24 bits per pixel only, rows from the top down. Rows of
    // 32-bit data follow each other without padding.
    if (bitsPerPixel == 32) {
        QImage argb(width, height, QImage::Format_ARGB32);
        argb.fill(Qt::transparent);
        if (bits) {
            const auto* src = static_cast<const unsigned char*>(bits);
            for (int y = 0; y < height; ++y)
                std::memcpy(argb.scanLine(y), src + static_cast<std::size_t>(y) * width * 4,
                            static_cast<std::size_t>(width) * 4);
        }
        // The input has straight alpha; premultiplying scales the colours by it, so red 255 at
        // alpha 128 is stored as about 128.
        m_Image = argb.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        m_Image = QImage(width, height, QImage::Format_RGB32);
        m_Image.fill(Qt::black);
        if (bits && bitsPerPixel == 24) {
            const auto* src = static_cast<const unsigned char*>(bits);
            // Rows of 24-bit data are padded to a multiple of 4 bytes: width 10 takes 30 bytes and
            // a stride of (30 + 3) & ~3 = 32. Each pixel is stored blue, green, red.
            const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const unsigned char* p = src + y * stride + static_cast<std::size_t>(x) * 3;
                    m_Image.setPixel(x, y, qRgb(p[2], p[1], p[0]));
                }
        }
    }
    m_bCreated = true;
    return true;
}

bool CBitmap::LoadBitmap(const std::string& path) {
    QImage image(QString::fromStdString(path));
    // The image is null when the file is missing or cannot be decoded; the bitmap then keeps its
    // earlier contents.
    if (image.isNull())
        return false;
    return Attach(std::move(image));
}

bool CBitmap::Attach(QImage image) {
    if (image.isNull())
        return false;
    // Reduces any input to the same two 32-bit formats that the Create functions produce.
    m_Image = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                      : image.convertToFormat(QImage::Format_RGB32);
    m_bCreated = true;
    return true;
}

int CBitmap::GetBitmap(BITMAP* bm) const {
    if (!m_bCreated || !bm)
        return 0;
    bm->bmType = 0;
    bm->bmWidth = m_Image.width();
    bm->bmHeight = m_Image.height();
    // Describes the stored image, not the data it was made from: a bitmap created from 24-bit data
    // reports 32 bits per pixel, and width 10 gives 40 bytes a row. No pixel pointer is handed
    // out.
    bm->bmWidthBytes = static_cast<LONG>(m_Image.bytesPerLine());
    bm->bmPlanes = 1;
    bm->bmBitsPixel = static_cast<WORD>(m_Image.depth());
    bm->bmBits = nullptr;
    return static_cast<int>(sizeof(BITMAP));
}

// ---- regions ----

bool CRgn::CreateRectRgn(int l, int t, int r, int b) {
    CRect rc(l, t, r, b);
    // Swaps reversed edges, so (10, 10, 2, 4) becomes 2, 4, 10, 10 with size 8 by 6. The right and
    // bottom edges lie outside the region. A zero-size rectangle still succeeds, giving a created
    // but empty region.
    rc.NormalizeRect();
    m_Region = QRegion(rc.left, rc.top, rc.Width(), rc.Height());
    m_bCreated = true;
    return true;
}

bool CRgn::CreateEllipticRgn(int l, int t, int r, int b) {
    CRect rc(l, t, r, b);
    rc.NormalizeRect();
    m_Region = QRegion(rc.left, rc.top, rc.Width(), rc.Height(), QRegion::Ellipse);
    m_bCreated = true;
    return true;
}

bool CRgn::CreateRoundRectRgn(int l, int t, int r, int b, int ellipseWidth, int ellipseHeight) {
    CRect rc(l, t, r, b);
    rc.NormalizeRect();
    QPainterPath path;
    // The parameters are full ellipse diameters while Qt takes radii, hence the halves. The
    // outline is then flattened and rounded to whole pixels.
    path.addRoundedRect(QRectF(rc.left, rc.top, rc.Width(), rc.Height()), ellipseWidth / 2.0, ellipseHeight / 2.0);
    m_Region = QRegion(path.toFillPolygon().toPolygon());
    m_bCreated = true;
    return true;
}

bool CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    return CreatePolyPolygonRgn(points, &count, 1, fillMode);
}

bool CRgn::CreatePolyPolygonRgn(const POINT* points, const int* counts, int polygons, int fillMode) {
    if (!points || !counts || polygons <= 0)
        return false;
    // Built in a local, so a polygon with fewer than 3 points makes the call fail without touching
    // the current region.
    QRegion region;
    const Qt::FillRule rule = fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
    for (int p = 0; p < polygons; ++p) {
        if (counts[p] < 3)
            return false;
        QPolygon poly;
        for (int i = 0; i < counts[p]; ++i)
            poly << QPoint(points[i].x, points[i].y);
        // The points of all polygons lie in one array: with counts {4, 3} the second polygon
        // starts at index 4. The fill rule applies within each polygon, and the polygons are
        // joined by exclusive-or, so a square inside another cuts a hole under either rule.
        points += counts[p];
        region = p == 0 ? QRegion(poly, rule) : region.xored(QRegion(poly, rule));
    }
    m_Region = region;
    m_bCreated = true;
    return true;
}

void CRgn::SetRectRgn(int l, int t, int r, int b) {
    CreateRectRgn(l, t, r, b);
}

void CRgn::SetRegion(const QRegion& region) {
    m_Region = region;
    m_bCreated = true;
}

int CRgn::Kind() const {
    if (!m_bCreated)
        return ERROR;
    // A created region may be empty, which is NULLREGION and not ERROR. An L shape needs more than
    // one rectangle and so counts as complex.
    if (m_Region.isEmpty())
        return NULLREGION;
    return m_Region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
    if (!a || !a->m_bCreated || (mode != RGN_COPY && (!b || !b->m_bCreated)))
        return ERROR;
    // The result is kept apart from the operands, so this region may also be one of them. The
    // target need not be created beforehand; on ERROR it stays as it was.
    QRegion result;
    switch (mode) {
    case RGN_AND:
        result = a->m_Region.intersected(b->m_Region);
        break;
    case RGN_OR:
        result = a->m_Region.united(b->m_Region);
        break;
    case RGN_XOR:
        result = a->m_Region.xored(b->m_Region);
        break;
    case RGN_DIFF:
        // The order matters here: this removes the second region from the first.
        result = a->m_Region.subtracted(b->m_Region);
        break;
    case RGN_COPY:
        result = a->m_Region;
        break;
    default:
        return ERROR;
    }
    SetRegion(result);
    return Kind();
}

bool CRgn::EqualRgn(const CRgn* other) const {
    // Two regions that were never created do not count as equal.
    return other && m_bCreated && other->m_bCreated && m_Region == other->m_Region;
}

int CRgn::OffsetRgn(int dx, int dy) {
    if (!m_bCreated)
        return ERROR;
    m_Region.translate(dx, dy);
    return Kind();
}

bool CRgn::PtInRegion(int x, int y) const {
    return m_bCreated && m_Region.contains(QPoint(x, y));
}

bool CRgn::RectInRegion(const RECT* r) const {
    // Any overlap is enough; the rectangle need not lie wholly inside.
    return m_bCreated && r && m_Region.intersects(QRect(r->left, r->top, r->right - r->left, r->bottom - r->top));
}

int CRgn::GetRgnBox(RECT* r) const {
    if (!m_bCreated || !r)
        return ERROR;
    // The far edges are computed as x + width because QRect::right() names the last pixel inside:
    // a region from 0 to 10 has right() 9 but reports 10. An empty region gives an all-zero
    // rectangle and NULLREGION.
    const QRect box = m_Region.boundingRect();
    *r = box.isEmpty() ? RECT{} : RECT{box.x(), box.y(), box.x() + box.width(), box.y() + box.height()};
    return Kind();
}

} // namespace Velt::Platform
