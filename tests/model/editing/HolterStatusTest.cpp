/*
 * Checks that a Holter recording's status survives as one line of text and follows the changes
 * made to the data. The line is a state, a run of 0/1 flags and a run of texts each ended by `$`,
 * and every part is closed by `||`; ToString writes it and FromString reads it back or refuses it.
 * OnDataChanged sets the state and flags from a sender's name and the details of the change, and
 * the processing code and title suffix then reflect them.
 */
#include "model/editing/HolterStatus.h"
#include "model/editing/ChangedDataDetails.h"
#include "model/editing/DataEditingOptions.h"

#include <gtest/gtest.h>

using namespace Velt;
using namespace Velt::Editing;
using namespace Velt::AnnotationSpecification;

namespace {

// A new status has 21 flags, all 0, and ten empty texts, each with its own `$`. Refused lines are
// compared with it too, so a flag or text added to the format changes this string.
const std::string kNewLine = "NEW||000000000000000000000||$$$$$$$$$$||";

// Only m_vDeleted is filled, which is enough for OnDataChanged to see a beat edit.
CChangedDataDetails DeletedBeat(ANNOTATION_TYPE type) {
    CChangedDataDetails changes;
    CECGAnnotation beat{CAnnotationID(type)};
    beat.SetStart(100);
    changes.m_vDeleted.emplace_back(beat);
    return changes;
}

} // namespace

TEST(HolterStatus, NewStatusWritesAndReadsItsLine) {
    CHolterStatus status;
    EXPECT_EQ(status.ToString(), kNewLine);
    EXPECT_EQ(status.GetProcessingCode(), "   ");
    EXPECT_EQ(status.GetTitleSuffix(), "");

    CHolterStatus read;
    // Filled first, so that the match with kNewLine below proves that reading replaces the old
    // texts.
    read.SetBeatDetection("x", "y");
    EXPECT_TRUE(read.FromString(kNewLine));
    EXPECT_EQ(read.ToString(), kNewLine);
}

TEST(HolterStatus, MalformedLinesAreRefusedAndLeaveAResetStatus) {
    const std::string flags18 = "000001000000000000";
    struct Case {
        const char* name;
        std::string line;
        bool ok;
    };
    // Each refused line departs from a good one in one place: the line with a letter still has 21
    // characters among its flags, so only the letter can be the cause. Short lines are accepted
    // down to 18 flags and eight `$`; 17 flags or seven `$` are refused.
    const Case cases[] = {
        {"no final separator", "NEW||000000000000000000000||$$$$$$$$$$", false},
        {"unknown state", "[Unknown HOLTER_STATUS_CODES]||000000000000000000000||$$$$$$$$$$||", false},
        {"lower-case state", "new||000000000000000000000||$$$$$$$$$$||", false},
        {"17 flags", "NEW||00000000000000000||$$$$$$$$$$||", false},
        {"letter among flags", "NEW||0000000000x0000000000||$$$$$$$$$$||", false},
        {"eight texts", "NEW||000000000000000000000||$$$$$$$$||", true},
        {"seven texts", "NEW||000000000000000000000||$$$$$$$||", false},
        {"text after last $", "NEW||000000000000000000000||$$$$$$$$$$x||", false},
        {"five pieces", "NEW||000000000000000000000||$$$$$$$$$$||||", false},
        {"18 flags", "UNCONFIRMED||" + flags18 + "||$$$$$$$$$||", true},
        {"nine texts", "NEW||000000000000000000001||a$b$c$d$e$f$g$h$||", true},
    };
    for (const Case& c : cases) {
        CHolterStatus status;
        EXPECT_EQ(status.FromString(c.line), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(status.ToString(), kNewLine) << c.name;
        }
    }
    CHolterStatus short18;
    // The sixth flag is beat detection. Multiday analysis lies beyond the 18 flags present and
    // stays false.
    ASSERT_TRUE(short18.FromString("UNCONFIRMED||000001000000000000||$$$$$$$$$||"));
    EXPECT_TRUE(short18.m_bBeatDetection);
    EXPECT_FALSE(short18.m_bMultidayAnalysis);
    CHolterStatus nine;
    // The 19th flag is multiday analysis, the first one an 18-flag line lacks. Texts are filled in
    // order from a to h, so the fifth is the program version and the eighth the QT options; those
    // the line does not reach read as empty.
    ASSERT_TRUE(nine.FromString("NEW||000000000000000000100||a$b$c$d$e$f$g$h$||"));
    EXPECT_EQ(nine.GetText(CHolterStatus::ProgramVersion), "e");
    EXPECT_EQ(nine.GetText(CHolterStatus::QTAnalysisOptions), "h");
    EXPECT_EQ(nine.GetText(CHolterStatus::MultidayVersion), "");
    EXPECT_EQ(nine.GetText(CHolterStatus::DataEditingOptions), "");
    EXPECT_TRUE(nine.m_bMultidayAnalysis);
}

TEST(HolterStatus, TextsWithSeparatorsRoundTrip) {
    CHolterStatus status;
    status.SetBeatDetection("MERLO v1.5.0", "Quorvel $1 || x");
    // Holds the format's own separators and a backslash right before a line break, so writing must
    // escape them and reading must undo exactly that. A bare `$` would end the text early and
    // shift every text after it.
    status.SetText(CHolterStatus::BeatDetectorOptions, "[A]\nkey=$|\\d\\\n");
    status.SetText(CHolterStatus::MultidayVersion, "|");
    const std::string line = status.ToString();
    CHolterStatus read;
    ASSERT_TRUE(read.FromString(line)) << line;
    for (int i = 0; i < CHolterStatus::TextCount; ++i)
        EXPECT_EQ(read.GetText(i), status.GetText(i)) << i;
    // Writing what was read gives the same line, so repeated saving does not pile up escapes.
    EXPECT_EQ(read.ToString(), line);
}

TEST(HolterStatus, HistoryFollowsTheDataChangedMessages) {
    CHolterStatus status;
    const std::string options = "[BeatDetector]\nx=1\n";
    // The sender's name decides which step is marked as done. The blanks in the code count: a new
    // status has three, beat detection leaves two and rhythm analysis leaves one.
    status.OnDataChanged("06A_QuickScan", CChangedDataDetails(), "Quorvel 1.0", &options, nullptr, nullptr);
    EXPECT_EQ(status.m_eStatus, UNCONFIRMED);
    EXPECT_EQ(status.GetProcessingCode(), "BD  ");
    EXPECT_EQ(status.GetText(CHolterStatus::BeatDetectorOptions), options);
    EXPECT_EQ(status.GetText(CHolterStatus::BeatDetectionVersion), "MERLO v1.5.0");

    status.OnDataChanged("09_TemplateBuilder", CChangedDataDetails(), "Quorvel 1.0", nullptr, nullptr, nullptr);
    status.OnDataChanged("07A_RhythmClassifier", CChangedDataDetails(), "Quorvel 1.0", nullptr, nullptr, nullptr);
    EXPECT_EQ(status.GetProcessingCode(), "BDT|RA ");
    EXPECT_EQ(status.GetProcessingText(), "Beat Detection/Templates Generated|Rhythm Analysis ");

    status.OnDataChanged("04_BeatEditor", DeletedBeat(AT_BEAT_NORMAL), "Quorvel 1.0", nullptr, nullptr, nullptr);
    // The deletion comes after both steps, so the beat part gains the edited mark `e`, while the
    // rhythm analysis, made from the beats as they were, becomes obsolete.
    EXPECT_EQ(status.GetProcessingCode(), "BDTe|RA(obs) ");
    EXPECT_EQ(status.GetTitleSuffix(), "(*)-(RA Obsolete)");

    // Saved and reopened: edited flags stay, stopped and beat-to-beat obsolete flags are not kept.
    status.m_bBeatToBeatObsolete = true;
    status.m_bTemplatesStopped = true;
    CHolterStatus read;
    ASSERT_TRUE(read.FromString(status.ToString()));
    EXPECT_TRUE(read.m_bBeatDetectionEdited);
    EXPECT_TRUE(read.m_bRhythmAnalysisObsolete);
    EXPECT_FALSE(read.m_bBeatToBeatObsolete);
    EXPECT_FALSE(read.m_bTemplatesStopped);

    CHolterStatus scan;
    CChangedDataDetails stopped;
    stopped.m_bStopped = true;
    scan.OnDataChanged("06F_ScanEngine", stopped, "Quorvel 1.0", nullptr, nullptr, nullptr);
    EXPECT_TRUE(scan.m_bBeatDetectionStopped);
    EXPECT_TRUE(scan.m_bRhythmAnalysisStopped);
    EXPECT_EQ(scan.GetProcessingCode(), "MDs  ");
}

TEST(HolterStatus, ConfirmedStatusIgnoresChanges) {
    CHolterStatus status;
    status.m_eStatus = CONFIRMED;
    status.m_bRhythmAnalysisObsolete = true;
    // Taken after the flags are set by hand, so an equal line afterwards shows that the message
    // changed nothing.
    const std::string before = status.ToString();
    status.OnDataChanged("04_BeatEditor", DeletedBeat(AT_BEAT_NORMAL), "Q", nullptr, nullptr, nullptr);
    EXPECT_EQ(status.ToString(), before);
    EXPECT_EQ(status.GetTitleSuffix(), "-(RA Obsolete) *** CONFIRMED RECORD ***");
    // ToggleConfirmed refuses a modified status, as the last check shows, so the status is marked
    // saved first.
    status.MarkSaved();
    EXPECT_TRUE(status.ToggleConfirmed());
    EXPECT_EQ(status.m_eStatus, UNCONFIRMED);
    status.m_bModified = true;
    EXPECT_FALSE(status.ToggleConfirmed());
}

TEST(HolterStatus, DataEditingOptionsTravelWithTheStatus) {
    CDataEditingOptions written;
    written.m_bAnnotationsExcludeVBeats = 1;
    CHolterStatus status;
    status.SetDataEditingOptions(written);
    EXPECT_EQ(status.GetText(CHolterStatus::DataEditingOptions), "[OPTIONS]\nuseVbeatsForHR=1\n");

    CHolterStatus read;
    ASSERT_TRUE(read.FromString(status.ToString()));
    CDataEditingOptions same;
    same.bExcludeVBeatsFromHRComputationFromSettings = 1;
    // The stored choice reaches m_bAnnotationsExcludeVBeats in both cases, but m_bExcludeVBeats
    // takes it only when the value from the settings agrees: 1 in the settings gives 1, and the
    // default options leave it 0.
    read.RestoreDataEditingOptions(same);
    EXPECT_EQ(same.m_bAnnotationsExcludeVBeats, 1);
    EXPECT_EQ(same.m_bExcludeVBeats, 1);
    CDataEditingOptions differs;
    read.RestoreDataEditingOptions(differs);
    EXPECT_EQ(differs.m_bAnnotationsExcludeVBeats, 1);
    EXPECT_EQ(differs.m_bExcludeVBeats, 0);

    for (const char* bad : {"", "[OTHER]\nuseVbeatsForHR=1\n", "[OPTIONS]\nuseVbeatsForHR=yes\n", "not ini ["}) {
        CDataEditingOptions untouched;
        // Text with another section, or with a value that is not a number, leaves the flag at 0
        // instead of failing.
        ApplyHRComputationOption(untouched, bad);
        EXPECT_EQ(untouched.m_bAnnotationsExcludeVBeats, 0) << bad;
    }
}

TEST(HolterStatus, OlderOptionsTextRestoresTheHistory) {
    CHolterStatus status;
    EXPECT_FALSE(status.RestoreFromOptionsText("", "MERLO BeatDetector"));
    // The second argument tells which steps were run: naming both sets both flags, and the options
    // text is kept for the rhythm analysis.
    EXPECT_TRUE(status.RestoreFromOptionsText("[X]\na=1\n", "MERLO BeatDetector RhythmAnalysis"));
    EXPECT_TRUE(status.m_bBeatDetection);
    EXPECT_TRUE(status.m_bRhythmAnalysis);
    EXPECT_EQ(status.GetText(CHolterStatus::RhythmAnalysisOptions), "[X]\na=1\n");
    CHolterStatus other;
    // Options text is not enough by itself; a second argument that names no known step gives
    // false.
    EXPECT_FALSE(other.RestoreFromOptionsText("[X]\n", "something else"));
}
