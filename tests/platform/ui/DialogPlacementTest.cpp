// Dialogs as a person meets them: a dialog shows at the size its layout gives (also when the layout sets it while
// it makes the controls, or the dialog grows while it initialises), in its own font, with its caption, centred on
// its owner or on the screen; a property sheet is as large as its largest page; dialog units come from the font.

#include "platform/gdi/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/PropertySheet.h"
#include "tests/support/WindowChecks.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Velt::Platform;
using Velt::TestSupport::JoinLines;
using Velt::TestSupport::PlacementProblems;
using Velt::TestSupport::TextsThatDoNotFit;

namespace {

// Sets font, size and caption while it makes its controls, as a dialog template would; may grow while it
// initialises.
class CLaidOutDialog : public CDialog {
public:
    explicit CLaidOutDialog(int growBy = 0, CWnd* parent = nullptr) : CDialog(0u, parent), m_iGrowBy(growBy) {}

protected:
    void BuildDialog() override {
        SetDialogFont("MS Shell Dlg", 8);
        SetDialogSize(200, 90);
        SetDialogCaption("Laid Out");
        CreateControl(m_Label, "Modify beats label related to the deleted rhythm", SS_LEFT, 7, 7, 186, 8, 100);
        CreateControl(m_Check, "Do not use V beats", BS_AUTOCHECKBOX, 7, 20, 120, 10, 101);
        CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON, 143, 69, 50, 14, IDOK);
    }
    bool OnInitDialog() override {
        CDialog::OnInitDialog();
        if (m_iGrowBy > 0) {
            CRect window;
            GetWindowRect(&window);
            MoveWindow(window.left, window.top, window.Width(), window.Height() + m_iGrowBy);
        }
        return true;
    }

public:
    int m_iGrowBy;
    CStatic m_Label;
    CButton m_Check, m_Ok;
};

class DialogPlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        m_pOwner = std::make_unique<QWidget>();
        m_pOwner->setGeometry(work.x() + 40, work.y() + 30, 700, 500);
        m_pOwner->show();
        SetMainWindow(m_pOwner.get());
    }
    void TearDown() override { SetMainWindow(nullptr); }

    // Runs the dialog, looks at it while it shows and returns what the answerer saw as (size, problems).
    template <class Dialog> std::vector<std::string> Problems(Dialog& dialog, const QWidget* owner, QSize* size) {
        std::vector<std::string> problems;
        CScopedDialogAnswerer answer([&](CDialog& shown) {
            problems = PlacementProblems(*shown.Widget(), owner);
            for (const std::string& text : TextsThatDoNotFit(*shown.Widget()))
                problems.push_back(text);
            if (size)
                *size = shown.Widget()->size();
            shown.EndDialog(IDCANCEL);
        });
        dialog.DoModal();
        return problems;
    }

    std::unique_ptr<QWidget> m_pOwner;
};

TEST_F(DialogPlacementTest, DialogSizedWhileItIsBuiltShowsAtThatSizeCentredOnTheMainWindow) {
    CLaidOutDialog dialog;
    QSize size;
    QString caption;
    QFont font;
    CScopedDialogAnswerer answer([&](CDialog& shown) {
        EXPECT_TRUE(JoinLines(PlacementProblems(*shown.Widget(), m_pOwner.get())).empty())
            << JoinLines(PlacementProblems(*shown.Widget(), m_pOwner.get()));
        size = shown.Widget()->size();
        caption = shown.Widget()->windowTitle();
        font = dialog.m_Label.Widget()->font();
        shown.EndDialog(IDCANCEL);
    });
    dialog.DoModal();
    const CRect expected = dialog.DialogRect(0, 0, 200, 90);
    EXPECT_EQ(size, QSize(expected.Width(), expected.Height()));
    EXPECT_EQ(caption, "Laid Out");
    EXPECT_EQ(font.family(), dialog.DialogFont().family());
    EXPECT_EQ(font.pixelSize(), dialog.DialogFont().pixelSize());
}

TEST_F(DialogPlacementTest, DialogCentresOnItsParentOrOnTheScreen) {
    // The parent's window, wherever the main window is.
    CWnd parent;
    ASSERT_TRUE(parent.Create("", WS_POPUP | WS_VISIBLE, CRect(300, 200, 800, 600), nullptr));
    CLaidOutDialog child(0, &parent);
    EXPECT_EQ(JoinLines(Problems(child, parent.Widget(), nullptr)), "");
    // Nothing to belong to: the middle of the screen.
    SetMainWindow(nullptr);
    CLaidOutDialog alone;
    EXPECT_EQ(JoinLines(Problems(alone, nullptr, nullptr)), "");
}

TEST_F(DialogPlacementTest, DialogThatGrowsWhileItInitialisesKeepsTheGrowthAndIsCentred) {
    CLaidOutDialog plain;
    QSize plainSize;
    EXPECT_EQ(JoinLines(Problems(plain, m_pOwner.get(), &plainSize)), "");
    CLaidOutDialog grown(60);
    QSize grownSize;
    EXPECT_EQ(JoinLines(Problems(grown, m_pOwner.get(), &grownSize)), "");
    EXPECT_EQ(grownSize, plainSize + QSize(0, 60));
}

// A page that sets its size while it makes its controls; its texts are in its own font.
class CSizedPage : public CPropertyPage {
public:
    CSizedPage(const char* title, int width, int height) : CPropertyPage(title), m_iWidth(width), m_iHeight(height) {}
    int initialised = 0;

protected:
    void BuildDialog() override {
        SetDialogSize(m_iWidth, m_iHeight);
        CreateControl(m_Group, "Leads to be used for detection", BS_GROUPBOX, 7, 7, m_iWidth - 14, 40, IDC_STATIC);
        CreateControl(m_Radio, "Medium Sensitivity", BS_AUTORADIOBUTTON | WS_GROUP, 14, 20, 100, 10, 100);
    }
    bool OnInitDialog() override {
        ++initialised;
        return CPropertyPage::OnInitDialog();
    }

private:
    int m_iWidth, m_iHeight;
    CButton m_Group, m_Radio;
};

TEST_F(DialogPlacementTest, SheetTakesTheSizeOfItsLargestPageAndInitialisesPagesWhenShown) {
    CSizedPage small("Small", 150, 60);
    CSizedPage large("Large", 260, 200);
    CPropertySheet sheet("Settings");
    sheet.AddPage(&small);
    sheet.AddPage(&large);
    CScopedDialogAnswerer answer([&](CDialog& shown) {
        EXPECT_EQ(JoinLines(PlacementProblems(*shown.Widget(), m_pOwner.get())), "");
        EXPECT_EQ(JoinLines(TextsThatDoNotFit(*shown.Widget())), "");
        const auto* tabs = shown.Widget()->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        const CRect largest = large.DialogRect(0, 0, 260, 200);
        EXPECT_GE(tabs->currentWidget()->width(), largest.Width());
        EXPECT_GE(tabs->currentWidget()->height(), largest.Height());
        // Laid out at once, initialised only when shown.
        EXPECT_TRUE(large.IsWindow());
        EXPECT_EQ(large.initialised, 0);
        EXPECT_TRUE(sheet.SetActivePage(1));
        EXPECT_EQ(large.initialised, 1);
        EXPECT_EQ(JoinLines(TextsThatDoNotFit(*shown.Widget())), "");
        shown.EndDialog(IDCANCEL);
    });
    sheet.DoModal();
    EXPECT_EQ(small.initialised, 1);
}

TEST_F(DialogPlacementTest, DialogUnitsComeFromTheAverageLetterWidthAndLineHeightOfTheDialogFont) {
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    for (const auto& [face, points] : {std::pair{"MS Shell Dlg", 8}, {"MS Sans Serif", 8}, {"Tahoma", 10}}) {
        CWnd window;
        window.SetDialogFont(face, points);
        CFont font;
        font.CreatePointFont(points * 10, face);
        const QFontMetricsF fm(font.ToQFont());
        // Four horizontal units are the average width of the 52 letters; eight vertical ones the height of a line.
        const CRect units = window.DialogRect(0, 0, 400, 800);
        EXPECT_NEAR(units.Width(), 100 * fm.horizontalAdvance(letters) / 52, 0.5) << face;
        EXPECT_EQ(units.Height(), 100 * std::ceil(fm.height())) << face;
        // A text of two lines fits in sixteen units, as templates lay it out.
        const QRect twoLines =
            QFontMetrics(font.ToQFont())
                .boundingRect(QRect(0, 0, 40, 1000), Qt::TextWordWrap, QStringLiteral("Minimum Length"));
        EXPECT_LE(twoLines.height(), window.DialogRect(0, 0, 4, 16).Height()) << face;
    }
}

TEST_F(DialogPlacementTest, GroupBoxFrameRunsThroughTheMiddleOfItsTitle) {
    CWnd parent;
    ASSERT_TRUE(parent.Create("", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 120), nullptr));
    parent.SetDialogFont("MS Shell Dlg", 8);
    CButton group;
    ASSERT_TRUE(parent.CreateControl(group, "Bradycardia", BS_GROUPBOX, 7, 7, 150, 40, IDC_STATIC));
    const QImage image = group.Widget()->grab().toImage();
    const int middle = group.Widget()->fontMetrics().height() / 2;
    const auto darkRow = [&](int x) {
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 200)
                return y;
        return -1;
    };
    // Right of the title the top line is at the title's middle; over the title the line stops, and the text
    // (dark, above the line) is what shows first.
    EXPECT_EQ(darkRow(image.width() - 10), middle);
    const QRect title = GroupBoxTitleRect(*group.Widget(), QStringLiteral("Bradycardia"));
    EXPECT_LT(darkRow(title.center().x()), middle);
}

TEST_F(DialogPlacementTest, FileFiltersShowEachPatternOnce) {
    const std::pair<const char*, const char*> cases[] = {
        {"ISHNE Files (*.ecg)|*.ecg|All Files (*.*)|*.*||", "ISHNE Files (*.ecg);;All Files (*)"},
        {"CSV File(*.csv)|*.csv|All|*.txt;*.log||", "CSV File (*.csv);;All (*.txt *.log)"},
        {"Images (*.png;*.bmp)|*.png;*.bmp||", "Images (*.png *.bmp)"},
        {"Recordings (binary)|*.ecg||", "Recordings (binary) (*.ecg)"},
    };
    for (const auto& [windows, qt] : cases)
        EXPECT_EQ(CFileDialog::QtFilter(windows), qt) << windows;
}

} // namespace
