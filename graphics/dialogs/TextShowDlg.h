#pragma once
// A modal read-only display of a long text, from a string or from what a stream holds from its current position
// to its end (the stream's position is the same afterwards).

#include "platform/ui/Dialog.h"

#include <istream>
#include <string>

namespace Velt::Graphics {

class CTextShowDlg : public Velt::Platform::CDialog {
public:
    CTextShowDlg(const std::string& title, std::istream& stream, Velt::Platform::CWnd* parent = nullptr);
    CTextShowDlg(const std::string& title, const std::string& text, Velt::Platform::CWnd* parent = nullptr);
    bool OnInitDialog() override;
    const std::string& Text() const { return m_Text; }

    static constexpr Velt::Platform::UINT kEditId = 249;
    Velt::Platform::CEdit m_Edit;

protected:
    void BuildDialog() override;
    void DoDataExchange(Velt::Platform::CDataExchange* dx) override;

private:
    std::string m_Title;
    std::string m_Text;
    Velt::Platform::CButton m_Ok;
};

} // namespace Velt::Graphics
