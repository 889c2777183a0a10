#pragma once
// A dialog over QDialog. There are no resource templates: a dialog builds its controls in code in BuildDialog, in
// dialog units (converted with MapDialogRect from the dialog font, as the templates were laid out), then
// OnInitDialog runs as usual. The window takes the font, caption and size the layout set (in the constructor or in
// BuildDialog) once BuildDialog has run; a dialog without a parent belongs to the window the user works in (the
// innermost modal window, else the main window), and one that did not move itself while it initialised is centred
// on its owner's window, or on the screen. Buttons send WM_COMMAND with their ids; IDOK reaches OnOK and IDCANCEL (also
// Escape and closing the window) reaches OnCancel; EndDialog ends the modal loop with its result. Data exchange is
// explicit through DoDataExchange and the DDX_ functions.
//
// DoModal asks the installed dialog answerer first (tests); without one it runs the dialog, except on a headless
// platform, where it throws instead of waiting, unless the dialog ends by itself (RunsWithoutUser).

#include "platform/os/OleDateTime.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Wnd.h"

#include <stdexcept>
#include <string>

namespace Velt::Platform {

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId = 0, CWnd* parent = nullptr);
    CDialog(const char* templateName, CWnd* parent);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    // Creates the dialog modeless (shown when it has WS_VISIBLE or by ShowWindow).
    bool Create(UINT templateId = 0, CWnd* parent = nullptr);
    using CWnd::Create; // the window's own form stays callable beside this one
    void EndDialog(int result);
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    void SetDialogSize(int widthDlu, int heightDlu);
    void SetDialogCaption(const std::string& caption) { m_Caption = caption; }

    UINT GetTemplateId() const { return m_nTemplateId; }
    const std::string& GetTemplateName() const { return m_TemplateName; }

    // For answerers and tests: as the user pressing the control (or the key) with this id.
    void ClickButton(UINT id);
    bool IsEnded() const { return m_bEnded; }
    int GetResult() const { return m_iResult; }
    // Runs events until the dialog has ended or the time is up; true when it ended.
    bool WaitUntilEnded(int timeoutMs = 10000);

protected:
    // Creates the controls (the template's content); called before OnInitDialog. It may set the dialog's font,
    // caption and size (SetDialogFont, SetDialogCaption, SetDialogSize) as a template would.
    virtual void BuildDialog() {}
    // Runs BuildDialog with the dialog font in force and applies what it set.
    void BuildContent();
    // The size SetDialogSize gave, in pixels of the dialog font; invalid when none was given.
    QSize DialogSizePixels() const;
    // True for dialogs that end by themselves (progress of work): they may run on a headless platform.
    virtual bool RunsWithoutUser() const { return false; }
    QWidget* CreateWidget(QWidget* parent) override;
    bool PaintsItself() const override { return false; }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    bool CreateDialogWindow(CWnd* parent);
    void DestroyDialogWindow();
    void InitialiseAndPlace();

    UINT m_nTemplateId = 0;
    std::string m_TemplateName;
    CWnd* m_pParentWnd = nullptr;
    std::string m_Caption;
    int m_iWidthDlu = 0;
    int m_iHeightDlu = 0;
    bool m_bEnded = false;
    bool m_bModal = false;
    int m_iResult = IDCANCEL;
};

// Data exchange between controls and members.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, std::string& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
// The radio buttons of the group that starts at the control id (up to the next control with WS_GROUP): value is
// the index of the checked one among them, -1 when none is checked; writing checks that one and clears the others.
void DDX_Radio(CDataExchange* dx, int id, int& value);
// The text of a combo box: its edit text, or the selected item's text for a drop-down list. Writing selects the
// first item that starts with the (non-empty) text, case aside; without one, an editable combo shows the text itself
// and a drop-down list shows no selection.
void DDX_CBString(CDataExchange* dx, int id, std::string& value);
// The value of a date and time picker; a picker showing the time (DTS_TIMEFORMAT) exchanges the time of day only,
// keeping the date of the value.
void DDX_DateTimeCtrl(CDataExchange* dx, int id, COleDateTime& value);
// The day of a month calendar; the time of day of the value is kept.
void DDX_MonthCalCtrl(CDataExchange* dx, int id, COleDateTime& value);
// Range checks when reading the controls: a value outside [minValue, maxValue] fails the exchange with a message
// naming the range. A value that is not a number (NaN) or infinite never passes.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);
void DDV_MinMaxFloat(CDataExchange* dx, float value, float minValue, float maxValue);
void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue);

} // namespace Velt::Platform
