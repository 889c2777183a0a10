#pragma once
// "Strip Details": shown when the user selects a strip for printing. The user types a comment for the strip, picks
// its printing layout and its length (7 to 42 seconds); a new length is told to the page at once (which re-centres
// the strip and shows it) while the dialog stays open. OK stores the comment in every report language and the
// layout; Cancel leaves both.

#include "modules/stripeditor/StripsForPrinting.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <boost/signals2/signal.hpp>

#include <map>
#include <string>

namespace Velt {
class CHolter;
}

namespace Velt::StripEditor {

class CDlgLabel : public Velt::Platform::CDialog {
public:
    enum : unsigned {
        IDC_COMMENT = 6026,
        IDC_THREE_LEADS = 6027,
        IDC_TWELVE_LEADS = 6028,
        IDC_MINIATURE = 6029,
        IDC_START_TIME = 6043,
        IDC_LENGTH = 6052,
    };

    CDlgLabel(CStripToPrint* strip, CHolter* recording, Velt::Platform::CWnd* parent);

    bool OnInitDialog() override;
    void OnOK() override;

    // The new length in seconds of a choice in the length list.
    boost::signals2::signal<void(int)> m_sigLengthChanged;

    Velt::Platform::CComboBox& Lengths() { return m_Length; }

protected:
    void BuildDialog() override;

private:
    void OnLengthChanged();
    void ShowStartTime();

    CStripToPrint* m_pStrip;
    CHolter* m_pRecording;
    std::map<int, std::string> m_Lengths;

    Velt::Platform::CButton m_CommentGroup, m_LayoutGroup;
    Velt::Platform::CEdit m_Comment;
    Velt::Platform::CButton m_ThreeLeads, m_TwelveLeads, m_Miniature;
    Velt::Platform::CStatic m_StartTime, m_LengthLabel;
    Velt::Platform::CComboBox m_Length;
    Velt::Platform::CButton m_Ok, m_Cancel;
};

} // namespace Velt::StripEditor
