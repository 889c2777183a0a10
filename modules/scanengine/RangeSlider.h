#pragma once
// A slider with two thumbs that chooses a range between a minimum and a maximum: drag a thumb to move one end, drag
// the part between the thumbs to move the whole range, or use the arrow keys (Shift for larger steps). Every change
// is told to the parent window with the slider's registered message, wParam 0 (left end moved), 1 (right end
// moved) or 2 (whole range moved, or a key). The values themselves live in CRangeSliderModel.

#include "modules/scanengine/RangeSliderModel.h"

#include "platform/ui/Wnd.h"

namespace Velt::Sordel {

// The name under which the slider's notification message is registered.
inline constexpr const char* kRangeChangedMessageName =
    "RANGE_CHANGED{2E7439A4-12DB-42a2-BB95-3462B3EC39CE}CRangeSlider";
// The class name the slider's windows carry (their widgets' object name).
inline constexpr const char* kRangeSliderClassName = "MFCRangeSlider";

class CRangeSlider : public Velt::Platform::CWnd {
public:
    CRangeSlider();

    // The message sent to the parent on every change: kRangeChangedMessageName registered with the window layer.
    static Velt::Platform::UINT RangeChangedMessage();

    using CWnd::Create;
    bool Create(Velt::Platform::DWORD style, const Velt::Platform::RECT& rect, Velt::Platform::CWnd* parent,
                Velt::Platform::UINT id);

    void SetRange(double a, double b);
    void GetRange(double& minimum, double& maximum) const;
    void SetPosition(double left, double right);
    void GetPosition(double& left, double& right) const;
    double GetLeft() const { return m_Model.GetLeft(); }
    double GetRight() const { return m_Model.GetRight(); }
    void SetVisualRange(double a, double b);
    void SetVisualMode(bool on);
    void SetInverted(bool inverted) { m_Model.SetInverted(inverted); }
    void SetHorizontal(bool horizontal);
    const CRangeSliderModel& Model() const { return m_Model; }

    // Draws the slider for a client area of the given size (what OnPaint draws).
    void Draw(Velt::Platform::CDC* dc, const Velt::Platform::CRect& client);

    void OnPaint() override;
    Velt::Platform::BOOL OnEraseBkgnd(Velt::Platform::CDC* dc) override;
    void OnSize(Velt::Platform::UINT type, int cx, int cy) override;
    void OnLButtonDown(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
    void OnMouseMove(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
    void OnLButtonUp(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
    void OnKeyDown(Velt::Platform::UINT nChar, Velt::Platform::UINT repeat, Velt::Platform::UINT flags) override;
    void OnSetFocus(Velt::Platform::CWnd* oldWnd) override;
    void OnKillFocus(Velt::Platform::CWnd* newWnd) override;
    void OnCaptureChanged(Velt::Platform::CWnd* wnd) override;
    bool HasFocusFrame() const { return m_bFocused; }

private:
    void Notify(const CRangeSliderModel::Notifications& notifications);
    void FitArrowWidth(int cx, int cy);
    void Repaint();

    CRangeSliderModel m_Model;
    bool m_bFocused = false;
};

} // namespace Velt::Sordel
