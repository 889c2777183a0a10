// The library's controls on a real X server (Xvfb, started by the test): a window holding one of each, shown centred
// on the screen with its texts inside their controls, and every popup the controls open (the colour picker's
// swatches, a popup bar, the floating bar it tears off into, a tooltip, the property grid's drop-down list,
// calendar and its text and date-time dialogs), and the library's dialogs built on them (the protocol editor with its
// in-cell combos, the ready-made list dialog), each shown inside the screen where it belongs. Each is written as a
// PNG (snapshots/smoke-controls-<name>.png) for a person to look at.
// Skipped, saying why, without Xvfb.

#include "graphics/controls/BitmapButton.h"
#include "graphics/controls/ColorEdit.h"
#include "graphics/controls/ColorPickerCtrl.h"
#include "graphics/controls/CustomDrawSliderCtrl.h"
#include "graphics/controls/HyperLink.h"
#include "graphics/controls/MultilineList.h"
#include "graphics/controls/PropertyGrid.h"
#include "graphics/controls/PropertyGridEditors.h"
#include "graphics/controls/SkinButton.h"
#include "graphics/controls/StringListCtrl.h"
#include "graphics/controls/TextProgressCtrl.h"
#include "graphics/dialogs/DynDialogEx.h"
#include "graphics/dialogs/ProtocolDialog.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"
#include "tests/smoke/XvfbServer.h"
#include "tests/support/WindowChecks.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

using namespace Velt::Platform;
using namespace Velt::Graphics;
using namespace Velt::TestSupport;

namespace {

std::string Rect(const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.x()) + "," +
           std::to_string(r.y());
}

// A window shown on the screen: mapped, not empty, inside the work area.
std::vector<std::string> ShownInsideTheScreen(const QWidget& window, const std::string& name) {
    std::vector<std::string> problems;
    if (!window.isVisible() || !window.windowHandle() || !window.windowHandle()->isExposed())
        problems.push_back(name + ": not shown");
    const QRect frame = window.frameGeometry();
    if (frame.width() <= 1 || frame.height() <= 1)
        problems.push_back(name + ": empty " + Rect(frame));
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    if (!work.contains(frame))
        problems.push_back(name + ": not inside the work area " + Rect(work) + ": " + Rect(frame));
    return problems;
}

void Key(QWidget* widget, int key) {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

void Mouse(QWidget* widget, QEvent::Type type, const QPoint& local) {
    const QPoint global = widget->mapToGlobal(local);
    QCursor::setPos(global);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(local), QPointF(global), button,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

bool WaitExposed(QWidget& window) {
    return ProcessEventsUntil(
        [&window] { return window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed(); }, 5000);
}

class ControlsSmokeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_Skip = StartQtOnXvfb(); }
    void SetUp() override {
        if (!s_Skip.empty())
            GTEST_SKIP() << s_Skip;
        ASSERT_TRUE(window.Create("Controls", WS_CAPTION, CRect(0, 0, 560, 400), nullptr));
        window.SetDialogFont("MS Shell Dlg", 8);
        window.SetBackgroundColour(GetSysColor(COLOR_BTNFACE));
    }
    void Look(QWidget& shown, const std::string& name) {
        if (SaveSnapshot(shown.grab().toImage(), "smoke-controls-" + name).empty())
            problems.push_back(name + ": no snapshot written");
    }
    // A dialog over the window: shown centred on it with its texts inside their controls, and written as a PNG.
    void CheckDialog(QWidget& shown, const std::string& name) {
        WaitExposed(shown);
        ProcessEventsUntil([] { return false; }, 100);
        for (const std::string& p : PlacementProblems(shown, window.Widget()))
            problems.push_back(name + ": " + p);
        for (const std::string& p : TextsThatDoNotFit(shown))
            problems.push_back(name + ": " + p);
        Look(shown, name);
    }
    void ShowWindow() {
        window.ShowWindow(SW_SHOW);
        window.CenterWindow();
        ASSERT_TRUE(WaitExposed(*window.Widget()));
        ProcessEventsUntil([] { return false; }, 100);
    }

    static inline std::string s_Skip;
    CWnd window;
    std::vector<std::string> problems;
};

TEST_F(ControlsSmokeTest, WindowWithEveryControlShowsCentredWithItsTextsInside) {
    COXBitmapButton plain, dropDown, toggle;
    ASSERT_TRUE(plain.Create("Analyse\nRuns the analysis", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 36), &window, 1));
    ASSERT_TRUE(dropDown.Create("Leads", WS_CHILD | WS_VISIBLE, CRect(120, 10, 220, 36), &window, 2));
    dropDown.SetStyleEx(BBSX_DROPDOWN);
    ASSERT_TRUE(toggle.Create("Grid", WS_CHILD | WS_VISIBLE, CRect(230, 10, 330, 36), &window, 3));
    toggle.SetStyleEx(BBSX_TOGGLE);
    toggle.SetStateEx(BBST_CHECKED);
    COXColorPickerButton colour;
    ASSERT_TRUE(colour.Create("", WS_CHILD | WS_VISIBLE, CRect(340, 10, 400, 36), &window, 4));
    colour.SetColor(RGB(200, 0, 0));
    CxSkinButton skin;
    ASSERT_TRUE(skin.Create("Skinned", WS_CHILD | WS_VISIBLE, CRect(410, 10, 540, 36), &window, 5));
    QTemporaryDir skins;
    QImage face(130, 26, QImage::Format_RGB32);
    face.fill(qRgb(170, 200, 240));
    face.save(skins.filePath("normal.png"));
    face.fill(qRgb(120, 150, 200));
    face.save(skins.filePath("down.png"));
    skin.SetSkin({skins.filePath("normal.png").toStdString(), skins.filePath("down.png").toStdString()}, 1, 1, 3);
    CColorEdit edit;
    ASSERT_TRUE(edit.Create("25 mm/s", WS_CHILD | WS_VISIBLE, CRect(10, 50, 110, 72), &window, 6));
    edit.SetColor(RGB(255, 255, 210), RGB(255, 255, 210), RGB(0, 0, 128));
    edit.EnableWindow(FALSE);
    CCustomDrawSliderCtrl slider;
    ASSERT_TRUE(slider.Create("", WS_CHILD | WS_VISIBLE, CRect(120, 46, 330, 86), &window, 7));
    slider.SetRange(0, 100);
    slider.SetPos(40);
    slider.SetText("Gain");
    CTextProgressCtrl progress;
    ASSERT_TRUE(progress.Create("", WS_CHILD | WS_VISIBLE, CRect(340, 50, 540, 70), &window, 8));
    progress.SetPos(60);
    std::map<std::string, bool> names{{"I", true}, {"II", false}, {"V1", true}};
    CStringListCtrl strings(names);
    ASSERT_TRUE(strings.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 100, 130, 200), &window, 9));
    CStatic linkText;
    ASSERT_TRUE(linkText.Create("Help on the web", WS_CHILD | WS_VISIBLE, CRect(10, 210, 130, 226), &window, 10));
    CHyperLink link;
    link.ConvertStaticToHyperlink(&linkText, "https://example.org/");
    CMultilineList list;
    ASSERT_TRUE(list.Create(&window, CRect(140, 100, 540, 380), 11));
    list.SetSize(2, 6);
    list.SetColWidth(0, 120);
    list.SetColWidth(1, 250);
    list.SetColHeading(0, "Key");
    list.SetColHeading(1, "Action");
    for (int row = 0; row < 6; ++row) {
        list.SetCellText(0, row, "Ctrl+" + std::string(1, static_cast<char>('A' + row)), static_cast<DWORD>(row));
        list.SetCellText(1, row,
                         row % 2 ? "A long description of what the key does, wrapped over more lines." : "Short");
    }
    ShowWindow();
    QWidget& shown = *window.Widget();
    for (const std::string& p : PlacementProblems(shown, nullptr))
        problems.push_back("window: " + p);
    for (const std::string& p : TextsThatDoNotFit(shown))
        problems.push_back("window: " + p);
    // The owner-drawn buttons draw their own captions: each fits its button.
    for (COXBitmapButton* button : {&plain, &dropDown, &toggle}) {
        const CSize fit = button->GetFitButtonSize();
        const CRect rc = button->GetClientRect();
        if (fit.cx > rc.Width() || fit.cy > rc.Height())
            problems.push_back("button \"" + button->GetText() + "\" needs " + std::to_string(fit.cx) + "x" +
                               std::to_string(fit.cy));
    }
    Look(shown, "window");
    EXPECT_EQ(JoinLines(problems), "");
}

TEST_F(ControlsSmokeTest, ColourPickerPopupDropsBelowItsButton) {
    COXColorPickerButton colour;
    ASSERT_TRUE(colour.Create("", WS_CHILD | WS_VISIBLE, CRect(20, 20, 80, 46), &window, 4));
    ShowWindow();
    CScopedPopupAnswerer answer([this, &colour](CWnd& popup) {
        QWidget& bar = *popup.Widget();
        WaitExposed(bar);
        ProcessEventsUntil([] { return false; }, 100);
        for (const std::string& p : ShownInsideTheScreen(bar, "colour popup"))
            problems.push_back(p);
        CRect button;
        colour.GetWindowRect(&button);
        if (bar.frameGeometry().topLeft() != QPoint(button.left, button.bottom))
            problems.push_back("colour popup at " + Rect(bar.frameGeometry()) + ", not below its button");
        Look(bar, "colorpicker-popup");
        Key(&bar, Qt::Key_Right);
        Key(&bar, Qt::Key_Return);
    });
    colour.Click();
    EXPECT_EQ(answer.Calls(), 1);
    EXPECT_EQ(colour.GetColor(), RGB(0, 0, 0));
    EXPECT_EQ(JoinLines(problems), "");
}

TEST_F(ControlsSmokeTest, PopupBarTearsOffIntoAFloatingBarWhereItIsDropped) {
    ShowWindow();
    COXColorPickerCtrl bar(20, 4, RGB(0, 0, 0), CSize(22, 22));
    ASSERT_TRUE(bar.Create(&window, 0));
    CRect dropped;
    CScopedPopupAnswerer answer([&](CWnd& popup) {
        auto& shown = dynamic_cast<COXPopupBarCtrl&>(popup);
        QWidget& widget = *shown.Widget();
        if (!shown.IsTracking()) {
            WaitExposed(widget);
            ProcessEventsUntil([] { return false; }, 100);
            for (const std::string& p : ShownInsideTheScreen(widget, "popup bar"))
                problems.push_back(p);
            Look(widget, "popupbar");
            const CPoint strip = shown.TearoffRect().CenterPoint() + shown.ClientOrigin();
            Mouse(&widget, QEvent::MouseMove, QPoint(strip.x, strip.y));
            Mouse(&widget, QEvent::MouseButtonPress, QPoint(strip.x, strip.y));
            Mouse(&widget, QEvent::MouseMove, QPoint(strip.x, strip.y + 20));
            return;
        }
        Mouse(&widget, QEvent::MouseMove, QPoint(200, 150));
        dropped = shown.TrackRect();
        Mouse(&widget, QEvent::MouseButtonRelease, QPoint(200, 150));
    });
    CRect owner;
    window.GetWindowRect(&owner);
    bar.Pick(ID_POPUPBAR_ALIGNRIGHT, &owner);
    ASSERT_TRUE(bar.IsFloating());
    QWidget& floating = *bar.Widget();
    ASSERT_TRUE(WaitExposed(floating));
    ProcessEventsUntil([] { return false; }, 200);
    for (const std::string& p : ShownInsideTheScreen(floating, "floating bar"))
        problems.push_back(p);
    if ((floating.geometry().topLeft() - QPoint(dropped.left, dropped.top)).manhattanLength() > 40)
        problems.push_back("floating bar at " + Rect(floating.frameGeometry()) + ", dropped at " +
                           std::to_string(dropped.left) + "," + std::to_string(dropped.top));
    Look(floating, "floatingbar");
    EXPECT_EQ(floating.windowTitle(), QStringLiteral("Floating bar"));
    EXPECT_EQ(JoinLines(problems), "");
}

TEST_F(ControlsSmokeTest, TooltipShowsBelowTheCursorInsideTheScreen) {
    COXBitmapButton button;
    ASSERT_TRUE(button.Create("Go\nStarts the analysis of the whole recording", WS_CHILD | WS_VISIBLE,
                              CRect(20, 20, 100, 46), &window, 1));
    ASSERT_TRUE(button.SetToolTip(TRUE));
    ShowWindow();
    Mouse(button.Widget(), QEvent::MouseMove, QPoint(10, 10));
    button.ToolTip().SendMessage(WM_TIMER, 1);
    QWidget& tip = *button.ToolTip().Widget();
    ASSERT_TRUE(WaitExposed(tip));
    ProcessEventsUntil([] { return false; }, 100);
    for (const std::string& p : ShownInsideTheScreen(tip, "tooltip"))
        problems.push_back(p);
    const QPoint cursor = button.Widget()->mapToGlobal(QPoint(10, 10));
    if (tip.geometry().topLeft() != cursor + QPoint(0, 20))
        problems.push_back("tooltip at " + Rect(tip.geometry()) + ", not 20 pixels below the cursor");
    Look(tip, "tooltip");
    EXPECT_EQ(JoinLines(problems), "");
}

TEST_F(ControlsSmokeTest, PopupBarRunsItsOwnLoopUntilTheUserChoosesOrLeaves) {
    // No answerer: the bar waits for input as it does for a person; the input comes from the event loop.
    ShowWindow();
    COXColorPickerCtrl bar(20, 4, RGB(0, 0, 0), CSize(22, 22));
    ASSERT_TRUE(bar.Create(&window, POPUPBAR_NOTEAROFF));
    CRect owner;
    window.GetWindowRect(&owner);
    const auto later = [&bar](const std::function<void(QWidget&)>& act) {
        QTimer::singleShot(300, [&bar, act] {
            if (bar.IsWindowVisible())
                act(*bar.Widget());
        });
    };
    later([](QWidget& shown) {
        Key(&shown, Qt::Key_Down);
        Key(&shown, Qt::Key_Return);
    });
    EXPECT_TRUE(bar.Pick(ID_POPUPBAR_ALIGNBOTTOM, &owner));
    EXPECT_EQ(bar.GetSelectedColor(), RGB(0, 0, 0)); // Down from nothing: the default button
    later([](QWidget& shown) { Key(&shown, Qt::Key_Escape); });
    EXPECT_FALSE(bar.Pick(ID_POPUPBAR_ALIGNBOTTOM, &owner));
    EXPECT_FALSE(bar.IsWindowVisible());
}

TEST_F(ControlsSmokeTest, PropertyGridAndItsEditorsShowWhereTheyBelong) {
    CPropertyGrid grid;
    const unsigned patient = grid.AddSection("Patient"), display = grid.AddSection("Display");
    grid.AddStringItem(patient, "Name", "Smith");
    const unsigned notes = grid.AddTextItem(patient, "Notes", "Referred by the cardiology ward\r\nSecond line");
    const unsigned sex = grid.AddComboItem(patient, "Sex", {"Male", "Female", "Unknown"}, 1);
    const unsigned birth = grid.AddDateItem(patient, "Birth", COleDateTime(1950, 3, 4, 0, 0, 0));
    const unsigned start = grid.AddDateTimeItem(patient, "Start", COleDateTime(2024, 5, 6, 7, 8, 9));
    grid.AddColorItem(display, "Colour", RGB(255, 128, 0));
    grid.AddFileItem(display, "Report", "/data/reports/a/rather/long/folder/name/smith.pdf");
    ASSERT_TRUE(grid.Create("", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 400, 380), &window, 20));
    ShowWindow();
    Look(*window.Widget(), "propertygrid");
    const auto click = [&grid](CPoint p) {
        Mouse(grid.Widget(), QEvent::MouseButtonPress, QPoint(p.x, p.y));
        Mouse(grid.Widget(), QEvent::MouseButtonRelease, QPoint(p.x, p.y));
    };
    const auto value = [&grid](unsigned id) {
        grid.UpdateWindow();
        return grid.FindItem(id)->m_rcValue.CenterPoint();
    };
    // A drop-down editor lies inside the window, below its cell.
    const auto checkEditor = [&](const std::string& name, unsigned id) {
        click(value(id));
        CWnd* editor = grid.GetEditor();
        if (!editor) {
            problems.push_back(name + ": not opened");
            return;
        }
        ProcessEventsUntil([] { return false; }, 100);
        QWidget& shown = *editor->Widget();
        const QRect area(shown.mapTo(window.Widget(), QPoint(0, 0)), shown.size());
        if (!shown.isVisible() || !window.Widget()->rect().contains(area))
            problems.push_back(name + ": " + Rect(area) + " not shown inside the window");
        const int cellBottom =
            grid.Widget()->mapTo(window.Widget(), QPoint(0, grid.FindItem(id)->m_rcValue.bottom)).y();
        if (area.top() < cellBottom)
            problems.push_back(name + ": covers its cell");
        Look(shown, name);
        Key(&shown, Qt::Key_Escape);
        ProcessEventsUntil([] { return false; }, 50);
    };
    checkEditor("propertygrid-list", sex);
    checkEditor("propertygrid-calendar", birth);
    // The text and date-time dialogs: centred on the window, their texts inside their controls.
    CScopedDialogAnswerer answer([&](CDialog& dialog) {
        CheckDialog(*dialog.Widget(), "propertygrid-" + dialog.GetWindowText());
        dialog.ClickButton(IDCANCEL);
    });
    for (unsigned id : {notes, start}) {
        click(grid.FindItem(id)->m_rcName.CenterPoint());
        const CPoint p = grid.FindItem(id)->m_rcName.CenterPoint();
        Mouse(grid.Widget(), QEvent::MouseButtonDblClick, QPoint(p.x, p.y));
        Mouse(grid.Widget(), QEvent::MouseButtonRelease, QPoint(p.x, p.y));
    }
    EXPECT_EQ(answer.Calls(), 2);
    EXPECT_EQ(JoinLines(problems), "");
}

TEST_F(ControlsSmokeTest, ProtocolDialogShowsCentredWithItsRowsAndCombosInside) {
    using namespace Velt::AnnotationSpecification;
    using namespace Velt::LeadSpecification;
    const Velt::CLeadID i(LEAD_I, ""), ii(LEAD_II, ""), v1(LEAD_V1, "");
    Velt::CLeadAnnotationMap protocol;
    protocol.AddAvailable(Velt::CAnnotationID(AT_PR), {i, ii});
    protocol.AddAvailable(Velt::CAnnotationID(AT_QT), {i, ii, v1});
    protocol.SetDefaultCount(2);
    protocol.Add({Velt::CAnnotationID(AT_PR), i, 1, false});
    protocol.Add({Velt::CAnnotationID(AT_QT), ii, 3, false});
    protocol.Add({Velt::CAnnotationID(AT_QT), v1, 2, false});
    CProtocolDialog::NamedProtocols protocols{{"Resting", protocol}, {"Exercise", protocol}};
    ShowWindow();
    CProtocolDialog sheet(protocols, &window);
    CScopedDialogAnswerer answer([&](CDialog& dialog) {
        CheckDialog(*dialog.Widget(), "protocol");
        // Every row's combos lie inside the list's visible area.
        CXListCtrl& list = sheet.Page(0).Rows();
        const QRect area(QPoint(0, 0), list.Widget()->size());
        for (QWidget* cell : list.Widget()->findChildren<QComboBox*>())
            if (!cell->isVisible() || !area.contains(QRect(cell->mapTo(list.Widget(), QPoint(0, 0)), cell->size())))
                problems.push_back("protocol: a combo is not shown inside the list");
        if (list.Widget()->findChildren<QComboBox*>().size() != 9)
            problems.push_back("protocol: three rows of three combos expected");
        sheet.PressButton(PSBTN_CANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(answer.Calls(), 1);
    EXPECT_EQ(JoinLines(problems), "");
}

TEST_F(ControlsSmokeTest, ListDialogShowsCentredWithItsEntries) {
    ShowWindow();
    CListDynDialogEx dlg(&window);
    dlg.SetWindowTitle("Choose");
    CScopedDialogAnswerer answer([&](CDialog& dialog) {
        CheckDialog(*dialog.Widget(), "listdialog");
        if (dlg.ListBox().GetCount() != 2 || !dlg.ListBox().IsWindowVisible())
            problems.push_back("listdialog: its list does not show its two entries");
        dialog.ClickButton(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(answer.Calls(), 1);
    EXPECT_EQ(JoinLines(problems), "");
}

} // namespace
