#pragma once
// What the host program decides about its main frame before creating it: which module libraries fill the left, the
// right and the floating pane, which libraries add commands, the host's menu, icon, status bar and toolbar buttons.

#include "platform/gdi/Colour.h"

#include <QIcon>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Velt::Framework {

using Velt::Platform::COLORREF; // 0x00BBGGRR

// One entry of the host's menu: a popup (with entries), a command item (id and text) or a separator (neither).
struct CMenuSpec {
    std::string text;
    unsigned int id = 0;
    std::vector<CMenuSpec> items;

    static CMenuSpec Item(unsigned int id, std::string text) { return {std::move(text), id, {}}; }
    static CMenuSpec Separator() { return {}; }
    static CMenuSpec Popup(std::string text, std::vector<CMenuSpec> items) {
        return {std::move(text), 0, std::move(items)};
    }
    bool IsSeparator() const { return id == 0 && items.empty() && text.empty(); }
    bool IsPopup() const { return id == 0 && !IsSeparator(); }
};

class CMainFrameCfg {
public:
    CMainFrameCfg() = default;
    virtual ~CMainFrameCfg();
    CMainFrameCfg(const CMainFrameCfg&) = default;
    CMainFrameCfg& operator=(const CMainFrameCfg&) = default;

    void SetIcon(const QIcon& icon) { m_Icon = icon; }
    // The menu bar: a list of popups (a separator between popups is allowed).
    void SetMenu(std::vector<CMenuSpec> menu);
    // The host's toolbar images: one strip of buttonSize images for the enabled state and one for the disabled
    // state; pixels of the mask colour are transparent. Forgets the buttons added before.
    void InitToolbarImages(const QImage& toolbar, const QImage& disabled, QSize buttonSize, COLORREF maskColour);
    // Appends a host button (images are taken from the strip in order); id 0 is a separator without tooltip. A
    // second button with the same id keeps the first tooltip.
    void AddToolbarButton(unsigned int id, const char* tooltip);
    void AddStatusBar() { m_bStatusBar = true; }
    // A frame that is never shown (a batch run): its modules and commands are loaded and registered as in a shown
    // frame, but it builds no menu bar, toolbar or status bar for them, none of which anyone would see, and no
    // window for a page that does not need one to work unseen (CGraphicModule::NeedsWindowWhenNeverShown).
    void SetNeverShown() { m_bNeverShown = true; }
    void DisableFloatOfFloatingModule() { m_bFloatingMayFloat = false; }

    // Each appends a library file name unless its list already holds it; lists load in order.
    void AddLeftModule(const char* library) { AddUnique(m_LeftModules, library); }
    void AddRightModule(const char* library) { AddUnique(m_RightModules, library); }
    void AddFloatingModule(const char* library) { AddUnique(m_FloatingModules, library); }
    void AddCommandModule(const char* library) { AddUnique(m_CommandModules, library); }
    void AddMultiCommandsModule(const char* library) { AddUnique(m_MultiCommandModules, library); }
    void ClearLeftModule() { m_LeftModules.clear(); }
    void ClearRightModule() { m_RightModules.clear(); }

    // Number of host buttons that are not separators.
    int GetToolbarButtonsNumber() const { return static_cast<int>(m_ButtonTooltips.size()); }
    bool IsToolbarInitialized() const { return m_bToolbarImagesLoaded && m_bToolbarButtonsAdded; }

    QIcon m_Icon;
    std::vector<CMenuSpec> m_Menu;
    bool m_bHasMenu = false;
    bool m_bToolbarImagesLoaded = false;
    bool m_bToolbarButtonsAdded = false;
    QImage m_bmpToolbar;
    QImage m_bmpToolbarDisabled;
    COLORREF m_MaskColour = 0;
    int m_iButtonWidth = 0;
    int m_iButtonHeight = 0;
    std::vector<unsigned int> m_ButtonIds;
    std::map<unsigned int, std::string> m_ButtonTooltips;
    bool m_bFloatingMayFloat = true;
    bool m_bStatusBar = false;
    bool m_bNeverShown = false;
    std::vector<std::string> m_LeftModules;
    std::vector<std::string> m_RightModules;
    std::vector<std::string> m_FloatingModules;
    std::vector<std::string> m_CommandModules;
    std::vector<std::string> m_MultiCommandModules;

private:
    static void AddUnique(std::vector<std::string>& list, const char* library);
};

} // namespace Velt::Framework
