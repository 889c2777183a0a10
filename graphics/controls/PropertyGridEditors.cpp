/*
 * Runs the pop-up editors a grid opens for one value: a self-drawn choice list, an edit line, a
 * month calendar and a folder dialog. The first three handle input themselves and hand the outcome
 * to GetOwner() with SendMessage, so the owner reacts before the call returns. The list has to be
 * created and filled before Show, which derives its height from the row count. On losing the focus
 * the list closes without a choice, while the edit line reports its text.
 */
#include "graphics/controls/PropertyGridEditors.h"

#include "graphics/controls/PropertyGrid.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Pen.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/PaintDC.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <algorithm>

namespace Velt::Graphics {

using namespace Velt::Platform;

// ---- drop-down list ----

CPropertyGridCombo::CPropertyGridCombo()
    : m_clrBack(GetSysColor(COLOR_WINDOW)), m_clrText(GetSysColor(COLOR_WINDOWTEXT)),
      m_clrFocus(GetSysColor(COLOR_HIGHLIGHT)), m_clrHilite(GetSysColor(COLOR_HIGHLIGHTTEXT)) {}

// As a child of the grid's parent, the list is not clipped at the grid's edge. A grid without a
// parent hosts the list itself, and rect then needs no conversion.
BOOL CPropertyGridCombo::Create(DWORD style, const CRect& rect, CWnd* grid, int id) {
    CRect r = rect;
    CWnd* host = grid->GetParent() ? grid->GetParent() : grid;
    if (host != grid) {
        grid->ClientToScreen(&r);
        host->ScreenToClient(&r);
    }
    // Visibility is stripped from the style because the final height is known only in Show.
    if (!CWnd::Create("", (style | WS_CHILD) & ~WS_VISIBLE, r, host, static_cast<UINT>(id)))
        return FALSE;
    SetOwner(grid);
    Widget()->setFocusPolicy(Qt::StrongFocus);
    Widget()->raise();
    return TRUE;
}

void CPropertyGridCombo::SetColors(COLORREF back, COLORREF text, COLORREF focus, COLORREF hilite) {
    m_clrBack = back;
    m_clrText = text;
    m_clrFocus = focus;
    m_clrHilite = hilite;
}

void CPropertyGridCombo::Show() {
    // The one-pixel image serves only to measure the font. With a text height of 13, a row is 17
    // high and five rows need 5 * 17 + 2 = 87, the 2 being the border line above and below.
    CImageDC dc(1, 1);
    dc.SelectObject(m_pFont ? m_pFont : GetFont());
    m_line_height = dc.GetTextExtent("Gg").cy + 4;
    const CRect client = GetClientRect();
    SetWindowPos(nullptr, 0, 0, client.Width(), GetCount() * m_line_height + 2,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER);
    ShowWindow(SW_SHOW);
    SetFocus();
}

void CPropertyGridCombo::OnPaint() {
    CPaintDC dc(this);
    // No selection turns into the first row, and an index past the end into the last one. An empty
    // list ends up at -1.
    if (m_nSelected < 0 && GetCount() > 0)
        m_nSelected = 0;
    m_nSelected = std::min(m_nSelected, GetCount() - 1);
    const CRect client = GetClientRect();
    CBrush brush;
    brush.CreateSolidBrush(m_clrBack);
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, m_clrText);
    CBrush* oldBrush = dc.SelectObject(&brush);
    CPen* oldPen = dc.SelectObject(&pen);
    dc.Rectangle(&client);
    if (m_pFont)
        dc.SelectObject(m_pFont);
    dc.SetBkMode(TRANSPARENT);
    int y = 1;
    for (int i = 0; i < GetCount(); ++i, y += m_line_height) {
        CRect row(1, y, client.Width() - 1, y + m_line_height);
        if (i == m_nSelected) {
            dc.DrawFocusRect(&row);
            CRect inner = row;
            // The fill is one pixel smaller on each side so that the focus rectangle stays visible
            // around it.
            inner.DeflateRect(1, 1);
            dc.FillSolidRect(&inner, m_clrFocus);
            dc.SetTextColor(m_clrHilite);
        } else {
            dc.SetTextColor(m_clrText);
        }
        row.left += 4;
        dc.DrawText(m_choices[static_cast<size_t>(i)], &row, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

int CPropertyGridCombo::RowAt(CPoint point) const {
    // With five rows of 17, y = 40 gives row 2, y = -20 row 0 and y = 200 row 4, so a drag beyond
    // the list stays on its first or last row. The max around the height prevents a division by
    // zero.
    return std::clamp(point.y / std::max(m_line_height, 1), 0, std::max(GetCount() - 1, 0));
}

void CPropertyGridCombo::OnLButtonDown(UINT, CPoint point) {
    m_nSelected = RowAt(point);
    m_bTracking = true;
    // The capture keeps moves and the release coming while the pointer is outside the list.
    SetCapture();
    Invalidate();
}

void CPropertyGridCombo::OnMouseMove(UINT, CPoint point) {
    if (!m_bTracking)
        return;
    m_nSelected = RowAt(point);
    Invalidate();
}

void CPropertyGridCombo::OnLButtonUp(UINT, CPoint) {
    // Tracking and capture end before the message goes out, because the list may be gone when it
    // returns.
    if (m_bTracking) {
        m_bTracking = false;
        ReleaseCapture();
        Invalidate();
    }
    // The owner may close the list while it handles the choice: nothing of this object is used afterwards.
    if (CWnd* owner = GetOwner())
        owner->SendMessage(PGM_LIST_CHOSEN, static_cast<WPARAM>(m_nSelected), 0);
}

void CPropertyGridCombo::OnKeyDown(UINT nChar, UINT, UINT) {
    switch (nChar) {
    case VK_RETURN:
    case VK_EXECUTE:
        if (CWnd* owner = GetOwner())
            owner->SendMessage(PGM_LIST_CHOSEN, static_cast<WPARAM>(m_nSelected), 0);
        return;
    case VK_ESCAPE:
        // The owner closes the list and takes the focus back, so that a second Escape cancels the dialog.
        if (CWnd* owner = GetOwner())
            owner->SendMessage(PGM_EDIT_ENDED, 0, 0);
        else
            DestroyWindow();
        return;
    case VK_LEFT:
    case VK_UP:
        m_nSelected = std::max(m_nSelected - 1, 0);
        Invalidate();
        return;
    case VK_RIGHT:
    case VK_DOWN:
        m_nSelected = std::min(m_nSelected + 1, GetCount() - 1);
        Invalidate();
        return;
    default:
        return;
    }
}

void CPropertyGridCombo::OnKillFocus(CWnd* newWnd) {
    if (newWnd == this)
        return;
    DestroyWindow();
}

// ---- edit line ----

CPropertyGridInPlaceEdit::CPropertyGridInPlaceEdit(CWnd* parent, const CRect& rect, DWORD style, UINT id,
                                                   const std::string& initial)
    : m_strInitial(initial) {
    // If this fails, the object exists without a window and EndEdit does nothing.
    if (!Create("", style | WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, rect, parent, id))
        return;
    if (parent && parent->GetFont())
        SetFont(parent->GetFont(), TRUE);
    SetWindowText(initial);
    SetFocus();
    SetSel(0, -1);
    SetSel(-1, 0);
}

void CPropertyGridInPlaceEdit::SetColors(COLORREF back, COLORREF text) {
    if (!Widget())
        return;
    QPalette palette = Widget()->palette();
    palette.setColor(QPalette::Base, QColor(GetRValue(back), GetGValue(back), GetBValue(back)));
    palette.setColor(QPalette::Text, QColor(GetRValue(text), GetGValue(text), GetBValue(text)));
    Widget()->setPalette(palette);
}

bool CPropertyGridInPlaceEdit::PreTranslateEvent(QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* ke = static_cast<const QKeyEvent*>(event);
    const bool ctrl = ke->modifiers() & Qt::ControlModifier;
    // Ctrl with an arrow or page key ends the edit, while the same key alone is left to the edit
    // line, for instance to move the caret.
    switch (ke->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        EndEdit();
        return true;
    case Qt::Key_Escape:
        CancelEdit();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (ctrl) {
            EndEdit();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void CPropertyGridInPlaceEdit::CancelEdit() {
    if (m_bEnded)
        return;
    // Set before the message: closing can take the focus away, and OnKillFocus would otherwise
    // have EndEdit report the discarded text. The zero WPARAM stands for a null text pointer.
    m_bEnded = true;
    CWnd* owner = GetOwner();
    // Closing through the owner releases this editor once the key handler has returned.
    if (owner)
        owner->SendMessage(PGM_EDIT_ENDED, 0, 0);
}

void CPropertyGridInPlaceEdit::OnKillFocus(CWnd*) {
    EndEdit();
}

void CPropertyGridInPlaceEdit::EndEdit() {
    if (m_bEnded || !IsWindow())
        return;
    m_bEnded = true;
    // The owner gets a pointer to this local string, so it must copy the text before it returns
    // from the message.
    const std::string text = GetWindowText();
    if (CWnd* owner = GetOwner())
        owner->SendMessage(PGM_EDIT_ENDED, reinterpret_cast<WPARAM>(&text), 0);
}

// ---- month calendar ----

QWidget* CPropertyGridMonthCalCtrl::CreateWidget(QWidget* parent) {
    auto* calendar = static_cast<QCalendarWidget*>(CMonthCalCtrl::CreateWidget(parent));
    calendar->setAutoFillBackground(true);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The calendar closes when the focus leaves it, but not for its own parts (the month menu, the year box).
    // Closing waits for the focus change to finish.
    QObject::connect(qApp, &QApplication::focusChanged, calendar, [this, calendar](QWidget*, QWidget* now) {
        // now is null when no widget of the application has the focus, for instance after a switch
        // to another program; the calendar then stays open. With calendar as the context object,
        // the connection ends when the calendar is destroyed.
        if (now && now != calendar && !calendar->isAncestorOf(now))
            PostMessage(WM_CLOSE);
    });
    return calendar;
}

BOOL CPropertyGridMonthCalCtrl::Create(const CRect& rect, CWnd* grid, const COleDateTime& date) {
    CRect r = rect;
    CWnd* host = grid->GetParent() ? grid->GetParent() : grid;
    if (host != grid) {
        grid->ClientToScreen(&r);
        host->ScreenToClient(&r);
    }
    if (!CWnd::Create("", WS_CHILD | WS_BORDER, r, host, 0))
        return FALSE;
    SetCurSel(date);
    SetOwner(grid);
    // The calendar takes the size it needs, its right edge where the cell's button ends.
    const QSize need = Widget()->sizeHint();
    // Only the right and top edges of rect count: with right at 300 and a needed width of 220, the
    // left edge comes to 80.
    SetWindowPos(nullptr, r.right - need.width(), r.top, need.width(), need.height(), SWP_NOZORDER);
    ShowWindow(SW_SHOW);
    Widget()->raise();
    SetFocus();
    return TRUE;
}

void CPropertyGridMonthCalCtrl::OnSelect() {
    // The message carries no date, so the owner has to read it from the calendar while that still
    // exists.
    if (CWnd* owner = GetOwner())
        owner->SendMessage(PGM_DATE_CHOSEN, 0, 0);
}

bool CPropertyGridMonthCalCtrl::PreTranslateEvent(QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Unlike in the list and the edit line, Escape closes the calendar without a message to
        // the owner.
        DestroyWindow();
        return true;
    }
    return false;
}

// ---- folder chooser ----

std::string CPropertyGridDirectoryPicker::m_strTitle = "Choose a directory";

// The title is static and so shared by all calls. An empty result counts as a cancel, which keeps
// folder from being overwritten with nothing.
bool CPropertyGridDirectoryPicker::PickDirectory(std::string& folder, CWnd* owner) {
    const std::optional<std::string> chosen = BrowseForFolder(m_strTitle, folder, owner);
    if (!chosen || chosen->empty())
        return false;
    folder = *chosen;
    return true;
}

} // namespace Velt::Graphics
