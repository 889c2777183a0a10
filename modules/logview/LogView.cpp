#include "modules/logview/LogView.h"

#include "framework/CommunicationManager.h"
#include "framework/DataIds.h"
#include "logging/LevelFile.h"
#include "logging/LogHandlerFactory.h"
#include "logging/LogRecord.h"
#include "logging/Logger.h"
#include "logging/ui/WndLogHandler.h"
#include "plugins/kernel/Kernel.h"

#include <QWidget>

#include <algorithm>
#include <filesystem>

namespace Velt::LogView {

using namespace Velt::Platform;

namespace {

// The column of the record times, and the room a cell keeps beside its text.
constexpr int kTimeColumn = 2;
constexpr int kCellMargins = 12;
// The least width of the page, in pixels.
constexpr int kLeastWidth = 260;

} // namespace

CLogView::CLogView() : CGraphicModule("Logger", "LogView") {}

void CLogView::Attach(Velt::Logging::CLogger* logger) {
    if (!logger)
        return;
    // A handler already attached to the logger is not attached twice.
    logger->AddHandler(m_pListHandler);
    logger->AddHandler(m_pFileHandler);
}

bool CLogView::OnInitDialog() {
    m_ListRect = CRect(1, 7, 1 + 398, 7 + 167);
    m_FieldRect = CRect(1, 206, 1 + 164, 206 + 12);
    MapDialogRect(&m_ListRect);
    MapDialogRect(&m_FieldRect);
    m_List.Create("", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT, m_ListRect, this, kListId);
    m_FilePath.Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL, m_FieldRect, this,
                      kFilePathId);
    m_FilePath.SetReadOnly(TRUE);
    // The log's columns (logger, level, time and message at least) need a pane of some width; the pane keeps it.
    if (QWidget* page = Widget())
        page->setMinimumWidth(kLeastWidth);

    Velt::PluginSystem::CKernel* kernel = nullptr;
    std::string folder;
    if (auto* manager = CommMngr()) {
        kernel = manager->FindSharedObject(Velt::Framework::SharedObjects::kKernel).value_or(nullptr);
        folder = manager->FindSharedObject(Velt::Framework::SharedObjects::kConfigurationPath).value_or(std::string());
    }

    // Every column at least 75 pixels and as wide as its heading; the time column as wide as its times, the last
    // (the message) wide enough for any message.
    const auto& titles = Velt::Logging::LogColumnTitles();
    for (int column = 0; column < int(titles.size()); ++column) {
        const std::string title = titles[std::size_t(column)];
        m_List.InsertColumn(column, title, LVCFMT_LEFT, std::max(m_List.GetStringWidth(title) + kCellMargins, 75));
    }
    // Every time has the same number of digits: the time of any record shows how wide they all are.
    const std::string anyTime =
        Velt::Logging::LogColumnTexts(Velt::Logging::CLogRecord(Velt::Logging::INFO, "", "", "", 0))[kTimeColumn];
    const int time = m_List.GetStringWidth(anyTime) + kCellMargins;
    m_List.SetColumnWidth(kTimeColumn, std::max(m_List.GetColumnWidth(kTimeColumn), time));
    m_List.SetColumnWidth(int(titles.size()) - 1, 2000);
    m_List.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);

    // The file handler reads the level file (making it, holding "0", when it is missing); the list shows the same.
    Velt::Logging::LogLevel level = Velt::Logging::ALL;
    const std::filesystem::path configFolder(folder);
    m_pFileHandler = Velt::Logging::CreateProgramFileHandler(configFolder, "Logging.txt", &level);
    Velt::Logging::RegisterWindowLogHandlers();
    try {
        Velt::Core::CPropertyMap properties;
        properties.SetProperty<QWidget*>("HWND", m_List.Widget());
        m_pListHandler = Velt::Logging::CLogHandlerFactory::CreateLogHandler("ListBox", level, "", properties);
    } catch (const std::exception&) {
        m_pListHandler = nullptr; // the page goes on without its list
    }
    if (kernel)
        Attach(kernel->GetLogger());
    if (auto* manager = CommMngr())
        Attach(manager->GetLogger());
    if (m_pFileHandler)
        m_FilePath.SetWindowText("Txt file available at: " + (configFolder / "Logging.txt").string());
    return true;
}

void CLogView::OnSize(UINT, int cx, int cy) {
    if (!m_List.IsWindow() || !m_FilePath.IsWindow())
        return;
    // The field keeps its height and left edge at the bottom; the list fills the rest down to 2 pixels above it.
    const int fieldHeight = m_FieldRect.Height();
    m_FilePath.MoveWindow(m_FieldRect.left, cy - fieldHeight, std::max(cx - m_FieldRect.left, 0), fieldHeight);
    m_List.MoveWindow(m_ListRect.left, m_ListRect.top, std::max(cx - m_ListRect.left, 0),
                      std::max(cy - fieldHeight - 2 - m_ListRect.top, 0));
}

void CLogView::ReceiveData(const char*, unsigned int uiDataId, boost::any& data) {
    if (uiDataId != Velt::Framework::DataIds::kDataLogger)
        return;
    Velt::Logging::CLogger* logger = nullptr;
    try {
        Velt::Framework::CastData(data, logger);
    } catch (const std::exception&) {
        return; // not a logger: nothing is attached
    }
    Attach(logger);
}

} // namespace Velt::LogView

VELT_EXPORT_MODULE_CLASS(Velt::LogView::CLogView)
