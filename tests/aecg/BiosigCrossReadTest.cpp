// An independent reader of HL7 aECG (the biosig tools) must see in our documents the channels, rate, scale and
// samples we wrote. The document goes through biosig into EDF, whose plain header and 16-bit records are read here.
#include "AecgTestSupport.h"

#include "aecg/aECG_IO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace Velt::Aecg;
using namespace Velt::Aecg::Test;

namespace {

struct EdfSignal {
    std::string label;
    int samplesPerRecord = 0;
    double physicalMin = 0, physicalMax = 0, digitalMin = 0, digitalMax = 0;
    std::vector<double> values;
};

std::string Field(const std::string& bytes, std::size_t offset, std::size_t size) {
    std::string text = bytes.substr(offset, size);
    auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

bool ReadEdf(const std::filesystem::path& path, std::vector<EdfSignal>& signals, double& recordSeconds) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 256)
        return false;
    const int records = std::stoi(Field(bytes, 236, 8));
    recordSeconds = std::stod(Field(bytes, 244, 8));
    const int count = std::stoi(Field(bytes, 252, 4));
    signals.assign(count, {});
    std::size_t base = 256;
    auto column = [&](int width, int index, int columnStart) {
        return Field(bytes, base + columnStart * count + index * width, width);
    };
    for (int i = 0; i < count; ++i) {
        signals[i].label = column(16, i, 0);
        signals[i].physicalMin = std::stod(column(8, i, 16 + 80 + 8));
        signals[i].physicalMax = std::stod(column(8, i, 16 + 80 + 8 + 8));
        signals[i].digitalMin = std::stod(column(8, i, 16 + 80 + 8 + 16));
        signals[i].digitalMax = std::stod(column(8, i, 16 + 80 + 8 + 24));
        signals[i].samplesPerRecord = std::stoi(column(8, i, 16 + 80 + 8 + 32 + 80));
    }
    std::size_t offset = 256 + 256 * static_cast<std::size_t>(count);
    for (int r = 0; r < records; ++r) {
        for (auto& signal : signals) {
            double gain = (signal.physicalMax - signal.physicalMin) / (signal.digitalMax - signal.digitalMin);
            for (int k = 0; k < signal.samplesPerRecord; ++k, offset += 2) {
                if (offset + 2 > bytes.size())
                    return false;
                auto raw = static_cast<int16_t>(static_cast<unsigned char>(bytes[offset]) |
                                                (static_cast<unsigned char>(bytes[offset + 1]) << 8));
                signal.values.push_back(signal.physicalMin + (raw - signal.digitalMin) * gain);
            }
        }
    }
    return true;
}

} // namespace

TEST(AecgBiosigCrossRead, IndependentReaderSeesOurChannelsRateScaleAndSamples) {
    if (!HasProgram("save2gdf"))
        GTEST_SKIP() << "save2gdf (Debian package biosig-tools) is not installed";
    const int samples = 2000;
    CAnnotatedECG doc;
    BuildRhythmDocument(doc, samples, 200);
    std::string xml;
    ASSERT_TRUE(CaECG_IO(&doc).WriteXML(&xml));
    auto source = TempFile("cross.xml");
    auto target = TempFile("cross.edf");
    std::ofstream(source, std::ios::binary) << xml;
    std::filesystem::remove(target);
    std::string output;
    ASSERT_EQ(RunCommand("save2gdf -f=EDF '" + source.string() + "' '" + target.string() + "'", &output), 0) << output;

    std::vector<EdfSignal> signals;
    double recordSeconds = 0;
    ASSERT_TRUE(ReadEdf(target, signals, recordSeconds));
    ASSERT_EQ(signals.size(), 3u);
    const char* labels[] = {"I", "II", "V1"};
    for (int lead = 0; lead < 3; ++lead) {
        const EdfSignal& signal = signals[lead];
        EXPECT_NE(signal.label.find(labels[lead]), std::string::npos) << signal.label;
        EXPECT_NEAR(signal.samplesPerRecord / recordSeconds, 200.0, 1e-6);
        ASSERT_GE(signal.values.size(), static_cast<std::size_t>(samples));
        // Our digits times the 5 uV scale, whatever unit and digital range the converter chose (uV or mV).
        double unit = std::fabs(signal.physicalMax) < 10 ? 1000.0 : 1.0;
        double step = (signal.physicalMax - signal.physicalMin) / (signal.digitalMax - signal.digitalMin) * unit;
        for (int i = 0; i < samples; i += 97) {
            double expected = 5.0 * ((i * 37 + lead * 11) % 400 - 200);
            EXPECT_NEAR(signal.values[i] * unit, expected, step + 1e-6) << "lead " << lead << " sample " << i;
        }
    }
}
