#include "vcore/ui/DrawBmp.h"

#include <QPainter>

namespace Velt::Core {

int DrawBmp(Velt::Platform::CDC* dc, Velt::Platform::CBitmap* bitmap, Velt::Platform::CRect* rect) {
    if (!dc || !bitmap || !rect || bitmap->Image().isNull() || rect->IsRectEmpty())
        return 0;
    QPainter* painter = dc->Painter();
    if (!painter)
        return 0;
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawImage(QRect(rect->left, rect->top, rect->Width(), rect->Height()), bitmap->Image());
    painter->restore();
    return 1;
}

} // namespace Velt::Core
