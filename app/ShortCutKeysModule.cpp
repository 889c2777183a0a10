#include "app/ShortCutKeysModule.h"

#include "graphics/optionpages/ShortCutKeysPPage.h"

#include "app/ProductInfo.h"
#include "app/ShortCutKeys.h"
#include "framework/CommunicationManager.h"
#include "logging/Logger.h"

namespace Quorvel {

CShortCutKeysModule::CShortCutKeysModule() : CCommandModule("QuorvelShortcutKeys") {
    m_sMenuName = "Options";
    m_iMenuPosition = 3;
    m_sMenuItemName = "ShortCut Keys";
    m_iMenuItemPosition = 3;
    m_bMenuItemSeparatorBefore = true;
}

void CShortCutKeysModule::OnRegister() {
    if (CommMngr())
        m_pKeys = CommMngr()->FindSharedObject(Velt::Framework::SharedObjects::kShortCutKeysMap).value_or(m_pKeys);
}

void CShortCutKeysModule::UpdateUI(Velt::Framework::CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_pKeys && !m_pKeys->IsEmpty());
}

void CShortCutKeysModule::Execute() {
    if (!m_pKeys)
        return;
    Velt::Core::CShortCutKeys copy = *m_pKeys;
    Velt::Graphics::CShortCutKeysPPage dialog(copy);
    if (dialog.DoModal() == Velt::Platform::IDOK)
        *m_pKeys = copy;
}

std::string CShortCutKeysModule::ReceiverOfGroup(const std::string& group) {
    if (group == "General")
        return kAppModuleName;
    if (group == "Rhythm Analysis")
        return "07A_RhythmClassifier";
    return group;
}

bool CShortCutKeysModule::OnKeyDown(int virtualKey, char modifierFlags) {
    if (!m_pKeys || (m_OtherWindowActive && m_OtherWindowActive()))
        return false;
    const std::string feature = m_pKeys->OnKeyDown(virtualKey, modifierFlags);
    if (feature.empty())
        return false;
    for (const std::string& group : m_pKeys->GetFeatureGroups(feature)) {
        try {
            SendData(kDataShortcutFeature, feature, ReceiverOfGroup(group));
        } catch (const std::exception& e) {
            // A feature whose module is not loaded does nothing; the others of the key still run.
            if (auto* logger = GetLogger())
                logger->Log(Velt::Logging::WARNING, __FILE__, __LINE__,
                            "Shortcut " + feature + " for " + ReceiverOfGroup(group) + ": " + e.what());
        }
    }
    return true;
}

} // namespace Quorvel
