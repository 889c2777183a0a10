#pragma once
// "ShortCut Keys" of the menu "Options", and the module that turns a key pressed in the main window into a named
// feature of the shared shortcut-key table and hands the feature to the module that owns it ("General" features to
// the application).

#include "app/ShortCutKeys.h"
#include "framework/CommandModule.h"

#include <functional>
#include <string>

namespace Quorvel {

class CShortCutKeysModule : public Velt::Framework::CCommandModule {
public:
    CShortCutKeysModule();

    // Takes the shared key table (kShortCutKeysMap).
    void OnRegister() override;
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned int, boost::any&) override {}
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    // The key table's dialog on a copy of the table; OK makes the copy the program's table.
    void Execute() override;
    // Enabled when the key table is there and holds keys.
    void UpdateUI(Velt::Framework::CCmdUI* pCmdUI) override;

    // While another window than the main one is active (a dialog, a floating pane), keys belong to it.
    void SetOtherWindowActive(std::function<bool()> otherWindowActive) {
        m_OtherWindowActive = std::move(otherWindowActive);
    }
    // A key (virtual-key code) with its modifier flags: true when a feature took it; the feature has then been sent
    // (data id 13) to the module of each of its groups.
    bool OnKeyDown(int virtualKey, char modifierFlags);

    // The module a feature group is delivered to.
    static std::string ReceiverOfGroup(const std::string& group);

private:
    CShortCutKeys* m_pKeys = nullptr;
    std::function<bool()> m_OtherWindowActive;
};

} // namespace Quorvel
