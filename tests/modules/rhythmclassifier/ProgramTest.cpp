// Runs the built Quorvel as a child process with the rhythm-analysis options on synthetic recordings whose beats
// lie beside them, and checks its texts, its exit status and the rhythm episodes of the saved session against the
// generator's truth.

#include "model/editing/HolterStatus.h"
#include "plugins/ishne/ISHNEHolter.h"
#include "session/CodeMaps.h"
#include "session/SessionFile.h"
#include "session/SessionRecord.h"
#include "tests/support/IshneBytes.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SyntheticHolter.h"
#include "tests/support/TruthFigures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace TS = Velt::TestSupport;
namespace AS = Velt::AnnotationSpecification;

namespace {

// The program's exit status after it worked on its input, and after an operation of its command line failed.
constexpr int kExitDone = 1;
constexpr int kExitFailed = 254;

using SRun = TS::SProgramRun;

// Beat lines of the text side file: sample, a field left at zero, the beat code (normal, S, V).
void WriteBeatCodes(const fs::path& recording, const std::vector<TS::SBeat>& beats) {
    std::ofstream out(fs::path(recording).replace_extension("txt"), std::ios::binary);
    for (const TS::SBeat& beat : beats) {
        const int code = beat.type == TS::EBeatType::Supraventricular ? 1
                         : beat.type == TS::EBeatType::Ventricular    ? 2
                                                                      : 0;
        char line[40];
        std::snprintf(line, sizeof line, "%010lld,000000,%03d\n", static_cast<long long>(beat.sample), code);
        out << line;
    }
}

struct SFoundEpisode {
    AS::ANNOTATION_TYPE type;
    double start, end;
    std::map<std::string, std::string> values; // the episode's values by name ("HR max": "170")
};

class RhythmClassifierProgramTest : public TS::CProgramTest {
protected:
    void SetUp() override { SetUpProgram("rhythmclassifier-program", {"RhythmClassifier.so", "ScanEngine.so"}); }

    fs::path WriteRecording(const TS::SSyntheticHolterOptions& options, bool withBeats, TS::SHolterTruth* truth) {
        const TS::CSyntheticHolter holter(options);
        const fs::path path = m_Folder / "recording.ecg";
        holter.WriteIshne(path);
        if (withBeats)
            WriteBeatCodes(path, holter.Truth().beats);
        if (truth)
            *truth = holter.Truth();
        return path;
    }

    static TS::SSyntheticHolterOptions Plain(double seconds) {
        TS::SSyntheticHolterOptions options;
        options.leads = 1;
        options.samplingRate = 200;
        options.durationSeconds = seconds;
        options.mix = TS::SEventMix::None();
        return options;
    }

    // A one-lead recording of zeros at 128 Hz written as a sparse file, with a few beats beside it.
    fs::path WriteSilentRecording(long long seconds) {
        TS::SIshneHeader header;
        header.leads = 1;
        header.samplingRate = 128;
        const auto samples = std::int32_t(128 * seconds);
        TS::CIshneBytes bytes(header);
        bytes.SetSamplesBlockSize(samples).UpdateChecksum();
        const fs::path path = m_Folder / "silent.ecg";
        bytes.WriteTo(path);
        fs::resize_file(path, 522 + 2 * std::uint64_t(samples));
        std::vector<TS::SBeat> beats;
        for (int i = 0; i < 40; ++i)
            beats.push_back({128 + i * 100, TS::EBeatType::Normal});
        WriteBeatCodes(path, beats);
        return path;
    }

    static std::vector<SFoundEpisode> SessionEpisodes(const fs::path& session) {
        Velt::Session::SessionRecord record;
        EXPECT_TRUE(record.ReadFromFile(session.string()));
        std::vector<SFoundEpisode> found;
        for (const auto& item : record.m_Rhythms.items) {
            SFoundEpisode episode{Velt::Session::RhythmCodeToType(item.code), item.start, item.end, {}};
            for (const auto& label : item.labels)
                episode.values[label.GetName()] = label.GetValue();
            found.push_back(episode);
        }
        return found;
    }
};

bool Covered(const std::vector<SFoundEpisode>& found, const std::vector<AS::ANNOTATION_TYPE>& types,
             const TS::SEpisode& e) {
    return std::any_of(found.begin(), found.end(), [&](const SFoundEpisode& f) {
        return std::find(types.begin(), types.end(), f.type) != types.end() && f.start <= double(e.start) &&
               double(e.end) <= f.end;
    });
}

double Overlap(double a0, double a1, double b0, double b1) {
    return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

} // namespace

TEST_F(RhythmClassifierProgramTest, HelpListsTheRhythmOptions) {
    const SRun run = Run({"--hide", "--help"});
    EXPECT_NE(run.out.find("Rhythm analysis options"), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.out.find("--analyzeRhythm"), std::string::npos);
    EXPECT_NE(run.out.find("--RhythmSetting"), std::string::npos);
}

// Two hours with ectopy, pauses and atrial fibrillation: the saved session holds the truth's episodes. The settings
// file of the command line serves this run only; the configuration folder's file keeps its own settings.
TEST_F(RhythmClassifierProgramTest, AnalyzeRhythmFindsTheEpisodesOfTheTruth) {
    TS::SSyntheticHolterOptions options = Plain(7200);
    options.seed = 5;
    options.mix.svpbPerHour = 30;
    options.mix.vpbPerHour = 30;
    options.mix.coupletsPerHour = 4;
    options.mix.ventricularRunsPerHour = 3;
    options.mix.supraventricularRunsPerHour = 3;
    options.mix.bigeminyPerHour = 2;
    options.mix.pausesPerHour = 3;
    options.mix.afEpisodesPerHour = 1;
    TS::SHolterTruth truth;
    const fs::path input = WriteRecording(options, true, &truth);
    const fs::path settings = m_Folder / "rhythm.ini";
    std::ofstream(settings) << "[RhythmAnalysis]\nPauseThreshold=1900\n"; // below the truth's, for this run only
    const fs::path config = m_Folder / "config" / "kept";

    const SRun run = Run({"--hide", "--configFolder", config.string(), "--input", input.string(), "--RhythmSetting",
                          settings.string(), "--analyzeRhythm", "--saveSession"});
    EXPECT_EQ(run.exitCode, kExitDone) << run.out << run.err;
    EXPECT_NE(run.out.find("Running Rhythm analysis....\nRhythm analysis done\n"), std::string::npos)
        << run.out << run.err;
    const std::string stored = TS::ReadFileBytes(config / "RhythmClassifierOptions.ini");
    EXPECT_NE(stored.find("[RhythmAnalysis]"), std::string::npos) << stored;
    EXPECT_NE(stored.find("PauseThreshold=2500\n"), std::string::npos) << stored;

    const fs::path session = fs::path(input).replace_extension("ovra");
    ASSERT_TRUE(fs::exists(session)) << run.out << run.err;
    const std::vector<SFoundEpisode> found = SessionEpisodes(session);
    const auto check = [&](TS::EEpisodeKind kind, const std::vector<AS::ANNOTATION_TYPE>& types) {
        const auto episodes = truth.EpisodesOf(kind);
        for (const TS::SEpisode& e : episodes)
            EXPECT_TRUE(Covered(found, types, e)) << TS::EpisodeKindName(kind) << " " << e.start << "-" << e.end;
        return episodes.size();
    };
    EXPECT_GT(check(TS::EEpisodeKind::Couplet, {AS::AT_V_COUPLED}), 0u);
    EXPECT_GT(check(TS::EEpisodeKind::VentricularRun, {AS::AT_V_RUN, AS::AT_VENT_TACHY}), 0u);
    EXPECT_GT(check(TS::EEpisodeKind::Bigeminy, {AS::AT_V_BIGEMINY}), 0u);
    EXPECT_GT(check(TS::EEpisodeKind::Pause, {AS::AT_PAUSE}), 0u);
    EXPECT_GT(check(TS::EEpisodeKind::SupraventricularRun, {AS::AT_SV_RUN, AS::AT_SPRVNT_TACHY}), 0u);
    // Most of each atrial fibrillation of the truth is found, and little elsewhere.
    double truthAF = 0, foundAF = 0, agreed = 0;
    const auto af = truth.EpisodesOf(TS::EEpisodeKind::AtrialFibrillation);
    ASSERT_FALSE(af.empty());
    for (const TS::SEpisode& e : af)
        truthAF += double(e.end - e.start);
    for (const SFoundEpisode& f : found) {
        if (f.type != AS::AT_AFIB)
            continue;
        foundAF += f.end - f.start;
        for (const TS::SEpisode& e : af)
            agreed += Overlap(f.start, f.end, double(e.start), double(e.end));
    }
    EXPECT_GT(agreed, 0.8 * truthAF);
    EXPECT_LT(foundAF - agreed, 0.1 * truthAF);
}

// A run that cannot be done says why, is never reported as done, ends with the error result and saves nothing.
TEST_F(RhythmClassifierProgramTest, RefusedRunsSayWhy) {
    struct SCase {
        const char* name;
        std::function<fs::path()> make;
        const char* reason;
    };
    const SCase cases[] = {
        {"no beats", [&] { return WriteRecording(Plain(600), false, nullptr); }, "No beats are present."},
        {"beats of the multi-day analysis",
         [&] {
             TS::SSyntheticHolterOptions options = Plain(86400 + 600);
             options.samplingRate = 128;
             const fs::path path = m_Folder / "recording.ecg";
             TS::CSyntheticHolter(options).WriteIshne(path);
             const SRun analysed = Run({"--hide", "--input", path.string(), "--analyzeBeatLong", "--saveSession"});
             EXPECT_EQ(analysed.exitCode, 1) << analysed.out << analysed.err;
             return path;
         },
         "The beats are those of the multi-day analysis, which have no types: run the beat detection "
         "(--analyzeBeat, or Run Beat Detection) first."},
        {"longer than 96 hours", [&] { return WriteSilentRecording(345601); },
         "Current holter record length exceeds the maximum value available for rhythm analysis."},
        {"confirmed",
         [&] {
             const fs::path path = WriteRecording(Plain(600), true, nullptr);
             Velt::CISHNEHolter recording(path.string());
             Velt::Editing::CHolterStatus status;
             status.m_eStatus = Velt::Editing::CONFIRMED;
             Velt::Session::SaveRecordingSession(recording, Velt::Session::SessionPathFor(path.string()),
                                                 status.ToString());
             return path;
         },
         "The record is confirmed."},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_Folder / "recording.ovra");
        const fs::path input = c.make();
        const fs::path session = fs::path(input).replace_extension("ovra");
        const auto before = fs::exists(session) ? TS::ReadFileBytes(session) : std::string();
        const SRun run = Run({"--hide", "--input", input.string(), "--analyzeRhythm", "--saveSession"});
        EXPECT_EQ(run.exitCode, kExitFailed) << run.out << run.err;
        EXPECT_NE(run.out.find("Running Rhythm analysis....\nProblem during analisys: " + std::string(c.reason) +
                               "\nRhythm analysis cannot be performed.\n"),
                  std::string::npos)
            << run.out << run.err;
        EXPECT_EQ(run.out.find("Rhythm analysis done"), std::string::npos) << run.out;
        // Scripts read the reason from standard error.
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_EQ(fs::exists(session) ? TS::ReadFileBytes(session) : std::string(), before);
    }
}

// 96 hours exactly is allowed: the run goes through (it finds too few beats for an analysis, which it logs).
TEST_F(RhythmClassifierProgramTest, NinetySixHoursAreAnalysed) {
    const fs::path input = WriteSilentRecording(345600);
    const SRun run = Run({"--hide", "--input", input.string(), "--analyzeRhythm"});
    EXPECT_EQ(run.exitCode, kExitDone) << run.out << run.err;
    EXPECT_NE(run.out.find("Running Rhythm analysis....\nRhythm analysis done\n"), std::string::npos) << run.out;
}

namespace {

int Number(const SFoundEpisode& episode, const std::string& name) {
    const auto it = episode.values.find(name);
    return it == episode.values.end() ? -1 : std::atoi(it->second.c_str());
}

} // namespace

// Runs of given rates and lengths, beats beside the recording: each run's mean and fastest rate are those of the
// intervals between its own beats, and the mean decides the tachycardia against the 150 bpm threshold (a run of
// 5 s or more). The coupling interval before a run is slower than the run and used to pull both down.
TEST_F(RhythmClassifierProgramTest, RunRatesAreThoseOfTheRunsOwnBeats) {
    const struct {
        double svRate;
        int svBeats;
        double vRate;
        int vBeats;
    } cases[] = {
        {151, 16, 185, 6}, // a tachycardia by its own rate that the coupling interval made a run; a fast V run
        {170, 5, 140, 20}, // a short fast SV run; a long V run below the threshold
        {175, 20, 160, 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.svRate)) + "/" + std::to_string(int(c.vRate)));
        TS::SSyntheticHolterOptions options = Plain(3600);
        options.seed = 11;
        options.mix.supraventricularRunsPerHour = 6;
        options.mix.ventricularRunsPerHour = 6;
        options.supraventricularRunRate = c.svRate;
        options.supraventricularRunBeats = c.svBeats;
        options.ventricularRunRate = c.vRate;
        options.ventricularRunBeats = c.vBeats;
        TS::SHolterTruth truth;
        const fs::path input = WriteRecording(options, true, &truth);
        fs::remove(fs::path(input).replace_extension("ovra")); // the session of the case before
        // The beats keep the labels of the truth: the premature-beat detection would judge the sinus beats after a
        // run against a reference the run has sped up.
        const fs::path settings = m_Folder / "rhythm.ini";
        std::ofstream(settings) << "[RhythmAnalysis]\nDetectSBeats=0\n";
        const SRun run = Run({"--hide", "--input", input.string(), "--RhythmSetting", settings.string(),
                              "--analyzeRhythm", "--saveSession"});
        ASSERT_EQ(run.exitCode, kExitDone) << run.out << run.err;
        const std::vector<SFoundEpisode> found = SessionEpisodes(fs::path(input).replace_extension("ovra"));
        int checked = 0;
        for (const TS::EEpisodeKind kind : {TS::EEpisodeKind::SupraventricularRun, TS::EEpisodeKind::VentricularRun}) {
            const bool v = kind == TS::EEpisodeKind::VentricularRun;
            for (const TS::SEpisode& e : truth.EpisodesOf(kind)) {
                const TS::SRunRates truthRates = TS::RunRatesOf(truth, e);
                // The episode reaches 200 ms before the first beat and 300 ms past the last.
                const auto f = std::find_if(found.begin(), found.end(), [&](const SFoundEpisode& x) {
                    return (x.type == (v ? AS::AT_V_RUN : AS::AT_SV_RUN) ||
                            x.type == (v ? AS::AT_VENT_TACHY : AS::AT_SPRVNT_TACHY)) &&
                           std::abs(x.start + 40 - double(e.start)) <= 1 && std::abs(x.end - 60 - double(e.end)) <= 1;
                });
                ASSERT_NE(f, found.end()) << TS::EpisodeKindName(kind) << " at " << e.start << "-" << e.end;
                SCOPED_TRACE(std::string(TS::EpisodeKindName(kind)) + " at " + std::to_string(e.start));
                EXPECT_EQ(Number(*f, "# of Beats"), truthRates.beats);
                EXPECT_NEAR(Number(*f, "average HR"), truthRates.meanHR, 1);
                EXPECT_NEAR(Number(*f, "HR max"), truthRates.maxHR, 1);
                EXPECT_NEAR(Number(*f, "HR min"), truthRates.minHR, 1);
                const bool tachycardia = truthRates.meanHR >= 150 && truthRates.seconds + 0.5 >= 5.0;
                EXPECT_EQ(f->type, v ? (tachycardia ? AS::AT_VENT_TACHY : AS::AT_V_RUN)
                                     : (tachycardia ? AS::AT_SPRVNT_TACHY : AS::AT_SV_RUN));
                ++checked;
            }
        }
        EXPECT_GE(checked, 6);
    }
}

// Atrial fibrillation, beats beside the recording: an episode's fastest and slowest heart rate are those of its
// beats over the trailing ten seconds, as every beat's heart rate is, not of the one or two intervals at its start.
TEST_F(RhythmClassifierProgramTest, AfHeartRatesAreTheWindowedRatesOfItsBeats) {
    TS::SSyntheticHolterOptions options = Plain(7200);
    options.seed = 7;
    options.mix.afEpisodesPerHour = 2;
    TS::SHolterTruth truth;
    const fs::path input = WriteRecording(options, true, &truth);
    const SRun run = Run({"--hide", "--input", input.string(), "--analyzeRhythm", "--saveSession"});
    ASSERT_EQ(run.exitCode, kExitDone) << run.out << run.err;
    const std::vector<int> rates = TS::WindowedHeartRates(truth);
    int checked = 0;
    for (const SFoundEpisode& f : SessionEpisodes(fs::path(input).replace_extension("ovra"))) {
        if (f.type != AS::AT_AFIB)
            continue;
        int highest = -1, lowest = -1;
        for (std::size_t i = 0; i < truth.beats.size(); ++i) {
            const double at = double(truth.beats[i].sample);
            if (at <= f.start || at > f.end || rates[i] < 0)
                continue;
            highest = std::max(highest, rates[i]);
            lowest = lowest == -1 ? rates[i] : std::min(lowest, rates[i]);
        }
        SCOPED_TRACE("AF " + std::to_string(f.start) + "-" + std::to_string(f.end));
        EXPECT_NEAR(Number(f, "HR max"), highest, 1);
        EXPECT_NEAR(Number(f, "HR min"), lowest, 1);
        ++checked;
    }
    EXPECT_GE(checked, 2);
}
