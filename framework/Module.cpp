#include "framework/Module.h"

#include "framework/DataIds.h"
#include "logging/Logger.h"

namespace Velt::Framework {

namespace {
std::string CutName(const char* name) {
    std::string text = name ? name : "";
    if (text.size() > kMaxModuleNameLength)
        text.resize(kMaxModuleNameLength);
    return text;
}
} // namespace

CModule::CModule(const char* name, std::string buildConf)
    : m_sName(CutName(name)), m_sBuildConf(std::move(buildConf)) {}

CModule::CModule(const CModule& other) = default;
CModule& CModule::operator=(const CModule& other) = default;

CModule::~CModule() {
    if (m_pCommMngr)
        m_pCommMngr->ForgetModule(this);
}

Velt::Logging::CLogger* CModule::GetLogger() const {
    return m_pCommMngr ? m_pCommMngr->GetLogger() : nullptr;
}

void CModule::LogError(const char* file, int line, const std::string& what, const std::exception& error) const {
    if (Velt::Logging::CLogger* logger = GetLogger())
        logger->Log(Velt::Logging::WARNING, file ? file : "", line, what + ": " + error.what());
}

void CModule::SendNullData(unsigned int uiDataId, std::string receiver, MESSAGE_PRIORITY priority) {
    if (m_pCommMngr)
        m_pCommMngr->SendNullData(m_sName, priority, uiDataId, std::move(receiver));
}

void CModule::SendNullDataNow(unsigned int uiDataId, std::string receiver, MESSAGE_PRIORITY priority) {
    const COutBoundOn on(*this);
    SendNullData(uiDataId, std::move(receiver), priority);
}

void CModule::AskToSendData(unsigned int uiDataId, std::string receiver, MESSAGE_PRIORITY priority) {
    if (m_pCommMngr)
        m_pCommMngr->AskToSendData(m_sName, priority, uiDataId, std::move(receiver));
}

bool CModule::AskSTAnalysisFlag() {
    try {
        return AskRegisteredModule<bool>(DataIds::kDataModifierState, ModuleNames::kBriselModuleName);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace Velt::Framework
