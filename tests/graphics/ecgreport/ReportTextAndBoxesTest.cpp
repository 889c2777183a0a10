/*
 * Tests how report text is put together: keys between dollar signs are replaced with values from a
 * subject document and from ECG annotations, and each kind of box turns such values into lines.
 * ReportTextTest prepares a recording and a document with known contents, and its tests either
 * resolve a text directly or ask a CCategory for its Items. The listing test builds its own ECG,
 * because it has to start without annotations.
 */
#include "graphics/ecgreport/Category.h"
#include "graphics/ecgreport/ReportTextKeys.h"
#include "model/AnnotationTypes.h"
#include "tests/support/SyntheticECG.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Velt::Graphics;
using namespace Velt::AnnotationSpecification;
using Velt::Aecg::CAnnotatedECG;
using Velt::TestSupport::MakeSyntheticECG;

namespace {

// A 500 Hz, 200 counts/mV ECG whose first annotation set holds three QT intervals (400, 410 and 420 ms), two QTcB
// values, one QTcF, an HR and interpretation texts of three kinds; and a document with a few subject fields.
class ReportTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_ECG = MakeSyntheticECG();
        Velt::CECGAnnotationSet* set = m_ECG->AddAnnotationSet();
        for (int i = 0; i < 3; ++i) {
            auto qt = set->AddAnnotationOfType(AT_QT);
            qt->SetStart(1000.0 * i);
            // Positions are in samples of 2 ms at 500 Hz, so lengths of 200, 205 and 210 samples
            // give the 400, 410 and 420 ms expected below.
            qt->SetEnd(1000.0 * i + 200 + 5 * i);
        }
        set->AddAnnotationOfType(AT_QTcB)->SetValue("431");
        set->AddAnnotationOfType(AT_QTcB)->SetValue("433");
        set->AddAnnotationOfType(AT_QTcF)->SetValue("425.4");
        set->AddAnnotationOfType(AT_HR)->SetValue("72");
        set->AddAnnotationOfType(AT_INTERPRETATION_STATEMENT)->SetValue("Sinus rhythm");
        set->AddAnnotationOfType(ANNOTATION_TYPE(68))->SetValue("Normal ECG");
        set->AddAnnotationOfType(AT_INTERPRETATION_COMMENT)->SetValue("Checked");
        Velt::Aecg::SetSubjectId(m_Document, "P-7");
        Velt::Aecg::SetSubjectLastName(m_Document, "Doe");
        Velt::Aecg::SetSubjectWeight(m_Document, "80", "kg");
        Velt::Aecg::SetSubjectBirthDate(m_Document, "19700215", "%Y%m%d");
    }
    // The last argument, "---", is what a key without a value turns into.
    std::string Resolve(const std::string& text) { return ResolveReportText(text, m_ECG.get(), &m_Document, "---"); }
    // Takes the ECG as a pointer so that a test can pass null. If nothing is thrown it returns "no
    // error", which then shows up as a plain mismatch in the comparison.
    std::string ResolveError(const std::string& text, const Velt::CECG* ecg) {
        try {
            ResolveReportText(text, ecg, &m_Document, "---");
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "no error";
    }

    std::unique_ptr<Velt::CECG> m_ECG;
    CAnnotatedECG m_Document;
};

TEST_F(ReportTextTest, ResolvesKeysOfTheDocumentAndTheAnnotations) {
    // An escaped dollar sign is literal, while other backslashes stay. Two names joined by || give
    // the first one that has a value. A date key may carry a format, which turns 19700215 into
    // 15/02/1970. Several annotations of one type are joined with blanks, and missing age units
    // give nothing instead of "---".
    const std::pair<const char*, const char*> cases[] = {
        {"plain \\ text", "plain \\ text"},
        {"costs \\$5", "costs $5"},
        {"[$SUBJECTAGE$][$SUBJECTAGEUNITS$]", "[---][]"},
        {"$SUBJECTWEIGHT$ / $SUBJECTHEIGHT$", "80 kg / ---"},
        {"$SUBJECTDATEOFBIRTH%d/%m/%Y$ $SUBJECTDATEOFBIRTH$", "15/02/1970 19700215"},
        {"$SUBJECTMIDDLENAME||SUBJECTLASTNAME$", "Doe"},
        {"$SUBJECTMIDDLENAME||SUBJECTFIRSTNAME$", "---"},
        {"ID $SUBJECT_ID_@EXTENSION$", "ID P-7"},
        {"QT $AT_QT$", "QT 400 ms 410 ms 420 ms"},
        {"$R_AT_QT$", "---"},
        {"$AT_INTERPRETATION_ALL$", "Checked Sinus rhythm Normal ECG"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Resolve(text), expected) << text;
}

TEST_F(ReportTextTest, FailuresNameTheWholeTextAndTheKeysMessage) {
    EXPECT_EQ(ResolveError("a $$ b", m_ECG.get()),
              "Problem resolving composed string a $$ b [Cannot retrieve null string (check $ sequnce)]");
    EXPECT_EQ(ResolveError("QT $AT_QT$", nullptr),
              "Problem resolving composed string QT $AT_QT$ [Cannot retrieve annotations from a null CECG]");
    EXPECT_EQ(ResolveError("$AT_NOPE$", m_ECG.get()),
              "Problem resolving composed string $AT_NOPE$ [Invalide type of annotation: AT_NOPE]");
    EXPECT_EQ(ResolveError("$NOSUCHKEY$", m_ECG.get()),
              "Problem resolving composed string $NOSUCHKEY$ [Cannot get NOSUCHKEY]");
    // The dollar sign has no partner here, so the message takes another form than those above,
    // without the bracketed reason of a failing key.
    EXPECT_EQ(ResolveError("id $SUBJECT_ID", m_ECG.get()), "Problem resolving id $SUBJECT_ID: $ not matching");
    try {
        ResolveReportText("$SUBJECTAGE$", m_ECG.get(), nullptr, "---");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("Cannot retrieve information from a null AnnotatedECG"),
                  std::string::npos);
    }
}

TEST_F(ReportTextTest, BoxLinesComeFromTheDocumentTheAnnotationsAndTheTemplate) {
    CCategory subject(CTS_SUBJECT_DATA, 20, "---");
    EXPECT_TRUE(subject.Items(nullptr, *m_ECG).empty()) << "no document, no lines";
    // Age and gender were not set in the fixture, so they show the box's text for missing values.
    // The weight is set but has no line in this box.
    EXPECT_EQ(
        subject.Items(&m_Document, *m_ECG),
        (std::vector<std::string>{"ID: P-7", "Name: Doe", "Date of Birth: 15-Feb-1970", "Age: ---", "Gender: ---"}));

    CCategory measures(CTS_ECG_MEASUREMENTS_RH, 20, "n/a");
    const auto lines = measures.Items(&m_Document, *m_ECG);
    ASSERT_EQ(lines.size(), 6u);
    // The recording has a heart rate but no RR annotation, so just the second half of the pair
    // falls back to "n/a".
    EXPECT_EQ(lines[0], "HR/RR:\t72/n/a");
    EXPECT_EQ(lines[5], "QTcB/QTcF:\tn/a/425 ms") << "two QTcB values make that part unavailable";
    EXPECT_EQ(measures.Fields(), lines) << "measurement boxes keep their last lines";

    CCategory interpretations(CTS_ECG_INTERPRETATIONS, 40, "---");
    EXPECT_EQ(interpretations.Items(&m_Document, *m_ECG),
              (std::vector<std::string>{"Checked", "Sinus rhythm", "Normal ECG"}));

    CCategory custom("Notes", 30, {"a\\tb\\nc", "\\tx", "W $SUBJECTWEIGHT$"}, CReportRectOptions(), CTS_CUSTOM, "---");
    // Three template lines give four: the written \n splits the first into two, the written \t
    // becomes a real tab, and a tab at the start of a line is dropped.
    EXPECT_EQ(custom.Items(&m_Document, *m_ECG), (std::vector<std::string>{"a\tb", "c", "x", "W 80 kg"}));
    EXPECT_EQ(custom.Fields().front(), "a\\tb\\nc") << "custom boxes keep their template lines";
}

TEST(ReportAnnotationListingTest, AnEcgWithoutAnnotationsListsItsSignalOnly) {
    const auto ecg = MakeSyntheticECG();
    CCategory listing(CTS_ECG_ANNOTATIONS, 100, "---");
    EXPECT_EQ(listing.Items(nullptr, *ecg),
              (std::vector<std::string>{"ECG Info: Samping Rate 500 Hz, Resolution: 200 count/mV", ""}));

    // The same box is asked again after annotations are added and must list them, so this kind of
    // box does not hold on to its earlier lines.
    Velt::CECGAnnotationSet* set = ecg->AddAnnotationSet();
    auto qrs = set->AddAnnotationOfType(AT_QRS);
    qrs->SetStart(100);
    qrs->SetEnd(150);
    const auto lines = listing.Items(nullptr, *ecg);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "ECG Annotations:");
    EXPECT_EQ(lines[3], "    Durations & Amplitudes:");
    // The 50 samples between start and end last 100 ms at 500 Hz. Only the first 24 characters are
    // compared, which leaves the rest of the line open.
    EXPECT_EQ(lines[4].substr(0, 24), "QRS            100.00 ms");
}

} // namespace
