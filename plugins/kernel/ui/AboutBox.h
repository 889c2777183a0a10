#pragma once
// The about box the programs share: the program's name, version and acknowledgements, the list of the format plug-ins
// that the kernel has loaded, and up to two buttons whose actions the caller supplies. The programs bind the first to
// the plug-in information dialog and the second to the switch of their log.

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <array>
#include <functional>
#include <string>

namespace Velt::PluginSystem {

class CKernel;

class CAboutDlg : public Velt::Platform::CDialog {
public:
    enum : Velt::Platform::UINT {
        IDD_ABOUTBOX = 100,
        IDC_SOFTWARE_NAME = 1101,
        IDC_SOFTWARE_VERSION = 1102,
        IDC_SOFTWARE_NOTES = 1103,
        IDC_PLUGINS_INFO = 1104,
        IDC_BUTTON1 = 1111,
        IDC_BUTTON2 = 1112,
        IDC_SOFTWARE_ICON = 1113,
    };
    using ButtonCallback = std::function<void()>;

    explicit CAboutDlg(Velt::Platform::CWnd* parent = nullptr);
    ~CAboutDlg() override;

    void SoftwareIcon(Velt::Platform::UINT resourceId) { m_IconId = resourceId; }
    void SoftwareName(const std::string& name) {
        m_Name = name;
        SetDialogCaption("About " + name);
    }
    void SoftwareVersion(const std::string& version) { m_Version = version; }
    void SoftwareNotes(const std::string& notes) { m_Notes = notes; }
    void PluginsInfo(const std::string& plugins) { m_Plugins = plugins; }
    // Button 1 or 2 shows the caption and runs the callback when pressed; a button that is not set stays hidden.
    // With endFirst the box closes and the callback runs once it has gone (for actions that close the program's
    // window); otherwise the callback runs over the open box, which stays open.
    void SetButton(int number, const std::string& caption, ButtonCallback callback, bool endFirst);

    Velt::Platform::UINT GetSoftwareIcon() const { return m_IconId; }
    const std::string& GetPluginsInfo() const { return m_Plugins; }

    Velt::Platform::INT_PTR DoModal() override;
    bool OnInitDialog() override;

protected:
    void BuildDialog() override;

private:
    struct SButton {
        std::string caption;
        ButtonCallback callback;
        bool bEndFirst = false;
    };
    void OnButton(std::size_t index);
    void ShowSoftwareIcon();

    Velt::Platform::UINT m_IconId = 0;
    std::string m_Name, m_Version, m_Notes, m_Plugins;
    std::array<SButton, 2> m_Buttons;
    ButtonCallback m_AfterEnd;

    Velt::Platform::CStatic m_IconPicture, m_NameText, m_VersionLabel, m_VersionText, m_PluginsLabel;
    Velt::Platform::CEdit m_NotesEdit, m_PluginsEdit;
    Velt::Platform::CButton m_Button1, m_Button2, m_Ok;
};

// What a program says of itself in its about box.
struct SAboutTexts {
    std::string name;
    std::string version;
    std::string notes;
};

// The About command: the box filled with the program's texts and the kernel's list of loaded plug-ins, with the
// button "Plugins" (showPluginInfo, run over the open box) and the button "Deactivate Log" when the log is on now,
// "Activate Log" when it is off (switchLog, run once the box has closed, so that the caption never shows the state
// before the switch and a restart may close the program's window). Shown modally over parent; returns how it ended.
Velt::Platform::INT_PTR RunAboutBox(const SAboutTexts& texts, const CKernel& kernel, bool loggerActive,
                                    CAboutDlg::ButtonCallback showPluginInfo, CAboutDlg::ButtonCallback switchLog,
                                    Velt::Platform::CWnd* parent = nullptr);

} // namespace Velt::PluginSystem
