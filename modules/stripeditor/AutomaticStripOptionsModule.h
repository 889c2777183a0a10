#pragma once
// "Automatic Strips Selection" of the menu "Options": edits the automatic strip options in their dialog, keeps them
// in the configuration folder and tells the editor page to choose its automatic strips again.

#include "framework/CommandModule.h"

#include <string>

namespace Velt::StripEditor {

class CAutomaticStripOptionsModule : public Velt::Framework::CCommandModule {
public:
    static constexpr const char* kModuleName = "Strip Editor Automatic Strip Settings";

    CAutomaticStripOptionsModule();
    void OnRegister() override;
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned int, boost::any&) override {}
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void Execute() override;
    void UpdateUI(Velt::Framework::CCmdUI* pCmdUI) override;

    const std::string& OptionsPath() const { return m_sPath; }

private:
    std::string m_sPath;
};

} // namespace Velt::StripEditor
