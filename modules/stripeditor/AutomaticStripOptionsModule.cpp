#include "modules/stripeditor/AutomaticStripOptionsModule.h"

#include "modules/stripeditor/AutomaticStrips.h"
#include "modules/stripeditor/DlgAutomaticStrips.h"

#include "framework/CmdUI.h"
#include "framework/DataIds.h"
#include "framework/SharedObjects.h"
#include "platform/os/UserPrompt.h"

namespace Velt::StripEditor {

CAutomaticStripOptionsModule::CAutomaticStripOptionsModule() : CCommandModule(kModuleName) {
    m_sMenuName = "Options";
    m_iMenuPosition = 3;
    m_sMenuItemName = "Automatic Strips Selection";
    m_iMenuItemPosition = 4;
    m_bMenuItemSeparatorBefore = true;
}

void CAutomaticStripOptionsModule::OnRegister() {
    // A host that publishes no configuration folder keeps the file in the working folder.
    const std::string folder =
        CommMngr() ? CommMngr()->FindSharedObject(Velt::Framework::SharedObjects::kConfigurationPath).value_or("")
                   : std::string();
    m_sPath = AutomaticStripsPath(folder);
}

void CAutomaticStripOptionsModule::Execute() {
    CAutomaticStripsOptions options = ReadAutomaticStripsOptions(m_sPath);
    CDlgAutoStripSelection dialog(&options, nullptr);
    if (dialog.DoModal() != Velt::Platform::IDOK)
        return;
    // A choice that cannot be kept is said rather than lost without a word.
    if (!WriteAutomaticStripsOptions(m_sPath, options))
        Velt::Platform::MessageBox("The automatic strips selection cannot be saved to\n" + m_sPath, {},
                                   Velt::Platform::MB_OK | Velt::Platform::MB_ICONWARNING);
    SendNullData(Velt::Framework::DataIds::kDataOptionsChanged, Velt::Framework::ModuleNames::kStripEditorPageName);
}

void CAutomaticStripOptionsModule::UpdateUI(Velt::Framework::CCmdUI* pCmdUI) {
    pCmdUI->Enable(true);
}

} // namespace Velt::StripEditor
