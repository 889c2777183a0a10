#include "plugins/kernel/ui/PluginInfo.h"

#include "platform/os/UserPrompt.h"
#include "platform/ui/FileDialog.h"
#include "plugins/kernel/Kernel.h"
#include "plugins/kernel/KernelOptions.h"
#include "plugins/kernel/ui/FolderBrowser.h"

#include <filesystem>
#include <list>
#include <stdexcept>

namespace Velt::PluginSystem {

using namespace Velt::Platform;

namespace {

constexpr const char* kCaption = "Plugins info";

// The library the user picks for "Load": an existing file, or nothing on Cancel.
std::string ChoosePluginFile(const std::string& initialFolder, CWnd* parent) {
    CFileDialog dialog(true, "so", nullptr, OFN_FILEMUSTEXIST, nullptr, parent);
    dialog.m_ofn.lpstrInitialDir = initialFolder;
    return dialog.DoModal() == IDOK ? dialog.GetPathName() : std::string();
}

} // namespace

CPluginInfo::CPluginInfo(bool loadingAllowed, const std::string& lastFolder, CWnd* parent)
    : CPluginInfo(loadingAllowed, lastFolder, parent, CKernel::Instance()) {}

CPluginInfo::CPluginInfo(bool loadingAllowed, const std::string& lastFolder, CWnd* parent, CKernel& kernel)
    : CDialog(IDD_PLUGININFO, parent), m_Kernel(kernel), m_LastFolder(lastFolder), m_bLoadingAllowed(loadingAllowed) {
    SetDialogCaption(kCaption);
    SetDialogFont("MS Sans Serif", 8);
    SetDialogSize(445, 147);
    MapNotify(IDC_PLUGIN_LIST, LBN_SELCHANGE, [this] { OnLbnSelchangePluginList(); });
    MapCommand(IDC_LOAD, [this] { OnLoad(); });
    MapCommand(IDC_LOAD_DIRECTORY, [this] { OnLoadDirectory(); });
}

void CPluginInfo::BuildDialog() {
    // The list is wide enough for the plug-ins' long names ("VELT Continuous ECG Annotation XML output plugin").
    CreateControl(m_CountGroup, "Available Plugins ", BS_GROUPBOX, 2, 2, 212, 123, IDC_PLUGIN_COUNT);
    CreateControl(m_PluginList, "", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 6, 13, 204, 109, IDC_PLUGIN_LIST);
    CreateControl(m_InformationGroup, "Plugin Information", BS_GROUPBOX, 217, 2, 226, 123, IDC_STATIC);
    CreateControl(m_NameEdit, "", ES_READONLY | ES_AUTOHSCROLL, 220, 12, 219, 12, IDC_PLUGIN_NAME);
    CreateControl(m_FileEdit, "", ES_READONLY | ES_MULTILINE, 220, 26, 219, 23, IDC_PLUGIN_FILE);
    CreateControl(m_DescriptionEdit, "", ES_READONLY | ES_MULTILINE, 220, 50, 219, 58, IDC_PLUGIN_DESCRIPTION);
    CreateControl(m_AuthorLabel, "Created by:", 0, 263, 111, 37, 8, IDC_STATIC);
    CreateControl(m_AuthorEdit, "", ES_READONLY | ES_AUTOHSCROLL, 306, 110, 133, 12, IDC_PLUGIN_AUTHOR);
    CreateControl(m_Load, "Load", BS_PUSHBUTTON | WS_TABSTOP, 4, 128, 61, 16, IDC_LOAD);
    CreateControl(m_LoadDirectory, "Load Directory", BS_PUSHBUTTON | WS_TABSTOP, 91, 128, 61, 16, IDC_LOAD_DIRECTORY);
    CreateControl(m_Close, "Close", BS_DEFPUSHBUTTON | WS_TABSTOP, 380, 128, 61, 16, IDOK);
}

void CPluginInfo::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDC_PLUGIN_LIST, m_PluginList);
    DDX_Text(dx, IDC_PLUGIN_NAME, m_NameAndVersion);
    DDX_Text(dx, IDC_PLUGIN_FILE, m_File);
    DDX_Text(dx, IDC_PLUGIN_AUTHOR, m_Author);
    DDX_Text(dx, IDC_PLUGIN_DESCRIPTION, m_Description);
}

bool CPluginInfo::OnInitDialog() {
    CDialog::OnInitDialog();
    UpdateData(TRUE);

    m_Details.clear();
    m_PluginList.ResetContent();
    std::list<std::string> keys;
    m_Kernel.GetPluginNames(keys);
    for (const auto& key : keys) {
        const std::string name = m_Kernel.GetPluginName(key);
        // A later plug-in of the same name replaces the details of the earlier one; both stay in the list.
        m_Details[name] = {name, m_Kernel.GetPluginVersion(key), key, m_Kernel.GetPluginInfo(key),
                           m_Kernel.GetPluginAuthor(key)};
        m_PluginList.AddString(name);
    }
    SetDlgItemText(IDC_PLUGIN_COUNT, "Available Plugins: " + std::to_string(m_Details.size()) + " ");
    if (!m_bLoadingAllowed) {
        m_Load.ShowWindow(SW_HIDE);
        m_LoadDirectory.ShowWindow(SW_HIDE);
    }
    UpdateData(FALSE);
    // The first plug-in's details show from the start, so that the panel is never empty while there are plug-ins.
    if (m_PluginList.GetCount() > 0) {
        m_PluginList.SetCurSel(0);
        OnLbnSelchangePluginList();
    }
    return true;
}

void CPluginInfo::OnLbnSelchangePluginList() {
    UpdateData(TRUE);
    const int selected = m_PluginList.GetCurSel();
    if (selected == LB_ERR)
        return;
    auto it = m_Details.find(m_PluginList.GetText(selected));
    if (it == m_Details.end())
        return;
    const Details& details = it->second;
    m_NameAndVersion = details[0] + " " + FormatPluginVersion(details[1], " V.");
    m_File = details[2];
    m_Description = details[3];
    m_Author = details[4];
    UpdateData(FALSE);
}

void CPluginInfo::OnLoad() {
    const std::string path = ChoosePluginFile(m_LastFolder, this);
    if (path.empty())
        return;
    // The folder of the chosen file, ready for the next choice.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    m_LastFolder = folder.empty() ? std::string() : folder.generic_string() + "/";
    try {
        m_Kernel.LoadPluginsFromFolder(path, nullptr, false);
        MessageBox("Plugin loaded correctly", kCaption, MB_OK | MB_ICONINFORMATION);
    } catch (const std::runtime_error& error) {
        MessageBox(std::string("Error: ") + error.what(), kCaption, MB_OK | MB_ICONERROR);
    }
    OnInitDialog();
}

void CPluginInfo::OnLoadDirectory() {
    CFolderBrowser browser(true, false);
    if (!browser.Browse(m_LastFolder, false, this))
        return;
    m_LastFolder = browser.GetChosenFolder();
    try {
        CWaitCursorScope waitCursor;
        m_Kernel.LoadPluginsFromFolder(browser.GetChosenFolder(), kPluginExtension, browser.GetIncludeSubfolders());
        waitCursor.Restore();
        MessageBox("Operation complete", kCaption, MB_OK | MB_ICONINFORMATION);
    } catch (const std::runtime_error& error) {
        MessageBox(std::string("Error: ") + error.what(), kCaption, MB_OK | MB_ICONERROR);
    }
    OnInitDialog();
}

INT_PTR ShowPluginInfo(CKernelOptions& options, CKernel& kernel) {
    CPluginInfo dialog(true, options.m_LastAccessDirectoryForPlugin, nullptr, kernel);
    const INT_PTR result = dialog.DoModal();
    options.m_LastAccessDirectoryForPlugin = dialog.GetLastAccessDirectory();
    return result;
}

} // namespace Velt::PluginSystem
