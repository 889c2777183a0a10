#include "modules/measuregrid/MeasureGrid.h"

#include "analysis/QTAnalysisOptions.h"
#include "framework/CmdUI.h"
#include "framework/CommandLineRun.h"
#include "framework/CommunicationManager.h"
#include "framework/DataIds.h"
#include "framework/SharedObjects.h"
#include "model/FamiliesGroup.h"
#include "model/FamilyMeasuresManager.h"
#include "model/Holter.h"
#include "model/editing/ChangedDataDetails.h"
#include "model/editing/HolterStatus.h"
#include "modules/beatbybeat/FamiliesReviewer.h"
#include "modules/measuregrid/MeasuresTable.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/PaintDC.h"
#include "plugins/kernel/ui/FolderBrowser.h"
#include "vcore/VeltColorref.h"

#include <boost/program_options.hpp>

#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

namespace Velt::MeasureGrid {

using namespace Velt::Platform;
namespace DataIds = Velt::Framework::DataIds;
namespace Shared = Velt::Framework::SharedObjects;
namespace Names = Velt::Framework::ModuleNames;
namespace po = boost::program_options;

namespace {
constexpr int kBand = 50;
constexpr int kFixedColumns = 3;
constexpr COLORREF kShadedRow = RGB(220, 220, 220);
constexpr COLORREF kWhiteText = RGB(255, 255, 255);
} // namespace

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
    MapCommand(kExportButtonId, [this] { ExportInteractively(); });
    m_Grid.SetLockedColumns(kFixedColumns);
    m_Grid.SetHintCallback([this](int column, int row) { return CellHint(column, row); });
    m_Grid.SetClickCallback([this](int column, int row) { OnCellClicked(column, row); });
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
    // The folder chosen last, else the recording's own, as the other exports of the program.
    if (!browser.Browse(Velt::Platform::SaveFolder(m_Options.LasUsedDir, m_pHolter->GetFilePath()), false, this))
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
    // The page's own export button, beside the group list; shown while there are measures to export.
    m_Export.Create("Export Measures", WS_CHILD, CRect(120, 10, 220, 40), this, kExportButtonId);
    m_ControlFont.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    m_Export.SetFont(&m_ControlFont);
    m_Groups.SetFont(&m_ControlFont);
    m_Grid.Create("", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, kBand, 400, 300), this, kGridId);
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
    // The grid's tables are filled outside the paint: tables that grow and move while the page paints are drawn
    // where they stood, over the pane beside the page.
    if (m_bRebuild || !m_PendingRows.empty())
        SetTimer(kRefreshTimer, 0, nullptr);
    if (m_Grid.IsWindow() && m_Grid.Rows() == 0 && !m_bRebuild)
        dc.TextOut(10, 10, "No data to display.");
}

void CMeasureGrid::OnShowWindow(BOOL show, UINT) {
    if (show)
        Refresh();
}

void CMeasureGrid::OnTimer(UINT_PTR id) {
    if (id != kRefreshTimer)
        return;
    KillTimer(kRefreshTimer);
    Refresh();
}

void CMeasureGrid::RefreshIfShown() {
    // A page in front shows a change at once; one behind its tab catches up when it is brought forward.
    if (IsWindowVisible())
        Refresh();
    Invalidate();
}

void CMeasureGrid::Refresh() {
    if (m_bRebuild) {
        FillGrid();
        Invalidate();
    } else if (!m_PendingRows.empty() && m_pHolter && std::size_t(m_iGroup) < m_pHolter->GetFamiliesGroups().size()) {
        // Rows of families an edit changed, now that the measures of the edit are in.
        const CFamiliesGroup& group = *m_pHolter->GetFamiliesGroups()[std::size_t(m_iGroup)];
        for (const double key : m_PendingRows)
            if (const CBeatsFamily* family = group.GetFamily(key))
                if (const int position = group.GetFamilyPos(family); position >= 0)
                    FillFamilyRow(std::size_t(position));
    }
    m_PendingRows.clear();
}

void CMeasureGrid::OnGroupChanged() {
    m_iGroup = std::max(m_Groups.GetCurSel(), 0);
    FillGrid();
}

void CMeasureGrid::FillGrid() {
    FillTable();
    if (m_Export.IsWindow())
        m_Export.ShowWindow(m_Grid.Rows() > 0 ? SW_SHOW : SW_HIDE);
}

void CMeasureGrid::FillTable() {
    m_bRebuild = false;
    m_PendingRows.clear();
    if (!m_Grid.IsWindow())
        return;
    m_Grid.SetRedraw(false);
    ClearSelection();
    m_Grid.SetSize(0, 0);
    m_Columns.clear();
    auto* manager = CommMngr();
    if (!m_pHolter || !manager) {
        m_Grid.SetRedraw(true);
        return;
    }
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
        std::size_t(m_iGroup) >= measures->size()) {
        m_Grid.SetRedraw(true);
        return;
    }
    m_Leads = ShownLeads(*m_pHolter, *options);
    m_Columns = BuildColumns(m_Leads, *options);
    const CTextMatrix table = BuildGroupTable(*m_pHolter, *groups[std::size_t(m_iGroup)],
                                              (*measures)[std::size_t(m_iGroup)], m_Leads, m_Columns);
    if (table.empty()) {
        m_Columns.clear();
        m_Grid.SetRedraw(true);
        return;
    }
    m_Grid.SetSize(int(table.size()) - 1, int(table[0].size()));
    for (std::size_t column = 0; column < table[0].size(); ++column)
        m_Grid.SetHeading(int(column), table[0][column]);
    for (std::size_t row = 1; row < table.size(); ++row)
        for (std::size_t column = 0; column < table[row].size(); ++column)
            m_Grid.SetCell(int(row - 1), int(column), table[row][column], RowBackground(int(row - 1)), column != 1);
    m_Grid.SetRedraw(true);
}

void CMeasureGrid::FillFamilyRow(std::size_t position) {
    auto* manager = CommMngr();
    if (!m_pHolter || !manager || position >= std::size_t(m_Grid.Rows()))
        return;
    auto* measures = manager->FindSharedObject(Shared::kFamiliesMeasuresManager).value_or(nullptr);
    const auto& groups = m_pHolter->GetFamiliesGroups();
    if (!measures || std::size_t(m_iGroup) >= groups.size() || std::size_t(m_iGroup) >= measures->size())
        return;
    const std::vector<std::string> row = BuildFamilyRow(
        *m_pHolter, *groups[std::size_t(m_iGroup)], (*measures)[std::size_t(m_iGroup)], m_Leads, m_Columns, position);
    for (std::size_t column = 0; column < row.size() && int(column) < m_Grid.Columns(); ++column)
        m_Grid.SetCellText(int(position), int(column), row[column], column != 1);
}

COLORREF CMeasureGrid::RowBackground(int row) const {
    return row % 2 == 1 ? kShadedRow : Velt::Graphics::CTextGrid::kDefaultBackground;
}

std::string CMeasureGrid::CellHint(int column, int row) const {
    if (row < 0)
        return column >= kFixedColumns && column < m_Grid.Columns() ? m_Grid.Heading(column) : std::string();
    return column < kFixedColumns && row < m_Grid.Rows() && column < m_Grid.Columns() ? m_Grid.CellText(row, column)
                                                                                      : std::string();
}

void CMeasureGrid::SetCellHighlight(int row, int column) {
    if (row < 0 || column < 0 || row >= m_Grid.Rows() || column >= m_Grid.Columns())
        return;
    const bool selected = row == m_iSelRow && column == m_iSelCol;
    const COLORREF background = selected ? COLORREF(m_Options.selectionColour) : RowBackground(row);
    const COLORREF text = selected ? kWhiteText : Velt::Graphics::CTextGrid::kDefaultText;
    for (int c = 0; c < kFixedColumns && c < m_Grid.Columns(); ++c)
        m_Grid.SetCellColours(row, c, background, text);
    m_Grid.SetCellColours(row, column, background, text);
}

void CMeasureGrid::ClearSelection() {
    const int row = m_iSelRow, column = m_iSelCol;
    m_iSelRow = m_iSelCol = -1;
    SetCellHighlight(row, column);
}

void CMeasureGrid::OnCellClicked(int column, int row) {
    // The first three columns stand for the row: its "RR" is selected.
    if (column >= 0 && column < kFixedColumns)
        column = kFixedColumns;
    ClearSelection();
    if (row < 0 || column < 0 || row >= m_Grid.Rows() || column >= m_Grid.Columns())
        return;
    m_iSelRow = row;
    m_iSelCol = column;
    SetCellHighlight(row, column);
    ReviewFamilies(row, column);
}

bool CMeasureGrid::IsEditingLocked() {
    try {
        return AskRegisteredModule<Velt::Editing::CHolterStatus>(DataIds::kDataStatus, Names::kStatusModuleName)
                   .m_eStatus == Velt::Editing::CONFIRMED;
    } catch (const std::exception&) {
        return true; // a status that cannot be read locks the editing
    }
}

void CMeasureGrid::ReviewFamilies(int row, int column) {
    auto* manager = CommMngr();
    if (!m_pHolter || !manager || std::size_t(m_iGroup) >= m_pHolter->GetFamiliesGroups().size() ||
        std::size_t(column) >= m_Columns.size())
        return;
    const CFamiliesGroup& group = *m_pHolter->GetFamiliesGroups()[std::size_t(m_iGroup)];
    std::vector<CBeatsFamily*> families;
    for (unsigned p = 0; p < group.GetFamilyCount(); ++p)
        families.push_back(group.GetFamilyByPos(p));
    const Velt::Core::CShortCutKeys* keys = manager->FindSharedObject(Shared::kShortCutKeysMap).value_or(nullptr);
    const Velt::Sordel::CQTAnalysisOptions* options =
        manager->FindSharedObject(Shared::kQTAnalysisOptions).value_or(nullptr);
    const std::string name = group.GetName();
    std::optional<Velt::Editing::CChangedDataDetails> changed = Velt::BeatByBeat::ReviewFamilies(
        keys, std::move(families), options ? *options : Velt::Sordel::CQTAnalysisOptions(), AskSTAnalysisFlag(), row,
        m_Columns[std::size_t(column)].lead, IsEditingLocked(), [&name](int) { return name; }, this);
    if (!changed || changed->m_vFamilies.empty())
        return;
    // The beat measures take the edited families' stores again while handling the message; their rows follow.
    Velt::Editing::CChangedDataDetails* record = &*changed;
    SendDataNow(DataIds::kDataEdited, record);
    for (const Velt::Editing::CFamilyRecord& edited : changed->m_vFamilies)
        if (const CBeatsFamily* family = group.GetFamily(edited.m_dKey))
            if (const int position = group.GetFamilyPos(family); position >= 0)
                FillFamilyRow(std::size_t(position));
    SetCellHighlight(m_iSelRow, m_iSelCol);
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

void CMeasureGrid::ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) {
    switch (uiDataId) {
    case DataIds::kDataClear:
        m_pHolter = nullptr;
        m_bRebuild = true;
        RefreshIfShown();
        break;
    case DataIds::kDataRecording:
        try {
            CHolter* recording = nullptr;
            Velt::Framework::CastData(data, recording);
            m_pHolter = recording;
            m_bRebuild = true;
            RefreshIfShown();
        } catch (const std::exception&) {
            // another payload: ignored
        }
        break;
    case DataIds::kDataEdited: {
        // The rows of the families the edit lists are written again; anything wider refills the grid.
        Velt::Editing::CChangedDataDetails* details = nullptr;
        try {
            Velt::Framework::CastData(data, details);
            const bool fromUndo = sender && std::string(sender) == Velt::Framework::ModuleNames::kUndoModuleName;
            const CFamiliesGroup* group = m_pHolter && std::size_t(m_iGroup) < m_pHolter->GetFamiliesGroups().size()
                                              ? m_pHolter->GetFamiliesGroups()[std::size_t(m_iGroup)].get()
                                              : nullptr;
            if (!details || details->m_bHasSnapshot || fromUndo || details->m_vFamilies.empty() || !group ||
                int(group->GetFamilyCount()) != m_Grid.Rows()) {
                m_bRebuild = true;
            } else {
                for (const Velt::Editing::CFamilyRecord& record : details->m_vFamilies)
                    if (record.m_sGroup == group->GetName())
                        m_PendingRows.insert(record.m_dKey);
            }
        } catch (const std::exception&) {
            m_bRebuild = true;
        }
        RefreshIfShown();
        break;
    }
    case DataIds::kDataAnnotationList:
        ClearSelection();
        break;
    case DataIds::kDataOptionsChanged:
        LoadOptions();
        m_bRebuild = true;
        RefreshIfShown();
        break;
    case DataIds::kDataCommandLine: {
        po::variables_map* map = nullptr;
        Velt::Framework::CastData(data, map);
        if (!map || !map->count("exportQTMeasures"))
            break;
        // Nothing to export, or a file that could not be written, fails the command line, so that a batch run
        // never reports it as done.
        const std::string folder = (*map)["exportQTMeasures"].as<std::string>();
        if (!m_pHolter || m_pHolter->GetFamiliesGroups().empty())
            Velt::Framework::FailCommandLine("No beat measures to export into " + folder +
                                             ": the recording has no measured beat families");
        Velt::Framework::RunOrFailCommandLine(std::cout, "Measures export failed",
                                              [&](std::ostream& out) { return ExportMeasures(folder, out); });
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
