/*
 * Records what a command's update handler sets and passes it on to the action or control that
 * shows the command. DoUpdate sends this object to the target, whose handler calls back into the
 * virtual setters. The overrides store the state first and then touch the widget, if there is one.
 */
#include "platform/ui/CmdUI.h"

#include "platform/gdi/QtConvert.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Wnd.h"

#include <QAction>

namespace Velt::Platform {

void CCmdUI::Enable(BOOL bOn) {
    m_bEnabled = bOn != 0;
    m_bEnableChanged = true;
}

void CCmdUI::SetCheck(int nCheck) {
    m_iCheck = nCheck;
}

void CCmdUI::SetText(const std::string& text) {
    m_Text = text;
}

bool CCmdUI::DoUpdate(CWnd* target, bool disableIfNoHandler) {
    m_bEnableChanged = false;
    const bool handled = target && target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this);
    // The flag was cleared above, so it tells whether Enable ran during this very call; if it did,
    // that choice stands.
    if (!handled && disableIfNoHandler && !m_bEnableChanged)
        Enable(FALSE);
    return handled;
}

void CActionCmdUI::Enable(BOOL bOn) {
    CCmdUI::Enable(bOn);
    if (m_pAction)
        m_pAction->setEnabled(bOn != 0);
}

void CActionCmdUI::SetCheck(int nCheck) {
    CCmdUI::SetCheck(nCheck);
    if (m_pAction) {
        // Only 1 ticks the action; 2 makes it checkable but leaves it unticked.
        if (nCheck != 0)
            m_pAction->setCheckable(true);
        m_pAction->setChecked(nCheck == 1);
    }
}

void CActionCmdUI::SetText(const std::string& text) {
    CCmdUI::SetText(text);
    if (m_pAction)
        m_pAction->setText(DecodeText(text));
}

void CWndCmdUI::Enable(BOOL bOn) {
    CCmdUI::Enable(bOn);
    if (m_pOther)
        m_pOther->EnableWindow(bOn);
}

void CWndCmdUI::SetCheck(int nCheck) {
    CCmdUI::SetCheck(nCheck);
    if (auto* button = dynamic_cast<CButton*>(m_pOther))
        button->SetCheck(nCheck);
}

void CWndCmdUI::SetText(const std::string& text) {
    CCmdUI::SetText(text);
    if (m_pOther)
        m_pOther->SetWindowText(text);
}

} // namespace Velt::Platform
