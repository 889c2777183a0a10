#pragma once
// Settings of the QT and ST measurement (INI section "QTAnalysisOptions") with up to three analysis periods, each in
// a section of its own ("Period1" to "Period3") holding its start and end time as text.

#include "analysis/CoreBaseOptions.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Velt {
class CHolterBase;
}

namespace Velt::Sordel {

// The text of an undefined period limit.
inline constexpr const char* kUndefinedPeriodTime = "UNDEFINED";
// The time bins a run of beat measures may use, in seconds.
inline constexpr int kShortestTimeBinSeconds = 30;
inline constexpr int kLongestTimeBinSeconds = 300;

// Reads a period time written "%Y-%m-%d %H.%M.%S"; "\" and "/" are taken for "-", ":" and "," for ".". Not a date
// time when the text does not read.
boost::posix_time::ptime ParsePeriodTime(const std::string& text);
// The period text of a time: "%Y-%m-%d %H.%M.%S".
std::string FormatPeriodTime(const boost::posix_time::ptime& time);

class CQTAnalysisPeriod : public Core::CBaseOptions {
public:
    explicit CQTAnalysisPeriod(const std::string& name);
    CQTAnalysisPeriod(const CQTAnalysisPeriod& other) = default;
    CQTAnalysisPeriod& operator=(const CQTAnalysisPeriod& other);
    ~CQTAnalysisPeriod() override = default;

    const std::string& GetName() const { return m_Name; }
    void SetStart(const std::string& start);
    void SetEnd(const std::string& end);
    std::string GetStart() const;
    std::string GetEnd() const;
    boost::posix_time::ptime GetStartTime() const { return ParsePeriodTime(GetStart()); }
    boost::posix_time::ptime GetEndTime() const { return ParsePeriodTime(GetEnd()); }
    void SetStartTime(const boost::posix_time::ptime& time) { SetStart(FormatPeriodTime(time)); }
    void SetEndTime(const boost::posix_time::ptime& time) { SetEnd(FormatPeriodTime(time)); }

    // Both limits defined and the start strictly before the end.
    bool IsValid() const;
    // The period's own INI section when it is valid, else "".
    void ToText(std::string& out) const;
    // Turns the sample limits of an older session ("PeriodEnabled", "PeriodStartSample", "PeriodEndSample") into
    // times of the recording and removes those keys; a valid period and one without them are left alone.
    void SetFromSamples(const CHolterBase& recording);

    void Validate() override {}
    void SetDefaults() override;

private:
    std::string m_Name;
};

class CQTAnalysisOptions : public Core::CBaseOptions {
public:
    CQTAnalysisOptions();
    CQTAnalysisOptions(const CQTAnalysisOptions& other) = default;
    CQTAnalysisOptions& operator=(const CQTAnalysisOptions& other);
    ~CQTAnalysisOptions() override = default;

#define VELT_QT_OPTION(Key)                                                                                            \
    void Set##Key(std::int32_t value) {                                                                                \
        SetProperty<std::int32_t>(#Key, value);                                                                        \
    }                                                                                                                  \
    std::int32_t Get##Key() const {                                                                                    \
        const std::int32_t* value = GetProperty<std::int32_t>(#Key);                                                   \
        return value ? *value : 0;                                                                                     \
    }
    VELT_QT_OPTION(ChnlMask)
    VELT_QT_OPTION(AnalyzeFamilies)
    VELT_QT_OPTION(TimeBinDimension)
    VELT_QT_OPTION(AnalyzeVM)
    VELT_QT_OPTION(AnalyzeST)
    VELT_QT_OPTION(StartSTEPWindow)
    VELT_QT_OPTION(NrOfElevationPoints)
    VELT_QT_OPTION(ElevationPointsInterval)
    VELT_QT_OPTION(STElevationThreshold)
#undef VELT_QT_OPTION

    // Period 0, 1 or 2 ("Period1" to "Period3"); std::out_of_range for any other index.
    CQTAnalysisPeriod& GetPeriod(int index);
    const CQTAnalysisPeriod& GetPeriod(int index) const;

    // Converts the periods of an older session, given in samples under "AnalyzeEntireRecording" 0, into times of
    // the recording, and removes "AnalyzeEntireRecording".
    void ConvertLegacyPeriod(const CHolterBase& recording);

    // The (label, unit) pairs of the ST measures these options ask for: none without "AnalyzeST"; otherwise one
    // "ST Elev. Qon+<ms>" per elevation point, then, with more than one point, "ST Min Elev.", "ST Max Elev.",
    // "ST Area" and "ST Slope".
    std::vector<std::pair<std::string, std::string>> GetSTMeasureLabels() const;
    // The (label, unit) pairs of the T-wave morphology measures; the same for any options.
    static const std::vector<std::pair<std::string, std::string>>& GetTWaveMeasureLabels();

    // Reads the options and the three periods from the file's whole text; a file that cannot be opened changes
    // nothing and gives false.
    bool LoadFromFile(const std::string& path);
    // Writes the options' INI text (QTAnalysisOptionsToText) over the file; false, and nothing written, when the file
    // cannot be opened for writing.
    bool SaveToFile(const std::string& path) const;

    void Validate() override {}
    void SetDefaults() override;

    CQTAnalysisPeriod Period1;
    CQTAnalysisPeriod Period2;
    CQTAnalysisPeriod Period3;
};

// The options' INI text against a default object, then, for each period, a line end and the period's text.
void QTAnalysisOptionsToText(std::string& out, const CQTAnalysisOptions& options);
// Loads the options and each period from the same text.
void QTAnalysisOptionsFromText(const std::string& text, CQTAnalysisOptions& options);

// The first rule of the beat measures the options break, as the text shown to the user; "" when they keep every rule:
// at least one of the first twelve channels, a time bin of 30 to 300 s and, when ST settings apply, an ST start
// below 300 ms and 1 to 20 elevation points 1 to 20 ms apart. Options read from a file are checked with it before a
// run uses them.
std::string CheckBeatMeasureOptions(const CQTAnalysisOptions& options, bool stSettings);

} // namespace Velt::Sordel
