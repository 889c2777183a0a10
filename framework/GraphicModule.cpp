#include "framework/GraphicModule.h"

namespace Velt::Framework {

CGraphicModule::CGraphicModule(const char* name, const char* dialogTemplate, std::string buildConf)
    : CModule(name, std::move(buildConf)), m_sDialogTemplate(dialogTemplate ? dialogTemplate : ""),
      m_sTitle(name ? name : "") {
    setObjectName(QString::fromStdString(m_sTitle));
}

CGraphicModule::~CGraphicModule() = default;

CMultiCommandModule* CGraphicModule::GetMultiCommandModule() {
    return nullptr;
}

} // namespace Velt::Framework
