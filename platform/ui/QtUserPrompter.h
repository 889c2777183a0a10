#pragma once
// The message boxes of the window layer: a QMessageBox with the buttons and icon of the type, shown on the GUI
// thread (a worker thread waits for the answer), and the wait cursor as Qt's override cursor. In batch mode the
// console answers with the default button; on a headless platform without an answerer a message box throws
// CModalWithoutAnswererError rather than wait.

#include "platform/os/UserPrompt.h"

namespace Velt::Platform {

class CQtUserPrompter : public IUserPrompter {
public:
    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;

    // Installs the process's Qt prompter once (when the console prompter is in force).
    static void Install();
};

} // namespace Velt::Platform
