// Reading series: what other writers put in documents, damaged digits, and the rules that keep a save from losing
// or repeating annotations.
#include "ConvertTestSupport.h"
#include "aecg/convert/ConvertCommon.h"
#include "tests/aecg/AecgTestSupport.h"

#include <gtest/gtest.h>

using namespace Velt;
using namespace Velt::Aecg;
using namespace Velt::Aecg::Test;

// Saving again into a series that already holds the recording must give the same number of
// annotations and the same id, not a second set of entries added to the first.
TEST(AecgConvertWrite, WritingTwiceIntoOneSeriesDoesNotRepeatAnnotations) {
    CECG ecg;
    BuildRecording(ecg, 250, 200);
    CAnnotatedECG doc;
    CSeries& series = doc.m_Component.GetAt(0).m_Series;
    // The caller sets only the start. The writer works out the end from the samples, as the last
    // check shows.
    series.m_EffectiveTime.m_Low.m_Value.SetString("20240102030405.000");
    WriteFdaEcg(&ecg, &series, true, "", {}, {}, nullptr);
    // The count and the id are copied now because the second write works on the same series
    // object.
    const int once = series.m_SubjectOf.GetAt(0).m_AnnotationSet.m_Component.size();
    const std::string id = series.m_Id.m_Root.Get();
    WriteFdaEcg(&ecg, &series, true, "", {}, {}, nullptr);
    EXPECT_EQ(series.m_SubjectOf.GetAt(0).m_AnnotationSet.m_Component.size(), once);
    EXPECT_EQ(series.m_Component.size(), 2); // I, II, V7 together; V1 starts later
    EXPECT_EQ(series.m_Id.m_Root.Get(), id);
    // The text form of a UUID has 36 characters: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(id.size(), 36u);
    // The end is the start plus 64 periods of 4 ms, which is 256 ms. The time of the last sample
    // itself would be 252 ms.
    EXPECT_EQ(series.m_EffectiveTime.m_High.m_Value.Get(), "20240102030405.256"); // 64 samples at 250 Hz
}

// Two annotations lack what their type needs, and a third such one sits inside a beat with a child
// of its own. The test shows that leaving them out costs neither their neighbours nor that child.
TEST(AecgConvertWrite, AnnotationThatCannotBeWrittenIsLeftOutAndTheRestIsWritten) {
    CECG ecg;
    FillChannel(*ecg.AddChannel(LEAD_II, 200, 250, 0), 100, 1);
    CECGAnnotationSet& set = *ecg.AddAnnotationSet();
    Add(set, AT_BEAT_NORMAL, 10);
    Add(set, AT_PR, 20, NAN, LEAD_II);  // an interval without an end
    Add(set, AT_RAMP, 30, 35, LEAD_II); // an amplitude without levels
    CECGAnnotationPtr beat = Add(set, AT_BEAT_NORMAL, 60);
    // What lies below an annotation that is not written goes where that one would have gone.
    CECGAnnotationPtr broken = AddBelow(set, beat, AT_PR, 55, LEAD_II);
    // This child belongs to the interval that is left out, so it has to move up to the beat and
    // not vanish with its parent.
    AddBelow(set, broken, AT_PON, 55, LEAD_II);
    AddBelow(set, beat, AT_RMAX, 60, LEAD_II);
    AddBelow(set, beat, AT_TOFF, 80, LEAD_II);
    CAnnotatedECG doc;
    CECG back;
    const std::string xml = WriteEcgDocument(ecg);
    ReadEcgDocument(xml, back, doc);
    // Neither the two incomplete annotations at the top level nor the PR interval below the beat
    // is expected. The beat keeps three direct children, the moved AT_PON among them.
    CECGAnnotationSet expected;
    Add(expected, AT_BEAT_NORMAL, 10);
    CECGAnnotationPtr beatBack = Add(expected, AT_BEAT_NORMAL, 60);
    AddBelow(expected, beatBack, AT_RMAX, 60, LEAD_II);
    AddBelow(expected, beatBack, AT_PON, 55, LEAD_II);
    AddBelow(expected, beatBack, AT_TOFF, 80, LEAD_II);
    ExpectSameAnnotations(expected, *back.GetAnnotationSet(0), "kept");
    // The beat holds its points in one place.
    const auto holder = xml.find("VELT_CHILD_ANNOTATIONS");
    // Without this stop a missing holder would go unnoticed: npos + 1 wraps to 0, the next search
    // would again find nothing, and its check would pass.
    ASSERT_NE(holder, std::string::npos);
    EXPECT_EQ(xml.find("VELT_CHILD_ANNOTATIONS", holder + 1), std::string::npos);
}

// An ECG with no channels is written without an error. The series still gets an id and a start
// time, but no component, as there are no samples to put in one.
TEST(AecgConvertWrite, EmptyEcgKeepsItsIdAndGetsADefaultStartTime) {
    CECG ecg;
    CSeries series;
    WriteFdaEcg(&ecg, &series, true, "", {}, {}, nullptr);
    EXPECT_EQ(series.m_EffectiveTime.m_Low.m_Value.Get(), "19000101000000.000");
    EXPECT_FALSE(series.m_Id.m_Root.IsEmpty());
    EXPECT_EQ(series.m_Component.size(), 0);
}

TEST(AecgConvertRead, DigitsOutsideSixteenBitsAreClampedBadPiecesSkippedAndMissingSamplesKept) {
    CECG ecg;
    // The ECG only serves to produce a well-formed document. Its digits are replaced below, so the
    // four samples do not matter.
    FillChannel(*ecg.AddChannel(LEAD_I, 200, 500, 0), 4, 1);
    CAnnotatedECG doc;
    CaECG_IO io(&doc);
    ASSERT_TRUE(io.ReadXMLFromMemory(WriteEcgDocument(ecg)));
    CSeries& series = doc.m_Component.GetAt(0).m_Series;
    // Index 0 of the sequence set is the time sequence and index 1 the first lead.
    CSequence& lead = series.m_Component.GetAt(0).m_SequenceSet.m_Component.GetAt(1).m_Sequence;
    // Seven pieces give six samples. 40000 becomes 32767, and -40000 becomes -32767 because -32768
    // is kept for missing samples. The piece x1 is dropped without leaving a gap, so later samples
    // move forward by one. Line break and tab separate pieces just as blanks do.
    lead.m_Value.m_SList.m_Digits.SetText("40000 -40000 \\NA 7 x1\n-32768\t8");
    CECG back;
    // Both vocabularies stay empty, so the lead is recognised without their help.
    VocabularyManagement::CCodeSystemCollection standard, priv;
    ReadFdaEcg(series, back, standard, priv, nullptr);
    ASSERT_EQ(back.size(), 1u);
    // "\NA" (written by earlier versions) and -32768 (written now) both mark a missing sample.
    const std::vector<std::int16_t> want = {
        32767, -32767, CShortDataChannel::kInvalidSample, 7, CShortDataChannel::kInvalidSample, 8};
    EXPECT_EQ(static_cast<const std::vector<std::int16_t>&>(*back.front()), want);
}

namespace {

// A series of one lead as other writers make it: a time sequence from head in steps of increment, then the lead's
// sequence (returned) with its code and scale; the caller gives it digits.
CSequence& OneLeadSeries(CSeries& series, const char* head, const char* increment, const char* unit, const char* code,
                         const char* scale, const char* scaleUnit) {
    series.m_EffectiveTime.m_Low.m_Value.SetString("20240102030405.000");
    // The series lasts one minute. A head outside this span is treated differently from one within
    // it, which the table of other writers' values relies on.
    series.m_EffectiveTime.m_High.m_Value.SetString("20240102030505.000");
    CSequenceSet& set = series.m_Component.GetAt(0).m_SequenceSet;
    CSequence& time = set.m_Component.GetAt(0).m_Sequence;
    time.m_Code = MakeActCode("TIME_ABSOLUTE");
    // The type name tells which form the value has. It has to agree with the member filled below,
    // here the list with a head and an increment.
    time.m_Value.m_XsiType = "GLIST_TS";
    time.m_Value.m_GList.m_Head.m_Value.SetString(head);
    time.m_Value.m_GList.m_Increment.m_Value.SetString(increment);
    time.m_Value.m_GList.m_Increment.m_Unit.SetString(unit);
    CSequence& lead = set.m_Component.GetAt(1).m_Sequence;
    lead.m_Code = MakeMdcCode(code);
    lead.m_Value.m_XsiType = "SLIST_PQ";
    lead.m_Value.m_SList.m_Scale.m_Value.SetString(scale);
    lead.m_Value.m_SList.m_Scale.m_Unit.SetString(scaleUnit);
    // The result is a reference into the caller's series, so it can be used only while that series
    // exists.
    return lead;
}

} // namespace

TEST(AecgConvertRead, DigitsOfACoarsenedScaleRoundToTheNearestCountOnBothSidesOfZero) {
    // 5 nV per digit does not fit 16 bits per mV: every ten digits become one count of 50 nV.
    CAnnotatedECG doc;
    CSeries& series = doc.m_Component.GetAt(0).m_Series;
    // 5 nV per digit would be 200000 counts per mV, more than the 65535 an unsigned 16-bit
    // resolution can hold. A step ten times as coarse gives 20000, which fits.
    CSequence& lead = OneLeadSeries(series, "20240102030405.000", "0.002", "s", "MDC_ECG_LEAD_II", "5", "nV");
    // The values lie below, at and above the half: 123.3, 123.5 and 123.7 after division by ten,
    // each with both signs.
    lead.m_Value.m_SList.m_Digits.SetText("1233 -1233 1235 -1235 1237 -1237");
    CECG ecg;
    VocabularyManagement::CCodeSystemCollection standard, priv;
    ReadFdaEcg(series, ecg, standard, priv, nullptr);
    ASSERT_EQ(ecg.size(), 1u);
    EXPECT_EQ(ecg.front()->GetResolution(), 20000);
    // Halves round away from zero, so 1235 becomes 124 and -1235 becomes -124. Cutting off the
    // last digit would give 123 for 1237, and rounding halves upward would give -123 for -1235.
    const std::vector<std::int16_t> want = {123, -123, 124, -124, 124, -124};
    EXPECT_EQ(static_cast<const std::vector<std::int16_t>&>(*ecg.front()), want);
}

TEST(AecgConvertRead, OtherWritersScalesIncrementsAndHeads) {
    // Each row is one way to state time and scale, followed by the values expected from it. Rows
    // differ in the unit of the increment, the unit of the scale (one is empty and read as uV) and
    // the head.
    struct Case {
        const char* increment;
        const char* unit;
        const char* scale;
        const char* scaleUnit;
        const char* head;
        // The rate is the inverse of the increment: both 0.004 s and 4 ms give 250 Hz.
        int rate;
        // Counts per mV, which is 1 mV divided by the scale: 5 uV gives 200, 2.5 uV gives 400 and
        // 0.0000005 V, or 0.5 uV, gives 2000.
        unsigned short resolution;
        // The distance from series start to head, in samples: 10 s at 250 Hz is 2500 and 0.5 s at
        // 500 Hz is 250. A head one hour later, beyond the end of the series, counts as 0.
        int offset;
        // The first digit is 1234 in each row. Only the 5 nV scale has to be made ten times
        // coarser, which turns it into 123.
        std::int16_t firstSample;
    } cases[] = {
        {"0.004", "s", "5", "uV", "20240102030405.000", 250, 200, 0, 1234},
        {"4", "ms", "0.005", "mV", "20240102030415.000", 250, 200, 2500, 1234},
        {"0.002", "s", "2.5", "", "20240102030405.500", 500, 400, 250, 1234},
        {"0.002", "s", "0.0000005", "V", "20240102030405.000", 500, 2000, 0, 1234},
        {"0.002", "s", "5", "nV", "20240102030405.000", 500, 20000, 0, 123},
        {"0.002", "s", "5", "uV", "20240102040405.000", 500, 200, 0, 1234}, // head after the series end
    };
    for (const Case& c : cases) {
        CAnnotatedECG doc;
        CSeries& series = doc.m_Component.GetAt(0).m_Series;
        // The lead code is given in lower case, so the lookup must not depend on case.
        CSequence& lead =
            OneLeadSeries(series, c.head, c.increment, c.unit, "mdc_ecg_lead_avrneg", c.scale, c.scaleUnit);
        lead.m_Value.m_SList.m_Digits.SetText("1234 5 \\NA");
        CECG ecg;
        VocabularyManagement::CCodeSystemCollection standard, priv;
        ReadFdaEcg(series, ecg, standard, priv, nullptr);
        ASSERT_EQ(ecg.size(), 1u) << c.scale;
        const CShortDataChannel& channel = *ecg.front();
        // The negated lead shares the specification of aVR, and only the label still tells them
        // apart. The expected samples keep their sign.
        EXPECT_EQ(channel.GetLeadID().GetSpec(), LEAD_AVR);
        EXPECT_EQ(channel.GetLeadID().GetLabel(), "aVRneg");
        EXPECT_EQ(channel.GetSampleRate(), c.rate) << c.increment;
        EXPECT_EQ(channel.GetResolution(), c.resolution) << c.scale << c.scaleUnit;
        EXPECT_EQ(channel.GetOffset(), c.offset) << c.head;
        // The third piece, the marker for a missing sample, has to take up a place of its own. The
        // size is asserted before the indexes are used.
        ASSERT_EQ(channel.size(), 3u);
        EXPECT_EQ(channel[0], c.firstSample) << c.scale << c.scaleUnit;
        EXPECT_EQ(channel[2], channel.GetInvalidSample());
    }
}

// A time increment that is no number leaves the rate unknown, so the reader throws instead of
// returning a recording with a guessed rate.
TEST(AecgConvertRead, UnreadableTimeSequenceEndsTheConversion) {
    CSeries series;
    CSequence& time = series.m_Component.GetAt(0).m_SequenceSet.m_Component.GetAt(0).m_Sequence;
    time.m_Code = MakeActCode("TIME_RELATIVE");
    time.m_Value.m_XsiType = "GLIST_PQ";
    time.m_Value.m_GList.m_Increment.m_Value.SetString("fast");
    CECG ecg;
    VocabularyManagement::CCodeSystemCollection standard, priv;
    // The exception is caught by hand because its text is checked too. FAIL covers the case where
    // nothing is thrown, and an exception of another type passes this handler and fails the test.
    try {
        ReadFdaEcg(series, ecg, standard, priv, nullptr);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        // The message counts components and sequence sets from 1, although the code above
        // addresses them from 0.
        EXPECT_STREQ(error.what(),
                     "Unable to decode the time sequence of component 1, sequenceSet 1. Cannot load file.");
    }
}

// Reads the schema's example document and converts its first series into the ECG; false when the shared folder is
// absent.
bool ReadSchemaExample(CECG& ecg) {
    const auto folder = SharedAecgFolder();
    if (folder.empty())
        return false;
    CAnnotatedECG doc;
    CaECG_IO io(&doc);
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns bool.
    EXPECT_TRUE(io.ReadXML((folder / "examples/example-aecg.xml").c_str())) << io.GetLastError();
    VocabularyManagement::CCodeSystemCollection standard, priv;
    ReadFdaEcg(doc.m_Component.GetAt(0).m_Series, ecg, standard, priv, nullptr);
    return true;
}

TEST(AecgConvertRead, SchemaExampleBecomesARecording) {
    CECG ecg;
    if (!ReadSchemaExample(ecg))
        GTEST_SKIP() << "the shared aECG folder (VELT_SHARED_DATA/aecg) is absent";
    ASSERT_EQ(ecg.size(), 12u);
    // The expected order is that of the example document, with the chest leads before III and the
    // augmented leads, so the reader must not sort the channels.
    const LEAD_SPECIFICATION leads[] = {LEAD_I,  LEAD_II, LEAD_V1,  LEAD_V2,  LEAD_V3,  LEAD_V4,
                                        LEAD_V5, LEAD_V6, LEAD_III, LEAD_AVR, LEAD_AVL, LEAD_AVF};
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(ecg[i]->GetLeadID().GetSpec(), leads[i]) << i;
        EXPECT_EQ(ecg[i]->GetSampleRate(), 500) << i;
        EXPECT_EQ(ecg[i]->GetResolution(), 400) << i; // 2.5 uV per count
        EXPECT_EQ(ecg[i]->GetOffset(), 0) << i;
        // No lead may be longer or shorter than the first one.
        EXPECT_EQ(ecg[i]->size(), ecg[0]->size()) << i;
    }
    EXPECT_EQ((*ecg[0])[0], -2);
    ASSERT_GE(ecg.GetAnnotationSetCount(), 1u);
    CECGAnnotationSet& set = *ecg.GetAnnotationSet(0);
    // The rhythm over the ten seconds, the beats as containers of their wave points and numbers.
    const auto& rhythms = set.GetAnnotationsOfMode(AM_RHYTHM);
    // Asserted before front() is called, which has no defined result on an empty list.
    ASSERT_EQ(rhythms.size(), 1u);
    EXPECT_EQ(rhythms.front()->GetAnnotationID().GetLabel(), "MDC_ECG_RHY_SINUS_RHY");
    EXPECT_DOUBLE_EQ(rhythms.front()->GetStart(), 0);
    // Annotation positions are in samples, so ten seconds at 500 Hz end at 5000.
    EXPECT_DOUBLE_EQ(rhythms.front()->GetEnd(), 5000);
    // These checks ask only whether the type occurs at all. They cover onsets and offsets of the
    // waves as well as measured values, but not how many there are or where.
    EXPECT_FALSE(set.GetAnnotationsOfType(AT_QON).empty());
    EXPECT_FALSE(set.GetAnnotationsOfType(AT_SOFF).empty());
    EXPECT_FALSE(set.GetAnnotationsOfType(AT_PON).empty());
    EXPECT_FALSE(set.GetAnnotationsOfType(AT_TOFF).empty());
    EXPECT_FALSE(set.GetAnnotationsOfType(AT_PR_VALUE).empty());
    EXPECT_FALSE(set.GetAnnotationsOfType(AT_QT_VALUE).empty());
}

// A tangent QT consists of three lines and holds no start or end itself. The writer has to derive
// both from where the lines cross.
TEST(AecgConvertWrite, TangentQtBecomesAQtIntervalFromQrsOnsetToTEnd) {
    CECG ecg;
    FillChannel(*ecg.AddChannel(LEAD_II, 200, 500, 0), 1000, 1);
    CECGAnnotationSet& set = *ecg.AddAnnotationSet();
    CECGAnnotationPtr qt = set.AddAnnotationOfType(AT_QTTANGENT);
    // The lines are added below the QT annotation, which needs its node in the set and not the
    // annotation pointer.
    const auto node = set.FindNode(qt.get());
    // Each line has two points, with x in samples and y as the level. The onset line rises by 80
    // over 8 samples, so from (102, 20) it meets the baseline at level 0 two samples earlier, at
    // 100. The tangent reaches level 0 at its second point, 300.
    struct Line {
        ANNOTATION_TYPE type;
        double x1, y1, x2, y2;
    } lines[] = {{AT_QONSET, 102, 20, 110, 100}, {AT_BASELINE, 90, 0, 400, 0}, {AT_TANGENT, 280, 100, 300, 0}};
    for (const Line& line : lines) {
        CECGAnnotationPtr part = set.AddAnnotationOfType(line.type, node);
        part->SetStart(line.x1);
        part->SetEnd(line.x2);
        // The extent's first pair holds the x positions set above, and its second pair holds the
        // levels. With the two swapped, the crossings would be wrong.
        part->GetExtent().SetSecondStart(line.y1);
        part->GetExtent().SetSecondEnd(line.y2);
        part->SetLeadID(CLeadID(LEAD_II, ""));
    }
    CAnnotatedECG doc;
    CECG back;
    ReadEcgDocument(WriteEcgDocument(ecg), back, doc);
    CECGAnnotationSet expected;
    // From 100 to 300 are 200 samples of 2 ms each. The expected set holds this interval alone, so
    // the three lines do not come back as annotations.
    Add(expected, AT_QT, 100, 300, LEAD_II); // 400 ms at 500 Hz
    ExpectSameAnnotations(expected, *back.GetAnnotationSet(0), "tangent QT");
}

TEST(AecgConvertWrite, VocabularyNamesLeadsAndBeats) {
    VocabularyManagement::CCodeSystemCollection standard;
    VocabularyManagement::CCodeSystem mdc;
    mdc.OID = kMdcOid;
    // The display name in the vocabulary is the program's own label for this beat type, so the
    // comparison after reading back does not depend on a fixed text.
    const std::string normal = GetAnnotationTypeLabel(AT_BEAT_NORMAL);
    mdc.Codes = {{"MDC_ECG_BEAT_NORMAL", normal, ""}, {"MDC_ECG_LEAD_V7", "V7", ""}};
    standard.CodeSystems.push_back(mdc);
    CECG ecg;
    FillChannel(*ecg.AddChannel(LEAD_V7, 200, 250, 0), 10, 1);
    Add(*ecg.AddAnnotationSet(), AT_BEAT_NORMAL, 3);
    CSeries series;
    series.m_EffectiveTime.m_Low.m_Value.SetString("20240102030405.000");
    // The filled vocabulary goes in as the standard one, and the private one stays empty.
    WriteFdaEcg(&ecg, &series, true, "", standard, {}, nullptr);
    CCode& lead = series.m_Component.GetAt(0).m_SequenceSet.m_Component.GetAt(1).m_Sequence.m_Code;
    EXPECT_EQ(lead.m_Code.Get(), "MDC_ECG_LEAD_V7");
    EXPECT_EQ(lead.m_CodeSystem.Get(), kMdcOid);
    EXPECT_EQ(lead.m_DisplayName.Get(), "V7");
    CFdaAnnotation& beat = series.m_SubjectOf.GetAt(0).m_AnnotationSet.m_Component.GetAt(0).m_Annotation;
    // A beat is written in two parts: the annotation's code says that a beat type follows, and the
    // code inside its value says which one.
    EXPECT_EQ(beat.m_Code.m_Code.Get(), "MDC_ECG_BEAT_TYPE");
    EXPECT_EQ(beat.m_Value.m_Code.m_Code.Get(), "MDC_ECG_BEAT_NORMAL");
    // Read back with the same vocabulary, the beat is named by the vocabulary's display name.
    CECG back;
    VocabularyManagement::CCodeSystemCollection priv;
    ReadFdaEcg(series, back, standard, priv, nullptr);
    ASSERT_EQ(back.size(), 1u);
    const auto& beats = back.GetAnnotationSet(0)->GetAnnotationsOfMode(AM_BEAT);
    ASSERT_EQ(beats.size(), 1u);
    EXPECT_EQ(beats.front()->GetAnnotationID().GetLabel(), normal);
    // The position has to survive the way through time and back: sample 3 at 250 Hz is 12 ms.
    EXPECT_DOUBLE_EQ(beats.front()->GetStart(), 3);
}

TEST(AecgConvertRead, WaveAnnotationsOfOtherWritersBecomePoints) {
    // A wave from sample 100 to 150 at 500 Hz (relative times in ms) on lead II, with a level on the lead.
    struct Case {
        const char* wave;
        ANNOTATION_TYPE onset, offset; // AT_CUSTOM: no point of its own for the end
    } cases[] = {{"MDC_ECG_WAVC_QRSWAVE", AT_QON, AT_SOFF}, {"MDC_ECG_WAVC_ISO", AT_ISO, AT_CUSTOM}};
    for (const Case& c : cases) {
        CECG ecg;
        FillChannel(*ecg.AddChannel(LEAD_II, 200, 500, 0), 400, 1);
        CSeries series;
        series.m_EffectiveTime.m_Low.m_Value.SetString("20240102030405.000");
        // Writing the ECG first gives the series its time and lead sequences, which the reader
        // needs to turn milliseconds into samples. The wave is then added by hand, as another
        // writer would have stored it.
        WriteFdaEcg(&ecg, &series, true, "", {}, {}, nullptr);
        CFdaAnnotation& wave = series.m_SubjectOf.GetAt(0).m_AnnotationSet.m_Component.GetAt(0).m_Annotation;
        wave.m_Code = MakeMdcCode("MDC_ECG_WAVC_TYPE");
        wave.m_Value.m_XsiType = "CE";
        wave.m_Value.m_Code = MakeMdcCode(c.wave);
        // The supporting region has two boundaries: the first says when the wave occurs, the
        // second on which lead and at what level.
        CBoundary& time = wave.m_Support.m_SupportingROI.m_Component.GetAt(0).m_Boundary;
        time.m_Code = MakeActCode("TIME_RELATIVE");
        time.m_Value.m_XsiType = "IVL_PQ";
        // At 500 Hz a sample lasts 2 ms, so 200 ms is sample 100 and the upper bound of 300 ms is
        // sample 150.
        time.m_Value.m_Interval.m_Low.m_Value.SetString("200");
        time.m_Value.m_Interval.m_Low.m_Unit.SetString("ms");
        time.m_Value.m_Interval.m_High.m_Value.SetString("300");
        time.m_Value.m_Interval.m_High.m_Unit.SetString("ms");
        CBoundary& lead = wave.m_Support.m_SupportingROI.m_Component.GetAt(1).m_Boundary;
        lead.m_Code = MakeMdcCode("MDC_ECG_LEAD_II");
        lead.m_Value.m_XsiType = "PQ";
        // The level is converted with the resolution of the lead: -0.1 mV at 200 counts/mV is -20
        // counts.
        lead.m_Value.m_Quantity.m_Value.SetString("-0.1");
        lead.m_Value.m_Quantity.m_Unit.SetString("mV");
        CECG back;
        VocabularyManagement::CCodeSystemCollection standard, priv;
        ReadFdaEcg(series, back, standard, priv, nullptr);
        CECGAnnotationSet expected;
        // A QRS wave becomes two points, one at 100 and one at 150. The ISO wave has no type for
        // its end, so it becomes one annotation that spans 100 to 150.
        CECGAnnotationPtr onset = Add(expected, c.onset, 100, c.offset == AT_CUSTOM ? 150 : NAN, LEAD_II);
        onset->GetExtent().SetSecondStart(-20);
        // The second point carries the same level as the first, because the document states one
        // level for the whole wave.
        if (c.offset != AT_CUSTOM)
            Add(expected, c.offset, 150, NAN, LEAD_II)->GetExtent().SetSecondStart(-20);
        ExpectSameAnnotations(expected, *back.GetAnnotationSet(0), c.wave);
    }
}

// A document of another writer names beats and measured values by codes no vocabulary of ours knows: written back
// without vocabularies, they keep their codes in their own code systems, where other readers find them.
TEST(AecgConvertRead, CodesOfOtherWritersGoBackInTheirOwnCodeSystems) {
    CECG ecg;
    FillChannel(*ecg.AddChannel(LEAD_II, 200, 500, 0), 400, 1);
    CSeries series;
    series.m_EffectiveTime.m_Low.m_Value.SetString("20240102030405.000");
    WriteFdaEcg(&ecg, &series, true, "", {}, {}, nullptr);
    CFdaAnnotationSet& set = series.m_SubjectOf.GetAt(0).m_AnnotationSet;
    const auto addBeat = [&](const CCode& value, const char* at) {
        // GetAt(-1) appends a new element, so each call adds a beat of its own and the measured
        // value further down adds a third annotation.
        CFdaAnnotation& beat = set.m_Component.GetAt(-1).m_Annotation;
        beat.m_Code = MakeMdcCode("MDC_ECG_BEAT");
        beat.m_Value.m_XsiType = "CE";
        beat.m_Value.m_Code = value;
        CBoundary& time = beat.m_Support.m_SupportingROI.m_Component.GetAt(0).m_Boundary;
        time.m_Code = MakeActCode("TIME_RELATIVE");
        // A single quantity in place of an interval makes the beat a point in time, at sample 100
        // for 200 ms and at 300 for 600 ms.
        time.m_Value.m_XsiType = "PQ";
        time.m_Value.m_Quantity.m_Value.SetString(at);
        time.m_Value.m_Quantity.m_Unit.SetString("ms");
    };
    addBeat(MakeMdcCode("MDC_ECG_BEAT_NORMAL"), "200");
    CCode snomed;
    snomed.m_Code.SetString("164884008");
    snomed.m_CodeSystem.SetString("2.16.840.1.113883.6.96");
    // The second beat has its code in another public code system, so the test would notice a
    // reader or writer that assumes MDC for everything.
    addBeat(snomed, "600");
    // The measured value has no supporting region, so it belongs to no time or lead.
    CFdaAnnotation& measure = set.m_Component.GetAt(-1).m_Annotation;
    measure.m_Code = MakeMdcCode("MDC_ECG_TIME_PD_QTc");
    measure.m_Value.m_XsiType = "PQ";
    measure.m_Value.m_Quantity.m_Value.SetString("412");
    measure.m_Value.m_Quantity.m_Unit.SetString("ms");

    CECG read;
    VocabularyManagement::CCodeSystemCollection standard, priv;
    ReadFdaEcg(series, read, standard, priv, nullptr);
    // A new series takes the output, so the codes checked below can only have come through the ECG
    // and not from the series that was read.
    CSeries written;
    written.m_EffectiveTime.m_Low.m_Value.SetString("20240102030405.000");
    WriteFdaEcg(&read, &written, true, "", {}, {}, nullptr);
    std::vector<std::pair<std::string, std::string>> codes;
    for (auto& component : written.m_SubjectOf.GetAt(0).m_AnnotationSet.m_Component) {
        const CFdaAnnotation& a = component.m_Annotation;
        // Where the code sits depends on the annotation: a coded value (CE) carries it inside the
        // value, as the beats do, while a quantity is named by the annotation's own code, as the
        // QTc is.
        const CCode& code = a.m_Value.m_XsiType == "CE" ? a.m_Value.m_Code : a.m_Code;
        codes.emplace_back(code.m_Code.Get(), code.m_CodeSystem.Get());
    }
    // The pairs are searched for and not compared by position, so the order of the written
    // annotations is left open.
    EXPECT_NE(
        std::find(codes.begin(), codes.end(), std::pair<std::string, std::string>{"MDC_ECG_BEAT_NORMAL", kMdcOid}),
        codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(),
                        std::pair<std::string, std::string>{"164884008", "2.16.840.1.113883.6.96"}),
              codes.end());
    EXPECT_NE(
        std::find(codes.begin(), codes.end(), std::pair<std::string, std::string>{"MDC_ECG_TIME_PD_QTc", kMdcOid}),
        codes.end());
    // No written annotation may fall back to the program's own code system. The searches above
    // have already shown that the list is not empty.
    for (const auto& [code, system] : codes)
        EXPECT_NE(system, kAnnotationOid) << code;
}

// The schema's example, read and written back without vocabularies: its rhythm keeps its MDC code.
TEST(AecgConvertRead, SchemaExampleKeepsItsMdcCodesWhenWrittenBack) {
    CECG ecg;
    if (!ReadSchemaExample(ecg))
        GTEST_SKIP() << "the shared aECG folder (VELT_SHARED_DATA/aecg) is absent";
    CAnnotatedECG out;
    WriteFdaEcg(&ecg, &out.m_Component.GetAt(0).m_Series, true, "", {}, {}, nullptr);
    std::string xml;
    ASSERT_TRUE(CaECG_IO(&out).WriteXML(&xml));
    // The search includes the attribute name and both quotes, so the same text in a display name
    // or as part of a longer code does not match.
    const auto at = xml.find("code=\"MDC_ECG_RHY_SINUS_RHY\"");
    ASSERT_NE(at, std::string::npos);
    // The search runs back to the bracket that opens the element and then forward to the one that
    // closes its start tag. The code system is thus checked on the element with this code and not
    // on some other one.
    const auto begin = xml.rfind('<', at);
    const std::string element = xml.substr(begin, xml.find('>', at) - begin);
    EXPECT_NE(element.find("codeSystem=\"2.16.840.1.113883.6.24\""), std::string::npos) << element;
    // The rhythm's label after reading is the code itself. It must not be written out as a display
    // name, since it is no readable name.
    EXPECT_EQ(xml.find("displayName=\"MDC_"), std::string::npos);
}
