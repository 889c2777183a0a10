/*
 * Lets code supply the answers that a user would give to dialogs, menus and other modal prompts.
 * Each answer type has its own stack: constructing a CScopedModalAnswer pushes an entry,
 * destroying it removes that entry, and the Current functions hand out the newest one. Callers
 * that get null turn to the real user interface, and RequireDisplayFor stops them where nobody
 * could respond.
 */
#include "platform/ui/ModalAnswerer.h"

#include "platform/os/Console.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"

#include <algorithm>

namespace Velt::Platform {
namespace {

// Answerers are installed and used on the GUI thread, as the windows they answer for.
template <class Answer> std::vector<std::pair<Answer*, int*>>& Stack() {
    // A function-local static in a template gives one separate stack per Answer type. Entries
    // point into the CScopedModalAnswer objects and own nothing.
    static std::vector<std::pair<Answer*, int*>> stack;
    return stack;
}

// Returns the innermost answerer, or null if none is installed. Each successful lookup adds one to
// that answerer's call count, so call it once per prompt.
template <class Answer> const Answer* Current() {
    auto& stack = Stack<Answer>();
    if (stack.empty())
        return nullptr;
    ++*stack.back().second;
    return stack.back().first;
}

} // namespace

// Registers the addresses of its own members, so the object must stay at the same place until it
// is destroyed.
template <class Answer> CScopedModalAnswer<Answer>::CScopedModalAnswer(Answer answer) : m_Answer(std::move(answer)) {
    Stack<Answer>().emplace_back(&m_Answer, &m_iCalls);
}

// Removes the entry by address instead of popping the top, so answerers may be destroyed in a
// different order from their construction.
template <class Answer> CScopedModalAnswer<Answer>::~CScopedModalAnswer() {
    auto& stack = Stack<Answer>();
    stack.erase(std::remove_if(stack.begin(), stack.end(), [this](const auto& e) { return e.first == &m_Answer; }),
                stack.end());
}

// The member definitions are in this source file, so each answer type used elsewhere has to be
// instantiated here; a new type needs its own line.
template class CScopedModalAnswer<DialogAnswer>;
template class CScopedModalAnswer<MenuAnswer>;
template class CScopedModalAnswer<FileAnswer>;
template class CScopedModalAnswer<FolderAnswer>;
template class CScopedModalAnswer<PrintAnswer>;
template class CScopedModalAnswer<PopupAnswer>;
template class CScopedModalAnswer<ColourAnswer>;
template class CScopedModalAnswer<FontAnswer>;

const DialogAnswer* CurrentDialogAnswer() {
    return Current<DialogAnswer>();
}
const MenuAnswer* CurrentMenuAnswer() {
    return Current<MenuAnswer>();
}
const FileAnswer* CurrentFileAnswer() {
    return Current<FileAnswer>();
}
const FolderAnswer* CurrentFolderAnswer() {
    return Current<FolderAnswer>();
}
const PrintAnswer* CurrentPrintAnswer() {
    return Current<PrintAnswer>();
}
const PopupAnswer* CurrentPopupAnswer() {
    return Current<PopupAnswer>();
}
const ColourAnswer* CurrentColourAnswer() {
    return Current<ColourAnswer>();
}
const FontAnswer* CurrentFontAnswer() {
    return Current<FontAnswer>();
}

// Meant to be called after the answerer lookup has returned null and before a modal loop starts;
// throwing here keeps a run without a user from waiting forever.
void RequireDisplayFor(const std::string& what) {
    if (IsBatchMode() || IsHeadless())
        throw CModalWithoutAnswererError(what + " needs an answer, but no one can give it here (no display and no "
                                                "answerer installed)");
}

DialogAnswer PressButton(int id) {
    return [id](CDialog& dialog) { dialog.ClickButton(static_cast<UINT>(id)); };
}

// The text is copied into the answerer and looked up when the menu is tracked. If no enabled
// command matches, the result is 0, which TrackPopupMenu treats as nothing chosen.
MenuAnswer ChooseMenuText(const std::string& text) {
    return [text](const CMenu& menu) { return menu.FindCommand(text); };
}

// Returns the id without looking at the menu, so it need not belong to an item that is present or
// enabled.
MenuAnswer ChooseMenuId(UINT id) {
    return [id](const CMenu&) { return id; };
}

} // namespace Velt::Platform
