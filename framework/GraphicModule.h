#pragma once
// A page module: a module that is also a page, shown as a tab in one of the main frame's panes. The page is a window
// of the platform layer: it paints in OnPaint with a device context, gets the mouse, key and size handlers, and
// creates its controls as child windows when its window is made (OnInitDialog).

#include "framework/CommandModule.h"
#include "platform/ui/Wnd.h"

#include <string>

namespace Velt::Framework {

class CGraphicModule : public Velt::Platform::CWnd, public CObject, public CModule {
public:
    // dialogTemplate names the page's layout; pages build their controls in code, so it is kept for reference only.
    CGraphicModule(const char* name, const char* dialogTemplate = nullptr, std::string buildConf = {});
    ~CGraphicModule() override;

    // The commands the page brings; null when it brings none.
    virtual CMultiCommandModule* GetMultiCommandModule();
    // The widget a pane's sheet shows for the page; the page's window is made on first use (then OnInitDialog
    // runs). Null when the window cannot be made.
    virtual QWidget* PageWidget();
    // Builds the page's controls once its window exists.
    virtual bool OnInitDialog() { return true; }
    // Called when the page becomes the active tab of its pane.
    virtual void OnSetActive() {}
    // Whether the page's window is made also in a frame that is never shown. A page is registered and gets every
    // message either way; one whose work without a screen (report pages, command-line exports, files it writes)
    // still takes what its window sets up keeps its window there, the others make it only when asked for it.
    virtual bool NeedsWindowWhenNeverShown() const { return false; }

    // The tab title: the full name, also when the module name was cut.
    const std::string& GetTitle() const { return m_sTitle; }
    void SetTitle(std::string title) { m_sTitle = std::move(title); }
    const std::string& GetDialogTemplate() const { return m_sDialogTemplate; }

    using CModule::Name;

private:
    std::string m_sDialogTemplate;
    std::string m_sTitle;
};

} // namespace Velt::Framework
