/*
 * Checks the values that options for pulses, signals, arrows, report boxes and tables hold right
 * after construction, and what later calls do to them. Defaults() runs on objects altered
 * beforehand, so a call that changed nothing would fail. For tables, assignment is set against
 * copy construction, because the two treat the wrap flag differently.
 */
#include "graphics/options/ArrowOptions.h"
#include "graphics/options/PulseOptions.h"
#include "graphics/options/ReportRectOptions.h"
#include "graphics/options/SignalOptions.h"
#include "graphics/options/TableOptions.h"

#include <gtest/gtest.h>

using namespace Velt::Graphics;

namespace {

TEST(DrawingOptionsDefaultsTest, PulseSignalAndReportClassesStartWithTheirDefaults) {
    // Const, so the values read below can come from construction alone, without a call to
    // Defaults().
    const CPulseOptions pulse;
    EXPECT_EQ(pulse.rgbPulseColor, MakeColor(255, 70, 70));
    EXPECT_EQ(pulse.Width, -20);
    EXPECT_EQ(pulse.Tail, -10);
    EXPECT_TRUE(pulse.bVisible);
    EXPECT_TRUE(pulse.bShaded);

    const CSignalOptions signal;
    EXPECT_EQ(signal.rgbColor, 0u);
    EXPECT_EQ(signal.rgbColorVectorMagnitude, 0x00FF00u);
    EXPECT_EQ(signal.SamplesPerPixelLimit, 7);
    EXPECT_EQ(signal.CircleRadius, 2);
    EXPECT_FALSE(signal.bAntiAliased);

    const CArrowOptions arrow;
    EXPECT_EQ(arrow.FontHeight, 6);
    EXPECT_EQ(arrow.HeadLength, -5);
    EXPECT_EQ(arrow.HeadWidth, -80);
    EXPECT_EQ(arrow.Ends, 0);

    const CReportRectOptions box;
    EXPECT_EQ(box.FrameShape, 1);
    EXPECT_EQ(box.FontHeight, kSystemFontHeight);
    EXPECT_EQ(box.FontName, "Tahoma");

    const CTableOptions table;
    EXPECT_EQ(table.TitleFontSize, 5);
    EXPECT_EQ(table.TitleFontWeight, 700);
    EXPECT_EQ(table.CellBackColor, 0xFFFFFFu);
    EXPECT_EQ(table.AlternateRowColor, 0xDCDCDCu);
    EXPECT_TRUE(table.bHeaderRows);
    EXPECT_EQ(table.HeaderFontWeight, 700);
}

TEST(DrawingOptionsDefaultsTest, DefaultsUndoChanges) {
    CSignalOptions signal;
    signal.PenWidth = 9;
    signal.bDirectDraw = true;
    signal.Defaults();
    EXPECT_EQ(signal.PenWidth, 1);
    EXPECT_FALSE(signal.bDirectDraw);

    CReportRectOptions box;
    box.FontHeight = 40;
    box.FontName = "Courier";
    box.Defaults();
    EXPECT_EQ(box.FontHeight, kSystemFontHeight);
    EXPECT_EQ(box.FontName, "Tahoma");
}

TEST(TableOptionsTest, AssignmentKeepsTheTargetsWrapFlagButCopyTakesIt) {
    CTableOptions source;
    source.bWrapCellText = true;
    source.CellFont = "Arial";
    source.bStretchColumns = true;

    CTableOptions assigned;
    // Kept apart from the declaration so that operator= runs; an initialiser in the declaration
    // would call the copy constructor, which does take the flag.
    assigned = source;
    // The target still has the false it was constructed with, although the source holds true.
    EXPECT_FALSE(assigned.bWrapCellText);
    EXPECT_EQ(assigned.CellFont, "Arial");
    EXPECT_TRUE(assigned.bStretchColumns);

    const CTableOptions copied(source);
    EXPECT_TRUE(copied.bWrapCellText);
}

} // namespace
