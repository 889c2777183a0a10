#pragma once
// Which shown annotations the mouse is over or has dragged across: one entry per annotation that can be hit, with
// its screen rectangles, and the highlighted ones. Hover keeps the narrowest annotations under the point (a beat
// wins over the rhythm around it); a drag runs like a text selection across the display rows and keeps to one
// kind (beats, or other annotations) once the first entry has been taken.

#include "model/ECGAnnotation.h"
#include "platform/gdi/Colour.h"
#include "platform/gdi/Rect.h"

#include <vector>

namespace Velt::StripEditor {

class CAnnotationHighlighter {
public:
    struct Entry {
        CECGAnnotation* annotation = nullptr;
        bool highlighted = false;
        std::vector<Velt::Platform::CRect> rects;
        int Width() const;
    };

    // Drops the entries (the highlighted annotations are remembered and highlighted again when they come back).
    void Reset();
    // Adds rectangles to the entry of the annotation, made when absent.
    void Add(CECGAnnotation* annotation, const std::vector<Velt::Platform::CRect>& rects);
    void SetRows(std::vector<Velt::Platform::CRect> rows) { m_Rows = std::move(rows); }

    // True when the highlight changed.
    bool Track(int x, int y);
    // The annotations hovering at the point would highlight: the narrowest under it.
    std::vector<CECGAnnotation*> CandidatesAt(Velt::Platform::CPoint point) const;
    void Clear();
    // Highlights the entry equal to the annotation on top of the highlight; null clears. True when it changed.
    bool Highlight(const CECGAnnotation* annotation);
    void BeginDrag(int x, int y);
    void EndDrag();
    bool IsDragging() const { return m_bDrag; }
    std::vector<CECGAnnotation*> GetHighlighted() const;
    // The highlight merged row by row for drawing the outline.
    std::vector<Velt::Platform::CRect> OutlineRects() const;
    // The area a drag from the start to the point covers.
    std::vector<Velt::Platform::CRect> BuildDragRegion(Velt::Platform::CPoint point) const;

    const std::vector<Entry>& Entries() const { return m_Entries; }
    int SelectionKind() const { return m_iKind; }
    void SetColour(Velt::Platform::COLORREF colour) { m_Colour = colour; }
    Velt::Platform::COLORREF Colour() const { return m_Colour; }

private:
    std::vector<Entry> m_Entries;
    std::vector<const CECGAnnotation*> m_Remembered;
    std::vector<Velt::Platform::CRect> m_Rows;
    Velt::Platform::CPoint m_DragStart{-1, -1};
    bool m_bDrag = false;
    int m_iKind = 2;
    Velt::Platform::COLORREF m_Colour = Velt::Platform::RGB(0, 255, 0);
};

} // namespace Velt::StripEditor
