#pragma once
// The log page: shows the records of the framework's and the plug-in kernel's loggers as they come, one row per
// record, and copies them into "Logging.txt" in the configuration folder at the level "LoggingConfig.txt" names.

#include "framework/GraphicModule.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ListCtrl.h"

#include <string>

namespace Velt::Logging {
class CLogHandler;
class CLogger;
} // namespace Velt::Logging

namespace Velt::LogView {

class CLogView : public Velt::Framework::CGraphicModule {
public:
    static constexpr unsigned kListId = 1023;
    static constexpr unsigned kFilePathId = 6011;

    CLogView();

    void OnRegister() override {}
    void OnUnregister() override {}
    // Data id 4 carries a logger whose records the page shows and writes too.
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char*, unsigned int, boost::any&) override {}

    bool OnInitDialog() override;
    // The window starts the log file of the run, which a batch run writes as well.
    bool NeedsWindowWhenNeverShown() const override { return true; }
    void OnSize(Velt::Platform::UINT type, int cx, int cy) override;

    Velt::Logging::CLogHandler* ListHandler() const { return m_pListHandler; }
    Velt::Logging::CLogHandler* FileHandler() const { return m_pFileHandler; }
    Velt::Platform::CListCtrl& List() { return m_List; }
    std::string FilePathText() const { return m_FilePath.GetWindowText(); }

private:
    void Attach(Velt::Logging::CLogger* logger);

    Velt::Platform::CListCtrl m_List;
    Velt::Platform::CEdit m_FilePath;
    // Where the controls were made, in pixels; resizing keeps their left edges, the list's top and the field's height.
    Velt::Platform::CRect m_ListRect;
    Velt::Platform::CRect m_FieldRect;
    Velt::Logging::CLogHandler* m_pListHandler = nullptr;
    Velt::Logging::CLogHandler* m_pFileHandler = nullptr;
};

} // namespace Velt::LogView
