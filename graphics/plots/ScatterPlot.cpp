/*
 * Draws dots on a pair of axes that can fit the data, keep imposed limits or share one range, with
 * four buttons that widen one limit to reach hidden dots and then put it back. A paint settles the
 * axis ranges, lets the base class draw, then plots the dots. While plotting, it notes on which
 * sides dots fell outside the range, and these flags decide which buttons are shown and what a
 * press does. A saved limit of -1 means that its button has not widened the axis. Limits on a time
 * axis are milliseconds from PlotStartTime.
 */
#include "graphics/plots/ScatterPlot.h"

#include "graphics/plots/PlotImages.h"
#include "graphics/report/DrawingPrimitives.h"
#include "model/Rounding.h"
#include "platform/os/UserPrompt.h"
#include "vcore/VeltColorref.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_set>

#include <QImage>

namespace Velt::Graphics {

using namespace Velt::Platform;

namespace {

constexpr const char* kTimeFormat = "%m/%d/%Y %H:%M:%S";

// One editor shared by all plots, made on first use and empty until SetScatterPlotOptionsEditor
// installs one.
ScatterPlotOptionsEditor& OptionsEditor() {
    static ScatterPlotOptionsEditor editor;
    return editor;
}

// The images of an axis button: its Expand look (normal, hover), then its Back look.
struct SAxisButtonSkins {
    int expand, expandHover, back, backHover;
};

// Expand points away from the plot and Back points into it, so opposite sides use the same images
// in swapped roles. An id other than the first three gets the look of the lower Y button.
SAxisButtonSkins SkinsOf(UINT id) {
    switch (id) {
    case ID_SCATTER_MORE_XMAX:
        return {kPlotBlueRight, kPlotRedRight, kPlotBlueLeft, kPlotRedLeft};
    case ID_SCATTER_MORE_XMIN:
        return {kPlotBlueLeft, kPlotRedLeft, kPlotBlueRight, kPlotRedRight};
    case ID_SCATTER_MORE_YMAX:
        return {kPlotBlueUp, kPlotRedUp, kPlotBlueDown, kPlotRedDown};
    default:
        return {kPlotBlueDown, kPlotRedDown, kPlotBlueUp, kPlotRedUp};
    }
}

void SetButtonSkin(CxSkinButton& button, int normal, int hover) {
    // The first two images are both the normal look, so only the hover image differs.
    button.SetSkin({PlotImagePath(normal), PlotImagePath(normal), PlotImagePath(hover)}, 1, 0, 0);
}

// A whole text as a number; anything else fails.
double ParseNumber(const std::string& text) {
    // Counts the characters stod has read; comparing it with the text's length reveals leftovers.
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // Trailing white space is allowed: "12 " is read to its end and gives 12, while "12x" stops at
    // 2 of 3 characters and throws.
    while (used < text.size() && std::isspace(static_cast<unsigned char>(text[used])))
        ++used;
    if (text.empty() || used != text.size() || !std::isfinite(value))
        throw std::invalid_argument("\"" + text + "\" is not a number");
    // Rounded to float, the precision in which GetOptionsPage writes the limits.
    return static_cast<float>(value);
}

// "%m/%d/%Y %H:%M:%S", as the options page writes dates and times.
COleDateTime ParseTime(const std::string& text) {
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    char rest = 0;
    // Six items are a full date and time, three a date at midnight. The closing %c catches text
    // after the seconds as a seventh item, which is refused, as is a time without seconds, which
    // gives five.
    const int read =
        std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d %c", &month, &day, &year, &hour, &minute, &second, &rest);
    COleDateTime time;
    if ((read != 6 && read != 3) || !time.SetDateTime(year, month, day, hour, minute, second))
        throw std::invalid_argument("\"" + text + "\" is not a date and time");
    return time;
}

// Milliseconds from the start to a time, counted in whole seconds (halves away from zero).
double MillisecondsFrom(const COleDateTime& start, const COleDateTime& time) {
    // A second is no exact fraction of a day in binary, so the difference is rounded to whole
    // seconds before it is scaled: half a day gives 43200 seconds, then 43200000.
    return static_cast<double>(RoundToInt64((time.Days() - start.Days()) * 86400.0)) * 1000.0;
}

// A selection rectangle of exactly 4 x 4 pixels is treated as a click, and DrawGraph leaves it
// unshaded.
bool IsClickSquare(const CRect& rect) {
    return rect.Width() == 4 && rect.Height() == 4;
}

// The cells of 2 x 2 pixels that already hold a dot: a flat table over the window, a hash set for cells outside it.
class CDotCells {
public:
    // The table has spare cells past the right and bottom edges: a width of 100 gives 52 columns,
    // enough for x up to 103. A negative size can leave it with no cells, and the hash set then
    // takes every dot.
    CDotCells(int width, int height)
        : m_Columns(std::max(0, width / 2 + 2)), m_Rows(std::max(0, height / 2 + 2)),
          m_Used(static_cast<std::size_t>(m_Columns) * static_cast<std::size_t>(m_Rows), false) {}
    // True when the cell was free (and is now taken).
    bool Take(int x, int y) {
        // Pixels (6, 4) and (7, 5) both fall in cell (3, 2). Division truncates towards zero, so
        // -1 shares cell 0 with 0 and 1.
        const int cx = x / 2, cy = y / 2;
        if (cx >= 0 && cy >= 0 && cx < m_Columns && cy < m_Rows) {
            const std::size_t index =
                static_cast<std::size_t>(cy) * static_cast<std::size_t>(m_Columns) + static_cast<std::size_t>(cx);
            if (m_Used[index])
                return false;
            m_Used[index] = true;
            return true;
        }
        // The column fills the high 32 bits and the row the low 32, so two different cells never
        // get the same key. The insert reports whether the key was new.
        return m_Outside.insert((static_cast<std::int64_t>(cx) << 32) ^ static_cast<std::uint32_t>(cy)).second;
    }

private:
    int m_Columns, m_Rows;
    std::vector<bool> m_Used;
    std::unordered_set<std::int64_t> m_Outside;
};

// Draws the dots. Each dot is the same small ellipse, so where the context draws straight into a 32-bit image with
// no mapping, mix or clip region to honour, the ellipse of each pair of colours is drawn once through the context
// and its pixels are copied for every dot: the same pixels as drawing every ellipse, without the painter's cost.
class CDotPainter {
public:
    explicit CDotPainter(CDC* dc) : m_pDC(dc) {
        // Chooses the way of drawing once, for the painter's whole life; the context's mapping,
        // mix mode and clip must therefore stay as they are while it is in use.
        QImage* image = dc->Image();
        CRect clip;
        // The image must be detached because QImage::scanLine deep-copies a shared one before
        // writing. GetClipBox comes last and fills the clip, which is used only when all the tests
        // hold.
        const bool plain = image && image->isDetached() && dc->GetMapMode() == MM_TEXT &&
                           dc->GetWindowOrg() == CPoint(0, 0) && dc->GetViewportOrg() == CPoint(0, 0) &&
                           dc->GetROP2() == R2_COPYPEN && dc->GetClipBox(&clip) == SIMPLEREGION;
        const QImage::Format format = image ? image->format() : QImage::Format_Invalid;
        if (plain && (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                      format == QImage::Format_ARGB32_Premultiplied)) {
            m_pImage = image;
            // Limiting the clip to the image as well keeps the direct writes in Dot inside its
            // memory.
            m_Clip.IntersectRect(clip, CRect(0, 0, image->width(), image->height()));
        }
    }

    // Paints a dot centred on (x, y), either as an ellipse through the context or by copying the
    // cached pixels that lie in the clip.
    void Dot(int x, int y, COLORREF outline, COLORREF fill) {
        if (!m_pImage) {
            m_pDC->SetDCPenColor(outline);
            m_pDC->SetDCBrushColor(fill);
            m_pDC->Ellipse(x - 2, y - 2, x + 2, y + 2);
            return;
        }
        for (const SPixel& p : Sprite(outline, fill)) {
            const int px = x + p.dx, py = y + p.dy;
            if (px >= m_Clip.left && px < m_Clip.right && py >= m_Clip.top && py < m_Clip.bottom)
                reinterpret_cast<QRgb*>(m_pImage->scanLine(py))[px] = p.colour;
        }
    }

private:
    struct SPixel {
        int dx, dy;
        QRgb colour;
    };

    // The pixels of one dot centred on (0, 0), found by drawing it on black and on white: the pixels it paints are
    // the same on both.
    const std::vector<SPixel>& Sprite(COLORREF outline, COLORREF fill) {
        // The outline colour sits in the high half and the fill in the low half, so each pair of
        // colours has a key of its own.
        const std::uint64_t key = (static_cast<std::uint64_t>(outline) << 32) | fill;
        const auto found = m_Sprites.find(key);
        if (found != m_Sprites.end())
            return found->second;
        QImage drawn[2];
        // Pixels the ellipse leaves alone stay black in one picture and white in the other, so
        // equal pixels are the painted ones.
        for (int i = 0; i < 2; ++i) {
            CImageDC dc(8, 8, i ? RGB(255, 255, 255) : RGB(0, 0, 0));
            dc.SelectStockObject(DC_PEN);
            dc.SelectStockObject(DC_BRUSH);
            dc.SetDCPenColor(outline);
            dc.SetDCBrushColor(fill);
            // The box from 2 to 6 is centred on 4, matching the box from x - 2 to x + 2 in Dot,
            // hence the offsets x - 4 and y - 4 below.
            dc.Ellipse(2, 2, 6, 6);
            dc.DeleteDC();
            drawn[i] = dc.Picture();
        }
        // Elements of a std::map stay in place when others are added, so the returned reference
        // remains valid as more colour pairs arrive.
        std::vector<SPixel>& pixels = m_Sprites[key];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (drawn[0].pixel(x, y) == drawn[1].pixel(x, y))
                    pixels.push_back({x - 4, y - 4, drawn[0].pixel(x, y) | 0xFF000000u});
        return pixels;
    }

    CDC* m_pDC;
    // Null when dots have to go through the context; m_Clip has a meaning only when this is set.
    QImage* m_pImage = nullptr;
    CRect m_Clip;
    std::map<std::uint64_t, std::vector<SPixel>> m_Sprites;
};

} // namespace

// Installs the editor for all plots and hands back the previous one, so that a caller can restore
// it later.
ScatterPlotOptionsEditor SetScatterPlotOptionsEditor(ScatterPlotOptionsEditor editor) {
    return std::exchange(OptionsEditor(), std::move(editor));
}

// A mode out of range becomes GM_TIME_X and a selection mode out of range becomes SSM_NONE. The
// default layout is registered here, so GetDefaultLayout finds colours from the start.
CScatterPlot::CScatterPlot(GRAPH_MODE mode, SCATTER_SELECTION_MODE selectionMode)
    : GraphMode(mode >= GM_TIME_X && mode <= GM_BINDABLE ? mode : GM_TIME_X),
      SelectionMode(selectionMode >= SSM_NONE && selectionMode <= SSM_REGION ? selectionMode : SSM_NONE) {
    bXYEquals = true;
    EnableScrollingTime(false, 0, 0, 0);
    SetLayout("_DEFAULT", RGB(0, 0, 120), RGB(255, 255, 255));
    SelectionRgn.CreateRectRgn(0, 0, 0, 0);
    MakeSelectionTools();
    MapCommand(ID_SCATTER_MORE_XMAX, [this] { OnButtonMoreXMax(); });
    MapCommand(ID_SCATTER_MORE_XMIN, [this] { OnButtonMoreXMin(); });
    MapCommand(ID_SCATTER_MORE_YMAX, [this] { OnButtonMoreYMax(); });
    MapCommand(ID_SCATTER_MORE_YMIN, [this] { OnButtonMoreYMin(); });
}

CScatterPlot::~CScatterPlot() = default;

// Runs again in OnCreate and whenever the border colour changes, so the old brush and pen are
// deleted before new ones are made.
void CScatterPlot::MakeSelectionTools() {
    SelBorderBrush.DeleteObject();
    SelBorderPen.DeleteObject();
    SelBorderBrush.CreateSolidBrush(rgbSelectionBorder);
    SelBorderPen.CreatePen(PS_SOLID, 2, rgbSelectionBorder);
}

int CScatterPlot::OnCreate() {
    if (CPlotBase::OnCreate() == -1)
        return -1;
    // The buttons are created without WS_VISIBLE and with a provisional size; RePosGraphicObjects
    // places them and DrawAdditionalButtons shows those that are needed.
    const std::pair<CxSkinButton*, UINT> buttons[] = {{&XMaxButton, ID_SCATTER_MORE_XMAX},
                                                      {&XMinButton, ID_SCATTER_MORE_XMIN},
                                                      {&YMaxButton, ID_SCATTER_MORE_YMAX},
                                                      {&YMinButton, ID_SCATTER_MORE_YMIN}};
    for (const auto& [button, id] : buttons) {
        button->Create(" ", WS_CHILD, CRect(0, 0, 39, 11), this, id);
        const SAxisButtonSkins skins = SkinsOf(id);
        SetButtonSkin(*button, skins.expand, skins.expandHover);
    }
    // Has to follow the creation of the buttons, which it registers as tools. Its result is not
    // checked, because the plot also works without tips: the other uses test pToolTip first.
    CreateThumbTrackToolTip();
    MakeSelectionTools();
    return 0;
}

// Does nothing when the tip control already exists. After a failed Create the pointer is reset, so
// null keeps meaning that there are no tips and a later call can try again.
BOOL CScatterPlot::CreateThumbTrackToolTip() {
    if (pToolTip)
        return TRUE;
    pToolTip = std::make_unique<CToolTipCtrl>();
    if (!pToolTip->Create(this)) {
        pToolTip.reset();
        return FALSE;
    }
    for (CxSkinButton* button : {&XMaxButton, &XMinButton, &YMaxButton, &YMinButton})
        pToolTip->AddTool(button, "Expand");
    pToolTip->Activate(TRUE);
    return TRUE;
}

CxSkinButton& CScatterPlot::AxisButton(UINT id) {
    switch (id) {
    case ID_SCATTER_MORE_XMAX:
        return XMaxButton;
    case ID_SCATTER_MORE_XMIN:
        return XMinButton;
    case ID_SCATTER_MORE_YMAX:
        return YMaxButton;
    default:
        return YMinButton;
    }
}

// Gives "Expand" or "Back" as last set, or an empty text when there is no tip control.
std::string CScatterPlot::AxisButtonTip(UINT id) const {
    return pToolTip ? pToolTip->GetText(&const_cast<CScatterPlot*>(this)->AxisButton(id)) : std::string();
}

// A saved limit means the button has widened its side of the axis and the next press restores it.
bool CScatterPlot::AxisButtonInBackState(UINT id) const {
    switch (id) {
    case ID_SCATTER_MORE_XMAX:
        return SavedXMax != -1;
    case ID_SCATTER_MORE_XMIN:
        return SavedXMin != -1;
    case ID_SCATTER_MORE_YMAX:
        return SavedYMax != -1;
    default:
        return SavedYMin != -1;
    }
}

// ---- modes and options ----

GRAPH_MODE CScatterPlot::ChangeMode(GRAPH_MODE mode) {
    const GRAPH_MODE previous = GraphMode;
    // A mode out of range selects GM_VALUES and leaves the binding flags untouched.
    if (mode < GM_TIME_X || mode > GM_BINDABLE) {
        GraphMode = GM_VALUES;
        return previous;
    }
    GraphMode = mode;
    // Entering GM_BINDABLE turns binding on, and any other valid mode turns it off.
    bBindAxes = mode == GM_BINDABLE;
    bXYEquals = bBindAxes;
    // Limits imposed while X held plain values would be read as milliseconds on a time axis, so X
    // goes back to automatic.
    if (mode == GM_TIME_X && previous != GM_TIME_X)
        bAutoX = true;
    return previous;
}

// Only stores the limits. CheckAxisOptions applies them at the next draw, provided the axis is not
// automatic and no button has widened it.
void CScatterPlot::SetXScaleOptions(float min, float max, bool automatic) {
    dImposedXMin = min;
    dImposedXMax = max;
    bAutoX = automatic;
}

void CScatterPlot::SetYScaleOptions(float min, float max, bool automatic) {
    dImposedYMin = min;
    dImposedYMax = max;
    bAutoY = automatic;
}

// ---- layouts ----

void CScatterPlot::SetLayout(const std::string& name, COLORREF outline, COLORREF fill) {
    // A new name takes two successive codes, one for the name and the next for its "H" twin, the
    // highlighted look. DrawGraph relies on this when it adds 1 to a code. A known name keeps its
    // codes and only changes colours.
    if (LayoutCodes.find(name) == LayoutCodes.end()) {
        LayoutCodes[name] = NextLayoutCode++;
        LayoutCodes[name + "H"] = NextLayoutCode++;
    }
    const LayoutCode code = LayoutCodes[name];
    LayoutColors[code] = {outline, fill};
    // The highlighted colours are derived from the plain ones, so they are renewed with them.
    LayoutColors[static_cast<LayoutCode>(code + 1)] = {Velt::Core::SmoothColor(outline, 0.2f),
                                                       Velt::Core::SmoothColor(fill, 0.2f)};
}

CScatterPlot::LayoutColour CScatterPlot::GetDefaultLayout() const {
    const auto found = LayoutColors.find(GetLayoutCodeFromName("_DEFAULT"));
    return found == LayoutColors.end() ? LayoutColour{0, 0} : found->second;
}

CScatterPlot::LayoutCode CScatterPlot::GetLayoutCodeFromName(const std::string& name) const {
    const auto found = LayoutCodes.find(name);
    // An unknown name gives -1, a code without colours, which DrawGraph paints black.
    return found == LayoutCodes.end() ? LayoutCode(-1) : found->second;
}

// Empties the dots and the selected and unselected lists together; layouts, axis limits and
// options stay.
void CScatterPlot::ResetVariables() {
    XValues.clear();
    YValues.clear();
    DotLayouts.clear();
    SelectedDots.clear();
    UnselectedDots.clear();
}

COLORREF CScatterPlot::SetSelectionBkColor(COLORREF colour) {
    return std::exchange(rgbSelectionBk, colour);
}

COLORREF CScatterPlot::SetSelectionBorderColor(COLORREF colour) {
    const COLORREF previous = std::exchange(rgbSelectionBorder, colour);
    // The border brush and pen hold the old colour, so they are made anew. The background colour
    // needs no such step, as DrawGraph reads it while shading.
    MakeSelectionTools();
    return previous;
}

// Turns a caller's signed index into a position, throwing std::out_of_range when it is negative or
// not below the dot count.
std::size_t CScatterPlot::CheckedDot(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= DotCount())
        throw std::out_of_range("CScatterPlot: no dot " + std::to_string(index));
    return static_cast<std::size_t>(index);
}

// The smallest and largest X or Y of the dots, or 0 and 0 when there are none.
std::pair<double, double> CScatterPlot::DotRange(bool x) const {
    const std::size_t count = DotCount();
    if (count == 0)
        return {0, 0};
    // Starts from the first dot, not from 0, so that 3, 5 and 7 give 3 to 7.
    double lo = x ? DotX(0) : DotY(0), hi = lo;
    for (std::size_t i = 1; i < count; ++i) {
        const double v = x ? DotX(i) : DotY(i);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return {lo, hi};
}

void CScatterPlot::FitAxisToMinMaxX() {
    const auto [lo, hi] = DotRange(true);
    SetAxisValue(lo, hi, "X");
}

void CScatterPlot::FitAxisToMinMaxY() {
    const auto [lo, hi] = DotRange(false);
    SetAxisValue(lo, hi, "Y");
}

// Runs at every draw, so it must not undo what the buttons did: an imposed range is applied only
// while neither limit of that axis is saved. An automatic axis drops its saved limits, and a
// locked one also keeps its current range. X is left alone while time scrolls.
void CScatterPlot::CheckAxisOptions() {
    // Each axis takes its own range first; bound axes then share the range that holds both.
    bXYEquals = false;
    if (!IsScrollingTime()) {
        if (bAutoX) {
            if (!bAxisLocked) {
                if (GraphMode == GM_TIME_X)
                    SetAxisValue(0, XAxisLength, "X");
                else
                    FitAxisToMinMaxX();
            }
            SavedXMin = SavedXMax = -1;
        } else if (SavedXMin == -1 && SavedXMax == -1) {
            SetAxisValue(dImposedXMin, dImposedXMax, "X");
        }
    }
    if (bAutoY) {
        if (!bAxisLocked)
            FitAxisToMinMaxY();
        SavedYMin = SavedYMax = -1;
    } else if (SavedYMin == -1 && SavedYMax == -1) {
        SetAxisValue(dImposedYMin, dImposedYMax, "Y");
    }
    if (GraphMode == GM_BINDABLE && bBindAxes) {
        bXYEquals = true;
        // The joint range covers both axes: X from 0 to 10 and Y from -5 to 8 give -5 to 10.
        // bXYEquals is set before the call, after being off while each axis took its own range.
        SetAxisValue(std::min(XMin, YMin), std::max(XMax, YMax), "X");
    }
}

// Value limits come from the imposed range, but the times of a time axis come from the range now
// shown.
void CScatterPlot::GetOptionsPage(SScatterPlotAxisOptions& page) const {
    page.autoX = bAutoX;
    page.autoY = bAutoY;
    page.isTimeX = GraphMode == GM_TIME_X;
    page.enableBinding = GraphMode == GM_BINDABLE;
    page.bindAxis = GraphMode == GM_BINDABLE && bBindAxes;
    FormatStringWithAppropriateDecimals(page.minY, static_cast<float>(dImposedYMin));
    FormatStringWithAppropriateDecimals(page.maxY, static_cast<float>(dImposedYMax));
    if (GraphMode == GM_TIME_X) {
        const double start = PlotStartTime.Days();
        // The start is rounded down and the end up to whole seconds, so the written window still
        // holds the shown one: 1500 ms becomes second 1 as a start and second 2 as an end.
        page.minX = COleDateTime(start + std::floor(XMin / 1000) / 86400.0).Format(kTimeFormat);
        page.maxX = COleDateTime(start + std::ceil(XMax / 1000) / 86400.0).Format(kTimeFormat);
    } else {
        FormatStringWithAppropriateDecimals(page.minX, static_cast<float>(dImposedXMin));
        FormatStringWithAppropriateDecimals(page.maxX, static_cast<float>(dImposedXMax));
    }
}

void CScatterPlot::SaveOptions(const SScatterPlotAxisOptions& page) {
    const bool timeAxis = GraphMode == GM_TIME_X;
    // Every text is read before anything changes, so a text that is not a number leaves the plot as it was.
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    // Settled before the options and the lock change below, so that X is written later only if its
    // texts were read here.
    const bool setX = timeAxis ? !IsScrollingTime() : !bAxisLocked;
    if (setX) {
        if (timeAxis) {
            xMin = MillisecondsFrom(PlotStartTime, ParseTime(page.minX));
            xMax = MillisecondsFrom(PlotStartTime, ParseTime(page.maxX));
        } else {
            xMin = ParseNumber(page.minX);
            xMax = ParseNumber(page.maxX);
        }
    }
    if (!bAxisLocked) {
        yMin = ParseNumber(page.minY);
        yMax = ParseNumber(page.maxY);
    }
    bAutoX = page.autoX;
    bAutoY = page.autoY;
    bBindAxes = page.bindAxis;
    bXYEquals = page.bindAxis && !timeAxis;
    // The lock survives only when both axes are automatic and time scrolls on X.
    if (!(bAutoX && bAutoY && bScrollingTime && bTimeOnX))
        LockAxis(false);
    SetAxisBoundaries();
    if (setX) {
        // Negative milliseconds lie before PlotStartTime; the user is told and the axis begins at
        // 0.
        if (timeAxis && xMin < 0) {
            MessageBox("The selected time starts before the minimum time allowed!\nThe default start time is set", {},
                       MB_OK);
            xMin = 0;
        }
        SetAxisValue(xMin, xMax, "X");
        // Copied from the axis after SetAxisValue, so the imposed limits are those the axis really
        // holds.
        if (!bAutoX) {
            dImposedXMax = XMax;
            dImposedXMin = XMin;
        }
    }
    if (!bAxisLocked) {
        SetAxisValue(yMin, yMax, "Y");
        if (!bAutoY) {
            dImposedYMax = YMax;
            dImposedYMin = YMin;
        }
    }
    // Forgets what the buttons had saved; otherwise CheckAxisOptions would skip the new imposed
    // limits and a press on Back would bring an old one in.
    SavedXMin = SavedXMax = SavedYMin = SavedYMax = -1;
}

// The opening and closed messages are sent in pairs, even when no editor is installed or the user
// cancels.
void CScatterPlot::ShowOptions() {
    SendMessage(WM_SCATTER_OPTIONS_OPENING);
    if (const ScatterPlotOptionsEditor& editor = OptionsEditor()) {
        SScatterPlotAxisOptions page;
        GetOptionsPage(page);
        if (editor(page, this)) {
            // SaveOptions throws on a text it cannot read; the user sees the reason and the closed
            // message below is still sent.
            try {
                SaveOptions(page);
            } catch (const std::exception& e) {
                MessageBox(e.what(), "Plot Settings", MB_OK);
            }
            Invalidate();
        }
    }
    SendMessage(WM_SCATTER_OPTIONS_CLOSED);
}

// Builds a fresh menu for each use; assigning it destroys the previous one.
void CScatterPlot::PrepareMenu() {
    pPopupMenu = std::make_unique<CMenu>();
    pPopupMenu->CreatePopupMenu();
    pPopupMenu->AppendMenu(MF_STRING, ID_SCATTER_CHANGE_SCALE, "Change Scale");
}

void CScatterPlot::OnRButtonDown(UINT flags, CPoint point) {
    if (!bShowOptionsOnRightClick) {
        CPlotBase::OnRButtonDown(flags, point);
        return;
    }
    // The menu opens only over the scales: at least 5 pixels left of the Y axis, or at least 5
    // below the X axis but above the context view when that is displayed.
    const bool yBand = point.x <= X0 - 5;
    const bool xBand = point.y >= Y0 + NPixelY + 5 && (!ContextViewDisplayed() || point.y < ContextViewRect.top);
    if (!yBand && !xBand)
        return;
    PrepareMenu();
    CPoint screen = point;
    ClientToScreen(&screen);
    // With TPM_RETURNCMD the call returns the chosen command id, or 0 when the menu is dismissed,
    // so the choice is handled right here. It expects screen coordinates, hence the conversion.
    if (pPopupMenu->TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, screen.x, screen.y, this) ==
        static_cast<BOOL>(ID_SCATTER_CHANGE_SCALE))
        ShowOptions();
    CPlotBase::OnRButtonDown(flags, point);
}

// ---- axis buttons ----

void CScatterPlot::RePosGraphicObjects() {
    CPlotBase::RePosGraphicObjects();
    // The buttons exist only after OnCreate, and a plot may be laid out without them.
    if (!XMaxButton.IsWindow())
        return;
    const int middleRow = static_cast<int>(NPixelY * 0.5 + Y0);
    const int middleColumn = static_cast<int>(NPixelX * 0.5 + X0 - 30);
    XMinButton.MoveWindow(1, middleRow, 20, 20);
    XMaxButton.MoveWindow(static_cast<int>(X0 + NPixelX + 5), middleRow, 20, 20);
    YMinButton.MoveWindow(middleColumn, static_cast<int>(Y0 + NPixelY + 5), 20, 20);
    // 25 is the button's height of 20 plus a gap of 5: with Y0 at 40 it spans 15 to 35.
    YMaxButton.MoveWindow(middleColumn, static_cast<int>(Y0 - 25), 20, 20);
}

void CScatterPlot::DrawAdditionalButtons(CDC* /*dc*/) {
    if (!XMaxButton.IsWindow())
        return;
    struct SButton {
        CxSkinButton& button;
        UINT id;
        double saved;
        bool beyond;
    };
    // While time scrolls the X range is not the user's to widen, so both X buttons stay hidden.
    const bool timeScrolling = IsScrollingTime() && GraphMode == GM_TIME_X;
    const SButton buttons[] = {{XMaxButton, ID_SCATTER_MORE_XMAX, SavedXMax, bDotsAboveXMax},
                               {XMinButton, ID_SCATTER_MORE_XMIN, SavedXMin, bDotsBelowXMin},
                               {YMaxButton, ID_SCATTER_MORE_YMAX, SavedYMax, bDotsAboveYMax},
                               {YMinButton, ID_SCATTER_MORE_YMIN, SavedYMin, bDotsBelowYMin}};
    for (const SButton& b : buttons) {
        const SAxisButtonSkins skins = SkinsOf(b.id);
        // The tip's text doubles as a record of the button's present look, so the skins are loaded
        // again only when the look changes. Without a tip control they are set at each call.
        const std::string tip = pToolTip ? pToolTip->GetText(&b.button) : std::string();
        if (b.saved != -1) {
            if (tip != "Back") {
                SetButtonSkin(b.button, skins.back, skins.backHover);
                if (pToolTip)
                    pToolTip->UpdateTipText("Back", &b.button);
            }
        } else if (b.beyond && tip != "Expand") {
            SetButtonSkin(b.button, skins.expand, skins.expandHover);
            if (pToolTip)
                pToolTip->UpdateTipText("Expand", &b.button);
        }
        const bool isX = b.id == ID_SCATTER_MORE_XMAX || b.id == ID_SCATTER_MORE_XMIN;
        // A widened side keeps its button although no dot lies beyond it any more, as the button
        // is the way back.
        const bool show = (b.beyond || b.saved != -1) && !(isX && timeScrolling);
        if (b.button.IsWindowVisible() != show)
            b.button.ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
}

// Toggles one limit and leaves the opposite one alone. With XMax at 50 and the highest value at
// 80, the first press saves 50 and widens to 80; the second restores 50 and sets the saved limit
// to -1. The first press acts only if the last drawing found dots beyond that side.
void CScatterPlot::ExpandOrBack(UINT id) {
    double lowest = 0, highest = 0;
    const bool isX = id == ID_SCATTER_MORE_XMAX || id == ID_SCATTER_MORE_XMIN;
    std::tie(lowest, highest) = DotRange(isX);
    const bool timeX = GraphMode == GM_TIME_X;
    switch (id) {
    case ID_SCATTER_MORE_XMAX:
        if (SavedXMax == -1 && bDotsAboveXMax) {
            // Saved before SetAxisValue replaces it.
            SavedXMax = XMax;
            // A time axis widens to its full length, not just to the last dot; without a known
            // length it uses the highest value. The lower side likewise goes to 0.
            SetAxisValue(XMin, timeX && XAxisLength != 0 ? XAxisLength : highest, "X");
        } else if (SavedXMax != -1) {
            SetAxisValue(XMin, SavedXMax, "X");
            SavedXMax = -1;
        }
        break;
    case ID_SCATTER_MORE_XMIN:
        if (SavedXMin == -1 && bDotsBelowXMin) {
            SavedXMin = XMin;
            SetAxisValue(timeX ? 0 : lowest, XMax, "X");
        } else if (SavedXMin != -1) {
            SetAxisValue(SavedXMin, XMax, "X");
            SavedXMin = -1;
        }
        break;
    case ID_SCATTER_MORE_YMAX:
        if (SavedYMax == -1 && bDotsAboveYMax) {
            SavedYMax = YMax;
            SetAxisValue(YMin, highest, "Y");
        } else if (SavedYMax != -1) {
            SetAxisValue(YMin, SavedYMax, "Y");
            SavedYMax = -1;
        }
        break;
    default:
        if (SavedYMin == -1 && bDotsBelowYMin) {
            SavedYMin = YMin;
            SetAxisValue(lowest, YMax, "Y");
        } else if (SavedYMin != -1) {
            SetAxisValue(SavedYMin, YMax, "Y");
            SavedYMin = -1;
        }
        break;
    }
    Invalidate();
}

void CScatterPlot::OnButtonMoreXMax() {
    ExpandOrBack(ID_SCATTER_MORE_XMAX);
}
void CScatterPlot::OnButtonMoreXMin() {
    ExpandOrBack(ID_SCATTER_MORE_XMIN);
}
void CScatterPlot::OnButtonMoreYMax() {
    ExpandOrBack(ID_SCATTER_MORE_YMAX);
}
void CScatterPlot::OnButtonMoreYMin() {
    ExpandOrBack(ID_SCATTER_MORE_YMIN);
}

// ---- painting ----

void CScatterPlot::OnDraw(CDC* dc) {
    // Set before the base class draws, since DrawXScale reads it to choose between times and
    // values. The ranges must be settled by then too.
    bTimeOnX = GraphMode == GM_TIME_X;
    CheckAxisOptions();
    RePosGraphicObjects();
    CPlotBase::OnDraw(dc);
    RePosGraphicObjects();
    // The selection has to match the new scale before DrawGraph shades it and tests dots against
    // it.
    RescaleSelection();
    if (!bHideDots)
        DrawGraph(dc, false);
}

// Plots the dots in index order and records the sides on which some lie outside. With context set,
// the selection is neither shaded nor highlighted.
void CScatterPlot::DrawGraph(CDC* dc, bool context) {
    CPen* oldPen = dc->GetCurrentPen();
    CBrush* oldBrush = dc->GetCurrentBrush();
    bDotsBelowXMin = bDotsAboveXMax = bDotsBelowYMin = bDotsAboveYMax = false;
    // The colours set by SetDCPenColor and SetDCBrushColor take effect only while these stock
    // objects are selected.
    dc->SelectStockObject(DC_PEN);
    dc->SelectStockObject(DC_BRUSH);
    if (!context) {
        // Fewer than three points enclose no area. The shading comes before the dots so that they
        // lie on top of it.
        if (SelectionMode == SSM_REGION && SelectionPoints.size() >= 3) {
            ShadeRgn(dc, SelectionRgn, rgbSelectionBk, 40);
            if (bDisplaySelectionBorder)
                dc->FrameRgn(&SelectionRgn, &SelBorderBrush, 1, 1);
        } else if (SelectionMode == SSM_RECTANGLE && !SelectionRect.IsRectEmpty() && !IsClickSquare(SelectionRect)) {
            ShadeRect(dc, SelectionRect, rgbSelectionBk, 40);
            if (bDisplaySelectionBorder)
                dc->FrameRect(&SelectionRect, &SelBorderBrush);
        }
    }
    CDotCells cells(static_cast<int>(WndWidth), static_cast<int>(WndHeight));
    CDotPainter dots(dc);
    const bool highlight = bHighlightSelection && !context && SelectionMode != SSM_NONE;
    const LayoutColour black{RGB(0, 0, 0), RGB(0, 0, 0)};
    LayoutCode lastCode = -1;
    LayoutColour lastColour = black;
    const std::size_t count = DotCount();
    for (std::size_t i = 0; i < count; ++i) {
        const auto [xv, yv] = Dot(i);
        bool outside = false;
        // X is tested even when Y has already failed, so a dot beyond a corner sets the flags of
        // both sides.
        if (yv < YMin)
            bDotsBelowYMin = outside = true;
        else if (yv > YMax)
            bDotsAboveYMax = outside = true;
        if (xv < XMin)
            bDotsBelowXMin = outside = true;
        else if (xv > XMax)
            bDotsAboveXMax = outside = true;
        // Comparisons with NaN are false, so such a dot passes as inside; it is dropped here,
        // before the conversion to int, which is undefined for NaN.
        if (outside || std::isnan(xv) || std::isnan(yv))
            continue;
        // A flat axis (its scale not drawn, so not widened) puts every dot on the axis's origin.
        const int x = static_cast<int>(DeltaX != 0 ? X0 + (xv - XMin) / DeltaX * (NPixelX - 1) : X0);
        // Pixels grow downwards, so YMax lies at Y0. With Y0 20, NPixelY 101 and a range of 0 to
        // 10, the value 10 lands on 20, 5 on 70 and 0 on 120.
        const int y = static_cast<int>(DeltaY != 0 ? Y0 - (yv - YMax) / DeltaY * (NPixelY - 1) : Y0);
        // The first dot in a cell wins, and later ones there are skipped even if their layout
        // differs. This bounds the drawing work on dense data, while the flags above still count
        // every dot.
        if (!cells.Take(x, y))
            continue;
        LayoutCode code = DotLayoutCode(i);
        // The next code is the highlighted twin that SetLayout registered.
        if (highlight && PtInSelection(CPoint(x, y)))
            code = static_cast<LayoutCode>(code + 1);
        // Runs of dots with the same layout reuse the colours found last, saving a map lookup per
        // dot.
        if (code != lastCode) {
            const auto found = LayoutColors.find(code);
            lastColour = found == LayoutColors.end() ? black : found->second;
            lastCode = code;
        }
        dots.Dot(x, y, lastColour.first, lastColour.second);
    }
    // Must follow the loop, which has just set the flags that decide which buttons show.
    DrawAdditionalButtons(dc);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

} // namespace Velt::Graphics
