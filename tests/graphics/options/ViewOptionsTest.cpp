/*
 * Checks the view options and the bundle of drawing options that contains them: defaults, lead
 * order, copying, conversion of the start between samples and milliseconds, style classes and
 * range repair. The start is set in one unit and read back in the other, with the sample rate
 * handed to whichever call deals in samples. Assignment and copy construction are tested side by
 * side, because assignment leaves one member of the target untouched in each class.
 */
#include "graphics/options/ViewOptions.h"
#include "graphics/options/ECGDrawOptions.h"

#include <gtest/gtest.h>

#include <boost/numeric/conversion/cast.hpp>

#include <cmath>

using namespace Velt::Graphics;
using Velt::CLeadID;
namespace Lead = Velt::LeadSpecification;

namespace {

// Reduces leads to their spec codes in the same order, so a comparison covers order and number but
// not labels; a test that cares about labels has to check them itself.
std::vector<int> Codes(const std::vector<CLeadID>& leads) {
    std::vector<int> codes;
    for (const CLeadID& lead : leads) {
        codes.push_back(lead.GetSpec());
    }
    return codes;
}

// The order is part of the expectation: 5 to 19 come first, then 1 to 4, then the rest, with 0
// last. Code 29 is absent, which leaves 37 entries, the size expected again after repeated
// Defaults().
const std::vector<int> kStandardCodes = {5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 1,  2,  3, 4,
                                         20, 21, 22, 23, 24, 25, 26, 27, 28, 30, 31, 32, 33, 34, 35, 36, 37, 0};

TEST(ViewOptionsTest, DefaultsGiveTwelveLeadsOfTenSecondsAndTheStandardChoices) {
    const CViewOptions view;
    EXPECT_EQ(view.LeadPerColumn, 12);
    EXPECT_EQ(view.SecondsPerLead, 10.0f);
    EXPECT_EQ(view.MilliVoltsPerLead, 2.0f);
    EXPECT_EQ(view.ViewStyle, VS_STANDARD);
    EXPECT_EQ(view.DisplayTimeline, 1);
    EXPECT_EQ(view.DateTimeFormat, "%d-%b-%Y %H:%M:%S.%f");
    // The parentheses around the braced vector are needed: the preprocessor would otherwise split
    // it at its commas into extra macro arguments.
    EXPECT_EQ(Codes(view.LongLeads), (std::vector<int>{Lead::LEAD_II, Lead::LEAD_V1, Lead::LEAD_V5}));
    EXPECT_EQ(Codes(view.LeadsOrderSingleLine), kStandardCodes);
    EXPECT_EQ(Codes(view.LeadsOrderMultiLines), kStandardCodes);
    EXPECT_EQ(view.LeadsChoices.size(), 15u);
    EXPECT_EQ(view.LeadsChoices.back(), 15);
    EXPECT_EQ(view.SecondsChoices, (std::vector<float>{0.5f, 1, 1.2f, 2, 3, 4, 5, 10, 15, 20}));
    EXPECT_EQ(view.MultilineSecondsChoices.back(), 1800.0f);
    EXPECT_EQ(view.SecondsSpeedChoices, (std::vector<float>{10, 12.5f, 25, 50, 100}));
    EXPECT_EQ(view.MVoltsSpeedChoices, (std::vector<float>{5, 10, 20, 40}));
    EXPECT_FALSE(view.bOffer3X4TwoLong);
    EXPECT_TRUE(view.bOffer6X2Long);
}

TEST(ViewOptionsTest, DefaultsAndStandardOrderReplaceRatherThanAppend) {
    CViewOptions view;
    view.LongLeads.push_back(CLeadID("Custom A"));
    // Called twice on a list that already has a fourth lead. Appending would leave 4 + 3 + 3 = 10
    // long leads instead of 3.
    view.Defaults();
    view.Defaults();
    EXPECT_EQ(view.LongLeads.size(), 3u);
    EXPECT_EQ(view.LeadsOrderSingleLine.size(), 37u);
    EXPECT_EQ(view.LeadsChoices.size(), 15u);
    EXPECT_EQ(view.SecondsChoices.size(), 10u);

    // One lead is foreign to the standard order and the other is a specified lead; both must go,
    // since appending would give 39 codes instead of 37.
    std::vector<CLeadID> leads{CLeadID("Extra"), CLeadID(Lead::LEAD_V9, "")};
    CViewOptions::SetStandardOrder(leads);
    EXPECT_EQ(Codes(leads), kStandardCodes);
    for (const CLeadID& lead : leads) {
        EXPECT_FALSE(lead.HasOwnLabel());
    }
}

TEST(ViewOptionsTest, AssignmentKeepsTheTargetsSameTimeFlagButCopyTakesIt) {
    CViewOptions source;
    source.bSameTimeInColumns = true;
    source.SecondsPerLead = 2.5f;
    source.LongLeads = {CLeadID(Lead::LEAD_I, "")};

    CViewOptions assigned;
    assigned = source;
    EXPECT_FALSE(assigned.bSameTimeInColumns);
    EXPECT_EQ(assigned.SecondsPerLead, 2.5f);
    // The target started with three default long leads, so a single code shows that the list was
    // replaced, not merged.
    EXPECT_EQ(Codes(assigned.LongLeads), std::vector<int>{Lead::LEAD_I});

    const CViewOptions copied(source);
    EXPECT_TRUE(copied.bSameTimeInColumns);
}

TEST(ViewOptionsTest, ConvertsStartSamplesAndMilliseconds) {
    struct Case {
        unsigned sample;
        int rate;
        unsigned milliseconds;
    };
    // Milliseconds are sample * 1000 / rate, rounded to the nearest: 1 at 3 Hz is 333.33 and gives
    // 333, 2 at 3 Hz is 666.67 and gives 667. Sample 0 gives 0 even at rate 0. For the long
    // recordings the product no longer fits 32 bits (43200001 * 1000), and a float, exact for
    // whole numbers only up to 2^24, would lose the final 2 of 86400002.
    const Case cases[] = {{0, 200, 0},
                          {0, 0, 0},
                          {1000, 200, 5000},
                          {1, 3, 333},
                          {2, 3, 667},
                          // Deep into a multi-day recording every millisecond still counts.
                          {43200001, 500, 86400002},
                          {172800003, 500, 345600006}};
    for (const Case& c : cases) {
        CViewOptions view;
        view.SetECGStartSample(c.sample, c.rate);
        EXPECT_EQ(view.GetECGStartMillisec(), c.milliseconds) << c.sample << " @ " << c.rate;
    }

    CViewOptions view;
    // The way back is milliseconds * rate / 1000, so 86400000 at 500 Hz gives 43200000; one sample
    // later is 2 ms later.
    view.SetECGStartMillisec(86400000);
    EXPECT_EQ(view.GetECGStartSample(500), 43200000u);
    view.SetECGStartMillisec(86400002);
    EXPECT_EQ(view.GetECGStartSample(500), 43200001u);
    view.SetECGStartMillisec(3);
    EXPECT_EQ(view.GetECGStartSample(500), 2u); // 1.5 rounds away from zero
}

TEST(ViewOptionsTest, ReportsStartsThatNoSampleIndexCanHold) {
    CViewOptions view;
    // 5 * 1000 / 0 has no finite result and must surface as an overflow upwards. With a rate of
    // -1000 the result is -5, which lies below what an unsigned start can hold.
    EXPECT_THROW(view.SetECGStartSample(5, 0), boost::numeric::positive_overflow);
    EXPECT_THROW(view.SetECGStartSample(5, -1000), boost::numeric::negative_overflow);
}

TEST(ViewOptionsTest, ClassifiesStyles) {
    // Runs through the style numbers from 0 down to -11, so both edges of the multiline block, -5
    // and -7, are tested together with their neighbours outside it.
    for (int style = 0; style >= -11; --style) {
        const auto viewStyle = static_cast<VIEW_STYLE>(style);
        EXPECT_EQ(CViewOptions::IsStyleMultiline(viewStyle), style <= -5 && style >= -7) << style;
        EXPECT_EQ(CViewOptions::IsStyleStandard(viewStyle), style == 0) << style;
    }
}

TEST(ViewOptionsTest, KeepInRangeRepairsWhatLaterDivisionsNeed) {
    CViewOptions view;
    view.LeadPerColumn = 0;
    view.SecondsPerLead = 0;
    // Every comparison with NaN except != is false, so a plain test for "zero or less" would let
    // this value through.
    view.MilliVoltsPerLead = NAN;
    view.SecondsSpeed = -25;
    view.MVoltsSpeed = INFINITY;
    view.ViewStyle = static_cast<VIEW_STYLE>(7);
    view.DisplayTimeline = 9;
    view.KeepInRange();
    EXPECT_EQ(view.LeadPerColumn, 1);
    EXPECT_EQ(view.SecondsPerLead, 10.0f);
    EXPECT_EQ(view.MilliVoltsPerLead, 2.0f);
    EXPECT_EQ(view.SecondsSpeed, 25.0f);
    EXPECT_EQ(view.MVoltsSpeed, 10.0f);
    EXPECT_EQ(view.ViewStyle, VS_STANDARD);
    EXPECT_EQ(view.DisplayTimeline, 1);

    view.LeadPerColumn = 400;
    view.ViewStyle = VS_6X2_3LONG;
    view.SecondsPerLead = 0.001f;
    view.KeepInRange();
    // The lead count is limited to the nearest bound, 0 to 1 and 400 to 15, whereas an unknown
    // style or timeline falls back to its default.
    EXPECT_EQ(view.LeadPerColumn, 15);
    EXPECT_EQ(view.ViewStyle, VS_6X2_3LONG);
    // Any small positive duration may stay, even one far below the shortest offered choice of 0.5
    // s; it is zero that cannot be divided by.
    EXPECT_EQ(view.SecondsPerLead, 0.001f);
}

TEST(ECGDrawOptionsTest, BundleDefaultsDifferFromTheMembersInFramePulseAndFont) {
    const CECGDrawOptions bundle;
    EXPECT_TRUE(bundle.GridOptions.bDrawFrame);
    // A pulse on its own starts with width -20 and tail -10; the bundle sets its own values over
    // those.
    EXPECT_EQ(bundle.PulseOptions.Width, 22);
    EXPECT_EQ(bundle.PulseOptions.Tail, 5);
    EXPECT_EQ(bundle.SelectedAnnotationColor, 0x0000FFu);
    // In a Windows font description a negative height means the height of the characters, not of
    // the whole cell, and a width of 0 lets the font choose its own.
    EXPECT_EQ(bundle.LabelFont.lfHeight, -11);
    EXPECT_EQ(bundle.LabelFont.lfWidth, 0);
    EXPECT_EQ(bundle.LabelFont.lfWeight, 400);
    EXPECT_EQ(bundle.LabelFont.lfFaceName, "Arial");
    EXPECT_EQ(bundle.AnnOptions.m_mOptMode.size(), 13u);
    EXPECT_EQ(bundle.ViewOptions.LeadPerColumn, 12);
}

TEST(ECGDrawOptionsTest, AssignmentKeepsTheTargetsLabelFont) {
    CECGDrawOptions source;
    source.LabelFont.lfFaceName = "Courier";
    source.SelectedAnnotationColor = 0x00FF00;
    source.ViewOptions.SecondsPerLead = 3;
    // Emptied on purpose: the target starts with 13 entries, so finding none afterwards proves
    // that assignment replaces the map.
    source.AnnOptions.Clear();
    source.GridOptions.GridXThick = 100;

    CECGDrawOptions assigned;
    assigned = source;
    EXPECT_EQ(assigned.LabelFont.lfFaceName, "Arial");
    EXPECT_EQ(assigned.SelectedAnnotationColor, 0x00FF00u);
    EXPECT_EQ(assigned.ViewOptions.SecondsPerLead, 3.0f);
    EXPECT_TRUE(assigned.AnnOptions.m_mOptMode.empty());
    EXPECT_EQ(assigned.GridOptions.GridXThick, 100);

    const CECGDrawOptions copied(source);
    EXPECT_EQ(copied.LabelFont.lfFaceName, "Courier");
}

} // namespace
