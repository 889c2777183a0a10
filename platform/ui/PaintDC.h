#pragma once
// Device contexts of a window. CPaintDC is made in OnPaint: it draws into the window's surface, clipped to the
// region being painted. CClientDC draws into the surface outside a paint (rubber bands, quick feedback) and shows
// the result when it goes away.

#include "platform/gdi/DC.h"

#include <QImage>

namespace Velt::Platform {

class CWnd;

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

private:
    CWnd* m_pWnd;
    QImage m_Scratch; // what a window not shown draws on
};

using CWindowDC = CClientDC;

} // namespace Velt::Platform
