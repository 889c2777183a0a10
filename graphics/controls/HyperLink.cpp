/*
 * Turns a static text control into a link that opens its target by mouse click or space bar.
 * ConvertStaticToHyperlink stores the target and installs a CHyperLinkFilter on the widget, which
 * turns Qt events into calls of Hover, Focus and Navigate. Link and filter point at each other,
 * and whichever goes first clears the other's pointer. Colours, underlined font, opener and filter
 * count are shared by all links, without a lock.
 */
#include "graphics/controls/HyperLink.h"

#include "platform/gdi/QtConvert.h"
#include "platform/os/Process.h"
#include "platform/ui/Wnd.h"

#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <memory>
#include <optional>

namespace Velt::Graphics {

using namespace Velt::Platform;

COLORREF CHyperLink::g_crLinkColor = RGB(0, 0, 255);
COLORREF CHyperLink::g_crVisitedColor = RGB(128, 0, 128);
// Counts living filters: raised on conversion, lowered in the filter's destructor. At zero the
// shared font is dropped, and the next link makes a new one.
int CHyperLink::g_counter = 0;

namespace {

// The underlined font every link shows while the mouse is over it, made from the first link's font.
std::optional<QFont>& UnderlineFont() {
    static std::optional<QFont> font;
    return font;
}

CHyperLink::Opener& CurrentOpener() {
    static CHyperLink::Opener opener = [](const std::string& target) {
        return StartProcess({"xdg-open", target}).bStarted;
    };
    return opener;
}

} // namespace

// The link's hold on its control: mouse, keys, focus and painting of the static text.
class CHyperLinkFilter : public QObject {
public:
    // The control is the parent, so Qt deletes the filter along with it. The font is saved here,
    // before any hover can replace it.
    CHyperLinkFilter(QWidget* control, CHyperLink* link)
        : QObject(control), m_pLink(link), m_InitialFont(control->font()) {}
    ~CHyperLinkFilter() override {
        if (m_pLink)
            m_pLink->m_pFilter = nullptr;
        if (--CHyperLink::g_counter <= 0) {
            CHyperLink::g_counter = 0;
            UnderlineFont().reset();
        }
    }
    // Returning true keeps the event from the control. Once the link is gone, everything passes
    // through.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* control = static_cast<QWidget*>(watched);
        if (!m_pLink)
            return false;
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
            // The flag makes the font change once per visit, not at each mouse move.
            if (!m_pLink->m_bHover) {
                control->setFont(*UnderlineFont());
                m_pLink->Hover(true);
            }
            return event->type() == QEvent::MouseMove;
        case QEvent::Leave:
            if (m_pLink->m_bHover) {
                control->setFont(m_InitialFont);
                m_pLink->Hover(false);
            }
            return false;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                m_pLink->Navigate();
            return true;
        case QEvent::KeyRelease:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
                m_pLink->Navigate();
                return true;
            }
            return false;
        case QEvent::FocusIn:
            m_pLink->Focus(true);
            return false;
        case QEvent::FocusOut:
            m_pLink->Focus(false);
            return false;
        // Calling event() directly bypasses the event filters, so this does not call itself again;
        // QObject's version is used because QWidget's is protected. Returning true prevents a
        // second painting, which would cover the frame.
        case QEvent::Paint: {
            // The text as the control draws it, then the focus frame around it.
            static_cast<QObject*>(control)->event(event); // the text as the control draws it
            if (m_pLink->m_bFocusFrame) {
                QPainter painter(control);
                painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
                // A one pixel pen draws the right and bottom edges just outside the given size, so
                // a 100 x 20 control needs 99 x 19.
                painter.drawRect(control->rect().adjusted(0, 0, -1, -1));
            }
            return true;
        }
        default:
            return false;
        }
    }
    CHyperLink* m_pLink;
    QFont m_InitialFont;
};

// The control and filter stay with the original; a copy has to be converted itself before it acts
// as a link.
CHyperLink::CHyperLink(const CHyperLink& other) : m_Target(other.m_Target), m_bVisited(other.m_bVisited) {}

CHyperLink& CHyperLink::operator=(const CHyperLink& other) {
    m_Target = other.m_Target;
    m_bVisited = other.m_bVisited;
    return *this;
}

// The filter's pointer is cleared first, so that its destructor does not write back into this
// link. The font is restored before the delete because it is read from the filter, and the link
// may end while hovered.
CHyperLink::~CHyperLink() {
    if (auto* filter = static_cast<CHyperLinkFilter*>(m_pFilter.data())) {
        filter->m_pLink = nullptr;
        if (m_pControl)
            m_pControl->setFont(filter->m_InitialFont);
        delete filter;
    }
}

// Applies to every link at once; an empty opener brings back xdg-open.
void CHyperLink::SetOpener(Opener opener) {
    CurrentOpener() = opener ? std::move(opener) : [](const std::string& target) {
        return StartProcess({"xdg-open", target}).bStarted;
    };
}

BOOL CHyperLink::setURL(const std::string& target) {
    m_Target = target;
    return TRUE;
}

BOOL CHyperLink::ConvertStaticToHyperlink(CWnd* parent, UINT id, const std::string& target) {
    return parent ? ConvertStaticToHyperlink(parent->GetDlgItem(static_cast<int>(id)), target) : FALSE;
}

BOOL CHyperLink::ConvertStaticToHyperlink(CWnd* control, const std::string& target) {
    if (!setURL(target))
        return FALSE;
    // A link that already has a filter takes the new target but keeps its first control, and still
    // answers TRUE.
    if (!control || !control->Widget() || m_pFilter)
        return control && control->Widget() ? TRUE : FALSE;
    QWidget* widget = control->Widget();
    // The count goes up on each conversion, whichever way the test falls, to match the filter's
    // destructor.
    if (g_counter++ == 0 || !UnderlineFont()) {
        QFont underlined = widget->font();
        underlined.setUnderline(true);
        UnderlineFont() = underlined;
    }
    m_pControl = widget;
    // Strong focus lets the control take keys by click or tab, which the space bar needs; tracking
    // delivers moves with no button held.
    widget->setFocusPolicy(Qt::StrongFocus);
    widget->setMouseTracking(true);
    widget->setCursor(Qt::PointingHandCursor);
    auto* filter = new CHyperLinkFilter(widget, this);
    m_pFilter = filter;
    widget->installEventFilter(filter);
    ApplyColour();
    return TRUE;
}

void CHyperLink::ApplyColour() {
    if (!m_pControl)
        return;
    QPalette palette = m_pControl->palette();
    const QColor colour = ToQColor(m_bVisited ? g_crVisitedColor : g_crLinkColor);
    // Sets all three groups, so the link keeps its colour in an inactive window or when disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, colour);
    m_pControl->setPalette(palette);
}

void CHyperLink::Hover(bool on) {
    m_bHover = on;
    on ? OnSelect() : OnDeselect();
    if (m_pControl)
        m_pControl->update();
}

// Shares its hooks with Hover, so OnSelect can run twice when a hovered link also gains focus.
void CHyperLink::Focus(bool on) {
    on ? OnSelect() : OnDeselect();
    m_bFocusFrame = on;
    if (m_pControl)
        m_pControl->update();
}

void CHyperLink::Navigate() {
    // The result is not examined: a target that does not open is no error of the dialog.
    CurrentOpener()(m_Target);
    // Marked visited whatever the opener answered, and recoloured at once.
    m_bVisited = true;
    ApplyColour();
}

} // namespace Velt::Graphics
