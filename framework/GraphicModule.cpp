#include "framework/GraphicModule.h"

#include <QWidget>

namespace Velt::Framework {

CGraphicModule::CGraphicModule(const char* name, const char* dialogTemplate, std::string buildConf)
    : CModule(name, std::move(buildConf)), m_sDialogTemplate(dialogTemplate ? dialogTemplate : ""),
      m_sTitle(name ? name : "") {}

CGraphicModule::~CGraphicModule() = default;

CMultiCommandModule* CGraphicModule::GetMultiCommandModule() {
    return nullptr;
}

QWidget* CGraphicModule::PageWidget() {
    if (!IsWindow()) {
        // A child window without a parent until a sheet takes it.
        if (!Create(m_sTitle, Velt::Platform::WS_CHILD | Velt::Platform::WS_VISIBLE,
                    Velt::Platform::CRect(0, 0, 300, 200), nullptr, 0))
            return nullptr;
        Widget()->setObjectName(QString::fromStdString(m_sTitle));
        OnInitDialog();
    }
    return Widget();
}

} // namespace Velt::Framework
