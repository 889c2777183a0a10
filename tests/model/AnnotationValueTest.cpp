/*
 * Follows an annotation's value from text or integer to its stored number, unit index and text,
 * and back to print. A number with a known unit, or with none, is stored as numeric; other input
 * keeps its text. Units are indices into a word table, whose order therefore matters. The later
 * tests cover positions, where NaN stands for undefined and equality allows for less than half a
 * sample, and the annotation that combines these parts.
 */
#include "model/AnnotationValue.h"
#include "model/ECGAnnotation.h"
#include "model/StringPredefineds.h"
#include "vcore/TextJoin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <sstream>

using namespace Velt;
using namespace Velt::AnnotationSpecification;

namespace {
// Returns the message of the std::exception that f throws, so that tests can compare texts. A
// normal return gives "<no error>", which stays distinct from an exception whose message is empty.
std::string ErrorText(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}
} // namespace

TEST(StringPredefineds, IndicesFollowInsertionAndReadsDoNotChangeTheTable) {
    // A local table, so filling it up does not touch the shared one read at the end.
    Model::CStringPredefineds table;
    EXPECT_EQ(table.AddWord(""), 1);
    EXPECT_EQ(table.AddWord("ms"), 2);
    EXPECT_EQ(table.AddWord("mV"), 3);
    EXPECT_EQ(table.GetIndex("mV"), 3);
    // Looking up an unknown word throws and an unknown index gives an empty text; neither adds an
    // entry, so the count is still 3.
    EXPECT_EQ(ErrorText([&] { table.GetIndex("MV"); }), "MV is not available in CStringPredefineds");
    EXPECT_EQ(table.GetText(9), "");
    EXPECT_EQ(table.GetCount(), 3u);
    // Three words are in, so the next gets 4 and the last that fits gets 255. The refused word
    // must leave the count unchanged.
    for (int i = 4; i <= 255; ++i)
        EXPECT_EQ(table.AddWord(Velt::Core::Join({"w", std::to_string(i)})), i);
    EXPECT_EQ(ErrorText([&] { table.AddWord("one too many"); }), "Too Words in the CStringPredefineds structure.");
    EXPECT_EQ(table.GetCount(), 255u);
    // Indices follow insertion order: a unit added ahead of "bpm" in the shared table would move
    // it from 7.
    EXPECT_EQ(Model::ValueUnits().GetIndex("bpm"), 7);
    EXPECT_EQ(Model::ValueUnits().GetIndex(""), 1);
}

TEST(AnnotationValue, ParsingAndPrintingTable) {
    struct Case {
        const char* text;
        bool numeric;
        const char* printed;
        double number; // NaN: reading the number fails
        const char* error;
    };
    const double nan = std::nan("");
    // "5 beats" is not numeric and prints as its text, yet its 5 can be read, while "12 percent"
    // throws with an empty message. "-20ms" gains a blank when printed, and 0.1234567 is cut to
    // six significant digits.
    const Case cases[] = {
        {"72 bpm", true, "72 bpm", 72, ""},
        {"120", true, "120", 120, ""},
        {"1.5 mV", true, "1.5 mV", 1.5, ""},
        {"-20ms", true, "-20 ms", -20, ""},
        {"0.1234567", true, "0.123457", 0.1234567, ""},
        {"abc", false, "abc", nan, "Invalid Numeric"},
        {"", false, "", nan, "Invalid Numeric"},
        {"12 percent", false, "12 percent", nan, ""},
        {"5 beats", false, "5 beats", 5, ""},
        {"1.2.3 ms", false, "1.2.3 ms", nan, "Invalid Numeric"},
        {"Sinus rhythm", false, "Sinus rhythm", nan, "Invalid Numeric"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CAnnotationValue v;
        v.SetText(c.text);
        EXPECT_EQ(v.IsNumeric(), c.numeric);
        EXPECT_EQ(v.ToString(), c.printed);
        // NaN equals nothing, itself included, so the mark for an expected failure has to be
        // tested with isnan.
        if (std::isnan(c.number))
            EXPECT_EQ(ErrorText([&] { v.GetNumber(); }), c.error);
        else
            EXPECT_NEAR(v.GetNumber(), c.number, 1e-5);
    }
}

// Numbers are written as a stream writes a float in the classic locale, the whole ones of up to six digits too.
TEST(AnnotationValue, NumbersAreWrittenAsTheStreamWritesThem) {
    // The values sit around the switch to exponents: 999999 is written in full, 1000000 as 1e+06,
    // and 999999.5 rounds up to 1e+06. Negative zero keeps its sign as "-0".
    for (const float number : {0.0f, -0.0f, 1.0f, -1.0f, 812.0f, 999999.0f, -999999.0f, 1000000.0f, 1234567.0f, 0.5f,
                               -2.25f, 1e-7f, 3e9f, 999999.5f}) {
        std::ostringstream stream;
        // Without this a global locale could bring in a decimal comma or digit grouping.
        stream.imbue(std::locale::classic());
        stream << number;
        EXPECT_EQ(CAnnotationValue::FormatNumber(number), stream.str()) << stream.str();
    }
}

// An integer set directly holds what its text would: number, unit index and text, for known, unknown, empty and
// too long units, and for integers a float cannot hold exactly.
TEST(AnnotationValue, IntegerSetDirectlyHoldsWhatItsTextWould) {
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold; it becomes 16777216 and
    // must do so by both routes. The smallest int is written as a subtraction because 2147483648
    // does not fit in an int.
    const int values[] = {0, 5, -5, 72, 1999, 16777217, 123456789, 2147483647, -2147483647 - 1};
    const char* units[] = {"", "ms", "bpm", "zz", "toolong"};
    for (const int value : values)
        for (const char* unit : units) {
            CAnnotationValue text, integer;
            text.SetText(std::to_string(value) + (*unit ? std::string(" ") + unit : std::string()));
            integer.SetInteger(value, unit);
            const CAnnotationValueData* a = text.GetData();
            const CAnnotationValueData* b = integer.GetData();
            ASSERT_TRUE(a && b);
            // Two missing numbers are both NaN and would never compare equal, so that case is
            // matched by isnan.
            EXPECT_TRUE(std::isnan(a->number) ? std::isnan(b->number) : a->number == b->number) << value << unit;
            EXPECT_EQ(a->unit, b->unit) << value << unit;
            EXPECT_EQ(a->text.IsHeld(), b->text.IsHeld()) << value << unit;
            EXPECT_EQ(a->text.GetString(), b->text.GetString()) << value << unit;
        }
}

TEST(AnnotationValue, UnitsMissingValueAndEquality) {
    CAnnotationValue v, none;
    v.SetText("72 bpm");
    EXPECT_EQ(v.GetUnit(), "bpm");
    // Without a value, reading the number or the unit throws, each with its own message, while
    // printing gives an empty text.
    EXPECT_EQ(ErrorText([&] { none.GetNumber(); }), "Error while casting annotation value");
    EXPECT_EQ(ErrorText([&] { none.GetUnit(); }), "Error while casting annotation unit");
    EXPECT_EQ(none.ToString(), "");
    CAnnotationValue near, ms;
    near.SetText("72.3 bpm");
    ms.SetText("72 ms");
    // Numbers compare with a tolerance, so 72 and 72.3 are equal in the same unit; a different
    // unit makes values unequal even when the numbers match.
    EXPECT_EQ(v, near);
    EXPECT_NE(v, ms);
    EXPECT_NE(v, none);
    CAnnotationValue copy(v);
    v.SetText("80 bpm");
    EXPECT_EQ(copy.ToString(), "72 bpm"); // deep copy
}

// The number of a value when it holds one, nothing otherwise: what an RR value read from a damaged file gives.
TEST(AnnotationValue, FindNumberGivesTheNumberOrNothing) {
    const struct {
        const char* text; // nullptr: no value
        std::optional<double> number;
    } cases[] = {
        {nullptr, std::nullopt},
        {"812", 812.0},
        {"72 bpm", 72.0},
        {"-0.5 mV", -0.5},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"12 toolong", std::nullopt},
    };
    for (const auto& c : cases) {
        CAnnotationValue value;
        // A null text skips the write, which keeps a value never set apart from one set to an
        // empty text.
        if (c.text)
            value.SetText(c.text);
        EXPECT_EQ(value.FindNumber(), c.number) << (c.text ? c.text : "(none)");
    }
    CAnnotationValue integer;
    integer.SetInteger(640, "ms");
    EXPECT_EQ(integer.FindNumber(), 640.0);
}

// Each write starts the value afresh: nothing of an earlier text, number or unit stays behind, through writes,
// clearing, copies and assignments between text and numeric values.
TEST(AnnotationValue, EachWriteStartsAfresh) {
    CAnnotationValue v;
    v.SetText("irregular rhythm");
    v.SetText("72 bpm");
    ASSERT_NE(v.GetData(), nullptr);
    // Held text would mean that the first write is still there beside the number.
    EXPECT_FALSE(v.GetData()->text.IsHeld());
    EXPECT_EQ(v.ToString(), "72 bpm");
    v.SetText("note");
    // Word indices start at 1, which leaves 0 to mean no unit.
    EXPECT_EQ(v.GetData()->unit, 0);
    EXPECT_FALSE(v.IsNumeric());
    // Copied before the Clear below; the copy must still print "note" afterwards, so it cannot
    // share data with v.
    CAnnotationValue text(v), number;
    number.SetInteger(5);
    v.Clear();
    EXPECT_FALSE(v.HasValue());
    EXPECT_EQ(v.GetData(), nullptr);
    EXPECT_EQ(v, CAnnotationValue());
    EXPECT_EQ(text.ToString(), "note");
    text = number;
    EXPECT_EQ(text.ToString(), "5");
    EXPECT_FALSE(text.GetData()->text.IsHeld());
    // Assigning an empty value must also take away what the target held.
    number = v;
    EXPECT_FALSE(number.HasValue());
    v.SetInteger(860, "ms");
    EXPECT_EQ(v.ToString(), "860 ms");
}

TEST(AnnotationExtent, AbsentPositionsAndHalfSampleEquality) {
    CAnnotationExtent a, b;
    EXPECT_TRUE(std::isnan(a.GetEnd()));
    EXPECT_EQ(a, b);
    // Setting one position leaves the others undefined.
    b.SetSecondEnd(10);
    EXPECT_TRUE(std::isnan(b.GetEnd()));
    EXPECT_TRUE(std::isnan(b.GetSecondStart()));
    CAnnotationExtent allNaN;
    // A position set to NaN is not the same as one never set, although both read as NaN.
    allNaN.SetEnd(std::nan(""));
    EXPECT_NE(a, allNaN);
    CAnnotationExtent x, y;
    x.SetEnd(100.0);
    y.SetEnd(100.4);
    // A difference of 0.4 counts as equal and 0.5 does not. Such equality does not carry over: 100
    // equals 100.4 and 100.4 equals 100.8, but 100 does not equal 100.8.
    EXPECT_EQ(x, y);
    y.SetEnd(100.5);
    EXPECT_NE(x, y);
}

TEST(ECGAnnotation, DefaultsDurationShiftAndEquality) {
    CECGAnnotation beat{CAnnotationID(AT_BEAT_NORMAL)}, rr{CAnnotationID(AT_RR_VALUE)};
    EXPECT_EQ(beat.GetTemplateNumber(), -1);
    EXPECT_FALSE(beat.HasTemplate());
    // An RR value starts with number 1 and still has no template, so the number alone does not
    // answer HasTemplate. For a beat, 0 is a real template number.
    EXPECT_EQ(rr.GetTemplateNumber(), 1);
    EXPECT_FALSE(rr.HasTemplate());
    beat.SetTemplateNumber(0);
    EXPECT_TRUE(beat.HasTemplate());
    EXPECT_EQ(beat.GetLeadID().GetSpec(), LeadSpecification::LEAD_NOT_PRESENT);

    CECGAnnotation episode{CAnnotationID(AT_AFIB)};
    episode.SetStart(1000);
    EXPECT_EQ(ErrorText([&] { episode.GetDurationMs(200); }), "Start/End undefined");
    episode.SetEnd(1100);
    // 100 samples at 200 per second are half a second, 500 ms.
    EXPECT_DOUBLE_EQ(episode.GetDurationMs(200), 500.0);

    CECGAnnotation open{CAnnotationID(AT_AFIB)};
    open.SetEnd(50);
    open.Shift(-10);
    // Shifting leaves an undefined start undefined while the end moves from 50 to 40.
    EXPECT_TRUE(std::isnan(open.GetStart()));
    EXPECT_DOUBLE_EQ(open.GetEnd(), 40);

    CECGAnnotation a{CAnnotationID(AT_BEAT_NORMAL)}, b{CAnnotationID(AT_BEAT_NORMAL)};
    a.SetStart(10);
    b.SetStart(10.4);
    EXPECT_EQ(a, b);
    b.SetStart(10.5);
    EXPECT_NE(a, b);
    // Puts the starts level again, so that only the lead can make the two differ.
    b.SetStart(10);
    b.SetLeadID(CLeadID(LeadSpecification::LEAD_II, ""));
    EXPECT_NE(a, b);
}

// Sorting needs a strict weak order. A plain < on NaN would make an undefined start equivalent to
// every other start, so the comparison has to place undefined ones last and treat two of them as
// equal.
TEST(ECGAnnotation, StartOrderPutsUndefinedLast) {
    auto make = [](double start) {
        auto a = std::make_shared<CECGAnnotation>(CAnnotationID(AT_BEAT_NORMAL));
        a->SetStart(start);
        return a;
    };
    const auto s30 = make(30), undefined = make(std::nan("")), s10 = make(10), other10 = make(10);
    EXPECT_TRUE(AnnotationStartLess(s30, undefined));
    EXPECT_FALSE(AnnotationStartLess(undefined, s30));
    EXPECT_FALSE(AnnotationStartLess(undefined, undefined));
    // Equal starts come in neither order, so a stable sort keeps them as they were.
    EXPECT_FALSE(AnnotationStartLess(s10, other10));
    EXPECT_FALSE(AnnotationStartLess(other10, s10));
    EXPECT_TRUE(AnnotationStartLess(s10, s30));
}
