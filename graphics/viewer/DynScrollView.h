#pragma once
// A scrolling view that lays out child windows, its elements, in a grid of equal cells: elements are appended to
// numbered columns and stack downwards in each. It can enlarge every element to the visible area and scroll to one
// of them (zoom in), and go back to the cell size (zoom out). Elements are reached by column and row, or a function
// is applied to those of one column or of all.

#include "platform/ui/View.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <vector>

namespace Velt::Graphics {

class CDynScrollView : public Velt::Platform::CScrollView {
public:
    // One element: its window (positioned, not owned; its window is destroyed when the last holder lets go), its
    // cell in view coordinates without margins, its place and the label ZoomIn finds it by.
    struct TElement {
        TElement() = default;
        TElement(const TElement&) = delete;
        TElement& operator=(const TElement&) = delete;
        ~TElement();

        Velt::Platform::CWnd* window = nullptr;
        int left = 0, top = 0, right = 0, bottom = 0;
        unsigned row = 0;
        unsigned column = 0;
        std::string label;
    };
    using ElementPtr = boost::shared_ptr<TElement>;
    using ElementFunction = boost::function<void(ElementPtr)>;

    CDynScrollView(int columns, int cellWidth, int cellHeight, int margin);
    ~CDynScrollView() override;

    void OnInitialUpdate() override;
    void OnDraw(Velt::Platform::CDC*) override {}
    // Child windows do not scroll by themselves: the elements follow the scroll position.
    void OnHScroll(Velt::Platform::UINT code, Velt::Platform::UINT pos, Velt::Platform::CWnd* bar) override;
    void OnVScroll(Velt::Platform::UINT code, Velt::Platform::UINT pos, Velt::Platform::CWnd* bar) override;
    Velt::Platform::BOOL OnMouseWheel(Velt::Platform::UINT flags, short delta, Velt::Platform::CPoint point) override;

    // Appends window to column (label may be null); returns the number of column entries.
    unsigned Append(Velt::Platform::CWnd* window, unsigned column, const char* label);
    // The element at column and row; null when there is none.
    TElement* Element(unsigned column, unsigned row);
    unsigned Rows(unsigned column);
    unsigned Columns() const { return static_cast<unsigned>(m_iColumns); }
    void ZoomIn(short row, short column);
    void ZoomIn(const char* label);
    void ZoomOut();
    void ApplyTo(unsigned column, ElementFunction function);
    void ApplyToAll(ElementFunction function);
    void Clear();

protected:
    void CalculateRect(TElement& element, int width, int height);
    void PosElement(TElement& element);
    void GetSize(Velt::Platform::CSize& size);

private:
    std::vector<ElementPtr>& Column(unsigned column) { return m_Elements[column]; }
    void LayOut(int width, int height);
    void ScrollTo(Velt::Platform::CPoint position);
    void FollowScroll();

    int m_iColumns;
    int m_iCellWidth;
    int m_iCellHeight;
    int m_iMargin;
    std::map<unsigned, std::vector<ElementPtr>> m_Elements;
};

} // namespace Velt::Graphics
