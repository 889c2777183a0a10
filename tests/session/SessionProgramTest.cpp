// Sessions as the built Quorvel saves them in batch mode: beside a recording of any name the folder can hold, synced
// with their folder, and refused with the reason when a value in them is damaged, never loaded as something else than
// they hold.

#include "aecg/FdaDateTime.h"
#include "session/SessionFile.h"
#include "session/SessionRecord.h"
#include "tests/support/BeatList.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SessionCompare.h"
#include "tests/support/SyntheticHolter.h"

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using SRun = Velt::TestSupport::SProgramRun;

namespace {

class SessionProgramTest : public Velt::TestSupport::CProgramTest {
protected:
    void SetUp() override { SetUpProgram("session-program", {"Plugins/IshneReader.so"}); }

    fs::path WriteRecording(const std::string& name) {
        Velt::TestSupport::SSyntheticHolterOptions options;
        options.durationSeconds = 60;
        options.leads = 2;
        options.samplingRate = 200;
        const fs::path input = m_Folder / name;
        Velt::TestSupport::CSyntheticHolter(options).WriteIshne(input);
        return input;
    }

    // A run of the program under strace, the system calls of the kinds given written to trace. The leak check is
    // off: it cannot run under a tracer.
    SRun TracedRun(const std::string& calls, const fs::path& trace, const std::vector<std::string>& arguments) {
        std::vector<std::string> all{"-f", "-y", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e", "trace=" + calls, "-o"};
        all.insert(all.end(), {trace.string(), m_Program.string()});
        all.insert(all.end(), arguments.begin(), arguments.end());
        return Velt::TestSupport::RunProgram("/usr/bin/strace", all, m_Folder / "config", m_Folder / "run");
    }

    std::set<std::string> FileNames() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_Folder))
            if (entry.path().filename() != "config" && entry.path().filename() != "run")
                names.insert(entry.path().filename().string());
        return names;
    }
};

// A recording whose session takes all 255 bytes a name may have still gets it: the temporary file of the save has a
// name of its own that always fits.
TEST_F(SessionProgramTest, ARecordingWithTheLongestNameGetsItsSession) {
    const std::string stem(250, 'r');
    const fs::path input = WriteRecording(stem + ".ecg");
    const SRun run = Run({"--hide", "--input", input.string(), "--saveSession"});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_EQ(run.out.find("Unable to save session file!"), std::string::npos) << run.out;
    EXPECT_EQ(FileNames(), (std::set<std::string>{stem + ".ecg", stem + ".ovra"}));
}

// Temporary files that killed saves left in the folder go with the next save there: of this session, of sessions
// never opened again, of an earlier version's naming. The user's own files of like names stay.
TEST_F(SessionProgramTest, TemporaryFilesOfKilledSavesGoWithTheNextSave) {
    const fs::path input = WriteRecording("rec.ecg");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    for (const char* name : {".velt-0123456789abcdef.part", "rec.ovra.saving", "gone.ovra.0123456789ab.saving",
                             "gone.ovra.saving", "notes.saving", "rec.ovra.part"}) {
        std::ofstream(m_Folder / name) << "left over";
        fs::last_write_time(m_Folder / name, old);
    }
    const SRun run = Run({"--hide", "--input", input.string(), "--saveSession"});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_EQ(FileNames(), (std::set<std::string>{"rec.ecg", "rec.ovra", "notes.saving", "rec.ovra.part"}));
}

// A save keeps the mode the session had, and a session its owner made read-only is refused with the reason, the
// file left as it was (the program runs as whoever may write anyway).
TEST_F(SessionProgramTest, ASaveKeepsTheSessionsModeAndRefusesAReadOnlySession) {
    const fs::path input = WriteRecording("rec.ecg");
    const fs::path session = m_Folder / "rec.ovra";
    ASSERT_EQ(Run({"--hide", "--input", input.string(), "--saveSession"}).exitCode, 1);
    const struct {
        fs::perms mode;
        bool saved;
    } cases[] = {{fs::perms(0640), true}, {fs::perms(0600), true}, {fs::perms(0444), false}, {fs::perms(0464), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        fs::permissions(session, c.mode);
        const std::string before = Velt::TestSupport::ReadFileBytes(session);
        const auto changed = fs::last_write_time(session) - std::chrono::hours(1);
        fs::last_write_time(session, changed);
        const SRun run = Run({"--hide", "--input", input.string(), "--saveSession"});
        EXPECT_EQ(fs::status(session).permissions(), c.mode);
        EXPECT_EQ(FileNames(), (std::set<std::string>{"rec.ecg", "rec.ovra"}));
        if (c.saved) {
            EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
            EXPECT_NE(fs::last_write_time(session), changed);
            continue;
        }
        EXPECT_EQ(run.exitCode, 254) << run.out << run.err;
        EXPECT_NE(run.err.find("\"" + session.string() +
                               "\" is read-only: its owner made it so, and it was left as "
                               "it is"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(fs::last_write_time(session), changed);
        EXPECT_EQ(Velt::TestSupport::ReadFileBytes(session), before);
    }
}

// Two runs on one recording: the one that saves last finds that the session on disk is no longer the one it read
// (or that one is there where there was none) and refuses, with the reason, instead of replacing the other's.
TEST_F(SessionProgramTest, ARunRefusesToReplaceTheSessionAnotherRunSavedMeanwhile) {
    Velt::TestSupport::SSyntheticHolterOptions options;
    options.durationSeconds = 12 * 3600;
    options.leads = 1;
    options.samplingRate = 128;
    const fs::path input = m_Folder / "rec.ecg";
    Velt::TestSupport::CSyntheticHolter(options).WriteIshne(input);
    const fs::path session = m_Folder / "rec.ovra";
    for (const bool sessionBefore : {true, false}) {
        SCOPED_TRACE(sessionBefore ? "a session before" : "no session before");
        fs::remove(session);
        if (sessionBefore) {
            ASSERT_EQ(Run({"--hide", "--input", input.string(), "--saveSession"}).exitCode, 1);
        }
        // The slow run reads what is there, then analyses for a while; the quick one saves meanwhile.
        const fs::path slowRun = m_Folder / "run" / "slow";
        fs::create_directories(slowRun);
        Velt::TestSupport::CChildProgram slow(m_Program,
                                              {"--hide", "--input", input.string(), "--analyzeBeat", "--saveSession"},
                                              {"XDG_CONFIG_HOME=" + (m_Folder / "config").string(),
                                               "QT_QPA_PLATFORM=offscreen", "DISPLAY", "WAYLAND_DISPLAY"},
                                              slowRun);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (Velt::TestSupport::ReadFileBytes(slowRun / "stdout.txt").find("Running beat detection") ==
                   std::string::npos &&
               slow.IsRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const SRun quick = Run({"--hide", "--input", input.string(), "--saveSession"});
        ASSERT_EQ(quick.exitCode, 1) << quick.out << quick.err;
        ASSERT_TRUE(slow.IsRunning()) << "the analysis ended before the other run saved";
        const std::string saved = Velt::TestSupport::ReadFileBytes(session);
        const SRun run = slow.Wait(std::chrono::seconds(300));
        EXPECT_EQ(run.exitCode, 254) << run.out << run.err;
        EXPECT_NE(run.err.find("Unable to save session file!\nthe session file \"" + session.string() + "\" was " +
                               (sessionBefore ? "replaced by another program after this one read it"
                                              : "written by another program after this one opened the recording") +
                               "; it was left as it is\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(Velt::TestSupport::ReadFileBytes(session), saved);
    }
}

// The save is durable: the session is synced before it is renamed over the old one, and the folder after the rename,
// as the system calls of the run show.
TEST_F(SessionProgramTest, TheSaveSyncsTheSessionAndThenItsFolder) {
    if (!fs::exists("/usr/bin/strace"))
        GTEST_SKIP() << "strace (scripts/packages.txt) is not installed";
    const fs::path input = WriteRecording("rec.ecg");
    const fs::path trace = m_Folder / "run" / "trace.txt";
    const SRun run = TracedRun("fsync,fdatasync,rename,renameat,renameat2", trace,
                               {"--hide", "--input", input.string(), "--saveSession"});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    std::ifstream in(trace);
    const std::string session = (m_Folder / "rec.ovra").string();
    bool fileSynced = false, renamed = false, folderSynced = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("fsync(") != std::string::npos && line.find("/.velt-") != std::string::npos && !renamed)
            fileSynced = true;
        if (line.find("rename") != std::string::npos && line.find("\"" + session + "\"") != std::string::npos &&
            line.find("= 0") != std::string::npos)
            renamed = fileSynced;
        if (renamed && line.find("fsync(") != std::string::npos &&
            line.find("<" + m_Folder.string() + ">") != std::string::npos)
            folderSynced = true;
    }
    EXPECT_TRUE(fileSynced && renamed && folderSynced) << Velt::TestSupport::ReadFileBytes(trace);
}

// The session the program saves for ten minutes of two leads with their beats, after the rhythm analysis and the
// beat measures (beats with their RR and heart rate, rhythm episodes, families with their measures), made once.
class AnalysedSessionTest : public SessionProgramTest {
protected:
    fs::path WriteAnalysedRecording() {
        Velt::TestSupport::SSyntheticHolterOptions options;
        options.durationSeconds = 600;
        options.leads = 2;
        options.samplingRate = 200;
        const Velt::TestSupport::CSyntheticHolter holter(options);
        const fs::path input = m_Folder / "rec.ecg";
        holter.WriteIshne(input);
        Velt::TestSupport::WriteBeatList(holter, input);
        return input;
    }

    const std::string& AnalysedSession() {
        static std::string session;
        if (session.empty()) {
            const fs::path input = WriteAnalysedRecording();
            const SRun run = Run({"--hide", "--input", input.string(), "--analyzeRhythm", "--runQT", "--saveSession"});
            EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
            session = Velt::TestSupport::ReadFileBytes(m_Folder / "rec.ovra");
            fs::remove(m_Folder / "rec.ovra");
        }
        return session;
    }
};

// A recording with the numbers a session's record information gives, for loading the session in this process.
class CRecordOfSession : public Velt::CHolter {
public:
    explicit CRecordOfSession(const Velt::Session::SessionRecord& record) : CHolter("session", "") {
        using namespace Velt::Session;
        for (const LabelItem& label : record.m_RecordInfo.items) {
            const std::string value = label.GetValue();
            if (label.code == kLabelSamplingRate)
                SetSampleRate(unsigned(std::stoul(value)));
            else if (label.code == kLabelResolution)
                SetResolution(static_cast<unsigned short>(std::stoul(value)));
            else if (label.code == kLabelSamplesPerLead)
                SetSamplesPerLead(std::stoi(value));
            else if (label.code == kLabelLeads)
                SetNumberOfLeads(std::stoi(value));
            else if (label.code == kLabelDateTime)
                SetStartTime(Velt::Aecg::CFdaDateTime(value.c_str()).GetTime());
        }
        SetEndTime(GetStartTime() + boost::posix_time::milliseconds(std::int64_t(GetSamplesPerLead()) * 1000 /
                                                                    std::int64_t(GetSampleRate())));
    }
    Velt::CHolterECGPtr GetChunck(unsigned start, unsigned count) override { return CreateChunk(start, count); }
};

// A bit of a session's items flipped: the program either refuses the session, or loads exactly what the file holds,
// so that saving it again writes the same items back. Flips across every item section of the analysed session.
TEST_F(AnalysedSessionTest, ADamagedValueIsRefusedOrLoadedAsItStands) {
    using namespace Velt::Session;
    const std::string& good = AnalysedSession();
    ASSERT_FALSE(good.empty());
    SessionRecord original;
    original.Decode(good);
    CRecordOfSession recording(original);
    // The undamaged session comes back as it is.
    std::string status;
    ASSERT_EQ(LoadSessionImage(recording, good, &status), ELoadResult::Loaded);
    {
        SessionRecord saved;
        saved.Decode(SaveSessionImage(recording, status));
        EXPECT_EQ(Velt::TestSupport::SessionItemDifferences(original, saved), "");
    }

    // The payloads of the item sections: where each section's items lie in the file.
    std::vector<std::pair<std::size_t, std::size_t>> payloads;
    for (std::size_t at = 30; at + 16 <= good.size();) {
        std::int16_t id = 0;
        std::uint32_t length = 0;
        std::memcpy(&id, good.data() + at + 10, 2);
        std::memcpy(&length, good.data() + at + 12, 4);
        if (id != kSectionRecordInfo && id != kSectionDemographics)
            payloads.emplace_back(at + 16, length);
        at += 26 + length;
    }
    ASSERT_GE(payloads.size(), 3u);
    std::size_t refused = 0, loaded = 0;
    std::vector<std::string> changed;
    for (const auto& [begin, length] : payloads) {
        // Forty bits of each section, spread over its payload.
        for (std::size_t k = 0; k < 40; ++k) {
            const std::size_t at = begin + (length * k) / 40;
            std::string damaged = good;
            damaged[at] = char(damaged[at] ^ (1 << (k % 8)));
            SessionRecord flipped;
            try {
                flipped.Decode(damaged);
            } catch (const std::exception&) {
                ++refused; // the frame or an item's own check refuses it
                continue;
            }
            CRecordOfSession target(original);
            std::string text;
            try {
                if (LoadSessionImage(target, damaged, &text) != ELoadResult::Loaded) {
                    ++refused;
                    continue;
                }
            } catch (const CSessionError&) {
                ++refused;
                continue;
            }
            ++loaded;
            SessionRecord saved;
            saved.Decode(SaveSessionImage(target, text));
            const std::string differences = Velt::TestSupport::SessionItemDifferences(flipped, saved);
            if (!differences.empty())
                changed.push_back("byte " + std::to_string(at) + " bit " + std::to_string(k % 8) + ": " + differences);
        }
    }
    EXPECT_TRUE(changed.empty()) << changed.size() << " of " << loaded << " loaded sessions were saved back "
                                 << "changed (" << refused << " refused):\n"
                                 << [&] {
                                        std::string lines;
                                        for (const std::string& line : changed)
                                            lines += line + "\n";
                                        return lines;
                                    }();
    EXPECT_GT(refused, 0u);
    EXPECT_GT(loaded, 0u);
    RecordProperty("refused", int(refused));
    RecordProperty("loaded", int(loaded));
}

// A session beside the recording with one value its sections cannot hold is refused with the file, the section, the
// item and the reason; the run saves nothing and the file stays as it is. Each is the smallest change of the session
// the program saved that shows one kind of damage.
TEST_F(AnalysedSessionTest, ASessionWithAValueItCannotHoldIsRefusedAndKept) {
    using namespace Velt::Session;
    const std::string& good = AnalysedSession();
    ASSERT_FALSE(good.empty());
    const fs::path input = WriteAnalysedRecording();
    const fs::path session = m_Folder / "rec.ovra";
    struct SCase {
        const char* name;
        std::function<void(SessionRecord&)> damage;
        const char* reason;
    };
    const SCase cases[] = {
        {"a beat outside the recording", [](SessionRecord& r) { r.m_Beats.items[10].position = 1e300; },
         "the section \"Beats\", item 11: the position 1e+300 lies outside the recording (0 to 119999)"},
        {"beats out of order", [](SessionRecord& r) { std::swap(r.m_Beats.items[5], r.m_Beats.items[6]); },
         "the section \"Beats\", item 7: it starts at"},
        {"an episode ending far past the recording", [](SessionRecord& r) { r.m_Rhythms.items[0].end = 1e17; },
         "the section \"Rhythm annotations\", item 1: the end 1e+17 lies before the start "},
        {"a rhythm code no table knows", [](SessionRecord& r) { r.m_Rhythms.items[0].code = 228; },
         "the section \"Rhythm annotations\", item 1: the rhythm code 228 is one no table knows"},
        {"a label a beat never carries", [](SessionRecord& r) { r.m_Beats.items[3].labels[0].code = kLabelRRp; },
         "the section \"Beats\", item 4: a beat carries no label of code 23"},
        {"a number that is not finite", [](SessionRecord& r) { r.m_Beats.items[4].labels[0].text = "1e+40 ms"; },
         "the section \"Beats\", item 5: the value \"1e+40 ms\" is not a number of its kind"},
        {"demographics that cannot be read",
         [](SessionRecord& r) { r.m_Demographics.items[0].text.resize(r.m_Demographics.items[0].text.size() / 2); },
         "the demographics cannot be read"},
        {"demographics starting thousands of years back",
         [](SessionRecord& r) {
             EXPECT_TRUE(Velt::TestSupport::MoveDemographicsStart(
                 r, [](const std::string&) { return std::string("00001797381634.000"); }));
         },
         "the demographics give the recording's start as \""},
        {"demographics starting an hour early",
         [](SessionRecord& r) {
             EXPECT_TRUE(Velt::TestSupport::MoveDemographicsStart(r, [](const std::string& start) {
                 const auto moved = Velt::Aecg::CFdaDateTime(start.c_str()).GetTime() - boost::posix_time::hours(1);
                 return Velt::Aecg::CFdaDateTime(moved).Format("%FDA");
             }));
         },
         "the demographics give the recording's start as \"20240115070000.000\", its record information as "
         "\"20240115080000.000\""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRecord record;
        record.Decode(good);
        c.damage(record);
        const std::string bytes = record.Encode();
        std::ofstream(session, std::ios::binary | std::ios::trunc) << bytes;
        const SRun run = Run({"--hide", "--input", input.string(), "--saveSession"});
        EXPECT_EQ(run.exitCode, 254) << run.out << run.err;
        EXPECT_NE(run.err.find("Problem reading session file: Unable to load the session file \"" + session.string() +
                               "\": " + c.reason),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(Velt::TestSupport::ReadFileBytes(session), bytes);
    }
}

// A session whose frame claims a section of 2 GB for a recording of ten minutes is refused from its frame, before
// anything of it is read (the file here is sparse: its 2 GB take no room): the system calls of the run show that no
// more than a few kilobytes of the file were read.
TEST_F(AnalysedSessionTest, ASectionLongerThanTheRecordingCanHoldIsRefusedBeforeItIsRead) {
    const fs::path input = WriteAnalysedRecording();
    const fs::path session = m_Folder / "rec.ovra";
    const std::uint32_t length = 0x80000000u;
    {
        std::string head = "OVRA 1.3" + std::string(20, '\0');
        const std::int16_t count = 1, id = 11;
        head.append(reinterpret_cast<const char*>(&count), 2);
        head += "OVRA_SECT@";
        head.append(reinterpret_cast<const char*>(&id), 2);
        head.append(reinterpret_cast<const char*>(&length), 4);
        std::ofstream(session, std::ios::binary) << head;
        fs::resize_file(session, head.size() + length);
        std::ofstream(session, std::ios::binary | std::ios::app) << "OVRA_SECT!";
    }
    const bool traced = fs::exists("/usr/bin/strace");
    const fs::path trace = m_Folder / "run" / "trace.txt";
    const std::vector<std::string> arguments{"--hide", "--input", input.string(), "--saveSession"};
    const SRun run = traced ? TracedRun("read,pread64,readv,preadv,preadv2,mmap", trace, arguments) : Run(arguments);
    if (traced) {
        // Every read of the session file, by the descriptor's path strace shows, and what each returned.
        std::ifstream in(trace);
        std::uint64_t bytesRead = 0;
        bool mapped = false;
        for (std::string line; std::getline(in, line);) {
            if (line.find("<" + session.string() + ">") == std::string::npos)
                continue;
            mapped = mapped || line.find("mmap(") != std::string::npos;
            const auto equals = line.rfind("= ");
            if (line.find("read") != std::string::npos && equals != std::string::npos)
                bytesRead += std::strtoull(line.c_str() + equals + 2, nullptr, 10);
        }
        EXPECT_FALSE(mapped);
        EXPECT_GT(bytesRead, 0u); // the frame is read
        EXPECT_LT(bytesRead, 64u * 1024u);
    }
    EXPECT_EQ(run.exitCode, 254) << run.out << run.err;
    EXPECT_NE(run.err.find("Problem reading session file: Unable to read the session file \"" + session.string() +
                           "\": Invalid section: the section \"Beats\" claims 2147483648 bytes, more than it holds for "
                           "this recording"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(fs::file_size(session), 30u + 16u + length + 10u);
}

} // namespace
