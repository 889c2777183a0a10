#include "plugins/kernel/ui/FolderBrowser.h"

#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Wnd.h"
#include "plugins/kernel/ComInit.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QString>

namespace Velt::PluginSystem {

namespace {
CScopedFolderBrowserAnswerer* g_pAnswerer = nullptr; // GUI thread only
}

CScopedFolderBrowserAnswerer::CScopedFolderBrowserAnswerer(FolderBrowserAnswer answer)
    : m_Answer(std::move(answer)), m_pPrevious(g_pAnswerer) {
    g_pAnswerer = this;
}

CScopedFolderBrowserAnswerer::~CScopedFolderBrowserAnswerer() {
    g_pAnswerer = m_pPrevious;
}

CFolderBrowser::CFolderBrowser(bool showCheckBox, bool allowNewFolders)
    : m_bShowCheckBox(showCheckBox), m_bAllowNewFolders(allowNewFolders) {}

bool CFolderBrowser::Browse(const std::string& initialFolder, bool includeSubfolders, Platform::CWnd* parent) {
    CComInit comInit(COINIT_APARTMENTTHREADED);
    m_InitialFolder = initialFolder;
    if (!m_InitialFolder.empty() && m_InitialFolder.back() != '/')
        m_InitialFolder += '/';
    m_bIncludeSubfolders = includeSubfolders;
    m_ChosenFolder.clear();

    std::optional<CFolderChoice> choice;
    if (g_pAnswerer) {
        ++g_pAnswerer->m_iCalls;
        choice = g_pAnswerer->m_Answer(*this);
    } else if (const Platform::FolderAnswer* answer = Platform::CurrentFolderAnswer()) {
        if (auto folder = (*answer)(kTitle, m_InitialFolder))
            choice = CFolderChoice{*folder, m_bIncludeSubfolders};
    } else {
        Platform::RequireDisplayFor("the folder browser");
        choice = AskPerson(parent);
    }
    if (!choice)
        return false;
    m_ChosenFolder = choice->folder;
    m_bIncludeSubfolders = m_bShowCheckBox ? choice->includeSubfolders : m_bIncludeSubfolders;
    return true;
}

std::optional<CFolderChoice> CFolderBrowser::AskPerson(Platform::CWnd* parent) const {
    QFileDialog dialog(parent ? parent->Widget() : Platform::DefaultOwnerWindow(), QString::fromUtf8(kTitle),
                       QString::fromStdString(m_InitialFolder));
    dialog.setFileMode(QFileDialog::Directory);
    // The system's own dialog cannot take the check box.
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog |
                      (m_bAllowNewFolders ? QFileDialog::Options() : QFileDialog::Options(QFileDialog::ReadOnly)));
    QCheckBox* box = nullptr;
    if (m_bShowCheckBox) {
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            box = new QCheckBox(QString::fromUtf8(kCheckBoxText), &dialog);
            box->setChecked(m_bIncludeSubfolders);
            grid->addWidget(box, grid->rowCount(), 0, 1, -1);
        }
    }
    if (Platform::ExecCentred(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return CFolderChoice{dialog.selectedFiles().front().toStdString(), box ? box->isChecked() : m_bIncludeSubfolders};
}

} // namespace Velt::PluginSystem
