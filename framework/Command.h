#pragma once
// A command: a menu item, and optionally a toolbar button, of the main frame, with its place in menu and toolbar.

#include "framework/CmdUI.h"
#include "framework/Object.h"

#include "platform/gdi/Bitmap.h"

#include <string>

namespace Velt::Framework {

// Gives target its own copy of the source's image (either may be empty).
int CopyBitmap(const Velt::Platform::CBitmap* source, Velt::Platform::CBitmap* target);

class CCommand : public CObject {
public:
    explicit CCommand(const char* name);
    CCommand(const CCommand& other);
    // Copies name, menu and toolbar places and the toolbar image; the separator title and the disabled image keep
    // their values.
    CCommand& operator=(const CCommand& other);
    ~CCommand() override;

    virtual void Execute() = 0;
    // Enables, disables or checks the command's menu item and toolbar button.
    virtual void UpdateUI(CCmdUI* pCmdUI) = 0;

    const char* GetMenuName() const { return m_sMenuName.c_str(); }
    int GetMenuPosition() const { return m_iMenuPosition; }
    const char* GetMenuItemName() const { return m_sMenuItemName.c_str(); }
    int GetMenuItemPosition() const { return m_iMenuItemPosition; }
    bool GetMenuItemSperatorBefore() const { return m_bMenuItemSeparatorBefore; }
    std::string GetMenuItemSeparatorString() const { return m_sMenuItemSeparatorString; }
    Velt::Platform::CBitmap* GetToolbarButtonBitmap() { return &m_bmpToolbarButton; }
    Velt::Platform::CBitmap* GetToolbarButtonDisabledBitmap() { return &m_bmpToolbarButtonDisabled; }
    unsigned int GetToolbarButtonPosition() const { return m_uiToolbarButtonPosition; }
    bool GetToolbarButtonSperatorBefore() const { return m_bToolbarButtonSeparatorBefore; }
    bool GetToolbarButtonSperatorAfter() const { return m_bToolbarButtonSeparatorAfter; }
    const char* Name() const { return m_sName.c_str(); }

protected:
    std::string m_sMenuName;
    // -1 appends, -2 places before the last entry (or before the separator above it).
    int m_iMenuPosition = -1;
    std::string m_sMenuItemName;
    int m_iMenuItemPosition = -1;
    bool m_bMenuItemSeparatorBefore = true;
    // Not empty: the separator above the item is drawn as an etched line with this title.
    std::string m_sMenuItemSeparatorString;
    Velt::Platform::CBitmap m_bmpToolbarButton;
    Velt::Platform::CBitmap m_bmpToolbarButtonDisabled;
    // Unsigned, so the default -1 compares greater than every ordinary position.
    unsigned int m_uiToolbarButtonPosition = 0xFFFFFFFFu;
    bool m_bToolbarButtonSeparatorBefore = true;
    bool m_bToolbarButtonSeparatorAfter = true;
    std::string m_sName;
};

} // namespace Velt::Framework
