#include "plugins/kernel/ui/AboutBox.h"

#include "plugins/kernel/Kernel.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>

#include <algorithm>
#include <utility>

namespace Velt::PluginSystem {

using namespace Velt::Platform;

CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(IDD_ABOUTBOX, parent) {
    // The window takes its font, size and caption when it is made, before its controls.
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(260, 186);
    SetDialogCaption("About");
    MapCommand(IDC_BUTTON1, [this] { OnButton(0); });
    MapCommand(IDC_BUTTON2, [this] { OnButton(1); });
}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::SetButton(int number, const std::string& caption, ButtonCallback callback, bool endFirst) {
    if (number < 1 || number > static_cast<int>(m_Buttons.size()))
        return;
    m_Buttons[static_cast<std::size_t>(number - 1)] = {caption, std::move(callback), endFirst};
}

void CAboutDlg::BuildDialog() {
    CreateControl(m_IconPicture, "", SS_LEFT, 10, 6, 21, 20, IDC_SOFTWARE_ICON);
    CreateControl(m_NameText, "", SS_LEFT, 38, 8, 152, 10, IDC_SOFTWARE_NAME);
    CreateControl(m_VersionLabel, "Version", SS_LEFT, 38, 20, 30, 8, IDC_STATIC);
    CreateControl(m_VersionText, "", SS_LEFT, 70, 20, 120, 8, IDC_SOFTWARE_VERSION);
    CreateControl(m_NotesEdit, "", ES_MULTILINE | ES_READONLY, 10, 32, 240, 50, IDC_SOFTWARE_NOTES);
    CreateControl(m_PluginsLabel, "Loaded plug-ins", SS_LEFT, 10, 88, 120, 8, IDC_STATIC);
    CreateControl(m_PluginsEdit, "", ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL, 10, 98, 240,
                  60, IDC_PLUGINS_INFO);
    CreateControl(m_Button1, "", BS_PUSHBUTTON | WS_TABSTOP, 10, 164, 64, 14, IDC_BUTTON1);
    CreateControl(m_Button2, "", BS_PUSHBUTTON | WS_TABSTOP, 80, 164, 64, 14, IDC_BUTTON2);
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 200, 164, 50, 14, IDOK);
}

bool CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_NameText.SetWindowText(m_Name);
    m_VersionText.SetWindowText(m_Version);
    m_NotesEdit.SetWindowText(m_Notes);
    // The kernel's list opens with a line end before its heading; the box starts with the heading.
    m_PluginsEdit.SetWindowText(m_Plugins.substr(std::min(m_Plugins.find_first_not_of("\r\n"), m_Plugins.size())));
    ShowSoftwareIcon();
    CButton* controls[] = {&m_Button1, &m_Button2};
    for (std::size_t i = 0; i < m_Buttons.size(); ++i) {
        controls[i]->SetWindowText(m_Buttons[i].caption);
        controls[i]->ShowWindow(m_Buttons[i].callback ? SW_SHOW : SW_HIDE);
    }
    return true;
}

void CAboutDlg::ShowSoftwareIcon() {
    // The software's icon is the one its windows carry: that of the window the box belongs to, else the
    // application's. A box without an icon id shows none.
    auto* picture = qobject_cast<QLabel*>(m_IconPicture.Widget());
    if (!picture || m_IconId == 0)
        return;
    const QWidget* owner = Widget() ? Widget()->parentWidget() : nullptr;
    QIcon icon = owner ? owner->window()->windowIcon() : QIcon();
    if (icon.isNull())
        icon = QApplication::windowIcon();
    const int edge = std::min(picture->width(), picture->height());
    if (!icon.isNull() && edge > 0)
        picture->setPixmap(icon.pixmap(edge, edge));
}

INT_PTR CAboutDlg::DoModal() {
    m_AfterEnd = nullptr;
    const INT_PTR result = CDialog::DoModal();
    if (m_AfterEnd) {
        const ButtonCallback call = std::exchange(m_AfterEnd, nullptr);
        call();
    }
    return result;
}

void CAboutDlg::OnButton(std::size_t index) {
    const SButton& button = m_Buttons[index];
    if (!button.callback)
        return;
    if (!button.bEndFirst) {
        button.callback();
        return;
    }
    m_AfterEnd = button.callback;
    EndDialog(static_cast<int>(IDC_BUTTON1 + index));
}

INT_PTR RunAboutBox(const SAboutTexts& texts, const CKernel& kernel, bool loggerActive,
                    CAboutDlg::ButtonCallback showPluginInfo, CAboutDlg::ButtonCallback switchLog, CWnd* parent) {
    CAboutDlg about(parent);
    about.SoftwareIcon(128);
    about.SoftwareName(texts.name);
    about.SoftwareVersion(texts.version);
    about.SoftwareNotes(texts.notes);
    about.PluginsInfo(kernel.ListPlugins("\r\n"));
    about.SetButton(1, "Plugins", std::move(showPluginInfo), false);
    about.SetButton(2, loggerActive ? "Deactivate Log" : "Activate Log", std::move(switchLog), true);
    return about.DoModal();
}

} // namespace Velt::PluginSystem
