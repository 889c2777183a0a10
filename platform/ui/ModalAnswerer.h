#pragma once
// Everything a person answers, a test can answer. Modal dialogs, popup menus, file and folder choosers and print
// dialogs ask the answerer installed for their kind first; message boxes use UserPrompt's CScopedAnswerer. Without
// an answerer, a modal call on a display shows the real window; on a headless platform it throws
// CModalWithoutAnswererError instead of waiting for nobody.

#include "platform/gdi/Font.h"
#include "platform/gdi/WinTypes.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Velt::Platform {

class CDialog;
class CMenu;
class CPrintDialog;
class CWnd;

class CModalWithoutAnswererError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// What a file chooser asks: the caller's settings, with the filter in the "Text|*.txt|All|*.*||" form.
struct CFileChooserRequest {
    bool bOpen = true;
    bool bMultiple = false;
    bool bMustExist = false;
    bool bOverwritePrompt = false;
    std::string title;
    std::string filter;
    std::string defaultExtension;
    std::string initialFolder;
    std::string initialName;
};

// A dialog answerer acts on the live dialog (after its initialisation): it fills controls, presses buttons or
// waits; the dialog must have ended when it returns.
using DialogAnswer = std::function<void(CDialog& dialog)>;
// A menu answerer returns the chosen command id, 0 for none.
using MenuAnswer = std::function<UINT(const CMenu& menu)>;
// A file answerer returns the chosen paths; none means Cancel.
using FileAnswer = std::function<std::vector<std::string>(const CFileChooserRequest& request)>;
// A folder answerer returns the chosen folder; nothing means Cancel.
using FolderAnswer = std::function<std::optional<std::string>(const std::string& title, const std::string& initial)>;
// A print answerer returns IDOK or IDCANCEL and may change the dialog's settings.
using PrintAnswer = std::function<int(CPrintDialog& dialog)>;
// A popup answerer acts on a popup window that runs a modal loop of its own (a popup bar, the drag of a torn-off
// bar) once it shows: it sends the window the user's mouse and key input. When it returns, what it sent has been
// handled; a popup still waiting for the user is then dismissed.
using PopupAnswer = std::function<void(CWnd& popup)>;
// A colour answerer returns the colour chosen in the colour dialog (0x00BBGGRR), nothing for Cancel.
using ColourAnswer = std::function<std::optional<DWORD>(DWORD initial)>;
// A font answerer returns the font chosen in the font dialog, nothing for Cancel.
using FontAnswer = std::function<std::optional<LOGFONT>(const LOGFONT& initial)>;

// The answerers in force (the innermost scope wins); null when none is installed.
const DialogAnswer* CurrentDialogAnswer();
const MenuAnswer* CurrentMenuAnswer();
const FileAnswer* CurrentFileAnswer();
const FolderAnswer* CurrentFolderAnswer();
const PrintAnswer* CurrentPrintAnswer();
const PopupAnswer* CurrentPopupAnswer();
const ColourAnswer* CurrentColourAnswer();
const FontAnswer* CurrentFontAnswer();

// Throws CModalWithoutAnswererError when what cannot be shown to a person (headless platform or batch mode).
void RequireDisplayFor(const std::string& what);

template <class Answer> class CScopedModalAnswer {
public:
    explicit CScopedModalAnswer(Answer answer);
    ~CScopedModalAnswer();
    CScopedModalAnswer(const CScopedModalAnswer&) = delete;
    CScopedModalAnswer& operator=(const CScopedModalAnswer&) = delete;
    int Calls() const { return m_iCalls; }

private:
    Answer m_Answer;
    int m_iCalls = 0;
};

using CScopedDialogAnswerer = CScopedModalAnswer<DialogAnswer>;
using CScopedMenuAnswerer = CScopedModalAnswer<MenuAnswer>;
using CScopedFileAnswerer = CScopedModalAnswer<FileAnswer>;
using CScopedFolderAnswerer = CScopedModalAnswer<FolderAnswer>;
using CScopedPrintAnswerer = CScopedModalAnswer<PrintAnswer>;
using CScopedPopupAnswerer = CScopedModalAnswer<PopupAnswer>;
using CScopedColourAnswerer = CScopedModalAnswer<ColourAnswer>;
using CScopedFontAnswerer = CScopedModalAnswer<FontAnswer>;

// Ready-made answers: press a button of the dialog (IDOK, IDCANCEL or any control id); choose the menu item with
// a given text (0 when the menu has none).
DialogAnswer PressButton(int id);
MenuAnswer ChooseMenuText(const std::string& text);
MenuAnswer ChooseMenuId(UINT id);

} // namespace Velt::Platform
