#pragma once
// A menu as the Windows-shaped code builds it: items with command ids, texts ('&' marks the mnemonic), separators,
// sub-menus, check and enable states. The menu is a model; QMenus are built from it when it is shown (a popup
// menu, or the main frame's menu bar through FillQMenu). TrackPopupMenu returns the chosen id with TPM_RETURNCMD;
// otherwise it sends WM_COMMAND with the id to the owner window. The installed menu answerer chooses in tests.

#include "platform/gdi/Rect.h"
#include "platform/ui/WinMessages.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;

namespace Velt::Platform {

class CWnd;

class CMenu {
public:
    CMenu();
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    bool CreatePopupMenu();
    bool CreateMenu() { return CreatePopupMenu(); }
    bool DestroyMenu();
    const void* GetSafeHmenu() const { return m_pData.get(); }

    // idOrSubMenu is the command id, or with MF_POPUP the address of a created CMenu (whose items are shared).
    bool AppendMenu(UINT flags, UINT_PTR idOrSubMenu = 0, const std::string& text = {});
    bool InsertMenu(UINT position, UINT flags, UINT_PTR idOrSubMenu = 0, const std::string& text = {});
    bool ModifyMenu(UINT position, UINT flags, UINT_PTR idOrSubMenu = 0, const std::string& text = {});
    bool RemoveMenu(UINT position, UINT flags);
    bool DeleteMenu(UINT position, UINT flags) { return RemoveMenu(position, flags); }

    UINT GetMenuItemCount() const;
    // The id of the item at a position: 0 for a separator, 0xFFFFFFFF for a sub-menu or no item.
    UINT GetMenuItemID(int position) const;
    int GetMenuString(UINT idOrPosition, std::string& text, UINT flags) const;
    std::string GetMenuString(UINT idOrPosition, UINT flags) const;
    CMenu* GetSubMenu(int position) const;
    UINT GetMenuState(UINT idOrPosition, UINT flags) const;
    UINT CheckMenuItem(UINT idOrPosition, UINT check);
    UINT EnableMenuItem(UINT idOrPosition, UINT enable);
    bool CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags);
    bool SetMenuItemData(UINT idOrPosition, std::uintptr_t data, UINT flags);
    std::uintptr_t GetMenuItemData(UINT idOrPosition, UINT flags) const;

    // With TPM_RETURNCMD the chosen id (0 for none); otherwise nonzero, and the owner receives WM_COMMAND with the
    // chosen id (unless TPM_NONOTIFY).
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr);

    // The id of the first enabled command whose text (without '&' marks) equals text, searching sub-menus; 0 when
    // there is none.
    UINT FindCommand(const std::string& text) const;
    // Fills a QMenu with the items; choosing one calls onCommand with its id. Sub-menus are filled when shown.
    void FillQMenu(QMenu* menu, const std::function<void(UINT)>& onCommand) const;

private:
    struct Item;
    struct Data;
    Item* Find(UINT idOrPosition, UINT flags) const;
    bool Store(Item& item, UINT flags, UINT_PTR idOrSubMenu, const std::string& text);

    std::shared_ptr<Data> m_pData;
};

} // namespace Velt::Platform
