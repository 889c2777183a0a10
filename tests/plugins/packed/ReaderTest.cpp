// The reader's recording: leads from labels, windows over chunks, the decoded-chunk cache and the parameter file.

#include "PackedTestSupport.h"

#include "plugins/packed/VeltCompressHolter.h"

#include <gtest/gtest.h>

using namespace Velt;
using namespace Velt::PluginSystem;
using namespace Velt::PluginSystem::Test;
using Lead = std::vector<std::int16_t>;

namespace {

constexpr std::int16_t kInvalid = -32768;

// Lead j holds 1000 * (j + 1) + i % 1000: every lead and position is told apart.
std::vector<Lead> Ramp(std::size_t leads, std::size_t samples) {
    std::vector<Lead> out(leads, Lead(samples));
    for (std::size_t j = 0; j < leads; ++j)
        for (std::size_t i = 0; i < samples; ++i)
            out[j][i] = std::int16_t(1000 * (j + 1) + i % 1000);
    return out;
}

class PackedReaderTest : public ::testing::Test {
protected:
    // 10 Hz: chunks of 6,000 samples; 15,000 samples make chunks of 6,000, 6,000 and 3,000.
    std::string Write(const std::vector<std::string>& labels, std::size_t samples = 15000) {
        m_Leads = Ramp(labels.size(), samples);
        const std::string path = m_Folder.File("rec.QZecg");
        WriteCompressedFile(path, 10, 200, labels, m_Leads);
        return path;
    }
    std::string PluginPath() const { return m_Folder.File("PackedReader.so"); }
    Lead Expected(std::size_t lead, std::size_t start, std::size_t count) const {
        return Lead(m_Leads[lead].begin() + start, m_Leads[lead].begin() + start + count);
    }
    static std::vector<bool> Decoded(const CVeltCompressHolter& recording) {
        std::vector<bool> flags;
        for (const auto& entry : recording.GetChunkIndex())
            flags.push_back(entry.second.m_bDecoded);
        return flags;
    }

    CTempFolder m_Folder;
    std::vector<Lead> m_Leads;
};

TEST_F(PackedReaderTest, LeadsComeFromTheLabels) {
    CVeltCompressHolter recording(
        Write({"I", "II", "V1", "RR", "CH1", "Generic Bipolar", "Generic Bipolar", "Unknown"}, 100), "");
    const CHolterECGPtr window = recording.GetECG(0u, 10u, false);
    std::vector<std::string> labels;
    std::vector<int> codes;
    for (const auto& channel : *window) {
        labels.push_back(channel->GetLeadID().GetLabel());
        codes.push_back(channel->GetLeadID().GetSpec());
    }
    EXPECT_EQ(labels,
              (std::vector<std::string>{"I", "II", "V1", "Resp", "CH1", "Generic Bipolar1", "Custom2", "Unknown1"}));
    EXPECT_EQ(codes, (std::vector<int>{5, 6, 11, 25, 38, 38, 38, 38}));
    EXPECT_EQ(window->GetLead(0)->GetResolution(), 200);
    EXPECT_EQ(window->GetLead(0)->GetSampleRate(), 10);
}

TEST_F(PackedReaderTest, ALeadWithoutLabelIsLeftOutAndTheOthersKeepTheirSamples) {
    CVeltCompressHolter recording(Write({"I", "", "V1"}), "");
    const CHolterECGPtr window = recording.GetECG(5990u, 20u, false);
    ASSERT_EQ(window->size(), 2u);
    EXPECT_EQ(Samples(*window, 0), Expected(0, 5990, 20));
    EXPECT_EQ(Samples(*window, 1), Expected(2, 5990, 20));
}

TEST_F(PackedReaderTest, WindowsDecodeOnlyTheChunksTheyTouch) {
    CVeltCompressHolter recording(Write({"I", "II"}), "");
    ASSERT_EQ(recording.GetChunkIndex().size(), 3u);

    CHolterECGPtr window = recording.GetECG(5990u, 20u, false);
    EXPECT_EQ(Samples(*window, 1), Expected(1, 5990, 20));
    EXPECT_EQ(Decoded(recording), (std::vector<bool>{true, true, false}));

    // Ending exactly where the third chunk starts touches it: decoded, no samples from it.
    window = recording.GetECG(11000u, 1000u, false);
    EXPECT_EQ(Samples(*window, 0), Expected(0, 11000, 1000));
    EXPECT_EQ(Decoded(recording), (std::vector<bool>{false, true, true}));

    window = recording.GetECG(14000u, 5000u, false);
    EXPECT_EQ(Samples(*window, 0), Expected(0, 14000, 1000)) << "cut at the recording's end";
    EXPECT_EQ(Decoded(recording), (std::vector<bool>{false, false, true}));

    EXPECT_TRUE(recording.GetECG(15000u, 10u, false)->empty());
    EXPECT_TRUE(recording.GetECG(0u, 0u, false)->empty());
}

TEST_F(PackedReaderTest, ParameterFileChangesLeadsLengthAndRate) {
    const std::string path = Write({"I", "II", "V1"});
    m_Folder.AddFile("PackedReader.ini", "[HOLTER-PARAMETRS]\nLEADS_NUMBER=2\nSAMPLES_PER_LEAD=15005\n"
                                         "SAMPLE_RATE=20\nBASELINE_ADJUST=-20\n"
                                         "[FIXED-INPUT]\nSUBJECTLASTNAME=Anonymous\n");
    CVeltCompressHolter recording(path, PluginPath());
    EXPECT_EQ(recording.GetNumberOfLeads(), 2);
    EXPECT_EQ(recording.GetSampleRate(), 20u);
    EXPECT_EQ(recording.GetBaselineOffset(), -20);
    EXPECT_EQ(recording.GetEndTime() - recording.GetStartTime(), boost::posix_time::milliseconds(750250));
    const CHolterECGPtr window = recording.GetECG(14990u, 100u, false);
    ASSERT_EQ(window->size(), 2u);
    EXPECT_EQ(window->GetLead(0)->GetSampleRate(), 20);
    Lead expected = Expected(1, 14990, 10);
    expected.resize(15, kInvalid); // the file ends before the length the parameter file gives
    EXPECT_EQ(Samples(*window, 1), expected);
}

TEST_F(PackedReaderTest, MoreLeadsThanLabelsGiveNoFurtherChannels) {
    const std::string path = Write({"I", "II"});
    m_Folder.AddFile("PackedReader.ini", "[HOLTER-PARAMETRS]\nLEADS_NUMBER=5\n");
    CVeltCompressHolter recording(path, PluginPath());
    const CHolterECGPtr window = recording.GetECG(0u, 7000u, false);
    ASSERT_EQ(window->size(), 2u);
    EXPECT_EQ(Samples(*window, 1), Expected(1, 0, 7000));
}

TEST_F(PackedReaderTest, AFileWithoutSignalOpensWithEmptyWindows) {
    CVeltCompressHolter recording(Write({"I"}, 0), "");
    EXPECT_TRUE(recording.GetChunkIndex().empty());
    EXPECT_TRUE(recording.GetECG(0u, 100u, false)->empty());
}

TEST_F(PackedReaderTest, AFileThatVanishesGivesAnErrorNotEmptySignal) {
    const std::string path = Write({"I"});
    CVeltCompressHolter recording(path, "");
    recording.CloseStreams();
    std::filesystem::remove(path);
    EXPECT_THROW(recording.GetChunck(0, 10), std::runtime_error);
}

} // namespace
