#pragma once
// "Histograms Options": the RR and DRR bin ranges and the order of the beats of a selection, edited in place on the
// page's options record.

#include "modules/histogram/HistogramData.h"
#include "platform/ui/Dialog.h"

namespace Velt::HistoView {

class CHistogramOptionsDlg : public Velt::Platform::CDialog {
public:
    static constexpr unsigned IDD = 6007;
    static constexpr unsigned kRRMin = 6007, kRRMax = 6008, kRRBin = 6009, kDRRMin = 6010, kDRRMax = 6011,
                              kDRRBin = 6012, kTime = 6014, kShortest = 6015, kLongest = 6016;

    CHistogramOptionsDlg(CHistogramOptions& options, Velt::Platform::CWnd* parent);

    Velt::Platform::CEdit& Edit(unsigned id);

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(Velt::Platform::CDataExchange* dx) override;

private:
    CHistogramOptions& m_Options;
    Velt::Platform::CButton m_RRGroup, m_DRRGroup, m_SortGroup, m_Time, m_Shortest, m_Longest, m_Ok, m_Cancel;
    Velt::Platform::CStatic m_Labels[6];
    Velt::Platform::CEdit m_Edits[6];
};

} // namespace Velt::HistoView
