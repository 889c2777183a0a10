#pragma once
// An edit control with its own background and text colours, which it keeps while disabled: a disabled coloured
// edit shows its colours as a read-only one does, not the theme's gray. Before the first SetColor it has the
// theme's look.

#include "graphics/controls/ControlTypes.h"
#include "platform/ui/Controls.h"

namespace Velt::Graphics {

class CColorEdit : public Velt::Platform::CEdit {
public:
    // No repaint: the colours show from the next paint on.
    void SetColor(COLORREF background, COLORREF textBackground, COLORREF text);
    void SetSingleColor(COLORREF colour) { SetColor(colour, colour, colour); }
    COLORREF GetColor() const { return m_backgroundColor; }
    COLORREF GetTextBackColor() const { return m_textBackColor; }
    COLORREF GetForeColor() const { return m_foreColor; }
    bool HasColours() const { return m_bHasBrush; }
    BOOL EnableWindow(BOOL enable = TRUE);

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    void ApplyColours();

    bool m_bHasBrush = false;
    COLORREF m_backgroundColor = 0;
    COLORREF m_textBackColor = 0xFFFFFF;
    COLORREF m_foreColor = 0;
    BOOL m_bColoured = TRUE;
};

} // namespace Velt::Graphics
