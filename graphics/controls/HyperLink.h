#pragma once
// Turns a static text of a dialog into a link: the text is drawn in the link colour (another once visited),
// underlined while the mouse is over it, with a hand cursor; a click or Space opens its target (an address or a
// file) with the desktop's handler for it, started with an argument vector (never through a shell). The link
// object must live as long as the control; one underlined font, made from the first link's font, serves every link.

#include "graphics/controls/ControlTypes.h"

#include <QPointer>
#include <functional>
#include <string>

class QWidget;

namespace Velt::Graphics {

class CHyperLink {
public:
    // Opens a target; true when it could be handed over.
    using Opener = std::function<bool(const std::string& target)>;

    static COLORREF g_crLinkColor;
    static COLORREF g_crVisitedColor;

    CHyperLink() = default;
    CHyperLink(const CHyperLink& other);
    CHyperLink& operator=(const CHyperLink& other);
    virtual ~CHyperLink();

    BOOL ConvertStaticToHyperlink(CWnd* control, const std::string& target);
    BOOL ConvertStaticToHyperlink(CWnd* parent, UINT id, const std::string& target);
    BOOL setURL(const std::string& target);
    const std::string& getURL() const { return m_Target; }
    bool IsVisited() const { return m_bVisited; }
    bool IsHovering() const { return m_bHover; }
    bool HasFocusFrame() const { return m_bFocusFrame; }
    // The number of converted controls alive.
    static int LinkCount() { return g_counter; }
    // How targets are opened: "xdg-open <target>" unless a test or a platform sets its own.
    static void SetOpener(Opener opener);

protected:
    virtual void OnSelect() {}
    virtual void OnDeselect() {}

private:
    friend class CHyperLinkFilter;
    void Navigate();
    void Hover(bool on);
    void Focus(bool on);
    void ApplyColour();

    std::string m_Target;
    bool m_bHover = false;
    bool m_bVisited = false;
    bool m_bFocusFrame = false;
    QPointer<QWidget> m_pControl;
    QPointer<QObject> m_pFilter;
    static int g_counter;
};

} // namespace Velt::Graphics
