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
