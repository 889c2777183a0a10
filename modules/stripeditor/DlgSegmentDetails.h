#pragma once
// "Detailed Analysis segment": names a detailed-analysis segment, lets the user choose its duration when only its
// onset was marked, shows its start and end times, and refuses names that cannot be used. The caller's name and
// positions (recording samples) hold the segment after IDOK; a refused name or Cancel leaves them as they were.

#include "modules/stripeditor/SegmentDetails.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <string>

namespace Velt {
class CHolter;
}

namespace Velt::StripEditor {

class CDlgSegmentDetails : public Velt::Platform::CDialog {
public:
    enum : unsigned { IDC_NAME = 1004, IDC_DURATION = 1005, IDC_TIMES = 1006 };

    CDlgSegmentDetails(CHolter* recording, std::string& name, double& first, double& second,
                       Velt::Platform::CWnd* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

    Velt::Platform::CEdit& NameBox() { return m_NameBox; }
    Velt::Platform::CComboBox& DurationList() { return m_Duration; }
    Velt::Platform::CEdit& TimesBox() { return m_Times; }
    const CSegment& Segment() const { return m_Segment; }

protected:
    void BuildDialog() override;
    Velt::Platform::BOOL OnCommand(Velt::Platform::WPARAM wParam, Velt::Platform::LPARAM lParam) override;

private:
    void ComputeAndShow();

    CHolter* m_pRecording;
    std::string& m_sName;
    double& m_dFirst;
    double& m_dSecond;
    CSegment m_Segment;
    Velt::Platform::CStatic m_NameLabel, m_DurationLabel;
    Velt::Platform::CEdit m_NameBox;
    Velt::Platform::CComboBox m_Duration;
    Velt::Platform::CEdit m_Times;
    Velt::Platform::CButton m_Ok, m_Cancel;
};

} // namespace Velt::StripEditor
