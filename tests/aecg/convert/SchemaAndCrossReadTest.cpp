// A converted recording is a valid HL7 aECG document that an independent reader (the biosig tools) understands with
// the samples and scale we wrote.
#include "ConvertTestSupport.h"
#include "tests/aecg/AecgTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace Velt;
using namespace Velt::Aecg;
using namespace Velt::Aecg::Test;

namespace {

// A full document (subject, trial, visit) whose rhythm series is the converted ECG.
std::string ConvertedDocument(CECG& ecg) {
    // The surrounding document has to be built first, since the conversion then writes into the
    // first series of that same document.
    CAnnotatedECG doc;
    BuildRhythmDocument(doc, 10, 200);
    WriteFdaEcg(&ecg, &doc.m_Component.GetAt(0).m_Series, true, "", {}, {}, nullptr);
    return WriteXml(doc);
}

} // namespace

TEST(AecgConvertSchema, ConvertedRecordingValidatesAgainstTheSchema) {
    // An empty path means that the shared folder is absent. Both the schema and xmllint are
    // needed, so the test is skipped if either is missing.
    const auto folder = SharedAecgFolder();
    if (folder.empty() || !HasProgram("xmllint"))
        GTEST_SKIP() << "schema check skipped: the shared aECG folder or xmllint is absent";
    CECG ecg;
    // BuildRecording takes the rate before the resolution, while AddChannel below takes the
    // resolution before the rate. Both channels are 250 Hz with 600 counts/mV.
    BuildRecording(ecg, 250, 600); // with a missing sample, nested annotations and template numbers
    // A beat with its own lead, RR interval and annotation puts a derived series into the
    // document, so the schema check covers that part as well.
    CMedianECG& beat = *ecg.AddMedianECG();
    FillChannel(*beat.AddChannel(LEAD_II, 600, 250, 0), 150, 2);
    beat.m_fRR = 800;
    Add(*beat.AddAnnotationSet(), AT_PR, 20, 45, LEAD_II);
    const auto path = TempFile("converted.xml");
    const std::string xml = ConvertedDocument(ecg);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // xmllint opens it.
    std::ofstream(path, std::ios::binary) << xml;
    std::string output;
    EXPECT_EQ(RunCommand("xmllint --noout --schema '" + (folder / "schema/schema/PORT_MT020001.xsd").string() + "' '" +
                             path.string() + "'",
                         &output),
              0)
        << output;
    // The valid document still says which sample is missing.
    CAnnotatedECG doc;
    CECG back;
    ReadEcgDocument(xml, back, doc);
    ASSERT_FALSE(back.empty());
    const CShortDataChannel& first = **back.FindChannel(ecg.front()->GetLeadID());
    // Guards the fixed indexes 5 and 7 used below.
    ASSERT_GT(first.size(), 7u);
    // Samples 5 and 7 are neighbours in value: -32768 marks a missing sample and -32767 is the
    // lowest real one. They must not be merged.
    EXPECT_EQ(first[5], first.GetInvalidSample());
    EXPECT_EQ(first[7], -32767);
}

TEST(AecgConvertSchema, IndependentReaderSeesOurSamplesAndScale) {
    if (!HasProgram("save2gdf"))
        GTEST_SKIP() << "save2gdf (Debian package biosig-tools) is not installed";
    const int count = 1000;
    const unsigned short resolution = 400; // 2.5 uV per count
    CECG ecg;
    for (auto lead : {LEAD_I, LEAD_II, LEAD_V1})
        FillChannel(*ecg.AddChannel(lead, resolution, 250, 0), count, lead);
    const auto source = TempFile("converted-cross.xml");
    const auto target = TempFile("converted-cross.edf");
    std::ofstream(source, std::ios::binary) << ConvertedDocument(ecg);
    // A target left by an earlier run could otherwise be read as the result of this one. Removing
    // a file that does not exist is no error.
    std::filesystem::remove(target);
    std::string output;
    ASSERT_EQ(RunCommand("save2gdf -f=EDF '" + source.string() + "' '" + target.string() + "'", &output), 0) << output;

    std::vector<EdfSignal> signals;
    double recordSeconds = 0;
    ASSERT_TRUE(ReadEdf(target, signals, recordSeconds));
    ASSERT_EQ(signals.size(), 3u);
    const char* labels[] = {"I", "II", "V1"};
    for (std::size_t lead = 0; lead < 3; ++lead) {
        const EdfSignal& signal = signals[lead];
        EXPECT_NE(signal.label.find(labels[lead]), std::string::npos) << signal.label;
        EXPECT_NEAR(signal.samplesPerRecord / recordSeconds, 250.0, 1e-6);
        // More values than were written are accepted, because EDF stores whole records and the
        // last one may be filled up.
        ASSERT_GE(signal.values.size(), std::size_t(count));
        // The unit is inferred from the size of the range: a maximum of 5 is taken as mV and
        // scaled by 1000, one of 5000 as uV.
        const double unit = std::fabs(signal.physicalMax) < 10 ? 1000.0 : 1.0; // mV or uV
        // One digital step of the EDF file in uV, used as the tolerance because the other program
        // may requantize the samples. A range of -5 to 5 mV over 65535 steps gives about 0.15 uV.
        const double step = (signal.physicalMax - signal.physicalMin) / (signal.digitalMax - signal.digitalMin) * unit;
        const CShortDataChannel& channel = *ecg[lead];
        // A stride of 37 checks 28 samples per lead, including the first and the last, since 27 *
        // 37 = 999.
        for (int i = 0; i < count; i += 37)
            EXPECT_NEAR(signal.values[i] * unit, channel[i] * 2.5, step + 1e-6) << "lead " << lead << " sample " << i;
    }
}
