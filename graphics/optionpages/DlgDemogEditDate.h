#pragma once
// The small modal dialog that edits one demographic value held by its caller as a text: a date (ddmmyyyy in,
// yyyymmdd out), a time of day (hhmmss in, HHMMSS out), a free text, a choice of gender, or a position in time
// ("%d-%b-%Y %H:%M:%S") that must lie within the caller's bounds. The caller's text changes only when the dialog
// ends with OK; a position outside the bounds is refused with a message and leaves the text as it was.

#include "aecg/FdaDateTime.h"
#include "platform/os/OleDateTime.h"
#include "platform/ui/Dialog.h"

#include <string>

class CDlgDemogEditDate : public Velt::Platform::CDialog {
public:
    enum DIALOG_TYPE { DT_DATE = 0, DT_TIME = 1, DT_TEXT = 2, DT_CHOICE = 3, DT_POSITION = 4 };

    static constexpr Velt::Platform::UINT kPickerId = 587;
    static constexpr Velt::Platform::UINT kEditId = 818;
    static constexpr Velt::Platform::UINT kChoiceId = 827;
    static constexpr Velt::Platform::UINT kLabelId = 811;

    // The value text belongs to the caller and must outlive the dialog.
    CDlgDemogEditDate(DIALOG_TYPE type, std::string* value, const std::string& title,
                      Velt::Platform::CWnd* parent = nullptr);

    // The bounds of a position (both inclusive); a position dialog refuses every value while one is unset.
    Velt::Aecg::CFdaDateTime m_minPosition;
    Velt::Aecg::CFdaDateTime m_maxPosition;

    bool OnInitDialog() override;
    void OnOK() override;

    Velt::Platform::CDateTimeCtrl& Picker() { return m_Picker; }
    Velt::Platform::CEdit& Edit() { return m_Edit; }
    Velt::Platform::CComboBox& Choice() { return m_Choice; }
    const std::string& Label() const { return m_Label; }

protected:
    void BuildDialog() override;
    void DoDataExchange(Velt::Platform::CDataExchange* dx) override;

private:
    // The picker's value as a broken-down time.
    std::string FormatPicker(const char* format) const;

    Velt::Platform::CDateTimeCtrl m_Picker;
    Velt::Platform::CEdit m_Edit;
    Velt::Platform::CComboBox m_Choice;
    Velt::Platform::CStatic m_LabelCtrl;
    Velt::Platform::CButton m_Ok;
    Velt::Platform::CButton m_Cancel;
    std::string m_Label;
    DIALOG_TYPE m_Type;
    std::string* m_pValue;
    std::string m_Title;
};
