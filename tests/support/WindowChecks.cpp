#include "tests/support/WindowChecks.h"

#include "platform/ui/Controls.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace Velt::TestSupport {
namespace {

// A pixel of slack for rounding in the style's own arithmetic.
constexpr int kSlack = 1;
// How far (in pixels) two controls may run into each other before it shows.
constexpr int kOverlapSlack = 3;
// How far (in pixels) a window may stand from where centring puts it.
constexpr int kCentreTolerance = 2;

std::string Describe(const char* kind, const QString& text, const QSize& needed, const QSize& has) {
    std::ostringstream line;
    line << kind << " \"" << text.toStdString() << "\": needs " << needed.width() << "x" << needed.height() << ", has "
         << has.width() << "x" << has.height();
    return line.str();
}

// The size a text takes on lines of its own (no breaking between words).
QSize LinesSize(const QFontMetrics& fm, const QString& text) {
    const QStringList lines = text.split('\n');
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    return {width, static_cast<int>(lines.size()) * fm.height() + static_cast<int>(lines.size() - 1) * fm.leading()};
}

bool Exceeds(const QSize& needed, const QSize& has) {
    return needed.width() > has.width() + kSlack || needed.height() > has.height() + kSlack;
}

void CheckLabel(const QLabel& label, std::vector<std::string>& problems) {
    const QString text = label.text();
    if (text.isEmpty() || label.textFormat() == Qt::RichText)
        return;
    const int margin = label.margin();
    const QRect room = label.contentsRect().adjusted(margin, margin, -margin, -margin);
    const QFontMetrics fm(label.font());
    QSize needed = LinesSize(fm, text);
    if (label.wordWrap()) {
        // Broken between words; a word longer than the line is cut, so the widest word must fit as well.
        const QRect wrapped = fm.boundingRect(QRect(0, 0, room.width(), INT_MAX / 2), Qt::TextWordWrap, text);
        int widestWord = 0;
        for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            widestWord = std::max(widestWord, fm.horizontalAdvance(word));
        needed = QSize(std::max(widestWord, std::min(wrapped.width(), room.width())), wrapped.height());
    }
    if (Exceeds(needed, room.size()))
        problems.push_back(Describe("static text", text, needed, room.size()));
}

void CheckButton(const QAbstractButton& button, std::vector<std::string>& problems) {
    const QString text = button.text();
    if (text.isEmpty())
        return;
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = text;
    const char* kind = "push button";
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(&button)) {
        kind = "check box";
        contents = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton*>(&button)) {
        kind = "radio button";
        contents = QStyle::SE_RadioButtonContents;
    } else if (!qobject_cast<const QPushButton*>(&button)) {
        return;
    }
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    // A '&' marks the next letter as the key; it takes no room of its own.
    QString shown = text;
    shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    const QSize needed = LinesSize(QFontMetrics(button.font()), shown);
    if (Exceeds(needed, room.size()))
        problems.push_back(Describe(kind, text, needed, room.size()));
}

void CheckGroupBox(const QGroupBox& box, std::vector<std::string>& problems) {
    const QString title = box.title();
    if (title.isEmpty())
        return;
    const QFontMetrics fm(box.font());
    const QSize needed = LinesSize(fm, title);
    QSize room;
    if (Velt::Platform::CWnd::FromWidget(&box)) {
        // The window layer's group boxes put the title on the frame; it must end before the frame's right end.
        const QRect label = Velt::Platform::GroupBoxTitleRect(box, title);
        room = QSize(box.width() - 2 * label.left(), label.height());
    } else {
        QStyleOptionGroupBox option;
        option.initFrom(&box);
        option.text = title;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect label = box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
        room = QSize(std::min(label.width(), box.width() - std::max(label.left(), 0)), label.height());
    }
    if (Exceeds(needed, room))
        problems.push_back(Describe("group box", title, needed, room));
}

} // namespace

std::vector<std::string> TextsThatDoNotFit(const QWidget& window) {
    std::vector<std::string> problems;
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&window) || child->isWindow())
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(child))
            CheckLabel(*label, problems);
        else if (const auto* box = qobject_cast<const QGroupBox*>(child))
            CheckGroupBox(*box, problems);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(child))
            CheckButton(*button, problems);
    }
    return problems;
}

std::vector<std::string> ListTextsThatDoNotFit(const QWidget& window) {
    std::vector<std::string> problems;
    const auto describe = [](const std::string& what, const QString& text, int needed, int has) {
        return what + " \"" + text.toStdString() + "\": needs " + std::to_string(needed) + ", has " +
               std::to_string(has);
    };
    for (const QTreeWidget* tree : window.findChildren<QTreeWidget*>()) {
        if (!tree->isVisibleTo(&window) || tree->isHeaderHidden())
            continue;
        const QHeaderView* header = tree->header();
        // The heading's text between the style's margins; a cell's between the item view's text margins.
        const int headingMargins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const int cellMargins = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
        for (int column = 0; column < tree->columnCount(); ++column) {
            if (tree->isColumnHidden(column) || tree->columnWidth(column) <= 0)
                continue;
            const int width = tree->columnWidth(column);
            const QString heading = tree->headerItem()->text(column);
            const int needed = QFontMetrics(header->font()).horizontalAdvance(heading) + headingMargins;
            if (!heading.isEmpty() && needed > width + kSlack)
                problems.push_back(describe("heading", heading, needed, width));
            for (int row = 0; row < tree->topLevelItemCount(); ++row) {
                const QTreeWidgetItem* item = tree->topLevelItem(row);
                const QString text = item->text(column);
                const QRect rect = tree->visualRect(tree->model()->index(row, column));
                const int has = rect.isValid() ? rect.width() : width;
                const int cell = QFontMetrics(item->font(column)).horizontalAdvance(text) + cellMargins;
                // A cell shortened on purpose shows its whole text as its tooltip.
                if (!text.isEmpty() && cell > has + kSlack && item->toolTip(column) != text)
                    problems.push_back(
                        describe("cell " + std::to_string(row) + "," + std::to_string(column), text, cell, has));
            }
        }
    }
    for (const QListWidget* list : window.findChildren<QListWidget*>()) {
        if (!list->isVisibleTo(&window))
            continue;
        const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
        const int has = list->viewport()->width();
        for (int row = 0; row < list->count(); ++row) {
            const QListWidgetItem* item = list->item(row);
            const int needed = QFontMetrics(item->font()).horizontalAdvance(item->text()) + margins;
            if (!item->text().isEmpty() && needed > has + kSlack)
                problems.push_back(describe("item " + std::to_string(row), item->text(), needed, has));
        }
    }
    return problems;
}

namespace {

// Where a control shows something: a text label only where its text stands (its rectangle may run on blank),
// any other control over its whole rectangle; in its parent's coordinates.
QRect InkRect(const QWidget& control) {
    const QRect whole = control.geometry();
    const auto* label = qobject_cast<const QLabel*>(&control);
    if (!label || label->text().isEmpty() || label->wordWrap() || label->textFormat() == Qt::RichText)
        return whole;
    const int width =
        std::min(LinesSize(QFontMetrics(label->font()), label->text()).width() + 2 * label->margin(), whole.width());
    QRect ink = whole;
    if (label->alignment() & Qt::AlignRight)
        ink.setLeft(whole.right() - width + 1);
    else if (label->alignment() & Qt::AlignHCenter)
        ink = QRect(whole.center().x() - width / 2, whole.top(), width, whole.height());
    else
        ink.setWidth(width);
    return ink;
}

} // namespace

std::vector<std::string> ControlsThatOverlap(const QWidget& window) {
    std::vector<std::string> problems;
    const auto isControl = [](const QWidget* w) {
        return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QGroupBox*>(w) ||
               qobject_cast<const QLabel*>(w) || qobject_cast<const QLineEdit*>(w) ||
               qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractScrollArea*>(w) ||
               (qobject_cast<const QAbstractSlider*>(w) && !qobject_cast<const QScrollBar*>(w)) ||
               Velt::Platform::CWnd::FromWidget(w) != nullptr;
    };
    const auto name = [](const QWidget* w) {
        std::string text = w->metaObject()->className();
        if (const Velt::Platform::CWnd* wnd = Velt::Platform::CWnd::FromWidget(w))
            text += " " + std::to_string(wnd->GetDlgCtrlID());
        QString shown;
        if (const auto* label = qobject_cast<const QLabel*>(w))
            shown = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            shown = button->text();
        else if (const auto* box = qobject_cast<const QGroupBox*>(w))
            shown = box->title();
        if (!shown.isEmpty())
            text += " \"" + shown.toStdString() + "\"";
        const QRect r = w->geometry();
        return text + " (" + std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " +
               std::to_string(r.x()) + "," + std::to_string(r.y()) + ")";
    };
    // Inside a scroll area's viewport, or a control's own inner parts, widgets may lie as they like.
    const auto insideAControl = [&](const QWidget* w) {
        for (const QWidget* p = w->parentWidget(); p && p != &window; p = p->parentWidget())
            if (qobject_cast<const QAbstractScrollArea*>(p) || qobject_cast<const QComboBox*>(p) ||
                qobject_cast<const QAbstractButton*>(p))
                return true;
        return false;
    };
    for (const QWidget* parent : window.findChildren<QWidget*>()) {
        if (!parent->isVisibleTo(&window) || insideAControl(parent))
            continue;
        std::vector<const QWidget*> shown;
        for (const QObject* object : parent->children()) {
            const auto* w = qobject_cast<const QWidget*>(object);
            if (w && !w->isWindow() && w->isVisibleTo(&window) && isControl(w) && !w->geometry().isEmpty())
                shown.push_back(w);
        }
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const QRect a = InkRect(*shown[i]);
            // A window that only holds controls (a toolbar) may reach past its parent's edge where it shows
            // nothing; its controls are checked against it in turn.
            const bool holdsControls =
                std::any_of(shown[i]->children().begin(), shown[i]->children().end(), [&](const QObject* child) {
                    const auto* c = qobject_cast<const QWidget*>(child);
                    return c && !c->isWindow() && isControl(c);
                });
            const bool plainWindow = !qobject_cast<const QAbstractButton*>(shown[i]) &&
                                     !qobject_cast<const QAbstractScrollArea*>(shown[i]) &&
                                     !qobject_cast<const QComboBox*>(shown[i]);
            if (!(holdsControls && plainWindow) &&
                !parent->rect().adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(shown[i]->geometry()))
                problems.push_back(name(shown[i]) + " out of " + name(parent));
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                const QRect b = InkRect(*shown[j]);
                const QRect common = a.intersected(b);
                if (common.width() <= kOverlapSlack || common.height() <= kOverlapSlack)
                    continue;
                // A group box frames the controls that stand within it (a button may sit on its title line).
                if (qobject_cast<const QGroupBox*>(shown[i]) && a.contains(b.center()))
                    continue;
                if (qobject_cast<const QGroupBox*>(shown[j]) && b.contains(a.center()))
                    continue;
                problems.push_back(name(shown[i]) + " over " + name(shown[j]));
            }
        }
    }
    return problems;
}

std::vector<std::string> PlacementProblems(const QWidget& window, const QWidget* owner) {
    std::vector<std::string> problems;
    const QRect frame = window.frameGeometry();
    const auto rect = [](const QRect& r) {
        return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.x()) + "," +
               std::to_string(r.y());
    };
    if (!window.isVisible())
        problems.push_back("not visible");
    if (window.width() <= 1 || window.height() <= 1)
        problems.push_back("empty: " + rect(frame));
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return problems;
    const QRect work = screen->availableGeometry();
    if (!work.contains(frame))
        problems.push_back("not inside the screen's work area " + rect(work) + ": " + rect(frame));
    // Where centring puts it: on the owner's window, or on the work area; kept inside the work area.
    QRect expected = frame;
    expected.moveCenter((owner ? owner->window()->frameGeometry() : work).center());
    expected.moveRight(std::min(expected.right(), work.right()));
    expected.moveBottom(std::min(expected.bottom(), work.bottom()));
    expected.moveLeft(std::max(expected.left(), work.left()));
    expected.moveTop(std::max(expected.top(), work.top()));
    if (std::abs(expected.x() - frame.x()) > kCentreTolerance || std::abs(expected.y() - frame.y()) > kCentreTolerance)
        problems.push_back(std::string("not centred on its ") + (owner ? "owner" : "screen") + ": " + rect(frame) +
                           ", expected at " + std::to_string(expected.x()) + "," + std::to_string(expected.y()));
    return problems;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

} // namespace Velt::TestSupport
