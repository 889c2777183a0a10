#pragma once
// File and folder choosers. CFileDialog takes the Windows-shaped settings (open or save, default extension, file
// name, OFN_ flags, a "Text (*.txt)|*.txt|All|*.*||" filter, initial folder) and asks the installed file answerer
// or, on a display, a Qt file dialog. BrowseForFolder does the same for folders.

#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/WinMessages.h"

#include <optional>
#include <string>
#include <vector>

namespace Velt::Platform {

class CWnd;

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;

struct OPENFILENAME {
    DWORD Flags = 0;
    std::string lpstrInitialDir;
    std::string lpstrTitle;
};

class CFileDialog {
public:
    CFileDialog(bool open, const char* defaultExtension = nullptr, const char* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                CWnd* parent = nullptr);
    virtual ~CFileDialog() = default;

    // IDOK with a selection, IDCANCEL otherwise.
    virtual INT_PTR DoModal();

    std::string GetPathName() const { return m_Selected.empty() ? std::string() : m_Selected.front(); }
    std::string GetFileName() const;
    std::string GetFileExt() const;
    std::string GetFolderPath() const { return m_Folder; }
    const std::vector<std::string>& GetSelectedPaths() const { return m_Selected; }
    // The chooser's settings as the answerer sees them.
    CFileChooserRequest Request() const;
    // Converts a "Text (*.txt)|*.txt|All|*.*||" filter to Qt's "Text (*.txt) (*.txt);;All (*.*)".
    static std::string QtFilter(const std::string& filter);

    OPENFILENAME m_ofn;

protected:
    // Called when the user confirms a selection; true rejects it (the chooser stays open, or with an answerer the
    // call ends as Cancel).
    virtual bool OnFileNameOK() { return false; }

    bool m_bOpenFileDialog;
    std::string m_DefaultExtension;
    std::string m_FileName;
    std::string m_Filter;
    CWnd* m_pParent;
    std::vector<std::string> m_Selected;
    std::string m_Folder;
};

// A folder chosen by the user (or the folder answerer); nothing on Cancel.
std::optional<std::string> BrowseForFolder(const std::string& title, const std::string& initialFolder,
                                           CWnd* parent = nullptr);

// The folder a chooser that writes files opens in: the folder chosen last when it still is a writable folder of
// this system, else the open recording's folder, else the user's documents, else the home folder; never the folder
// the program happens to run in. A folder written by another system ("C:\\...") counts as none.
std::string SaveFolder(const std::string& chosenLast, const std::string& recordingPath);

} // namespace Velt::Platform
