#pragma once
// A page module: a module that is also a page, shown as a tab in one of the main frame's panes.

#include "framework/CommandModule.h"

#include <QWidget>

#include <string>

namespace Velt::Framework {

class CGraphicModule : public QWidget, public CObject, public CModule {
public:
    // dialogTemplate names the page's layout; pages build their controls in code, so it is kept for reference only.
    CGraphicModule(const char* name, const char* dialogTemplate = nullptr, std::string buildConf = {});
    ~CGraphicModule() override;

    // The commands the page brings; null when it brings none.
    virtual CMultiCommandModule* GetMultiCommandModule();
    // The widget a pane's sheet shows for the page.
    virtual QWidget* PageWidget() { return this; }
    // Called when the page becomes the active tab of its pane.
    virtual void OnSetActive() {}

    // The tab title: the full name, also when the module name was cut.
    const std::string& GetTitle() const { return m_sTitle; }
    void SetTitle(std::string title) { m_sTitle = std::move(title); }
    const std::string& GetDialogTemplate() const { return m_sDialogTemplate; }

private:
    std::string m_sDialogTemplate;
    std::string m_sTitle;
};

} // namespace Velt::Framework
