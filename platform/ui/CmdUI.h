#pragma once
// Command ids and their update handlers. A CCmdUI is handed to the update handler of a command id; what the handler
// sets (enabled, checked, text) is kept here and applied to whatever shows the command: a menu or toolbar QAction,
// a dialog control, or nothing (tests read the state back).

#include "platform/gdi/WinTypes.h"

#include <optional>
#include <string>

class QAction;
class QWidget;

namespace Velt::Platform {

class CMenu;
class CWnd;

class CCmdUI {
public:
    CCmdUI() = default;
    explicit CCmdUI(UINT id) : m_nID(id) {}
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE) { SetCheck(bOn ? 1 : 0); }
    virtual void SetText(const std::string& text);

    // Asks the target's update handler for this command; true when a handler answered. With disableIfNoHandler,
    // a command that no window handles is shown disabled (as menus do with unhandled commands).
    bool DoUpdate(CWnd* target, bool disableIfNoHandler);

    bool IsEnabled() const { return m_bEnabled; }
    int GetCheck() const { return m_iCheck; }
    const std::optional<std::string>& Text() const { return m_Text; }

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;
    CWnd* m_pOther = nullptr;
    bool m_bEnableChanged = false;

protected:
    bool m_bEnabled = true;
    int m_iCheck = 0;
    std::optional<std::string> m_Text;
};

// Applies the state to a QAction of a menu or toolbar.
class CActionCmdUI : public CCmdUI {
public:
    CActionCmdUI(UINT id, QAction* action) : CCmdUI(id), m_pAction(action) {}
    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;
    void SetText(const std::string& text) override;

private:
    QAction* m_pAction;
};

// Applies the state to a control of a dialog or bar.
class CWndCmdUI : public CCmdUI {
public:
    CWndCmdUI(UINT id, CWnd* control) : CCmdUI(id) { m_pOther = control; }
    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;
    void SetText(const std::string& text) override;
};

} // namespace Velt::Platform
