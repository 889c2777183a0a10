#pragma once
// The folder chooser of the plug-in information dialog: a folder dialog with an "Include Subfolders" check box.
// Tests answer it with CScopedFolderBrowserAnswerer (folder and check box); without that, the window layer's folder
// answerer chooses the folder and the check box keeps its initial state; without either, a display shows the real
// chooser and a headless run fails loudly rather than wait.

#include <functional>
#include <optional>
#include <string>

namespace Velt::Platform {
class CWnd;
}

namespace Velt::PluginSystem {

class CFolderBrowser;

// What the user chose: the folder and the state of the check box.
struct CFolderChoice {
    std::string folder;
    bool includeSubfolders = false;
};
using FolderBrowserAnswer = std::function<std::optional<CFolderChoice>(const CFolderBrowser& browser)>;

class CFolderBrowser {
public:
    CFolderBrowser(bool showCheckBox, bool allowNewFolders);

    // Asks for a folder, starting at initialFolder with the check box set to includeSubfolders; true when one was
    // chosen. The choice is read afterwards from GetChosenFolder and GetIncludeSubfolders.
    bool Browse(const std::string& initialFolder, bool includeSubfolders, Platform::CWnd* parent);

    const std::string& GetChosenFolder() const { return m_ChosenFolder; }
    bool GetIncludeSubfolders() const { return m_bIncludeSubfolders; }
    // What the chooser shows, for answerers.
    const std::string& GetInitialFolder() const { return m_InitialFolder; }
    bool ShowsCheckBox() const { return m_bShowCheckBox; }
    bool AllowsNewFolders() const { return m_bAllowNewFolders; }

    static constexpr const char* kTitle = "Please select the desired folder";
    static constexpr const char* kCheckBoxText = "Include Subfolders";

private:
    std::optional<CFolderChoice> AskPerson(Platform::CWnd* parent) const;

    bool m_bShowCheckBox;
    bool m_bAllowNewFolders;
    std::string m_ChosenFolder;
    std::string m_InitialFolder;
    bool m_bIncludeSubfolders = false;
};

// Installs an answer for every folder browser opened during its life (the innermost scope wins).
class CScopedFolderBrowserAnswerer {
public:
    explicit CScopedFolderBrowserAnswerer(FolderBrowserAnswer answer);
    ~CScopedFolderBrowserAnswerer();
    CScopedFolderBrowserAnswerer(const CScopedFolderBrowserAnswerer&) = delete;
    CScopedFolderBrowserAnswerer& operator=(const CScopedFolderBrowserAnswerer&) = delete;
    int Calls() const { return m_iCalls; }

private:
    friend class CFolderBrowser;
    FolderBrowserAnswer m_Answer;
    CScopedFolderBrowserAnswerer* m_pPrevious;
    int m_iCalls = 0;
};

} // namespace Velt::PluginSystem
