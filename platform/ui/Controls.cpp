/*
 * Builds Qt widgets for Windows-style controls and translates between the two. A control's
 * CreateWidget picks the widget from the style bits and usually connects its signals, so that what
 * the user does reaches the parent as notification codes or scroll calls. Later calls fetch the
 * widget again through Widget() and cast it, with a neutral or error result when it is missing.
 * Many setters block signals, so that a change made by code is not reported as the user's. State
 * that Qt does not hold in the needed form, such as scroll data, spin position and tooltip texts,
 * stays in the control object.
 */
#include "platform/ui/Controls.h"

#include "platform/gdi/QtConvert.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTextBlock>
#include <QTextEdit>
#include <algorithm>

namespace Velt::Platform {
namespace {

// Statics and line edits keep their alignment in the same two low style bits, so one function
// serves both. The value 3 is no alignment and falls to the left.
Qt::Alignment HorizontalAlignment(DWORD style) {
    switch (style & 0x3) {
    case 1:
        return Qt::AlignHCenter;
    case 2:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

// A static text that breaks between words once its frame holds two lines of its font, as a dialog's static texts
// do; in a one-line frame breaking would only hide the end of the text below the frame.
class CStaticLabel : public QLabel {
public:
    CStaticLabel(bool wraps, QWidget* parent) : QLabel(parent), m_bWraps(wraps) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        FitWrap();
        QLabel::resizeEvent(event);
    }
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange)
            FitWrap();
        QLabel::changeEvent(event);
    }

private:
    // The result depends on height and font, so both events come here. With a font 16 pixels high,
    // a label of 31 pixels stays on one line and one of 32 wraps. An unchanged value is not set
    // again, which spares the label a needless new layout.
    void FitWrap() {
        const bool wrap = m_bWraps && height() >= 2 * fontMetrics().height();
        if (wrap != wordWrap())
            setWordWrap(wrap);
    }
    bool m_bWraps;
};

// A group box drawn as dialogs draw it: the frame's top line through the middle of the title, the title on it. (Qt
// puts the title above the frame, which then runs through the controls a template placed inside the box.)
class CGroupBoxFrame : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // An etched line: dark, with a light one below and to the right of it. (The style's own group-box frame
        // leaves room above it for a title of its own.)
        const QRect frame = rect().adjusted(0, fontMetrics().height() / 2, -2, -2);
        // The light line goes first, so the dark one lies on top where they cross. drawRect paints
        // one pixel beyond the rectangle's width, hence the -2 above: in a box 100 pixels wide the
        // dark right edge falls on column 98 and the light one on column 99, the last.
        painter.setPen(palette().color(QPalette::Light));
        painter.drawRect(frame.translated(1, 1));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(frame);
        if (title().isEmpty())
            return;
        const QRect text = GroupBoxTitleRect(*this, title());
        // The frame line stops on either side of the title.
        painter.fillRect(text.adjusted(-2, 0, 2, 0), palette().brush(backgroundRole()));
        style()->drawItemText(&painter, text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, palette(),
                              isEnabled(), title(), QPalette::WindowText);
    }
};

// A push button that Return presses while it has the focus, as Space does, rather than the dialog's default button.
class CPushWidget : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

// A radio button grouped by WS_GROUP rather than by Qt's parent-wide exclusivity.
class CRadioWidget : public QRadioButton {
public:
    CRadioWidget(bool automatic, QWidget* parent) : QRadioButton(parent), m_bAutomatic(automatic) {
        // Qt would otherwise uncheck the other radio buttons of the same parent, even those of
        // another WS_GROUP group.
        setAutoExclusive(false);
    }

protected:
    void nextCheckState() override {
        // A button that a dialog put into a QButtonGroup of its own lets that group switch it (the group also calls
        // this to clear the button it unchecks); once checked, it clears the rest of its WS_GROUP group as well.
        if (group()) {
            QRadioButton::nextCheckState();
            if (!m_bAutomatic || !isChecked())
                return;
        } else {
            // A click checks an automatic radio button (never unchecks it) and clears the rest of its group; a
            // plain radio button leaves its state to the parent, which answers BN_CLICKED.
            if (!m_bAutomatic)
                return;
            setChecked(true);
        }
        // Qt emits clicked after this function, so a parent that handles BN_CLICKED finds the
        // group already settled. SetCheck blocks the signals of the buttons it clears, so they
        // report nothing.
        if (auto* self = dynamic_cast<CButton*>(CWnd::FromWidget(this)))
            for (CButton* other : RadioGroupOf(*self))
                if (other != self)
                    other->SetCheck(BST_UNCHECKED);
    }

    void keyPressEvent(QKeyEvent* event) override {
        // The arrow keys move within the group, not across the whole dialog: to the next (or previous) radio button
        // that can take the focus, round the end, and an automatic one is checked as by a click.
        const int key = event->key();
        const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
        auto* self = dynamic_cast<CButton*>(CWnd::FromWidget(this));
        if (!arrow || group() || !self) {
            QRadioButton::keyPressEvent(event);
            return;
        }
        const std::vector<CButton*> members = RadioGroupOf(*self);
        const auto at = std::find(members.begin(), members.end(), self);
        const int count = static_cast<int>(members.size());
        const int step = key == Qt::Key_Down || key == Qt::Key_Right ? 1 : -1;
        for (int i = 1; at != members.end() && i < count; ++i) {
            // Adding count keeps the sum from falling below zero before the remainder: with three
            // members, from index 0 and step -1, the first try is (0 - 1 + 3) % 3 = 2. Since i
            // stops short of count, the search does not come back to the button it began at.
            CButton* next = members[static_cast<std::size_t>(((at - members.begin()) + step * i + count) % count)];
            if (!next->IsWindowVisible() || !next->IsWindowEnabled())
                continue;
            next->Widget()->setFocus(Qt::TabFocusReason);
            if ((next->GetStyle() & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                next->Click();
            break;
        }
        // Accepted even when no other member could take the focus, so the arrow key does not
        // travel on to the dialog.
        event->accept();
    }

private:
    bool m_bAutomatic;
};

bool HasGroupStyle(const CWnd& control) {
    return (control.GetStyle() & WS_GROUP) != 0;
}

} // namespace

// The title starts one average character in from the left and is cut to the room between equal
// margins: with a width of 100 and an inset of 7, at most 86 pixels. A box narrower than its
// margins gets width 0, not a negative one. paintEvent uses the rectangle both to clear the frame
// line and to place the text, so the two stay aligned.
QRect GroupBoxTitleRect(const QWidget& groupBox, const QString& title) {
    const QFontMetrics fm = groupBox.fontMetrics();
    const int inset = fm.averageCharWidth();
    return {inset, 0, std::min(fm.horizontalAdvance(title), std::max(groupBox.width() - 2 * inset, 0)), fm.height()};
}

// ---- radio groups ----

std::vector<CButton*> RadioGroupFrom(CWnd& first) {
    // Collects radio buttons from first onwards, in the parent's child order, up to the next
    // control with WS_GROUP. Other controls in between are passed over without ending the group.
    // With the children radio A (WS_GROUP), label, radio B, button (WS_GROUP), starting at A gives
    // A and B.
    std::vector<CButton*> group;
    const CWnd* parent = first.GetParent();
    if (!parent) {
        if (auto* button = dynamic_cast<CButton*>(&first); button && button->IsRadioButton())
            group.push_back(button);
        return group;
    }
    const auto& siblings = parent->Children();
    auto it = std::find(siblings.begin(), siblings.end(), &first);
    // start spares the first control the WS_GROUP test, since its own flag opens the group rather
    // than ending it.
    for (bool start = true; it != siblings.end(); ++it, start = false) {
        if (!start && HasGroupStyle(**it))
            break;
        if (auto* button = dynamic_cast<CButton*>(*it); button && button->IsWindow() && button->IsRadioButton())
            group.push_back(button);
    }
    return group;
}

// Finds the group from any member: walks back to the nearest control with WS_GROUP, the control
// itself included, and lets RadioGroupFrom collect forwards from there. If no control on the way
// has the flag, the parent's first child opens the group.
std::vector<CButton*> RadioGroupOf(CWnd& control) {
    const CWnd* parent = control.GetParent();
    if (!parent)
        return RadioGroupFrom(control);
    const auto& siblings = parent->Children();
    const auto at = std::find(siblings.begin(), siblings.end(), &control);
    if (at == siblings.end())
        return RadioGroupFrom(control);
    // Back to the control that opens the group, or to the first control.
    auto start = at;
    while (start != siblings.begin() && !HasGroupStyle(**start))
        --start;
    return RadioGroupFrom(**start);
}

// ---- static ----

QWidget* CStatic::CreateWidget(QWidget* parent) {
    // Text statics break between words unless they centre one line vertically.
    const bool textStyle = (m_dwStyle & SS_TYPEMASK) <= SS_RIGHT;
    auto* label = new CStaticLabel(textStyle && !(m_dwStyle & SS_CENTERIMAGE), parent);
    label->setAlignment(HorizontalAlignment(m_dwStyle) |
                        ((m_dwStyle & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop));
    if (m_dwStyle & SS_SUNKEN)
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

void CStatic::SetWindowText(const std::string& text) {
    if (auto* label = qobject_cast<QLabel*>(Widget()))
        label->setText(ToQString(text));
}

std::string CStatic::GetWindowText() const {
    const auto* label = qobject_cast<const QLabel*>(Widget());
    return label ? label->text().toStdString() : std::string();
}

// ---- button ----

QWidget* CButton::CreateWidget(QWidget* parent) {
    // Group boxes return at once and so send no BN_CLICKED. The other kinds share the connection
    // at the end; its context object is the button itself, so the connection ends when the widget
    // is destroyed.
    QAbstractButton* button = nullptr;
    switch (m_dwStyle & BS_TYPEMASK) {
    case BS_GROUPBOX:
        return new CGroupBoxFrame(parent);
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
        if (m_dwStyle & BS_PUSHLIKE) {
            auto* push = new QPushButton(parent);
            push->setCheckable(true);
            button = push;
        } else {
            auto* check = new QCheckBox(parent);
            check->setTristate((m_dwStyle & BS_TYPEMASK) == BS_3STATE || (m_dwStyle & BS_TYPEMASK) == BS_AUTO3STATE);
            button = check;
        }
        break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        button = new CRadioWidget((m_dwStyle & BS_TYPEMASK) == BS_AUTORADIOBUTTON, parent);
        break;
    default: {
        auto* push = new CPushWidget(parent);
        // With autoDefault off, Qt does not make a button the dialog's default just because it has
        // the focus; the BS_DEFPUSHBUTTON type decides here.
        push->setAutoDefault(false);
        push->setDefault((m_dwStyle & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        button = push;
        break;
    }
    }
    QObject::connect(button, &QAbstractButton::clicked, button, [this] { NotifyParent(BN_CLICKED); });
    return button;
}

// Only a QCheckBox can report BST_INDETERMINATE. A group box or a missing widget reads as
// unchecked, since neither passes the cast to QAbstractButton.
int CButton::GetCheck() const {
    if (const auto* check = qobject_cast<const QCheckBox*>(Widget()))
        return check->checkState() == Qt::Checked            ? BST_CHECKED
               : check->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE
                                                             : BST_UNCHECKED;
    const auto* button = qobject_cast<const QAbstractButton*>(Widget());
    return button && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

// Changes the state with signals blocked, so the parent is not told; Click is the call that acts
// like the user.
void CButton::SetCheck(int check) {
    if (auto* box = qobject_cast<QCheckBox*>(Widget())) {
        const QSignalBlocker block(box);
        box->setCheckState(check == BST_CHECKED         ? Qt::Checked
                           : check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                        : Qt::Unchecked);
    } else if (auto* button = qobject_cast<QAbstractButton*>(Widget())) {
        const QSignalBlocker block(button);
        // setChecked has no effect on a button that is not checkable, so a plain push button is
        // made checkable when it is to be marked. Clearing one that is not checkable leaves it so.
        button->setCheckable(button->isCheckable() || check != BST_UNCHECKED);
        // An exclusive QButtonGroup refuses to uncheck its checked button; the call clears it all the same, as it
        // clears any radio button.
        QButtonGroup* group = button->group();
        const bool wasExclusive = group && group->exclusive();
        if (wasExclusive && check != BST_CHECKED)
            group->setExclusive(false);
        button->setChecked(check == BST_CHECKED);
        if (wasExclusive)
            group->setExclusive(true);
    }
}

void CButton::SetWindowText(const std::string& text) {
    if (auto* button = qobject_cast<QAbstractButton*>(Widget()))
        button->setText(ToQString(text));
    else if (auto* group = qobject_cast<QGroupBox*>(Widget()))
        group->setTitle(ToQString(text));
}

std::string CButton::GetWindowText() const {
    if (const auto* button = qobject_cast<const QAbstractButton*>(Widget()))
        return button->text().toStdString();
    if (const auto* group = qobject_cast<const QGroupBox*>(Widget()))
        return group->title().toStdString();
    return {};
}

bool CButton::IsRadioButton() const {
    const DWORD type = m_dwStyle & BS_TYPEMASK;
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// Goes through Qt's click(), so the check state advances and BN_CLICKED reaches the parent as it
// does with the mouse. A disabled button does nothing.
void CButton::Click() {
    auto* button = qobject_cast<QAbstractButton*>(Widget());
    if (button && button->isEnabled())
        button->click();
}

// ---- edit ----

QWidget* CEdit::CreateWidget(QWidget* parent) {
    if (m_dwStyle & ES_MULTILINE) {
        auto* edit = new QPlainTextEdit(parent);
        edit->setReadOnly(m_dwStyle & ES_READONLY);
        edit->setLineWrapMode((m_dwStyle & (WS_HSCROLL | ES_AUTOHSCROLL)) ? QPlainTextEdit::NoWrap
                                                                          : QPlainTextEdit::WidgetWidth);
        // textChanged also fires for text set by code, which is why SetWindowText blocks signals
        // for this widget.
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this, edit] {
            if (!edit->signalsBlocked())
                NotifyParent(EN_CHANGE);
        });
        return edit;
    }
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(m_dwStyle & ES_READONLY);
    edit->setAlignment(HorizontalAlignment(m_dwStyle));
    if (m_dwStyle & ES_PASSWORD)
        edit->setEchoMode(QLineEdit::Password);
    // textEdited, unlike textChanged, is not emitted by setText, so SetWindowText needs no blocker
    // for a line edit.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this] { NotifyParent(EN_CHANGE); });
    return edit;
}

void CEdit::OnKillFocus(CWnd* /*newWnd*/) {
    NotifyParent(EN_KILLFOCUS);
}

void CEdit::SetWindowText(const std::string& text) {
    if (auto* line = qobject_cast<QLineEdit*>(Widget())) {
        line->setText(ToQString(text));
    } else if (auto* multi = qobject_cast<QPlainTextEdit*>(Widget())) {
        const QSignalBlocker block(multi);
        QString t = ToQString(text);
        // The widget holds bare line feeds while callers use CR LF. GetWindowText converts back,
        // so text with CR LF survives the round trip.
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        multi->setPlainText(t);
    }
}

std::string CEdit::GetWindowText() const {
    if (const auto* line = qobject_cast<const QLineEdit*>(Widget()))
        return line->text().toStdString();
    if (const auto* multi = qobject_cast<const QPlainTextEdit*>(Widget()))
        return multi->toPlainText().replace(QLatin1String("\n"), QLatin1String("\r\n")).toStdString();
    return {};
}

void CEdit::SetReadOnly(BOOL readOnly) {
    if (auto* line = qobject_cast<QLineEdit*>(Widget()))
        line->setReadOnly(readOnly);
    else if (auto* multi = qobject_cast<QPlainTextEdit*>(Widget()))
        multi->setReadOnly(readOnly);
}

void CEdit::SetSel(int start, int end, BOOL) {
    if (auto* line = qobject_cast<QLineEdit*>(Widget())) {
        // 0 with -1 selects everything, a negative start clears the selection, and a negative end
        // stands for the end of the text. Qt wants a length rather than an end: 2 and 5 become
        // start 2, length 3.
        if (start == 0 && end == -1)
            line->selectAll();
        else if (start < 0)
            line->deselect();
        else
            line->setSelection(start, (end < 0 ? static_cast<int>(line->text().size()) : end) - start);
    }
}

void CEdit::ReplaceSel(const std::string& text) {
    if (auto* line = qobject_cast<QLineEdit*>(Widget()))
        line->insert(ToQString(text));
    else if (auto* multi = qobject_cast<QPlainTextEdit*>(Widget()))
        multi->insertPlainText(ToQString(text));
}

int CEdit::GetLineCount() const {
    // Counts blocks, that is, lines ended by a line break; one long line wrapped over three rows
    // counts as 1.
    if (const auto* multi = qobject_cast<const QPlainTextEdit*>(Widget()))
        return multi->blockCount();
    return 1;
}

void CEdit::SetLimitText(UINT max) {
    // 0 lifts the caller's limit and becomes 32767, the length a QLineEdit starts with.
    if (auto* line = qobject_cast<QLineEdit*>(Widget()))
        line->setMaxLength(max == 0 ? 32767 : static_cast<int>(max));
}

// ---- combo box ----

QWidget* CComboBox::CreateWidget(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setEditable((m_dwStyle & 0x3) == CBS_DROPDOWN || (m_dwStyle & 0x3) == CBS_SIMPLE);
    // activated comes from a choice by the user, not from setCurrentIndex, so code that wants the
    // parent to hear of a selection calls Choose.
    QObject::connect(combo, &QComboBox::activated, combo, [this](int) { NotifyParent(CBN_SELCHANGE); });
    return combo;
}

int CComboBox::AddString(const std::string& text) {
    auto* combo = qobject_cast<QComboBox*>(Widget());
    if (!combo)
        return CB_ERR;
    const QSignalBlocker block(combo);
    int index = combo->count();
    // With CBS_SORT the entry goes behind those that compare less or equal, ignoring case: adding
    // B to a, c gives index 1, and equal texts stay in the order they were added. Callers that go
    // on to SetItemData need the returned index, as it may not be the last.
    if (m_dwStyle & CBS_SORT) {
        index = 0;
        while (index < combo->count() &&
               QString::compare(combo->itemText(index), ToQString(text), Qt::CaseInsensitive) <= 0)
            ++index;
    }
    combo->insertItem(index, ToQString(text));
    return index;
}

int CComboBox::InsertString(int index, const std::string& text) {
    auto* combo = qobject_cast<QComboBox*>(Widget());
    if (!combo)
        return CB_ERR;
    const QSignalBlocker block(combo);
    // An index below 0 or past the end appends. CBS_SORT plays no part here, while AddString
    // counts on the entries being in order already.
    const int at = index < 0 || index > combo->count() ? combo->count() : index;
    combo->insertItem(at, ToQString(text));
    return at;
}

int CComboBox::DeleteString(UINT index) {
    auto* combo = qobject_cast<QComboBox*>(Widget());
    if (!combo || static_cast<int>(index) >= combo->count())
        return CB_ERR;
    const QSignalBlocker block(combo);
    combo->removeItem(static_cast<int>(index));
    return combo->count();
}

void CComboBox::ResetContent() {
    if (auto* combo = qobject_cast<QComboBox*>(Widget())) {
        const QSignalBlocker block(combo);
        combo->clear();
    }
}

int CComboBox::GetCount() const {
    const auto* combo = qobject_cast<const QComboBox*>(Widget());
    return combo ? combo->count() : 0;
}

int CComboBox::GetCurSel() const {
    const auto* combo = qobject_cast<const QComboBox*>(Widget());
    return combo ? combo->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index) {
    auto* combo = qobject_cast<QComboBox*>(Widget());
    if (!combo)
        return CB_ERR;
    const QSignalBlocker block(combo);
    // An index out of range clears the selection and returns CB_ERR. A caller that passes -1 to
    // deselect gets CB_ERR too, and there it means no failure.
    if (index < 0 || index >= combo->count()) {
        combo->setCurrentIndex(-1);
        return CB_ERR;
    }
    combo->setCurrentIndex(index);
    return index;
}

int CComboBox::SetItemData(int index, std::uintptr_t data) {
    auto* combo = qobject_cast<QComboBox*>(Widget());
    if (!combo || index < 0 || index >= combo->count())
        return CB_ERR;
    combo->setItemData(index, QVariant::fromValue<qulonglong>(data));
    return 0;
}

std::uintptr_t CComboBox::GetItemData(int index) const {
    const auto* combo = qobject_cast<const QComboBox*>(Widget());
    // A bad index gives CB_ERR cast to unsigned, and callers must compare it in that form. An
    // entry whose data was never set gives 0.
    if (!combo || index < 0 || index >= combo->count())
        return static_cast<std::uintptr_t>(CB_ERR);
    return static_cast<std::uintptr_t>(combo->itemData(index).toULongLong());
}

void CComboBox::GetLBText(int index, std::string& text) const {
    text = GetLBText(index);
}

std::string CComboBox::GetLBText(int index) const {
    const auto* combo = qobject_cast<const QComboBox*>(Widget());
    return combo && index >= 0 && index < combo->count() ? combo->itemText(index).toStdString() : std::string();
}

// Starts at the entry after startAfter, goes round the end and tries startAfter itself last: with
// three entries and startAfter 1 the order is 2, 0, 1. Pass -1 to begin at the first entry. With
// no entries the loop is not entered, so the remainder is never taken by zero.
int CComboBox::FindStringExact(int startAfter, const std::string& text) const {
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        const int index = (startAfter + 1 + i) % count;
        if (QString::compare(ToQString(GetLBText(index)), ToQString(text), Qt::CaseInsensitive) == 0)
            return index;
    }
    return CB_ERR;
}

// Searches in the order of FindStringExact, but accepts an entry that merely begins with text,
// ignoring case. Without a match the selection stays as it was, since SetCurSel is not reached.
int CComboBox::SelectString(int startAfter, const std::string& text) {
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        const int index = (startAfter + 1 + i) % count;
        if (ToQString(GetLBText(index)).startsWith(ToQString(text), Qt::CaseInsensitive))
            return SetCurSel(index);
    }
    return CB_ERR;
}

void CComboBox::SetWindowText(const std::string& text) {
    if (auto* combo = qobject_cast<QComboBox*>(Widget()); combo && combo->isEditable())
        combo->setEditText(ToQString(text));
}

std::string CComboBox::GetWindowText() const {
    const auto* combo = qobject_cast<const QComboBox*>(Widget());
    return combo ? combo->currentText().toStdString() : std::string();
}

// Selects as the user would, for SetCurSel alone is silent. An invalid index clears the selection
// and sends no CBN_SELCHANGE.
void CComboBox::Choose(int index) {
    if (SetCurSel(index) != CB_ERR)
        NotifyParent(CBN_SELCHANGE);
}

// ---- list box ----

QWidget* CListBox::CreateWidget(QWidget* parent) {
    auto* list = new QListWidget(parent);
    // Both multiple-selection styles become Qt's extended selection, where a plain click selects
    // one row and Ctrl or Shift adds more.
    list->setSelectionMode((m_dwStyle & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) ? QAbstractItemView::ExtendedSelection
                                                                             : QAbstractItemView::SingleSelection);
    // Without LBS_NOTIFY the parent hears nothing from the list. itemSelectionChanged also fires
    // for changes made by code, so the methods that alter rows or selection block signals.
    if (m_dwStyle & LBS_NOTIFY) {
        QObject::connect(list, &QListWidget::itemSelectionChanged, list, [this, list] {
            if (!list->signalsBlocked())
                NotifyParent(LBN_SELCHANGE);
        });
        QObject::connect(list, &QListWidget::itemDoubleClicked, list, [this] { NotifyParent(LBN_DBLCLK); });
    }
    return list;
}

int CListBox::AddString(const std::string& text) {
    auto* list = qobject_cast<QListWidget*>(Widget());
    if (!list)
        return LB_ERR;
    const QSignalBlocker block(list);
    int index = list->count();
    if (m_dwStyle & LBS_SORT) {
        index = 0;
        while (index < list->count() &&
               QString::compare(list->item(index)->text(), ToQString(text), Qt::CaseInsensitive) <= 0)
            ++index;
    }
    list->insertItem(index, ToQString(text));
    return index;
}

int CListBox::InsertString(int index, const std::string& text) {
    auto* list = qobject_cast<QListWidget*>(Widget());
    if (!list)
        return LB_ERR;
    const QSignalBlocker block(list);
    const int at = index < 0 || index > list->count() ? list->count() : index;
    list->insertItem(at, ToQString(text));
    return at;
}

int CListBox::DeleteString(UINT index) {
    auto* list = qobject_cast<QListWidget*>(Widget());
    if (!list || static_cast<int>(index) >= list->count())
        return LB_ERR;
    const QSignalBlocker block(list);
    // takeItem removes the row and hands its item over to the caller, so it has to be deleted
    // here.
    delete list->takeItem(static_cast<int>(index));
    return list->count();
}

void CListBox::ResetContent() {
    if (auto* list = qobject_cast<QListWidget*>(Widget())) {
        const QSignalBlocker block(list);
        list->clear();
    }
}

int CListBox::GetCount() const {
    const auto* list = qobject_cast<const QListWidget*>(Widget());
    return list ? list->count() : 0;
}

int CListBox::GetCurSel() const {
    const auto* list = qobject_cast<const QListWidget*>(Widget());
    if (!list)
        return LB_ERR;
    // Reads the selection, not Qt's current row, which can exist with nothing selected. When
    // several rows are selected, GetSelItems lists them in row order.
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? LB_ERR : list->row(selected.front());
}

int CListBox::SetCurSel(int index) {
    auto* list = qobject_cast<QListWidget*>(Widget());
    if (!list)
        return LB_ERR;
    const QSignalBlocker block(list);
    // Cleared before the range check, so an index such as -1 deselects everything and returns
    // LB_ERR.
    list->clearSelection();
    if (index < 0 || index >= list->count())
        return LB_ERR;
    list->setCurrentRow(index);
    // Depending on the selection mode, setCurrentRow may move the current row without selecting
    // it, so the row is selected here in either case.
    list->item(index)->setSelected(true);
    return index;
}

// Returns the length of the UTF-8 text in bytes, so an accented letter can count as two. A bad
// index gives an empty text and 0.
int CListBox::GetText(int index, std::string& text) const {
    text = GetText(index);
    return static_cast<int>(text.size());
}

std::string CListBox::GetText(int index) const {
    const auto* list = qobject_cast<const QListWidget*>(Widget());
    return list && index >= 0 && index < list->count() ? list->item(index)->text().toStdString() : std::string();
}

int CListBox::SetItemData(int index, std::uintptr_t data) {
    auto* list = qobject_cast<QListWidget*>(Widget());
    if (!list || index < 0 || index >= list->count())
        return LB_ERR;
    // UserRole keeps the number apart from the text and the other roles Qt uses for display. An
    // entry without it reads back as 0.
    list->item(index)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return 0;
}

std::uintptr_t CListBox::GetItemData(int index) const {
    const auto* list = qobject_cast<const QListWidget*>(Widget());
    if (!list || index < 0 || index >= list->count())
        return static_cast<std::uintptr_t>(LB_ERR);
    return static_cast<std::uintptr_t>(list->item(index)->data(Qt::UserRole).toULongLong());
}

int CListBox::GetSel(int index) const {
    const auto* list = qobject_cast<const QListWidget*>(Widget());
    if (!list || index < 0 || index >= list->count())
        return LB_ERR;
    return list->item(index)->isSelected() ? 1 : 0;
}

int CListBox::SetSel(int index, BOOL select) {
    auto* list = qobject_cast<QListWidget*>(Widget());
    if (!list)
        return LB_ERR;
    const QSignalBlocker block(list);
    // -1 stands for all rows: each is set in turn, and the parent gets no LBN_SELCHANGE.
    if (index == -1) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(select);
        return 0;
    }
    if (index < 0 || index >= list->count())
        return LB_ERR;
    list->item(index)->setSelected(select);
    return 0;
}

int CListBox::GetSelCount() const {
    return static_cast<int>(GetSelItems().size());
}

std::vector<int> CListBox::GetSelItems() const {
    std::vector<int> rows;
    if (const auto* list = qobject_cast<const QListWidget*>(Widget()))
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected())
                rows.push_back(i);
    return rows;
}

int CListBox::FindStringExact(int startAfter, const std::string& text) const {
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        const int index = (startAfter + 1 + i) % count;
        if (QString::compare(ToQString(GetText(index)), ToQString(text), Qt::CaseInsensitive) == 0)
            return index;
    }
    return LB_ERR;
}

// ---- progress ----

QWidget* CProgressCtrl::CreateWidget(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 100);
    // A new QProgressBar starts at -1; setting 0 makes GetPos begin inside the range.
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setOrientation((m_dwStyle & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
    return bar;
}

void CProgressCtrl::SetRange32(int lower, int upper) {
    if (auto* bar = qobject_cast<QProgressBar*>(Widget()))
        bar->setRange(lower, upper);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
    const auto* bar = qobject_cast<const QProgressBar*>(Widget());
    lower = bar ? bar->minimum() : 0;
    upper = bar ? bar->maximum() : 100;
}

int CProgressCtrl::SetPos(int pos) {
    auto* bar = qobject_cast<QProgressBar*>(Widget());
    if (!bar)
        return 0;
    const int old = bar->value();
    // QProgressBar ignores a value outside its range, so the position is brought to the nearest
    // end first: 120 in a range of 0 to 100 shows 100.
    bar->setValue(std::clamp(pos, bar->minimum(), bar->maximum()));
    return old;
}

int CProgressCtrl::GetPos() const {
    const auto* bar = qobject_cast<const QProgressBar*>(Widget());
    return bar ? bar->value() : 0;
}

bool CProgressCtrl::SetMarquee(BOOL on, UINT) {
    auto* bar = qobject_cast<QProgressBar*>(Widget());
    if (!bar)
        return false;
    // A range of 0 to 0 is how Qt shows a busy bar without a position, and SetPos can then only
    // reach 0. Switching off sets 0 to 100, so a different range has to be given to SetRange32
    // again.
    if (on)
        bar->setRange(0, 0);
    else
        bar->setRange(0, 100);
    return true;
}

// ---- slider ----

QWidget* CSliderCtrl::CreateWidget(QWidget* parent) {
    auto* slider = new QSlider((m_dwStyle & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
    slider->setTickPosition((m_dwStyle & TBS_NOTICKS) ? QSlider::NoTicks : QSlider::TicksBelow);
    // Reads sliderPosition because actionTriggered comes before the value is updated: during a
    // step from 10 to 11 this gives 11, while GetPos still returns 10. The orientation picks the
    // parent's horizontal or vertical handler.
    auto notify = [this, slider](UINT code) {
        CWnd* parentWnd = GetParent();
        if (!parentWnd)
            return;
        const UINT pos = static_cast<UINT>(slider->sliderPosition());
        if (slider->orientation() == Qt::Horizontal)
            parentWnd->OnHScroll(code, pos, this);
        else
            parentWnd->OnVScroll(code, pos, this);
    };
    QObject::connect(slider, &QAbstractSlider::actionTriggered, slider, [notify](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            notify(TB_LINEDOWN);
            break;
        case QAbstractSlider::SliderSingleStepSub:
            notify(TB_LINEUP);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            notify(TB_PAGEDOWN);
            break;
        case QAbstractSlider::SliderPageStepSub:
            notify(TB_PAGEUP);
            break;
        case QAbstractSlider::SliderToMinimum:
            notify(TB_TOP);
            break;
        case QAbstractSlider::SliderToMaximum:
            notify(TB_BOTTOM);
            break;
        case QAbstractSlider::SliderMove:
            notify(TB_THUMBTRACK);
            break;
        default:
            break;
        }
    });
    // The end of a drag makes two calls: the final position first, then the end of tracking.
    QObject::connect(slider, &QAbstractSlider::sliderReleased, slider, [notify] {
        notify(TB_THUMBPOSITION);
        notify(TB_ENDTRACK);
    });
    return slider;
}

void CSliderCtrl::SetRange(int minPos, int maxPos, BOOL) {
    if (auto* slider = qobject_cast<QSlider*>(Widget())) {
        const QSignalBlocker block(slider);
        slider->setRange(minPos, maxPos);
    }
}

int CSliderCtrl::GetRangeMin() const {
    const auto* slider = qobject_cast<const QSlider*>(Widget());
    return slider ? slider->minimum() : 0;
}

int CSliderCtrl::GetRangeMax() const {
    const auto* slider = qobject_cast<const QSlider*>(Widget());
    return slider ? slider->maximum() : 0;
}

void CSliderCtrl::SetPos(int pos) {
    if (auto* slider = qobject_cast<QSlider*>(Widget())) {
        const QSignalBlocker block(slider);
        slider->setValue(pos);
    }
}

int CSliderCtrl::GetPos() const {
    const auto* slider = qobject_cast<const QSlider*>(Widget());
    return slider ? slider->value() : 0;
}

int CSliderCtrl::SetPageSize(int size) {
    auto* slider = qobject_cast<QSlider*>(Widget());
    if (!slider)
        return 0;
    const int old = slider->pageStep();
    slider->setPageStep(size);
    return old;
}

int CSliderCtrl::SetLineSize(int size) {
    auto* slider = qobject_cast<QSlider*>(Widget());
    if (!slider)
        return 0;
    const int old = slider->singleStep();
    slider->setSingleStep(size);
    return old;
}

void CSliderCtrl::ClearTics(BOOL) {
    if (auto* slider = qobject_cast<QSlider*>(Widget()))
        slider->setTickPosition(QSlider::NoTicks);
}

void CSliderCtrl::SetTicFreq(int freq) {
    if (auto* slider = qobject_cast<QSlider*>(Widget()))
        slider->setTickInterval(freq);
}

// ---- scroll-bar control ----

QWidget* CScrollBar::CreateWidget(QWidget* parent) {
    auto* bar = new QScrollBar((m_dwStyle & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [this](int action) { Action(action); });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [this] { Released(); });
    return bar;
}

void CScrollBar::Apply() {
    auto* bar = qobject_cast<QScrollBar*>(Widget());
    if (!bar)
        return;
    // setSliderPosition counts as a slider move and could come back through Action. With signals
    // blocked, a position set by code is not reported to the parent.
    const QSignalBlocker block(bar);
    const int page = static_cast<int>(m_Info.nPage);
    // Qt's maximum is the last scroll position, while nMax is the last unit of the content, so the
    // page is taken off: 0 to 99 with a page of 10 gives 0 to 90. A page larger than the content
    // leaves nMin as the only position.
    bar->setRange(m_Info.nMin, std::max(m_Info.nMin, m_Info.nMax - std::max(page - 1, 0)));
    bar->setPageStep(std::max(page, 1));
    bar->setSliderPosition(m_Info.nPos);
}

void CScrollBar::Action(int action) {
    auto* bar = qobject_cast<QScrollBar*>(Widget());
    CWnd* parentWnd = GetParent();
    if (!bar || !parentWnd)
        return;
    UINT code = SB_ENDSCROLL;
    if (!ScrollCodeOfSliderAction(action, code))
        return;
    // Stored before the parent is called, so that its handler can ask GetScrollInfo for
    // SIF_TRACKPOS.
    m_Info.nTrackPos = bar->sliderPosition();
    const UINT pos = code == SB_THUMBTRACK ? static_cast<UINT>(m_Info.nTrackPos) : 0;
    const bool horizontal = bar->orientation() == Qt::Horizontal;
    horizontal ? parentWnd->OnHScroll(code, pos, this) : parentWnd->OnVScroll(code, pos, this);
    // Qt has already moved the slider, but m_Info.nPos is what counts, and the parent changes it
    // through SetScrollPos or SetScrollInfo. With nPos 20, a handler that calls SetScrollPos(25)
    // leaves the bar at 25; one that does nothing sends it back to 20. A drag is left alone so
    // that the thumb follows the mouse, and Released finishes it.
    if (code != SB_THUMBTRACK) {
        bar->setSliderPosition(m_Info.nPos);
        horizontal ? parentWnd->OnHScroll(SB_ENDSCROLL, 0, this) : parentWnd->OnVScroll(SB_ENDSCROLL, 0, this);
    }
}

void CScrollBar::Released() {
    auto* bar = qobject_cast<QScrollBar*>(Widget());
    CWnd* parentWnd = GetParent();
    if (!bar || !parentWnd)
        return;
    // Read before the calls below, as a handler may move the bar. The parent gets the final
    // position, then the end of scrolling. After that the thumb goes to nPos, which is its old
    // place if the parent did not take the move over.
    const UINT pos = static_cast<UINT>(bar->sliderPosition());
    const bool horizontal = bar->orientation() == Qt::Horizontal;
    horizontal ? parentWnd->OnHScroll(SB_THUMBPOSITION, pos, this) : parentWnd->OnVScroll(SB_THUMBPOSITION, pos, this);
    horizontal ? parentWnd->OnHScroll(SB_ENDSCROLL, 0, this) : parentWnd->OnVScroll(SB_ENDSCROLL, 0, this);
    bar->setSliderPosition(m_Info.nPos);
}

bool CScrollBar::SetScrollInfo(const SCROLLINFO* info, BOOL) {
    if (!info)
        return false;
    if (info->fMask & SIF_RANGE) {
        m_Info.nMin = info->nMin;
        m_Info.nMax = info->nMax;
    }
    if (info->fMask & SIF_PAGE)
        m_Info.nPage = info->nPage;
    if (info->fMask & SIF_POS)
        m_Info.nPos = info->nPos;
    // Clamped after range and page are stored, since both set the limit. With 0 to 99, raising the
    // page from 10 to 50 lowers the limit from 90 to 50, and a position of 80 becomes 50. Fields
    // the mask leaves out keep their old values.
    m_Info.nPos = std::clamp(m_Info.nPos, m_Info.nMin, std::max(m_Info.nMin, GetScrollLimit()));
    Apply();
    return true;
}

bool CScrollBar::GetScrollInfo(SCROLLINFO* info, UINT mask) const {
    if (!info)
        return false;
    // The mask argument picks the fields; the fMask already in info is not read, only overwritten
    // at the end.
    if (mask & SIF_RANGE) {
        info->nMin = m_Info.nMin;
        info->nMax = m_Info.nMax;
    }
    if (mask & SIF_PAGE)
        info->nPage = m_Info.nPage;
    if (mask & SIF_POS)
        info->nPos = m_Info.nPos;
    if (mask & SIF_TRACKPOS)
        info->nTrackPos = m_Info.nTrackPos;
    info->fMask = mask;
    return true;
}

void CScrollBar::SetScrollRange(int minPos, int maxPos, BOOL redraw) {
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    info.nMin = minPos;
    info.nMax = maxPos;
    SetScrollInfo(&info, redraw);
}

int CScrollBar::SetScrollPos(int pos, BOOL) {
    const int old = m_Info.nPos;
    m_Info.nPos = std::clamp(pos, m_Info.nMin, std::max(m_Info.nMin, GetScrollLimit()));
    Apply();
    return old;
}

// The highest position the thumb can reach, by the same formula as in Apply. The two must agree,
// or a position accepted here could lie outside Qt's range.
int CScrollBar::GetScrollLimit() const {
    return std::max(m_Info.nMin, m_Info.nMax - std::max(static_cast<int>(m_Info.nPage) - 1, 0));
}

void CScrollBar::ShowScrollBar(BOOL show) {
    if (Widget())
        Widget()->setVisible(show);
}

bool CScrollBar::EnableScrollBar(UINT arrows) {
    if (!Widget())
        return false;
    // Only a request to disable both arrows disables the bar; one that names a single arrow leaves
    // the whole bar enabled.
    Widget()->setEnabled(arrows != ESB_DISABLE_BOTH);
    return true;
}

} // namespace Velt::Platform

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QTimer>
#include <QToolButton>

namespace Velt::Platform {

// ---- up-down ----

QWidget* CSpinButtonCtrl::CreateWidget(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = (m_dwStyle & UDS_HORZ) ? static_cast<QBoxLayout*>(new QHBoxLayout(box))
                                          : static_cast<QBoxLayout*>(new QVBoxLayout(box));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(box);
    up->setArrowType((m_dwStyle & UDS_HORZ) ? Qt::RightArrow : Qt::UpArrow);
    up->setAutoRepeat(true);
    auto* down = new QToolButton(box);
    down->setArrowType((m_dwStyle & UDS_HORZ) ? Qt::LeftArrow : Qt::DownArrow);
    down->setAutoRepeat(true);
    // The order depends on the direction, so that the decreasing arrow sits on the left when
    // horizontal and at the bottom when vertical.
    layout->addWidget((m_dwStyle & UDS_HORZ) ? down : up);
    layout->addWidget((m_dwStyle & UDS_HORZ) ? up : down);
    QObject::connect(up, &QToolButton::clicked, up, [this] { Press(+1); });
    QObject::connect(down, &QToolButton::clicked, down, [this] { Press(-1); });
    return box;
}

void CSpinButtonCtrl::SetRange32(int lower, int upper) {
    // The position is not touched here; one outside the new range is brought inside by the next
    // SetPos32 or by a press that is carried out.
    m_iLower = lower;
    m_iUpper = upper;
}

int CSpinButtonCtrl::SetPos32(int pos) {
    // The range may be upside down, but std::clamp needs the smaller bound first. The previous
    // position is returned.
    const int lo = std::min(m_iLower, m_iUpper), hi = std::max(m_iLower, m_iUpper);
    return std::exchange(m_iPos, std::clamp(pos, lo, hi));
}

void CSpinButtonCtrl::Press(int delta) {
    if (!IsWindowEnabled())
        return;
    // A range given upside down (upper below lower) turns the arrows round, as the original control does.
    m_iLastDelta = m_iUpper < m_iLower ? -delta : delta;
    // The parent is asked before the position changes: during UDN_DELTAPOS m_iPos is still the old
    // one and m_iLastDelta the planned step, and a true m_bVeto afterwards drops the press.
    // Clearing the flag first makes a veto count for one press only.
    m_bVeto = false;
    NotifyParent(UDN_DELTAPOS);
    if (m_bVeto)
        return;
    int next = m_iPos + m_iLastDelta;
    const int lo = std::min(m_iLower, m_iUpper), hi = std::max(m_iLower, m_iUpper);
    // With UDS_WRAP a step past one end lands on the other: in a range of 0 to 10, going up from
    // 10 gives 11 and so 0. Without it the clamp holds the position at 10.
    if (m_dwStyle & UDS_WRAP)
        next = next > hi ? lo : next < lo ? hi : next;
    m_iPos = std::clamp(next, lo, hi);
}

// ---- date and time ----

namespace {

// A date and time edit that takes a value typed section by section as it stands. The separators may be typed too:
// one typed right after the edit moved past it by itself (a section filled) is not taken as a second move. A day
// the month shown cannot have yet (29 typed while a common year shows) is kept and comes back as soon as the later
// sections allow it, instead of staying cut to the month's last day.
class CTypedDateTimeEdit : public QDateTimeEdit {
public:
    explicit CTypedDateTimeEdit(QWidget* parent) : QDateTimeEdit(parent) {
        // The clicks on the text reach the edit's line, not the edit.
        if (lineEdit())
            lineEdit()->installEventFilter(this);
    }

    // The value with the day as typed, when the month and year now allow it.
    QDateTime TypedValue() const {
        QDateTime value = dateTime();
        // If 29 was typed while February 2023 showed and the date was cut to 28, the 29th is
        // returned once the year reads 2024. As long as the month cannot hold the day, the value
        // comes back as shown. A typed day of 0 means that none is remembered.
        if (m_iTypedDay > 0 && m_iTypedDay != value.date().day()) {
            const QDate typed(value.date().year(), value.date().month(), m_iTypedDay);
            if (typed.isValid())
                value.setDate(typed);
        }
        return value;
    }
    // A value set from code starts afresh.
    void Forget() { m_iTypedDay = 0; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // A key that comes before the event loop has turned after a click (typed at once, or queued on a busy
        // machine) goes into the part clicked, whole, as it does a moment later.
        PickClickedSection();
        const QString text = event->text();
        QLineEdit* line = lineEdit();
        if (text.size() == 1 && !text[0].isLetterOrNumber() && text[0].isPrint() && line) {
            // After a filled section Qt may have selected the next one, so its start counts as the
            // place of typing. In MM/dd/yyyy, once the month is filled, that is position 3 with
            // the slash at index 2 before it, and a slash typed now is swallowed.
            const int at = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
            const QString shown = line->displayText();
            if (at > 0 && at <= shown.size() && shown[at - 1] == text[0]) {
                event->accept();
                return;
            }
        }
        // Noted before the base class handles the key, because that may move on to another
        // section, and the digit could then no longer be tied to the day.
        const Section before = currentSection();
        const int sectionBefore = currentSectionIndex();
        QDateTimeEdit::keyPressEvent(event);
        if (text.size() == 1 && text[0].isDigit() && before == DaySection)
            m_iTypedDay = sectionText(DaySection).toInt();
        else if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
            m_iTypedDay = 0;
        // Once a section is complete the typed day may come back.
        const bool complete = currentSectionIndex() != sectionBefore ||
                              (currentSection() == YearSection && sectionText(YearSection).size() >= 4);
        // Moving to another section shows that the one before is complete. The year may be the
        // last section, with nowhere to move on to, so four digits count as its end.
        if (complete)
            PutTypedDayBack();
    }
    // A click picks the part under it whole, as the system's picker does, so that what is typed next replaces it.
    // The line places its cursor once this filter has let the release through: the part is picked when the event
    // loop turns next, or by the next key if that comes first.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            const bool handled = QDateTimeEdit::eventFilter(watched, event);
            m_bPickPending = true;
            QTimer::singleShot(0, this, [this] { PickClickedSection(); });
            return handled;
        }
        return QDateTimeEdit::eventFilter(watched, event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        PutTypedDayBack();
        QDateTimeEdit::focusOutEvent(event);
    }
    void stepBy(int steps) override {
        m_iTypedDay = 0;
        QDateTimeEdit::stepBy(steps);
    }

private:
    void PickClickedSection() {
        // The timer and the next key press both end up here. exchange clears the flag, so
        // whichever comes first picks the section and the other does nothing.
        if (!std::exchange(m_bPickPending, false))
            return;
        if (currentSection() != NoSection)
            setSelectedSection(currentSection());
    }
    void PutTypedDayBack() {
        const QDateTime typed = TypedValue();
        // Without a remembered day TypedValue equals the shown value, so nothing is set and no
        // change is signalled. Otherwise the section index is put back after setDateTime, so that
        // typing goes on where it was.
        if (typed == dateTime())
            return;
        const int section = currentSectionIndex();
        setDateTime(typed);
        setCurrentSectionIndex(section);
    }

    int m_iTypedDay = 0;
    bool m_bPickPending = false;
};

} // namespace

QWidget* CDateTimeCtrl::CreateWidget(QWidget* parent) {
    auto* edit = new CTypedDateTimeEdit(parent);
    // Compared with the full mask because the Windows value of DTS_TIMEFORMAT spans more than one
    // bit; one of them alone must not make this a time field.
    const bool timeOnly = (m_dwStyle & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
    edit->setDisplayFormat(timeOnly ? "HH:mm:ss" : "MM/dd/yyyy");
    edit->setCalendarPopup(!timeOnly && !(m_dwStyle & DTS_UPDOWN));
    edit->setAlignment((m_dwStyle & DTS_RIGHTALIGN) ? Qt::AlignRight : Qt::AlignLeft);
    QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, edit, [this, edit] {
        if (!edit->signalsBlocked())
            NotifyParent(DTN_DATETIMECHANGE);
    });
    return edit;
}

bool CDateTimeCtrl::SetTime(const std::tm& time) {
    auto* edit = qobject_cast<QDateTimeEdit*>(Widget());
    if (!edit)
        return false;
    // std::tm counts years from 1900 and months from 0, so 124 and 1 mean February 2024. An
    // impossible date, such as 30 February, returns false and leaves the field as it was.
    const QDateTime value(QDate(time.tm_year + 1900, time.tm_mon + 1, time.tm_mday),
                          QTime(time.tm_hour, time.tm_min, time.tm_sec));
    if (!value.isValid())
        return false;
    const QSignalBlocker block(edit);
    edit->setDateTime(value);
    // A day remembered from earlier typing could otherwise replace the one just set when
    // TypedValue is next asked.
    if (auto* typed = dynamic_cast<CTypedDateTimeEdit*>(edit))
        typed->Forget();
    return true;
}

bool CDateTimeCtrl::SetFormat(const std::string& format) {
    auto* edit = qobject_cast<QDateTimeEdit*>(Widget());
    if (!edit)
        return false;
    const QSignalBlocker block(edit);
    // The text is taken as a Qt display format, like those in CreateWidget. With signals blocked,
    // a new format does not reach the parent as a new date.
    edit->setDisplayFormat(QString::fromStdString(format));
    return true;
}

std::string CDateTimeCtrl::GetFormat() const {
    const auto* edit = qobject_cast<const QDateTimeEdit*>(Widget());
    return edit ? edit->displayFormat().toStdString() : std::string();
}

std::tm CDateTimeCtrl::GetTime() const {
    std::tm time{};
    const auto* edit = qobject_cast<const QDateTimeEdit*>(Widget());
    if (!edit)
        return time;
    const auto* typed = dynamic_cast<const CTypedDateTimeEdit*>(edit);
    // Takes the typed day where the month allows it, even if the edit has not put it back on show
    // yet. Without a widget the result is all zeros.
    const QDateTime value = typed ? typed->TypedValue() : edit->dateTime();
    time.tm_year = value.date().year() - 1900;
    time.tm_mon = value.date().month() - 1;
    time.tm_mday = value.date().day();
    time.tm_hour = value.time().hour();
    time.tm_min = value.time().minute();
    time.tm_sec = value.time().second();
    // -1 leaves it to mktime to work out whether daylight saving time applies.
    time.tm_isdst = -1;
    return time;
}

// ---- month calendar ----

QWidget* CMonthCalCtrl::CreateWidget(QWidget* parent) {
    auto* calendar = new QCalendarWidget(parent);
    // A mouse click arrives as clicked, Return or a double-click as activated, so one double-click
    // may run OnSelect more than once.
    QObject::connect(calendar, &QCalendarWidget::clicked, calendar, [this] { OnSelect(); });
    QObject::connect(calendar, &QCalendarWidget::activated, calendar, [this] { OnSelect(); });
    return calendar;
}

bool CMonthCalCtrl::SetCurSel(const COleDateTime& date) {
    auto* calendar = qobject_cast<QCalendarWidget*>(Widget());
    if (!calendar || date.GetStatus() != COleDateTime::valid)
        return false;
    const QSignalBlocker block(calendar);
    calendar->setSelectedDate(QDate(date.GetYear(), date.GetMonth(), date.GetDay()));
    return true;
}

COleDateTime CMonthCalCtrl::GetCurSel() const {
    const auto* calendar = qobject_cast<const QCalendarWidget*>(Widget());
    if (!calendar)
        return COleDateTime();
    const QDate d = calendar->selectedDate();
    return COleDateTime(d.year(), d.month(), d.day(), 0, 0, 0);
}

// SetCurSel alone does not call OnSelect; this adds the call, as for a day the user picks, unless
// the date was refused.
void CMonthCalCtrl::PickDay(const COleDateTime& date) {
    if (SetCurSel(date))
        OnSelect();
}

// ---- tooltips ----

bool CToolTipCtrl::AddTool(CWnd* tool, const std::string& text) {
    if (!tool || !tool->Widget())
        return false;
    // Kept even while tips are off, so that Activate can show it later. Adding the same tool again
    // replaces its text.
    m_Texts[tool] = text;
    tool->Widget()->setToolTip(m_bActive ? DecodeText(text) : QString());
    return true;
}

void CToolTipCtrl::UpdateTipText(const std::string& text, CWnd* tool) {
    AddTool(tool, text);
}

std::string CToolTipCtrl::GetText(CWnd* tool) const {
    const auto it = m_Texts.find(tool);
    return it == m_Texts.end() ? std::string() : it->second;
}

void CToolTipCtrl::Activate(BOOL active) {
    // An empty tooltip shows nothing in Qt, so switching off clears the widgets but not m_Texts,
    // and switching on restores the tips from there.
    m_bActive = active != 0;
    for (const auto& [tool, text] : m_Texts)
        if (tool->Widget())
            tool->Widget()->setToolTip(m_bActive ? DecodeText(text) : QString());
}

// ---- hot-key field, animation, rich edit, IP address ----

namespace {

// The Qt key of a virtual-key code; 0 when none has it.
int QtKeyFromVirtual(WORD virtualKey) {
    // Tries Qt's keys until VirtualKeyFromQt maps one to the code, so that SetHotKey and GetHotKey
    // rest on the same mapping. Printable characters come first, then the range from Escape to
    // F35, and the first match wins.
    for (int key = Qt::Key_Space; key <= Qt::Key_AsciiTilde; ++key)
        if (VirtualKeyFromQt(key, false) == virtualKey)
            return key;
    for (int key = Qt::Key_Escape; key <= Qt::Key_F35; ++key)
        if (VirtualKeyFromQt(key, false) == virtualKey)
            return key;
    return 0;
}

} // namespace

QWidget* CHotKeyCtrl::CreateWidget(QWidget* parent) {
    auto* edit = new QKeySequenceEdit(parent);
    return edit;
}

void CHotKeyCtrl::SetHotKey(WORD virtualKey, WORD modifiers) {
    auto* edit = qobject_cast<QKeySequenceEdit*>(Widget());
    if (!edit)
        return;
    const int key = QtKeyFromVirtual(virtualKey);
    if (!key) {
        edit->clear();
        return;
    }
    // Qt packs the key and its modifiers into one integer, so HOTKEYF_CONTROL with Qt::Key_S
    // becomes Qt::CTRL | Qt::Key_S.
    int combination = key;
    if (modifiers & HOTKEYF_SHIFT)
        combination |= Qt::SHIFT;
    if (modifiers & HOTKEYF_CONTROL)
        combination |= Qt::CTRL;
    if (modifiers & HOTKEYF_ALT)
        combination |= Qt::ALT;
    edit->setKeySequence(QKeySequence(combination));
}

void CHotKeyCtrl::GetHotKey(WORD& virtualKey, WORD& modifiers) const {
    virtualKey = modifiers = 0;
    const auto* edit = qobject_cast<const QKeySequenceEdit*>(Widget());
    if (!edit || edit->keySequence().isEmpty())
        return;
    // The edit can hold several combinations in a row; only the first is reported. An empty field
    // leaves both outputs at the 0 set above.
    const QKeyCombination combination = edit->keySequence()[0];
    virtualKey = static_cast<WORD>(VirtualKeyFromQt(combination.key(), false));
    const Qt::KeyboardModifiers held = combination.keyboardModifiers();
    modifiers = static_cast<WORD>(((held & Qt::ShiftModifier) ? HOTKEYF_SHIFT : 0) |
                                  ((held & Qt::ControlModifier) ? HOTKEYF_CONTROL : 0) |
                                  ((held & Qt::AltModifier) ? HOTKEYF_ALT : 0));
}

QWidget* CAnimateCtrl::CreateWidget(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

bool CAnimateCtrl::Open(const std::string& file) {
    auto* label = qobject_cast<QLabel*>(Widget());
    if (!label)
        return false;
    auto* movie = new QMovie(DecodeText(file), QByteArray(), label);
    // Tested before the old movie is touched, so a file that cannot be played leaves the current
    // animation in place.
    if (!movie->isValid()) {
        delete movie;
        return false;
    }
    // deleteLater keeps the old movie alive until control returns to the event loop, so setMovie
    // can still detach from it.
    if (QMovie* old = label->movie())
        old->deleteLater();
    label->setMovie(movie);
    movie->jumpToFrame(0);
    return true;
}

bool CAnimateCtrl::Play(UINT, UINT, UINT) {
    const auto* label = qobject_cast<const QLabel*>(Widget());
    if (!label || !label->movie())
        return false;
    label->movie()->start();
    return true;
}

bool CAnimateCtrl::Stop() {
    const auto* label = qobject_cast<const QLabel*>(Widget());
    if (!label || !label->movie())
        return false;
    label->movie()->stop();
    return true;
}

bool CAnimateCtrl::IsPlaying() const {
    const auto* label = qobject_cast<const QLabel*>(Widget());
    return label && label->movie() && label->movie()->state() == QMovie::Running;
}

QWidget* CRichEditCtrl::CreateWidget(QWidget* parent) {
    auto* edit = new QTextEdit(parent);
    // Pasted text loses its formatting, in keeping with GetWindowText, which returns plain text
    // only.
    edit->setAcceptRichText(false);
    return edit;
}

void CRichEditCtrl::SetWindowText(const std::string& text) {
    if (auto* edit = qobject_cast<QTextEdit*>(Widget()))
        edit->setPlainText(DecodeText(text));
}

std::string CRichEditCtrl::GetWindowText() const {
    const auto* edit = qobject_cast<const QTextEdit*>(Widget());
    return edit ? edit->toPlainText().toStdString() : std::string();
}

void CRichEditCtrl::SetReadOnly(BOOL readOnly) {
    if (auto* edit = qobject_cast<QTextEdit*>(Widget()))
        edit->setReadOnly(readOnly != 0);
}

QWidget* CIPAddressCtrl::CreateWidget(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    // Four fields of up to three digits; each is checked against 255 when read.
    edit->setInputMask(QStringLiteral("009.009.009.009;_"));
    return edit;
}

void CIPAddressCtrl::SetAddress(DWORD address) {
    // The highest byte comes first: 0x01020304 fills the fields with 1, 2, 3 and 4.
    if (auto* edit = qobject_cast<QLineEdit*>(Widget()))
        edit->setText(QStringLiteral("%1.%2.%3.%4")
                          .arg((address >> 24) & 0xFF)
                          .arg((address >> 16) & 0xFF)
                          .arg((address >> 8) & 0xFF)
                          .arg(address & 0xFF));
}

int CIPAddressCtrl::GetAddress(DWORD& address) const {
    address = 0;
    const auto* edit = qobject_cast<const QLineEdit*>(Widget());
    if (!edit)
        return 0;
    const QStringList fields = edit->text().split('.');
    int filled = 0;
    for (int i = 0; i < 4; ++i) {
        const QString field = i < fields.size() ? fields[i].trimmed() : QString();
        // A blank field counts as 0 in the address but not in the returned number, and 300 is cut
        // to 255. Each round shifts the earlier fields up by one byte: 1, 2, blank, 4 gives
        // 0x01020004 and returns 3.
        const unsigned value = field.isEmpty() ? 0u : std::min(field.toUInt(), 255u);
        filled += field.isEmpty() ? 0 : 1;
        address = (address << 8) | value;
    }
    return filled;
}

void CIPAddressCtrl::ClearAddress() {
    if (auto* edit = qobject_cast<QLineEdit*>(Widget()))
        edit->clear();
}

BOOL CIPAddressCtrl::IsBlank() const {
    DWORD address = 0;
    // Goes by the number of filled fields, since four typed zeros and an empty control both give
    // the address 0.
    return GetAddress(address) == 0;
}

} // namespace Velt::Platform
