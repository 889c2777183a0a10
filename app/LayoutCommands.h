#pragma once
// The menu "Display"'s commands that put the main frame's panes back into order: the default arrangement, the
// floating pane moved between a horizontal and a vertical side, and the floating pane moved to the opposite side.
// They act on the program's main window and are available whether or not a recording is open.

#include "framework/CommandModule.h"

namespace Quorvel {

class CApplicationLayoutModule : public Velt::Framework::CCommandModule {
public:
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned int, boost::any&) override {}
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void UpdateUI(Velt::Framework::CCmdUI*) override {}

protected:
    CApplicationLayoutModule(const char* item, bool separatorBefore);
};

// "Restore Panels": default pane sizes, selected pages and floating pane.
class CApplicationLayoutModule_Restore : public CApplicationLayoutModule {
public:
    CApplicationLayoutModule_Restore();
    void Execute() override;
};

// "Switch Panels": top to right, right to top, left to bottom, bottom to left.
class CApplicationLayoutModule_Switch : public CApplicationLayoutModule {
public:
    CApplicationLayoutModule_Switch();
    void Execute() override;
};

// "Invert Panels": top and bottom, left and right exchanged.
class CApplicationLayoutModule_Invert : public CApplicationLayoutModule {
public:
    CApplicationLayoutModule_Invert();
    void Execute() override;
};

} // namespace Quorvel
