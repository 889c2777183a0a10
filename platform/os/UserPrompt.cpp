/*
 * Sends message boxes and wait-cursor calls to one process-wide prompter, held as a bare pointer
 * in an atomic. A null pointer stands for the console prompter, which prints the text and answers
 * from a button table. Installing a prompter hands back the one before it, so the answerer scope
 * can put that one back when it ends. Nested scopes must therefore end in the reverse order of
 * their start.
 */
#include "platform/os/UserPrompt.h"

#include <atomic>
#include <iostream>

namespace Velt::Platform {
namespace {

// Batch mode and headless runs: the text goes to standard error and the default button answers.
class CConsolePrompter : public IUserPrompter {
public:
    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
        std::cerr << (caption.empty() ? std::string() : caption + ": ") << text << std::endl;
        return DefaultButton(type);
    }
};

CConsolePrompter g_consolePrompter;
std::atomic<IUserPrompter*> g_prompter{nullptr};

} // namespace

IUserPrompter& UserPrompter() {
    IUserPrompter* p = g_prompter.load();
    return p ? *p : g_consolePrompter;
}

IUserPrompter* SetUserPrompter(IUserPrompter* prompter) {
    IUserPrompter* previous = g_prompter.exchange(prompter);
    return previous;
}

// The low type bits pick the row, the default-button bits the column. MB_YESNO | MB_DEFBUTTON2 is
// 0x0104: row 4, column 1, so IDNO. Two-button rows repeat their second button, and a type above 5
// answers IDOK.
int DefaultButton(unsigned type) {
    const unsigned def = type & MB_DEFMASK;
    const int index = def == MB_DEFBUTTON2 ? 1 : def == MB_DEFBUTTON3 ? 2 : 0;
    static const int buttons[][3] = {
        {IDOK, IDOK, IDOK},      {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL},
    };
    const unsigned kind = type & MB_TYPEMASK;
    return kind < 6 ? buttons[kind][index] : IDOK;
}

namespace {
std::string& DefaultCaption() {
    static std::string caption;
    return caption;
}
} // namespace

void SetMessageBoxCaption(std::string caption) {
    DefaultCaption() = std::move(caption);
}

const std::string& MessageBoxCaption() {
    return DefaultCaption();
}

int MessageBox(const std::string& text, const std::string& caption, unsigned type) {
    return UserPrompter().MessageBox(text, caption, type);
}

CWaitCursorScope::CWaitCursorScope() {
    UserPrompter().BeginWaitCursor();
}

CWaitCursorScope::~CWaitCursorScope() {
    Restore();
}

bool CWaitCursorScope::Restore() {
    if (m_bRestored)
        return false;
    // Set first, so that the destructor does not end the cursor a second time.
    m_bRestored = true;
    UserPrompter().EndWaitCursor();
    return true;
}

CScopedAnswerer::CScopedAnswerer(Answer answer) : m_Answer(std::move(answer)), m_pPrevious(SetUserPrompter(this)) {}

CScopedAnswerer::~CScopedAnswerer() {
    SetUserPrompter(m_pPrevious);
}

int CScopedAnswerer::MessageBox(const std::string& text, const std::string& caption, unsigned type) {
    ++m_iCalls;
    m_LastText = text;
    return m_Answer(text, caption, type);
}

} // namespace Velt::Platform
