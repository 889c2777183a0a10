/*
 * Keeps a menu as a list of items and builds Qt menus from it only when one is to be shown. The
 * item list sits behind a shared pointer, so a parent menu and the CMenu used to create a sub-menu
 * edit the same items. The calls that read or change an existing item mostly go through Find,
 * which takes a position or a command id. TrackPopupMenu takes its choice from an installed
 * answerer if there is one and otherwise runs a QMenu. Until CreatePopupMenu has been called, the
 * other calls fail or report nothing.
 */
#include "platform/ui/Menu.h"

#include "platform/gdi/QtConvert.h"

#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Wnd.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPointer>

namespace Velt::Platform {

// One entry of a menu. A set sub marks a sub-menu, and its id then stays 0. subWrapper is a CMenu
// made on demand around sub, mutable because the const GetSubMenu creates it.
struct CMenu::Item {
    UINT flags = 0;
    UINT id = 0;
    std::string text;
    std::shared_ptr<Data> sub;
    std::uintptr_t data = 0;
    mutable std::unique_ptr<CMenu> subWrapper;
};

// The items shared by each CMenu and parent item that refers to this menu; they live until the
// last of these lets go.
struct CMenu::Data {
    std::vector<Item> items;
};

CMenu::CMenu() = default;
CMenu::~CMenu() = default;

// Fails if this object already holds a menu, so existing items are not dropped by a second call.
bool CMenu::CreatePopupMenu() {
    if (m_pData)
        return false;
    m_pData = std::make_shared<Data>();
    return true;
}

// Releases only this object's share: a parent menu that took this one as a sub-menu keeps the
// items. CreatePopupMenu can be called again afterwards.
bool CMenu::DestroyMenu() {
    const bool had = m_pData != nullptr;
    m_pData.reset();
    return had;
}

// Fills an item for AppendMenu, InsertMenu and ModifyMenu, replacing all but its data value.
// MF_BYPOSITION is removed because it says how to look an item up and is not part of its state.
bool CMenu::Store(Item& item, UINT flags, UINT_PTR idOrSubMenu, const std::string& text) {
    item.flags = flags & ~static_cast<UINT>(MF_BYPOSITION);
    item.text = text;
    item.sub.reset();
    item.subWrapper.reset();
    item.id = 0;
    if (flags & MF_POPUP) {
        // With MF_POPUP the integer carries the address of a CMenu, which must be alive during
        // this call only: the item takes a share of its data, not the pointer.
        const auto* sub = reinterpret_cast<const CMenu*>(idOrSubMenu);
        if (!sub || !sub->m_pData)
            return false;
        item.sub = sub->m_pData;
    } else if (!(flags & MF_SEPARATOR)) {
        item.id = static_cast<UINT>(idOrSubMenu);
    }
    return true;
}

bool CMenu::AppendMenu(UINT flags, UINT_PTR idOrSubMenu, const std::string& text) {
    if (!m_pData)
        return false;
    Item item;
    if (!Store(item, flags, idOrSubMenu, text))
        return false;
    m_pData->items.push_back(std::move(item));
    return true;
}

// Inserts before the item found by position or command id. A position past the end appends: 7 in a
// menu of three items becomes index 3.
bool CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrSubMenu, const std::string& text) {
    if (!m_pData)
        return false;
    Item item;
    if (!Store(item, flags, idOrSubMenu, text))
        return false;
    auto& items = m_pData->items;
    std::size_t index = items.size();
    if (flags & MF_BYPOSITION) {
        index = position > items.size() ? items.size() : position;
    } else {
        // An id is looked for at this level only, not in sub-menus as Find does; an unknown id
        // leaves index at the end.
        for (std::size_t i = 0; i < items.size(); ++i)
            if (!items[i].sub && items[i].id == position) {
                index = i;
                break;
            }
    }
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    return true;
}

// By position this looks at this menu alone; by id it goes depth first into sub-menus and returns
// the first match. The pointer refers into the item vector, so it must not be kept across an
// insertion or removal.
CMenu::Item* CMenu::Find(UINT idOrPosition, UINT flags) const {
    if (!m_pData)
        return nullptr;
    auto& items = m_pData->items;
    if (flags & MF_BYPOSITION)
        return idOrPosition < items.size() ? &items[idOrPosition] : nullptr;
    for (Item& item : items) {
        if (!item.sub && !(item.flags & MF_SEPARATOR) && item.id == idOrPosition)
            return &item;
        if (item.sub) {
            CMenu* sub = GetSubMenu(static_cast<int>(&item - items.data()));
            if (Item* found = sub ? sub->Find(idOrPosition, flags) : nullptr)
                return found;
        }
    }
    return nullptr;
}

// Through Find, an id can also reach an item inside a sub-menu. The item keeps its place and its
// data value.
bool CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR idOrSubMenu, const std::string& text) {
    Item* item = Find(position, flags);
    return item && Store(*item, flags, idOrSubMenu, text);
}

// Removes from this level only. A sub-menu can be removed by position but not by id, and its items
// survive if another CMenu still shares them.
bool CMenu::RemoveMenu(UINT position, UINT flags) {
    if (!m_pData)
        return false;
    auto& items = m_pData->items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const bool match = (flags & MF_BYPOSITION) ? i == position : (!items[i].sub && items[i].id == position);
        if (match) {
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

UINT CMenu::GetMenuItemCount() const {
    return m_pData ? static_cast<UINT>(m_pData->items.size()) : 0xFFFFFFFFu;
}

UINT CMenu::GetMenuItemID(int position) const {
    if (!m_pData || position < 0 || static_cast<std::size_t>(position) >= m_pData->items.size())
        return 0xFFFFFFFFu;
    const Item& item = m_pData->items[static_cast<std::size_t>(position)];
    if (item.sub)
        return 0xFFFFFFFFu;
    return (item.flags & MF_SEPARATOR) ? 0 : item.id;
}

// Returns the length in bytes; a missing item gives an empty text and 0.
int CMenu::GetMenuString(UINT idOrPosition, std::string& text, UINT flags) const {
    const Item* item = Find(idOrPosition, flags);
    text = item ? item->text : std::string();
    return static_cast<int>(text.size());
}

std::string CMenu::GetMenuString(UINT idOrPosition, UINT flags) const {
    std::string text;
    GetMenuString(idOrPosition, text, flags);
    return text;
}

// The wrapper belongs to the item, so callers must not delete it, and it goes when the item is
// removed or modified. Repeated calls return the same object while the item stays.
CMenu* CMenu::GetSubMenu(int position) const {
    if (!m_pData || position < 0 || static_cast<std::size_t>(position) >= m_pData->items.size())
        return nullptr;
    const Item& item = m_pData->items[static_cast<std::size_t>(position)];
    if (!item.sub)
        return nullptr;
    if (!item.subWrapper) {
        item.subWrapper = std::make_unique<CMenu>();
        item.subWrapper->m_pData = item.sub;
    }
    return item.subWrapper.get();
}

UINT CMenu::GetMenuState(UINT idOrPosition, UINT flags) const {
    const Item* item = Find(idOrPosition, flags);
    if (!item)
        return 0xFFFFFFFFu;
    return item->flags & (MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP | MF_OWNERDRAW);
}

// The check argument carries both the new state and MF_BYPOSITION for the lookup. Returns the
// earlier check state, or 0xFFFFFFFF if there is no such item.
UINT CMenu::CheckMenuItem(UINT idOrPosition, UINT check) {
    Item* item = Find(idOrPosition, check);
    if (!item)
        return 0xFFFFFFFFu;
    const UINT old = item->flags & MF_CHECKED;
    item->flags = (item->flags & ~static_cast<UINT>(MF_CHECKED)) | (check & MF_CHECKED);
    return old;
}

// Works as CheckMenuItem does; passing neither MF_GRAYED nor MF_DISABLED clears both and so
// enables the item.
UINT CMenu::EnableMenuItem(UINT idOrPosition, UINT enable) {
    Item* item = Find(idOrPosition, enable);
    if (!item)
        return 0xFFFFFFFFu;
    const UINT old = item->flags & (MF_GRAYED | MF_DISABLED);
    item->flags = (item->flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

// Checks one item of the inclusive range and unchecks the others, skipping ids or positions that
// have no item. With range 10 to 12 and checked 11, items 10 and 12 lose their mark. Returns
// whether the checked item was found in the range.
bool CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT checked, UINT flags) {
    if (!m_pData)
        return false;
    bool found = false;
    for (UINT i = first; i <= last; ++i) {
        Item* item = Find(i, flags);
        if (!item)
            continue;
        const bool on = i == checked;
        found |= on;
        item->flags = (item->flags & ~static_cast<UINT>(MF_CHECKED)) | (on ? MF_CHECKED | MF_RADIOCHECK : 0);
    }
    return found;
}

bool CMenu::SetMenuItemData(UINT idOrPosition, std::uintptr_t data, UINT flags) {
    Item* item = Find(idOrPosition, flags);
    if (!item)
        return false;
    item->data = data;
    return true;
}

std::uintptr_t CMenu::GetMenuItemData(UINT idOrPosition, UINT flags) const {
    const Item* item = Find(idOrPosition, flags);
    return item ? item->data : 0;
}

namespace {
// Reduces a menu text to its bare name: "&Open\tCtrl+O" becomes "Open". Skipping the '&' and then
// copying the next character makes "&&" a single '&'.
std::string Plain(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        if (text[i] == '\t')
            break; // the accelerator text after a tab is not part of the name
        out += text[i];
    }
    return out;
}
} // namespace

// Both texts go through Plain, so the caller may pass the name with or without its mnemonic and
// accelerator. A 0 from a sub-menu means no match there, and the search goes on with the next
// item.
UINT CMenu::FindCommand(const std::string& text) const {
    if (!m_pData)
        return 0;
    for (std::size_t i = 0; i < m_pData->items.size(); ++i) {
        const Item& item = m_pData->items[i];
        if (item.sub) {
            if (const UINT id = GetSubMenu(static_cast<int>(i))->FindCommand(text))
                return id;
        } else if (!(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) && Plain(item.text) == Plain(text)) {
            return item.id;
        }
    }
    return 0;
}

// Copies the current state into Qt objects, sub-menus included, by calling itself at once for
// each. Later changes to this menu do not reach a QMenu already filled.
void CMenu::FillQMenu(QMenu* menu, const std::function<void(UINT)>& onCommand) const {
    if (!m_pData)
        return;
    for (std::size_t i = 0; i < m_pData->items.size(); ++i) {
        const Item& item = m_pData->items[i];
        const QString text = DecodeText(item.text).replace(QLatin1Char('\t'), QLatin1String("\t"));
        if (item.flags & MF_SEPARATOR) {
            menu->addSeparator();
        } else if (item.sub) {
            QMenu* sub = menu->addMenu(text);
            sub->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
            GetSubMenu(static_cast<int>(i))->FillQMenu(sub, onCommand);
        } else if ((item.flags & MF_OWNERDRAW) && item.id == 0) {
            menu->addSection(text); // a titled separator
        } else {
            QAction* action = menu->addAction(text);
            action->setData(item.id);
            action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
            // Only checked items are made checkable, so the others show no check box.
            if (item.flags & MF_CHECKED) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            // The id is copied into the handler, so the handler does not depend on the item
            // staying in the vector.
            const UINT id = item.id;
            QObject::connect(action, &QAction::triggered, menu, [onCommand, id] { onCommand(id); });
        }
    }
}

// The answerer is asked first, so no display is needed when one is installed. A result of 0 means
// nothing was chosen, and then no WM_COMMAND goes out.
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT*) {
    if (!m_pData)
        return FALSE;
    UINT chosen = 0;
    if (const MenuAnswer* answer = CurrentMenuAnswer()) {
        chosen = (*answer)(*this);
    } else {
        RequireDisplayFor("A popup menu");
        QMenu menu(owner ? owner->Widget() : nullptr);
        // The handler may write to the local variable by reference because exec blocks until the
        // menu closes, and the QMenu is destroyed before this function returns.
        FillQMenu(&menu, [&chosen](UINT id) { chosen = id; });
        menu.exec(QPoint(x, y));
    }
    if (chosen != 0 && !(flags & TPM_RETURNCMD) && !(flags & TPM_NONOTIFY) && owner)
        owner->PostMessage(WM_COMMAND, chosen, 0);
    return (flags & TPM_RETURNCMD) ? static_cast<BOOL>(chosen) : TRUE;
}

} // namespace Velt::Platform
