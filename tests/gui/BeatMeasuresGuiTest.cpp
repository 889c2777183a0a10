// Beat measures as a person runs them from the window on a recording that ends inside a 30-s bin: Run Beat Measures,
// Save Session, then the recording opened again: the session opens (no refusal) with the ST episodes it saved, each
// ending with the recording.

#include "model/AnnotationTypes.h"
#include "session/CodeMaps.h"
#include "session/SessionRecord.h"
#include "tests/support/GuiTest.h"
#include "tests/support/SyntheticBeatRecording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace Velt::TestSupport;
namespace fs = std::filesystem;

namespace {

class BeatMeasuresGuiTest : public CGuiTest {};

// The ST elevation episodes of the session beside the recording, as (start, end) in samples.
std::vector<std::pair<double, double>> SavedElevations(const fs::path& session) {
    Velt::Session::SessionRecord record;
    EXPECT_TRUE(record.ReadFromFile(session.string())) << session;
    std::vector<std::pair<double, double>> found;
    for (const auto& item : record.m_Rhythms.items)
        if (Velt::Session::RhythmCodeToType(item.code) == Velt::AnnotationSpecification::AT_ST_ELEVATION)
            found.emplace_back(item.start, item.end);
    return found;
}

TEST_F(BeatMeasuresGuiTest, ASessionOfARecordingEndingInsideABinOpensAgain) {
    // Fifty seconds of three leads, ST elevated from the first beat to the last: two bins, the second past the end.
    constexpr double kSeconds = 50;
    SSyntheticBeatOptions options = STShiftedBeatOptions();
    options.stShiftFromSeconds = 0;
    options.stShiftToSeconds = kSeconds + 1;
    const fs::path recording = Folder() / "fifty.ecg", session = Folder() / "fifty.ovra";
    CSyntheticBeatRecording(options, kSeconds).WriteIshne(recording);
    const double samples = kSeconds * options.sampleRate;

    StartProgramOn(recording);
    ChooseMenu({"Beat Measures", "Run Beat Measures"});
    Click(WaitForWidget(SFind::Text("Yes")));
    const SProbe measured = WaitFor(
        "the ST episodes",
        [](const SProbe& p) {
            return p.Count("annotations.AT_ST_ELEVATION") > 0 &&
                   std::none_of(p.windows.begin(), p.windows.end(),
                                [](const SWindow& w) { return w.kind == "dialog"; });
        },
        120000);
    const long episodes = measured.Count("annotations.AT_ST_ELEVATION");
    Snapshot("measured");
    ChooseMenu({"File", "Save Session"});
    WaitFor(
        "the session to be saved", [&](const SProbe& p) { return fs::exists(session) && p.State("modified") == "0"; },
        30000);
    // One episode per lead the measures show, from the first bin's start to the recording's last sample.
    const std::vector<std::pair<double, double>> saved = SavedElevations(session);
    ASSERT_EQ(long(saved.size()), episodes);
    for (const auto& [start, end] : saved) {
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, samples);
    }
    EXPECT_EQ(QuitProgram(), 0);

    // Opened again: no refusal, the episodes back, nothing to save.
    StartProgramOn(recording);
    const SProbe reopened = WaitFor(
        "the session's episodes", [&](const SProbe& p) { return p.Count("annotations.AT_ST_ELEVATION") == episodes; });
    Snapshot("reopened");
    for (const SWindow& window : reopened.windows)
        for (const SWidget& widget : window.widgets)
            EXPECT_EQ(widget.text.find("Problem reading session file"), std::string::npos) << widget.text;
    EXPECT_EQ(reopened.State("modified"), "0");
    EXPECT_EQ(SavedElevations(session), saved);
    EXPECT_EQ(QuitProgram(), 0);
}

} // namespace
