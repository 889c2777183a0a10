#include "modules/measuregrid/MeasureGrid.h"

#include "analysis/QTAnalysisOptions.h"
#include "framework/CommandLineFailure.h"
#include "framework/CommunicationManager.h"
#include "framework/DataIds.h"
#include "framework/SharedObjects.h"
#include "model/FamiliesGroup.h"
#include "model/FamilyMeasuresManager.h"
#include "model/Holter.h"
#include "modules/measuregrid/MeasuresTable.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/PaintDC.h"
#include "plugins/kernel/ui/FolderBrowser.h"
#include "framework/CmdUI.h"
#include "vcore/VeltColorref.h"

#include <boost/program_options.hpp>

#include <filesystem>
#include <iostream>
#include <sstream>

namespace Velt::MeasureGrid {

using namespace Velt::Platform;
namespace DataIds = Velt::Framework::DataIds;
namespace Shared = Velt::Framework::SharedObjects;
namespace po = boost::program_options;

namespace {
constexpr int kBand = 50;
}

CExportMeasuresModule::CExportMeasuresModule(CMeasureGrid* page)
    : CCommandModule("Measures Table ExportModule"), m_pPage(page) {
    m_sMenuName = "Beat Measures";
    m_iMenuPosition = -2;
    m_sMenuItemName = "Export Measures";
    m_iMenuItemPosition = -2;
    m_bMenuItemSeparatorBefore = true;
}

void CExportMeasuresModule::Execute() {
    if (m_pPage)
        m_pPage->ExportInteractively();
}

void CExportMeasuresModule::UpdateUI(Velt::Framework::CCmdUI* pCmdUI) {
    bool enable = false;
    if (auto* manager = CommMngr())
        if (auto* measures = manager->FindSharedObject(Shared::kFamiliesMeasuresManager).value_or(nullptr))
            enable = !measures->empty();
    pCmdUI->Enable(enable);
}

CMeasureGrid::CMeasureGrid() : CGraphicModule("Measures Table", "MeasureGrid") {
    MapNotify(kGroupComboId, CBN_SELCHANGE, [this] { OnGroupChanged(); });
    m_Commands.Add(&m_ExportModule);
}

CMeasureGrid::~CMeasureGrid() {
    m_Commands.RemoveAll();
}

void CMeasureGrid::ExportInteractively() {
    if (!m_pHolter || m_pHolter->GetFamiliesGroups().empty())
        return;
    LoadOptions();
    Velt::PluginSystem::CFolderBrowser browser(false, true);
    if (!browser.Browse(m_Options.LasUsedDir, false, this))
        return;
    m_Options.LasUsedDir = browser.GetChosenFolder();
    SaveOptions();
    bool exists = false;
    for (const auto& group : m_pHolter->GetFamiliesGroups()) {
        const std::string path = GroupFileName(m_Options.LasUsedDir, m_pHolter->GetFilePath(), group->GetName());
        exists = exists || (!path.empty() && std::filesystem::exists(path));
    }
    if (exists && MessageBox("Some files will be overridden, do you want to proceed anyway?", {},
                             MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    std::ostringstream messages;
    const bool ok = ExportMeasures(m_Options.LasUsedDir, messages);
    std::istringstream lines(messages.str());
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            MessageBox(line, {}, ok ? MB_ICONINFORMATION : MB_ICONERROR);
}

std::string CMeasureGrid::OptionsFile() const {
    std::string folder;
    if (auto* manager = CommMngr())
        folder = manager->FindSharedObject(Shared::kConfigurationPath).value_or(std::string());
    return (std::filesystem::path(folder) / "MeasureGrid.txt").string();
}

void CMeasureGrid::LoadOptions() {
    if (auto* manager = CommMngr())
        if (auto* colour = manager->FindSharedObject(Shared::kSelectedRegionColor).value_or(nullptr))
            m_Options.selectionColour = colour->GetSolidColor();
    m_Options.Load(OptionsFile());
}

void CMeasureGrid::SaveOptions() const {
    m_Options.Save(OptionsFile());
}

bool CMeasureGrid::OnInitDialog() {
    LoadOptions();
    m_Groups.Create("", WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 15, 100, 35), this, kGroupComboId);
    m_Grid.Create("", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, CRect(0, kBand, 400, 300), this, kGridId);
    m_Grid.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    const CRect client = GetClientRect();
    OnSize(0, client.Width(), client.Height());
    return true;
}

void CMeasureGrid::OnSize(UINT, int cx, int cy) {
    if (m_Grid.IsWindow())
        m_Grid.MoveWindow(2, kBand + 2, std::max(cx - 4, 0), std::max(cy - kBand - 4, 0));
}

void CMeasureGrid::OnPaint() {
    CPaintDC dc(this);
    if (m_bRebuild)
        FillGrid();
    if (m_Grid.IsWindow() && m_Grid.GetItemCount() == 0)
        dc.TextOut(10, 10, "No data to display.");
}

void CMeasureGrid::OnGroupChanged() {
    m_iGroup = std::max(m_Groups.GetCurSel(), 0);
    FillGrid();
}

void CMeasureGrid::FillGrid() {
    m_bRebuild = false;
    if (!m_Grid.IsWindow())
        return;
    m_Grid.DeleteAllItems();
    while (m_Grid.GetColumnCount() > 0)
        m_Grid.DeleteColumn(0);
    auto* manager = CommMngr();
    if (!m_pHolter || !manager)
        return;
    auto* measures = manager->FindSharedObject(Shared::kFamiliesMeasuresManager).value_or(nullptr);
    auto* options = manager->FindSharedObject(Shared::kQTAnalysisOptions).value_or(nullptr);
    const auto& groups = m_pHolter->GetFamiliesGroups();
    // The group list shows only when there is a choice.
    if (m_Groups.IsWindow()) {
        m_Groups.ResetContent();
        if (groups.size() >= 2)
            for (const auto& group : groups)
                m_Groups.AddString(group->GetName());
        if (m_iGroup < 0 || m_iGroup >= int(groups.size()))
            m_iGroup = 0;
        m_Groups.SetCurSel(groups.size() >= 2 ? m_iGroup : -1);
        m_Groups.ShowWindow(groups.size() >= 2 ? SW_SHOW : SW_HIDE);
    }
    if (!measures || !options || measures->empty() || std::size_t(m_iGroup) >= groups.size() ||
        std::size_t(m_iGroup) >= measures->size())
        return;
    const std::vector<CLeadID> leads = ShownLeads(*m_pHolter, *options);
    const CTextMatrix table = BuildGroupTable(*m_pHolter, *groups[std::size_t(m_iGroup)],
                                              (*measures)[std::size_t(m_iGroup)], leads, BuildColumns(leads, *options));
    if (table.empty())
        return;
    for (std::size_t column = 0; column < table[0].size(); ++column)
        m_Grid.InsertColumn(int(column), table[0][column], column == 1 ? LVCFMT_LEFT : LVCFMT_RIGHT);
    for (std::size_t row = 1; row < table.size(); ++row) {
        const int item = m_Grid.InsertItem(int(row - 1), table[row][0]);
        for (std::size_t column = 1; column < table[row].size(); ++column)
            m_Grid.SetItemText(item, int(column), table[row][column]);
    }
    for (int column = 0; column < m_Grid.GetColumnCount(); ++column)
        m_Grid.SetColumnWidth(column, LVSCW_AUTOSIZE);
}

bool CMeasureGrid::ExportMeasures(const std::string& folder, std::ostream& out) {
    auto* manager = CommMngr();
    if (!m_pHolter || m_pHolter->GetFamiliesGroups().empty() || !manager)
        return true;
    auto* measures = manager->FindSharedObject(Shared::kFamiliesMeasuresManager).value_or(nullptr);
    auto* options = manager->FindSharedObject(Shared::kQTAnalysisOptions).value_or(nullptr);
    if (!measures || !options) {
        out << "No beat measures to export" << std::endl;
        return false;
    }
    return ExportAllGroups(*m_pHolter, *measures, *options, folder, out);
}

void CMeasureGrid::ReceiveData(const char*, unsigned int uiDataId, boost::any& data) {
    switch (uiDataId) {
    case DataIds::kDataClear:
        m_pHolter = nullptr;
        m_bRebuild = true;
        Invalidate();
        break;
    case DataIds::kDataRecording:
        try {
            CHolter* recording = nullptr;
            Velt::Framework::CastData(data, recording);
            m_pHolter = recording;
            m_bRebuild = true;
            Invalidate();
        } catch (const std::exception&) {
            // another payload: ignored
        }
        break;
    case DataIds::kDataEdited:
    case DataIds::kDataOptionsChanged:
        m_bRebuild = true;
        Invalidate();
        break;
    case DataIds::kDataCommandLine: {
        po::variables_map* map = nullptr;
        Velt::Framework::CastData(data, map);
        if (!map || !map->count("exportQTMeasures"))
            break;
        // A failed file fails the command line, so that a batch run never reports it as done.
        if (!ExportMeasures((*map)["exportQTMeasures"].as<std::string>(), std::cout))
            throw Velt::Framework::CCommandLineFailure("Measures export failed");
        break;
    }
    default:
        break;
    }
}

void CMeasureGrid::ProvideData(const char*, unsigned int uiDataId, boost::any& data) {
    if (uiDataId != DataIds::kDataCommandLine)
        return;
    po::options_description* description = nullptr;
    Velt::Framework::CastData(data, description);
    if (!description)
        return;
    po::options_description group("Beats Measures options", 80);
    group.add_options()("exportQTMeasures", po::value<std::string>(),
                        "Output CSV Beat Measures File directory. Setting this options all the measures will be "
                        "exported in fiels the given directory");
    description->add(group);
}

} // namespace Velt::MeasureGrid
