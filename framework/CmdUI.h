#pragma once
// The state a command's update handler sets for its menu item and toolbar button. The frame hands one to the
// command, then applies what was set to the item and the button.

namespace Velt::Framework {

class CCmdUI {
public:
    explicit CCmdUI(unsigned int id = 0) : m_nID(id) {}
    virtual ~CCmdUI() = default;

    virtual void Enable(bool bOn = true) {
        m_bEnabled = bOn;
        m_bEnableChanged = true;
    }
    // 0 unchecked, 1 checked, 2 indeterminate (shown as checked).
    virtual void SetCheck(int nCheck = 1) {
        m_iCheck = nCheck;
        m_bCheckChanged = true;
    }

    unsigned int m_nID = 0;
    bool m_bEnabled = true;
    bool m_bEnableChanged = false;
    int m_iCheck = 0;
    bool m_bCheckChanged = false;
};

} // namespace Velt::Framework
