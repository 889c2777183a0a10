#pragma once
// The "ShortCut Keys" dialog: the application's keyboard shortcuts by group, a new key combination for one of them
// (a double click opens "Change Selected Key", which takes the keys as they are pressed), and "Restore All to
// defaults". Every change goes straight into the table the dialog was given, so callers give it a copy and keep the
// copy only when the dialog ends with OK. A combination another shortcut has already is refused with a message.

#include "graphics/controls/MultilineList.h"
#include "graphics/controls/XListCtrl.h"
#include "platform/ui/Dialog.h"
#include "vcore/ShortCutKeys.h"

#include <functional>
#include <string>

namespace Velt::Graphics {

// The readable name of a virtual-key code ("Ctrl", "F5", "A"); std::runtime_error "Unavailable keyboard key" for a
// key without one.
std::string KeyCodeToText(int code);

class CDlgChangeKey : public Velt::Platform::CDialog {
public:
    static constexpr Velt::Platform::UINT kTextId = 536;
    static constexpr Velt::Platform::UINT kKeyId = 537;

    CDlgChangeKey(Velt::Core::CShortCutKeys& keys, const std::string& text, Velt::Platform::CWnd* parent);

    bool OnInitDialog() override;
    // A key pressed while the dialog is open (a virtual-key code); every key is taken here, so Enter and Escape do
    // not close the dialog.
    void OnKey(int code);

    int ChosenModifier() const { return m_iModifier; }
    int ChosenKey() const { return m_iKey; }

protected:
    void BuildDialog() override;

private:
    // The edit that hands every key to the dialog instead of taking it.
    class CKeyEdit : public Velt::Platform::CEdit {
    public:
        std::function<void(int)> onKey;

    protected:
        bool PreTranslateEvent(QEvent* event) override;
    };

    Velt::Core::CShortCutKeys& m_Keys;
    std::string m_Text;
    Velt::Platform::CStatic m_TextCtrl;
    CKeyEdit m_Edit;
    Velt::Platform::CButton m_Ok, m_Cancel;
    int m_iModifier = 0;
    int m_iKey = 0;
    int m_iPendingModifier = 0;
};

class CShortCutKeysPPage : public Velt::Platform::CDialog {
public:
    static constexpr Velt::Platform::UINT kKeysId = 535;
    static constexpr Velt::Platform::UINT kGroupsId = 539;
    static constexpr Velt::Platform::UINT kRestoreId = 538;

    // The table must outlive the dialog; it is changed in place.
    explicit CShortCutKeysPPage(Velt::Core::CShortCutKeys& keys);

    bool OnInitDialog() override;

    CMultilineList& KeysList() { return m_Keys; }
    CXListCtrl& GroupList() { return m_Groups; }
    // The tooltip of each group, in the list's order.
    const std::vector<std::string>& GroupTips() const { return m_GroupTips; }

protected:
    void BuildDialog() override;

private:
    void InitGroupList(int selection);
    void InitKeysList(int group);
    void OnChangeGroup();
    void OnRestoreDefaults();
    void OnChangeKey();

    Velt::Core::CShortCutKeys& m_Table;
    CMultilineList m_Keys;
    CXListCtrl m_Groups;
    Velt::Platform::CStatic m_Labels[2];
    Velt::Platform::CButton m_Restore, m_Ok, m_Cancel;
    std::vector<std::string> m_GroupTips;
};

} // namespace Velt::Graphics
