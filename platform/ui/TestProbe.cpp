#include "platform/ui/TestProbe.h"

#include "platform/os/Paths.h"
#include "platform/ui/Wnd.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDockWidget>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSaveFile>
#include <QStyle>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cxxabi.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <typeinfo>
#include <vector>

namespace Velt::Platform {

namespace {

struct SProbe {
    std::string file;
    std::function<void(ProbeValues&)> state;
    QTimer* timer = nullptr;
};

SProbe& Probe() {
    static SProbe probe;
    return probe;
}

// The items an item view shows at most: enough for any list a test clicks in, short for a day's table.
constexpr int kMostViewItems = 400;

QJsonArray Rect(const QRect& r) {
    return QJsonArray{r.x(), r.y(), r.width(), r.height()};
}

QRect GlobalRect(const QWidget& widget, const QRect& local) {
    return QRect(widget.mapToGlobal(local.topLeft()), local.size());
}

std::string Demangled(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : type.name();
}

QString Clipped(const QString& text) {
    return text.size() > 400 ? text.left(400) : text;
}

QJsonObject Item(const QString& text, const QRect& rect, bool enabled, bool checked) {
    return QJsonObject{{"text", text}, {"rect", Rect(rect)}, {"enabled", enabled}, {"checked", checked}};
}

// The menu's or bar's actions with their places on the screen.
QJsonArray ActionItems(const QWidget& widget, const QList<QAction*>& actions,
                       const std::function<QRect(QAction*)>& geometry) {
    QJsonArray items;
    for (QAction* action : actions) {
        if (!action->isVisible() || action->isSeparator())
            continue;
        QJsonObject item =
            Item(action->text(), GlobalRect(widget, geometry(action)), action->isEnabled(), action->isChecked());
        if (action->menu())
            item["submenu"] = true;
        items.append(item);
    }
    return items;
}

// A tab narrower than its text needs (elided), or partly hidden by the bar's edge or its scroll buttons.
bool TabCut(const QTabBar& bar, int index) {
    const QRect rect = bar.tabRect(index);
    QRect shown = bar.rect();
    for (const QToolButton* scroll : bar.findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (scroll->isVisible())
            shown.setRight(std::min(shown.right(), scroll->geometry().left() - 1));
    const bool hidden = rect.intersects(shown) && !shown.contains(rect);
    const int needed = bar.fontMetrics().size(Qt::TextShowMnemonic, bar.tabText(index)).width() +
                       bar.style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, &bar);
    return hidden || (bar.elideMode() != Qt::ElideNone && rect.width() < needed);
}

// The view's visible cells, rows of the top level and of expanded branches, in order.
void ViewItems(const QAbstractItemView& view, const QModelIndex& parent, QJsonArray& items) {
    const QAbstractItemModel* model = view.model();
    const QRect shown = view.viewport()->rect();
    for (int row = 0; row < model->rowCount(parent) && items.size() < kMostViewItems; ++row)
        for (int column = 0; column < model->columnCount(parent); ++column) {
            const QModelIndex index = model->index(row, column, parent);
            const QRect rect = view.visualRect(index);
            if (rect.isValid() && rect.intersects(shown)) {
                QJsonObject item = Item(index.data().toString(), GlobalRect(*view.viewport(), rect),
                                        (index.flags() & Qt::ItemIsEnabled) != 0,
                                        index.data(Qt::CheckStateRole).toInt() == Qt::Checked);
                item["row"] = row;
                item["column"] = column;
                // Narrower than its text and icon need: shown cut or with an ellipsis.
                item["cut"] = view.sizeHintForIndex(index).width() > rect.width();
                item["selected"] = view.selectionModel() && view.selectionModel()->isSelected(index);
                items.append(item);
            }
            if (column == 0 && model->hasChildren(index)) {
                const auto* tree = qobject_cast<const QTreeView*>(&view);
                if (tree && tree->isExpanded(index))
                    ViewItems(view, index, items);
            }
        }
}

// The runs of letters and digits of an edit's text with the pixels they take.
QJsonArray TextParts(QLineEdit& line) {
    const QString shown = line.displayText();
    const int y = line.height() / 2;
    std::vector<int> firstX(shown.size() + 1, -1);
    for (int x = 0; x < line.width(); ++x) {
        const int at = line.cursorPositionAt(QPoint(x, y));
        if (at >= 0 && at <= shown.size() && firstX[at] < 0)
            firstX[at] = x;
    }
    QJsonArray parts;
    for (int start = 0; start < shown.size();) {
        if (!shown[start].isLetterOrNumber()) {
            ++start;
            continue;
        }
        int end = start;
        while (end < shown.size() && shown[end].isLetterOrNumber())
            ++end;
        if (firstX[start] >= 0 && firstX[end] > firstX[start])
            parts.append(Item(shown.mid(start, end - start),
                              GlobalRect(line, QRect(firstX[start], 0, firstX[end] - firstX[start], line.height())),
                              true, false));
        start = end;
    }
    return parts;
}

QJsonObject Describe(QWidget& widget) {
    QJsonObject out{{"class", widget.metaObject()->className()},
                    {"name", widget.objectName()},
                    {"rect", Rect(GlobalRect(widget, widget.rect()))},
                    {"enabled", widget.isEnabled()},
                    {"focus", widget.hasFocus()}};
    QString text;
    QJsonArray items;
    if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        text = button->text();
        out["checkable"] = button->isCheckable();
        out["checked"] = button->isChecked();
        if (auto* tool = qobject_cast<QToolButton*>(button); tool && tool->defaultAction())
            text = tool->defaultAction()->text();
    } else if (auto* label = qobject_cast<QLabel*>(&widget)) {
        text = label->text();
    } else if (auto* line = qobject_cast<QLineEdit*>(&widget)) {
        text = line->text();
    } else if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
        text = combo->currentText();
        for (int i = 0; i < combo->count(); ++i)
            items.append(QJsonObject{{"text", combo->itemText(i)}});
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(&widget)) {
        text = spin->text();
        // The parts of a date or time ("15", "Jan", "2024", "08") where they stand, for a click on one.
        if (qobject_cast<QDateTimeEdit*>(spin))
            if (auto* box = spin->findChild<QLineEdit*>())
                items = TextParts(*box);
    } else if (auto* edit = qobject_cast<QTextEdit*>(&widget)) {
        text = Clipped(edit->toPlainText());
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(&widget)) {
        text = Clipped(plain->toPlainText());
    } else if (auto* group = qobject_cast<QGroupBox*>(&widget)) {
        text = group->title();
        out["checkable"] = group->isCheckable();
        out["checked"] = group->isChecked();
    } else if (auto* dock = qobject_cast<QDockWidget*>(&widget)) {
        text = dock->windowTitle();
        out["floating"] = dock->isFloating();
    } else if (auto* progress = qobject_cast<QProgressBar*>(&widget)) {
        out["value"] = progress->value();
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(&widget)) {
        out["value"] = slider->value();
    } else if (auto* menu = qobject_cast<QMenu*>(&widget)) {
        text = menu->title();
        items = ActionItems(widget, menu->actions(), [menu](QAction* a) { return menu->actionGeometry(a); });
    } else if (auto* bar = qobject_cast<QMenuBar*>(&widget)) {
        items = ActionItems(widget, bar->actions(), [bar](QAction* a) { return bar->actionGeometry(a); });
    } else if (auto* tabs = qobject_cast<QTabBar*>(&widget)) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i))
                continue; // a hidden tab is no place a person can see or click
            QJsonObject item = Item(tabs->tabText(i), GlobalRect(widget, tabs->tabRect(i)), tabs->isTabEnabled(i),
                                    i == tabs->currentIndex());
            item["cut"] = TabCut(*tabs, i);
            items.append(item);
        }
    } else if (auto* view = qobject_cast<QAbstractItemView*>(&widget);
               view && view->model() && !qobject_cast<QHeaderView*>(view)) {
        ViewItems(*view, view->rootIndex(), items);
    }
    if (CWnd* wnd = CWnd::FromWidget(&widget)) {
        out["cwnd"] = QString::fromStdString(Demangled(typeid(*wnd)));
        out["id"] = static_cast<int>(wnd->GetDlgCtrlID());
        if (text.isEmpty())
            text = QString::fromStdString(wnd->GetWindowText());
        ProbeValues values;
        wnd->ProbeState(values);
        if (!values.empty()) {
            QJsonObject state;
            for (const auto& [name, value] : values)
                state[QString::fromStdString(name)] = QString::fromStdString(value);
            out["state"] = state;
        }
    }
    out["text"] = text;
    if (!widget.toolTip().isEmpty())
        out["tip"] = widget.toolTip();
    if (!items.isEmpty())
        out["items"] = items;
    return out;
}

void AddVisibleChildren(QWidget& widget, QJsonArray& widgets) {
    for (QObject* child : widget.children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow() || !w->isVisible())
            continue;
        widgets.append(Describe(*w));
        AddVisibleChildren(*w, widgets);
    }
}

QString WindowKind(const QWidget& window) {
    switch (window.windowType()) {
    case Qt::Popup:
        return "popup";
    case Qt::ToolTip:
        return "tooltip";
    case Qt::Dialog:
    case Qt::Sheet:
        return "dialog";
    case Qt::Tool:
        return "tool";
    default:
        return "window";
    }
}

QByteArray Document(int request) {
    QJsonObject state;
    if (Probe().state) {
        ProbeValues values;
        Probe().state(values);
        for (const auto& [name, value] : values)
            state[QString::fromStdString(name)] = QString::fromStdString(value);
    }
    QJsonArray windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        QJsonObject out = Describe(*window);
        out["title"] = window->windowTitle();
        out["kind"] = WindowKind(*window);
        out["frame"] = Rect(window->frameGeometry());
        out["active"] = window->isActiveWindow();
        out["modal"] = window == QApplication::activeModalWidget();
        out["activePopup"] = window == QApplication::activePopupWidget();
        QJsonArray widgets;
        AddVisibleChildren(*window, widgets);
        out["widgets"] = widgets;
        windows.append(out);
    }
    return QJsonDocument(QJsonObject{{"request", request}, {"state", state}, {"windows", windows}}).toJson();
}

void Answer() {
    const std::filesystem::path request = Probe().file + ".request";
    std::error_code error;
    if (!std::filesystem::exists(request, error))
        return;
    int number = 0;
    {
        std::ifstream in(request);
        in >> number;
    }
    std::filesystem::remove(request, error);
    // Replaced whole at once, so that the test never reads half a document.
    QSaveFile out(QString::fromStdString(Probe().file));
    if (out.open(QIODevice::WriteOnly)) {
        out.write(Document(number));
        out.commit();
    }
}

} // namespace

bool InstallTestProbe() {
    SProbe& probe = Probe();
    if (probe.timer)
        return true;
    probe.file = GetEnvironment("VELT_TEST_PROBE");
    if (probe.file.empty() || !QApplication::instance())
        return false;
    // A request is looked for on the GUI thread's event loop, in every modal loop too, so that the answer shows
    // what the windows hold once the events before it have been handled.
    probe.timer = new QTimer(QApplication::instance());
    probe.timer->setInterval(15);
    QObject::connect(probe.timer, &QTimer::timeout, [] { Answer(); });
    probe.timer->start();
    return true;
}

bool IsTestProbeOn() {
    return Probe().timer != nullptr;
}

void SetTestProbeState(std::function<void(ProbeValues&)> provider) {
    Probe().state = std::move(provider);
}

} // namespace Velt::Platform
