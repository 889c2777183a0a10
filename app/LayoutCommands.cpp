#include "app/LayoutCommands.h"

#include "framework/MainFrameWnd.h"
#include "platform/ui/Application.h"

namespace Quorvel {

namespace {

// The three share one module name: the registry keeps the first as the module, all three are commands.
const char* const kLayoutModuleName = "02D_ApplicationLayout";

Velt::Framework::CMainFrameWnd* MainFrame() {
    return dynamic_cast<Velt::Framework::CMainFrameWnd*>(Velt::Platform::GetMainWindow());
}

} // namespace

CApplicationLayoutModule::CApplicationLayoutModule(const char* item, bool separatorBefore)
    : CCommandModule(kLayoutModuleName) {
    m_sMenuName = "Display";
    m_iMenuPosition = 2;
    m_sMenuItemName = item;
    m_iMenuItemPosition = -1;
    m_bMenuItemSeparatorBefore = separatorBefore;
    if (separatorBefore)
        m_sMenuItemSeparatorString = "Panels Layout";
}

CApplicationLayoutModule_Restore::CApplicationLayoutModule_Restore()
    : CApplicationLayoutModule("Restore Panels", true) {}

void CApplicationLayoutModule_Restore::Execute() {
    if (auto* frame = MainFrame())
        frame->DeafultScreenOrganization();
}

CApplicationLayoutModule_Switch::CApplicationLayoutModule_Switch() : CApplicationLayoutModule("Switch Panels", false) {}

void CApplicationLayoutModule_Switch::Execute() {
    // The frame's InvertPanels is the move between a horizontal and a vertical side.
    if (auto* frame = MainFrame())
        frame->InvertPanels();
}

CApplicationLayoutModule_Invert::CApplicationLayoutModule_Invert() : CApplicationLayoutModule("Invert Panels", false) {}

void CApplicationLayoutModule_Invert::Execute() {
    // The frame's SwitchPanels is the move to the opposite side.
    if (auto* frame = MainFrame())
        frame->SwitchPanels();
}

} // namespace Quorvel
