#pragma once
// The scatter plot's "Axis" page: for each axis either automatic fitting or a minimum and a maximum (for a time axis
// the X range as dates and times), and optionally "Bind Axis", which keeps both axes on one range. The page holds
// the values the plot gave it and checks them when it is left: a range whose minimum is not below its maximum, or a
// text that is not a number, keeps the page open with a message. Loading the library installs it as the scatter
// plots' options editor.

#include "graphics/plots/ScatterPlot.h"
#include "platform/ui/PropertySheet.h"

#include <string>

namespace Velt::Graphics {

class CScatterPlotOptionsDlg : public Velt::Platform::CPropertyPage {
public:
    static constexpr Velt::Platform::UINT kAutoXId = 6009;
    static constexpr Velt::Platform::UINT kAutoYId = 6010;
    static constexpr Velt::Platform::UINT kMinXId = 6011;
    static constexpr Velt::Platform::UINT kMaxXId = 6013;
    static constexpr Velt::Platform::UINT kMinYId = 6012;
    static constexpr Velt::Platform::UINT kMaxYId = 6015;
    static constexpr Velt::Platform::UINT kMinDateId = 6016;
    static constexpr Velt::Platform::UINT kMinTimeId = 6018;
    static constexpr Velt::Platform::UINT kMaxDateId = 6020;
    static constexpr Velt::Platform::UINT kMaxTimeId = 6022;
    static constexpr Velt::Platform::UINT kBindId = 6027;

    CScatterPlotOptionsDlg();

    // A setter sets the text and the copy that "Auto" brings back.
    const std::string& minX() const { return m_MinX; }
    const std::string& maxX() const { return m_MaxX; }
    const std::string& minY() const { return m_MinY; }
    const std::string& maxY() const { return m_MaxY; }
    void minX(const std::string& text) { m_MinX = m_SavedMinX = text; }
    void maxX(const std::string& text) { m_MaxX = m_SavedMaxX = text; }
    void minY(const std::string& text) { m_MinY = m_SavedMinY = text; }
    void maxY(const std::string& text) { m_MaxY = m_SavedMaxY = text; }
    int AutoX() const { return m_iAutoX; }
    int AutoY() const { return m_iAutoY; }
    int BindAxis() const { return m_iBind; }
    void AutoX(int value) { m_iAutoX = value; }
    void AutoY(int value) { m_iAutoY = value; }
    void BindAxis(int value) { m_iBind = value; }
    bool IsTimeX() const { return m_bTimeX; }
    void IsTimeX(bool value) { m_bTimeX = value; }
    bool IsBindingEnabled() const { return m_bBindingEnabled; }
    void EnableBinding(bool value) { m_bBindingEnabled = value; }

    bool OnInitDialog() override;
    bool OnKillActive() override;

    // The plot's values in, and out again.
    void Fill(const SScatterPlotAxisOptions& options);
    void Read(SScatterPlotAxisOptions& options) const;

protected:
    void BuildDialog() override;
    void DoDataExchange(Velt::Platform::CDataExchange* dx) override;

private:
    void OnBnClickedCheckAutofitX();
    void OnBnClickedCheckAutofitY();
    void OnBnClickedCheckBindAxix();
    // An edit of one axis lost the focus: with bound axes the other axis takes the text.
    void OnEditKillFocus(std::string& text, std::string& other);
    // One picker of an end changed: the other picker of that end takes the same date and time.
    void OnPickerChanged(Velt::Platform::UINT changed, Velt::Platform::UINT other);
    void EnableX(bool enable);

    std::string m_MinX, m_MaxX, m_SavedMinX, m_SavedMaxX;
    std::string m_MinY, m_MaxY, m_SavedMinY, m_SavedMaxY;
    int m_iAutoX = 1;
    int m_iAutoY = 1;
    int m_iBind = 0;
    bool m_bTimeX = false;
    bool m_bBindingEnabled = false;

    Velt::Platform::CButton m_Groups[2];
    Velt::Platform::CButton m_Checks[3];
    Velt::Platform::CEdit m_Edits[4];
    Velt::Platform::CStatic m_Labels[4];
    Velt::Platform::CDateTimeCtrl m_Pickers[4];
};

// Shows the axis page in a sheet of its own over the plot's values; true after OK.
bool EditScatterPlotAxes(SScatterPlotAxisOptions& options, Velt::Platform::CWnd* owner);

} // namespace Velt::Graphics
