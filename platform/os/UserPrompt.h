#pragma once
// The few ways code below the user interface reaches the user: message boxes (questions and notices) and the wait
// cursor. The core libraries call these functions only; the UI layer installs a prompter that shows real windows,
// batch mode keeps the console prompter, and tests install an answerer. Without any installed prompter a question
// is answered on the console with its default button, which never blocks.

#include <functional>
#include <string>

namespace Velt::Platform {

// Message-box styles and results with the values the Windows-shaped code expects.
enum : unsigned {
    MB_OK = 0x0000,
    MB_OKCANCEL = 0x0001,
    MB_ABORTRETRYIGNORE = 0x0002,
    MB_YESNOCANCEL = 0x0003,
    MB_YESNO = 0x0004,
    MB_RETRYCANCEL = 0x0005,
    MB_ICONERROR = 0x0010,
    MB_ICONQUESTION = 0x0020,
    MB_ICONWARNING = 0x0030,
    MB_ICONINFORMATION = 0x0040,
    MB_DEFBUTTON2 = 0x0100,
    MB_DEFBUTTON3 = 0x0200,
    MB_TYPEMASK = 0x000F,
    MB_ICONMASK = 0x00F0,
    MB_DEFMASK = 0x0F00,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

class IUserPrompter {
public:
    virtual ~IUserPrompter() = default;
    // Shows text with a caption and the buttons of type; returns the pressed button's id.
    virtual int MessageBox(const std::string& text, const std::string& caption, unsigned type) = 0;
    // Shows or hides the busy cursor; calls nest.
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
};

// The prompter in force; never null (the console prompter when none is installed).
IUserPrompter& UserPrompter();
// Installs a prompter (not owned) and returns the previous one; nullptr restores the console prompter.
IUserPrompter* SetUserPrompter(IUserPrompter* prompter);

// The default button of a message-box type (what batch mode answers).
int DefaultButton(unsigned type);

// The caption a message box shown without one carries on the screen: the program's name as the program sets it at
// start (empty until then). The console and the answerers get the caption as it was given.
void SetMessageBoxCaption(std::string caption);
const std::string& MessageBoxCaption();

// Shows a message box through the prompter in force.
int MessageBox(const std::string& text, const std::string& caption = {}, unsigned type = MB_OK);

// Shows the wait cursor for the life of the scope, also when the scope ends by an exception.
class CWaitCursorScope {
public:
    CWaitCursorScope();
    ~CWaitCursorScope();
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;
    // Puts the previous cursor back now; true the first time, false when already restored.
    bool Restore();

private:
    bool m_bRestored = false;
};

// Test support: answers every message box with a function of its text, caption and type, for the life of the scope.
class CScopedAnswerer : public IUserPrompter {
public:
    using Answer = std::function<int(const std::string& text, const std::string& caption, unsigned type)>;
    explicit CScopedAnswerer(Answer answer);
    ~CScopedAnswerer() override;
    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
    int Calls() const { return m_iCalls; }
    const std::string& LastText() const { return m_LastText; }

private:
    Answer m_Answer;
    IUserPrompter* m_pPrevious;
    int m_iCalls = 0;
    std::string m_LastText;
};

} // namespace Velt::Platform
