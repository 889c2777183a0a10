#include "vcore/ui/MemDC.h"

namespace Velt::Core {

using namespace Velt::Platform;

CMemDC::CMemDC(CDC* target, const CRect* rect, bool copyFirst) : m_pDC(target), m_bMemDC(!target->IsPrinting()) {
    if (rect)
        m_rect = *rect;
    else
        target->GetClipBox(&m_rect);

    if (!m_bMemDC) {
        ShareDevice(target);
        return;
    }
    // The bitmap has the rectangle's size in device units; the mapping of the target is copied and the window
    // origin moved to the rectangle's corner, so that drawing in the target's logical units lands in the bitmap.
    CRect device = m_rect;
    target->LPtoDP(static_cast<RECT*>(device));
    device.NormalizeRect();
    CreateCompatibleDC(target);
    m_bitmap.CreateCompatibleBitmap(target, std::max(device.Width(), 1), std::max(device.Height(), 1));
    m_oldBitmap = SelectObject(&m_bitmap);
    SetMapMode(target->GetMapMode());
    SetWindowExt(target->GetWindowExt());
    SetViewportExt(target->GetViewportExt());
    SetWindowOrg(m_rect.left, m_rect.top);

    if (copyFirst)
        BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), target, m_rect.left, m_rect.top, SRCCOPY);
    else
        FillSolidRect(&m_rect, target->GetBkColor());
}

CMemDC::~CMemDC() {
    if (m_bMemDC) {
        m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top, SRCCOPY);
        SelectObject(m_oldBitmap);
        DeleteDC();
    } else {
        ReleaseShared();
    }
}

} // namespace Velt::Core
