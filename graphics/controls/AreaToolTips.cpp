/*
 * Answers a window's tooltip events from a list of rectangles with texts, searched in the order
 * they were added, so where two areas overlap the earlier one wins.
 */
#include "graphics/controls/AreaToolTips.h"

#include "platform/ui/Wnd.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace Velt::Graphics {

std::string CAreaToolTips::TextAt(Velt::Platform::CPoint point) const {
    for (const auto& [area, text] : m_Areas)
        if (area.PtInRect(point))
            return text;
    return {};
}

bool CAreaToolTips::HandleEvent(QEvent* event, Velt::Platform::CWnd& window) const {
    if (!event || event->type() != QEvent::ToolTip)
        return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    const Velt::Platform::CPoint point(help->pos().x(), help->pos().y());
    for (const auto& [area, text] : m_Areas)
        if (area.PtInRect(point)) {
            // The area goes along as the tip's rectangle, so Qt hides the tip once the pointer
            // leaves that area.
            QToolTip::showText(help->globalPos(), QString::fromStdString(text), window.Widget(),
                               QRect(area.left, area.top, area.Width(), area.Height()));
            return true;
        }
    QToolTip::hideText();
    event->ignore();
    return true;
}

} // namespace Velt::Graphics
