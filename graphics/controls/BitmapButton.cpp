/*
 * Draws and runs a push button that shows an image or an animation with its caption, and
 * optionally toggles, drops down or reacts to the pointer. Painting goes from OnPaint to DrawItem,
 * which lets DistributeSpace lay out picture and text and then draws the layers off screen. Mouse
 * and key handlers keep the pressed and hover flags which that drawing reads; a completed press
 * runs Toggle, OnClicked and the notice to the parent, in that order. The size sums expect margins
 * as negative offsets, so subtracting one widens a cell around its content.
 */
#include "graphics/controls/BitmapButton.h"

#include "graphics/controls/ControlDrawing.h"
#include "platform/gdi/QtConvert.h"
#include "platform/ui/PaintDC.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMovie>
#include <QWidget>
#include <algorithm>

namespace Velt::Graphics {

using namespace Velt::Platform;

// Read once while statics are initialised; it fills the off-screen picture in DrawItem and the
// face of a flat button.
COLORREF COXBitmapButton::m_defaultButtonColor = GetSysColor(COLOR_BTNFACE);

namespace {

// AddTool and DelTool must use the same id, or a changed tip could not be taken out again.
constexpr UINT_PTR kToolId = 1000;
// The hand cursors of the hyper look: enabled and disabled.
constexpr UINT kHyperCursor = 28020;
constexpr UINT kHyperDisabledCursor = 28021;

} // namespace

// ---- the animation in place of the images ----

CAnimateCtrl::~CAnimateCtrl() {
    DestroyWindow();
}

bool CAnimateCtrl::Create(CWnd* parent, const CRect& rect) {
    // A second call keeps the existing label and still reports success; without a parent widget
    // nothing is made.
    if (m_pLabel || !parent || !parent->Widget())
        return m_pLabel != nullptr;
    m_pLabel = new QLabel(parent->Widget());
    m_pLabel->setAttribute(Qt::WA_TranslucentBackground);
    // Clicks and hover pass through the label to the button beneath, which would otherwise lose
    // the pointer over the animation.
    m_pLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pLabel->setGeometry(ToQRect(rect));
    m_pLabel->show();
    return true;
}

bool CAnimateCtrl::Open(const std::string& path) {
    // The old movie goes first, so a file that proves unreadable leaves the control with no movie
    // at all.
    Close();
    auto movie = std::make_unique<QMovie>(QString::fromStdString(path));
    if (!movie->isValid())
        return false;
    m_pMovie = std::move(movie);
    if (m_pLabel) {
        // Jumping to the first frame decodes it, which gives currentImage a size for the label
        // before anything plays. The label must exist by now, as only here is it given the movie.
        m_pMovie->jumpToFrame(0);
        m_pLabel->setMovie(m_pMovie.get());
        m_pLabel->resize(m_pMovie->currentImage().size());
    }
    return true;
}

void CAnimateCtrl::Close() {
    // The label lets go of the movie before the movie is destroyed.
    if (m_pLabel)
        m_pLabel->setMovie(nullptr);
    m_pMovie.reset();
}

bool CAnimateCtrl::Play(bool repeat) {
    if (!m_pMovie)
        return false;
    m_pMovie->stop();
    m_pMovie->jumpToFrame(0);
    // A movie loops as its file says, so a single run is ended by hand at the last frame: with 12
    // frames, when frame 11 arrives. The movie is also the connection's context, so the connection
    // ends with it.
    if (!repeat)
        QObject::connect(m_pMovie.get(), &QMovie::frameChanged, m_pMovie.get(), [movie = m_pMovie.get()](int frame) {
            if (frame == movie->frameCount() - 1)
                movie->stop();
        });
    m_pMovie->start();
    return true;
}

bool CAnimateCtrl::IsPlaying() const {
    return m_pMovie && m_pMovie->state() == QMovie::Running;
}

void CAnimateCtrl::DestroyWindow() {
    Close();
    delete m_pLabel;
    m_pLabel = nullptr;
}

CSize CAnimateCtrl::GetFrameSize() const {
    // The current frame decides the size; the label's own size serves only while no movie is open.
    if (m_pMovie)
        return FromQSize(m_pMovie->currentImage().size());
    return m_pLabel ? FromQSize(m_pLabel->size()) : CSize();
}

void CAnimateCtrl::MoveTo(CPoint topLeft) {
    if (m_pLabel) {
        m_pLabel->move(topLeft.x, topLeft.y);
        m_pLabel->update();
    }
}

// ---- construction ----

COXBitmapButton::COXBitmapButton() : m_nArrowWidth(ArrowGlyphWidth()) {}

COXBitmapButton::~COXBitmapButton() {
    m_clipCtrl.DestroyWindow();
    if (m_toolTip.IsWindow())
        m_toolTip.DestroyWindow();
}

QWidget* COXBitmapButton::CreateWidget(QWidget* parent) {
    // SetTrackLook accepts only a button of the owner-drawn type, so the type bits are set before
    // the widget exists.
    m_dwStyle |= BS_OWNERDRAW;
    auto* widget = new QWidget(parent);
    widget->setAttribute(Qt::WA_Hover);
    return widget;
}

// ---- text ----

std::string COXBitmapButton::GetSubString(const std::string& text, int n, char delimiter) {
    // Fields count from 1 here but from 0 in TextField; an n below 1 yields an empty string.
    return n < 1 ? std::string() : TextField(text, n - 1, delimiter);
}

// Strips the mnemonic marks: a single ampersand vanishes and a doubled one leaves one. "Save &&
// E&xit" becomes "Save & Exit", and an ampersand at the very end is dropped.
std::string COXBitmapButton::RemoveAmpersand(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// The window text carries two fields split by a newline, the caption and then the tip, as in
// "Open\nOpens a file". A newline inside a caption would therefore turn its remainder into the
// tip.
std::string COXBitmapButton::GetText() const {
    return GetSubString(m_WindowText, 1, '\n');
}

std::string COXBitmapButton::GetToolTipText() const {
    return GetSubString(m_WindowText, 2, '\n');
}

void COXBitmapButton::SetText(const std::string& text) {
    // The tip is read out of the old window text before that is replaced, so a new caption keeps
    // it.
    const std::string tip = GetToolTipText();
    SetWindowText(tip.empty() ? text : text + "\n" + tip);
}

void COXBitmapButton::SetToolTipText(const std::string& text) {
    SetWindowText(text.empty() ? GetText() : GetText() + "\n" + text);
}

// Both setters above end here, so that whatever depends on the text follows it: the accessible
// name without its ampersands, the registered tip and the picture.
void COXBitmapButton::SetWindowText(const std::string& text) {
    m_WindowText = text;
    if (Widget())
        Widget()->setAccessibleName(QString::fromStdString(RemoveAmpersand(GetText())));
    if (m_toolTip.IsWindow()) {
        // The tool was registered with the old text, so it is removed and added anew; an empty tip
        // leaves no tool registered.
        m_toolTip.DelTool(this, kToolId);
        const std::string tip = GetToolTipText();
        if (!tip.empty())
            m_toolTip.AddTool(this, tip, nullptr, kToolId);
    }
    if (IsWindow())
        Invalidate();
}

// Switching on twice is harmless and answers TRUE; FALSE comes only when the tooltip window cannot
// be created. Without a tip text the window is made all the same, and SetWindowText adds the tool
// once there is one.
BOOL COXBitmapButton::SetToolTip(BOOL on) {
    if (on) {
        if (m_toolTip.IsWindow())
            return TRUE;
        if (!m_toolTip.Create(this))
            return FALSE;
        const std::string tip = GetToolTipText();
        if (!tip.empty())
            m_toolTip.AddTool(this, tip, nullptr, kToolId);
        m_toolTip.Activate(TRUE);
        return TRUE;
    }
    if (m_toolTip.IsWindow()) {
        m_toolTip.DelTool(this, kToolId);
        m_toolTip.DestroyWindow();
    }
    return TRUE;
}

bool COXBitmapButton::PreTranslateEvent(QEvent* event) {
    if (m_toolTip.IsWindow()) {
        MSG msg;
        if (MessageFromEvent(*this, *event, msg)) {
            m_toolTip.Activate(TRUE);
            m_toolTip.RelayEvent(&msg);
        }
    }
    // The tooltip only listens: false lets the event go on to the button's own handlers.
    return false;
}

void COXBitmapButton::SetTextColor(COLORREF colour) {
    if (colour != m_textColor) {
        m_textColor = colour;
        if (IsWindow())
            Invalidate();
    }
}

void COXBitmapButton::SetTextFont(CFont* font) {
    if (!font)
        return;
    LOGFONT lf;
    // The description is copied before the old font is deleted, so even the pointer returned by
    // GetTextFont may be passed in. The button builds its own font from it and keeps no pointer to
    // the caller's.
    font->GetLogFont(&lf);
    m_textFont.DeleteObject();
    m_textFont.CreateFontIndirect(&lf);
    SetFont(&m_textFont, TRUE);
}

CFont* COXBitmapButton::GetTextFont() {
    // Built from the window's font at the first request and kept from then on. The button owns the
    // font, so callers must not delete it.
    if (!m_textFont.GetSafeHandle()) {
        const LOGFONT lf = WindowLogFont(*this);
        m_textFont.CreateFontIndirect(&lf);
    }
    return &m_textFont;
}

// ---- styles, states, looks ----

void COXBitmapButton::SetStyleEx(DWORD style, BOOL redraw) {
    if (style == m_dwStyleEx)
        return;
    m_dwStyleEx = style;
    if (redraw && IsWindow())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void COXBitmapButton::SetStateEx(DWORD state, BOOL redraw) {
    if (state == m_dwStateEx)
        return;
    m_dwStateEx = state;
    // RDW_UPDATENOW paints before the call returns, so the new state is on the screen before the
    // caller goes on.
    if (redraw && IsWindow())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// The result tells whether the look is possible for this button type, not whether anything
// changed.
BOOL COXBitmapButton::SetTrackLook(BOOL track) {
    if ((GetStyle() & BS_TYPEMASK) != BS_OWNERDRAW)
        return FALSE;
    if ((track != 0) != (m_bTrackLook != 0)) {
        m_bTrackLook = track != 0;
        if (IsWindow())
            Invalidate();
    }
    return TRUE;
}

BOOL COXBitmapButton::SetHyperLook(BOOL hyper) {
    if ((hyper != 0) == (m_bHyperLook != 0))
        return TRUE;
    m_bHyperLook = hyper != 0;
    SetDefaultCursor(hyper ? kHyperCursor : 0);
    SetDisabledCursor(hyper ? kHyperDisabledCursor : 0);
    if (hyper) {
        // A truly disabled window would get no mouse, and with it neither the disabled cursor nor
        // a tip. Leaving the hyper look does not leave this mode; SetPseudoDisableMode(FALSE)
        // does.
        SetPseudoDisableMode(TRUE);
        m_bBackgroundValid = FALSE;
    }
    if (Widget()) {
        // An opaque widget promises Qt to cover its whole area, which lets Qt skip what lies
        // beneath. The hyper look shows the parent, so the promise is withdrawn and the parent is
        // asked to repaint that spot.
        Widget()->setAttribute(Qt::WA_OpaquePaintEvent, !hyper);
        if (CWnd* parent = GetParent(); parent && parent->Widget())
            parent->Widget()->update(Widget()->geometry());
        Invalidate();
    }
    return TRUE;
}

BOOL COXBitmapButton::AdjustBackground() {
    // The parent's picture under the button, as the parent draws itself without the button.
    QWidget* widget = Widget();
    QWidget* parent = widget ? widget->parentWidget() : nullptr;
    if (!parent)
        return FALSE;
    const bool visible = widget->isVisible();
    // Grabbing the parent renders its visible children too, so the button has to be hidden for
    // that moment, or its old picture would end up in its own background.
    widget->setVisible(false);
    m_parentBackground = parent->grab(widget->geometry()).toImage();
    widget->setVisible(visible);
    m_bBackgroundValid = TRUE;
    return TRUE;
}

BOOL COXBitmapButton::RegrabBackground() {
    // The stored picture does not follow the parent by itself, so this is the call to make when
    // what lies under the button has changed. Outside the hyper look nothing is grabbed and the
    // result is FALSE.
    m_bBackgroundValid = FALSE;
    if (m_bHyperLook)
        AdjustBackground();
    Invalidate();
    return m_bBackgroundValid;
}

DWORD COXBitmapButton::GetHorizontalAlignment() const {
    // BS_CENTER is BS_LEFT and BS_RIGHT together (0x100 | 0x200), so it serves as the mask for
    // both; a style with neither bit reads as centred.
    const DWORD bits = GetStyle() & BS_CENTER;
    return bits == 0 ? BS_CENTER : bits;
}

DWORD COXBitmapButton::GetVerticalAlignment() const {
    // BS_VCENTER likewise unites BS_TOP and BS_BOTTOM. The vertical setting also picks the layout:
    // centred puts image and text side by side, top or bottom stacks them.
    const DWORD bits = GetStyle() & BS_VCENTER;
    return bits == 0 ? BS_VCENTER : bits;
}

void COXBitmapButton::SetHorizontalAlignment(DWORD alignment) {
    if (alignment == GetHorizontalAlignment())
        return;
    // Both bits are cleared before the new ones are set; adding BS_RIGHT to a leftover BS_LEFT
    // would read as centred.
    ModifyStyle(BS_CENTER, alignment & BS_CENTER);
    if (IsWindow())
        Invalidate();
}

void COXBitmapButton::SetVerticalAlignment(DWORD alignment) {
    if (alignment == GetVerticalAlignment())
        return;
    ModifyStyle(BS_VCENTER, alignment & BS_VCENTER);
    if (IsWindow())
        Invalidate();
}

BOOL COXBitmapButton::Toggle() {
    if (!IsToggleButton() && !IsDropDownButton())
        return FALSE;
    // An ordinary toggle alternates between clear and checked. With BBSX_THREE_STATE the round is
    // clear, checked, checked plus indeterminate, clear: the indeterminate state keeps the checked
    // bit, which is why both are removed together at the end.
    DWORD state = m_dwStateEx;
    if (!(state & BBST_CHECKED))
        state |= BBST_CHECKED;
    else if (IsToggleButton() && (m_dwStyleEx & BBSX_THREE_STATE))
        state = (state & BBST_INDETERMINATE) ? (state & ~(BBST_CHECKED | BBST_INDETERMINATE))
                                             : (state | BBST_INDETERMINATE);
    else
        state &= ~BBST_CHECKED;
    SetStateEx(state, TRUE);
    return IsChecked();
}

// ---- cursors and enabling ----

BOOL COXBitmapButton::SetDefaultCursor(UINT id) {
    m_nDefaultCursorID = id;
    ApplyCursor();
    return TRUE;
}

BOOL COXBitmapButton::SetDisabledCursor(UINT id) {
    m_nDisabledCursorID = id;
    ApplyCursor();
    return TRUE;
}

void COXBitmapButton::ApplyCursor() {
    QWidget* widget = Widget();
    if (!widget)
        return;
    // The shape depends on the enabled state, so this has to run again after each change of that
    // state as well as of an id. Id 0 drops the button's own cursor and lets the parent's show; an
    // unknown id gives the arrow.
    const UINT id = IsWindowEnabled() ? m_nDefaultCursorID : m_nDisabledCursorID;
    switch (id) {
    case 0:
        widget->unsetCursor();
        break;
    case kHyperCursor:
    case IDC_HAND:
        widget->setCursor(Qt::PointingHandCursor);
        break;
    case kHyperDisabledCursor:
    case IDC_NO:
        widget->setCursor(Qt::ForbiddenCursor);
        break;
    default:
        widget->setCursor(Qt::ArrowCursor);
        break;
    }
}

// In this mode the real window stays enabled and m_bPseudoEnabled carries the state that callers
// see. Entering takes that state over from the window, and leaving hands it back.
BOOL COXBitmapButton::SetPseudoDisableMode(BOOL on) {
    if (on && !m_bPseudoDisableMode) {
        m_bPseudoEnabled = CWnd::IsWindowEnabled();
        m_bPseudoDisableMode = TRUE;
        m_bDisabledOnEntry = (GetStyle() & WS_DISABLED) != 0;
        // The base class is named to reach the real window. The unqualified call after it already
        // runs in the new mode, so it leaves the window alone and just refreshes the cursor.
        CWnd::EnableWindow(TRUE);
        EnableWindow(m_bPseudoEnabled);
    } else if (!on && m_bPseudoDisableMode) {
        m_bPseudoDisableMode = FALSE;
        CWnd::EnableWindow(m_bPseudoEnabled);
    }
    return TRUE;
}

BOOL COXBitmapButton::EnableWindow(BOOL enable) {
    if (!m_bPseudoDisableMode) {
        const BOOL result = CWnd::EnableWindow(enable);
        ApplyCursor();
        return result;
    }
    // The window itself stays enabled, so that it keeps receiving the mouse (cursor, tooltip).
    const BOOL previous = m_bPseudoEnabled;
    m_bPseudoEnabled = enable != 0;
    if (previous != m_bPseudoEnabled && IsWindow())
        Invalidate();
    ApplyCursor();
    return previous;
}

BOOL COXBitmapButton::IsWindowEnabled() const {
    // A pseudo-disabled button still receives the mouse and keys, so the press, release and key
    // handlers must ask this and not the base class.
    return m_bPseudoDisableMode ? m_bPseudoEnabled : CWnd::IsWindowEnabled();
}

// ---- sizes ----

CSize COXBitmapButton::GetImageSize() const {
    // An animation takes precedence over the image list. It gets a border of one pixel all round,
    // so a frame of 32 by 32 counts as 34 by 34; DrawItem places it one pixel in to match.
    if (m_clipCtrl.IsWindow()) {
        const CSize frame = m_clipCtrl.GetFrameSize();
        return CSize(frame.cx + 2, frame.cy + 2);
    }
    if (m_imageList.GetImageCount() > 0)
        return m_imageList.GetImageSize();
    return CSize(0, 0);
}

CSize COXBitmapButton::GetButtonSize() const {
    const CRect rc = GetClientRect();
    return CSize(rc.Width(), rc.Height());
}

CSize COXBitmapButton::GetReservedSpace() {
    // The offset adds a margin beyond the arrow: a 9-pixel arrow with an x offset of -3 reserves
    // 12.
    if (HasDropDownArrow())
        return CSize(m_nArrowWidth - m_ptArrowOffset.x, 0);
    return CSize(0, 0);
}

// The compact size is what the caption needs by itself, for fitting the button to it. Otherwise
// the result is the room the caption gets inside the present client area, next to the image and
// the arrow.
CSize COXBitmapButton::GetTextSize(BOOL compact) {
    const std::string caption = GetText();
    if (caption.empty())
        return CSize(0, 0);
    // One pixel is enough, as this picture is only measured with and never shown.
    CImageDC dc(1, 1);
    dc.SelectObject(GetTextFont());
    CRect single(0, 0, 0, 0);
    dc.DrawText(caption, &single, DT_CALCRECT | DT_SINGLELINE);
    const bool multiline = (GetStyle() & BS_MULTILINE) != 0;
    const CSize img = GetImageSize();
    const bool hasImage = img.cx != 0 && img.cy != 0;
    const CPoint io = m_ptImageOffset, to = m_ptTextOffset;
    if (!compact) {
        const CSize reserved = GetReservedSpace();
        CRect avail = GetClientRect();
        avail.right -= reserved.cx;
        avail.bottom -= reserved.cy;
        avail.InflateRect(to.x, to.y);
        const DWORD vertical = GetVerticalAlignment();
        if (hasImage) {
            // Inflating took off two text margins, but between image and text only one is wanted,
            // so one is given back. For a height of 60, offsets of -2 (text) and -3 (image) and an
            // image 20 high: 56 - 6 + 2 - 20 leaves 32.
            if (vertical == BS_TOP || vertical == BS_BOTTOM)
                avail.bottom += 2 * io.y - to.y - img.cy;
            else
                avail.right += 2 * io.x - to.x - img.cx;
            if (avail.right < avail.left || avail.bottom < avail.top)
                avail.SetRectEmpty();
        }
        CSize extent(single.Width(), single.Height());
        if (multiline) {
            CRect wrapped(0, 0, avail.Width(), 0);
            dc.DrawText(caption, &wrapped, DT_CALCRECT | DT_WORDBREAK);
            extent = CSize(wrapped.Width(), wrapped.Height());
        }
        if (!hasImage)
            return extent;
        // Next to an image the text claims all the room left along the line they share, so the two
        // cells together fill the button.
        if (vertical == BS_TOP || vertical == BS_BOTTOM)
            return CSize(std::min(extent.cx, avail.Width()), avail.Height());
        return CSize(avail.Width(), std::min(extent.cy, avail.Height()));
    }
    if (!multiline)
        return CSize(single.Width(), single.Height());
    // A compact wrap: narrow a wide text and widen a tall one until its sides are in proportion. The number of
    // steps is bounded, as the steps of a third and a quarter can alternate without meeting.
    CRect rc(0, 0, single.Width(), 0);
    dc.DrawText(caption, &rc, DT_CALCRECT | DT_WORDBREAK);
    CRect previous;
    for (int step = 0; step < 32 && rc != previous; ++step) {
        // Say a line measures 200 by 16: 12.5 is too wide, so 134 is tried. Wrapped to two lines,
        // 32 high, it gives 4.2, so 90 is tried; three lines, 48 high, give 1.9, which stays. The
        // later test against 2.0 only picks the direction, since a tall text has a ratio of 1 or
        // less.
        const float a = rc.Height() ? static_cast<float>(rc.Width()) / static_cast<float>(rc.Height()) : 0.0f;
        const float b = rc.Width() ? static_cast<float>(rc.Height()) / static_cast<float>(rc.Width()) : 0.0f;
        if (!(a >= 2.6f || b >= 1.0f))
            break;
        previous = rc;
        const int width = rc.Width() + (a >= 2.0f ? -rc.Width() / 3 : rc.Width() / 4);
        rc = CRect(0, 0, std::max(width, 1), 0);
        dc.DrawText(caption, &rc, DT_CALCRECT | DT_WORDBREAK);
    }
    return CSize(rc.Width(), rc.Height());
}

CSize COXBitmapButton::GetFitButtonSize() {
    CSize img = GetImageSize();
    CSize txt = GetTextSize(TRUE);
    const CPoint io = m_ptImageOffset, to = m_ptTextOffset;
    CSize size;
    // Side by side the widths add up and the larger height counts. An image of 16 by 16 with
    // offsets of -3 takes 22 by 22, and a text of 40 by 13 with offsets of -2 takes 42 by 17,
    // having a side margin only away from the image: 64 by 22 in all.
    if (GetVerticalAlignment() == BS_VCENTER) {
        if (img.cx > 0 && txt.cx > 0) {
            if (img.cy != 0)
                img = CSize(img.cx - 2 * io.x, img.cy - 2 * io.y);
            if (txt.cy != 0)
                txt = CSize(txt.cx - to.x, txt.cy - 2 * to.y);
        } else if (img.cx == 0) {
            if (txt.cx != 0 && txt.cy != 0)
                txt = CSize(txt.cx - 2 * to.x, txt.cy - 2 * to.y);
        } else if (img.cy != 0) {
            img = CSize(img.cx - 2 * io.x, img.cy - 2 * io.y);
        }
        size = CSize(img.cx + txt.cx, std::max(img.cy, txt.cy));
    } else {
        const bool hasImage = img.cx != 0 && img.cy != 0;
        if (txt.cx != 0 && txt.cy != 0)
            txt = CSize(txt.cx - 2 * to.x, txt.cy - to.y - (hasImage ? 0 : to.y));
        if (hasImage)
            img = CSize(img.cx - 2 * io.x, img.cy - 2 * io.y);
        size = CSize(std::max(img.cx, txt.cx), img.cy + txt.cy);
    }
    // With neither image nor text the two margins remain, so the button does not shrink to
    // nothing.
    if (size.cy == 0)
        size.cy = -2 * to.y;
    if (size.cx == 0)
        size.cx = -2 * to.x;
    return size + GetReservedSpace();
}

void COXBitmapButton::SizeToContent() {
    if (!IsWindow())
        return;
    const CSize fit = GetFitButtonSize();
    // The move is made without redrawing, so the parent is repainted afterwards; a button that
    // shrank would otherwise leave its old edge behind.
    SetWindowPos(nullptr, 0, 0, fit.cx, fit.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    if (CWnd* parent = GetParent(); parent && parent->Widget())
        parent->Widget()->update();
}

// ---- layout ----

void COXBitmapButton::DistributeSpace(UINT state, CRect client, CRect& button, CRect& image, CRect& text) {
    // Image and text each get a cell, which is the content plus its margins. The cells are cut to
    // the room, then placed; the rectangles handed back cover the content alone.
    const int W = client.Width(), H = client.Height();
    const int iox = m_ptImageOffset.x, ioy = m_ptImageOffset.y, tox = m_ptTextOffset.x, toy = m_ptTextOffset.y;
    CSize img = GetImageSize();
    CSize txt = GetTextSize(FALSE);
    const DWORD horizontal = GetHorizontalAlignment(), vertical = GetVerticalAlignment();
    button = client;
    int ix = 0, iy = 0, tx = 0, ty = 0;
    // A cell larger than the room left shrinks to it; its content keeps what the margins leave of it.
    const auto limit = [](int& cell, int room, LONG& content, int margins) {
        // With a room of 20, a cell of 30 holding 26 between margins that sum to -4 becomes 20 and
        // its content 16.
        if (room < cell) {
            cell = room;
            content = std::max(0, room + margins);
        }
    };
    if (vertical == BS_VCENTER && img.cx > 0 && txt.cx > 0) {
        int iw = img.cx, ih = img.cy, tw = txt.cx, th = txt.cy;
        if (img.cy != 0) {
            iw = img.cx - 2 * iox;
            ih = img.cy - 2 * ioy;
        }
        if (txt.cy != 0) {
            tw = txt.cx - tox;
            th = txt.cy - 2 * toy;
        }
        // The text is served first and the image gets only the width it leaves, so in a narrow
        // button the image gives way.
        limit(tw, W, txt.cx, tox);
        limit(th, H, txt.cy, 2 * toy);
        const int R = W - tw;
        limit(iw, R, img.cx, 2 * iox);
        limit(ih, H, img.cy, 2 * ioy);
        // An image squeezed out completely leaves the text with a margin on both sides.
        if (img.cx == 0)
            txt.cx = std::max(0, tw + 2 * tox);
        // Only right alignment puts the text before the image; left and centred both begin with
        // the image.
        ix = -iox;
        tx = -tox;
        if (horizontal == BS_RIGHT && tw != 0)
            ix = tw - iox;
        else if (iw != 0)
            tx = iw;
        // The cell is centred and the content starts one margin inside it. In a height of 30, an
        // image of 16 with offset -3 has a cell of 22: 4 + 3 puts it at 7, with 7 left below.
        iy = (H - ih) / 2 - ioy;
        ty = (H - th) / 2 - toy;
    } else {
        // Here the two are stacked, or there is just one of them. Text under or over an image has
        // one vertical margin of its own, text alone has two.
        int tw = txt.cx, th = txt.cy, iw = 0, ih = 0;
        if (txt.cx != 0 && txt.cy != 0) {
            tw = txt.cx - 2 * tox;
            th = txt.cy - toy;
        }
        if (img.cx != 0 && img.cy != 0) {
            iw = img.cx - 2 * iox;
            ih = img.cy - 2 * ioy;
            limit(th, H, txt.cy, toy);
        } else {
            if (txt.cx != 0 && txt.cy != 0)
                th -= toy;
            limit(th, H, txt.cy, 2 * toy);
        }
        limit(tw, W, txt.cx, 2 * tox);
        const int R = H - th;
        limit(iw, W, img.cx, 2 * iox);
        limit(ih, R, img.cy, 2 * ioy);
        if (horizontal == BS_LEFT) {
            ix = -iox;
            tx = -tox;
        } else if (horizontal == BS_RIGHT) {
            ix = W - iox - iw;
            tx = W - tox - tw;
        } else {
            ix = (W - iw) / 2 - iox;
            tx = (W - tw) / 2 - tox;
        }
        if (vertical == BS_TOP) {
            iy = -ioy;
            ty = ih > 0 ? ih : -toy;
        } else if (vertical == BS_BOTTOM) {
            // At the bottom the image takes the lower edge and the text the top; text without an
            // image goes to the lower edge itself.
            iy = H + ioy - img.cy;
            ty = ih != 0 ? -toy : H + toy - txt.cy;
        } else {
            const int c = (H - ih - th) / 2;
            iy = c - ioy;
            ty = ih > 0 ? c + ih : c - toy;
        }
    }
    image = (img.cx != 0 && img.cy != 0) ? CRect(ix, iy, ix + img.cx, iy + img.cy) : CRect();
    text = (txt.cx != 0 && txt.cy != 0) ? CRect(tx, ty, tx + txt.cx, ty + txt.cy) : CRect();
    image.OffsetRect(client.left, client.top);
    text.OffsetRect(client.left, client.top);
    // Only the content moves, not the frame, and by one offset at most: being pressed outranks
    // being checked, which outranks hovering.
    CPoint shift(0, 0);
    if (state & ODS_SELECTED)
        shift = m_ptPressedDownOffset;
    else if (IsChecked())
        shift = m_ptCheckedOffset;
    else if (m_bHyperLook && m_bMouseOver && !(state & ODS_DISABLED))
        shift = m_ptHyperOffset;
    if (!image.IsRectEmpty())
        image.OffsetRect(shift);
    if (!text.IsRectEmpty())
        text.OffsetRect(shift);
}

CRect COXBitmapButton::ArrowRect(const CRect& item, const CRect& layout) const {
    // The arrow stands directly right of the layout area, in the reserved strip. In a width of 100
    // with 12 reserved, a 9-pixel arrow covers 88 to 97 and the last 3 are margin.
    return CRect(layout.right, item.top - m_ptArrowOffset.y, layout.right + m_nArrowWidth,
                 layout.bottom + m_ptArrowOffset.y);
}

// ---- drawing ----

UINT COXBitmapButton::CurrentItemState() const {
    UINT state = 0;
    if (m_bPushed)
        state |= ODS_SELECTED;
    if (Widget() && Widget()->hasFocus())
        state |= ODS_FOCUS;
    if (!IsWindowEnabled())
        state |= ODS_DISABLED;
    return state;
}

void COXBitmapButton::OnPaint() {
    CPaintDC dc(this);
    DRAWITEMSTRUCT item;
    item.pDC = &dc;
    item.itemState = CurrentItemState();
    item.rcItem = GetClientRect();
    DrawItem(&item);
}

BOOL COXBitmapButton::OnEraseBkgnd(CDC* dc) {
    if (m_bHyperLook) {
        // Nothing is erased in the hyper look, as DrawButton lays down the stored picture of the
        // parent; it only has to be there by then.
        if (!m_bBackgroundValid)
            AdjustBackground();
        return TRUE;
    }
    return CButton::OnEraseBkgnd(dc);
}

void COXBitmapButton::DrawItem(DRAWITEMSTRUCT* item) {
    CRect rc = item->rcItem;
    const CPoint origin = rc.TopLeft();
    // The layers are drawn in a picture of their own that starts at 0,0 and reach the target in
    // one copy at the end, so no half-drawn button shows.
    rc.OffsetRect(-origin.x, -origin.y);
    if (rc.IsRectEmpty() || !item->pDC)
        return;
    CImageDC mem(rc.Width(), rc.Height(), m_defaultButtonColor);
    mem.SelectObject(GetTextFont());
    UINT state = item->itemState;
    // The caller's disabled bit is replaced by the button's own answer, which also knows the
    // pseudo-disabled state.
    if (IsWindowEnabled())
        state &= ~ODS_DISABLED;
    else
        state |= ODS_DISABLED;
    const CSize reserved = GetReservedSpace();
    const CRect layout(rc.left, rc.top, rc.right - reserved.cx, rc.bottom - reserved.cy);
    CRect button, image, text;
    DistributeSpace(state, layout, button, image, text);
    DrawButton(&mem, state, rc);
    DrawImage(&mem, state, &m_imageList, image);
    DrawText(&mem, state, GetText(), text);
    if (HasDropDownArrow())
        DrawDropDownArrow(&mem, state, ArrowRect(rc, layout));
    DrawDecoration(&mem, state, rc);
    if (state & ODS_FOCUS)
        DrawFocusRectangle(&mem, state, rc, image);
    // The animation is a separate label that paints itself, so it is moved to the image's place
    // instead of being drawn here.
    if (m_clipCtrl.IsWindow())
        m_clipCtrl.MoveTo(image.TopLeft() + CPoint(1, 1));
    item->pDC->BitBlt(origin.x, origin.y, rc.Width(), rc.Height(), &mem, 0, 0, SRCCOPY);
}

void COXBitmapButton::DrawButton(CDC* dc, UINT state, CRect button) {
    if (m_bHyperLook) {
        if (m_bBackgroundValid && dc->Painter())
            dc->Painter()->drawImage(QPoint(button.left, button.top), m_parentBackground);
        return;
    }
    UINT frame = 0;
    bool flat = false;
    // The order decides where states overlap: indeterminate and checked come before pressed, and a
    // checked drop-down button looks pushed in for as long as its menu is handled.
    if (IsIndeterminate())
        frame = DFCS_BUTTONPUSH | DFCS_PUSHED;
    else if (IsChecked() && ((m_bTrackLook && m_bMouseOver) || IsDropDownButton()))
        frame = DFCS_BUTTONPUSH | DFCS_PUSHED;
    else if (IsChecked())
        frame = DFCS_BUTTONPUSH | DFCS_CHECKED;
    else if (state & ODS_SELECTED)
        frame = DFCS_BUTTONPUSH | DFCS_PUSHED;
    else if (m_bTrackLook && (!m_bMouseOver || (state & ODS_DISABLED)))
        flat = true;
    else if (!m_bTrackLook && (state & ODS_DISABLED))
        frame = DFCS_BUTTONPUSH | DFCS_INACTIVE;
    else if (state & ODS_FOCUS) {
        frame = DFCS_BUTTONPUSH;
        // The frame gives up one pixel all round for the black focus outline, which
        // DrawFocusRectangle draws only without the track look.
        if (!m_bTrackLook)
            button.DeflateRect(1, 1);
    } else
        frame = DFCS_BUTTONPUSH;
    if (flat) {
        dc->FillSolidRect(&button, m_defaultButtonColor);
        return;
    }
    dc->DrawFrameControl(&button, DFC_BUTTON, frame);
}

void COXBitmapButton::DrawImage(CDC* dc, UINT state, CImageList* images, CRect image) {
    if (!images || images->GetImageCount() == 0 || image.IsRectEmpty())
        return;
    // In the hyper look a disabled or unhovered button keeps its normal image; only the
    // indeterminate state changes it.
    int slot = m_nNormalImageIndex;
    if (!m_bHyperLook && (state & ODS_DISABLED))
        slot = m_nDisabledImageIndex;
    else if (m_bTrackLook && !m_bHyperLook && !m_bMouseOver && !(state & ODS_SELECTED))
        slot = m_nInactiveImageIndex;
    else if (IsIndeterminate())
        slot = m_nInactiveImageIndex;
    // A list with fewer images than the chosen index falls back to the normal one.
    if (slot >= images->GetImageCount())
        slot = m_nNormalImageIndex;
    images->Draw(dc, slot, image.TopLeft(), ILD_TRANSPARENT);
}

void COXBitmapButton::DrawText(CDC* dc, UINT state, const std::string& caption, CRect text) {
    if (caption.empty() || text.IsRectEmpty())
        return;
    const DWORD horizontal = GetHorizontalAlignment();
    UINT format = horizontal == BS_LEFT ? DT_LEFT : horizontal == BS_RIGHT ? DT_RIGHT : DT_CENTER;
    format |= (GetStyle() & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    // DT_VCENTER works on single lines only; wrapped text stands right because DistributeSpace has
    // already placed its rectangle.
    format |= DT_VCENTER;
    if (!m_bHyperLook && (state & ODS_DISABLED)) {
        DrawEmbossed(*dc, text.TopLeft(), CSize(text.Width(), text.Height()), [&](CDC& picture) {
            // The callback draws into a picture of the text's size, hence the rectangle at 0,0 and
            // not the position in the button.
            CRect inner(0, 0, text.Width(), text.Height());
            picture.DrawText(caption, &inner, format);
        });
        return;
    }
    COLORREF colour = m_textColor;
    if (IsIndeterminate())
        colour = GetSysColor(COLOR_BTNSHADOW);
    else if (!m_bHyperLook && m_bTrackLook && !m_bMouseOver)
        colour = RGB(0, 0, 0);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(colour);
    dc->DrawText(caption, &text, format);
    // DrawDropDownArrow later takes its colour from this context, so without restoring it the
    // arrow would turn the caption's colour.
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
}

void COXBitmapButton::DrawFocusRectangle(CDC* dc, UINT state, CRect button, CRect image) {
    if (m_bHyperLook) {
        CRect around = image.IsRectEmpty() ? button : image;
        // This centres an ellipse of fixed size on the image, or on the button without one. For an
        // image 16 wide and a focus size of 20 the deflation is -2, which widens it to 20.
        around.DeflateRect((around.Width() - m_szHyperFocusSize.cx) / 2, (around.Height() - m_szHyperFocusSize.cy) / 2);
        const int saved = dc->SaveDC();
        dc->SelectStockObject(BLACK_PEN);
        dc->SelectStockObject(NULL_BRUSH);
        dc->Ellipse(&around);
        dc->RestoreDC(saved);
        return;
    }
    CRect inner = button;
    inner.InflateRect(m_ptInnerFocusOffset.x, m_ptInnerFocusOffset.y);
    dc->DrawFocusRect(&inner);
    // These looks show just the inner rectangle; the outline below fits the pixel that DrawButton
    // left free.
    if (m_bTrackLook || IsChecked() || IsIndeterminate())
        return;
    CRect outer = button;
    outer.InflateRect(m_ptOuterFocusOffset.x, m_ptOuterFocusOffset.y);
    CBrush black(RGB(0, 0, 0));
    dc->FrameRect(&outer, &black);
    if (state & ODS_SELECTED) {
        outer.DeflateRect(1, 1);
        CBrush shadow(GetSysColor(COLOR_BTNSHADOW));
        dc->FrameRect(&outer, &shadow);
    }
}

int COXBitmapButton::GetDropDownArrowWidth() {
    return ArrowGlyphWidth();
}

void COXBitmapButton::DrawDropDownArrow(CDC* dc, UINT state, CRect arrow) {
    if (!HasDropDownArrow())
        return;
    if (m_bDrawDropdownSeparator && (!m_bTrackLook || m_bMouseOver)) {
        // Two pixels wide, shadow on the left and highlight on the right, which reads as an
        // engraved line.
        const CRect line(arrow.left - 3, arrow.top, arrow.left - 1, arrow.bottom);
        dc->Draw3dRect(&line, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    }
    arrow.left -= 1;
    if (state & ODS_SELECTED)
        arrow.OffsetRect(m_ptPressedDownOffset);
    else if (IsChecked())
        arrow.OffsetRect(m_ptCheckedOffset);
    const COLORREF colour = (state & ODS_DISABLED) ? GetSysColor(COLOR_BTNSHADOW) : dc->GetTextColor();
    DrawArrowGlyph(*dc, arrow, (m_dwStyleEx & BBSX_ARROW_RIGHT) != 0, colour);
}

// ---- mouse, keys and clicks ----

void COXBitmapButton::CheckTrackLook(CPoint screen) {
    // The hover state matters here only to the track look and to an animation, so other buttons
    // skip the work.
    if (!m_bTrackLook && !m_clipCtrl.IsWindow())
        return;
    CRect window;
    GetWindowRect(&window);
    if (window.PtInRect(screen) && IsWindowEnabled()) {
        if (m_bTrackLook && !m_bMouseOver && !(Widget()->hasFocus() && IsIndeterminate()))
            Invalidate();
        m_bMouseOver = TRUE;
        // Mouse moves keep arriving while the pointer is inside; the flag starts the animation
        // once per entry instead of throwing it back to its first frame at each move.
        if (m_clipCtrl.IsWindow() && !m_bClipPlaying) {
            m_clipCtrl.Play(true);
            m_bClipPlaying = TRUE;
        }
    } else {
        if (m_bTrackLook && m_bMouseOver && !IsIndeterminate())
            Invalidate();
        m_bMouseOver = FALSE;
        m_bClipPlaying = FALSE;
    }
}

void COXBitmapButton::PostCheckTrackLook() {
    if (m_bMouseOver) {
        // Hover is dropped at once and worked out again by the posted message, after the current
        // event is done. If the pointer's last known place is still inside, CheckTrackLook sets it
        // again.
        m_bMouseOver = FALSE;
        if (m_bTrackLook && !IsIndeterminate())
            Invalidate();
        PostMessage(WM_CHECKTRACKLOOK);
    }
}

LRESULT COXBitmapButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CHECKTRACKLOOK) {
        CheckTrackLook(m_LastMouseScreen);
        return 1;
    }
    return CButton::WindowProc(message, wParam, lParam);
}

void COXBitmapButton::OnMouseMove(UINT, CPoint point) {
    CPoint screen = point;
    ClientToScreen(&screen);
    m_LastMouseScreen = screen;
    // Dragging out of a held button lifts it and dragging back presses it again, so the release
    // can tell a click from an abandoned press.
    if (m_bLeftButtonDown) {
        const bool inside = GetClientRect().PtInRect(point) != 0;
        if (inside != m_bPushed) {
            m_bPushed = inside;
            Invalidate();
        }
    }
    if (IsWindowEnabled())
        CheckTrackLook(screen);
}

void COXBitmapButton::OnMouseLeave() {
    // A point far outside the window makes CheckTrackLook take its leaving branch.
    m_LastMouseScreen = CPoint(-100000, -100000);
    CheckTrackLook(m_LastMouseScreen);
}

void COXBitmapButton::OnLButtonDown(UINT, CPoint) {
    if (!IsWindowEnabled())
        return;
    m_bLeftButtonDown = TRUE;
    m_bPushed = true;
    SetFocus();
    Invalidate();
    PostCheckTrackLook();
}

void COXBitmapButton::OnLButtonUp(UINT, CPoint point) {
    if (!IsWindowEnabled())
        return;
    const bool inside = GetClientRect().PtInRect(point) != 0;
    const bool clicked = inside && m_bPushed && m_bLeftButtonDown;
    // The state changes before the parent hears of the click, so a handler that reads the button
    // finds the new value. The pressed flag is cleared before that too, so the button does not
    // stay down while a handler runs.
    if (clicked)
        Toggle();
    m_bPushed = false;
    m_bLeftButtonDown = FALSE;
    Invalidate();
    if (clicked && !OnClicked())
        NotifyParent(BN_CLICKED);
    PostCheckTrackLook();
}

void COXBitmapButton::OnLButtonDblClk(UINT flags, CPoint point) {
    // A double click acts as a second press.
    OnLButtonDown(flags, point);
}

void COXBitmapButton::OnMButtonUp(UINT, CPoint) {
    if (IsWindowEnabled())
        PostCheckTrackLook();
}

void COXBitmapButton::OnKeyDown(UINT nChar, UINT, UINT) {
    if (!IsWindowEnabled())
        return;
    if (nChar == VK_RETURN)
        Toggle();
    // A held key repeats its down message; the flag lets only the first one press the button.
    if (nChar == VK_SPACE && !m_bSpaceDown) {
        m_bSpaceDown = true;
        m_bPushed = true;
        Invalidate();
    }
}

void COXBitmapButton::OnKeyUp(UINT nChar, UINT, UINT) {
    if (!IsWindowEnabled())
        return;
    // The click comes with the release of the space bar, and only if its press was seen here and
    // the focus has not been lost since.
    if (nChar == VK_SPACE && m_bSpaceDown) {
        Toggle();
        m_bSpaceDown = false;
        const bool clicked = m_bPushed;
        m_bPushed = false;
        Invalidate();
        if (clicked && !OnClicked())
            NotifyParent(BN_CLICKED);
    }
    PostCheckTrackLook();
}

void COXBitmapButton::OnKillFocus(CWnd*) {
    m_bSpaceDown = false;
    // Losing the focus cancels a press made by key, whereas a press by mouse lasts until the mouse
    // button is released.
    if (m_bPushed && !m_bLeftButtonDown) {
        m_bPushed = false;
    }
    if (IsWindow())
        Invalidate();
}

void COXBitmapButton::OnSetFocus(CWnd*) {
    Invalidate();
}

void COXBitmapButton::OnSize(UINT, int, int) {
    // The stored picture was taken at the old size, so it is grabbed again.
    if (m_bHyperLook)
        RegrabBackground();
}

void COXBitmapButton::Click() {
    if (!IsWindow() || !IsWindowEnabled() || !IsWindowVisible())
        return;
    // Press and release at the centre take the same path as a real click, including focus,
    // toggling and the notice to the parent.
    const CRect rc = GetClientRect();
    const CPoint centre = rc.CenterPoint();
    OnLButtonDown(MK_LBUTTON, centre);
    OnLButtonUp(0, centre);
}

bool COXBitmapButton::NotifyParentHandled(UINT code) {
    CWnd* parent = GetParent();
    if (!parent)
        return false;
    // The low word carries the control's id and the high word the code; a result other than 0
    // means that the parent dealt with it.
    return parent->SendMessage(WM_COMMAND, MAKELONG(static_cast<WORD>(GetDlgCtrlID()), static_cast<WORD>(code)),
                               reinterpret_cast<LPARAM>(this)) != 0;
}

BOOL COXBitmapButton::OnClicked() {
    // OnDropDown and OnToggle step in only where the parent did not handle the notice.
    if (IsDropDownButton()) {
        if (!NotifyParentHandled(BBN_DROPDOWN))
            OnDropDown();
        // The release has already checked the button through Toggle, which keeps it looking
        // pressed while the drop-down is handled; this second call clears it again.
        Toggle();
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    if (IsToggleButton() && !NotifyParentHandled(BBN_TOGGLE))
        OnToggle();
    // FALSE makes the caller send the ordinary BN_CLICKED as well.
    return FALSE;
}

// ---- data exchange ----

void DDX_Toggle(CDataExchange* dx, int id, int& value) {
    auto* button = dynamic_cast<COXBitmapButton*>(dx->m_pDlgWnd->GetDlgItem(id));
    // A missing control, or one of another class, leaves the caller's value untouched.
    if (!button)
        return;
    // Saving gives 0 for clear, 1 for checked, 2 for indeterminate and -1 for a button that does
    // not toggle. Indeterminate is asked first because that state carries the checked bit too.
    if (dx->m_bSaveAndValidate) {
        if (!button->IsToggleButton())
            value = -1;
        else if (button->IsIndeterminate())
            value = 2;
        else
            value = button->IsChecked() ? 1 : 0;
        return;
    }
    if (!button->IsToggleButton())
        return;
    // Just these two bits are replaced and other state bits survive. A value other than 1 or 2
    // clears the button and is itself set to 0.
    DWORD state = button->GetStateEx() & ~(BBST_CHECKED | BBST_INDETERMINATE);
    if (value == 1)
        state |= BBST_CHECKED;
    else if (value == 2)
        state |= BBST_CHECKED | BBST_INDETERMINATE;
    else
        value = 0;
    button->SetStateEx(state, TRUE);
}

} // namespace Velt::Graphics
