// A synthetic recording written through the kernel's output registry and reopened through its input registry, with
// the plug-ins loaded from copies in a temporary folder.

#include "PackedTestSupport.h"

#include "plugins/kernel/Kernel.h"
#include "plugins/packed/CompressHeader.h"
#include "tests/support/SyntheticHolter.h"

#include "aecg/AnnotatedECG.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using namespace Velt;
using namespace Velt::PluginSystem;
using namespace Velt::PluginSystem::Test;
using Lead = std::vector<std::int16_t>;

namespace {

constexpr std::int16_t kInvalid = -32768;
const std::string kLongLabel = "Chest lead with a label of forty chars.."; // 40 characters

class PackedRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* plugin : {"PackedReader.so", "PackedWriter.so"})
            fs::copy_file(fs::path(VELT_PACKED_PLUGIN_DIR) / plugin, m_Plugins.Path() / plugin);
        m_Kernel = std::make_unique<CKernel>();
        m_Kernel->LoadPluginsFromFolder(m_Plugins.Path().string(), ".so", false);
    }
    void TearDown() override { m_Kernel.reset(); }

    // 3 leads, 200 Hz, 25 minutes, with invalid runs (one across a chunk boundary), steps of 60,000 counts and a
    // step of exactly 32,768.
    static std::vector<Lead> MakeLeads() {
        TestSupport::SSyntheticHolterOptions options;
        options.leads = 3;
        options.samplingRate = 200;
        options.durationSeconds = 25 * 60;
        options.mix = TestSupport::SEventMix::None();
        const TestSupport::CSyntheticHolter synthetic(options);
        std::vector<Lead> leads;
        for (int lead = 0; lead < 3; ++lead)
            leads.push_back(synthetic.RenderLead(lead));
        for (int i = 1000; i < 1010; ++i)
            leads[0][i] = kInvalid;
        for (int i = 119990; i < 120010; ++i)
            leads[1][i] = kInvalid;
        for (int i = 50000; i < 50010; ++i)
            leads[2][i] = i % 2 ? 30000 : -30000;
        leads[0][129999] = -16384;
        leads[0][130000] = 16384;
        return leads;
    }

    CTempFolder m_Plugins;
    CTempFolder m_Data;
    std::unique_ptr<CKernel> m_Kernel;
};

// The codes of one chunk written straight from the format's rules.
std::vector<std::uint8_t> ReferenceCodes(const std::vector<Lead>& leads, std::size_t first, std::size_t n) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < n; ++i) {
        for (const Lead& lead : leads) {
            const int f = lead[first + i];
            const int p = i == 0 ? kInvalid : lead[first + i - 1];
            if (f == kInvalid) {
                out.push_back(0x7F);
                continue;
            }
            const std::int16_t d = std::int16_t(p == kInvalid ? f : std::uint16_t(f - p));
            if (d >= -126 && d <= 126) {
                out.push_back(std::uint8_t(d));
            } else {
                out.push_back(0x81);
                out.push_back(std::uint8_t(std::uint16_t(d) & 0xFF));
                out.push_back(std::uint8_t(std::uint16_t(d) >> 8));
            }
        }
    }
    return out;
}

TEST_F(PackedRoundTripTest, EverySampleComesBackThroughTheKernel) {
    const std::vector<Lead> leads = MakeLeads();
    CMemoryHolter source(200, 200, {"II", "V1", kLongLabel}, leads, TestStart());
    Aecg::SetSubjectId(*source.GetAnnotatedECG(), "SUBJ-7");
    Aecg::SetTimepointEventCode(*source.GetAnnotatedECG(), "VISIT2");
    Aecg::SetSubjectFullName(*source.GetAnnotatedECG(), "Jane Q Public");
    Aecg::SetSeriesDeviceText(*source.GetAnnotatedECG(), "Recorder 9", 0);
    const std::string path = m_Data.File("rec.QZecg");
    m_Kernel->GetOutputRegistry().Save(&source, "VELT Compress", path);

    std::unique_ptr<CHolter> opened = m_Kernel->GetInputRegistry().Open(path);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->GetName(), "VeltCompress");
    EXPECT_EQ(opened->GetSampleRate(), 200u);
    EXPECT_EQ(opened->GetNumberOfLeads(), 3);
    EXPECT_EQ(opened->GetSamplesPerLead(), 300000);
    EXPECT_EQ(opened->GetStartTime(), TestStart());
    EXPECT_EQ(opened->GetEndTime(), TestStart() + boost::posix_time::minutes(25));
    EXPECT_EQ(Aecg::GetSubjectId(*opened->GetAnnotatedECG()), "SUBJ-7");
    EXPECT_EQ(Aecg::GetTimepointEventCode(*opened->GetAnnotatedECG()), "VISIT2");
    EXPECT_EQ(Aecg::GetSubjectFullName(*opened->GetAnnotatedECG()), "Jane Q Public");
    EXPECT_EQ(Aecg::GetSeriesDeviceText(*opened->GetAnnotatedECG(), 0), "Recorder 9");

    Lead expected0 = leads[0];
    expected0[130000] = 16383; // the one step the format cannot carry lands one count closer
    const std::vector<Lead> expected = {expected0, leads[1], leads[2]};
    const std::pair<unsigned, unsigned> windows[] = {{0, 300000}, {119990, 20},   {119000, 122000},
                                                     {239999, 2}, {299000, 5000}, {5, 1}};
    for (const auto& [start, count] : windows) {
        const CHolterECGPtr window = opened->GetECG(start, count, false);
        ASSERT_EQ(window->size(), 3u);
        EXPECT_EQ(window->GetLead(2)->GetLeadID().GetLabel(), kLongLabel.substr(0, 32));
        const unsigned n = std::min(count, 300000 - start);
        for (unsigned j = 0; j < 3; ++j)
            ASSERT_EQ(Samples(*window, j), Lead(expected[j].begin() + start, expected[j].begin() + start + n))
                << start << "+" << count << " lead " << j;
    }
}

TEST_F(PackedRoundTripTest, AnIndependentZlibInflatesTheCodesOfTheFormat) {
    if (std::system("command -v python3 > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    const std::vector<Lead> leads = MakeLeads();
    CMemoryHolter source(200, 200, {"I", "II", "III"}, leads, TestStart());
    const std::string path = m_Data.File("rec.QZecg");
    m_Kernel->GetOutputRegistry().Save(&source, "VELT Compress", path);

    std::ifstream in(path, std::ios::binary);
    CCompressHeader header;
    ASSERT_TRUE(header.Read(in));
    const std::vector<std::uint8_t> codes = ReferenceCodes(leads, 0, 120000);
    WriteBytes(m_Data.File("expected.bin"), codes);
    const std::string script =
        "import sys, zlib\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "at = int(sys.argv[2])\n"
        "assert data[at:at + 4] == b'$I2$'\n"
        "first, count, csize, rsize = (int.from_bytes(data[at + 4 + 4 * k:at + 8 + 4 * k], 'little') for k in "
        "range(4))\n"
        "raw = zlib.decompress(data[at + 20:at + 20 + csize])\n"
        "assert (first, count, rsize) == (0, 120000, len(raw)), (first, count, rsize, len(raw))\n"
        "assert raw == open(sys.argv[3], 'rb').read(), 'codes differ'\n";
    m_Data.AddFile("check.py", script);
    const std::string command = "python3 '" + m_Data.File("check.py") + "' '" + path + "' " +
                                std::to_string(header.GetSize()) + " '" + m_Data.File("expected.bin") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(PackedRoundTripTest, SettingsBesideTheLoadedPluginApply) {
    std::ofstream(m_Plugins.Path() / "PackedReader.ini")
        << "[HOLTER-PARAMETRS]\nLEADS_NUMBER=2\n[FIXED-INPUT]\nSUBJECTLASTNAME=Anonymous\n";
    std::ofstream(m_Plugins.Path() / "AlarmsMapping.ini") << "[ALARMS_FILENAMES]\nREFERENCE=ref.csv\n";
    m_Data.AddFile("ref.csv", "Id,Kind,Label,Start,End\n1,a,Pause,2024-01-15 08:15:40,2024-01-15 08:15:45\n");
    CMemoryHolter source(200, 200, {"I", "II", "III"}, std::vector<Lead>(3, Lead(4000, 7)), TestStart());
    const std::string path = m_Data.File("rec.QZecg");
    m_Kernel->GetOutputRegistry().Save(&source, "VELT Compress", path);

    std::unique_ptr<CHolter> opened = m_Kernel->GetInputRegistry().Open(path);
    EXPECT_EQ(opened->GetNumberOfLeads(), 2);
    EXPECT_EQ(opened->GetECG(0u, 10u, false)->size(), 2u);
    EXPECT_EQ(Aecg::GetSubjectLastName(*opened->GetAnnotatedECG()), "Anonymous");
    ASSERT_EQ(opened->GetAnnotationSet().Size(), 1u);
    EXPECT_EQ(opened->GetAnnotationSet().begin()->get()->GetType(), AnnotationSpecification::AT_ALARM_PAUSE);
}

TEST_F(PackedRoundTripTest, TheReaderRegistersUnderItsFormatName) {
    EXPECT_EQ(m_Kernel->GetPluginName((m_Plugins.Path() / "PackedReader.so").generic_string()),
              std::string("VELT Compress Input plugin"));
    EXPECT_EQ(m_Kernel->GetPluginInfo((m_Plugins.Path() / "PackedWriter.so").generic_string()),
              std::string("This is plugin allow to write VELT compress files"));
    const std::string other = m_Data.AddFile("other.QZecg", "VELT_CMPRS\x02");
    EXPECT_THROW(m_Kernel->GetInputRegistry().Open(other), std::runtime_error) << "version 2 is not ours";
}

} // namespace
