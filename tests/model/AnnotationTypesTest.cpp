/*
 * Holds the annotation type tables to each other and checks the identifiers built on them. The
 * table tests loop over type numbers and compare modes, names, labels and letters with rules
 * worked out independently, mostly from the spelling of the names, and probe the numbers just
 * outside each range. The identifier tests then cover how a type or a mode with a label makes an
 * identifier, how identifiers compare as map keys, and how a beat changes between confirmed and
 * unconfirmed.
 */
#include "model/AnnotationTypes.h"
#include "model/AnnotationID.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <stdexcept>

using namespace Velt;
using namespace Velt::AnnotationSpecification;

TEST(AnnotationTypes, ModesFollowTheFamiliesOfTheTypeNames) {
    // Every family of names lies in one mode, so a range that ends one type early or late puts a type of one family
    // into the mode of its neighbour.
    const auto endsWith = [](const std::string& text, const std::string& tail) {
        // The length test must come first: for a shorter text the unsigned subtraction would wrap
        // round and compare would throw std::out_of_range.
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    // Gives the mode that the spelling of a name implies, by the first rule that fits. No result
    // means the name belongs to no family; the loop below then asks only that its mode is known.
    const auto familyMode = [&](const std::string& name) -> std::optional<ANNOTATION_MODE> {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (name.rfind("AT_BEAT_", 0) == 0)
            return AM_BEAT;
        if (name.rfind("AT_UBEAT_", 0) == 0)
            return AM_UNCONFIRMED_BEAT;
        if (name.rfind("AT_ALARM_", 0) == 0)
            return AM_ALARM;
        if (name.rfind("AT_INTERPRETATION_", 0) == 0)
            return AM_INTERPRETATION;
        // The underscore in "_MAX" matters: AT_RMAX ends in "MAX" without it, so it passes this
        // rule and reaches the one for wave points.
        if (endsWith(name, "_VALUE") || endsWith(name, "AXIS") || endsWith(name, "_MIN") || endsWith(name, "_MAX"))
            return AM_NUMERIC;
        if (endsWith(name, "AMP"))
            return AM_AMPLITUDE;
        if (endsWith(name, "DUR"))
            return AM_WAVE;
        // The wave points: AT_PON, AT_TOFF, AT_RMAX, ...
        if (name.size() <= 7 && (endsWith(name, "ON") || endsWith(name, "OFF") || endsWith(name, "MAX")))
            return AM_MARKER;
        return std::nullopt;
    };
    // AT_CUSTOM is left out because its number alone gives no mode; the last loop of this test
    // expects AM_UNKNOWN for it.
    for (unsigned t = 0; t < AT_CUSTOM; ++t) {
        const std::string name = GetAnnotationTypeName(t);
        EXPECT_NE(GetAnnotationMode(t), AM_UNKNOWN) << name;
        if (const auto mode = familyMode(name)) {
            EXPECT_EQ(GetAnnotationMode(t), *mode) << name;
        }
    }
    // An unconfirmed beat is its confirmed kind waiting for review: same order, same label.
    for (unsigned t = AT_UBEAT_UNKNOWN; t <= AT_UBEAT_FUSION; ++t) {
        const unsigned confirmed = AT_BEAT_UNKNOWN + (t - AT_UBEAT_UNKNOWN);
        // Replacing the five characters from position 3 turns "AT_UBEAT_PVC" into "AT_BEAT_PVC".
        // By number, 114 lies 7 after AT_UBEAT_UNKNOWN and so maps to 77. A type added to one beat
        // range must be added to the other at the same place.
        EXPECT_EQ(std::string(GetAnnotationTypeName(t)).replace(3, 5, "BEAT"), GetAnnotationTypeName(confirmed));
        EXPECT_STREQ(GetAnnotationTypeLabel(t), GetAnnotationTypeLabel(confirmed));
    }
    // The types between the families that share no name part: the first and last of each run.
    for (auto [type, mode] :
         std::initializer_list<std::pair<unsigned, ANNOTATION_MODE>>{{AT_ISO, AM_MARKER},
                                                                     {AT_PR, AM_WAVE},
                                                                     {AT_STAMP, AM_AMPLITUDE},
                                                                     {AT_QTTANGENT, AM_CONTAINER},
                                                                     {AT_QONSET, AM_TANGENT},
                                                                     {AT_TANGENT, AM_TANGENT},
                                                                     {AT_HR, AM_NUMERIC},
                                                                     {AT_FIRST_RR, AM_NUMERIC},
                                                                     {AT_AFIB, AM_RHYTHM},
                                                                     {AT_TORSADE_DE_POINTES, AM_RHYTHM}})
        EXPECT_EQ(GetAnnotationMode(type), mode) << GetAnnotationTypeName(type);
    // Numbers past the end, up to the largest unsigned value, must be answered and not used to
    // index a table.
    for (unsigned t : {unsigned(AT_CUSTOM), unsigned(AT_CUSTOM) + 1, 1000u, 0xFFFFFFFFu})
        EXPECT_EQ(GetAnnotationMode(t), AM_UNKNOWN) << t;
}

// Types 19 and 42 share the label "RR", so a label does not identify a type; the name does. The
// number after AT_CUSTOM gives an empty name and "Undefined", not a null pointer.
TEST(AnnotationTypes, LabelsAndNamesSample) {
    const std::tuple<unsigned, const char*, const char*> cases[] = {
        {0, "AT_PON", "P onset"},
        {19, "AT_RR", "RR"},
        {42, "AT_RR_VALUE", "RR"},
        {65, "AT_NR_OF_BEATS", "# of Beats"},
        {77, "AT_BEAT_PVC", "V"},
        {114, "AT_UBEAT_PVC", "V"},
        {118, "AT_ALARM_V_GREATER", "VT >"},
        {123, "AT_ALARM_TRIGEMNY", "Trigeminy"},
        {133, "AT_ALARM_ARRHYTMIA_SUSPEND", "Arrhythmia Suspended"},
        {141, "AT_CUSTOM", "Custom"},
        {142, "", "Undefined"},
    };
    for (auto [type, name, label] : cases) {
        EXPECT_STREQ(GetAnnotationTypeName(type), name);
        EXPECT_STREQ(GetAnnotationTypeLabel(type), label);
    }
    // Beats get a full word here where the label table has a short sign such as "V"; AT_RR_VALUE,
    // which is no beat, gets its ordinary label.
    EXPECT_STREQ(GetBeatTypeName(AT_BEAT_UNKNOWN), "Unknown");
    EXPECT_STREQ(GetBeatTypeName(AT_BEAT_CALIB), "Calibration Pulse");
    EXPECT_STREQ(GetBeatTypeName(AT_BEAT_FUSION), "Fusion");
    EXPECT_STREQ(GetBeatTypeName(AT_RR_VALUE), "RR");
    EXPECT_STREQ(GetAnnotationModeLabel(AM_UNCONFIRMED_BEAT), "Beat annotation unused");
    EXPECT_STREQ(GetAnnotationModeName(AM_TIME_PERIOD), "AM_TIME_PERIOD");
}

// The letters that name the ten beat types in shortcut keys and menus; every other type has none.
TEST(AnnotationTypes, BeatLettersNameTheTenBeatTypesOnly) {
    // A letter's place is its type's distance from AT_BEAT_UNKNOWN: V stands at 7, and 70 + 7 is
    // 77, AT_BEAT_PVC.
    const std::string letters = "UXNSCBPVEF";
    for (unsigned t = AT_BEAT_UNKNOWN; t <= AT_BEAT_FUSION; ++t)
        EXPECT_EQ(GetBeatTypeLetter(t), letters.substr(t - AT_BEAT_UNKNOWN, 1)) << t;
    // 69 and 80 are the direct neighbours of the beat range 70 to 79.
    for (unsigned t : {0u, unsigned(AT_RR_VALUE), 69u, 80u, unsigned(AT_UBEAT_PVC), unsigned(AT_CUSTOM), 142u, 9999u})
        EXPECT_STREQ(GetBeatTypeLetter(t), "") << t;
}

TEST(AnnotationTypes, EveryNameReadsBackAndOthersAreRefused) {
    std::set<std::string> names;
    for (unsigned t = 0; t < kAnnotationTypeCount; ++t) {
        // If two types shared a name, at least one of them would read back as the other.
        EXPECT_EQ(GetAnnotationTypeFromName(GetAnnotationTypeName(t)), t);
        names.insert(GetAnnotationTypeName(t));
    }
    EXPECT_EQ(names.size(), kAnnotationTypeCount);
    // The match is exact in case and blanks. The empty name is refused as well, so the answer for
    // an undefined number cannot be read back as a type.
    for (const char* bad : {"at_custom", " AT_CUSTOM", "AT_CUSTOM ", "", "AT_NOTHING"})
        EXPECT_THROW(GetAnnotationTypeFromName(bad), std::runtime_error) << bad;
}

TEST(AnnotationTypes, FiducialPointsOfMeasures) {
    // AT_CUSTOM serves as a mark that is none of the expected points, so an output left unwritten
    // shows up.
    ANNOTATION_TYPE a = AT_CUSTOM, b = AT_CUSTOM;
    ASSERT_TRUE(GetIntervalFiducialPoints(AT_RR, a, b));
    EXPECT_EQ(a, AT_RMAX);
    EXPECT_EQ(b, AT_RMAX);
    ASSERT_TRUE(GetIntervalFiducialPoints(AT_STAMP, a, b));
    EXPECT_EQ(a, AT_SOFF);
    EXPECT_EQ(b, AT_TON);
    ASSERT_TRUE(GetIntervalFiducialPoints(AT_PAMP, a, b));
    EXPECT_EQ(a, AT_ISO);
    EXPECT_EQ(b, AT_PMAX);
    // The marks are set again because the calls above overwrote them; a call that returns false
    // must leave both outputs alone.
    a = b = AT_CUSTOM;
    EXPECT_FALSE(GetIntervalFiducialPoints(AT_QTTANGENT, a, b));
    EXPECT_FALSE(GetIntervalFiducialPoints(AT_ISO, a, b));
    EXPECT_EQ(a, AT_CUSTOM);
    EXPECT_EQ(b, AT_CUSTOM);
}

TEST(AnnotationID, StandardLabelsAreKeptOnlyWhenTheyDiffer) {
    // "N" is the standard label of a normal beat and is dropped, while "n" differs in case and is
    // kept.
    EXPECT_TRUE(CAnnotationID(AT_BEAT_NORMAL, "N").HasLabel(""));
    EXPECT_TRUE(CAnnotationID(AT_BEAT_NORMAL, "n").HasLabel("n"));
    EXPECT_TRUE(CAnnotationID(AT_BEAT_NORMAL, "").HasLabel(""));
    EXPECT_EQ(CAnnotationID(AT_BEAT_NORMAL, "n").GetMode(), AM_BEAT);
    EXPECT_EQ(CAnnotationID(AT_BEAT_NORMAL, "n").GetLabel(), "n");
    EXPECT_EQ(CAnnotationID().GetLabel(), "Custom");
    // A custom identifier needs both a mode and a label: the type AT_CUSTOM brings no mode, and
    // AM_NOISE with an empty label has nothing to tell it apart.
    EXPECT_THROW(CAnnotationID(AT_CUSTOM, "x"), std::runtime_error);
    EXPECT_THROW(CAnnotationID(AM_NOISE, ""), std::runtime_error);
}

// A map takes two keys as the same when neither is less than the other, so operator== and
// operator< have to draw the same line.
TEST(AnnotationID, EqualityAndKeyOrderAgree) {
    // Standard identifiers by type alone; custom ones by mode and by label whatever its case.
    struct SCase {
        CAnnotationID a, b;
        bool equal;
    };
    const SCase cases[] = {
        {CAnnotationID(AT_BEAT_NORMAL, "a"), CAnnotationID(AT_BEAT_NORMAL, "b"), true},
        {NoiseRegionAnnotationID(), CAnnotationID(AM_NOISE, "Noise Region"), true},
        {NoiseRegionAnnotationID(), CAnnotationID(AM_NOISE, "noise region"), true},
        {CAnnotationID(AM_NOISE, "x"), CAnnotationID(AM_RHYTHM, "x"), false},
        {CAnnotationID(AM_NUMERIC, "PNN50"), CAnnotationID(AM_NUMERIC, "SDNN"), false},
        {CAnnotationID(AT_BEAT_PVC), NoiseRegionAnnotationID(), false},
        {CAnnotationID(AT_HR), CAnnotationID(AT_RR_VALUE), false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.a.GetLabel() + " / " + c.b.GetLabel());
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
        // Equal exactly when neither comes first; otherwise exactly one does.
        EXPECT_EQ(!(c.a < c.b) && !(c.b < c.a), c.equal);
        // Needed beside the check above, which would also pass for an unequal pair where each side
        // claims to come first.
        EXPECT_FALSE(c.a < c.b && c.b < c.a);
    }
    // Standard before custom; a map finds a custom key in any case and keeps modes apart.
    EXPECT_TRUE(CAnnotationID(AT_BEAT_PVC) < NoiseRegionAnnotationID());
    // The second and third keys have the same label apart from case, so only the mode keeps them
    // as two entries.
    std::map<CAnnotationID, int> m{
        {CAnnotationID(AT_HR), 1}, {NoiseRegionAnnotationID(), 2}, {CAnnotationID(AM_RHYTHM, "Noise region"), 3}};
    EXPECT_EQ(m.size(), 3u);
    EXPECT_EQ(m.begin()->first.GetType(), AT_HR);
    EXPECT_EQ(m.at(CAnnotationID(AM_NOISE, "NOISE REGION")), 2);
}

// Type and mode must change together for a standard beat. The return value tells whether anything
// changed, so confirming a second time gives false.
TEST(AnnotationID, ConfirmingAndUnconfirmingBeats) {
    CAnnotationID pvc(AT_BEAT_PVC);
    EXPECT_TRUE(pvc.SetUnconfirmed());
    EXPECT_EQ(pvc.GetType(), AT_UBEAT_PVC);
    EXPECT_EQ(pvc.GetMode(), AM_UNCONFIRMED_BEAT);
    EXPECT_TRUE(pvc.ConfirmBeat());
    EXPECT_EQ(pvc.GetType(), AT_BEAT_PVC);
    EXPECT_EQ(pvc.GetMode(), AM_BEAT);
    EXPECT_FALSE(pvc.ConfirmBeat());

    // A custom beat has no unconfirmed counterpart among the types, so its type stays AT_CUSTOM
    // and only the mode moves.
    CAnnotationID customBeat(AM_BEAT, "my beat");
    EXPECT_TRUE(customBeat.SetUnconfirmed());
    EXPECT_EQ(customBeat.GetType(), AT_CUSTOM);
    EXPECT_EQ(customBeat.GetMode(), AM_UNCONFIRMED_BEAT);
    CAnnotationID rhythm(AT_AFIB);
    EXPECT_FALSE(rhythm.SetUnconfirmed());
    EXPECT_EQ(rhythm.GetType(), AT_AFIB);
}
