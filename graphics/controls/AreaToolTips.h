#pragma once
// Tooltips over areas of one window (the bars of a chart, its margins): the window sets its areas anew at every
// drawing and hands its tooltip events here, which show the text of the area under the pointer.

#include "platform/gdi/Rect.h"

#include <string>
#include <utility>
#include <vector>

class QEvent;

namespace Velt::Platform {
class CWnd;
}

namespace Velt::Graphics {

class CAreaToolTips {
public:
    void Clear() { m_Areas.clear(); }
    void Add(const Velt::Platform::CRect& area, std::string text) { m_Areas.emplace_back(area, std::move(text)); }
    // The text of the first area holding the point (client coordinates); empty for none.
    std::string TextAt(Velt::Platform::CPoint point) const;
    // For a tooltip event of the window: shows the text under the pointer (or hides the tip) and returns true;
    // false for any other event.
    bool HandleEvent(QEvent* event, Velt::Platform::CWnd& window) const;

private:
    std::vector<std::pair<Velt::Platform::CRect, std::string>> m_Areas;
};

} // namespace Velt::Graphics
