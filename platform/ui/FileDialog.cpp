#include "platform/ui/FileDialog.h"

#include "platform/ui/Application.h"
#include "platform/ui/Wnd.h"

#include <QFileDialog>
#include <QStringList>
#include <filesystem>

namespace Velt::Platform {

CFileDialog::CFileDialog(bool open, const char* defaultExtension, const char* fileName, DWORD flags, const char* filter,
                         CWnd* parent)
    : m_bOpenFileDialog(open), m_DefaultExtension(defaultExtension ? defaultExtension : ""),
      m_FileName(fileName ? fileName : ""), m_Filter(filter ? filter : ""), m_pParent(parent) {
    m_ofn.Flags = flags;
}

std::string CFileDialog::GetFileName() const {
    return std::filesystem::path(GetPathName()).filename().string();
}

std::string CFileDialog::GetFileExt() const {
    const std::string ext = std::filesystem::path(GetPathName()).extension().string();
    return ext.empty() ? ext : ext.substr(1);
}

CFileChooserRequest CFileDialog::Request() const {
    CFileChooserRequest request;
    request.bOpen = m_bOpenFileDialog;
    request.bMultiple = m_bOpenFileDialog && (m_ofn.Flags & OFN_ALLOWMULTISELECT);
    request.bMustExist = m_bOpenFileDialog && (m_ofn.Flags & OFN_FILEMUSTEXIST);
    request.bOverwritePrompt = !m_bOpenFileDialog && (m_ofn.Flags & OFN_OVERWRITEPROMPT);
    request.title = m_ofn.lpstrTitle;
    request.filter = m_Filter;
    request.defaultExtension = m_DefaultExtension;
    request.initialFolder = m_ofn.lpstrInitialDir;
    request.initialName = m_FileName;
    return request;
}

std::string CFileDialog::QtFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        entries << parts[i] + " (" + patterns + ")";
    }
    return entries.join(";;").toStdString();
}

INT_PTR CFileDialog::DoModal() {
    const CFileChooserRequest request = Request();
    std::vector<std::string> chosen;
    if (const FileAnswer* answer = CurrentFileAnswer()) {
        chosen = (*answer)(request);
    } else {
        RequireDisplayFor("The file chooser");
        QFileDialog dialog(m_pParent ? m_pParent->Widget() : nullptr, QString::fromStdString(request.title));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(request.bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(request.bOpen ? (request.bMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile)
                                         : QFileDialog::AnyFile);
        if (!request.bOverwritePrompt)
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!request.filter.empty())
            dialog.setNameFilter(QString::fromStdString(QtFilter(request.filter)));
        if (!request.defaultExtension.empty())
            dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
        if (!request.initialFolder.empty())
            dialog.setDirectory(QString::fromStdString(request.initialFolder));
        if (!request.initialName.empty())
            dialog.selectFile(QString::fromStdString(request.initialName));
        if (dialog.exec() == QDialog::Accepted)
            for (const QString& file : dialog.selectedFiles())
                chosen.push_back(file.toStdString());
    }
    if (chosen.empty())
        return IDCANCEL;
    if (!request.bOpen && !request.defaultExtension.empty())
        for (std::string& path : chosen)
            if (std::filesystem::path(path).extension().empty())
                path += "." + request.defaultExtension;
    const std::vector<std::string> previous = std::move(m_Selected);
    const std::string previousFolder = m_Folder;
    m_Selected = chosen;
    m_Folder = std::filesystem::path(chosen.front()).parent_path().string();
    if (OnFileNameOK()) {
        m_Selected = previous;
        m_Folder = previousFolder;
        return IDCANCEL;
    }
    return IDOK;
}

std::optional<std::string> BrowseForFolder(const std::string& title, const std::string& initialFolder, CWnd* parent) {
    if (const FolderAnswer* answer = CurrentFolderAnswer())
        return (*answer)(title, initialFolder);
    RequireDisplayFor("The folder chooser");
    const QString folder = QFileDialog::getExistingDirectory(
        parent ? parent->Widget() : nullptr, QString::fromStdString(title), QString::fromStdString(initialFolder),
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (folder.isEmpty())
        return std::nullopt;
    return folder.toStdString();
}

} // namespace Velt::Platform
