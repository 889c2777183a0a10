#pragma once
// A buffering device context: drawing goes into a bitmap compatible with the target that is copied to the target
// in one block transfer when the context goes away, so a picture drawn in many steps never shows half-done. On a
// printer there is nothing to buffer: the context draws through the printer's own device at once.

#include "platform/gdi/DC.h"

namespace Velt::Core {

class CMemDC : public Velt::Platform::CDC {
public:
    // rect: the area covered, in the target's logical units; null takes the target's clip box. copyFirst starts
    // the buffer with the target's content; otherwise it starts in the target's background colour.
    CMemDC(Velt::Platform::CDC* target, const Velt::Platform::CRect* rect = nullptr, bool copyFirst = false);
    ~CMemDC() override;
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    CMemDC* operator->() { return this; }
    operator CMemDC*() { return this; }
    const Velt::Platform::CRect& Rect() const { return m_rect; }
    bool IsBuffered() const { return m_bMemDC; }

private:
    Velt::Platform::CBitmap m_bitmap;
    Velt::Platform::CBitmap* m_oldBitmap = nullptr;
    Velt::Platform::CDC* m_pDC;
    Velt::Platform::CRect m_rect;
    bool m_bMemDC;
};

} // namespace Velt::Core
