#pragma once
// "Generic Display" of the menu "Options": one sheet on the display options the whole program shares (annotation
// modes and the colour of the selected region, signal, grid). OK tells every module (data id 6), so that the views
// read the options again and redraw; Cancel changes nothing.

#include "framework/CommandModule.h"

namespace Velt::DrawingOptions {

class CDrawingOptionsModule : public Velt::Framework::CCommandModule {
public:
    CDrawingOptionsModule();
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned int, boost::any&) override {}
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void UpdateUI(Velt::Framework::CCmdUI* pCmdUI) override;
    void Execute() override;
};

} // namespace Velt::DrawingOptions
