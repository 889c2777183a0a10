/*
 * Holds the settings of a QT and ST measurement as properties and carries them between memory, INI
 * text and a file. The options object and its three periods are separate property sets that share
 * one text: writing strings the four parts together, and reading hands the whole text to each of
 * the four objects. Period limits are kept as text and parsed whenever they are compared, so a
 * setter accepts a malformed time and IsValid then refuses the period. Sessions with limits in
 * samples need ConvertLegacyPeriod, with their recording at hand, before those limits count.
 */
#include "analysis/QTAnalysisOptions.h"

#include "analysis/BaseOptions.h"

#include "model/HolterBase.h"

#include <boost/algorithm/string/replace.hpp>
#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Velt::Sordel {

namespace bpt = boost::posix_time;

namespace {

// The integer stored under the name; null when there is none (or it holds another type).
const std::int32_t* FindInteger(const Core::CPropertyMap& map, const char* name) {
    return map.HasProperty(name) ? map.GetProperty<std::int32_t>(name) : nullptr;
}

} // namespace

// Unifies the separators first so that one sscanf pattern fits the accepted spellings: "2024/3/5
// 7:05,09" becomes "2024-3-5 7.05.09", six numbers over 16 characters. "UNDEFINED" yields no
// number and so not_a_date_time.
boost::posix_time::ptime ParsePeriodTime(const std::string& text) {
    std::string normal = text;
    boost::algorithm::replace_all(normal, "\\", "-");
    boost::algorithm::replace_all(normal, "/", "-");
    boost::algorithm::replace_all(normal, ":", ".");
    boost::algorithm::replace_all(normal, ",", ".");
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, consumed = 0;
    // %n does not count towards the six fields; it gives the length read, which must be the whole
    // text, so trailing characters make the time unreadable.
    if (std::sscanf(normal.c_str(), "%4d-%2d-%2d %2d.%2d.%2d%n", &year, &month, &day, &hour, &minute, &second,
                    &consumed) != 6 ||
        std::size_t(consumed) != normal.size())
        return bpt::ptime(bpt::not_a_date_time);
    // Checked by hand because time_duration takes 25 hours as a plain length, and the ptime would
    // roll over into the next day.
    if (hour > 23 || minute > 59 || second > 59 || hour < 0 || minute < 0 || second < 0)
        return bpt::ptime(bpt::not_a_date_time);
    // The date constructor throws for a day that does not exist, such as February 30; that ends as
    // not_a_date_time like the other unreadable texts.
    try {
        return bpt::ptime(boost::gregorian::date(year, month, day), bpt::time_duration(hour, minute, second));
    } catch (const std::exception&) {
        return bpt::ptime(bpt::not_a_date_time);
    }
}

std::string FormatPeriodTime(const boost::posix_time::ptime& time) {
    if (time.is_special())
        return kUndefinedPeriodTime;
    const auto date = time.date();
    const auto clock = time.time_of_day();
    char text[64];
    // Fractions of a second are dropped; ParsePeriodTime reads this form back to the same whole
    // second.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d.%02d.%02d", int(date.year()), int(date.month()),
                  int(date.day()), int(clock.hours()), int(clock.minutes()), int(clock.seconds()));
    return text;
}

CQTAnalysisPeriod::CQTAnalysisPeriod(const std::string& name) : Core::CBaseOptions(name), m_Name(name) {
    AddAlwaysWrittenKey("Start");
    AddAlwaysWrittenKey("End");
    ResetDefaults();
}

// The name goes along with the values: after assigning a "Period2" object to a "Period1" one,
// GetName answers "Period2".
CQTAnalysisPeriod& CQTAnalysisPeriod::operator=(const CQTAnalysisPeriod& other) {
    if (this != &other) {
        Core::CBaseOptions::operator=(other);
        m_Name = other.m_Name;
    }
    return *this;
}

// Undefined limits make IsValid false, so ToText gives an empty text for a period in its default
// state.
void CQTAnalysisPeriod::SetDefaults() {
    SetProperty<std::string>("Start", kUndefinedPeriodTime);
    SetProperty<std::string>("End", kUndefinedPeriodTime);
}

void CQTAnalysisPeriod::SetStart(const std::string& start) {
    SetProperty<std::string>("Start", start);
}

void CQTAnalysisPeriod::SetEnd(const std::string& end) {
    SetProperty<std::string>("End", end);
}

std::string CQTAnalysisPeriod::GetStart() const {
    return GetPropertyText("Start");
}

std::string CQTAnalysisPeriod::GetEnd() const {
    return GetPropertyText("End");
}

// Limits are compared as times, not as text: "2024-3-5 7.00.00" and "2024/03/05 07:00:00" are the
// same moment, and a period between them is invalid.
bool CQTAnalysisPeriod::IsValid() const {
    const std::string start = GetStart(), end = GetEnd();
    if (start == kUndefinedPeriodTime || end == kUndefinedPeriodTime)
        return false;
    const bpt::ptime from = ParsePeriodTime(start), to = ParsePeriodTime(end);
    if (from.is_special() || to.is_special())
        return false;
    return from < to;
}

void CQTAnalysisPeriod::ToText(std::string& out) const {
    if (!IsValid()) {
        out.clear();
        return;
    }
    // A fresh period of the same name has both limits undefined and serves as the default to write
    // against.
    ToIniText(out, CQTAnalysisPeriod(m_Name));
}

// Acts when the period is enabled, both samples are stored, the sample rate is not zero and no
// valid limits exist yet; otherwise the three keys stay. At 200 samples per second, sample 90100
// lies at 450.5 s, floored to 450, so a recording started at 10.00.00 gives the limit 10.07.30.
void CQTAnalysisPeriod::SetFromSamples(const CHolterBase& recording) {
    const std::int32_t* enabled = FindInteger(*this, "PeriodEnabled");
    const std::int32_t* first = FindInteger(*this, "PeriodStartSample");
    const std::int32_t* last = FindInteger(*this, "PeriodEndSample");
    if (!enabled || *enabled != 1 || !first || !last || IsValid() || recording.GetSampleRate() == 0)
        return;
    const double rate = recording.GetSampleRate();
    const bpt::ptime origin = recording.GetStartTime();
    SetStartTime(origin + bpt::seconds(long(std::floor(*first / rate))));
    SetEndTime(origin + bpt::seconds(long(std::floor(*last / rate))));
    // Removed after the last read through the pointers, which refer to these stored values.
    RemoveProperty("PeriodEnabled");
    RemoveProperty("PeriodStartSample");
    RemoveProperty("PeriodEndSample");
}

CQTAnalysisOptions::CQTAnalysisOptions()
    : Core::CBaseOptions("QTAnalysisOptions"), Period1("Period1"), Period2("Period2"), Period3("Period3") {
    ResetDefaults();
    // AnalyzeVM has a default in SetDefaults but is not in this list.
    for (const char* key : {"ChnlMask", "AnalyzeFamilies", "TimeBinDimension", "AnalyzeST", "StartSTEPWindow",
                            "NrOfElevationPoints", "ElevationPointsInterval", "STElevationThreshold"})
        AddAlwaysWrittenKey(key);
}

// The base assignment covers the properties of this object; the periods are property sets of their
// own and are assigned one by one.
CQTAnalysisOptions& CQTAnalysisOptions::operator=(const CQTAnalysisOptions& other) {
    if (this != &other) {
        Core::CBaseOptions::operator=(other);
        Period1 = other.Period1;
        Period2 = other.Period2;
        Period3 = other.Period3;
    }
    return *this;
}

// ChnlMask 3 sets bits 0 and 1, the first two channels. These values pass CheckBeatMeasureOptions,
// and one point at 100 ms gives the single label "ST Elev. Qon+100".
void CQTAnalysisOptions::SetDefaults() {
    SetProperty<std::int32_t>("ChnlMask", 3);
    SetProperty<std::int32_t>("AnalyzeFamilies", 1);
    SetProperty<std::int32_t>("TimeBinDimension", 30);
    SetProperty<std::int32_t>("AnalyzeST", 1);
    SetProperty<std::int32_t>("AnalyzeVM", 0);
    SetProperty<std::int32_t>("StartSTEPWindow", 100);
    SetProperty<std::int32_t>("NrOfElevationPoints", 1);
    SetProperty<std::int32_t>("ElevationPointsInterval", 10);
    SetProperty<std::int32_t>("STElevationThreshold", 100);
    for (CQTAnalysisPeriod* period : {&Period1, &Period2, &Period3}) {
        // Periods reset with their update flag off, as their own construction does.
        period->ResetDefaults();
    }
}

CQTAnalysisPeriod& CQTAnalysisOptions::GetPeriod(int index) {
    switch (index) {
    case 0:
        return Period1;
    case 1:
        return Period2;
    case 2:
        return Period3;
    default:
        throw std::out_of_range("No such QT analysis period");
    }
}

const CQTAnalysisPeriod& CQTAnalysisOptions::GetPeriod(int index) const {
    // The cast picks the non-const overload, which changes nothing; without it this method would
    // call itself.
    return const_cast<CQTAnalysisOptions*>(this)->GetPeriod(index);
}

void CQTAnalysisOptions::ConvertLegacyPeriod(const CHolterBase& recording) {
    const std::int32_t* entire = FindInteger(*this, "AnalyzeEntireRecording");
    if (!entire)
        return;
    // A value other than 0 leaves the periods and their sample keys untouched. Once the key is
    // removed, a further call returns at once.
    if (*entire == 0)
        for (CQTAnalysisPeriod* period : {&Period1, &Period2, &Period3})
            period->SetFromSamples(recording);
    RemoveProperty("AnalyzeEntireRecording");
}

// With start 100, interval 10 and 3 points the labels run Qon+100, Qon+110, Qon+120, followed by
// the four summary measures. A point count of 0 or less gives an empty list.
std::vector<std::pair<std::string, std::string>> CQTAnalysisOptions::GetSTMeasureLabels() const {
    std::vector<std::pair<std::string, std::string>> labels;
    if (GetAnalyzeST() == 0)
        return labels;
    const int points = GetNrOfElevationPoints();
    for (int k = 0; k < points; ++k)
        labels.emplace_back("ST Elev. Qon+" + std::to_string(GetStartSTEPWindow() + k * GetElevationPointsInterval()),
                            "uV");
    if (points > 1) {
        labels.emplace_back("ST Min Elev.", "uV");
        labels.emplace_back("ST Max Elev.", "uV");
        labels.emplace_back("ST Area", "uV*ms");
        labels.emplace_back("ST Slope", "uV/ms");
    }
    return labels;
}

const std::vector<std::pair<std::string, std::string>>& CQTAnalysisOptions::GetTWaveMeasureLabels() {
    static const std::vector<std::pair<std::string, std::string>> labels{
        {"T Area", "uV*ms"}, {"T SymArea", "%"}, {"t25", "ms"},    {"t50", "ms"},    {"t75", "ms"},   {"t97", "ms"},
        {"t25_75", "ms"},    {"t20_80", "ms"},   {"t25_50", "ms"}, {"t50_75", "ms"}, {"t75_97", "ms"}};
    return labels;
}

bool CQTAnalysisOptions::LoadFromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream text;
    text << file.rdbuf();
    // True tells the caller that the file was opened; whether its text made sense is not reported.
    QTAnalysisOptionsFromText(text.str(), *this);
    return true;
}

bool CQTAnalysisOptions::SaveToFile(const std::string& path) const {
    std::string text;
    QTAnalysisOptionsToText(text, *this);
    // Put in the file's place whole: a write that fails half-way leaves the file as it was.
    return ReplaceSettingsFile(path, text);
}

// Rules are tested in a fixed order and the first broken one is answered. Bits above the twelfth
// do not count: a mask of 0x1000 is refused as no channel.
std::string CheckBeatMeasureOptions(const CQTAnalysisOptions& options, bool stSettings) {
    if ((options.GetChnlMask() & 0xFFF) == 0)
        return "No selected channels.\nPlease select at least one channel.";
    if (options.GetTimeBinDimension() < kShortestTimeBinSeconds ||
        options.GetTimeBinDimension() > kLongestTimeBinSeconds)
        return "Time bin dimension is not valid.\nPlease insert a value between 30 and 300";
    // Without ST settings the three ST values go unchecked, so they may be out of range after an
    // empty answer.
    if (!stSettings)
        return {};
    if (options.GetStartSTEPWindow() >= 300 || options.GetStartSTEPWindow() < 0)
        return "Invalid ST Window start!\nPlease insert a value lower than 300.";
    if (options.GetNrOfElevationPoints() < 1 || options.GetNrOfElevationPoints() > 20)
        return "Invalid # of elevations!\nPlease insert a value between 1 and 20.";
    if (options.GetElevationPointsInterval() < 1 || options.GetElevationPointsInterval() > 20)
        return "Invalid distancew between elevation points!\nPlease insert a value between 1 and 20.";
    return {};
}

void QTAnalysisOptionsToText(std::string& out, const CQTAnalysisOptions& options) {
    options.ToIniText(out, CQTAnalysisOptions());
    for (int i = 0; i < 3; ++i) {
        std::string period;
        options.GetPeriod(i).ToText(period);
        // A period that is not valid still adds its line end, so three undefined periods append
        // three line ends.
        out += "\n" + period;
    }
}

void QTAnalysisOptionsFromText(const std::string& text, CQTAnalysisOptions& options) {
    options.LoadFromIniText(text);
    // The periods live in the same text as the options, so each gets the whole of it.
    for (int i = 0; i < 3; ++i)
        options.GetPeriod(i).LoadFromIniText(text);
}

} // namespace Velt::Sordel
