/*
 * Loads the whole text into m_Text on construction and copies it into a read-only edit control
 * when the dialog opens.
 */
#include "graphics/dialogs/TextShowDlg.h"

#include <iterator>

namespace Velt::Graphics {

using namespace Velt::Platform;

CTextShowDlg::CTextShowDlg(const std::string& title, std::istream& stream, CWnd* parent)
    : CDialog("TEXTSHOWDLG", parent), m_Title(title) {
    const std::istream::pos_type start = stream.tellg();
    if (start == std::istream::pos_type(-1))
        return; // a stream that cannot tell its position shows an empty text and is left alone
    stream.seekg(0, std::ios::end);
    const std::istream::pos_type end = stream.tellg();
    stream.seekg(start);
    // A stream already at its end leaves the text empty.
    if (end > start) {
        m_Text.resize(static_cast<std::size_t>(end - start));
        stream.read(m_Text.data(), static_cast<std::streamsize>(m_Text.size()));
        // A text-mode stream may deliver fewer characters than the positions suggest, for instance
        // 11 for 12 when a line end is translated, so the text is cut to what was read.
        m_Text.resize(static_cast<std::size_t>(stream.gcount()));
    }
    // A short read sets the fail bit, and seekg would then do nothing; the state must be cleared
    // first.
    stream.clear();
    stream.seekg(start);
}

CTextShowDlg::CTextShowDlg(const std::string& title, const std::string& text, CWnd* parent)
    : CDialog("TEXTSHOWDLG", parent), m_Title(title), m_Text(text) {}

void CTextShowDlg::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(257, 266);
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON, 99, 248, 59, 14, IDOK);
    CreateControl(m_Edit, "", ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER, 7, 7, 243, 236, kEditId);
}

void CTextShowDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kEditId, m_Edit);
}

bool CTextShowDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(m_Title);
    m_Edit.SetWindowText(m_Text);
    return true;
}

} // namespace Velt::Graphics
