/*
 * Checks how the drawing options of annotations are kept in two tables, one by mode and one by
 * type. A lookup by annotation id tries the type's entry first, then the entry of its mode, and
 * gives null when there is neither. GetOptions returns pointers into the tables, so the tests
 * compare addresses to see which entry was chosen and also write through them. The setters for a
 * mode take a flag that extends the change to types of that mode, but only to those that already
 * have an entry.
 */
#include "graphics/options/AnnModesOptions.h"

#include <gtest/gtest.h>

using namespace Velt::Graphics;
using namespace Velt::AnnotationSpecification;
using Velt::CAnnotationID;
using Velt::Core::CVeltColorref;
using Velt::Core::ShadeColor;

namespace {

// Defaults() resets the region's colour but keeps its background and opacity, then works out the
// shade again from all three.
TEST(AnnOptionsTest, DefaultsKeepTheRegionBackgroundAndOpacity) {
    CAnnOptions options;
    EXPECT_EQ(options.RegionColor.m_SolidColor, 0x0000FFu);
    EXPECT_EQ(options.RegionColor.m_ShadedColor, ShadeColor(0x0000FF, 0xFFFFFF, 40));
    EXPECT_EQ(options.CaliperColor, 0xFF0000u);
    EXPECT_TRUE(options.Enabled && options.DisplayCaliper && options.DisplayRegion && options.DisplayLabel);
    EXPECT_TRUE(options.bHasRegion);
    EXPECT_FALSE(options.DrawCategory || options.bBandRegion);

    // Starts from a background, an opacity and a colour that all differ from the initial ones.
    // After Defaults() the colour is 0x0000FF again, shaded over the kept 0x000000 at the kept 70
    // instead of 0xFFFFFF at 40.
    options.RegionColor = CVeltColorref(0x00FF00, 0x000000, 70);
    options.SecondaryLabel = "x";
    options.bBandRegion = true;
    options.Defaults();
    EXPECT_EQ(options.RegionColor.m_BackGroundColor, 0x000000u);
    EXPECT_EQ(options.RegionColor.m_Opacity, 70);
    EXPECT_EQ(options.RegionColor.m_SolidColor, 0x0000FFu);
    EXPECT_EQ(options.RegionColor.m_ShadedColor, ShadeColor(0x0000FF, 0x000000, 70));
    EXPECT_TRUE(options.SecondaryLabel.empty());
    EXPECT_FALSE(options.bBandRegion);
}

// Spells out the expected colours of each mode, so a changed default shows up here by its mode
// number.
TEST(AnnModesOptionsTest, DefaultTableHasOneEntryPerDrawnMode) {
    struct Row {
        ANNOTATION_MODE mode;
        ColorRef region;
        ColorRef caliper;
        bool region_shown;
    };
    const Row table[] = {{AM_WAVE, 0xA0A0A0, 0xFF0000, true},        {AM_PACEMAKER_WAVE, 0xA0A0A0, 0x0000FF, true},
                         {AM_BEAT, 0x00FFFF, 0xFF0000, true},        {AM_NOISE, 0x828282, 0x000000, true},
                         {AM_RHYTHM, 0x00FFFF, 0x1E7DE6, true},      {AM_AMPLITUDE, 0xFFFF80, 0x00FF00, true},
                         {AM_TANGENT, 0xD7D7D7, 0xFF0000, false},    {AM_MARKER, 0xFFFF00, 0xFF0000, false},
                         {AM_LEVEL, 0xFFFF00, 0x00FF00, false},      {AM_NUMERIC, 0x00FFFF, 0x1E7DE6, true},
                         {AM_TIME_PERIOD, 0x4AFF4A, 0xFF0000, true}, {AM_UNCONFIRMED_BEAT, 0x606060, 0x606060, false},
                         {AM_ALARM, 0x701919, 0x1E7DE6, true}};
    CAnnModesOptions options;
    // The loop below looks up only the modes in this table; the size check is what catches an
    // extra entry.
    EXPECT_EQ(options.m_mOptMode.size(), std::size(table));
    EXPECT_TRUE(options.m_mOptType.empty());
    for (const Row& row : table) {
        const CAnnOptions* entry = options.GetOptions(row.mode);
        // Stops the test on a missing mode, since the lines after it dereference the entry.
        ASSERT_NE(entry, nullptr) << row.mode;
        EXPECT_EQ(entry->RegionColor.m_SolidColor, row.region) << row.mode;
        EXPECT_EQ(entry->RegionColor.m_ShadedColor, ShadeColor(row.region, 0xFFFFFF, 40)) << row.mode;
        EXPECT_EQ(entry->CaliperColor, row.caliper) << row.mode;
        // Both flags start from the same value: AM_TANGENT, for instance, neither has nor shows a
        // region.
        EXPECT_EQ(entry->DisplayRegion, row.region_shown) << row.mode;
        EXPECT_EQ(entry->bHasRegion, row.region_shown) << row.mode;
    }
    // Modes without a default entry must give null, so callers have to check the pointer.
    for (ANNOTATION_MODE absent : {AM_INTERPRETATION, AM_CONTAINER, AM_UNKNOWN}) {
        EXPECT_EQ(options.GetOptions(absent), nullptr) << absent;
    }
}

// Walks the three steps of a lookup: type entry, mode entry, nothing.
TEST(AnnModesOptionsTest, LooksUpByTypeThenModeThenNone) {
    CAnnModesOptions options;
    const CAnnotationID pvc(AT_BEAT_PVC);
    const CAnnotationID interpretation(AT_INTERPRETATION_STATEMENT);
    const CAnnotationID customRhythm(AM_RHYTHM, "My rhythm");

    // No type has an entry yet, so the beat gets the very entry of its mode, not an equal copy.
    EXPECT_EQ(options.GetOptions(pvc), options.GetOptions(AM_BEAT));
    EXPECT_EQ(options.GetOptions(interpretation), nullptr);
    EXPECT_EQ(options.GetOptions(customRhythm), options.GetOptions(AM_RHYTHM));

    CAnnOptions red;
    red.LabelColor = 0x0000FF;
    options.SetOptions(AT_BEAT_PVC, red);
    ASSERT_NE(options.GetOptions(pvc), nullptr);
    // The type now has an entry of its own, which hides the one of the mode.
    EXPECT_NE(options.GetOptions(pvc), options.GetOptions(AM_BEAT));
    EXPECT_EQ(options.GetOptions(pvc)->LabelColor, 0x0000FFu);
    // Other beats still follow the mode.
    EXPECT_EQ(options.GetOptions(CAnnotationID(AT_BEAT_NORMAL)), options.GetOptions(AM_BEAT));

    // An annotation built from a mode and a text is looked up under AT_CUSTOM, so this entry comes
    // before that of AM_RHYTHM.
    options.SetOptions(AT_CUSTOM, red);
    EXPECT_EQ(options.GetOptions(customRhythm)->LabelColor, 0x0000FFu);

    options.RemoveOpts(AT_BEAT_PVC);
    // Removing the type's entry uncovers the mode's entry again.
    EXPECT_EQ(options.GetOptions(pvc), options.GetOptions(AM_BEAT));
}

TEST(AnnModesOptionsTest, ModeChangesReachOnlyTypesThatHaveEntries) {
    CAnnModesOptions options;
    CAnnOptions changed;
    changed.CaliperColor = 0x123456;

    // With the flag set but no type entries present, only the mode changes and no type entry is
    // created.
    options.SetOptions(AM_BEAT, changed, true);
    EXPECT_TRUE(options.m_mOptType.empty());
    EXPECT_EQ(options.GetOptions(AM_BEAT)->CaliperColor, 0x123456u);

    // Two types of the mode AM_BEAT and one of another mode, to show where the next change stops.
    options.SetOptions(AT_BEAT_PVC, CAnnOptions());
    options.SetOptions(AT_BEAT_NORMAL, CAnnOptions());
    options.SetOptions(AT_AFIB, CAnnOptions());
    changed.CaliperColor = 0x654321;
    options.SetOptions(AM_BEAT, changed, true);
    EXPECT_EQ(options.GetOptions(AT_BEAT_PVC)->CaliperColor, 0x654321u);
    EXPECT_EQ(options.GetOptions(AT_BEAT_NORMAL)->CaliperColor, 0x654321u);
    // Still the default caliper colour, as AT_AFIB does not belong to AM_BEAT.
    EXPECT_EQ(options.GetOptions(AT_AFIB)->CaliperColor, 0xFF0000u);
    EXPECT_EQ(options.m_mOptType.size(), 3u);

    // The argument refers to an entry inside the same object, so the setter must not invalidate it
    // before it has been copied.
    options.SetOptions(AM_BEAT, *options.GetOptions(AT_BEAT_PVC), false); // an entry copied onto its own mode
    EXPECT_EQ(options.GetOptions(AM_BEAT)->CaliperColor, 0x654321u);

    // The category is set with the flag and reaches the beat types; the label is set without it
    // and stays on the mode.
    options.SetDrawCategory(AM_BEAT, true, true);
    options.SetSecondaryLabel(AM_BEAT, "B", false);
    EXPECT_TRUE(options.GetOptions(AT_BEAT_PVC)->DrawCategory);
    EXPECT_TRUE(options.GetOptions(AM_BEAT)->DrawCategory);
    EXPECT_FALSE(options.GetOptions(AT_AFIB)->DrawCategory);
    EXPECT_EQ(options.GetOptions(AM_BEAT)->SecondaryLabel, "B");
    EXPECT_TRUE(options.GetOptions(AT_BEAT_PVC)->SecondaryLabel.empty());

    // With the flag, removing a mode takes its types' entries along, so a beat lookup finds
    // nothing to fall back on.
    options.RemoveOpts(AM_BEAT, true);
    EXPECT_EQ(options.GetOptions(AM_BEAT), nullptr);
    EXPECT_EQ(options.GetOptions(AT_BEAT_PVC), nullptr);
    EXPECT_EQ(options.GetOptions(AT_BEAT_NORMAL), nullptr);
    EXPECT_NE(options.GetOptions(AT_AFIB), nullptr);
}

TEST(AnnModesOptionsTest, SettingsOnAnAbsentModeCreateItsEntry) {
    CAnnModesOptions options;
    // AM_CONTAINER has no default entry. The setter creates one from a default CAnnOptions and
    // then changes the one setting.
    options.SetDrawCategory(AM_CONTAINER, true, false);
    ASSERT_NE(options.GetOptions(AM_CONTAINER), nullptr);
    EXPECT_TRUE(options.GetOptions(AM_CONTAINER)->DrawCategory);
    EXPECT_EQ(options.GetOptions(AM_CONTAINER)->CaliperColor, CAnnOptions().CaliperColor);

    options.SetSecondaryLabel(AM_INTERPRETATION, "Note", false);
    EXPECT_EQ(options.GetOptions(AM_INTERPRETATION)->SecondaryLabel, "Note");
}

// Changes the table in three ways first: an added type, a removed mode and a field written through
// the returned pointer.
TEST(AnnModesOptionsTest, DefaultsAndCopiesAreIndependent) {
    CAnnModesOptions options;
    options.SetOptions(AT_BEAT_PVC, CAnnOptions());
    options.RemoveOpts(AM_NOISE, false);
    options.GetOptions(AM_BEAT)->Enabled = false;

    const CAnnModesOptions copy(options);
    // Changed after copying, so the copy must still show AM_RHYTHM enabled while keeping the
    // earlier change to AM_BEAT.
    options.GetOptions(AM_RHYTHM)->Enabled = false;
    EXPECT_TRUE(copy.GetOptions(AM_RHYTHM)->Enabled);
    EXPECT_FALSE(copy.GetOptions(AM_BEAT)->Enabled);

    // Rebuilds the whole table: type entries go, the removed AM_NOISE returns and the 13 modes
    // have their first values.
    options.Defaults();
    EXPECT_EQ(options.m_mOptMode.size(), 13u);
    EXPECT_TRUE(options.m_mOptType.empty());
    EXPECT_TRUE(options.GetOptions(AM_BEAT)->Enabled);
    EXPECT_NE(options.GetOptions(AM_NOISE), nullptr);

    // Unlike Defaults(), this leaves the modes empty, so lookups by mode then find nothing.
    options.Clear();
    EXPECT_TRUE(options.m_mOptMode.empty());
}

} // namespace
