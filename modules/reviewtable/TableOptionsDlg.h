#pragma once
// "Table Options": the columns of the table page, its time bins and their start, the Day, Night and T3 periods and
// the clock time at which a new day starts. It edits one options record, which changes only when OK passes every
// check. In multiday mode the columns, the analysed-time choice and the bins cannot be changed, and OK stores the
// multiday column set.

#include "modules/reviewtable/TableViewOptions.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <deque>
#include <string>

namespace Velt::ReviewTable {

class CTableOptionsDlg : public Velt::Platform::CDialog {
public:
    enum : Velt::Platform::UINT {
        IDD = 6000,
        IDC_NN = 6002,
        IDC_NS = 6003,
        IDC_NV = 6004,
        IDC_SS = 6005,
        IDC_VV = 6006,
        IDC_NON_X = 6007,
        IDC_X = 6008,
        IDC_N = 6009,
        IDC_V = 6010,
        IDC_S = 6011,
        IDC_PACE = 6012,
        IDC_CALIB = 6013,
        IDC_FUSION = 6014,
        IDC_UNKNOWN = 6015,
        IDC_VESC = 6016,
        IDC_BBB = 6017,
        IDC_RR = 6020,
        IDC_HR = 6021,
        IDC_SVPB = 6022,
        IDC_VPB = 6023,
        IDC_ST = 6024,
        IDC_ANALYZED = 6025,
        IDC_BRADY = 6026,
        IDC_BINS = 6028,
        IDC_MINUTES = 6030,
        IDC_MS = 6031,
        IDC_SECONDS = 6032,
        IDC_BPM = 6033,
        IDC_STDEV = 6034,
        IDC_BGTG = 6035,
        IDC_ATRIAL = 6036,
        IDC_VENTRICULAR = 6037,
        IDC_DAY_FROM = 6038,
        IDC_DAY_TO = 6039,
        IDC_NIGHT_FROM = 6040,
        IDC_NIGHT_TO = 6041,
        IDC_T3 = 6042,
        IDC_T3_FROM = 6043,
        IDC_T3_TO = 6044,
        IDC_DAY_CHANGE = 6045,
        IDC_RECORDING_START = 6046,
        IDC_CUSTOM_DAY_CHANGE = 6047
    };

    CTableOptionsDlg(CTableViewOptions& options, bool multiday, Velt::Platform::CWnd* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

    // Minutes of a bin text: "<n>m" gives n, "<n>h" gives 60 n, anything else -1; a part that is not a number
    // raises the conversion error.
    static int ParseBinText(const std::string& text);
    // The first bin choice worth the minutes; 4 ("60m") when none is or an entry cannot be read.
    int FindBinIndex(int minutes) const;

    // The controls, for those who fill the dialog as a person would.
    Velt::Platform::CButton& Check(Velt::Platform::UINT id);
    Velt::Platform::CComboBox& Bins() { return m_Bins; }
    Velt::Platform::CEdit& Minutes() { return m_Minutes; }
    Velt::Platform::CEdit& Seconds() { return m_Seconds; }
    Velt::Platform::CDateTimeCtrl& Picker(Velt::Platform::UINT id);

protected:
    void BuildDialog() override;

private:
    void OnT3Clicked();
    void OnDayChangeClicked(bool custom);
    bool StoreControls(CTableViewOptions& record);

    CTableViewOptions& m_Options;
    bool m_bMultiday;
    std::deque<Velt::Platform::CButton> m_Buttons;
    std::deque<Velt::Platform::CStatic> m_Labels;
    std::deque<Velt::Platform::CDateTimeCtrl> m_Pickers;
    Velt::Platform::CComboBox m_Bins;
    Velt::Platform::CEdit m_Minutes, m_Seconds;
};

} // namespace Velt::ReviewTable
