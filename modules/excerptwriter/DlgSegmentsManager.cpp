#include "modules/excerptwriter/DlgSegmentsManager.h"

#include "aecg/FdaDateTime.h"
#include "model/Holter.h"
#include "platform/os/UserPrompt.h"
#include "plugins/kernel/ui/FolderBrowser.h"

namespace Velt::ExcerptWriter {

using namespace Velt::Platform;

namespace {

std::string TimeText(const boost::posix_time::ptime& time) {
    return Aecg::CFdaDateTime(time).Format("%d-%b-%Y %H:%M:%S");
}

} // namespace

CDlgSegmentsManager::CDlgSegmentsManager(CHolter* recording, std::string& lastUsedFolder, std::string& outputPath,
                                         bool archiveMode, CWnd* parent)
    : CDialog(IDD, parent), m_pRecording(recording), m_LastUsedFolder(lastUsedFolder), m_OutputPath(outputPath),
      m_bArchiveMode(archiveMode) {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(380, 152);
    SetDialogCaption("Segments Manager");
    MapCommand(IDC_DELETE, [this] { OnDelete(); });
    MapCommand(IDC_EXTRACT, [this] { OnExtractSegments(); });
}

void CDlgSegmentsManager::BuildDialog() {
    CreateControl(m_List, "", LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 7, 7, 366, 116, IDC_LIST);
    CreateControl(m_Delete, "Delete", BS_PUSHBUTTON | WS_TABSTOP, 7, 131, 60, 14, IDC_DELETE);
    CreateControl(m_Extract, "Extract Segments", BS_PUSHBUTTON | WS_TABSTOP, 243, 131, 70, 14, IDC_EXTRACT);
    CreateControl(m_Cancel, "Cancel", BS_DEFPUSHBUTTON | WS_TABSTOP, 323, 131, 50, 14, IDCANCEL);
}

bool CDlgSegmentsManager::OnInitDialog() {
    CDialog::OnInitDialog();
    m_List.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_List.InsertColumn(0, "Label", LVCFMT_LEFT, 150);
    m_List.InsertColumn(1, "Start Time", LVCFMT_LEFT, 140);
    m_List.InsertColumn(2, "End Time Label", LVCFMT_LEFT, 140);
    FillList();
    return true;
}

void CDlgSegmentsManager::FillList() {
    m_List.DeleteAllItems();
    if (!m_pRecording)
        return;
    CProtocolData& protocol = m_pRecording->GetProtocolData();
    for (unsigned i = 0; i < protocol.GetTimePointWindowCount(); ++i) {
        const CTimePointWindow* window = protocol.GetTimePointWindow(i);
        const int row = m_List.InsertItem(int(i), window->GetFirstText());
        m_List.SetItemData(row, i);
        m_List.SetItemText(row, 1, TimeText(window->GetStart()));
        m_List.SetItemText(row, 2, TimeText(window->GetEnd()));
    }
}

void CDlgSegmentsManager::OnDelete() {
    const int row = m_List.GetSelectedItem();
    if (row < 0 || !m_pRecording)
        return;
    m_pRecording->GetProtocolData().RemoveTimePointWindow(unsigned(m_List.GetItemData(row)));
    FillList();
}

void CDlgSegmentsManager::OnExtractSegments() {
    if (!m_pRecording || m_pRecording->GetProtocolData().GetTimePointWindowCount() == 0) {
        MessageBox("No segments selected.", {}, MB_OK);
        return;
    }
    if (m_bArchiveMode) {
        EndDialog(IDOK);
        return;
    }
    std::string initial = m_LastUsedFolder;
    if (!initial.empty() && initial.back() != '/')
        initial += '/';
    Velt::PluginSystem::CFolderBrowser browser(false, true);
    if (!browser.Browse(initial, false, this))
        return;
    m_LastUsedFolder = browser.GetChosenFolder();
    m_OutputPath = browser.GetChosenFolder();
    EndDialog(IDOK);
}

} // namespace Velt::ExcerptWriter
