#pragma once
// A modal one-line text input with a prompt. The caller's string is the initial text and receives the result on
// OK; Cancel leaves it as it was.

#include "platform/ui/Dialog.h"

#include <string>

namespace Velt::Graphics {

class CInputDlg : public Velt::Platform::CDialog {
public:
    CInputDlg(std::string& value, std::string prompt, Velt::Platform::CWnd* parent = nullptr);
    void SetTitle(std::string title) { m_Title = std::move(title); }
    bool OnInitDialog() override;

    static constexpr Velt::Platform::UINT kOkId = 500;
    static constexpr Velt::Platform::UINT kEditId = 522;
    static constexpr Velt::Platform::UINT kPromptId = 523;

    Velt::Platform::CEdit m_Edit;
    Velt::Platform::CStatic m_Prompt;

protected:
    void BuildDialog() override;
    void DoDataExchange(Velt::Platform::CDataExchange* dx) override;
    void OnButtonOK();

private:
    std::string& m_Value;
    std::string m_PromptText;
    std::string m_Title = "Input";
    Velt::Platform::CButton m_Ok;
    Velt::Platform::CButton m_Cancel;
};

} // namespace Velt::Graphics
