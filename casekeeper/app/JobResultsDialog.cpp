#include "casekeeper/app/JobResultsDialog.h"

#include "platform/os/UserPrompt.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>
#include <string>

namespace Velt::CaseKeeper {

using namespace Platform;

namespace {
constexpr UINT kDetailsGroupId = 1017;
constexpr int kDetailColumn = 2;

// The Detail column's cells show their whole text on as many lines as it needs, broken between words and, in a path
// longer than the column, anywhere: a detail (a recording's path, an error's reason after it) reads without
// scrolling sideways. The column's width is fixed before the rows come, so each row's height is known.
class CWrappedDetailDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        const QString text = item.text;
        item.text.clear();
        QStyle* style = item.widget ? item.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
        painter->save();
        painter->setPen(
            item.palette.color((item.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(item.font);
        painter->drawText(TextRect(option.rect), kFlags, text);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const auto* view = qobject_cast<const QTreeView*>(option.widget);
        if (!view)
            return size;
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        const QRect cell(0, 0, view->header()->sectionSize(index.column()), size.height());
        const QRect text = TextRect(cell);
        const int height =
            QFontMetrics(item.font).boundingRect(text.left(), 0, text.width(), 1 << 20, kFlags, item.text).height();
        size.setHeight(std::max(size.height(), height + cell.height() - text.height()));
        return size;
    }

    // The room around a cell's text.
    static constexpr int kPadding = 8;

private:
    static constexpr int kFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWrapAnywhere;
    static QRect TextRect(const QRect& cell) { return cell.adjusted(kPadding / 2, 2, -kPadding / 2, -2); }
};
} // namespace

CReportDialog::CReportDialog(CJobResults results, std::string title, std::string information, CWnd* parent)
    : CDialog(139, parent), m_Results(std::move(results)), m_Title(std::move(title)),
      m_Information(std::move(information)) {
    MapCommand(kAllId, [this] { OnFilterChanged(); });
    MapCommand(kOnlyErrorsId, [this] { OnFilterChanged(); });
    MapCommand(kOnlySuccessId, [this] { OnFilterChanged(); });
    MapCommand(kCopyId, [this] { OnCopy(); });
}

void CReportDialog::BuildDialog() {
    SetDialogFont("Microsoft Sans Serif", 10);
    SetDialogSize(219, 223);
    SetDialogCaption("Results report");
    CreateControl(m_Totals, "Totals", BS_GROUPBOX, 7, 4, 205, 40, kTotalsId);
    CreateControl(m_Success, "Successful: ", SS_LEFT, 16, 16, 120, 10, kSuccessId);
    CreateControl(m_Failed, "Failed: ", SS_LEFT, 16, 29, 120, 10, kFailedId);
    CreateControl(m_InfoGroup, "Info", BS_GROUPBOX, 7, 47, 205, 52, kInfoGroupId);
    CreateControl(m_Info, "", WS_BORDER | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL, 13, 58, 193, 36,
                  kInfoId);
    CreateControl(m_Details, "Details", BS_GROUPBOX, 7, 102, 205, 98, kDetailsGroupId);
    CreateControl(m_All, "All", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 13, 114, 40, 10, kAllId);
    CreateControl(m_OnlyErrors, "Only Errors", BS_AUTORADIOBUTTON, 56, 114, 62, 10, kOnlyErrorsId);
    CreateControl(m_OnlySuccess, "Only Success", BS_AUTORADIOBUTTON, 121, 114, 66, 10, kOnlySuccessId);
    CreateControl(m_Copy, "Copy", BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 13, 184, 60, 13, kCopyId);
    CreateControl(m_Table, "", LVS_REPORT | WS_BORDER | WS_TABSTOP, 13, 127, 193, 54, kTableId);
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 162, 204, 50, 14, IDOK);
}

void CReportDialog::DoDataExchange(CDataExchange* dx) {
    DDX_Radio(dx, kAllId, m_iFilter);
}

bool CReportDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(m_Title);
    m_Copy.SetWindowText("Copy to Clipboard");
    m_Totals.SetWindowText("Total processed: " + std::to_string(m_Results.Entries.size()));
    m_Results.BuildTexts();
    m_Success.SetWindowText("Successful: " + std::to_string(m_Results.SuccessCount));
    m_Failed.SetWindowText("Failed: " + std::to_string(m_Results.ErrorCount));
    m_Info.SetWindowText(m_Information);
    m_Table.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_Table.InsertColumn(0, "N", LVCFMT_CENTER, 40);
    m_Table.InsertColumn(1, "Status", LVCFMT_LEFT, 120);
    m_Table.InsertColumn(2, "Detail", LVCFMT_LEFT, 1400);
    // The Detail column takes what the table leaves beside the other two and the vertical scroll bar, and wraps its
    // texts into that width (a row as high as its detail needs); the whole detail is the cell's tooltip too.
    if (auto* tree = qobject_cast<QTreeWidget*>(m_Table.Widget())) {
        tree->setUniformRowHeights(false);
        tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        tree->setItemDelegateForColumn(kDetailColumn, new CWrappedDetailDelegate(tree));
        m_Table.SetColumnWidth(kDetailColumn, DetailRoom(tree->width()));
    }
    // Sized for every outcome, whichever filter shows first.
    m_iFilter = kFilterAll;
    FillTable();
    FitToContent();
    m_iFilter = m_Results.ErrorCount != 0 ? kFilterErrors : kFilterAll;
    FillTable();
    UpdateData(FALSE);
    return true;
}

void CReportDialog::FitToContent() {
    auto* tree = qobject_cast<QTreeWidget*>(m_Table.Widget());
    auto* info = qobject_cast<QPlainTextEdit*>(m_Info.Widget());
    QWidget* dialog = Widget();
    if (!tree || !info || !dialog)
        return;
    // The width that shows every detail and every line of the information on one line, and the height that shows
    // every row and every line, as far as the screen's work area leaves room around the dialog's frame.
    const int scrollBar = tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
    int detailWidth = 0;
    for (std::size_t i = 0; i < m_Results.Entries.size(); ++i)
        detailWidth = std::max(detailWidth,
                               tree->fontMetrics().horizontalAdvance(QString::fromStdString(m_Results.DetailText(i))));
    const int tableWidth = 2 * tree->frameWidth() + scrollBar + m_Table.GetColumnWidth(0) + m_Table.GetColumnWidth(1) +
                           detailWidth + CWrappedDetailDelegate::kPadding + 2;
    const QStringList lines = QString::fromStdString(m_Information).split('\n');
    int lineWidth = 0;
    for (const QString& line : lines)
        lineWidth = std::max(lineWidth, info->fontMetrics().horizontalAdvance(line));
    const int textMargins = 2 * info->frameWidth() + 2 * int(info->document()->documentMargin());
    const int infoWidth = textMargins + lineWidth + scrollBar + 4;
    const CRect screen = GetMonitorWorkArea();
    // Room the window manager's frame and title bar take beside the dialog.
    constexpr int kFrameRoom = 64;
    const int roomX = screen.IsRectEmpty() ? 0 : std::max(0, screen.Width() - kFrameRoom - dialog->width());
    const int dx = std::min(roomX, std::max({0, tableWidth - tree->width(), infoWidth - info->width()}));
    m_Table.SetColumnWidth(kDetailColumn, DetailRoom(tree->width() + dx));
    int rowsHeight = tree->header()->sizeHint().height() + 2 * tree->frameWidth();
    for (int row = 0; row < tree->topLevelItemCount(); ++row)
        rowsHeight += tree->sizeHintForRow(row);
    const int infoHeight = textMargins + int(lines.size()) * info->fontMetrics().lineSpacing() +
                           (infoWidth > info->width() + dx ? scrollBar : 0) + 2;
    int roomY = screen.IsRectEmpty() ? 0 : std::max(0, screen.Height() - kFrameRoom - dialog->height());
    // The information grows first, up to a dozen lines; the table takes what is left.
    const int infoDy =
        std::min({roomY, std::max(0, infoHeight - info->height()), 12 * info->fontMetrics().lineSpacing()});
    roomY -= infoDy;
    const int tableDy = std::min(roomY, std::max(0, rowsHeight - tree->height()));
    // With every row in sight the vertical scroll bar never shows, and the Detail column takes its place too.
    if (rowsHeight <= tree->height() + tableDy)
        m_Table.SetColumnWidth(kDetailColumn, DetailRoom(tree->width() + dx) + scrollBar);
    if (dx == 0 && infoDy == 0 && tableDy == 0)
        return;
    const auto move = [](Platform::CWnd& control, int x, int y, int w, int h) {
        if (QWidget* widget = control.Widget())
            widget->setGeometry(widget->geometry().adjusted(x, y, x + w, y + h));
    };
    move(m_Totals, 0, 0, dx, 0);
    move(m_InfoGroup, 0, 0, dx, infoDy);
    move(m_Info, 0, 0, dx, infoDy);
    move(m_Details, 0, infoDy, dx, tableDy);
    for (Platform::CWnd* radio : {&m_All, &m_OnlyErrors, &m_OnlySuccess})
        move(*radio, 0, infoDy, 0, 0);
    move(m_Table, 0, infoDy, dx, tableDy);
    move(m_Copy, 0, infoDy + tableDy, 0, 0);
    move(m_Ok, dx, infoDy + tableDy, 0, 0);
    dialog->setFixedSize(dialog->width() + dx, dialog->height() + infoDy + tableDy);
}

int CReportDialog::DetailRoom(int tableWidth) {
    auto* tree = qobject_cast<QTreeWidget*>(m_Table.Widget());
    if (!tree)
        return 80;
    const int scrollBar = tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
    return std::max(80, tableWidth - 2 * tree->frameWidth() - scrollBar - m_Table.GetColumnWidth(0) -
                            m_Table.GetColumnWidth(1));
}

void CReportDialog::FillTable() {
    m_ClipboardText.clear();
    m_Table.DeleteAllItems();
    for (std::size_t i = 0; i < m_Results.Entries.size(); ++i) {
        const bool success = m_Results.Entries[i].Status == CJobResults::kSuccess;
        if ((m_iFilter == kFilterErrors && success) || (m_iFilter == kFilterSuccess && !success))
            continue;
        const std::string number = m_Results.NumberText(i);
        const std::string status = m_Results.StatusText(i);
        const std::string detail = m_Results.DetailText(i);
        const int row = m_Table.InsertItem(m_Table.GetItemCount(), number);
        m_Table.SetItemText(row, 1, status);
        m_Table.SetItemText(row, kDetailColumn, detail);
        if (auto* tree = qobject_cast<QTreeWidget*>(m_Table.Widget()))
            if (QTreeWidgetItem* item = tree->topLevelItem(row))
                item->setToolTip(kDetailColumn, QString::fromStdString(detail));
        m_ClipboardText += number + "\t" + status + "\t" + detail + "\r\n";
    }
}

void CReportDialog::OnFilterChanged() {
    UpdateData(TRUE);
    FillTable();
}

void CReportDialog::ChooseFilter(int filter) {
    static constexpr UINT kIds[] = {kAllId, kOnlyErrorsId, kOnlySuccessId};
    if (filter >= 0 && filter < 3)
        ClickButton(kIds[filter]);
}

void CReportDialog::OnCopy() {
    if (m_ClipboardText.empty())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        MessageBox("Cannot open the Clipboard", {}, MB_OK);
        return;
    }
    clipboard->setText(QString::fromStdString(m_ClipboardText));
}

} // namespace Velt::CaseKeeper
