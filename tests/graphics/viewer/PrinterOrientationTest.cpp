#include "graphics/viewer/ECGDrawing.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrinterDefaults.h"
#include "tests/platform/gdi/GuiApplication.h"

#include <QPageLayout>
#include <QPrinter>
#include <gtest/gtest.h>

#include <optional>

using namespace Velt::Graphics;
using namespace Velt::Platform;

namespace {

// The test machine has no printer; each test says whether the system has a default printer and what it is.
class PrinterOrientationTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApplication();
        ResetPrinterDefaults();
    }
    void TearDown() override {
        SetDefaultPrinterSource({});
        ResetPrinterDefaults();
    }
    static void UseDefaultPrinter(std::optional<CPrinterDefaults> printer) {
        SetDefaultPrinterSource([printer] { return printer; });
    }
    // The orientation a print dialog opened now starts with.
    static QPageLayout::Orientation DialogOrientation() {
        CPrintDialog dialog(FALSE);
        std::optional<QPageLayout::Orientation> shown;
        CScopedPrintAnswerer answer([&](CPrintDialog& d) {
            shown = d.Printer().pageLayout().orientation();
            return IDCANCEL;
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        return shown.value_or(QPageLayout::Portrait);
    }

    CWinApp m_App;
};

TEST_F(PrinterOrientationTest, WithoutDefaultPrinterNothingChangesAndTheResultIsOne) {
    UseDefaultPrinter(std::nullopt);
    const QPageLayout::Orientation before = DialogOrientation();
    EXPECT_EQ(SetOrientationLandscape(&m_App), 1);
    EXPECT_EQ(SetPrinterOrientation(&m_App, DMORIENT_PORTRAIT), 1);
    EXPECT_EQ(SetOrientationLandscape(nullptr), 1);
    CPrinterDefaults defaults{"untouched", 7};
    EXPECT_FALSE(m_App.GetPrinterDeviceDefaults(defaults));
    EXPECT_EQ(defaults, (CPrinterDefaults{"untouched", 7}));
    EXPECT_EQ(DialogOrientation(), before);
    // A printer that appears later is taken as it is: the earlier calls left nothing behind.
    UseDefaultPrinter(CPrinterDefaults{"Ward printer", DMORIENT_PORTRAIT});
    ASSERT_TRUE(m_App.GetPrinterDeviceDefaults(defaults));
    EXPECT_EQ(defaults, (CPrinterDefaults{"Ward printer", DMORIENT_PORTRAIT}));
}

TEST_F(PrinterOrientationTest, WithDefaultPrinterOnlyTheOrientationChangesAndTheNextDialogStartsWithIt) {
    struct Case {
        short start;
        short set;
        QPageLayout::Orientation dialog;
    };
    for (const Case& c : {Case{DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE, QPageLayout::Landscape},
                          Case{DMORIENT_LANDSCAPE, DMORIENT_PORTRAIT, QPageLayout::Portrait},
                          Case{DMORIENT_LANDSCAPE, DMORIENT_LANDSCAPE, QPageLayout::Landscape}}) {
        SCOPED_TRACE(testing::Message() << "from " << c.start << " to " << c.set);
        ResetPrinterDefaults();
        UseDefaultPrinter(CPrinterDefaults{"Ward printer", c.start});
        EXPECT_EQ(SetPrinterOrientation(&m_App, c.set), 1);
        CPrinterDefaults defaults;
        ASSERT_TRUE(m_App.GetPrinterDeviceDefaults(defaults));
        EXPECT_EQ(defaults, (CPrinterDefaults{"Ward printer", c.set}));
        EXPECT_EQ(DialogOrientation(), c.dialog);
    }
    // Landscape, then back to portrait: each dialog starts with the latest choice, and the printer stays the one
    // the application had even when the system's default changes meanwhile.
    EXPECT_EQ(SetOrientationLandscape(&m_App), 1);
    EXPECT_EQ(DialogOrientation(), QPageLayout::Landscape);
    UseDefaultPrinter(CPrinterDefaults{"Front desk", DMORIENT_PORTRAIT});
    EXPECT_EQ(SetPrinterOrientation(&m_App, DMORIENT_PORTRAIT), 1);
    EXPECT_EQ(DialogOrientation(), QPageLayout::Portrait);
    CPrinterDefaults defaults;
    ASSERT_TRUE(m_App.GetPrinterDeviceDefaults(defaults));
    EXPECT_EQ(defaults.printerName, "Ward printer");
}

} // namespace
