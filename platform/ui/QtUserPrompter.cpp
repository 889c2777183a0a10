/*
 * Shows message boxes and the wait cursor through Qt, whichever thread asks. A message box blocks
 * its caller until it has an answer, while a cursor change from another thread is only posted.
 * Button ids are mapped to Qt's buttons to build the box and back again to give the result.
 * Install makes the one static instance the prompter in force unless another is already there.
 */
#include "platform/ui/QtUserPrompter.h"

#include "platform/gdi/QtConvert.h"

#include "platform/os/Console.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Wnd.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace Velt::Platform {
namespace {

struct ButtonSpec {
    int id;
    QMessageBox::StandardButton button;
};

// The order matters only for reading; the ids are matched by value. An unknown type gets a single
// OK button.
std::vector<ButtonSpec> ButtonsOf(unsigned type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, QMessageBox::Ok}, {IDCANCEL, QMessageBox::Cancel}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, QMessageBox::Abort}, {IDRETRY, QMessageBox::Retry}, {IDIGNORE, QMessageBox::Ignore}};
    case MB_YESNOCANCEL:
        return {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}, {IDCANCEL, QMessageBox::Cancel}};
    case MB_YESNO:
        return {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, QMessageBox::Retry}, {IDCANCEL, QMessageBox::Cancel}};
    default:
        return {{IDOK, QMessageBox::Ok}};
    }
}

QMessageBox::Icon IconOf(unsigned type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

CQtUserPrompter g_qtPrompter;

} // namespace

int CQtUserPrompter::MessageBox(const std::string& text, const std::string& caption, unsigned type) {
    // Batch mode comes before the display check, which would throw. Caption "Save" with text "Disk
    // full" is written as "Save: Disk full".
    if (IsBatchMode()) {
        WriteConsoleError((caption.empty() ? std::string() : caption + ": ") + text);
        return DefaultButton(type);
    }
    // Checked on the calling thread, so the exception reaches the caller directly.
    RequireDisplayFor("The message box \"" + text + "\"");
    // Stays the answer when the box is closed without a button and has no Cancel, as with
    // MB_YESNO. The lambda writes to it by reference, so RunOnGuiThread has to finish before this
    // method returns.
    int result = DefaultButton(type);
    RunOnGuiThread([&] {
        // Shown over the window the user works in, and centred on it.
        QWidget* owner = DefaultOwnerWindow();
        // Without a caption of its own the box is titled with the program's name, not the executable's.
        QMessageBox box(IconOf(type), DecodeText(caption.empty() ? MessageBoxCaption() : caption), DecodeText(text),
                        QMessageBox::NoButton, owner ? owner : QApplication::activeWindow());
        const std::vector<ButtonSpec> buttons = ButtonsOf(type);
        const int def = DefaultButton(type);
        for (const ButtonSpec& b : buttons) {
            QPushButton* button = box.addButton(b.button);
            if (b.id == def)
                box.setDefaultButton(button);
        }
        ExecCentred(box);
        const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
        for (const ButtonSpec& b : buttons)
            if (b.button == pressed)
                result = b.id;
        // Closing the box counts as Cancel where there is one, else as the default button.
        if (pressed == QMessageBox::NoButton)
            for (const ButtonSpec& b : buttons)
                if (b.id == IDCANCEL)
                    result = IDCANCEL;
    });
    return result;
}

namespace {
// Does not wait when posting, so fn must not refer to the caller's locals.
void OnGuiThread(std::function<void()> fn) {
    if (IsGuiThread())
        fn();
    else
        PostToGuiThread(std::move(fn));
}
} // namespace

void CQtUserPrompter::BeginWaitCursor() {
    // Qt stacks override cursors, so each Begin needs its own End before the normal cursor
    // returns.
    OnGuiThread([] { QApplication::setOverrideCursor(Qt::WaitCursor); });
}

void CQtUserPrompter::EndWaitCursor() {
    OnGuiThread([] {
        // An End without a Begin finds no override cursor and does nothing.
        if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    });
}

void CQtUserPrompter::Install() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // SetUserPrompter hands back the earlier prompter only when replacing it, hence the swap and
    // the swap back.
    IUserPrompter* previous = SetUserPrompter(&g_qtPrompter);
    if (previous)
        SetUserPrompter(previous); // a prompter installed earlier (a test's answerer) stays in force
}

} // namespace Velt::Platform
