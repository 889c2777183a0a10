#pragma once
// The strip of controls above an ECG view: how many leads or which layout, seconds and millivolts per lead (or paper
// speed and gain), rhythm data or representative beats, superimposition, annotations, single or multi-line display,
// the time and voltage calipers, a shift slider, printing, the display options, buttons of the hosting page, and one
// line of header information. It never draws the ECG: it writes the user's choices into the shared CECGViewOptions
// and announces them there, and it follows changes that others announce. Six of the user's last choices per display
// mode are kept in a small state file from one run to the next.

#include "graphics/controls/ColorEdit.h"
#include "graphics/controls/CustomDrawSliderCtrl.h"
#include "graphics/options/ECGViewOptions.h"
#include "model/ECG.h"
#include "model/MedianECG.h"
#include "platform/gdi/Font.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Controls.h"

#include <boost/function.hpp>
#include <boost/signals2/signal.hpp>

#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace Velt::Graphics {

// A button icon; the toolbar keeps a button's icon for as long as the button shows it.
using HICON = std::shared_ptr<const QImage>;

class CECGToolbarButton {
public:
    unsigned m_ID = static_cast<unsigned>(-1);
    Velt::Platform::CButton m_Button;
    HICON m_hIcon;
    std::string m_ToolTip;
    boost::function<void()> m_OnClick;
    boost::function<void(Velt::Platform::CCmdUI*)> m_OnUpdate;
};

class CECGToolbarDlg : public Velt::Platform::CWnd {
public:
    // Control ids of the toolbar's own controls and buttons.
    enum : unsigned {
        IDC_COMBO_LEADS = 260,
        IDC_COMBO_SECONDS = 261,
        IDC_COMBO_MVOLTS = 262,
        IDC_SPIN_SECONDS = 542,
        IDC_SPIN_MVOLTS = 543,
        IDC_SLIDER_SHIFT = 256,
        IDC_HEADER_INFO = 420,
        ID_VIEW_MEDIAN = 1025,
        ID_VIEW_OVERLAP = 1026,
        ID_SINGLE_MULTI_LINE = 1027,
        ID_CALIPER_SECONDS = 1028,
        ID_CALIPER_MVOLTS = 1029,
        ID_PRINT = 1030,
        ID_ANNOTATIONS = 1031,
        ID_SETTINGS = 1032,
        kFirstHostButtonId = 1074,
        kFirstRoutedId = 1024,
        kLastRoutedId = 1224,
        // The button that offers, as a menu, the buttons a narrow toolbar has no room for.
        ID_MORE_BUTTONS = 1230,
    };
    static constexpr int kHeight = 40;
    // The distance between the host's and the toolbar's buttons, and the narrowest a button gets in a narrow window.
    static constexpr int kButtonPitch = 41;
    static constexpr int kNarrowestButton = 28;

    explicit CECGToolbarDlg(CECGViewOptions& options);
    ~CECGToolbarDlg() override;

    bool OnCreate(Velt::Platform::CWnd* parent);
    using Velt::Platform::CWnd::OnCreate;
    void SetConfigPath(std::string path);
    const std::string& GetConfigPath() const { return m_ConfigPath; }
    void SetPos(Velt::Platform::CRect rect);
    void ShowWin(bool show, Velt::CECG* ecg, Velt::CMedianECG* median);
    void ShowHeaderInfo(bool show);
    void SetHeaderInfo(std::string text, Velt::Platform::COLORREF colour, int fontHeight);
    void ShowLeadsCombo(bool show);
    void ShowSecondsCombo(bool show);
    void ShowMVoltsCombo(bool show);
    // A button of the host: its id is 1074 or above; position counts every button (-1 appends).
    unsigned AddButton(HICON icon, std::string toolTip, int position, boost::function<void()> onClick,
                       boost::function<void(Velt::Platform::CCmdUI*)> onUpdate);
    bool DeleteButton(unsigned id);
    bool UpdateButton(unsigned id, HICON icon, std::string toolTip);
    int GetButtonCount() const { return static_cast<int>(m_Buttons.size()); }
    // Runs the command-UI handlers of the combos, the slider and every button.
    void UpdateDlgControls(Velt::Platform::CWnd* target, int disableIfNoHandler);
    void OnChangeECG();

    // What tests and the container look at.
    Velt::Platform::CComboBox& LeadsCombo() { return m_ComboLeads; }
    Velt::Platform::CComboBox& SecondsCombo() { return m_ComboSeconds; }
    Velt::Platform::CComboBox& MVoltsCombo() { return m_ComboMVolts; }
    Velt::Platform::CSpinButtonCtrl& SecondsSpin() { return m_SpinSeconds; }
    Velt::Platform::CSpinButtonCtrl& MVoltsSpin() { return m_SpinMVolts; }
    CCustomDrawSliderCtrl& ShiftSlider() { return m_SliderShift; }
    Velt::Platform::CButton& MoreButton() { return m_MoreButton; }
    CColorEdit& HeaderInfo() { return m_HeaderInfo; }
    CECGToolbarButton* FindButton(unsigned id) const;
    const std::vector<std::unique_ptr<CECGToolbarButton>>& Buttons() const { return m_Buttons; }
    int ListenerId() const { return m_Listener.Index(); }
    std::string ToolTipOf(Velt::Platform::CWnd* control) const;

    boost::signals2::signal<void()> m_SettingsSignal;

    // The state kept in the file and the scale last used per display mode.
    int m_PreviousLeads12x1 = 12;
    VIEW_STYLE m_PreviousLeadsMultiline = VS_MULTILINE_2;
    float m_PreviousSecond12x1 = -1.0f;
    float m_PreviousSecondsMultiline = -1.0f;
    float m_PreviousMVolts12x1 = -1.0f;
    float m_PreviousMVoltsMultiline = -1.0f;
    int m_FirstLead12x1 = 0;
    int m_FirstLeadMultiline = 0;

    // The shift slider's moves (other scroll notifications are ignored).
    void OnHScroll(Velt::Platform::UINT code, Velt::Platform::UINT pos, Velt::Platform::CWnd* bar) override;

protected:
    void OnDestroy() override;

    unsigned AddButton(HICON icon, std::string toolTip, boost::function<void()> onClick,
                       boost::function<void(Velt::Platform::CCmdUI*)> onUpdate, unsigned id, int position);
    void InvalidateComboBoxes(CHANGE_TYPE change);
    std::string GetStringLeads(int value) const;
    std::string GetStringSeconds(float value);
    std::string GetStringMVolts(float value);
    void ReposButtons();
    void ReposSlider();
    void HideControl(Velt::Platform::CWnd* control);
    void MoveComboToLeftMost();

    void OnCbnSelchangeComboLeads(bool fromCombo);
    void OnCbnSelchangeComboSeconds();
    void OnCbnSelchangeComboMvolts();
    void OnDeltaposSpin(Velt::Platform::CSpinButtonCtrl& spin, Velt::Platform::CComboBox& combo, bool seconds);
    void OnUpdateCbnSeconds(Velt::Platform::CCmdUI* cmdUI);
    void OnUpdateCbnMvolts(Velt::Platform::CCmdUI* cmdUI);
    void OnUpdateSlider(Velt::Platform::CCmdUI* cmdUI);
    void OnClickSingleMultiLnButton();
    void OnClickViewMedianButton();
    void OnClickViewOverlapButton();
    void OnClickViewAnnotationsButton();
    void OnClickButtonCaliperSeconds();
    void OnClickButtonCaliperMvolts();
    void OnPrintButton();
    void OnButtonCommand(unsigned id);
    void OnButtonCommandUpdate(Velt::Platform::CCmdUI* cmdUI);
    // The menu of the buttons that do not fit: each runs as its button does.
    void OnMoreButtons();

private:
    CViewOptions& View() { return *m_Options.ActiveViewOptions(); }
    void Announce(CHANGE_TYPE change) { m_Options.NotifyChange(ListenerId(), change); }
    void ApplyShift(int position);
    void OnOptionsChanged(CHANGE_TYPE change);
    void FillScaleCombo(Velt::Platform::CComboBox& combo, const std::vector<float>& values, float current,
                        bool addCurrent, std::string (CECGToolbarDlg::*text)(float));
    void RefillSeconds(bool styleChanged);
    void RefillMVolts();
    void LoadState();
    void SaveState();

    CECGViewOptions& m_Options;
    CChangeListenerConnection m_Listener;
    std::unique_ptr<Velt::Platform::CToolTipCtrl> m_pToolTip;
    Velt::CECG* m_pECG = nullptr;
    Velt::CMedianECG* m_pMedianECG = nullptr;
    Velt::Platform::CComboBox m_ComboLeads;
    Velt::Platform::CComboBox m_ComboSeconds;
    Velt::Platform::CComboBox m_ComboMVolts;
    Velt::Platform::CSpinButtonCtrl m_SpinSeconds;
    Velt::Platform::CSpinButtonCtrl m_SpinMVolts;
    std::string m_ConfigPath;
    std::vector<std::unique_ptr<CECGToolbarButton>> m_Buttons;
    CCustomDrawSliderCtrl m_SliderShift;
    Velt::Platform::CButton m_MoreButton;
    std::size_t m_iButtonsShown = 0; // the buttons in the row (not counting the single/multi-line one)
    CColorEdit m_HeaderInfo;
    Velt::Platform::CFont m_HeaderFont;
    float m_LastMVolts = -1.0f;
    int m_iMVoltsOwnWidth = 0; // the millivolt combo's width as made, before it widened for an item
    float m_LastSeconds = -1.0f;
    int m_LastLeadPerColumn = -1;
    bool m_LastRhythmActive;
    int m_LastViewStyle = 1;
    bool m_LastSpeedMode;
    bool m_bShowLeadsCombo = true;
    bool m_bShowSecondsCombo = true;
    bool m_bShowMVoltsCombo = true;
    bool m_bAdjusted = false; // the last refill set lead count or seconds of a layout
};

} // namespace Velt::Graphics
