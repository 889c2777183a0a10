#include "modules/drawingoptions/DrawingOptionsModule.h"

#include "framework/DataIds.h"
#include "framework/SharedObjects.h"
#include "graphics/optionpages/AnnOptionsDlg.h"
#include "graphics/optionpages/GridOptionsDlg.h"
#include "graphics/optionpages/SignalOptionsDlg.h"
#include "graphics/options/ViewOptions.h"
#include "platform/ui/PropertySheet.h"

namespace Velt::DrawingOptions {

namespace Names = Velt::Framework::ModuleNames;
namespace Shared = Velt::Framework::SharedObjects;

CDrawingOptionsModule::CDrawingOptionsModule() : CCommandModule(Names::kDrawingOptionsModuleName) {
    m_sMenuName = "Options";
    m_iMenuPosition = 3;
    m_sMenuItemName = "Generic Display";
    m_iMenuItemPosition = 0;
    m_bMenuItemSeparatorBefore = false;
}

void CDrawingOptionsModule::UpdateUI(Velt::Framework::CCmdUI* pCmdUI) {
    pCmdUI->Enable(true);
}

void CDrawingOptionsModule::Execute() {
    // A missing object raises the property map's error before any window opens.
    Velt::Graphics::CGridOptions* grid = nullptr;
    Velt::Graphics::CSignalOptions* signal = nullptr;
    Velt::Graphics::CAnnModesOptions* annotations = nullptr;
    Velt::Core::CVeltColorref* selection = nullptr;
    GetSharedObject(Shared::kGridOptions, grid);
    GetSharedObject(Shared::kSignalOption, signal);
    GetSharedObject(Shared::kAnnOptions, annotations);
    GetSharedObject(Shared::kSelectedRegionColor, selection);
    if (!grid || !signal || !annotations || !selection)
        return;

    Velt::Platform::CPropertySheet sheet("Generic Display Options", nullptr, 0);
    sheet.m_psh.dwFlags |= Velt::Platform::PSH_NOAPPLYNOW;
    Velt::Graphics::CViewOptions view;
    Velt::Graphics::CGridOptionsDlg gridPage(*grid, view, false);
    Velt::Graphics::CSignalOptionsDlg signalPage(*signal, false);
    Velt::Graphics::CAnnOptionsDlg annotationPage(*annotations, *selection);
    sheet.AddPage(&annotationPage);
    sheet.AddPage(&signalPage);
    sheet.AddPage(&gridPage);
    if (sheet.DoModal() != Velt::Platform::IDOK)
        return;
    SendNullDataNow(Velt::Framework::DataIds::kDataOptionsChanged);
}

} // namespace Velt::DrawingOptions
