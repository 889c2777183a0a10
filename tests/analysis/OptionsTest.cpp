// The keyed options of beat detection and rhythm analysis: defaults, validation while loading, the INI text they
// write and its reading by an independent INI reader.

#include "analysis/VELTRhythmAnalysisOptions.h"
#include "analysis/VeltBeatDetectorOptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Velt::Sordel;

namespace {

int CountLines(const std::string& text, const std::string& prefix) {
    std::istringstream stream(text);
    int count = 0;
    for (std::string line; std::getline(stream, line);)
        if (prefix.empty() ? line.find('=') != std::string::npos : line.rfind(prefix, 0) == 0)
            ++count;
    return count;
}

} // namespace

TEST(AnalysisOptions, DefaultObjectsWriteOnlyTheirAlwaysWrittenKeys) {
    std::string beat, rhythm;
    BeatDetectorOptionsToIniText(CVeltBeatDetectorOptions(), beat);
    RhythmAnalysisOptionsToIniText(CVELTRhythmAnalysisOptions(), rhythm);
    EXPECT_EQ(beat, "[BeatDetection]\nAutoMerge=1\nChnlMask=3\nChnlMaskTemplates=3\nEndMinute=279360\n"
                    "MinimumNoiseDistance=5000\nNoiseDetectorSensitivity=2\nStartMinute=0\n");
    EXPECT_EQ(CountLines(rhythm, ""), 13);
    EXPECT_EQ(rhythm.rfind("[RhythmAnalysis]\n", 0), 0u);
    EXPECT_EQ(rhythm.find("AfibDuration"), std::string::npos);
}

TEST(AnalysisOptions, LoadingPutsOutOfRangeValuesBack) {
    struct Case {
        const char* section;
        const char* key;
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"BeatDetection", "StartMinute", "300000", 0},
        {"BeatDetection", "TargetTemplateCnt", "-5", 1},
        {"BeatDetection", "CorrTemplateCnt", "7", 150},
        {"BeatDetection", "MaxNumOfBeats", "0", 300},
        {"BeatDetection", "CrossCorrThreshold", "1001", 940},
        {"BeatDetection", "CrossCorrDelay", "41", 0},
        {"BeatDetection", "MinimumNoiseDistance", "600001", 5000},
        {"BeatDetection", "NoiseDetectorSensitivity", "4", 2},
        {"BeatDetection", "ChnlMask", "abc", 3},
        {"BeatDetection", "ChnlMask", "12abc", 3},
        {"BeatDetection", "ChnlMask", "255", 255},
        {"RhythmAnalysis", "RRpWindowSize", "10", 8},
        {"RhythmAnalysis", "RRpWindowSize", "16", 16},
        {"RhythmAnalysis", "BradyThreshold", "0", 45},
        {"RhythmAnalysis", "AfibDuration", "-1", 0},
        {"RhythmAnalysis", "PauseThreshold", "999", 2500},
        {"RhythmAnalysis", "PrematureIndex", "91", 75},
        {"RhythmAnalysis", "ProlongedRRInterval", "10000", 10000},
        {"RhythmAnalysis", "TachyDuration", "50001", 5000},
        {"RhythmAnalysis", "BradyDuration", "999", 10000},
        {"RhythmAnalysis", "VentricularTachyThreshold", "501", 150},
        {"RhythmAnalysis", "SupraVentricularTachyThreshold", "0", 150},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("[") + c.section + "]\n" + c.key + "=" + c.text + "\n";
        CVeltBeatDetectorOptions beat;
        CVELTRhythmAnalysisOptions rhythm;
        beat.LoadFromIniText(text);
        rhythm.LoadFromIniText(text);
        const int value = std::string(c.section) == "BeatDetection" ? beat.GetOption(c.key) : rhythm.GetOption(c.key);
        EXPECT_EQ(value, c.expected) << c.key << "=" << c.text;
    }
}

TEST(AnalysisOptions, EndMinuteIsRaisedToTheStartMinuteReadAfterIt) {
    CVeltBeatDetectorOptions options;
    options.LoadFromIniText("[BeatDetection]\nStartMinute=20\nEndMinute=10\n");
    EXPECT_EQ(options.GetStartMinute(), 20);
    EXPECT_EQ(options.GetEndMinute(), 20);

    CVeltBeatDetectorOptions set;
    set.SetStartMinute(500);
    EXPECT_EQ(set.GetEndMinute(), 279360);
    set.SetEndMinute(100);
    EXPECT_EQ(set.GetEndMinute(), 500);
}

TEST(AnalysisOptions, MissingSectionOrUnreadableTextKeepsCurrentValues) {
    CVELTRhythmAnalysisOptions rhythm;
    rhythm.SetBradyThreshold(50);
    rhythm.LoadFromIniText("[BeatDetection]\nChnlMask=7\n");
    rhythm.LoadFromIniText("[RhythmAnalysis\nBradyThreshold=60");
    EXPECT_EQ(rhythm.GetBradyThreshold(), 50);
    rhythm.LoadFromIniFile("/nonexistent/ScanEngineOptions.ini");
    EXPECT_EQ(rhythm.GetBradyThreshold(), 50);
    EXPECT_THROW(rhythm.GetOption("NoSuchKey"), std::runtime_error);
}

TEST(AnalysisOptions, ConcatenatedTextsLoadBothClassesAndRoundTrip) {
    CVeltBeatDetectorOptions beat;
    CVELTRhythmAnalysisOptions rhythm;
    beat.SetMaxNumOfBeats(50);
    beat.SetCrossCorrDelay(12);
    rhythm.SetFindAfibs(0);
    rhythm.SetAFThreshold(-7);
    std::string beatText, rhythmText;
    BeatDetectorOptionsToIniText(beat, beatText);
    RhythmAnalysisOptionsToIniText(rhythm, rhythmText);

    const auto path = std::filesystem::temp_directory_path() / "velt-analysis-options-test.ini";
    {
        std::ofstream file(path);
        file << beatText << rhythmText;
    }
    CVeltBeatDetectorOptions beatBack;
    CVELTRhythmAnalysisOptions rhythmBack;
    beatBack.LoadFromIniFile(path.string());
    rhythmBack.LoadFromIniFile(path.string());
    EXPECT_EQ(beatBack.GetOptions(), beat.GetOptions());
    EXPECT_EQ(rhythmBack.GetOptions(), rhythm.GetOptions());

    // An independent INI reader sees the same values.
    if (std::system("python3 -c 'import configparser' > /dev/null 2>&1") != 0) {
        std::filesystem::remove(path);
        GTEST_SKIP() << "python3 with configparser is not available";
    }
    const auto out = std::filesystem::temp_directory_path() / "velt-analysis-options-test.out";
    const std::string command =
        "python3 -c 'import configparser,sys; c=configparser.ConfigParser(); c.optionxform=str; c.read(sys.argv[1]); "
        "print(c[\"BeatDetection\"][\"MaxNumOfBeats\"], c[\"BeatDetection\"][\"CrossCorrDelay\"], "
        "c[\"RhythmAnalysis\"][\"FindAfibs\"], c[\"RhythmAnalysis\"][\"AFThreshold\"], "
        "len(c[\"BeatDetection\"]), len(c[\"RhythmAnalysis\"]))' " +
        path.string() + " > " + out.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream result(out);
    std::string line;
    std::getline(result, line);
    EXPECT_EQ(line, "50 12 0 -7 9 15");
    std::filesystem::remove(path);
    std::filesystem::remove(out);
}

TEST(AnalysisOptions, ToTextListsChangesAndOptionallyTheAlwaysWrittenKeys) {
    CVELTRhythmAnalysisOptions options;
    std::string text = "old";
    options.ToText(text, CVELTRhythmAnalysisOptions(), true);
    EXPECT_EQ(text, "");
    options.SetAfibDuration(30);
    options.SetPauseThreshold(3000);
    options.ToText(text, CVELTRhythmAnalysisOptions(), true);
    EXPECT_EQ(text, "AfibDuration: 30\n");
    options.ToText(text, CVELTRhythmAnalysisOptions(), false);
    EXPECT_EQ(CountLines(text, ""), 0);
    EXPECT_NE(text.find("PauseThreshold: 3000\n"), std::string::npos);
    EXPECT_NE(text.find("AfibDuration: 30\n"), std::string::npos);
}

TEST(AnalysisOptions, NoiseDetectorSetUpCountsOnlyForCustomSensitivity) {
    CVeltBeatDetectorOptions options;
    options.SetNoiseDetectorMask(5);
    options.SetAdaptiveNoiseThresholds(false);
    options.SetDiff2Mode(1);
    const int expectedMask[] = {3, 51, 63, 5};
    for (int sensitivity = 0; sensitivity <= 3; ++sensitivity) {
        options.SetNoiseDetectorSensitivity(sensitivity);
        EXPECT_EQ(options.GetNoiseDetectorMask(), expectedMask[sensitivity]);
        EXPECT_EQ(options.GetAdaptiveNoiseThresholds(), sensitivity != 3);
        EXPECT_EQ(options.GetDiff2Mode(), sensitivity == 3 ? 1 : 2);
    }
    const CVeltBeatDetectorOptions copy(options);
    EXPECT_EQ(copy.GetNoiseDetectorMask(), 5);
    EXPECT_EQ(copy.GetOptions(), options.GetOptions());
}
