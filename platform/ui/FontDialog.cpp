/*
 * Lets the user or an installed answerer choose a font and keeps it as a LOGFONT. The stored font
 * changes only on IDOK, so a cancelled call leaves the initial one.
 */
#include "platform/ui/FontDialog.h"

#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Wnd.h"

#include <QFontDialog>

namespace Velt::Platform {

CFontDialog::CFontDialog(const LOGFONT* initial, DWORD flags, CWnd* parent) : m_dwFlags(flags), m_pParent(parent) {
    if (initial)
        m_Font = *initial;
}

INT_PTR CFontDialog::DoModal() {
    if (const FontAnswer* answer = CurrentFontAnswer()) {
        const std::optional<LOGFONT> chosen = (*answer)(m_Font);
        if (!chosen)
            return IDCANCEL;
        m_Font = *chosen;
        return IDOK;
    }
    RequireDisplayFor("The font chooser");
    CFont initial;
    initial.CreateFontIndirect(&m_Font);
    QFontDialog dialog(initial.ToQFont(),
                       m_pParent && m_pParent->Widget() ? m_pParent->Widget()->window() : DefaultOwnerWindow());
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (ExecCentred(dialog) != QDialog::Accepted)
        return IDCANCEL;
    const QFont font = dialog.selectedFont();
    LOGFONT lf{};
    // A negative height means character height in pixels. Qt reports a pixel size of -1 for a font
    // set in points, so points are converted at 96 per inch: 12 points give 16 and a height of
    // -16.
    lf.lfHeight = -(font.pixelSize() > 0 ? font.pixelSize() : MulDiv(font.pointSize(), 96, 72));
    lf.lfWeight = font.bold() ? 700 : 400;
    // Without CF_EFFECTS these three stay zero whatever was picked; the weight is taken either
    // way.
    if (m_dwFlags & CF_EFFECTS) {
        lf.lfItalic = font.italic() ? 1 : 0;
        lf.lfUnderline = font.underline() ? 1 : 0;
        lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    }
    SetFaceName(lf, font.family().toStdString());
    m_Font = lf;
    return IDOK;
}

} // namespace Velt::Platform
