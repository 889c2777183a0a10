// The XmlExport plug-in loaded through the kernel: the document of a small recording, and what a failed write
// leaves behind.

#include "XmlTestSupport.h"

#include "aecg/AnnotatedECG.h"
#include "model/Holter.h"
#include "plugins/kernel/Kernel.h"
#include "plugins/xmlexport/OvraXmlInterface.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <list>
#include <memory>

using namespace Velt;
using namespace Velt::PluginSystem;
using namespace Velt::XmlExportTest;
namespace AS = Velt::AnnotationSpecification;
namespace fs = std::filesystem;
using boost::posix_time::time_from_string;

namespace {

constexpr const char* kWriter = "VELT Continuous ECG Annotation";

class CTestHolter : public CHolter {
public:
    CTestHolter() : CHolter("test", "") {
        SetSampleRate(200);
        SetResolution(400);
        SetNumberOfLeads(2);
        SetSamplesPerLead(200 * 3600);
        SetStartTime(time_from_string("2024-01-02 08:00:00"));
        SetEndTime(time_from_string("2024-01-03 09:03:04.900"));
    }
    CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override {
        return CreateChunk(startSample, sampleCount);
    }
};

void AddValue(CECGAnnotationSet& set, AS::ANNOTATION_MODE mode, const std::string& label, const std::string& value) {
    set.AddCustomAnnotationUnder(mode, label, nullptr)->SetValue(value);
}

// Two beats, HRV values, a questionable period, the settings annotation with its summary values, and notes.
std::unique_ptr<CTestHolter> MakeRecording() {
    auto recording = std::make_unique<CTestHolter>();
    CECGAnnotationSet& set = recording->GetAnnotationSet();
    for (const double start : {200.0, 360.0}) {
        auto beat = set.AddAnnotationOfType(start < 300 ? AS::AT_BEAT_NORMAL : AS::AT_BEAT_PVC);
        beat->SetStart(start);
    }
    // Only custom values of template number 1 count: this one comes first and must be passed over.
    set.AddCustomAnnotationUnder(AS::AM_NUMERIC, "RRmean", nullptr)->SetTemplateNumber(2);
    AddValue(set, AS::AM_NUMERIC, "RRmean", "812 ms");
    AddValue(set, AS::AM_NUMERIC, "SDNN", "41 ms");
    AddValue(set, AS::AM_NUMERIC, "RMSSD", "<25> & \"ms\"");
    AddValue(set, AS::AM_NUMERIC, "rrmean", "wrong case");
    AddValue(set, AS::AM_INTERPRETATION, "PNN50", "wrong mode");
    auto questionable = set.AddCustomAnnotationUnder(AS::AM_TIME_PERIOD, "Questionable Record", nullptr);
    questionable->SetStart(1000);
    questionable->SetEnd(4000);
    AddValue(set, AS::AM_NUMERIC, "DravekSettings", "gain='2' \xC3\xA9t\xC3\xA9");
    AddValue(set, AS::AM_NUMERIC, "HRMax", "120 bpm");
    AddValue(set, AS::AM_NUMERIC, "HRMin", "40 bpm");
    if (Aecg::CAnnotatedECG* document = recording->GetAnnotatedECG())
        Aecg::SetControlVariableText(*document, Aecg::MakeControlVariableCode("ADDITIONAL_NOTES", ""),
                                     "First line\tof notes\nsecond <line>");
    return recording;
}

class XmlExportWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Kernel = std::make_unique<CKernel>();
        m_Kernel->LoadPluginsFromFolder(std::string(VELT_XMLEXPORT_PLUGIN), ".so", false);
    }
    void TearDown() override { m_Kernel.reset(); }

    std::unique_ptr<CKernel> m_Kernel;
    CTempFolder m_Folder;
};

} // namespace

TEST_F(XmlExportWriterTest, RegistersItsWriterAndWritesTheGoldenDocument) {
    std::list<std::string> names;
    m_Kernel->GetOutputRegistry().GetNames(names);
    ASSERT_EQ(names, std::list<std::string>{kWriter});
    CHolterOutPutInterface* writer = m_Kernel->GetOutputRegistry().Find(kWriter);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->GetDefaultOutputFileName(), "ovra.xml");

    auto recording = MakeRecording();
    const fs::path path = m_Folder.Path() / "ovra.xml";
    m_Kernel->GetOutputRegistry().Save(recording.get(), kWriter, path.string());
    const std::string document = ReadFileBytes(path);
    ExpectMatchesGolden(document, "recording.xml");
    EXPECT_EQ(fs::directory_iterator(m_Folder.Path())->path(), path) << "no temporary file is left";

    const auto lint = LintXml(document);
    if (!lint)
        GTEST_SKIP() << "xmllint is not installed (package libxml2-utils)";
    EXPECT_TRUE(lint->wellFormed) << lint->messages;
}

TEST_F(XmlExportWriterTest, AFailedWriteIsReportedAndLeavesNoFile) {
    auto recording = MakeRecording();
    auto& registry = m_Kernel->GetOutputRegistry();
    const fs::path missingFolder = m_Folder.Path() / "missing" / "ovra.xml";
    EXPECT_THROW(registry.Save(recording.get(), kWriter, missingFolder.string()), std::runtime_error);
    EXPECT_FALSE(fs::exists(m_Folder.Path() / "missing"));

    // A plain file where the folder should be: nobody, root included, can create a file under it.
    const fs::path notAFolder = m_Folder.Path() / "plain";
    std::ofstream(notAFolder) << "x";
    EXPECT_THROW(registry.Save(recording.get(), kWriter, (notAFolder / "ovra.xml").string()), std::runtime_error);
    EXPECT_EQ(ReadFileBytes(notAFolder), "x");
}

TEST_F(XmlExportWriterTest, AnOldFileIsReplacedOnlyByACompleteDocument) {
    auto recording = MakeRecording();
    auto& registry = m_Kernel->GetOutputRegistry();
    const fs::path path = m_Folder.Path() / "ovra.xml";
    std::ofstream(path) << "an older document that is longer than nothing";
    registry.Save(recording.get(), kWriter, path.string());
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(GoldenPath("recording.xml")));

    // A destination that cannot be replaced (a folder holding a file) keeps what it holds, and no temporary file
    // is left beside it.
    const fs::path blocked = m_Folder.Path() / "blocked.xml";
    fs::create_directory(blocked);
    std::ofstream(blocked / "keep") << "kept";
    EXPECT_THROW(registry.Save(recording.get(), kWriter, blocked.string()), std::runtime_error);
    EXPECT_EQ(ReadFileBytes(blocked / "keep"), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Folder.Path()), fs::directory_iterator()), 2);
}
