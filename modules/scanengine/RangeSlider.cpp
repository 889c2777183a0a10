#include "modules/scanengine/RangeSlider.h"

#include "platform/gdi/Brush.h"
#include "platform/gdi/Colour.h"
#include "platform/gdi/Pen.h"
#include "platform/ui/PaintDC.h"

#include <QWidget>
#include <algorithm>

namespace Velt::Sordel {

using namespace Velt::Platform;

namespace {

constexpr COLORREF kTrackColour = RGB(128, 128, 128);
constexpr COLORREF kSelectionColour = RGB(255, 255, 255);
constexpr COLORREF kVisualColour = RGB(255, 255, 150);
constexpr COLORREF kOutlineColour = RGB(0, 0, 0);
constexpr int kFocusInset = 3;

// A thumb: a button-face block, raised while it rests and pressed while it is dragged, with a small triangle that
// points into the selection.
void DrawThumb(CDC* dc, const CRect& thumb, bool pressed, bool pointsForward, bool horizontal) {
    dc->FillSolidRect(&thumb, GetSysColor(COLOR_BTNFACE));
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
    dc->Draw3dRect(&thumb, pressed ? dark : light, pressed ? light : dark);
    const CPoint c = thumb.CenterPoint();
    const int size = std::max(1, std::min(thumb.Width(), thumb.Height()) / 4);
    const int tip = pointsForward ? size : -size;
    POINT points[3];
    if (horizontal) {
        points[0] = {c.x - tip, c.y - size};
        points[1] = {c.x + tip, c.y};
        points[2] = {c.x - tip, c.y + size};
    } else {
        points[0] = {c.x - size, c.y - tip};
        points[1] = {c.x, c.y + tip};
        points[2] = {c.x + size, c.y - tip};
    }
    CBrush black(kOutlineColour);
    CPen pen(PS_SOLID, 1, kOutlineColour);
    CBrush* oldBrush = dc->SelectObject(&black);
    CPen* oldPen = dc->SelectObject(&pen);
    dc->Polygon(points, 3);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

} // namespace

UINT CRangeSlider::RangeChangedMessage() {
    static const UINT message = RegisterWindowMessage(kRangeChangedMessageName);
    return message;
}

CRangeSlider::CRangeSlider() {
    // The message is registered with the first slider, before any parent maps it.
    RangeChangedMessage();
}

bool CRangeSlider::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CWnd::Create("", style | WS_CHILD, rect, parent, id))
        return false;
    Widget()->setObjectName(kRangeSliderClassName);
    Widget()->setCursor(Qt::ArrowCursor);
    Widget()->setFocusPolicy(Qt::StrongFocus);
    const CRect client = GetClientRect();
    FitArrowWidth(client.Width(), client.Height());
    return true;
}

void CRangeSlider::SetRange(double a, double b) {
    Notify(m_Model.SetRange(a, b));
    Repaint();
}

void CRangeSlider::GetRange(double& minimum, double& maximum) const {
    minimum = m_Model.GetMin();
    maximum = m_Model.GetMax();
}

void CRangeSlider::SetPosition(double left, double right) {
    Notify(m_Model.SetPosition(left, right));
    Repaint();
}

void CRangeSlider::GetPosition(double& left, double& right) const {
    left = m_Model.GetLeft();
    right = m_Model.GetRight();
}

void CRangeSlider::SetVisualRange(double a, double b) {
    m_Model.SetVisualRange(a, b);
    Repaint();
}

void CRangeSlider::SetVisualMode(bool on) {
    m_Model.SetVisualMode(on);
    Repaint();
}

void CRangeSlider::SetHorizontal(bool horizontal) {
    m_Model.SetHorizontal(horizontal);
    if (IsWindow()) {
        const CRect client = GetClientRect();
        FitArrowWidth(client.Width(), client.Height());
    }
    Repaint();
}

void CRangeSlider::FitArrowWidth(int cx, int cy) {
    // The thumbs are as long as three quarters of the slider's thickness.
    const int thickness = m_Model.IsHorizontal() ? cy : cx;
    if (thickness > 0)
        m_Model.SetArrowWidth(std::max(1, thickness * 3 / 4));
}

void CRangeSlider::Notify(const CRangeSliderModel::Notifications& notifications) {
    CWnd* parent = GetParent();
    if (!parent)
        return;
    for (int code : notifications)
        parent->SendMessage(RangeChangedMessage(), static_cast<WPARAM>(code), 0);
}

void CRangeSlider::Repaint() {
    if (IsWindow())
        Invalidate();
}

void CRangeSlider::Draw(CDC* dc, const CRect& client) {
    const int cx = client.Width();
    const int cy = client.Height();
    CRect box;
    dc->GetClipBox(&box);
    dc->FillSolidRect(&box, kTrackColour);
    CBrush outline(kOutlineColour);
    dc->FrameRect(&box, &outline);

    const CRect selection = m_Model.Selection(cx, cy);
    if (!selection.IsRectEmpty())
        dc->FillSolidRect(&selection, kSelectionColour);
    const CRect visual = m_Model.VisualHighlight(cx, cy);
    if (!visual.IsRectEmpty())
        dc->FillSolidRect(&visual, kVisualColour);

    const bool horizontal = m_Model.IsHorizontal();
    const auto drag = m_Model.Dragging();
    DrawThumb(dc, m_Model.LeftThumb(cx, cy), drag == CRangeSliderModel::EDrag::Left, true, horizontal);
    DrawThumb(dc, m_Model.RightThumb(cx, cy), drag == CRangeSliderModel::EDrag::Right, false, horizontal);

    if (m_bFocused) {
        CRect focus = selection;
        focus.DeflateRect(kFocusInset, kFocusInset);
        if (!focus.IsRectEmpty())
            dc->DrawFocusRect(&focus);
    }
}

void CRangeSlider::OnPaint() {
    CPaintDC dc(this);
    Draw(&dc, GetClientRect());
}

BOOL CRangeSlider::OnEraseBkgnd(CDC*) {
    // Painting covers the whole control; erasing first would only flicker.
    return TRUE;
}

void CRangeSlider::OnSize(UINT, int cx, int cy) {
    FitArrowWidth(cx, cy);
    Repaint();
}

void CRangeSlider::OnLButtonDown(UINT, CPoint point) {
    SetFocus();
    const CRect client = GetClientRect();
    const int pos = m_Model.IsHorizontal() ? point.x : point.y;
    if (m_Model.BeginDrag(pos, client.Width(), client.Height()))
        SetCapture();
    Repaint();
}

void CRangeSlider::OnMouseMove(UINT, CPoint point) {
    if (m_Model.Dragging() == CRangeSliderModel::EDrag::None)
        return;
    const CRect client = GetClientRect();
    const int pos = m_Model.IsHorizontal() ? point.x : point.y;
    Notify(m_Model.DragTo(pos, client.Width(), client.Height()));
    Repaint();
}

void CRangeSlider::OnLButtonUp(UINT, CPoint) {
    if (m_Model.Dragging() == CRangeSliderModel::EDrag::None)
        return;
    m_Model.EndDrag();
    if (GetCapture() == this)
        ReleaseCapture();
    Repaint();
}

void CRangeSlider::OnCaptureChanged(CWnd*) {
    if (m_Model.Dragging() == CRangeSliderModel::EDrag::None)
        return;
    m_Model.EndDrag();
    Repaint();
}

void CRangeSlider::OnKeyDown(UINT nChar, UINT, UINT) {
    bool increase = false;
    switch (nChar) {
    case VK_RIGHT:
    case VK_DOWN:
        increase = true;
        break;
    case VK_LEFT:
    case VK_UP:
        break;
    default:
        return;
    }
    Notify(m_Model.Step(increase, GetKeyState(VK_SHIFT) < 0));
    Repaint();
}

void CRangeSlider::OnSetFocus(CWnd*) {
    m_bFocused = true;
    Repaint();
}

void CRangeSlider::OnKillFocus(CWnd*) {
    m_bFocused = false;
    Repaint();
}

} // namespace Velt::Sordel
