// An ECG written into a document, through XML and back must keep its channels, samples, rate, resolution, start
// offsets and annotations, whatever its rate and resolution.
#include "ConvertTestSupport.h"

#include <gtest/gtest.h>

using namespace Velt;
using namespace Velt::Aecg;
using namespace Velt::Aecg::Test;

namespace {

// Channels are matched by lead, not by position, so a reordered recording still passes. The size
// check comes first because the loop runs over the expected side and would not notice extra
// channels in the other one.
void ExpectSameChannels(const CECG& expected, const CECG& actual, const std::string& where) {
    ASSERT_EQ(expected.size(), actual.size()) << where;
    for (const auto& channel : expected) {
        const auto found = actual.FindChannel(channel->GetLeadID());
        // This stops the helper before the iterator is dereferenced. A failed ASSERT returns from
        // this function only, and the calling test goes on.
        ASSERT_NE(found, actual.end()) << where << " lead " << channel->GetLeadID().GetLabel();
        const CShortDataChannel& back = **found;
        // Only the specification is compared, not the label, so a test that cares about the label
        // of a custom lead has to check it separately.
        EXPECT_EQ(back.GetLeadID().GetSpec(), channel->GetLeadID().GetSpec()) << where;
        EXPECT_EQ(back.GetSampleRate(), channel->GetSampleRate()) << where;
        EXPECT_EQ(back.GetResolution(), channel->GetResolution()) << where;
        EXPECT_EQ(back.GetOffset(), channel->GetOffset()) << where;
        // The casts to the vector base make this a plain comparison of lengths and 16-bit values,
        // in which a missing sample has to come back as the same marker value.
        EXPECT_TRUE(static_cast<const std::vector<std::int16_t>&>(back) ==
                    static_cast<const std::vector<std::int16_t>&>(*channel))
            << where << " samples of " << channel->GetLeadID().GetLabel();
    }
}

} // namespace

TEST(AecgConvertRoundTrip, RecordingComesBackOverRatesAndResolutions) {
    // The 48 pairs include awkward conversions: 128 Hz has a period of 7.8125 ms, which is no
    // whole number of milliseconds, and 600 counts/mV is 1.666... uV per count, which has no
    // finite decimal form.
    const int rates[] = {2, 4, 8, 16, 32, 128, 250, 1000};
    const unsigned short resolutions[] = {200, 600, 700, 900, 1024, 2500};
    for (int rate : rates) {
        for (unsigned short resolution : resolutions) {
            const std::string where = std::to_string(rate) + " Hz, " + std::to_string(resolution) + " counts/mV";
            CECG ecg;
            BuildRecording(ecg, rate, resolution);
            const std::string xml = WriteEcgDocument(ecg);

            // Document and result are new for each pair, since the conversion empties parts of the
            // document it reads.
            CAnnotatedECG doc;
            CECG back;
            ReadEcgDocument(xml, back, doc);
            ExpectSameChannels(ecg, back, where);
            // An ASSERT, because the next line dereferences the set at index 0.
            ASSERT_EQ(back.GetAnnotationSetCount(), 1u) << where;
            ExpectSameAnnotations(*ecg.GetAnnotationSet(0), *back.GetAnnotationSet(0), where);
            // The converted document was consumed: its sequence sets and annotations are gone.
            EXPECT_EQ(doc.m_Component.GetAt(0).m_Series.m_Component.size(), 0) << where;
        }
    }
}

// Here the XML goes only through the document classes, with no conversion to an ECG in between, so
// a difference points to the XML reader or writer.
TEST(AecgConvertRoundTrip, OwnDocumentReadsAndWritesByteStable) {
    CECG ecg;
    BuildRecording(ecg, 250, 600);
    const std::string xml = WriteEcgDocument(ecg);
    CAnnotatedECG doc;
    CaECG_IO io(&doc);
    ASSERT_TRUE(io.ReadXMLFromMemory(xml)) << io.GetLastError();
    EXPECT_EQ(WriteXml(doc), xml);
    // The digits carry no trailing blank, and the missing sample is written in its place as the 16-bit value that
    // marks it: the digits of the schema are integers only.
    EXPECT_NE(xml.find("-1797 -32768 32767 -32767 "), std::string::npos);
    EXPECT_EQ(xml.find("\\NA"), std::string::npos);
    EXPECT_EQ(xml.find(" </digits>"), std::string::npos);
}

TEST(AecgConvertRoundTrip, RepresentativeBeatComesBackWithRelativeTimesAndItsHeartRate) {
    CECG ecg;
    FillChannel(*ecg.AddChannel(LEAD_II, 200, 500, 0), 2000, 1);
    CMedianECG& beat = *ecg.AddMedianECG();
    FillChannel(*beat.AddChannel(LEAD_II, 200, 500, 0), 600, 2);
    // The RR interval in milliseconds sets the expected rate: 60000 / 800 = 75 beats per minute,
    // on purpose not the 60 given to the annotation below.
    beat.m_fRR = 800;
    CECGAnnotationSet& set = *beat.AddAnnotationSet();
    Add(set, AT_PR, 250, 450, LEAD_II);
    // A position between two samples, 603 ms at 500 Hz, has to survive without being rounded to a
    // whole sample. NAN as the end makes it a point.
    Add(set, AT_RMAX, 301.5, NAN, LEAD_II);
    Add(set, AT_QRS_VALUE, NAN)->SetValue("96 ms");
    Add(set, AT_HR, NAN)->SetValue("60 /min"); // the beat's own rate gives way to the one of its RR interval

    CAnnotatedECG written;
    CSeries& series = written.m_Component.GetAt(0).m_Series;
    // The caller supplies the absolute start of the rhythm series. The beat's own times do not
    // refer to it, as the checks below show.
    series.m_EffectiveTime.m_Low.m_Value.SetString("20240102030405.000");
    WriteFdaEcg(&ecg, &series, true, "", {}, {}, nullptr);
    CSeries& derived = series.m_Derivation.GetAt(0).m_DerivedSeries;
    EXPECT_EQ(derived.m_Code.m_Code.Get(), "REPRESENTATIVE_BEAT");
    CSequence& time = derived.m_Component.GetAt(0).m_SequenceSet.m_Component.GetAt(0).m_Sequence;
    EXPECT_EQ(time.m_Code.m_Code.Get(), "TIME_RELATIVE");
    // The beat's time axis starts at zero instead of at the clock time set above.
    EXPECT_EQ(time.m_Value.m_GList.m_Head.m_Value.Get(), "0.000");
    CFdaAnnotation& first = derived.m_SubjectOf.GetAt(0).m_AnnotationSet.m_Component.GetAt(0).m_Annotation;
    // The heart rate was added last but is written first, with the value derived from the RR
    // interval.
    EXPECT_EQ(first.m_Code.m_Code.Get(), "MDC_ECG_HEART_RATE");
    EXPECT_EQ(first.m_Value.m_Quantity.m_Value.Get(), "75");
    // Four annotations went in and four are written, so the derived rate replaces the 60 /min one
    // and does not stand beside it.
    EXPECT_EQ(derived.m_SubjectOf.GetAt(0).m_AnnotationSet.m_Component.size(), 4); // HR, PR, RMAX, QRS

    CAnnotatedECG doc;
    CECG back;
    ReadEcgDocument(WriteXml(written), back, doc);
    ASSERT_EQ(back.GetDerivedECGCount(), 1u);
    CMedianECG& beatBack = *back.GetDerivedECG(0);
    EXPECT_FLOAT_EQ(beatBack.m_fRR, 800.0f);
    ExpectSameChannels(beat, beatBack, "beat");
    // The beat's own set cannot serve as the expectation, because its heart rate still says 60
    // /min while the document carries 75.
    CECGAnnotationSet expected;
    Add(expected, AT_PR, 250, 450, LEAD_II);
    Add(expected, AT_RMAX, 301.5, NAN, LEAD_II);
    Add(expected, AT_QRS_VALUE, NAN)->SetValue("96 ms");
    Add(expected, AT_HR, NAN)->SetValue("75 /min");
    ExpectSameAnnotations(expected, *beatBack.GetAnnotationSet(0), "beat");
}

TEST(AecgConvertRoundTrip, CustomAndNonStandardLeadsComeBack) {
    CECG ecg;
    // This lead is made from a label alone, whereas the two after it have a specification of their
    // own.
    FillChannel(*ecg.AddChannel(CLeadID(std::string("CM5")), 200, 250, 0), 10, 1);
    FillChannel(*ecg.AddChannel(LEAD_V9, 200, 250, 0), 10, 2);
    FillChannel(*ecg.AddChannel(LEAD_Z_BIPOLAR, 200, 250, 0), 10, 3);
    CAnnotatedECG doc;
    CECG back;
    ReadEcgDocument(WriteEcgDocument(ecg), back, doc);
    ExpectSameChannels(ecg, back, "leads");
    // ExpectSameChannels compares specifications only, so the text that identifies a custom lead
    // is checked here.
    EXPECT_EQ(back.FindLead(CLeadID(std::string("CM5")))->GetLeadID().GetLabel(), "CM5");
}

TEST(AecgConvertRoundTrip, StatementsJoinTheStatementListAndKeepWhatLiesBelowThem) {
    CECG ecg;
    FillChannel(*ecg.AddChannel(LEAD_II, 200, 250, 0), 100, 1);
    CECGAnnotationSet& set = *ecg.AddAnnotationSet();
    // The input is two trees: beat, comment and QRS value nested in that order, and a statement
    // with a heart rate below it.
    CECGAnnotationPtr beat = Add(set, AT_BEAT_NORMAL, 10);
    CECGAnnotationPtr comment = AddBelow(set, beat, AT_INTERPRETATION_COMMENT, NAN);
    comment->SetValue("Aberrant conduction");
    AddBelow(set, comment, AT_QRS_VALUE, NAN)->SetValue("130 ms");
    CECGAnnotationPtr statement = Add(set, AT_INTERPRETATION_STATEMENT, NAN);
    statement->SetValue("Sinus rhythm");
    AddBelow(set, statement, AT_HR, NAN)->SetValue("72 /min");

    const std::string xml = WriteEcgDocument(ecg);
    CAnnotatedECG doc;
    CECG back;
    ReadEcgDocument(xml, back, doc);
    // One statement list for the set: a statement below a beat joins it, with what lies below the statement.
    std::size_t lists = 0;
    // The closing quote is part of the search text, so longer codes that merely begin with this
    // name are not counted. Each search starts one character after the last hit, which ends the
    // loop once no further hit exists.
    for (std::size_t at = xml.find("\"MDC_ECG_INTERPRETATION\""); at != std::string::npos;
         at = xml.find("\"MDC_ECG_INTERPRETATION\"", at + 1))
        ++lists;
    EXPECT_EQ(lists, 1u);
    CECGAnnotationSet expected;
    Add(expected, AT_BEAT_NORMAL, 10);
    // The comment was added below the beat but is expected at the top level. Its QRS value moves
    // with it and stays its child.
    CECGAnnotationPtr commentBack = Add(expected, AT_INTERPRETATION_COMMENT, NAN);
    commentBack->SetValue("Aberrant conduction");
    AddBelow(expected, commentBack, AT_QRS_VALUE, NAN)->SetValue("130 ms");
    CECGAnnotationPtr statementBack = Add(expected, AT_INTERPRETATION_STATEMENT, NAN);
    statementBack->SetValue("Sinus rhythm");
    AddBelow(expected, statementBack, AT_HR, NAN)->SetValue("72 /min");
    ExpectSameAnnotations(expected, *back.GetAnnotationSet(0), "statements");
}
