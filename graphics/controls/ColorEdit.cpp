/*
 * Keeps a set of colours for an edit box and writes the background and text ones into the Qt
 * widget's palette. SetColor stores them and raises m_bHasBrush; until then ApplyColours leaves
 * the theme's palette alone. EnableWindow applies them again once the base class has changed the
 * state.
 */
#include "graphics/controls/ColorEdit.h"

#include "platform/gdi/QtConvert.h"

#include <QPalette>
#include <QWidget>

namespace Velt::Graphics {

using namespace Velt::Platform;

QWidget* CColorEdit::CreateWidget(QWidget* parent) {
    QWidget* widget = CEdit::CreateWidget(parent);
    widget->setAutoFillBackground(true);
    return widget;
}

void CColorEdit::SetColor(COLORREF background, COLORREF textBackground, COLORREF text) {
    m_backgroundColor = background;
    m_textBackColor = textBackground;
    m_foreColor = text;
    m_bHasBrush = true;
    ApplyColours();
}

void CColorEdit::ApplyColours() {
    QWidget* widget = Widget();
    if (!widget || !m_bHasBrush)
        return;
    // The same colours in every state, the disabled one included: the edit is shown as a read-only one would be.
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Base and Window share the background, and Text and WindowText the text colour, because
        // Qt widgets differ in which role they paint with.
        palette.setColor(group, QPalette::Base, ToQColor(m_backgroundColor));
        palette.setColor(group, QPalette::Window, ToQColor(m_backgroundColor));
        palette.setColor(group, QPalette::Text, ToQColor(m_foreColor));
        palette.setColor(group, QPalette::WindowText, ToQColor(m_foreColor));
    }
    widget->setPalette(palette);
}

BOOL CColorEdit::EnableWindow(BOOL enable) {
    m_bColoured = enable;
    const BOOL result = CWnd::EnableWindow(enable);
    ApplyColours();
    if (Widget())
        Widget()->update();
    return result;
}

} // namespace Velt::Graphics
