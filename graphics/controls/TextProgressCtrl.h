#pragma once
// A progress bar that draws itself: the done part in the bar colour, the rest in the background colour, and on
// top a centred text (the percentage, or the window text when one is set) in two colours split exactly at the
// bar's edge, so that it stays readable over both parts. It keeps its own range, position and step, and repaints
// only when the bar's width in whole pixels changes.

#include "platform/ui/Controls.h"
#include "vcore/ui/MemDC.h"

#include <string>

namespace Velt::Graphics {

// The flicker-free painting context of the library's controls.
class CMemDC : public Velt::Core::CMemDC {
public:
    explicit CMemDC(Velt::Platform::CDC* dc) : Velt::Core::CMemDC(dc, nullptr, false) {}
};

class CTextProgressCtrl : public Velt::Platform::CProgressCtrl {
public:
    CTextProgressCtrl();

    void SetRange(int lower, int upper);
    // Without a window: -1, nothing stored. Otherwise the previous position.
    int SetPos(int pos);
    int GetPos() const { return m_nPosition; }
    int StepIt() { return SetPos(m_nPosition + m_nStep); }
    int OffsetPos(int n) { return SetPos(m_nPosition + n); }
    int SetStep(int step);
    void SetShowText(Velt::Platform::BOOL show);

    void SetForeColour(Velt::Platform::COLORREF c) { m_foreColour = c; }
    Velt::Platform::COLORREF GetForeColour() const { return m_foreColour; }
    void SetBkColour(Velt::Platform::COLORREF c) { m_bkColour = c; }
    Velt::Platform::COLORREF GetBkColour() const { return m_bkColour; }
    void SetTextForeColour(Velt::Platform::COLORREF c) { m_textForeColour = c; }
    Velt::Platform::COLORREF GetTextForeColour() const { return m_textForeColour; }
    void SetTextBkColour(Velt::Platform::COLORREF c) { m_textBkColour = c; }
    Velt::Platform::COLORREF GetTextBkColour() const { return m_textBkColour; }

    // The window text replaces the percentage; an empty text brings the percentage back.
    void SetWindowText(const std::string& text) override;
    std::string GetWindowText() const override { return m_customText; }
    // Copies the text into buffer (at most size - 1 characters and a terminating null); returns the count copied.
    int GetWindowText(char* buffer, int size) const;

    // The text painted now ("50%" or the window text).
    std::string DisplayText() const;
    int BarWidth() const { return m_nLastBarWidth; }

    void OnPaint() override;
    Velt::Platform::BOOL OnEraseBkgnd(Velt::Platform::CDC* dc) override;
    void OnSize(Velt::Platform::UINT type, int cx, int cy) override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PaintsItself() const override { return true; }

private:
    int m_nPosition = 0;
    int m_nStep = 1;
    int m_nUpper = 100;
    int m_nLower = 0;
    std::string m_customText;
    bool m_bTextShown = true;
    int m_nLastBarWidth = -1;
    Velt::Platform::COLORREF m_foreColour;
    Velt::Platform::COLORREF m_bkColour;
    Velt::Platform::COLORREF m_textForeColour;
    Velt::Platform::COLORREF m_textBkColour;
};

} // namespace Velt::Graphics
