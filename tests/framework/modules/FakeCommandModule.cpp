// A command module library for the framework tests: a menu item with a toolbar button, named after the library's
// file name. Executing it announces the library's name to every module (data identifier 200); its item is enabled
// unless the program publishes the shared object "FakeCommandDisabled" as true.

#include "framework/CommandModule.h"

#include <QPainter>

#include <dlfcn.h>

#include <filesystem>

using namespace Velt::Framework;

namespace {

std::string LibraryStem() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&LibraryStem), &info) || !info.dli_fname)
        return "Unknown";
    return std::filesystem::path(info.dli_fname).stem().string();
}

class CFakeCommand : public CCommandModule {
public:
    CFakeCommand() : CCommandModule(("30_" + LibraryStem()).c_str()) {
        m_sMenuName = "Tools";
        m_iMenuPosition = -2;
        m_sMenuItemName = "Run " + LibraryStem();
        m_sMenuItemSeparatorString = "Fake tools";
        m_uiToolbarButtonPosition = 0;
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setBrush(QColor(30, 120, 200));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(2, 2, 12, 12);
        }
        m_bmpToolbarButton.Attach(image);
    }
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned, boost::any&) override {}
    void ProvideData(const char*, unsigned, boost::any&) override {}
    void Execute() override { SendData(200, LibraryStem()); }
    void UpdateUI(CCmdUI* pCmdUI) override {
        bool disabled = false;
        if (CommMngr() && CommMngr()->HasProperty("FakeCommandDisabled"))
            GetSharedObject("FakeCommandDisabled", disabled);
        pCmdUI->Enable(!disabled);
    }
};

} // namespace

VELT_EXPORT_MODULE_CLASS(CFakeCommand)
