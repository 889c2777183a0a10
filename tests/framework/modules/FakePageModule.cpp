// A page module library for the framework tests. Its page and the command it brings are named after the library's
// file name, so that copies of the library under other names give pages of their own.

#include "framework/GraphicModule.h"
#include "platform/os/SharedLibrary.h"
#include "platform/ui/PaintDC.h"

#include <QColor>

#include <filesystem>
#include <functional>

using namespace Velt::Framework;

namespace {

std::string LibraryStem() {
    const std::filesystem::path file =
        Velt::Platform::CSharedLibrary::PathOfAddress(reinterpret_cast<const void*>(&LibraryStem));
    return file.empty() ? "Unknown" : file.stem().string();
}

class CPageOptionsCommand : public CCommandModule {
public:
    explicit CPageOptionsCommand(const std::string& stem) : CCommandModule(("25_" + stem + "Options").c_str()) {
        m_sMenuName = "Options";
        m_iMenuPosition = -2;
        m_sMenuItemName = stem + " options";
        m_bMenuItemSeparatorBefore = false;
    }
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned, boost::any&) override {}
    void ProvideData(const char*, unsigned, boost::any&) override {}
    void Execute() override { m_bChecked = !m_bChecked; }
    void UpdateUI(CCmdUI* pCmdUI) override { pCmdUI->SetCheck(m_bChecked ? 1 : 0); }

private:
    bool m_bChecked = false;
};

class CFakePage : public CGraphicModule {
public:
    CFakePage()
        : CGraphicModule(("20_" + LibraryStem()).c_str(), "IDD_FAKE_PAGE"), m_Command(LibraryStem()),
          m_Text("Page " + LibraryStem()) {
        SetTitle(LibraryStem());
        const auto hue = static_cast<int>(std::hash<std::string>{}(LibraryStem()) % 360);
        const QColor colour = QColor::fromHsv(hue, 60, 235).toRgb();
        SetBackgroundColour(Velt::Platform::RGB(colour.red(), colour.green(), colour.blue()));
        m_Commands.Add(&m_Command);
    }
    CMultiCommandModule* GetMultiCommandModule() override { return &m_Commands; }
    // The copy named after the log page stands for a page whose work without a screen takes its window.
    bool NeedsWindowWhenNeverShown() const override { return GetTitle() == "LogView"; }
    void OnRegister() override {}
    void OnUnregister() override {}
    // Shows the last data identifier it received.
    void ReceiveData(const char* sender, unsigned id, boost::any&) override {
        m_Text = "Page " + GetTitle() + ": " + std::to_string(id) + " from " + sender;
        Invalidate();
    }
    // Answers identifier 1 with its text, identifier 2 with itself.
    void ProvideData(const char*, unsigned id, boost::any& data) override {
        std::string* out = nullptr;
        CGraphicModule** page = nullptr;
        if (id == 1) {
            CastData(data, out);
            *out = m_Text;
        } else if (id == 2) {
            CastData(data, page);
            *page = this;
        }
    }
    void OnPaint() override {
        Velt::Platform::CPaintDC dc(this);
        const Velt::Platform::CRect client = GetClientRect();
        dc.FillSolidRect(&client, GetBackgroundColour());
        dc.SetBkMode(Velt::Platform::TRANSPARENT);
        dc.TextOut(8, client.Height() / 2 - 40, m_Text);
    }

private:
    CPageOptionsCommand m_Command;
    CMultiCommandModule m_Commands;
    std::string m_Text;
};

} // namespace

VELT_EXPORT_MODULE_CLASS(CFakePage)
