/*
 * Copies the platform chooser's result into m_Chosen and m_Directory when the user confirms: one
 * path when saving, the whole selection when opening.
 */
#include "graphics/dialogs/FileBrowser.h"

namespace Velt::Graphics {

using namespace Velt::Platform;

CFileBrowser::CFileBrowser(bool open, const char* defaultExtension, const char* fileName, unsigned long flags,
                           const char* filter, const char* initialFolder, CWnd* parent)
    : CFileDialog(open, defaultExtension, fileName, static_cast<DWORD>(flags) | OFN_EXPLORER, filter, parent) {
    if (initialFolder)
        m_ofn.lpstrInitialDir = boost::filesystem::path(initialFolder).string();
    // A save names one file that may not exist yet, so these two are removed even if the caller
    // passed them.
    if (!open)
        m_ofn.Flags &= ~(OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
}

bool CFileBrowser::OnFileNameOK() {
    if (m_bOpenFileDialog) {
        PopulateSelection();
    } else {
        m_Chosen = {boost::filesystem::path(GetPathName())};
        m_Directory = m_Chosen.front().parent_path();
    }
    // False accepts the choice and lets the chooser close.
    return false;
}

void CFileBrowser::PopulateSelection() {
    const std::vector<std::string>& selected = GetSelectedPaths();
    if (selected.empty())
        return; // the chosen list keeps its previous content
    m_Chosen.clear();
    m_Directory = boost::filesystem::path(GetFolderPath());
    for (const std::string& file : selected)
        m_Chosen.emplace_back(file);
}

} // namespace Velt::Graphics
