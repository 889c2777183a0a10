#include "graphics/report/ECGStrip.h"

#include "graphics/report/DrawingPrimitives.h"
#include "model/Rounding.h"
#include "vcore/VeltColorref.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

namespace Velt::Graphics {

using namespace Velt::Platform;
using Velt::Core::SmoothColor;

namespace {

// More thin intervals than this cannot be told apart on any device; such a grid is drawn as its tint.
constexpr double kMostIntervals = 1.0e6;

// Positions of the thin lines: rounded, halves away from zero.
int GridPosition(double origin, double extent, int i, double count) {
    return static_cast<int>(std::lround(origin + extent * i / count));
}

// Lines of one pen, drawn in one call: a grid has hundreds of them.
class CLineBatch {
public:
    void Add(int x1, int y1, int x2, int y2) {
        m_points.push_back({x1, y1});
        m_points.push_back({x2, y2});
        m_counts.push_back(2);
    }
    void Draw(CDC* dc, CPen* pen) {
        if (m_counts.empty())
            return;
        dc->SelectObject(pen);
        dc->PolyPolyline(m_points.data(), m_counts.data(), static_cast<int>(m_counts.size()));
        m_points.clear();
        m_counts.clear();
    }

private:
    std::vector<POINT> m_points;
    std::vector<DWORD> m_counts;
};

} // namespace

std::string SpeedText(const CGridOptions& grid) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << grid.GetXSpeed() << " mm/s " << grid.GetYSpeed() << " mm/mV";
    return text.str();
}

CGridLines ECGGridLines(CRect rect, float seconds, float milliVolts, int rows, const CGridOptions& o) {
    CGridLines lines;
    if (!o.bDrawGrid || o.GridXThin <= 0 || o.GridYThin <= 0 || o.GridXThick <= 0 || o.GridYThick <= 0)
        return lines;
    lines.Visible = true;
    const double nX = double(seconds) * 1000.0 / o.GridXThin;
    const double nY = double(rows) * double(milliVolts) * 1000.0 / o.GridYThin;
    const double width = rect.Width();
    const double height = rect.Height();
    const bool countable =
        std::isfinite(nX) && std::isfinite(nY) && nX >= 0.0 && nY >= 0.0 && nX < kMostIntervals && nY < kMostIntervals;

    bool thinLines = o.MinThinSpacing >= 0;
    bool grid = o.MinThickSpacing >= 0 && countable;
    if (countable && nX > 1.0) {
        for (int i = 1; i <= 4 && i < nX; ++i) {
            const int p = i == 1 ? rect.left : GridPosition(rect.left, width, i - 1, nX);
            if (std::abs(p - GridPosition(rect.left, width, i, nX)) < o.MinThinSpacing)
                thinLines = false;
            if (std::abs(p - GridPosition(rect.left, width, i + 4, nX)) < o.MinThickSpacing)
                grid = false;
        }
    }
    if (countable && nY >= 1.0) {
        for (int i = 1; i <= 4 && i <= nY; ++i) {
            const int p = i == 1 ? 0 : GridPosition(0.0, height, i - 1, nY);
            if (std::abs(p - GridPosition(0.0, height, i, nY)) < o.MinThinSpacing)
                thinLines = false;
            if (std::abs(p - GridPosition(0.0, height, i + 4, nY)) < o.MinThickSpacing)
                grid = false;
        }
    }
    if (!grid) {
        lines.Tint = true;
        return lines;
    }

    const int lastX = static_cast<int>(nX);
    const int lastY = static_cast<int>(std::floor(nY));
    auto x = [&](int i) { return GridPosition(rect.left, width, i, nX); };
    auto y = [&](int i) { return GridPosition(rect.top, height, i, nY); };
    auto thickX = [&](int i, int every) { return (static_cast<long long>(i) * o.GridXThin) % every == 0; };
    auto thickY = [&](int i, int every) { return (static_cast<long long>(i) * o.GridYThin) % every == 0; };
    auto vertical = [&](std::vector<CGridLines::Segment>& to, int i) {
        to.push_back({{x(i), rect.top}, {x(i), rect.bottom}});
    };
    auto horizontal = [&](std::vector<CGridLines::Segment>& to, int i) {
        to.push_back({{rect.left, y(i)}, {rect.right, y(i)}});
    };

    if (thinLines) {
        if (o.LineMode != 1) {
            for (int i = 0; i <= lastX; ++i)
                if (!thickX(i, o.GridXThick))
                    vertical(lines.Thin, i);
            for (int i = 0; i <= lastY; ++i)
                if (!thickY(i, o.GridYThick))
                    horizontal(lines.Thin, i);
        } else {
            // One pixel wide grids (the report's) mark the thin crossings with small crosses instead of lines.
            for (int i = 0; i < lastX; ++i) {
                if (thickX(i, o.GridXThick))
                    continue;
                for (int j = 0; j <= lastY; ++j) {
                    if (thickY(j, o.GridYThick))
                        continue;
                    const int cx = x(i), cy = y(j);
                    lines.Thin.push_back({{cx - 2, cy}, {cx + 2, cy}});
                    lines.Thin.push_back({{cx, cy - 2}, {cx, cy + 2}});
                }
            }
        }
    }
    for (int i = 0; i <= lastX; ++i)
        if (thickX(i, o.GridXThick))
            vertical(lines.Thick, i);
    if (nY >= 1.0)
        for (int i = 1; i <= lastY; ++i)
            if (thickY(i, o.GridYThick))
                horizontal(lines.Thick, i);
    if (o.bEmphasizedGrid) {
        for (int i = 0; i <= lastX; ++i)
            if (thickX(i, 2 * o.GridXThick))
                vertical(lines.Emphasized, i);
        for (int i = 1; i <= lastY; ++i)
            if (thickY(i, 2 * o.GridYThick))
                horizontal(lines.Emphasized, i);
    }
    return lines;
}

void DrawECGGrid(CDC* dc, CRect rect, float seconds, float milliVolts, int rows, const CGridOptions* options) {
    const CGridOptions defaults;
    const CGridOptions& o = options ? *options : defaults;
    const CGridLines grid = dc ? ECGGridLines(rect, seconds, milliVolts, rows, o) : CGridLines();
    if (!grid.Visible)
        return;
    if (grid.Tint) {
        CBrush tint(SmoothColor(o.rgbGridColor, 0.9f));
        dc->FillRect(&rect, &tint);
        return;
    }
    const bool onePixel = o.LineMode == 1;
    const COLORREF thinColour = onePixel ? o.rgbGridColor : SmoothColor(o.rgbGridColor, 0.6666667f);
    const COLORREF thickColour =
        onePixel ? o.rgbGridColor : SmoothColor(o.rgbGridColor, o.bEmphasizedGrid ? 0.3333333f : 0.0f);
    const COLORREF emphasizedColour = onePixel ? o.rgbGridColor : SmoothColor(o.rgbGridColor, -0.25f);
    CPen thinPen(o.ThinPenStyle, onePixel ? 1 : o.ThinWidth, thinColour);
    CPen thickPen(o.ThickPenStyle, onePixel ? 1 : o.ThickWidth, thickColour);
    CPen emphasizedPen(o.ThickPenStyle, onePixel ? 1 : o.ThickWidth, emphasizedColour);
    CPen* oldPen = dc->SelectObject(&thinPen);

    CLineBatch lines;
    for (const auto& [from, to] : grid.Thin)
        lines.Add(from.x, from.y, to.x, to.y);
    lines.Draw(dc, &thinPen);
    for (const auto& [from, to] : grid.Thick)
        lines.Add(from.x, from.y, to.x, to.y);
    lines.Draw(dc, &thickPen);
    if (o.bEmphasizedGrid) {
        for (const auto& [from, to] : grid.Emphasized)
            lines.Add(from.x, from.y, to.x, to.y);
        lines.Draw(dc, &emphasizedPen);
    }

    if (o.bDrawFrame) {
        CPen framePen(PS_SOLID, 1, o.rgbFrameColor);
        if (o.bFrameInOwnColor)
            dc->SelectObject(&framePen);
        const POINT outline[5] = {{rect.left, rect.top},
                                  {rect.right - 1, rect.top},
                                  {rect.right - 1, rect.bottom - 1},
                                  {rect.left, rect.bottom - 1},
                                  {rect.left, rect.top}};
        dc->Polyline(outline, 5);
        dc->SelectObject(oldPen);
    }
    dc->SelectObject(oldPen);

    if (o.bDrawSpeedText && o.GridStyle == CGridOptions::GS_PAPER) {
        CFont font;
        const LOGFONT lf = SystemFontWith(o.FontSize, 400, "Arial");
        font.CreateFontIndirect(&lf);
        CFont* oldFont = dc->SelectObject(&font);
        const int oldMode = dc->SetBkMode(TRANSPARENT);
        const std::string text = SpeedText(o);
        const CSize size = dc->GetTextExtent(text);
        dc->TextOut(rect.right - size.cx, rect.bottom - size.cy, text);
        dc->SetBkMode(oldMode);
        dc->SelectObject(oldFont);
    }
}

namespace {

// The anti-aliased segment: both ends in the colour, the pixels between spread over the two nearest rows (or
// columns) by the fraction of the exact position.
void AntiAliasedLine(CDC* dc, CPoint a, CPoint b, COLORREF colour) {
    dc->SetPixel(a.x, a.y, colour);
    dc->SetPixel(b.x, b.y, colour);
    auto blend = [&](int px, int py, double share) {
        const COLORREF existing = dc->GetPixel(px, py);
        auto channel = [share](int e, int c) { return static_cast<int>(e * share + c * (1.0 - share)); };
        dc->SetPixel(px, py,
                     RGB(channel(GetRValue(existing), GetRValue(colour)),
                         channel(GetGValue(existing), GetGValue(colour)),
                         channel(GetBValue(existing), GetBValue(colour))));
    };
    const int dx = b.x - a.x, dy = b.y - a.y;
    if (dx == 0 && dy == 0)
        return; // samples on one pixel: nothing lies between the ends
    if (std::abs(dx) >= std::abs(dy)) {
        const int step = dx > 0 ? 1 : -1;
        for (int px = a.x + step; px != b.x; px += step) {
            const double exact = a.y + double(dy) * (px - a.x) / dx;
            const int row = static_cast<int>(std::floor(exact));
            const double f = exact - row;
            blend(px, row, f);
            blend(px, row + 1, 1.0 - f);
        }
    } else {
        const int step = dy > 0 ? 1 : -1;
        for (int py = a.y + step; py != b.y; py += step) {
            const double exact = a.x + double(dx) * (py - a.y) / dy;
            const int column = static_cast<int>(std::floor(exact));
            const double f = exact - column;
            blend(column, py, f);
            blend(column + 1, py, 1.0 - f);
        }
    }
}

// The pixels a wide pen's stroke of one segment sets, by the segment's step (the difference of its ends). Both ends
// are whole pixels and the context moves its pictures by whole pixels at most, so a step's stroke is the same pixels
// wherever the segment lies: each step is stroked once, into a small picture of its own, and kept for every trace
// drawn with that pen. Steps beyond the reach have no stamp (their segments are stroked as they come).
class CStrokeStamps {
public:
    static constexpr int kReach = 48;
    // A stretch of a stamp's pixels along one row: offsets from the segment's start, both ends included.
    struct SSpan {
        int dy, dxFrom, dxTo;
    };
    using CStamp = std::vector<SSpan>;
    CStrokeStamps(UINT style, int width) : m_Style(style), m_Width(width) {}
    // How far a stroke reaches past the ends of its segment, at most.
    int Margin() const { return m_Width + 2; }
    // The pixels of the step as stretches along rows, top to bottom; null when it has none.
    const CStamp* Stamp(int dx, int dy) {
        if (std::abs(dx) > kReach || std::abs(dy) > kReach)
            return nullptr;
        std::atomic<const CStamp*>& slot = m_Stamps[(dy + kReach) * (2 * kReach + 1) + dx + kReach];
        if (const CStamp* stamp = slot.load(std::memory_order_acquire))
            return stamp->empty() ? nullptr : stamp;
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!slot.load(std::memory_order_relaxed)) {
            m_Kept.push_back(Stroke(dx, dy));
            slot.store(&m_Kept.back(), std::memory_order_release);
        }
        const CStamp* stamp = slot.load(std::memory_order_relaxed);
        return stamp->empty() ? nullptr : stamp;
    }
    // Whether the upright segments of one column, joined end to end, set the pixels of the one upright segment from
    // their lowest to their highest point (where that is no longer than the reach): the stamp of an upright step is
    // the same pixels either way up, and the union of the stamps of any two steps it parts into. Found once for the
    // pen from the stamps themselves; a trace has several joined samples in most columns.
    bool UprightStepsJoin() {
        std::call_once(m_JoinFound, [this] { m_Join = FindWhetherUprightStepsJoin(); });
        return m_Join;
    }

private:
    using CPixels = std::vector<std::pair<int, int>>; // (y, x), sorted
    static CPixels PixelsOf(const CStamp& stamp, int x, int y) {
        CPixels pixels;
        for (const SSpan& span : stamp)
            for (int dx = span.dxFrom; dx <= span.dxTo; ++dx)
                pixels.emplace_back(y + span.dy, x + dx);
        std::sort(pixels.begin(), pixels.end());
        pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
        return pixels;
    }
    bool FindWhetherUprightStepsJoin() {
        for (int d = 1; d <= kReach; ++d) {
            const CStamp* down = Stamp(0, d);
            const CStamp* up = Stamp(0, -d);
            if (!down || !up || PixelsOf(*down, 0, 0) != PixelsOf(*up, 0, d))
                return false;
        }
        for (int d1 = 1; d1 < kReach; ++d1)
            for (int d2 = 1; d1 + d2 <= kReach; ++d2) {
                CPixels parts = PixelsOf(*Stamp(0, d1), 0, 0);
                const CPixels second = PixelsOf(*Stamp(0, d2), 0, d1);
                parts.insert(parts.end(), second.begin(), second.end());
                std::sort(parts.begin(), parts.end());
                parts.erase(std::unique(parts.begin(), parts.end()), parts.end());
                if (parts != PixelsOf(*Stamp(0, d1 + d2), 0, 0))
                    return false;
            }
        return true;
    }

    // Empty when the stroke reaches the small picture's edge (a pen this shape of stamp cannot hold).
    CStamp Stroke(int dx, int dy) const {
        const int margin = Margin();
        const int width = std::abs(dx) + 2 * margin + 1, height = std::abs(dy) + 2 * margin + 1;
        const CPoint start(margin + std::max(0, -dx), margin + std::max(0, -dy));
        CImageDC picture(width, height);
        // Clipped, as the traces are drawn.
        picture.IntersectClipRect(0, 0, width, height);
        CPen pen(m_Style, m_Width, RGB(0, 0, 0));
        CPen* old = picture.SelectObject(&pen);
        picture.MoveTo(start.x, start.y);
        picture.LineTo(start.x + dx, start.y + dy);
        picture.SelectObject(old);
        picture.DeleteDC();
        CStamp spans;
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(picture.Picture().constScanLine(y));
            for (int x = 0; x < width; ++x) {
                if ((row[x] & 0xFFFFFFu) == 0xFFFFFFu)
                    continue;
                if (x == 0 || y == 0 || x == width - 1 || y == height - 1)
                    return {};
                if (!spans.empty() && spans.back().dy == y - start.y && spans.back().dxTo == x - start.x - 1)
                    ++spans.back().dxTo;
                else
                    spans.push_back({y - start.y, x - start.x, x - start.x});
            }
        }
        return spans;
    }

    const UINT m_Style;
    const int m_Width;
    std::mutex m_Mutex;
    std::array<std::atomic<const CStamp*>, (2 * kReach + 1) * (2 * kReach + 1)> m_Stamps{};
    std::deque<CStamp> m_Kept;
    std::once_flag m_JoinFound;
    bool m_Join = false;
};

// The stamps of a pen, made once for the program.
CStrokeStamps& StampsOf(UINT style, int width) {
    static std::mutex mutex;
    static std::map<std::pair<UINT, int>, std::unique_ptr<CStrokeStamps>> stamps;
    std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<CStrokeStamps>& kept = stamps[{style, width}];
    if (!kept)
        kept = std::make_unique<CStrokeStamps>(style, width);
    return *kept;
}

// The stamps for a trace drawn with the options' wide solid pen into a picture, copied over what is there, where the
// context moves by whole pixels; null where the segments must be stroked (thin pens are fast as they are).
CStrokeStamps* StampsFor(CDC* dc, const CSignalOptions& o) {
    if (o.bAntiAliased || o.PenWidth <= 1 || (o.PenStyle & PS_STYLE_MASK) != PS_SOLID || !dc->Image() ||
        dc->GetROP2() != R2_COPYPEN)
        return nullptr;
    const QPainter* painter = dc->Painter();
    if (!painter || painter->opacity() < 1.0 || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    const QTransform t = painter->worldTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::trunc(t.dx()) || t.dy() != std::trunc(t.dy()))
        return nullptr;
    return &StampsOf(static_cast<UINT>(o.PenStyle), o.PenWidth);
}

// The buffers of a trace's runs. A thread keeps the last ones it used for its next trace: a page draws thousands of
// traces, and buffers of this size made and given back for each cost the system more than drawing the trace.
struct STraceBuffers {
    std::vector<POINT> run;
    std::vector<unsigned char> cells;
    std::vector<int> rowFrom, rowTo;
    std::vector<POINT> runs, stroked;
    std::vector<DWORD> counts, strokedCounts;
    bool cellsClear = true;
    // Buffers grown this large by an uncommonly long trace are not kept.
    bool WorthKeeping() const {
        const std::size_t bytes = (run.capacity() + runs.capacity() + stroked.capacity()) * sizeof(POINT) +
                                  cells.capacity() + (rowFrom.capacity() + rowTo.capacity()) * sizeof(int) +
                                  (counts.capacity() + strokedCounts.capacity()) * sizeof(DWORD);
        return bytes <= (std::size_t(4) << 20);
    }
};

std::unique_ptr<STraceBuffers>& KeptTraceBuffers() {
    thread_local std::unique_ptr<STraceBuffers> kept;
    return kept;
}

std::unique_ptr<STraceBuffers> TakeTraceBuffers() {
    std::unique_ptr<STraceBuffers>& kept = KeptTraceBuffers();
    return kept ? std::move(kept) : std::make_unique<STraceBuffers>();
}

// Collects connected points and draws them as one polyline per run (a run ends where the trace moves). With stamps,
// a run's pixels are the union of its segments' stamps, written straight into a 32-bit picture that takes them so,
// else set row by row with a one-pixel pen of the trace's colour: the pixels of stroking its segments one after
// another.
class CTraceRuns {
public:
    CTraceRuns(CDC* dc, bool antiAliased, COLORREF colour, CStrokeStamps* stamps = nullptr)
        : m_dc(dc), m_antiAliased(antiAliased), m_colour(colour), m_stamps(stamps) {
        m_run.clear();
    }
    ~CTraceRuns() {
        Flush();
        if (!KeptTraceBuffers() && m_buffers->WorthKeeping())
            KeptTraceBuffers() = std::move(m_buffers);
    }
    CTraceRuns(const CTraceRuns&) = delete;
    CTraceRuns& operator=(const CTraceRuns&) = delete;
    void MoveTo(CPoint p) {
        Flush();
        m_run.push_back(p);
    }
    void LineTo(CPoint p) {
        if (m_antiAliased && !m_run.empty())
            AntiAliasedLine(m_dc, m_run.back(), p, m_colour);
        m_run.push_back(p);
    }
    bool HasPoint() const { return !m_run.empty() || m_hadPoint; }
    void Flush() {
        if (!m_run.empty())
            m_hadPoint = true;
        if (!m_antiAliased && m_run.size() >= 2) {
            if (m_stamps)
                Stamp();
            else
                m_dc->Polyline(m_run.data(), static_cast<int>(m_run.size()));
        }
        m_run.clear();
    }

private:
    // Sets the run's pixels through its stamps, piece by piece: each piece a stretch of segments whose box (within
    // the clip) holds few enough pixels to be marked in a small buffer. Pixels of two pieces or of a stamp and a
    // stroke may coincide, which sets them twice in the one colour.
    void Stamp() {
        CRect clip;
        if (m_dc->GetClipBox(&clip) == NULLREGION)
            return;
        m_runs.clear();
        m_counts.clear();
        m_stroked.clear();
        m_strokedCounts.clear();
        const int margin = m_stamps->Margin();
        // Where the picture takes the pixels straight, each stamp's stretches are set as they come: setting a pixel
        // again in the one colour changes nothing, so they set the union of the stamps without marking it first.
        if (const std::optional<CDC::CLevelWriter> writer = m_dc->LevelWriter(m_colour)) {
            const auto outside = [&](POINT a, POINT b) {
                return std::max(a.x, b.x) + margin < clip.left || std::min(a.x, b.x) - margin >= clip.right ||
                       std::max(a.y, b.y) + margin < clip.top || std::min(a.y, b.y) - margin >= clip.bottom;
            };
            WalkStamps(1, m_run.size(), [&](const CStrokeStamps::CStamp& stamp, POINT a, POINT b) {
                if (outside(a, b))
                    return;
                for (const CStrokeStamps::SSpan& span : stamp)
                    writer->Level(a.y + span.dy, a.x + span.dxFrom, a.x + span.dxTo);
            });
            if (!m_strokedCounts.empty())
                m_dc->PolyPolyline(m_stroked.data(), m_strokedCounts.data(), static_cast<int>(m_strokedCounts.size()));
            return;
        }
        std::size_t first = 1;
        while (first < m_run.size()) {
            CRect box(m_run[first - 1].x, m_run[first - 1].y, m_run[first - 1].x, m_run[first - 1].y);
            std::size_t last = first;
            for (; last < m_run.size(); ++last) {
                const POINT& p = m_run[last];
                const CRect grown(std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x),
                                  std::max(box.bottom, p.y));
                if (last > first && Cells(grown, clip, margin).Area() > kMostCells)
                    break;
                box = grown;
            }
            StampPiece(first, last, Cells(box, clip, margin));
            first = last;
        }
        if (!m_counts.empty()) {
            CPen thin(PS_SOLID, 1, m_colour);
            CPen* wide = m_dc->SelectObject(&thin);
            m_dc->PolyPolyline(m_runs.data(), m_counts.data(), static_cast<int>(m_counts.size()));
            m_dc->SelectObject(wide);
        }
        if (!m_strokedCounts.empty())
            m_dc->PolyPolyline(m_stroked.data(), m_strokedCounts.data(), static_cast<int>(m_strokedCounts.size()));
    }

    static constexpr long long kMostCells = 1LL << 18;
    // Marks count cells from there: a stamp's stretches are a few pixels long, too short for a call to memset.
    static void SetCells(unsigned char* cells, int count) {
        constexpr std::uint32_t kFour = 0x01010101u;
        if (count >= 8) {
            std::memset(cells, 1, static_cast<std::size_t>(count));
        } else if (count >= 4) {
            std::memcpy(cells, &kFour, 4);
            std::memcpy(cells + count - 4, &kFour, 4);
        } else if (count >= 2) {
            std::memcpy(cells, &kFour, 2);
            std::memcpy(cells + count - 2, &kFour, 2);
        } else {
            cells[0] = 1;
        }
    }
    // The pixels a piece's strokes can set within the clip: its points' box widened by the pen's reach.
    struct SCells {
        long long left, top, right, bottom; // inclusive
        long long Area() const { return right < left || bottom < top ? 0 : (right - left + 1) * (bottom - top + 1); }
    };
    static SCells Cells(const CRect& box, const CRect& clip, int margin) {
        return {
            std::max<long long>(static_cast<long long>(box.left) - margin, clip.left),
            std::max<long long>(static_cast<long long>(box.top) - margin, clip.top),
            std::min<long long>(static_cast<long long>(box.right) + margin, static_cast<long long>(clip.right) - 1),
            std::min<long long>(static_cast<long long>(box.bottom) + margin, static_cast<long long>(clip.bottom) - 1)};
    }

    // Calls mark(stamp, a, b) for the segments [first, last) of the run with stamps, upright segments of one column
    // joined end to end given as the one segment they cover; the segments without a stamp go to the stroked ones.
    template <class Mark> void WalkStamps(std::size_t first, std::size_t last, Mark&& mark) {
        const bool join = m_stamps->UprightStepsJoin();
        bool upright = false;
        int column = 0, low = 0, high = 0;
        const auto markUpright = [&] {
            if (upright && high > low)
                mark(*m_stamps->Stamp(0, high - low), {column, low}, {column, high});
            upright = false;
        };
        const POINT* const run = m_run.data();
        for (std::size_t i = first; i < last; ++i) {
            const POINT a = run[i - 1], b = run[i];
            if (a.x == b.x && a.y == b.y)
                continue; // a segment of no length draws nothing
            if (join && a.x == b.x) {
                const int from = std::min(a.y, b.y), to = std::max(a.y, b.y);
                if (upright && a.x == column && a.y >= low && a.y <= high &&
                    std::max(high, to) - std::min(low, from) <= CStrokeStamps::kReach) {
                    low = std::min(low, from);
                    high = std::max(high, to);
                    continue;
                }
                markUpright();
                if (to - from <= CStrokeStamps::kReach) {
                    upright = true;
                    column = a.x;
                    low = from;
                    high = to;
                    continue;
                }
            }
            markUpright();
            const CStrokeStamps::CStamp* stamp = m_stamps->Stamp(b.x - a.x, b.y - a.y);
            if (!stamp) {
                m_stroked.push_back(a);
                m_stroked.push_back(b);
                m_strokedCounts.push_back(2);
                continue;
            }
            mark(*stamp, a, b);
        }
        markUpright();
    }

    // Marks the stamps of segments [first, last) in the cells and adds the rows' stretches of marked pixels.
    void StampPiece(std::size_t first, std::size_t last, const SCells& cells) {
        // A piece whose strokes all lie outside the clip (most of a trace that crosses a band's edge) sets nothing,
        // its segments beyond the stamps' reach included.
        if (cells.Area() <= 0)
            return;
        const int w = static_cast<int>(cells.right - cells.left + 1);
        const int h = static_cast<int>(cells.bottom - cells.top + 1);
        const int x0 = static_cast<int>(cells.left), y0 = static_cast<int>(cells.top);
        // The cells are all clear between pieces (each row is cleared once read), so only the ones a larger piece
        // adds need clearing; after a piece cut short by an error every cell is cleared again.
        const std::size_t area = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        if (!m_buffers->cellsClear)
            m_cells.assign(std::max(area, m_cells.size()), 0);
        else if (m_cells.size() < area)
            m_cells.resize(area, 0);
        m_buffers->cellsClear = false;
        m_rowFrom.assign(static_cast<std::size_t>(h), w);
        m_rowTo.assign(static_cast<std::size_t>(h), -1);
        unsigned char* const marks = m_cells.data();
        int* const rowFrom = m_rowFrom.data();
        int* const rowTo = m_rowTo.data();
        const int margin = m_stamps->Margin();
        const auto mark = [&](const CStrokeStamps::CStamp& stamp, POINT a, POINT b) {
            // A segment whose stroke lies wholly outside the clip (a band's, say) sets nothing.
            if (std::max(a.x, b.x) + margin < x0 || std::min(a.x, b.x) - margin >= x0 + w ||
                std::max(a.y, b.y) + margin < y0 || std::min(a.y, b.y) - margin >= y0 + h)
                return;
            for (const CStrokeStamps::SSpan& span : stamp) {
                const int y = a.y + span.dy - y0;
                const int from = std::max(a.x + span.dxFrom - x0, 0), to = std::min(a.x + span.dxTo - x0, w - 1);
                if (y < 0 || y >= h || from > to)
                    continue; // outside the clip
                unsigned char* const row = marks + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
                SetCells(row + from, to - from + 1);
                rowFrom[y] = std::min(rowFrom[y], from);
                rowTo[y] = std::max(rowTo[y], to);
            }
        };
        WalkStamps(first, last, mark);
        // Each stretch of marked pixels along a row as a level line one past its last pixel (a line leaves that out).
        // A trace's rows are mostly clear between its stretches: clear cells are passed over eight at a time.
        for (int y = 0; y < h; ++y) {
            unsigned char* row = m_cells.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
            const int from = m_rowFrom[static_cast<std::size_t>(y)], to = m_rowTo[static_cast<std::size_t>(y)];
            for (int x = from; x <= to; ++x) {
                std::uint64_t eight = 0;
                while (x + 8 <= to + 1 && (std::memcpy(&eight, row + x, 8), eight == 0))
                    x += 8;
                if (x > to)
                    break;
                if (!row[x])
                    continue;
                const int start = x;
                while (x + 1 <= to && row[x + 1])
                    ++x;
                m_runs.push_back({start + x0, y + y0});
                m_runs.push_back({x + 1 + x0, y + y0});
                m_counts.push_back(2);
            }
            if (from <= to)
                std::fill(row + from, row + to + 1, static_cast<unsigned char>(0));
        }
        m_buffers->cellsClear = true;
    }

    CDC* m_dc;
    bool m_antiAliased;
    COLORREF m_colour;
    CStrokeStamps* m_stamps;
    bool m_hadPoint = false;
    std::unique_ptr<STraceBuffers> m_buffers = TakeTraceBuffers();
    std::vector<POINT>& m_run = m_buffers->run;
    std::vector<unsigned char>& m_cells = m_buffers->cells;
    std::vector<int>&m_rowFrom = m_buffers->rowFrom, &m_rowTo = m_buffers->rowTo;
    std::vector<POINT>&m_runs = m_buffers->runs, &m_stroked = m_buffers->stroked;
    std::vector<DWORD>&m_counts = m_buffers->counts, &m_strokedCounts = m_buffers->strokedCounts;
};

void DrawColumns(CDC* dc, const CRect& rect, const std::int16_t* first, std::size_t count, double pps, int x0,
                 int baseline, double ppc, std::int16_t invalid) {
    auto yOf = [&](int v) { return AddHalfAndTruncateToInt(baseline - v * ppc); };
    std::vector<POINT> points;
    std::vector<DWORD> counts;
    bool previous = false;
    int previousLow = 0, previousHigh = 0;
    const int columns = rect.Width();
    for (int i = 0; i < columns; ++i) {
        const std::size_t from = static_cast<std::size_t>(i / pps);
        if (from >= count || first[from] == invalid) {
            previous = false;
            continue;
        }
        const std::size_t to = std::min(count, std::max(from + 1, static_cast<std::size_t>((i + 1) / pps)));
        int lowest = first[from], highest = first[from];
        for (std::size_t k = from + 1; k < to; ++k) {
            if (first[k] == invalid)
                continue;
            lowest = std::min<int>(lowest, first[k]);
            highest = std::max<int>(highest, first[k]);
        }
        int yLow = yOf(lowest), yHigh = yOf(highest);
        // Joined to the previous column, so that steep edges stay unbroken.
        if (previous && previousHigh > yLow)
            yLow = previousHigh;
        if (previous && previousLow < yHigh)
            yHigh = previousLow;
        previous = true;
        previousLow = yLow;
        previousHigh = yHigh;
        const int x = x0 + i;
        // Both ends are covered: the stroke runs one pixel past its top, since a line leaves out its last pixel.
        points.push_back({x, yLow});
        points.push_back({x, yHigh - 1});
        counts.push_back(2);
    }
    if (!counts.empty())
        dc->PolyPolyline(points.data(), counts.data(), static_cast<int>(counts.size()));
}

void DrawNumber(CDC* dc, int number, int x, int y, int baseline, bool stems) {
    const std::string text = std::to_string(number);
    const CSize size = dc->GetTextExtent(text);
    const int textX = static_cast<int>(x - size.cx * 0.5);
    const bool below = y > baseline;
    if (!stems) {
        dc->TextOut(textX, below ? baseline - size.cy : baseline, text);
        dc->MoveTo(x, below ? baseline : baseline - 1);
        dc->LineTo(x, y);
    } else {
        dc->TextOut(textX, below ? baseline - 2 * size.cy : baseline + size.cy, text);
        dc->MoveTo(x, baseline);
        dc->LineTo(x, below ? baseline - size.cy : baseline + size.cy);
    }
}

} // namespace

void DrawSignal(CDC* dc, CRect rect, const std::int16_t* first, const std::int16_t* end, double pixelsPerSample,
                double pixelsPerCount, int xShift, int yOffset, const CSignalOptions* options,
                std::int16_t invalidSample, const CRect* working) {
    const CSignalOptions defaults;
    const CSignalOptions& o = options ? *options : defaults;
    if (!dc)
        return;
    // The trace stays inside the working rectangle. Every context here draws into an image already, so a buffer of
    // its own would change no pixel; a clip gives the same picture without copying the rectangle twice.
    const bool clipToWorking = working && !o.bDirectDraw;
    int saved = 0;
    if (clipToWorking) {
        saved = dc->SaveDC();
        dc->IntersectClipRect(working);
    }
    CPen pen(o.PenStyle, o.PenWidth, o.rgbColor);
    CPen* oldPen = dc->SelectObject(&pen);

    const std::size_t count = first && end > first ? static_cast<std::size_t>(end - first) : 0;
    const bool usable =
        count > 0 && pixelsPerSample > 0.0 && std::isfinite(pixelsPerSample) && std::isfinite(pixelsPerCount);
    const int baseline = static_cast<int>(rect.top + (rect.bottom - rect.top) * 0.5) - yOffset;
    const int x0 = rect.left + xShift;
    if (usable) {
        // Compared with an int limit only, so a count beyond 10^18 samples per pixel may stand at 10^18.
        const std::int64_t samplesPerPixel = AddHalfAndTruncate(std::min(1.0 / pixelsPerSample, 1e18));
        // Where every position of the trace lies well inside an int (x grows with the sample, y is bounded by the
        // sample type's range), the rounding needs no range checks: the same values at a fraction of the cost, which
        // counts for traces of thousands of samples.
        constexpr double kSafe = 1.0e9;
        const double xFirst = double(o.SampleOffset) * pixelsPerSample + x0;
        const double xLast = (double(count - 1) + o.SampleOffset) * pixelsPerSample + x0;
        const double yReach = std::abs(double(baseline)) + 32768.0 * std::abs(pixelsPerCount);
        const bool inRange = std::abs(xFirst) < kSafe && std::abs(xLast) < kSafe && yReach < kSafe;
        const auto round = [inRange](double v) {
            return inRange ? static_cast<int>(v + 0.5) : AddHalfAndTruncateToInt(v);
        };
        auto xOf = [&](std::size_t c) { return round((double(c) + o.SampleOffset) * pixelsPerSample + x0); };
        auto yOf = [&](int v) { return round(baseline - v * pixelsPerCount); };
        const bool clip = o.bNoClip == 0;
        const int numberEvery = o.WriteNumAfterNSample;

        if (o.SignalStyle == 0 && samplesPerPixel >= o.SamplesPerPixelLimit) {
            DrawColumns(dc, rect, first, count, pixelsPerSample, x0, baseline, pixelsPerCount, invalidSample);
        } else if (o.SignalStyle == 0) {
            CTraceRuns trace(dc, o.bAntiAliased, o.rgbColor, StampsFor(dc, o));
            for (std::size_t c = 0; c < count; ++c) {
                const int x = xOf(c), y = yOf(first[c]);
                if (clip && x < rect.left) {
                    if (c + 1 < count && xOf(c + 1) > rect.left) {
                        long crossX = rect.left, crossY = 0;
                        CalcLine({x, y}, {xOf(c + 1), yOf(first[c + 1])}, nullptr, nullptr, &crossX, &crossY, false);
                        trace.MoveTo({rect.left, static_cast<int>(crossY)});
                    }
                    continue;
                }
                if (clip && x > rect.right && c > 0) {
                    if (xOf(c - 1) < rect.right) {
                        long crossX = rect.right, crossY = 0;
                        CalcLine({xOf(c - 1), yOf(first[c - 1])}, {x, y}, nullptr, nullptr, &crossX, &crossY, false);
                        trace.LineTo({rect.right, static_cast<int>(crossY)});
                    }
                    continue;
                }
                const bool gap = first[c] == invalidSample || (c > 0 && first[c - 1] == invalidSample);
                if (c == 0 || gap || !trace.HasPoint())
                    trace.MoveTo({x, y});
                else
                    trace.LineTo({x, y});
                if (numberEvery >= 1 && c % numberEvery == 0 && first[c] != invalidSample) {
                    trace.Flush();
                    DrawNumber(dc, o.FirstSampleNumber + static_cast<int>(c), x, y, baseline, false);
                    trace.MoveTo({x, y});
                }
            }
        } else if (o.SignalStyle == 1) {
            CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
            const int r = o.CircleRadius;
            for (std::size_t c = 0; c < count; ++c) {
                const int x = xOf(c);
                const bool valid = first[c] != invalidSample;
                if (numberEvery >= 1 && c % numberEvery == 0 && (!clip || (x >= rect.left && x <= rect.right)))
                    DrawNumber(dc, o.FirstSampleNumber + static_cast<int>(c), x, valid ? yOf(first[c]) : baseline,
                               baseline, true);
                if (!valid || (clip && (x < rect.left || x > rect.right)))
                    continue;
                const int y = yOf(first[c]);
                if (y > baseline) {
                    dc->MoveTo(x, baseline);
                    dc->LineTo(x, y - r);
                } else {
                    dc->MoveTo(x, baseline - 1);
                    dc->LineTo(x, y + r - 1);
                }
                dc->Ellipse(x - r, y - r, x + r + 1, y + r + 1);
            }
            if (auto* brush = dynamic_cast<CBrush*>(oldBrush))
                dc->SelectObject(brush);
        }
    }
    dc->SelectObject(oldPen);
    if (clipToWorking)
        dc->RestoreDC(saved);
}

SSignalRows SignalRows(CRect rect, const std::int16_t* first, const std::int16_t* end, double pixelsPerCount,
                       int yOffset, const CSignalOptions* options) {
    const CSignalOptions defaults;
    const CSignalOptions& o = options ? *options : defaults;
    constexpr SSignalRows kAll{std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
    if (!first || end <= first)
        return {};
    if (o.SignalStyle != 0 || o.WriteNumAfterNSample >= 1 || !std::isfinite(pixelsPerCount))
        return kAll;
    // Plain comparisons of the samples as they are (16 bits), which the compiler does many at a time on any
    // processor: a page asks this of every row for every band.
    const auto count = static_cast<std::size_t>(end - first);
    std::int16_t low = first[0], high = first[0];
    for (std::size_t i = 0; i < count; ++i) {
        const std::int16_t v = first[i];
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    const int baseline = static_cast<int>(rect.top + (rect.bottom - rect.top) * 0.5) - yOffset;
    const double a = baseline - low * pixelsPerCount, b = baseline - high * pixelsPerCount;
    // A wide pen reaches half its width past the line's ends; a whole width and a pixel more leave room for the
    // rounding of the points and of the pen's outline.
    const double margin = std::max(o.PenWidth, 1) + 1.0;
    const double top = std::floor(std::min(a, b) - margin), bottom = std::ceil(std::max(a, b) + margin) + 1.0;
    constexpr double kLimit = 1.0e9;
    return {static_cast<int>(std::clamp(top, -kLimit, kLimit)), static_cast<int>(std::clamp(bottom, -kLimit, kLimit))};
}

std::vector<POINT> CalibrationPulsePoints(CRect rect, const CGridOptions& grid, float xPaperSpeed, float yPaperSpeed,
                                          float pixelsPerMillimetre) {
    if (!(xPaperSpeed > 0.0f) || !(yPaperSpeed > 0.0f) || !(pixelsPerMillimetre > 0.0f) || grid.GridXThin <= 0 ||
        grid.GridYThin <= 0 || grid.GridXThick <= 0 || grid.GridYThick <= 0)
        return {};
    const double width = rect.Width(), height = rect.Height();
    const double nX = width / pixelsPerMillimetre / xPaperSpeed * 1000.0 / grid.GridXThin;
    const double nY = height / pixelsPerMillimetre / yPaperSpeed * 1000.0 / grid.GridYThin;
    if (!(nX > 0.0) || !(nY > 0.0) || nX >= kMostIntervals || nY >= kMostIntervals)
        return {};
    // The thick line at or below a count of thin intervals, one thick square (five thin ones) back.
    auto thickBelow = [](double count, int thin, int thick) {
        for (long long n = static_cast<long long>(count); n >= 0; --n)
            if (n * thin % thick == 0)
                return static_cast<int>(n) - 5;
        return -5;
    };
    int n = thickBelow(nX, grid.GridXThin, grid.GridXThick);
    const int m = thickBelow(nY, grid.GridYThin, grid.GridYThick);
    const int pulseWidth = static_cast<int>(xPaperSpeed * 0.2f * pixelsPerMillimetre); // 200 ms
    const int half = pulseWidth / 2;
    const int pulseHeight = static_cast<int>(yPaperSpeed * pixelsPerMillimetre); // 1 mV
    const int base = static_cast<int>(std::lround(rect.top + height * m / nY));
    int start = static_cast<int>(std::lround(rect.left + width * n / nX)) - half;
    while (start + 2 * half + pulseWidth > rect.right && n > 0) {
        n -= 5;
        start = static_cast<int>(std::lround(rect.left + width * n / nX)) - half;
    }
    return {{start, base},
            {start + half, base},
            {start + half, base - pulseHeight},
            {start + half + pulseWidth, base - pulseHeight},
            {start + half + pulseWidth, base},
            {start + 2 * half + pulseWidth, base}};
}

void DrawCalibrationPulse(CDC* dc, CRect rect, const CGridOptions& grid, float xPaperSpeed, float yPaperSpeed,
                          float pixelsPerMillimetre, const CSignalOptions& signal) {
    const std::vector<POINT> pulse = CalibrationPulsePoints(rect, grid, xPaperSpeed, yPaperSpeed, pixelsPerMillimetre);
    if (!dc || pulse.empty())
        return;
    CPen pen(PS_SOLID, 6, signal.rgbColor);
    CPen* oldPen = dc->SelectObject(&pen);
    dc->Polyline(pulse.data(), static_cast<int>(pulse.size()));
    dc->SelectObject(oldPen);
}

} // namespace Velt::Graphics
