// The viewer on the bundled sample recording (25 hours, 3 leads at 200 Hz, made by the generator as the demo makes
// it), read through the ISHNE reader as a page reads it: the last hour as a window whose channels know where they
// start. Scrolled to its end and then to a start that single precision cannot hold, the view shows exactly the
// samples of that minute as the file holds them.

#include "graphics/viewer/ECGContainerWnd.h"
#include "graphics/viewer/ECGDrawing.h"
#include "platform/ui/Application.h"
#include "platform/ui/Snapshot.h"
#include "plugins/ishne/ISHNEHolter.h"
#include "tests/support/IshneLayout.h"
#include "tests/support/SyntheticHolter.h"
#include "tests/support/TempFolder.h"

#include <QScrollBar>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

using namespace Velt::Platform;
using namespace Velt::Graphics;
namespace Layout = Velt::TestSupport::Ishne;

namespace {

constexpr int kRate = 200;
constexpr int kLeads = 3;
constexpr std::int64_t kSamplesPerLead = std::int64_t{25} * 3600 * kRate;
constexpr int kMinute = 60 * kRate;

// Samples first .. first + count - 1 of every lead, read from the file's bytes without the reader.
std::vector<std::vector<std::int16_t>> SamplesFromFile(const std::string& path, std::int64_t first, int count) {
    std::ifstream file(path, std::ios::binary);
    std::int32_t blockOffset = 0;
    file.seekg(Layout::kSamplesBlockOffset);
    file.read(reinterpret_cast<char*>(&blockOffset), sizeof blockOffset);
    std::vector<std::int16_t> interleaved(static_cast<std::size_t>(count) * kLeads);
    file.seekg(blockOffset + first * kLeads * 2);
    file.read(reinterpret_cast<char*>(interleaved.data()), static_cast<std::streamsize>(interleaved.size() * 2));
    std::vector<std::vector<std::int16_t>> leads(kLeads);
    for (int k = 0; k < count; ++k)
        for (int lead = 0; lead < kLeads; ++lead)
            leads[lead].push_back(interleaved[static_cast<std::size_t>(k) * kLeads + lead]);
    return leads;
}

class LongRecordingViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new Velt::TestSupport::CTempFolder("longview");
        Velt::TestSupport::SSyntheticHolterOptions options; // as the demo: 3 leads, 200 Hz, seed 1
        options.durationSeconds = 25 * 3600.0;
        Velt::TestSupport::CSyntheticHolter(options).WriteIshne(folder->File("sample.ecg"));
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static Velt::TestSupport::CTempFolder* folder;
};

Velt::TestSupport::CTempFolder* LongRecordingViewTest::folder = nullptr;

} // namespace

TEST_F(LongRecordingViewTest, LastMinuteShowsTheFilesSamplesAtExactPositions) {
    EnsureApplication();
    const std::string path = folder->File("sample.ecg");
    Velt::CISHNEHolter recording(path);
    ASSERT_EQ(recording.GetSamplesPerLead(), kSamplesPerLead);
    ASSERT_EQ(recording.GetSampleRate(), static_cast<unsigned>(kRate));
    const auto lastHour = static_cast<unsigned>(kSamplesPerLead - 3600 * kRate);
    Velt::CHolterECGPtr window = recording.GetECG(lastHour, 3600 * kRate, false);
    ASSERT_TRUE(window);
    for (const auto& channel : *window)
        channel->SetOffset(static_cast<int>(lastHour));

    CECGViewOptions options;
    CViewOptions& view = *options.ActiveViewOptions();
    view.SecondsPerLead = 60;
    view.LeadPerColumn = kLeads;
    view.DisplayAnnotations = false;
    view.bShowDateTime = false;
    CWnd parent;
    ASSERT_TRUE(parent.Create("", WS_VISIBLE, CRect(0, 0, 1200, 700), nullptr));
    CECGContainerWnd container(options);
    ASSERT_TRUE(container.Create(&parent, true, true, true, 1, {}));
    container.SetPos(CRect(0, 0, 1200, 700));
    container.Display(window.get(), 0, "sample.ecg", RGB(0, 0, 0), 14, nullptr);

    // To the end: the last minute of the recording.
    CECGScrollBar& bar = container.HorizontalBar();
    EXPECT_EQ(bar.GetLength(), kSamplesPerLead);
    bar.OnHScroll(SB_RIGHT, 0, nullptr);
    const std::int64_t lastMinute = kSamplesPerLead - kMinute;
    EXPECT_EQ(view.GetECGStartSample(kRate), lastMinute);
    EXPECT_EQ(container.StartBox().GetWindowText(), "Starting Pos: 89940.00 sec");

    auto shows = [&](std::int64_t first) {
        // The same page drawn from the file's own bytes, placed at the start of a fresh ECG.
        Velt::CECG reference;
        // The view draws the sample after the minute too, when there is one.
        const auto samples = SamplesFromFile(
            path, first, static_cast<int>(std::min<std::int64_t>(kMinute + 1, kSamplesPerLead - first)));
        for (int lead = 0; lead < kLeads; ++lead) {
            const auto* source = window->GetLead(static_cast<unsigned>(lead));
            auto channel = std::make_shared<Velt::CDataChannel<std::int16_t>>(
                source->GetLeadID(), source->GetResolution(), source->GetSampleRate());
            channel->assign(samples[lead].begin(), samples[lead].end());
            reference.push_back(channel);
        }
        const QImage shown = container.GetView()->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        CECGDrawOptions draw = *options.ActiveECGDrawOptions();
        draw.ViewOptions.ECGStartMillisec = 0;
        CImageDC expected(shown.width(), shown.height());
        DrawECG(&expected, &reference, nullptr, CRect(0, 0, shown.width(), shown.height()), nullptr, draw, true,
                nullptr, nullptr, true, nullptr);
        return shown == expected.Picture().convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_TRUE(shows(lastMinute));
    SaveSnapshot(*container.GetView(), "ecgview-sample-last-minute");

    // A start of 89,935,005 ms: single precision would round it by 8 ms, more than a sample.
    QScrollBar* thumb = bar.WindowScrollBar(SB_HORZ);
    thumb->setSliderDown(true);
    thumb->setSliderPosition(static_cast<int>(lastMinute - 999));
    thumb->setSliderDown(false);
    EXPECT_EQ(view.GetECGStartSample(kRate), lastMinute - 999);
    EXPECT_EQ(view.ECGStartMillisec, 89935005u);
    EXPECT_TRUE(shows(lastMinute - 999));
    EXPECT_FALSE(shows(lastMinute - 998)); // one sample off shows
}
