/*
 * Asks an installed colour answerer first and opens Qt's dialog only without one. Both paths start
 * from m_Colour. It is overwritten only after a choice was made, so a cancelled run keeps the
 * earlier colour.
 */
#include "platform/ui/ColorDialog.h"

#include "platform/gdi/QtConvert.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Wnd.h"

#include <QColorDialog>

namespace Velt::Platform {

INT_PTR CColorDialog::DoModal() {
    if (const ColourAnswer* answer = CurrentColourAnswer()) {
        const std::optional<DWORD> chosen = (*answer)(m_Colour);
        if (!chosen)
            return IDCANCEL;
        // Keeps the three colour bytes: 0xFF112233 is stored as 0x00112233.
        m_Colour = *chosen & 0x00FFFFFF;
        return IDOK;
    }
    RequireDisplayFor("The colour chooser");
    QColorDialog dialog(ToQColor(m_Colour),
                        m_pParent && m_pParent->Widget() ? m_pParent->Widget()->window() : DefaultOwnerWindow());
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (ExecCentred(dialog) != QDialog::Accepted)
        return IDCANCEL;
    m_Colour = FromQColor(dialog.selectedColor());
    return IDOK;
}

} // namespace Velt::Platform
