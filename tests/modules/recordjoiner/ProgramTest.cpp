// Merging through the program's command line: two generated recordings that follow each other, each with its typed
// beat list beside it, are joined with --merge and saved as one session.

#include "session/SessionItems.h"
#include "session/SessionRecord.h"
#include "tests/support/BeatList.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
namespace TS = Velt::TestSupport;

namespace {

constexpr int kExitDone = 1;

class RecordJoinerProgramTest : public TS::CProgramTest {
protected:
    void SetUp() override { SetUpProgram("recordjoiner-program", {"RecordJoiner.so", "Plugins/IshneReader.so"}); }

    // Two leads at 200 Hz with ventricular and supraventricular beats, starting at 08:00 plus startSecond, and the
    // beats with their types in the text side file the reader takes them from.
    fs::path WriteRecording(const std::string& name, int startSecond, double seconds, std::uint64_t seed) {
        TS::SSyntheticHolterOptions options;
        options.leads = 2;
        options.samplingRate = 200;
        options.durationSeconds = seconds;
        options.seed = seed;
        options.start.minute = startSecond / 60;
        options.start.second = startSecond % 60;
        options.mix = TS::SEventMix::None();
        options.mix.vpbPerHour = 300;
        options.mix.svpbPerHour = 200;
        const TS::CSyntheticHolter holter(options);
        const fs::path path = m_Folder / name;
        holter.WriteIshne(path);
        TS::WriteBeatList(holter, path, true);
        return path;
    }

    // The saved session's beats as (position, code), in time order, and its length in samples per lead.
    static std::pair<std::vector<std::pair<double, int>>, std::string> SavedBeats(const fs::path& recording) {
        Velt::Session::SessionRecord session;
        EXPECT_TRUE(session.ReadFromFile(fs::path(recording).replace_extension("ovra").string())) << recording;
        std::vector<std::pair<double, int>> beats;
        for (const auto& item : session.m_Beats.items)
            beats.emplace_back(item.position, int(item.code));
        std::sort(beats.begin(), beats.end());
        std::string samples;
        for (const auto& label : session.m_RecordInfo.items)
            if (label.code == Velt::Session::kLabelSamplesPerLead)
                samples = label.GetValue();
        return {beats, samples};
    }
};

} // namespace

TEST_F(RecordJoinerProgramTest, MergesTwoConsecutiveRecordingsIntoOneSession) {
    // The second recording begins where the first ends, two minutes later.
    const fs::path first = WriteRecording("first.ecg", 0, 120, 3);
    const fs::path second = WriteRecording("second.ecg", 120, 90, 4);
    // Each alone, as the program reads it: the halves the merged session must hold.
    fs::create_directories(m_Folder / "alone");
    for (const fs::path& part : {first, second}) {
        for (const char* extension : {".ecg", ".txt"})
            fs::copy_file(fs::path(part).replace_extension(extension),
                          m_Folder / "alone" / fs::path(part).filename().replace_extension(extension));
        const TS::SProgramRun alone =
            Run({"--hide", "--input", (m_Folder / "alone" / part.filename()).string(), "--saveSession"});
        ASSERT_EQ(alone.exitCode, kExitDone) << alone.out << alone.err;
    }
    const auto [firstBeats, firstSamples] = SavedBeats(m_Folder / "alone" / first.filename());
    const auto [secondBeats, secondSamples] = SavedBeats(m_Folder / "alone" / second.filename());
    ASSERT_EQ(firstSamples, "24000");
    ASSERT_EQ(secondSamples, "18000");
    ASSERT_GT(secondBeats.size(), 80u);

    const TS::SProgramRun run = Run({"--hide", "--input", first.string(), "--merge", second.string(), "--saveSession"});
    EXPECT_EQ(run.exitCode, kExitDone) << run.out << run.err;
    EXPECT_NE(run.out.find("First holter DOR: 15-Jan-2024 08:00:00.000000 - 15-Jan-2024 08:02:00.000000 [Length "
                           "00:02:00]\n\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Loading holter to merge... DOR: 15-Jan-2024 08:02:00.000000 - 15-Jan-2024 "
                           "08:03:30.000000 [Length 00:01:30]\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\nMerged holters: 2 of 2\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("Unable"), std::string::npos) << run.err;

    // One session beside the first recording, as long as both, with the second's beats after the first's.
    const auto [merged, mergedSamples] = SavedBeats(first);
    EXPECT_EQ(mergedSamples, "42000");
    std::vector<std::pair<double, int>> expected = firstBeats;
    for (const auto& [position, code] : secondBeats)
        expected.emplace_back(position + 24000, code);
    EXPECT_EQ(merged, expected);
    EXPECT_FALSE(fs::exists(fs::path(second).replace_extension("ovra")));
}

TEST_F(RecordJoinerProgramTest, MergedSessionOpensAgainWhenTheSameRecordingsAreMerged) {
    const fs::path first = WriteRecording("first.ecg", 0, 120, 3);
    const fs::path second = WriteRecording("second.ecg", 120, 90, 4);
    const std::vector<std::string> merge = {"--hide", "--input", first.string(), "--merge", second.string()};
    std::vector<std::string> save = merge;
    save.push_back("--saveSession");
    const TS::SProgramRun saved = Run(save);
    ASSERT_EQ(saved.exitCode, kExitDone) << saved.out << saved.err;

    // The merged work: one beat of the second recording is taken out, as an edit would, which the beat lists beside
    // the recordings do not know of.
    const std::string sessionPath = fs::path(first).replace_extension("ovra").string();
    Velt::Session::SessionRecord session;
    ASSERT_TRUE(session.ReadFromFile(sessionPath));
    auto& beats = session.m_Beats.items;
    const auto removed =
        std::find_if(beats.begin(), beats.end(), [](const auto& beat) { return beat.position > 30000; });
    ASSERT_NE(removed, beats.end());
    const double removedAt = removed->position;
    beats.erase(removed);
    ASSERT_TRUE(session.WriteToFile(sessionPath));
    const auto [edited, editedSamples] = SavedBeats(first);

    // The first recording alone cannot take the merged session: it is kept, and the message says how to reopen it.
    const TS::SProgramRun alone = Run({"--hide", "--input", first.string(), "--saveSession"});
    EXPECT_EQ(alone.exitCode, 254) << alone.out << alone.err;
    EXPECT_NE(alone.err.find("is that of a merged recording that begins with this one"), std::string::npos)
        << alone.err;
    EXPECT_EQ(SavedBeats(first).first, edited);

    // Merged again, the recording reads its session: saved anew, it holds the edit.
    const TS::SProgramRun reopened = Run(save);
    EXPECT_EQ(reopened.exitCode, kExitDone) << reopened.out << reopened.err;
    EXPECT_EQ(reopened.err.find("session"), std::string::npos) << reopened.err;
    const auto [again, againSamples] = SavedBeats(first);
    EXPECT_EQ(againSamples, "42000");
    EXPECT_EQ(again, edited);
    EXPECT_TRUE(std::none_of(again.begin(), again.end(), [&](const auto& beat) { return beat.first == removedAt; }));
}
