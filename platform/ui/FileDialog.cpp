/*
 * Turns Windows-shaped chooser settings into one request and gets paths from an installed answerer
 * or, without one, from a Qt dialog. DoModal then treats both sources alike: it completes
 * extensions when saving, stores the paths and lets OnFileNameOK reject them. The path getters
 * read that stored selection, so they follow the last accepted call. The folder chooser asks its
 * answerer first in the same way, and SaveFolder picks a starting folder by trying candidates in
 * order.
 */
#include "platform/ui/FileDialog.h"

#include "platform/os/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/Wnd.h"

#include <QFileDialog>
#include <QStandardPaths>
#include <QStringList>
#include <cctype>
#include <filesystem>
#include <unistd.h>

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
    // The extension arrives with its dot: "report.txt" gives ".txt" and then "txt". A name without
    // one must be returned early, because substr(1) on an empty string throws.
    return ext.empty() ? ext : ext.substr(1);
}

CFileChooserRequest CFileDialog::Request() const {
    CFileChooserRequest request;
    request.bOpen = m_bOpenFileDialog;
    // Each flag counts only in its own mode, so the default flags, which include
    // OFN_OVERWRITEPROMPT, ask for no overwrite prompt when opening.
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
    // Parts alternate between text and patterns. "Text (*.txt)|*.txt|All|*.*||" splits into six
    // parts: two pairs, then an empty text that ends the loop. A last text without patterns is
    // skipped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        // "*.*" stands for every file, also those without an extension.
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        // Qt takes the patterns from the parentheses at the end of the text, so a text that already ends with its
        // patterns ("Name Files (*.ext)") loses them before they are appended in Qt's form.
        QString text = parts[i].trimmed();
        const QString raw = parts[i + 1].trimmed();
        // The text may show the patterns in three spellings: for "*.a;*.b" these are "*.a;*.b",
        // "*.a *.b" and "*.a; *.b".
        for (const QString& shown : {raw, QString(raw).replace(';', ' '), QString(raw).replace(';', "; ")}) {
            if (text.endsWith("(" + shown + ")", Qt::CaseInsensitive)) {
                // The 2 covers the parentheses: "Text (*.txt)" has 12 characters, 12 - 5 - 2
                // leaves "Text ", and trimming gives "Text".
                text = text.left(text.size() - shown.size() - 2).trimmed();
                break;
            }
        }
        entries << text + " (" + patterns.join(' ') + ")";
    }
    return entries.join(";;").toStdString();
}

INT_PTR CFileDialog::DoModal() {
    const CFileChooserRequest request = Request();
    std::vector<std::string> chosen;
    if (const FileAnswer* answer = CurrentFileAnswer()) {
        chosen = (*answer)(request);
    } else {
        // Checked only when no answerer is installed, and before the Qt dialog is constructed.
        RequireDisplayFor("The file chooser");
        QFileDialog dialog(m_pParent ? m_pParent->Widget() : DefaultOwnerWindow(),
                           QString::fromStdString(request.title));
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
        if (ExecCentred(dialog) == QDialog::Accepted)
            for (const QString& file : dialog.selectedFiles())
                chosen.push_back(file.toStdString());
    }
    // An empty choice counts as Cancel and leaves the earlier selection and folder as they were.
    if (chosen.empty())
        return IDCANCEL;
    // Paths from an answerer have not passed through Qt's default suffix, so it is added here.
    // With "txt", "chart" becomes "chart.txt", while "chart.v2" already has an extension and
    // stays.
    if (!request.bOpen && !request.defaultExtension.empty())
        for (std::string& path : chosen)
            if (std::filesystem::path(path).extension().empty())
                path += "." + request.defaultExtension;
    // The new selection must be in place before OnFileNameOK runs, so that an override can read it
    // through the getters. The old one is kept to be put back on rejection.
    const std::vector<std::string> previous = std::move(m_Selected);
    const std::string previousFolder = m_Folder;
    m_Selected = chosen;
    // With several files chosen, the first one decides the folder.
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
    QFileDialog dialog(parent ? parent->Widget() : DefaultOwnerWindow(), QString::fromStdString(title),
                       QString::fromStdString(initialFolder));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (ExecCentred(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

namespace {

// The absolute test also turns away an empty path. The error_code form makes a missing folder give
// false instead of an exception.
bool IsWritableFolder(const std::filesystem::path& folder) {
    std::error_code error;
    return folder.is_absolute() && std::filesystem::is_directory(folder, error) && ::access(folder.c_str(), W_OK) == 0;
}

} // namespace

std::string SaveFolder(const std::string& chosenLast, const std::string& recordingPath) {
    // The cast matters because isalpha is undefined for negative char values, which non-ASCII
    // bytes can have.
    const bool drive =
        chosenLast.size() >= 2 && std::isalpha(static_cast<unsigned char>(chosenLast[0])) && chosenLast[1] == ':';
    if (!drive && IsWritableFolder(chosenLast))
        return chosenLast;
    // Without a recording path the parent path is empty, which IsWritableFolder refuses, so the
    // search goes on to the documents folder.
    const std::filesystem::path recordingFolder = std::filesystem::path(recordingPath).parent_path();
    if (IsWritableFolder(recordingFolder))
        return recordingFolder.string();
    const std::string documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    if (IsWritableFolder(documents))
        return documents;
    // The last resort is returned without a check for writing.
    return HomeFolder().string();
}

} // namespace Velt::Platform
