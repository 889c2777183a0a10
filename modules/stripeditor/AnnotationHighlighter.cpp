#include "modules/stripeditor/AnnotationHighlighter.h"

#include <algorithm>
#include <climits>
#include <map>

namespace Velt::StripEditor {

using namespace AnnotationSpecification;
using Velt::Platform::CPoint;
using Velt::Platform::CRect;

namespace {

bool Meets(const CRect& a, const CRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Contains(const std::vector<CRect>& rects, CPoint point) {
    return std::any_of(rects.begin(), rects.end(), [&](const CRect& r) { return r.PtInRect(point); });
}

bool IsBeat(const CECGAnnotation& a) {
    return a.GetMode() == AM_BEAT || a.GetMode() == AM_UNCONFIRMED_BEAT;
}

} // namespace

int CAnnotationHighlighter::Entry::Width() const {
    int width = 0;
    for (const CRect& r : rects)
        width += r.Width();
    return width;
}

void CAnnotationHighlighter::Reset() {
    m_Remembered.clear();
    for (const Entry& entry : m_Entries)
        if (entry.highlighted)
            m_Remembered.push_back(entry.annotation);
    m_Entries.clear();
}

void CAnnotationHighlighter::Add(CECGAnnotation* annotation, const std::vector<CRect>& rects) {
    if (!annotation || rects.empty())
        return;
    auto it =
        std::find_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.annotation == annotation; });
    if (it == m_Entries.end()) {
        Entry entry;
        entry.annotation = annotation;
        entry.highlighted = std::find(m_Remembered.begin(), m_Remembered.end(), annotation) != m_Remembered.end();
        m_Entries.push_back(entry);
        it = std::prev(m_Entries.end());
    }
    it->rects.insert(it->rects.end(), rects.begin(), rects.end());
}

bool CAnnotationHighlighter::Track(int x, int y) {
    const CPoint point(x, y);
    bool changed = false;
    if (!m_bDrag || point == m_DragStart) {
        const std::vector<CECGAnnotation*> candidates = CandidatesAt(point);
        for (Entry& entry : m_Entries) {
            const bool candidate =
                std::find(candidates.begin(), candidates.end(), entry.annotation) != candidates.end();
            changed = changed || entry.highlighted != candidate;
            entry.highlighted = candidate;
        }
        return changed;
    }
    const std::vector<CRect> region = BuildDragRegion(point);
    for (Entry& entry : m_Entries) {
        bool meets = false;
        for (const CRect& r : entry.rects)
            for (const CRect& d : region)
                meets = meets || Meets(r, d);
        const bool beat = IsBeat(*entry.annotation);
        const bool fits = m_iKind == 2 || (m_iKind == 1) == beat;
        if (meets && fits) {
            changed = changed || !entry.highlighted;
            entry.highlighted = true;
            m_iKind = beat ? 1 : 0;
        } else if (entry.highlighted) {
            entry.highlighted = false;
            changed = true;
        }
    }
    return changed;
}

std::vector<CECGAnnotation*> CAnnotationHighlighter::CandidatesAt(CPoint point) const {
    int narrowest = INT_MAX;
    for (const Entry& entry : m_Entries)
        if (Contains(entry.rects, point))
            narrowest = std::min(narrowest, entry.Width());
    std::vector<CECGAnnotation*> candidates;
    for (const Entry& entry : m_Entries)
        if (Contains(entry.rects, point) && entry.Width() == narrowest)
            candidates.push_back(entry.annotation);
    return candidates;
}

void CAnnotationHighlighter::Clear() {
    for (Entry& entry : m_Entries)
        entry.highlighted = false;
    m_Remembered.clear();
    m_bDrag = false;
    m_iKind = 2;
}

bool CAnnotationHighlighter::Highlight(const CECGAnnotation* annotation) {
    if (!annotation) {
        Clear();
        return true;
    }
    for (Entry& entry : m_Entries)
        if (*entry.annotation == *annotation) {
            const bool changed = !entry.highlighted;
            entry.highlighted = true;
            return changed;
        }
    return false;
}

void CAnnotationHighlighter::BeginDrag(int x, int y) {
    m_DragStart = CPoint(x, y);
    m_bDrag = true;
}

void CAnnotationHighlighter::EndDrag() {
    m_bDrag = false;
    m_iKind = 2;
}

std::vector<CECGAnnotation*> CAnnotationHighlighter::GetHighlighted() const {
    std::vector<CECGAnnotation*> out;
    for (const Entry& entry : m_Entries)
        if (entry.highlighted)
            out.push_back(entry.annotation);
    return out;
}

std::vector<CRect> CAnnotationHighlighter::OutlineRects() const {
    std::map<int, CRect> rows;
    for (const Entry& entry : m_Entries) {
        if (!entry.highlighted)
            continue;
        for (const CRect& r : entry.rects) {
            auto [it, fresh] = rows.emplace(r.top, r);
            if (!fresh) {
                it->second.left = std::min(it->second.left, r.left);
                it->second.right = std::max(it->second.right, r.right);
            }
        }
    }
    std::vector<CRect> out;
    for (const auto& [top, rect] : rows)
        out.push_back(rect);
    return out;
}

std::vector<CRect> CAnnotationHighlighter::BuildDragRegion(CPoint point) const {
    CRect span(std::min(m_DragStart.x, point.x), std::min(m_DragStart.y, point.y), std::max(m_DragStart.x, point.x),
               std::max(m_DragStart.y, point.y));
    if (span.IsRectEmpty())
        span.InflateRect(1, 1);
    const CPoint upper = m_DragStart.y <= point.y ? m_DragStart : point;
    const CPoint lower = m_DragStart.y <= point.y ? point : m_DragStart;
    std::vector<CRect> out;
    if (m_Rows.empty()) {
        out.push_back(span);
        return out;
    }
    for (const CRect& row : m_Rows) {
        if (span.bottom < row.top || span.top >= row.bottom)
            continue;
        const bool upperIn = upper.y >= row.top && upper.y < row.bottom;
        const bool lowerIn = lower.y >= row.top && lower.y < row.bottom;
        if (upperIn && lowerIn)
            out.push_back(span);
        else if (upperIn)
            out.emplace_back(upper.x, row.top, row.right, row.bottom);
        else if (lowerIn)
            out.emplace_back(row.left, row.top, lower.x, row.bottom);
        else
            out.push_back(row);
    }
    return out;
}

} // namespace Velt::StripEditor
