/*
 * Turns the beats, rhythm episodes and family measures of a recording into a table with rows for
 * time bins, clock periods and the whole recording. RebuildData runs ReadBeats, BuildBinsAndDays
 * and BuildTable in that order, since the later ones use the vectors the earlier ones fill. Rhythm
 * counts and measure figures lie in maps keyed by a bin's start time or a negative number for a
 * period row. The cell queries lead from a shown cell back to its annotations or families, using
 * the last build's state. Free functions split the table into print pages, word the report title
 * and load the settings.
 */
#include "modules/reviewtable/TableData.h"

#include "analysis/QTAnalysisOptions.h"
#include "analysis/beattobeat/BeatFamilyAnalyzer.h"
#include "model/AnnotationTypes.h"
#include "model/BeatsFamily.h"
#include "model/FamiliesGroup.h"
#include "model/FamilyMeasuresManager.h"
#include "model/Holter.h"
#include "model/IniFile.h"
#include "model/Rounding.h"
#include "model/editing/RRAnnotations.h"
#include "modules/measuregrid/MeasuresTable.h"

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <set>

namespace Velt::ReviewTable {

using namespace Velt::AnnotationSpecification;
namespace pt = boost::posix_time;

namespace {

constexpr std::int64_t kDayMs = 86400000;
// Limit on the channels looked at for lead names. MeasureLeadNames and GetComboLead must apply the
// same one, or the position of a name would no longer lead to its lead.
constexpr int kMaxChannels = 12;

// The fixed columns in catalogue order.
const std::vector<std::string>& FixedColumns() {
    // RowValues pushes its values by position in this order and BuildColumnCatalogue picks colours
    // by index, so an inserted or moved name needs the same change there. Positions 0 to 7 are RR
    // and heart rate, 8 to 31 rhythms, 32 to 40 beat counts; measure columns follow from 41.
    static const std::vector<std::string> names{"RR Min",
                                                "RR Max",
                                                "RR Average",
                                                "RR StDev",
                                                "HR Min",
                                                "HR Max",
                                                "HR Average",
                                                "HR StDev",
                                                "Brady",
                                                "Pauses",
                                                "Prolonged RR Intervals",
                                                "SVPB Isolated",
                                                "SV Couplet",
                                                "SV Run",
                                                "SV Bg",
                                                "SV Tg",
                                                "SV Tachy",
                                                "ATachy",
                                                "AFib",
                                                "AFlutter",
                                                "V Isolated",
                                                "V Couplet",
                                                "V Run",
                                                "V Bg",
                                                "V Tg",
                                                "V Tachy",
                                                "VFib",
                                                "VFlutter",
                                                "Torsade de Pointes",
                                                "AVB",
                                                "ST Depr",
                                                "ST Elev",
                                                "N Beats",
                                                "V Beats",
                                                "S Beats",
                                                "P Beats",
                                                "C Beats",
                                                "B Beats",
                                                "F Beats",
                                                "U Beats",
                                                "E Beats"};
    return names;
}

// The rhythm type of each rhythm column; AVB stands for the four block types.
const std::map<std::string, unsigned>& RhythmColumnTypes() {
    // The keys must match the names at positions 8 to 31 of FixedColumns: RowValues looks them up
    // with at(), which throws for a name that is missing. The same map decides whether a cell
    // leads to episodes or to beats.
    static const std::map<std::string, unsigned> types{{"Brady", AT_BRADY},
                                                       {"Pauses", AT_PAUSE},
                                                       {"Prolonged RR Intervals", AT_PROLONGED_RR_INT},
                                                       {"SV Tachy", AT_SPRVNT_TACHY},
                                                       {"SVPB Isolated", AT_SINGLE_SVPB},
                                                       {"SV Couplet", AT_SV_COUPLED},
                                                       {"SV Run", AT_SV_RUN},
                                                       {"SV Bg", AT_SV_BIGEMINY},
                                                       {"SV Tg", AT_SV_TRIGEMINY},
                                                       {"AFib", AT_AFIB},
                                                       {"AFlutter", AT_ATRIAL_FLUTTER},
                                                       {"ATachy", AT_ATRIAL_TACHYCARDIA},
                                                       {"V Tachy", AT_VENT_TACHY},
                                                       {"V Isolated", AT_SINGLE_V},
                                                       {"V Couplet", AT_V_COUPLED},
                                                       {"V Run", AT_V_RUN},
                                                       {"V Bg", AT_V_BIGEMINY},
                                                       {"V Tg", AT_V_TRIGEMINY},
                                                       {"ST Depr", AT_ST_DEPRESSION},
                                                       {"ST Elev", AT_ST_ELEVATION},
                                                       {"AVB", AT_AVB_1},
                                                       {"VFib", AT_VENTRICULAR_FIBRILLATION},
                                                       {"VFlutter", AT_VENTRICULAR_FLUTTER},
                                                       {"Torsade de Pointes", AT_TORSADE_DE_POINTES}};
    return types;
}

// The beat type of each beat-count column, in catalogue order.
const std::vector<std::pair<std::string, unsigned>>& BeatColumns() {
    // RowValues appends the counters in this order without looking at the names, so it has to stay
    // equal to positions 32 to 40 of FixedColumns.
    static const std::vector<std::pair<std::string, unsigned>> columns{
        {"N Beats", AT_BEAT_NORMAL}, {"V Beats", AT_BEAT_PVC},     {"S Beats", AT_BEAT_SPRVNT},
        {"P Beats", AT_BEAT_PACE},   {"C Beats", AT_BEAT_CALIB},   {"B Beats", AT_BEAT_BBB},
        {"F Beats", AT_BEAT_FUSION}, {"U Beats", AT_BEAT_UNKNOWN}, {"E Beats", AT_BEAT_VESC}};
    return columns;
}

// Folds the types from AT_AVB2_TYPE1 to AT_AVB_3 into AT_AVB_1, so that one slot serves the AVB
// column. The range test relies on no unrelated type lying between these values.
// RhythmAnnotationsOfColumn undoes the folding when it collects the episodes.
unsigned CountedType(unsigned type) {
    return type >= AT_AVB2_TYPE1 && type <= AT_AVB_3 ? unsigned(AT_AVB_1) : type;
}

// The types that have a slot in the count arrays, at index type - AT_AFIB. RhythmCount and
// CountRhythmEvent test this before they subtract, as a smaller unsigned type would wrap round to
// a huge index.
bool IsCountedRhythm(unsigned type) {
    return type >= AT_AFIB && type <= AT_TORSADE_DE_POINTES;
}

// Pair classes: NN 0, VV 1, SS 2, NS 3, SN 4, NV 5, VN 6, with an artefact 7, others -1.
int PairClass(unsigned previous, unsigned current) {
    // Tested first, so a pair with an artefact on either side gets 7 whatever the other beat is.
    if (previous == AT_BEAT_ARTEFACT || current == AT_BEAT_ARTEFACT)
        return 7;
    const auto is = [&](unsigned a, unsigned b) { return previous == a && current == b; };
    if (is(AT_BEAT_NORMAL, AT_BEAT_NORMAL))
        return 0;
    if (is(AT_BEAT_PVC, AT_BEAT_PVC))
        return 1;
    if (is(AT_BEAT_SPRVNT, AT_BEAT_SPRVNT))
        return 2;
    if (is(AT_BEAT_NORMAL, AT_BEAT_SPRVNT))
        return 3;
    if (is(AT_BEAT_SPRVNT, AT_BEAT_NORMAL))
        return 4;
    if (is(AT_BEAT_NORMAL, AT_BEAT_PVC))
        return 5;
    if (is(AT_BEAT_PVC, AT_BEAT_NORMAL))
        return 6;
    return -1;
}

// Marks a beat without a pair: the first one read, or one that lacks an RR value. It differs from
// -1, which stands for a real pair of types without a class of its own.
constexpr int kNoPair = -999;

int ValueOrUnset(double value) {
    // Converting a NaN or an out-of-range double to int is undefined in C++, so such values become
    // the marker first. What remains is cut toward zero: 812.9 gives 812.
    if (!std::isfinite(value) || value < -2147483648.0 || value > 2147483647.0)
        return int(kUnsetValue);
    return int(value);
}

// All ST elevation measures share the columns of "ST Ele".
std::string MeasureColumnName(const std::string& label) {
    // Labels have to pass through here both when the columns are named and when the values are
    // gathered; otherwise values would collect under a name that has no column.
    if (label.find("ST Ele") != std::string::npos || label == "ST Max Elev." || label == "ST Min Elev.")
        return "ST Ele";
    return label;
}

std::string DurationText(const pt::time_duration& duration) {
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(duration.hours()), int(duration.minutes()),
                  int(duration.seconds()));
    std::string result = text;
    // A time with a fraction shows it as six digits, microseconds in Boost's default resolution:
    // half a second after ten is 10:00:00.500000. Whole seconds stay short.
    if (duration.fractional_seconds() != 0) {
        std::snprintf(text, sizeof text, ".%06lld", static_cast<long long>(duration.fractional_seconds()));
        result += text;
    }
    return result;
}

std::string FormatNumber(double value) {
    char text[64];
    // Whole values are written without decimals, others with two: 72.456 becomes 72.46.
    if (value != std::floor(value))
        std::snprintf(text, sizeof text, "%.2f", value);
    else
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return text;
}

// A count of zero and the unset marker both show as a dash in AddCells. MeasureValue makes use of
// this by returning 0 where there is no data.
bool IsEmptyValue(double value) {
    return value == 0 || value == double(kUnsetValue);
}

// A clock time of three numbers "h:m:s" (hours to 23, minutes and seconds to 59).
bool ParseClockTime(const std::string& text, pt::time_duration& out) {
    int parts[3] = {};
    std::size_t begin = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t colon = text.find(':', begin);
        // The first two parts must be followed by a colon and the third must not, so "10:30" fails
        // at the second part and "10:30:00:5" at the third.
        if ((i < 2) != (colon != std::string::npos))
            return false;
        const std::string part = text.substr(begin, i < 2 ? colon - begin : std::string::npos);
        // One or two digits are taken, so 7:5:0 is valid. The digit test keeps signs and blanks
        // out, so std::stoi below has nothing to throw on.
        if (part.empty() || part.size() > 2 || part.find_first_not_of("0123456789") != std::string::npos)
            return false;
        parts[i] = std::stoi(part);
        begin = colon + 1;
    }
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        return false;
    out = pt::time_duration(parts[0], parts[1], parts[2]);
    return true;
}

bool ParseWholeNumber(const std::string& text, int maximum, int& out) {
    // Nine digits at most keep the value below 2147483647, so std::stoi cannot overflow, and a
    // minus sign fails the digit test. out is written even when the number is above the maximum,
    // so it counts only after a true result.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stoi(text);
    return out <= maximum;
}

} // namespace

// Stores the pointer and the reading mode without reading anything; the table keeps its content
// until RebuildData runs. The recording is held as a plain pointer and has to live as long as this
// object uses it.
void CTableData::SetRecording(CHolter* recording, bool multiday) {
    m_pRecording = recording;
    m_bMultiday = multiday;
}

// Both are plain pointers that later calls read again, so the objects must stay alive. The
// measures are matched to the recording's family groups by position, and within a group to its
// families in iteration order.
void CTableData::SetMeasures(std::vector<CFamilyMeasuresManager>* measures,
                             const Sordel::CQTAnalysisOptions* qtOptions) {
    m_pMeasures = measures;
    m_pQTOptions = qtOptions;
}

// Converts a sample position to whole milliseconds from the start, cut toward zero: at 300 Hz,
// sample 1 is 3 ms. It needs a recording with a rate above 0; ReadBeats leaves no beats otherwise,
// which stops the later steps.
std::int64_t CTableData::ToMs(double samples) const {
    return static_cast<std::int64_t>(samples / double(m_pRecording->GetSampleRate()) * 1000.0);
}

// Clock time of an offset, in milliseconds since midnight. For a start at 22:00 (79200000) and an
// offset of three hours (10800000) the sum is 90000000 and the remainder 3600000, which is 01:00.
std::int64_t CTableData::TimeOfDay(std::int64_t time) const {
    const std::int64_t t = (m_StartTimeOfDay + time) % kDayMs;
    // The C++ remainder keeps the sign of the dividend, so a time far enough before the start
    // needs a day added to fall into 0 to 86399999.
    return t < 0 ? t + kDayMs : t;
}

// Fills the beat vectors in step, so that one index means the same beat in each of them. They are
// cleared before the first check, so a missing recording or a rate of 0 leaves an empty reading
// rather than the last one. m_BeatAnnotations is filled by the beat-by-beat branch alone, and
// m_bBeatAnnotations tells later code whether it may be used.
void CTableData::ReadBeats() {
    m_BeatTimes.clear();
    m_BeatRR.clear();
    m_BeatHR.clear();
    m_BeatPairClass.clear();
    m_BeatAnnotations.clear();
    m_Afib.clear();
    m_Pauses.clear();
    m_bBeatAnnotations = false;
    if (!m_pRecording || m_pRecording->GetSampleRate() == 0)
        return;
    try {
        m_Start = m_pRecording->GetStartTime();
        // Bins and clock periods need a time of day even without a proper start, so midnight of a
        // fixed date is used; offsets then equal clock times on the first day.
        if (m_Start.is_special())
            m_Start = pt::ptime(boost::gregorian::date(1970, 1, 1));
        m_StartTimeOfDay = m_Start.time_of_day().total_milliseconds();
        // The table covers the recording's samples: dates that give a longer period (a start moved far back) would
        // make rows, and memory, for time the recording does not have. (A recording of beats alone, without
        // samples, is as long as its period.)
        const pt::time_duration period = m_pRecording->GetPeriod().length();
        m_Duration = period.total_milliseconds();
        if (m_pRecording->GetSamplesPerLead() > 0) {
            const auto own =
                std::int64_t(double(m_pRecording->GetSamplesPerLead()) * 1000.0 / m_pRecording->GetSampleRate());
            // For instance, 900000 samples at 250 Hz are 3600000 ms, so a period of two hours is
            // cut to one. A special or negative period has no usable length, and the sample count
            // decides alone.
            m_Duration = period.is_special() || period.is_negative() ? own : std::min(m_Duration, own);
        }
        CECGAnnotationSet& set = m_pRecording->GetAnnotationSet();
        if (m_bMultiday) {
            // The day-by-day analysis keeps RR values only; heart rates are averaged from them below. Those it keeps
            // packed (a week holds about a million) are read where they lie, in the order unpacking would give
            // them; a selected cell finds its annotations again by their times (BeatAnnotations).
            bool past = false;
            // Shared by both visitors, so packed and unpacked values follow the same rules. Once a
            // value lies past the end, past stays set and the rest are skipped, since the
            // callbacks return nothing that could end the visit.
            const auto add = [&](double start, double value) {
                if (past || std::isnan(start))
                    return;
                const std::int64_t time = ToMs(start);
                if ((past = time > m_Duration))
                    return;
                m_BeatTimes.push_back(time);
                m_BeatRR.push_back(ValueOrUnset(float(value)));
            };
            set.VisitAsUnpacked(
                [&](const CECGAnnotation& a) {
                    if (a.GetType() != AT_RR_VALUE)
                        return;
                    // An annotation without a number becomes NaN, which ValueOrUnset turns into
                    // the marker: the beat keeps its time but has no RR.
                    add(a.GetStart(), a.GetValue().FindNumber().value_or(std::numeric_limits<double>::quiet_NaN()));
                },
                [&](const SPackedRRValue& value) { add(value.start, double(value.milliseconds)); });
        } else {
            m_bBeatAnnotations = true;
            // The beats' values are read where they are packed.
            const CECGAnnotationSet::CPackedBeatValuesReader packed(set);
            // The count and the loop below use the same test, so the reserved room is enough for
            // what is pushed. Artefacts are passed over, so a pair formed across one joins the
            // beats on either side of it.
            const auto taken = [](const CECGAnnotation& a) {
                return a.GetMode() == AM_BEAT && a.GetType() != AT_BEAT_ARTEFACT && !std::isnan(a.GetStart());
            };
            // Counted first: five vectors grown by doubling would hold up to twice the room of a long recording's
            // beats.
            const auto count = std::size_t(
                std::count_if(set.BeginTop(), set.EndTop(), [&](const CECGAnnotationPtr& a) { return taken(*a); }));
            m_BeatTimes.reserve(count);
            m_BeatRR.reserve(count);
            m_BeatHR.reserve(count);
            m_BeatPairClass.reserve(count);
            m_BeatAnnotations.reserve(count);
            unsigned previous = 0;
            for (auto it = set.BeginTop(); it != set.EndTop(); ++it) {
                const CECGAnnotation& a = **it;
                if (!taken(a))
                    continue;
                const std::int64_t time = ToMs(a.GetStart());
                // This relies on the top level being in time order: the first beat past the end
                // finishes the reading.
                if (time > m_Duration)
                    break;
                int rr = int(kUnsetValue), hr = int(kUnsetValue);
                // Goes through the values attached to the beat: an RR value goes to rr, what is
                // not one goes to hr. A value without a number sets its variable back to the
                // marker.
                Editing::ForEachBeatValue(it.node, Editing::EBeatValues::Children, [&](const Editing::SBeatValue& v) {
                    (v.type == AT_RR_VALUE ? rr : hr) = v.number ? ValueOrUnset(*v.number) : int(kUnsetValue);
                });
                const bool first = m_BeatTimes.empty();
                m_BeatTimes.push_back(time);
                m_BeatRR.push_back(rr);
                m_BeatHR.push_back(hr);
                // The class describes the interval that ends on this beat, so it needs both a beat
                // before and an RR value. previous moves on even for a beat without RR, so the
                // next pair is formed with the true neighbour.
                m_BeatPairClass.push_back(first || rr == int(kUnsetValue) ? kNoPair : PairClass(previous, a.GetType()));
                m_BeatAnnotations.push_back(*it);
                previous = a.GetType();
            }
            // One beat alone has no interval. With the vectors empty, BuildBinsAndDays makes no
            // bins and BuildTable stops after the header.
            if (m_BeatTimes.size() < 2) {
                m_BeatTimes.clear();
                m_BeatRR.clear();
                m_BeatHR.clear();
                m_BeatPairClass.clear();
                m_BeatAnnotations.clear();
            }
        }
        // Kept for AfibBurdenPercent and GetLongestPause, which AddCells calls while the rows are
        // being made, so they must be in place before BuildTable.
        m_Afib = set.GetAnnotationsOfType(AT_AFIB);
        m_Pauses = set.GetAnnotationsOfType(AT_PAUSE);
        // True for the day-by-day reading. The other branch pushes a heart rate or the marker for
        // each beat it takes, so its values stay as they were read.
        if (m_BeatHR.empty() && !m_BeatRR.empty())
            m_BeatHR = ComputeAveragedHeartRate(m_BeatTimes, m_BeatRR, m_pOptions->HRAvrWindow);
    } catch (const std::exception&) {
        // What was read stays; the table shows what it can.
    }
    // Every beat has its four values, whatever ended the reading.
    m_BeatRR.resize(m_BeatTimes.size(), int(kUnsetValue));
    m_BeatHR.resize(m_BeatTimes.size(), int(kUnsetValue));
    m_BeatPairClass.resize(m_BeatTimes.size(), kNoPair);
}

// The order matters: bins need the beats and m_Duration, and the table needs the bins, the days
// and the measures flag, which decides whether measure columns exist. It has to be called again
// after a change of recording or measures, as the setters only store pointers.
void CTableData::RebuildData() {
    ReadBeats();
    m_bMeasuresAvailable = m_pMeasures && !m_pMeasures->empty();
    if (!m_pRecording)
        return;
    BuildBinsAndDays();
    BuildTable();
}

// A beat without RR holds the negative marker, so the test for above 0 leaves it out together with
// zero intervals.
bool CTableData::HasRRIntervals() const {
    return std::any_of(m_BeatRR.begin(), m_BeatRR.end(), [](int rr) { return rr > 0; });
}

// Names of the leads chosen by the channel mask, in channel order. GetComboLead turns a position
// in this list back into a lead and walks the channels with the same flags and limits, so a change
// to one must be made to the other.
std::vector<std::string> CTableData::MeasureLeadNames() const {
    std::vector<std::string> names;
    if (!m_pRecording || m_pRecording->GetFamiliesGroups().empty())
        return names;
    const std::int32_t mask = m_pQTOptions ? m_pQTOptions->GetChnlMask() : 0;
    const std::vector<int> flags = BeatToBeat::LeadFlagsFromMask(mask);
    // The short excerpt serves for its channel count and lead identifiers; its samples are not
    // used.
    const CHolterECGPtr excerpt = m_pRecording->GetECG(0u, 10u, false);
    const std::size_t channels = excerpt ? excerpt->size() : 0;
    for (std::size_t i = 0; i < channels && i < std::size_t(kMaxChannels) && i < flags.size(); ++i)
        if (flags[i])
            names.push_back((*excerpt)[i]->GetLeadID().GetLabel());
    const int vm = m_pQTOptions ? m_pQTOptions->GetAnalyzeVM() : 0;
    // The VM entry comes after the leads. It needs two channels unless the setting is 2, which
    // adds it whatever the channel count. GetComboLead finds no channel at that position and
    // returns a default CLeadID.
    if ((vm && channels >= 2) || vm == 2)
        names.push_back("VM");
    return names;
}

CLeadID CTableData::GetComboLead(int index) const {
    if (!m_pRecording || index < 0)
        return CLeadID();
    const std::vector<int> flags = BeatToBeat::LeadFlagsFromMask(m_pQTOptions ? m_pQTOptions->GetChnlMask() : 0);
    const CHolterECGPtr excerpt = m_pRecording->GetECG(0u, 10u, false);
    const std::size_t channels = excerpt ? excerpt->size() : 0;
    int seen = 0;
    // seen rises for flagged channels alone and is compared before it rises. With flags 1, 0, 1
    // and index 1, channel 0 raises it to 1, channel 1 is skipped and channel 2 is returned.
    for (std::size_t i = 0; i < channels && i < std::size_t(kMaxChannels) && i < flags.size(); ++i)
        if (flags[i] && seen++ == index)
            return (*excerpt)[i]->GetLeadID();
    return CLeadID();
}

// Builds the measure column names in column order: three per interval measure, three per ST
// measure and the area last. With regardless set, the labels come even when no measures are
// loaded.
std::vector<std::string> CTableData::GetMeasureColumnLabels(bool regardless) const {
    std::vector<std::string> labels;
    if (!m_bMeasuresAvailable && !regardless)
        return labels;
    // MeasureValue splits this suffix off again at the last blank and takes what is neither min
    // nor max as the average.
    const auto addThree = [&labels](const std::string& name) {
        for (const char* suffix : {"max", "min", "Average"})
            labels.push_back(name + " " + suffix);
    };
    for (ANNOTATION_TYPE type : BeatToBeat::GetIntervalMeasureTypes())
        addThree(GetAnnotationTypeLabel(type));
    if (m_pQTOptions)
        for (const auto& [label, unit] : m_pQTOptions->GetSTMeasureLabels()) {
            const std::string name = MeasureColumnName(label);
            // Several ST labels can share one name after the folding, so a name is added the first
            // time it turns up. Looking for its max label is enough, as the three labels are added
            // together.
            if (std::find(labels.begin(), labels.end(), name + " max") == labels.end())
                addThree(name);
        }
    addThree("T Area");
    return labels;
}

// Lays out the rows. Bins cover 0 to m_Duration without gaps, one ending 1 ms before the next
// begins, so a time in whole milliseconds falls into at most one bin. Numbered days are made for
// recordings of more than 24 hours; otherwise the period lists have a single entry, for the whole
// recording.
void CTableData::BuildBinsAndDays() {
    m_Bins.clear();
    m_Days.clear();
    m_DayRows.clear();
    m_NightRows.clear();
    m_T3Rows.clear();
    if (m_BeatTimes.empty() || !m_pOptions)
        return;
    const CTableViewOptions& options = *m_pOptions;
    const std::int64_t step = std::int64_t(IsValidTimeBin(options.timeBin) ? options.timeBin : 60) * 60000;
    // The bin grid starts in the clock hour of the recording start, at the chosen minute and
    // second, so that rows begin at even clock times and not at multiples of the bin length from
    // the start.
    const pt::ptime hour(m_Start.date(), pt::hours(m_Start.time_of_day().hours()) +
                                             pt::minutes(std::clamp(options.binInitialMinutes, 0, 59)) +
                                             pt::seconds(std::clamp(options.binInitialSeconds, 0, 59)));
    // The first boundary after the recording start; a boundary on the start makes no empty bin.
    std::int64_t boundary = (hour - m_Start).total_milliseconds();
    // With 60-minute bins and a start at 10:20, the hour lies at -20 min, 20 / 60 is 0, and one
    // step moves the boundary to +40 min: the first bin runs from 10:20 to just before 11:00.
    if (boundary <= 0)
        boundary += ((-boundary) / step + 1) * step;
    if (m_Duration <= boundary) {
        m_Bins.emplace_back(0, m_Duration);
    } else {
        m_Bins.emplace_back(0, boundary - 1);
        // Full bins are made while more of the recording follows. The last bin ends at m_Duration
        // itself, so it may be shorter and takes in the final millisecond.
        while (boundary + step < m_Duration) {
            m_Bins.emplace_back(boundary, boundary + step - 1);
            boundary += step;
        }
        m_Bins.emplace_back(boundary, m_Duration);
    }
    if (m_Duration > kDayMs) {
        std::int64_t next = 0;
        if (options.useCustomDayChangeTime) {
            const std::int64_t t = m_StartTimeOfDay;
            const std::int64_t change = options.CustomDayChangeTime.total_milliseconds();
            // End of the first day as an offset. With a start at 10:00, a change at 08:00 gives 8
            // + 24 - 10 = 22 hours less 1 ms, and a change at 12:00 gives 2 hours less 1 ms. Later
            // days count 24 hours from there; without a change time they count from the recording
            // start.
            const std::int64_t end = t < change ? change - t - 1 : change + kDayMs - 1 - t;
            m_Days.emplace_back(0, std::min(end, m_Duration));
            next = end + 1;
        }
        while (next < m_Duration) {
            const std::int64_t end = next + kDayMs - 1;
            // A remainder of at most 1 ms is joined to this day instead of making a day of its
            // own.
            if (end >= m_Duration - 1) {
                m_Days.emplace_back(next, m_Duration);
                break;
            }
            m_Days.emplace_back(next, end);
            next += kDayMs;
        }
        // Bins of the greatest length take over the days, so that bin rows and numbered days have
        // the same limits. A recording without numbered days keeps its grid bins.
        if (options.timeBin == kMaxTimeBin)
            m_Bins = m_Days;
    }
    const int bins = int(m_Bins.size()), days = int(m_Days.size());
    // Row numbers run through bins, day, night and T3 rows, with the all-days row last in each
    // list. 24 bins and 2 days give day rows 24 to 26, night rows 27 to 29 and T3 rows 30 to 32.
    // BuildTable appends rows in this order, so a row's number is also its index in m_Rows.
    for (int i = 0; i <= days; ++i) {
        m_DayRows.push_back(bins + i);
        m_NightRows.push_back(bins + days + 1 + i);
        m_T3Rows.push_back(options.enableCustomPeriod ? bins + 2 * days + 2 + i : kNoRow);
    }
}

// The spans of the recording a row stands for, in time order: one for a bin, possibly several for
// a clock period, and the whole for other numbers, such as the closing row. Without bins there are
// none.
std::vector<Interval> CTableData::GetRowIntervals(int row) const {
    std::vector<Interval> intervals;
    if (m_Bins.empty())
        return intervals;
    if (IsBinRow(row)) {
        intervals.push_back(m_Bins[std::size_t(row)]);
        return intervals;
    }
    const Interval whole(m_Bins.front().first, m_Bins.back().second);
    const auto kind = [row](const std::vector<int>& rows) {
        const auto found = std::find(rows.begin(), rows.end(), row);
        // kNoRow is tested apart because the T3 list is filled with it when the custom period is
        // off.
        return found == rows.end() || row == kNoRow ? -1 : int(found - rows.begin());
    };
    int index = kind(m_DayRows);
    pt::time_duration start, end;
    if (index >= 0) {
        start = m_pOptions->DayTimeStart;
        end = m_pOptions->DayTimeEnd;
    } else if ((index = kind(m_NightRows)) >= 0) {
        start = m_pOptions->NightTimeStart;
        end = m_pOptions->NightTimeEnd;
    } else if (m_pOptions->enableCustomPeriod && (index = kind(m_T3Rows)) >= 0) {
        start = m_pOptions->CustomTimeStart;
        end = m_pOptions->CustomTimeEnd;
    } else {
        intervals.push_back(whole);
        return intervals;
    }
    // The last entry of a list is its all-days row, coded as 0; the others count days from 1. The
    // three lists have the same length, so the size of m_DayRows serves for each kind.
    const int dayNumber = index == int(m_DayRows.size()) - 1 ? 0 : index + 1;
    // The period's occurrence on the recording's first date, as offsets from the start; it ends on the next day
    // when its end clock time is not after its start, and an equal start and end cover the whole day, as the
    // period test counts them.
    const std::int64_t startMs = start.total_milliseconds(), endMs = end.total_milliseconds();
    const std::int64_t first = startMs - m_StartTimeOfDay;
    const std::int64_t length = endMs > startMs ? endMs - startMs : endMs - startMs + kDayMs;
    std::vector<Interval> days = m_Days.empty() ? std::vector<Interval>{whole} : m_Days;
    for (std::size_t d = 0; d < days.size(); ++d) {
        if (dayNumber != 0 && d + 1 != std::size_t(dayNumber))
            continue;
        const auto [dayStart, dayEnd] = days[d];
        // Starts early enough for an occurrence that reaches into the day from before it; those
        // that end too soon give a >= b and are dropped. For a recording from 10:00 and a night of
        // 22:00 to 06:00, first is 12 h and length 8 h: k = -1 gives -12 h to -4 h, which is
        // dropped, and k = 0 gives 12 h to 20 h.
        std::int64_t k = (dayStart - first - length) / kDayMs - 1;
        for (;; ++k) {
            const std::int64_t s = first + k * kDayMs, e = s + length;
            if (s > dayEnd)
                break;
            // Clipped to the day, so an occurrence across a day change is divided between the rows
            // of both days.
            const std::int64_t a = std::max(s, dayStart), b = std::min(e, dayEnd);
            if (a < b)
                intervals.emplace_back(a, b);
        }
    }
    return intervals;
}

// Bisection for the first day that ends at or after the time, which works because m_Days is
// ascending without overlaps. The result counts from 0, while labels and dayNumber count from 1;
// -1 means that no numbered day holds the time.
int CTableData::DayIndexOf(std::int64_t time) const {
    const auto found = std::lower_bound(m_Days.begin(), m_Days.end(), time,
                                        [](const Interval& day, std::int64_t t) { return day.second < t; });
    if (found == m_Days.end() || time < found->first)
        return -1;
    return int(found - m_Days.begin());
}

// Tests a time against a clock period and, for a dayNumber of 1 or more, against the limits of
// that day. 0 sets no day limit, and a number beyond the list fails.
bool CTableData::IsInDayPeriod(const pt::time_duration& start, const pt::time_duration& end, std::int64_t time,
                               int dayNumber) const {
    if (dayNumber >= 1) {
        if (std::size_t(dayNumber) > m_Days.size())
            return false;
        const Interval& day = m_Days[std::size_t(dayNumber - 1)];
        if (time < day.first || time > day.second)
            return false;
    }
    const std::int64_t t = TimeOfDay(time);
    const std::int64_t s = start.total_milliseconds(), e = end.total_milliseconds();
    // With the start before the end, both ends count. Otherwise the period runs over midnight:
    // 22:00 to 06:00 takes 23:00 through t >= s and 05:00 through t <= e. With equal times one of
    // the two tests holds for any t, hence the whole day.
    if (s < e)
        return s <= t && t <= e;
    return t >= s || t <= e;
}

std::string CTableData::GetRowLabel(int row) const {
    const auto periodLabel = [&](const std::vector<int>& rows, const char* name, bool plural,
                                 const pt::time_duration& start, const pt::time_duration& end) -> std::string {
        const auto found = std::find(rows.begin(), rows.end(), row);
        if (found == rows.end())
            return {};
        const bool all = found + 1 == rows.end();
        // The second entry of the night rows reads "D2 Night: 22:00:00 - 06:00:00", the last one
        // "All Nights: " with the same times.
        const std::string prefix = all ? "All " : "D" + std::to_string(found - rows.begin() + 1) + " ";
        return prefix + name + (all && plural ? "s" : "") + ": " + DurationText(start) + " - " + DurationText(end);
    };
    if (IsBinRow(row)) {
        const auto clock = [&](std::int64_t time) {
            // Fractions of a second are dropped, so a bin that ends 1 ms before 11:00 shows
            // 10:59:59.
            const pt::ptime whole = pt::ptime(m_Start.date(), pt::seconds(m_Start.time_of_day().total_seconds())) +
                                    pt::seconds(time / 1000);
            const pt::time_duration t = whole.time_of_day();
            char text[36]; // room for any three ints
            std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(t.hours()), int(t.minutes()), int(t.seconds()));
            return std::string(text);
        };
        const auto mark = [&](std::int64_t time) {
            const int day = DayIndexOf(time);
            return day < 0 ? std::string() : "D" + std::to_string(day + 1) + " ";
        };
        const auto [start, end] = m_Bins[std::size_t(row)];
        const std::string startMark = mark(start), endMark = mark(end);
        // The mark of the end is left out when it equals that of the start. A bin across a day
        // change at midnight reads "D1 23:30:00 - D2 00:29:59".
        return startMark + clock(start) + " - " + (endMark == startMark ? "" : endMark) + clock(end);
    }
    if (!m_pOptions)
        return {};
    std::string label = periodLabel(m_DayRows, "Day", true, m_pOptions->DayTimeStart, m_pOptions->DayTimeEnd);
    if (label.empty())
        label = periodLabel(m_NightRows, "Night", true, m_pOptions->NightTimeStart, m_pOptions->NightTimeEnd);
    if (label.empty() && m_pOptions->enableCustomPeriod)
        label = periodLabel(m_T3Rows, "T3", false, m_pOptions->CustomTimeStart, m_pOptions->CustomTimeEnd);
    if (label.empty() && IsEntireRecordingRow(row))
        label = "Entire Recording";
    return label;
}

// True for a row past the bins that is in no period list in use. Comparing with m_iFinalRow would
// not do: it is still kNoRow while BuildTable adds the bin and period rows, whose cells ask here
// through AfibBurdenPercent and GetLongestPause.
bool CTableData::IsEntireRecordingRow(int row) const {
    if (row < int(m_Bins.size()))
        return false;
    const auto in = [row](const std::vector<int>& rows) {
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    };
    return !in(m_DayRows) && !in(m_NightRows) && !(m_pOptions && m_pOptions->enableCustomPeriod && in(m_T3Rows));
}

// Percentage of the row's samples that AFib episodes cover. The closing row adds up whole
// episodes, other rows clip them to the row's intervals. An episode without a start or an end is
// left out.
double CTableData::AfibBurdenPercent(int row) const {
    if (!m_pRecording || m_Bins.empty())
        return 0;
    const double fs = m_pRecording->GetSampleRate();
    double covered = 0, total = 0;
    if (IsEntireRecordingRow(row)) {
        for (const auto& episode : m_Afib)
            if (!std::isnan(episode->GetStart()) && !std::isnan(episode->GetEnd()))
                covered += episode->GetEnd() - episode->GetStart();
        total = double(m_Bins.back().second - m_Bins.front().first) / 1000.0 * fs + 1;
    } else {
        for (const auto& [a, b] : GetRowIntervals(row)) {
            const double a1 = double(a) / 1000.0 * fs, b1 = double(b) / 1000.0 * fs;
            total += double(b - a) / 1000.0 * fs + 1;
            for (const auto& episode : m_Afib) {
                const double s = episode->GetStart(), e = episode->GetEnd();
                if (std::isnan(s) || std::isnan(e))
                    continue;
                // The cases are: episode inside the interval, running in from the left, running
                // out on the right, and interval inside the episode. Both end samples count, hence
                // the + 1. At 250 Hz, 0 to 1000 ms is 251 samples; an episode from 100 to 400
                // meets the third case with 250 - 100 + 1 = 151, which is 60.16 percent.
                if (a1 <= s && b1 >= e)
                    covered += e - s + 1;
                else if (a1 >= s && b1 >= e && a1 <= e)
                    covered += e - a1 + 1;
                else if (a1 <= s && b1 >= s && b1 < e)
                    covered += b1 - s + 1;
                else if (a1 >= s && b1 <= e)
                    covered += b1 - a1 + 1;
            }
        }
    }
    return covered != 0 && total > 0 ? covered / total * 100.0 : 0.0;
}

// Longest pause, in seconds, among those that touch the row. A pause across an interval's edge
// counts with its full duration, not with the part inside.
double CTableData::GetLongestPause(int row) const {
    if (!m_pRecording)
        return 0;
    const int fs = int(m_pRecording->GetSampleRate());
    double longest = 0;
    const bool entire = IsEntireRecordingRow(row);
    const std::vector<Interval> intervals = entire ? std::vector<Interval>{} : GetRowIntervals(row);
    for (const auto& pause : m_Pauses) {
        const double s = pause->GetStart(), e = pause->GetEnd();
        if (std::isnan(s) || std::isnan(e))
            continue;
        bool counts = entire;
        for (const auto& [a, b] : intervals) {
            const double a1 = double(a) * fs / 1000.0, b1 = double(b) * fs / 1000.0;
            // Inside the interval, across its start or across its end; a pause that covers the
            // whole interval meets the last two tests.
            counts = counts || (s >= a1 && e <= b1) || (s <= a1 && e >= a1) || (s <= b1 && e >= b1);
        }
        if (counts)
            longest = std::max(longest, pause->GetDurationMs(fs));
    }
    return longest / 1000.0;
}

std::pair<std::string, std::string> CTableData::GetAnalysedTimeTexts(int row) const {
    return ComputeAnalyzedTime(GetRowIntervals(row), m_BeatTimes, m_BeatRR);
}

// Rebuilds the columns with their colours and shown flags; hidden columns stay in the list.
// record.index is the position in the full catalogue, and so in RowValues, whereas a list column
// counts shown columns alone. ColumnOfListColumn leads from the second to the first.
void CTableData::BuildColumnCatalogue() {
    m_Columns.clear();
    m_MeasureLabels = GetMeasureColumnLabels(false);
    int index = 0;
    for (const std::string& name : FixedColumns()) {
        // Indices 8 to 29 run from Brady to AVB; the ST columns at 30 and 31 share the colour of
        // the beat columns.
        const Core::ColorRef colour = index >= 8 && index <= 29 ? kRhythmColour : kBeatColour;
        m_Columns.push_back({name, index++, true, colour});
    }
    for (const std::string& name : m_MeasureLabels)
        m_Columns.push_back({name, index++, true, kMeasureColour});
    for (SColumnRecord& record : m_Columns)
        record.shown = m_pOptions && m_pOptions->IsShown(record.name);
}

// The pointers lead into m_Columns, so they hold until BuildColumnCatalogue clears it at the next
// build.
std::vector<const SColumnRecord*> CTableData::ShownColumns() const {
    std::vector<const SColumnRecord*> shown;
    for (const SColumnRecord& record : m_Columns)
        if (record.shown)
            shown.push_back(&record);
    return shown;
}

void CTableData::ResetRhythmCounts() {
    m_RhythmCounts.clear();
    m_TotalRhythms.fill(0);
}

// A key under which nothing was counted, or a type without a slot, gives 0. The type is folded
// first, so asking for one of the block types gives the row's AVB count.
int CTableData::RhythmCount(std::int64_t key, unsigned type) const {
    const auto found = m_RhythmCounts.find(key);
    type = CountedType(type);
    if (found == m_RhythmCounts.end() || !IsCountedRhythm(type))
        return 0;
    return found->second[type - AT_AFIB];
}

// Adds one episode to the recording total, to the bins it touches and to the clock periods in
// which its start or its end lies. An end of -1 means that the episode has none, and it then
// counts by its start alone.
void CTableData::CountRhythmEvent(unsigned type, std::int64_t start, std::int64_t end) {
    type = CountedType(type);
    if (!IsCountedRhythm(type))
        return;
    const std::size_t slot = type - AT_AFIB;
    ++m_TotalRhythms[slot];
    const bool hasEnd = end != -1;
    // An event that spans several bins counts once in each.
    for (const auto& [s, e] : m_Bins)
        if ((s <= start && start < e) || (hasEnd && s <= end && end <= e) || (hasEnd && start <= s && s <= end))
            ++m_RhythmCounts[s][slot];
    const std::size_t days = m_Days.size();
    // i is the day number, with 0 for all days, and the keys are -1 - i for day, -100 - i for
    // night and -200 - i for T3: day 2 has -3, -102 and -202. AddRow derives the same keys from
    // row positions. The blocks stay apart for fewer than 99 days.
    for (std::size_t i = 0; i <= days; ++i) {
        const int day = int(i);
        const auto inPeriod = [&](const pt::time_duration& a, const pt::time_duration& b) {
            return IsInDayPeriod(a, b, start, day) || (hasEnd && IsInDayPeriod(a, b, end, day));
        };
        const std::int64_t offset = std::int64_t(i);
        if (inPeriod(m_pOptions->DayTimeStart, m_pOptions->DayTimeEnd))
            ++m_RhythmCounts[-1 - offset][slot];
        if (inPeriod(m_pOptions->NightTimeStart, m_pOptions->NightTimeEnd))
            ++m_RhythmCounts[-100 - offset][slot];
        // Counted whether or not the custom period is on; the T3 rows that read these keys are
        // added when it is.
        if (inPeriod(m_pOptions->CustomTimeStart, m_pOptions->CustomTimeEnd))
            ++m_RhythmCounts[-200 - offset][slot];
    }
}

// Keeps the minimum, maximum and running mean for a row key and measure name without storing the
// single values.
void CTableData::AddMeasureValue(std::int64_t key, double value, const std::string& name) {
    auto& record = m_MeasureStats[key];
    const auto found = record.find(name);
    if (found == record.end()) {
        record.emplace(name, SMeasureStatistics{value, value, value, 1});
        return;
    }
    SMeasureStatistics& stats = found->second;
    stats.minimum = std::min(stats.minimum, value);
    stats.maximum = std::max(stats.maximum, value);
    // The old mean is weighted with the old count, so count rises afterwards. After 400, a value
    // of 410 gives (410 + 1 * 400) / 2 = 405.
    stats.average = (value + stats.count * stats.average) / (stats.count + 1);
    ++stats.count;
}

// Spreads the measures of the time families over the bins, the entire recording and the clock
// periods in one pass. Groups and measure stores are paired by position, and so are families and
// tables within a group.
void CTableData::GatherMeasures() {
    m_MeasureStats.clear();
    if (!m_pRecording || !m_pMeasures || m_pMeasures->empty() || m_Bins.empty())
        return;
    const auto& groups = m_pRecording->GetFamiliesGroups();
    const double fs = m_pRecording->GetSampleRate();
    for (std::size_t g = 0; g < groups.size() && g < m_pMeasures->size(); ++g) {
        const CFamiliesGroup& group = *groups[g];
        const auto type = group.GetProperties().m_eFamilyType;
        if (type != ECGFT_TIME && type != ECGFT_TIME_BEAT_TO_BEAT)
            continue;
        const auto& tables = (*m_pMeasures)[g].Tables();
        // bin stays at the last hit and the search goes on from there, which relies on the
        // families coming in time order.
        std::size_t bin = 0, k = 0;
        std::int64_t reference = m_Bins.front().first;
        for (const auto& [key, family] : group.GetFamilies()) {
            // k rises before the checks that may skip a family, so that it stays in step with the
            // tables.
            const std::size_t index = k++;
            const std::int64_t time = std::int64_t(family->GetKey() * 1000.0 / fs);
            for (std::size_t b = bin; b < m_Bins.size(); ++b)
                if (m_Bins[b].first <= time && time <= m_Bins[b].second) {
                    bin = b;
                    reference = m_Bins[b].first;
                    break;
                }
            // A family without a table of its own (a store filled for fewer families) adds nothing.
            if (index >= tables.size())
                continue;
            const auto lead = tables[index].find(m_MeasureLead);
            if (lead == tables[index].end())
                continue;
            for (const auto& [id, value] : lead->second) {
                // One NaN, infinity or unset marker would spoil the mean or an extreme for the
                // rest of the pass.
                if (!std::isfinite(value) || value == -2147483648.0)
                    continue;
                const std::string name = MeasureColumnName(id.GetLabel());
                AddMeasureValue(m_Bins[bin].first, value, name);
                AddMeasureValue(kEntireRecordingKey, value, name);
                for (std::size_t i = 0; i <= m_Days.size(); ++i) {
                    const int day = int(i);
                    const std::int64_t offset = std::int64_t(i);
                    // The period test takes the start of the family's bin, not the family's own
                    // time, so the values of one bin go to a period together. With hourly bins and
                    // a night from 22:30, the bin from 22:00 stays out as a whole.
                    if (IsInDayPeriod(m_pOptions->DayTimeStart, m_pOptions->DayTimeEnd, reference, day))
                        AddMeasureValue(-1 - offset, value, name);
                    if (IsInDayPeriod(m_pOptions->NightTimeStart, m_pOptions->NightTimeEnd, reference, day))
                        AddMeasureValue(-100 - offset, value, name);
                    if (m_pOptions->enableCustomPeriod &&
                        IsInDayPeriod(m_pOptions->CustomTimeStart, m_pOptions->CustomTimeEnd, reference, day))
                        AddMeasureValue(-200 - offset, value, name);
                }
            }
        }
    }
}

// Splits a column label at its last blank: "T Area max" gives the name "T Area" and the suffix
// "max". A key or name without data gives 0, which ends up as a dash.
double CTableData::MeasureValue(std::int64_t key, const std::string& label) const {
    const std::size_t blank = label.rfind(' ');
    const std::string name = label.substr(0, blank), suffix = blank == std::string::npos ? "" : label.substr(blank + 1);
    const auto row = m_MeasureStats.find(key);
    if (row == m_MeasureStats.end())
        return 0;
    const auto found = row->second.find(name);
    if (found == row->second.end())
        return 0;
    if (suffix == "min")
        return found->second.minimum;
    if (suffix == "max")
        return found->second.maximum;
    // Averages are cut to whole numbers, 405.7 to 405; ST slopes keep their decimals.
    return name.find("ST Slope") != std::string::npos ? found->second.average : std::trunc(found->second.average);
}

void CTableData::AddBeatToStatistics(CRowStatistics& record, std::size_t beat) const {
    // 0 serves as the type when no annotations are kept; such a beat is not counted by class
    // below.
    const unsigned type = m_bBeatAnnotations ? unsigned(m_BeatAnnotations[beat]->GetType()) : 0u;
    // Intervals that end on an ectopic beat, or run from a ventricular beat to a normal one, are left out of the RR
    // figures unless the options take them in.
    if (m_bMultiday || m_pOptions->showHrinBPM ||
        (m_BeatPairClass[beat] != 6 && type != AT_BEAT_PVC && type != AT_BEAT_SPRVNT))
        record.AddRR(m_BeatRR[beat]);
    // The heart rate is added for ectopic beats too; the exclusion above applies to the RR figures
    // alone.
    record.AddHR(m_BeatHR[beat]);
    if (m_bBeatAnnotations)
        record.CountBeat(type);
}

// Adds a beat to the open bin and to the period records. The bin record is used for one bin after
// another and emptied by AddRow when the bin's row is made, so beats have to come bin by bin.
void CTableData::AddBeatToPeriodStatistics(std::size_t beat) {
    AddBeatToStatistics(m_BinStatistics, beat);
    const std::int64_t time = m_BeatTimes[beat];
    // A beat lies in at most one day, besides the all-days record.
    const int day = DayIndexOf(time);
    // Without numbered days, day is -1 and m_Days.size() is 0: the first is skipped and the second
    // leads to the single all-days record.
    for (int i : {day, int(m_Days.size())}) {
        if (i < 0)
            continue;
        // The records count days from 0 with all-days last, IsInDayPeriod from 1 with 0 for all
        // days. With 3 days, i = 2 is day 3 and i = 3 becomes 0.
        const int number = i == int(m_Days.size()) ? 0 : i + 1;
        if (IsInDayPeriod(m_pOptions->DayTimeStart, m_pOptions->DayTimeEnd, time, number))
            AddBeatToStatistics(m_DayStatistics[std::size_t(i)], beat);
        if (IsInDayPeriod(m_pOptions->NightTimeStart, m_pOptions->NightTimeEnd, time, number))
            AddBeatToStatistics(m_NightStatistics[std::size_t(i)], beat);
        if (m_pOptions->enableCustomPeriod &&
            IsInDayPeriod(m_pOptions->CustomTimeStart, m_pOptions->CustomTimeEnd, time, number))
            AddBeatToStatistics(m_T3Statistics[std::size_t(i)], beat);
    }
}

// Gives a value for each catalogue column, shown or not: the fixed columns first, then
// m_MeasureLabels. AddCells picks by record.index, so a value pushed out of turn would shift those
// that follow.
std::vector<double> CTableData::RowValues(const CRowStatistics& stats, std::int64_t key, bool entire) const {
    std::vector<double> values;
    values.reserve(m_Columns.size());
    const auto average = [](std::int64_t sum, std::int64_t count) {
        // A row without values gets the unset marker, and so a dash, instead of a division by
        // zero.
        return count == 0 ? double(kUnsetValue) : double(RoundToIntChecked(double(sum) / double(count)));
    };
    values.push_back(double(stats.rrMin));
    values.push_back(double(stats.rrMax));
    values.push_back(average(stats.rrSum, stats.rrCount));
    values.push_back(stats.RRStDev());
    values.push_back(double(stats.hrMin));
    values.push_back(double(stats.hrMax));
    values.push_back(average(stats.hrSum, stats.hrCount));
    values.push_back(stats.HRStDev());
    const auto& types = RhythmColumnTypes();
    // The rhythm columns. The closing row takes the recording totals, because adding up the bins
    // would count an episode again in each bin it spans.
    for (std::size_t c = 8; c < 32; ++c) {
        const unsigned type = types.at(m_Columns[c].name);
        values.push_back(entire ? double(m_TotalRhythms[type - AT_AFIB]) : double(RhythmCount(key, type)));
    }
    for (const auto& [name, type] : BeatColumns())
        values.push_back(double(stats.Counter(type)));
    for (const std::string& label : m_MeasureLabels)
        values.push_back(MeasureValue(entire ? kEntireRecordingKey : key, label));
    return values;
}

// Appends a cell and its text for each shown column. Both lists must grow together, as CellText
// reads the cells while WriteCsv writes the text matrix.
void CTableData::AddCells(STableRow& row, std::vector<std::string>& text, const std::vector<double>& values,
                          int rowNumber, Core::ColorRef shade) const {
    for (const SColumnRecord& record : m_Columns) {
        if (!record.shown)
            continue;
        const double value = values[std::size_t(record.index)];
        std::string cell;
        char buffer[64];
        // Tested before the special formats, so a row without AFib or pauses shows a plain dash
        // and skips the search for burden or longest pause.
        if (IsEmptyValue(value)) {
            cell = "-";
        } else if (record.name == "AFib") {
            // The count is followed by the burden, as in "3 (12.50%)"; a pause cell below reads
            // like "2(L: 3.4s)", with the longest pause in seconds.
            std::snprintf(buffer, sizeof buffer, "%d (%.2f%%)", int(value), AfibBurdenPercent(rowNumber));
            cell = buffer;
        } else if (record.name == "Pauses") {
            std::snprintf(buffer, sizeof buffer, "%d(L: %.1fs)", int(value), GetLongestPause(rowNumber));
            cell = buffer;
        } else {
            cell = FormatNumber(value);
        }
        // shade picks the background: the closing row has its own colour, white leaves the
        // column's colour as it is, and the 0 that AddRow passes for period rows takes the shaded
        // one.
        Core::ColorRef background = record.colour;
        if (shade == kEntireRowColour)
            background = kEntireRowColour;
        else if (shade != kWhite)
            background = Core::ShadeColor(record.colour, kWhite, 40);
        row.cells.push_back({cell, background});
        text.push_back(cell);
    }
}

// Makes the row with number n. A number from a period list takes the finished record of that
// period, another one is a bin. Bin rows must be added once each and in ascending order, because
// m_BinStatistics holds just the bin being closed.
void CTableData::AddRow(int n) {
    const CRowStatistics* stats = &m_BinStatistics;
    std::int64_t key = 0;
    bool period = true;
    const auto inRows = [n](const std::vector<int>& rows) {
        const auto found = std::find(rows.begin(), rows.end(), n);
        return found == rows.end() ? -1 : int(found - rows.begin());
    };
    const int last = int(m_Days.size());
    if (int k = inRows(m_DayRows); k >= 0) {
        stats = &m_DayStatistics[std::size_t(k)];
        // k counts from 0 and the day keys from -2: k = 0 is day 1, and the last entry is all days
        // with -1. This must match the keys of CountRhythmEvent and GatherMeasures.
        key = k == last ? -1 : -2 - k;
    } else if (int k2 = inRows(m_NightRows); k2 >= 0) {
        stats = &m_NightStatistics[std::size_t(k2)];
        key = k2 == last ? -100 : -101 - k2;
    } else if (int k3 = m_pOptions->enableCustomPeriod ? inRows(m_T3Rows) : -1; k3 >= 0) {
        stats = &m_T3Statistics[std::size_t(k3)];
        key = k3 == last ? -200 : -201 - k3;
    } else {
        key = m_Bins[std::size_t(n)].first;
        period = false;
    }
    STableRow row;
    row.number = n;
    row.timeText = GetRowLabel(n);
    std::tie(row.analysedDuration, row.analysedPercent) = GetAnalysedTimeTexts(n);
    row.timeBackground = period ? kEntireRowColour : kWhite;
    std::vector<std::string> text{row.timeText, row.analysedDuration + " (" + row.analysedPercent + ")"};
    AddCells(row, text, RowValues(*stats, key, false), n, period ? 0 : kWhite);
    m_Rows.push_back(std::move(row));
    m_TextMatrix.push_back(std::move(text));
    if (!period) {
        // The closing row is the sum of the bins, so a bin is merged in before its record is
        // emptied. Period rows take no part, as their beats are already counted through the bins.
        m_EntireStatistics.Merge(m_BinStatistics);
        m_BinStatistics.Reset();
    }
}

// Runs last: m_EntireStatistics is complete once the bin rows are made, and the row takes its
// number from m_iFinalRow.
void CTableData::AddEntireRow() {
    const int n = m_iFinalRow;
    STableRow row;
    row.number = n;
    row.timeText = "Entire Recording";
    std::tie(row.analysedDuration, row.analysedPercent) =
        ComputeAnalyzedTime({{0, m_Bins.back().second}}, m_BeatTimes, m_BeatRR);
    row.timeBackground = kEntireRowColour;
    std::vector<std::string> text{row.timeText, row.analysedDuration + " (" + row.analysedPercent + ")"};
    AddCells(row, text, RowValues(m_EntireStatistics, kEntireRecordingKey, true), n, kEntireRowColour);
    m_Rows.push_back(std::move(row));
    m_TextMatrix.push_back(std::move(text));
}

// Rhythms and measures have to be counted before the first AddRow, which reads them for its cells.
// Beats can be counted while the bin rows are written, since a bin is complete as soon as a later
// beat turns up; the period rows must wait for the last beat.
void CTableData::BuildTable() {
    m_Rows.clear();
    m_TextMatrix.clear();
    m_iFinalRow = kNoRow;
    if (!m_pRecording || !m_pOptions)
        return;
    BuildColumnCatalogue();
    std::vector<std::string> header{"Time", "Analyzed Time"};
    for (const SColumnRecord& record : m_Columns)
        if (record.shown)
            header.push_back(record.name);
    // Stored before the check for beats below, so the text of an empty table still has its column
    // names.
    m_TextMatrix.push_back(std::move(header));
    const std::size_t days = m_Days.size();
    m_BinStatistics.Reset();
    m_EntireStatistics.Reset();
    // One record more than there are days, the last for all days, matching the layout of
    // m_DayRows.
    m_DayStatistics.assign(days + 1, CRowStatistics());
    m_NightStatistics.assign(days + 1, CRowStatistics());
    m_T3Statistics.assign(days + 1, CRowStatistics());
    ResetRhythmCounts();
    if (m_BeatTimes.empty() || m_Bins.empty())
        return;
    // Rhythm episodes are never packed: the tree beside the packed RR values holds them all, and beside the values
    // the beats keep packed.
    const CECGAnnotationSet::CPackedBeatValuesReader packed(m_pRecording->GetAnnotationSet());
    const CECGAnnotationSet::tree_type& tree = m_pRecording->GetAnnotationSet().TreeBesidePackedRRValues();
    for (auto it = tree.begin_top(); it != tree.end_top(); ++it) {
        const CECGAnnotation& a = **it;
        if (a.GetMode() != AM_RHYTHM || std::isnan(a.GetStart()))
            continue;
        const std::int64_t start = ToMs(a.GetStart());
        const std::int64_t end = std::isnan(a.GetEnd()) ? -1 : ToMs(a.GetEnd());
        CountRhythmEvent(a.GetType(), start, end);
    }
    GatherMeasures();
    // Beats into bins; a bin without beats still gets its row. Bin ends are inclusive.
    std::size_t bin = 0;
    const std::size_t bins = m_Bins.size();
    // The loop head has no increment: a beat past the bin closes that bin's row and is then tried
    // against the next bin. With bins ending at 59 and 119 and beats at 10 and 130, the beat at
    // 130 closes both.
    for (std::size_t i = 0; i < m_BeatTimes.size() && bin < bins;) {
        const std::int64_t time = m_BeatTimes[i];
        if (time > m_Bins[bin].second) {
            AddRow(int(bin++));
            continue;
        }
        // A beat before the first bin (a time before the recording start) belongs to no bin.
        if (time >= m_Bins[bin].first)
            AddBeatToPeriodStatistics(i);
        ++i;
    }
    // Writes the bin that holds the last beat, which no later beat has closed, and the empty ones
    // after it.
    for (; bin < bins; ++bin)
        AddRow(int(bin));
    for (int row : m_DayRows)
        AddRow(row);
    for (int row : m_NightRows)
        AddRow(row);
    if (m_pOptions->enableCustomPeriod)
        for (int row : m_T3Rows)
            AddRow(row);
    // The number after the last period row: 24 bins and 2 days give 24 + 2 * 3 = 30, or 33 with
    // T3.
    m_iFinalRow = int(bins + 2 * (days + 1) + (m_pOptions->enableCustomPeriod ? days + 1 : 0));
    AddEntireRow();
}

// listColumn counts shown columns from 0, like the cells of a row. With shown flags 1, 0, 1, list
// column 1 is the third record. The pointer holds until the next build.
const SColumnRecord* CTableData::ColumnOfListColumn(int listColumn) const {
    if (listColumn < 0)
        return nullptr;
    int seen = 0;
    for (const SColumnRecord& record : m_Columns)
        if (record.shown && seen++ == listColumn)
            return &record;
    return nullptr;
}

// Averages and deviations are made from many beats, so there is no single beat to lead back to. A
// position without a column is not selectable either.
bool CTableData::IsSelectableColumn(int listColumn) const {
    const SColumnRecord* record = ColumnOfListColumn(listColumn);
    return record && record->name.find("Average") == std::string::npos &&
           record->name.find("StDev") == std::string::npos;
}

bool CTableData::IsMeasureColumn(int listColumn) const {
    const SColumnRecord* record = ColumnOfListColumn(listColumn);
    return record && std::find(m_MeasureLabels.begin(), m_MeasureLabels.end(), record->name) != m_MeasureLabels.end();
}

// row is used as an index into m_Rows, which works because rows are appended in the order of their
// numbers. A position outside the table gives an empty text.
std::string CTableData::CellText(int row, int listColumn) const {
    if (row < 0 || std::size_t(row) >= m_Rows.size() || listColumn < 0 ||
        std::size_t(listColumn) >= m_Rows[std::size_t(row)].cells.size())
        return {};
    return m_Rows[std::size_t(row)].cells[std::size_t(listColumn)].text;
}

bool CTableData::IsRhythmColumn(const std::string& name) {
    return RhythmColumnTypes().count(name) != 0;
}

CAnnotationID CTableData::RhythmAnnotationID(const std::string& name) {
    const auto found = RhythmColumnTypes().find(name);
    return found == RhythmColumnTypes().end() ? CAnnotationID() : CAnnotationID(ANNOTATION_TYPE(found->second));
}

// The episodes come type by type and not in time order overall, which shows for AVB, where four
// types stand behind one column.
std::vector<CECGAnnotationPtr> CTableData::RhythmAnnotationsOfColumn(const std::string& name) const {
    std::vector<CECGAnnotationPtr> found;
    const auto type = RhythmColumnTypes().find(name);
    if (!m_pRecording || type == RhythmColumnTypes().end())
        return found;
    std::vector<unsigned> types{type->second};
    if (name == "AVB")
        types = {AT_AVB_1, AT_AVB2_TYPE1, AT_AVB2_TYPE2, AT_AVB_3};
    for (unsigned t : types) {
        const auto& list = m_pRecording->GetAnnotationSet().GetAnnotationsOfType(ANNOTATION_TYPE(t));
        found.insert(found.end(), list.begin(), list.end());
    }
    return found;
}

// Decides whether the cell stands for this beat. Extremes match by value, read back from the
// cell's text, so several beats can match and the text has to stay a plain whole number. Beat
// columns match by type, pair names by the class that ReadBeats stored.
bool CTableData::BeatMatchesCell(std::size_t beat, const std::string& column, const std::string& cellText) const {
    if (column == "RR Min" || column == "RR Max")
        return boost::lexical_cast<unsigned>(cellText) == unsigned(m_BeatRR[beat]);
    if (column == "HR Min" || column == "HR Max")
        return boost::lexical_cast<unsigned>(cellText) == unsigned(m_BeatHR[beat]);
    for (const auto& [name, type] : BeatColumns())
        if (column == name)
            return m_bBeatAnnotations && m_BeatAnnotations[beat]->GetType() == type;
    if (column == "X" || column == "non X")
        return m_bBeatAnnotations && ((m_BeatAnnotations[beat]->GetType() == AT_BEAT_ARTEFACT) == (column == "X"));
    const int pair = m_BeatPairClass[beat];
    if (column == "NN")
        return pair == 0;
    if (column == "NS/SN")
        return pair == 3 || pair == 4;
    if (column == "NV/VN")
        return pair == 5 || pair == 6;
    if (column == "SS")
        return pair == 2;
    if (column == "VV")
        return pair == 1;
    return false;
}

// Collects what lies behind a cell: for a rhythm column the episodes that touch the row's
// intervals, otherwise the beats that match. A column that is not selectable gives an empty list.
std::vector<CECGAnnotationPtr> CTableData::GetCellAnnotations(int row, int listColumn) const {
    std::vector<CECGAnnotationPtr> found;
    if (!IsSelectableColumn(listColumn) || !m_pRecording)
        return found;
    const std::string column = ColumnOfListColumn(listColumn)->name;
    const std::string text = CellText(row, listColumn);
    const double fs = m_pRecording->GetSampleRate();
    const bool rhythm = IsRhythmColumn(column);
    const std::vector<CECGAnnotationPtr> episodes =
        rhythm ? RhythmAnnotationsOfColumn(column) : std::vector<CECGAnnotationPtr>{};
    std::vector<std::size_t> beats;
    std::size_t from = 0;
    for (const auto& [start, end] : GetRowIntervals(row)) {
        if (rhythm) {
            const double a = double(start) * fs / 1000.0, b = double(end) * fs / 1000.0;
            const double eps = std::numeric_limits<double>::epsilon();
            for (const auto& episode : episodes) {
                const double s = episode->GetStart(), e = episode->GetEnd();
                const bool startsInside = s >= a - eps && s <= b + eps;
                const bool endsInside = !std::isnan(e) && e >= a - eps && e <= b + eps;
                // Together with the two tests above, this takes in an episode that starts before
                // the interval and ends after it. An episode without an end counts by its start
                // alone.
                const bool spans = !std::isnan(e) && s < a && e > a;
                if (startsInside || endsInside || spans)
                    found.push_back(episode);
            }
            continue;
        }
        // Both ends of an interval count. Searching on from the last interval's end also keeps a
        // beat on a shared edge from being taken twice, as when equal start and end times give
        // day-long spans that touch. The beats come out ascending, which BeatAnnotations needs.
        const auto first = std::lower_bound(m_BeatTimes.begin() + std::ptrdiff_t(from), m_BeatTimes.end(), start);
        const auto last = std::upper_bound(first, m_BeatTimes.end(), end);
        for (auto it = first; it != last; ++it) {
            const std::size_t beat = std::size_t(it - m_BeatTimes.begin());
            if (BeatMatchesCell(beat, column, text))
                beats.push_back(beat);
        }
        from = std::size_t(last - m_BeatTimes.begin());
    }
    return rhythm ? found : BeatAnnotations(beats);
}

// Turns beat indices, which must be ascending, into annotations in the same order. With kept
// annotations this is a lookup; after a day-by-day reading they are found again by time, or by
// counting when that fails.
std::vector<CECGAnnotationPtr> CTableData::BeatAnnotations(const std::vector<std::size_t>& beats) const {
    std::vector<CECGAnnotationPtr> found;
    found.reserve(beats.size());
    if (m_bBeatAnnotations) {
        for (std::size_t beat : beats)
            found.push_back(m_BeatAnnotations[beat]);
        return found;
    }
    if (beats.empty())
        return found;
    // The RR values of a day-by-day analysis, read where they lie: only those at the beats' times (whole
    // milliseconds, so a range of samples each) are unpacked, and the tree then holds, in the reading's order, the
    // values of each of those times, the k-th of which is the k-th beat of that time.
    CECGAnnotationSet& set = m_pRecording->GetAnnotationSet();
    const double fs = m_pRecording->GetSampleRate();
    std::vector<std::int64_t> times;
    // Ascending indices put beats of equal time side by side, so a look at the last entry is
    // enough to keep a time once.
    for (std::size_t beat : beats)
        if (times.empty() || times.back() != m_BeatTimes[beat])
            times.push_back(m_BeatTimes[beat]);
    std::map<std::int64_t, std::size_t> seen; // values met so far at each time
    std::vector<CECGAnnotationPtr> byBeat(beats.size());
    // The quick way searches both lists by bisection and so needs them sorted.
    bool complete =
        std::is_sorted(m_BeatTimes.begin(), m_BeatTimes.end()) && std::is_sorted(times.begin(), times.end());
    if (complete) {
        std::vector<std::pair<double, double>> ranges;
        for (std::int64_t time : times) {
            // The samples that ToMs maps to this millisecond, with one more on either side. At 250
            // Hz, 1000 ms gives 249 to 251.25.
            const double from = double(time) * fs / 1000.0 - 1, to = double(time + 1) * fs / 1000.0 + 1;
            // Ranges that meet or overlap are joined; the times are ascending, so the last range
            // is the one a new range can meet.
            if (!ranges.empty() && from <= ranges.back().second)
                ranges.back().second = to;
            else
                ranges.emplace_back(from, to);
        }
        set.UnpackRRValuesWithin(ranges);
        const CECGAnnotationSet::tree_type& tree = set.TreeBesidePackedRRValues();
        for (auto it = tree.begin(); it != tree.end() && complete; ++it) {
            const CECGAnnotation& a = **it;
            if (a.GetType() != AT_RR_VALUE || std::isnan(a.GetStart()))
                continue;
            const std::int64_t time = ToMs(a.GetStart());
            if (!std::binary_search(times.begin(), times.end(), time))
                continue;
            const auto range = std::equal_range(m_BeatTimes.begin(), m_BeatTimes.end(), time);
            // range holds the beats of this time and seen[time] the number of its values already
            // met. If beats 7 and 8 share a time, the first value belongs to beat 7 and the second
            // to beat 8.
            const std::size_t beat = std::size_t(range.first - m_BeatTimes.begin()) + seen[time]++;
            // More values than beats at one time mean that the tree and the reading do not agree,
            // so the quick way is given up.
            complete = beat < std::size_t(range.second - m_BeatTimes.begin());
            const auto at = std::lower_bound(beats.begin(), beats.end(), beat);
            if (complete && at != beats.end() && *at == beat)
                byBeat[std::size_t(at - beats.begin())] = *it;
        }
        // A wanted beat that was not found also leads to the full count below.
        complete = complete && std::none_of(byBeat.begin(), byBeat.end(), [](const auto& a) { return !a; });
    }
    if (!complete) {
        // Values out of order: the beats are counted over the whole tree as the reading counted them.
        std::size_t beat = 0;
        // Numbers the RR values that have a start from 0, as ReadBeats does. beat has already
        // risen when it is compared, hence beat - 1. beats.back() is valid, since an empty list
        // has returned above.
        for (auto it = set.begin(); it != set.end() && beat <= beats.back(); ++it) {
            const CECGAnnotation& a = **it;
            if (a.GetType() != AT_RR_VALUE || std::isnan(a.GetStart()))
                continue;
            const auto at = std::lower_bound(beats.begin(), beats.end(), beat++);
            if (at != beats.end() && *at == beat - 1)
                byBeat[std::size_t(at - beats.begin())] = *it;
        }
    }
    return byBeat;
}

std::vector<SFoundFamily> CTableData::BeatsMatchingMeasureCell(int row, int listColumn) const {
    std::vector<SFoundFamily> found;
    const SColumnRecord* record = ColumnOfListColumn(listColumn);
    if (!m_pRecording || !record || !m_pMeasures || m_Bins.empty())
        return found;
    const Interval range =
        IsBinRow(row) ? m_Bins[std::size_t(row)] : Interval(m_Bins.front().first, m_Bins.back().second);
    // Cuts the last four characters, which are " min" or " max" in a selectable measure column: "T
    // Area max" becomes "T Area".
    const std::string base = record->name.size() > 4 ? record->name.substr(0, record->name.size() - 4) : "";
    const double value = boost::lexical_cast<double>(CellText(row, listColumn));
    const auto& groups = m_pRecording->GetFamiliesGroups();
    const double fs = m_pRecording->GetSampleRate();
    for (std::size_t g = 0; g < groups.size() && g < m_pMeasures->size(); ++g) {
        const auto type = groups[g]->GetProperties().m_eFamilyType;
        if (type != ECGFT_TIME && type != ECGFT_TIME_BEAT_TO_BEAT)
            continue;
        const auto& tables = (*m_pMeasures)[g].Tables();
        std::size_t k = 0;
        for (const auto& [key, family] : groups[g]->GetFamilies()) {
            // Counts skipped families too, to stay in step with the tables as in GatherMeasures.
            const std::size_t index = k++;
            const std::int64_t time = std::int64_t(family->GetKey() * 1000.0 / fs);
            if (time < range.first || time >= range.second || index >= tables.size())
                continue;
            const auto lead = tables[index].find(m_MeasureLead);
            if (lead == tables[index].end())
                continue;
            for (const auto& [id, measure] : lead->second) {
                const std::string label = id.GetLabel();
                // The ST elevation labels share a column, so their raw label may differ from base
                // and is folded before it is compared.
                const bool matches = label == base || (base == "ST Ele" && MeasureColumnName(label) == "ST Ele");
                // The cell's text has at most two decimals, so a stored value can differ from it
                // by up to 0.005 through rounding, which the tolerance covers.
                if (matches && (std::fabs(measure - value) < 0.01 || (std::isnan(measure) && std::isnan(value)))) {
                    found.push_back({g, family.get()});
                    // One matching measure is enough; going on could list the family twice.
                    break;
                }
            }
        }
    }
    return found;
}

CResult CTableData::WriteCsv(const std::string& path) const {
    return MeasureGrid::WriteCsv(m_TextMatrix, path);
}

namespace {

// Cuts by rows first and by columns second, so the column parts of the same rows follow one
// another in out. maxRows must be 2 or more, as SplitTableForPrint ensures: the header is put back
// on each rest, and with a limit of 1 the rest would not get shorter.
void SplitInto(const CTextMatrix& table, std::size_t maxRows, std::size_t maxColumns, std::vector<CTextMatrix>& out) {
    if (table.size() > maxRows) {
        CTextMatrix first(table.begin(), table.begin() + std::ptrdiff_t(maxRows));
        // With a limit of 25, 60 rows give parts of 25, 25 and 12: the 35 rows left become 36 with
        // the header, and the 11 left after that become 12.
        CTextMatrix rest{table.front()};
        rest.insert(rest.end(), table.begin() + std::ptrdiff_t(maxRows), table.end());
        SplitInto(first, maxRows, maxColumns, out);
        SplitInto(rest, maxRows, maxColumns, out);
        return;
    }
    const std::size_t columns = table.empty() ? 0 : table.front().size();
    // The rest repeats the first two columns, so the width shrinks by maxColumns - 2, which calls
    // for a limit above 2; with a smaller one the table keeps its width. 12 columns with a limit
    // of 5 give widths of 5, 5, 5 and 3.
    if (columns > maxColumns && maxColumns > 2) {
        CTextMatrix first, rest;
        for (const auto& row : table) {
            // The std::min guards allow for rows shorter than the header, whose width decides
            // about the split.
            first.emplace_back(row.begin(), row.begin() + std::ptrdiff_t(std::min(maxColumns, row.size())));
            std::vector<std::string> tail(row.begin(),
                                          row.begin() + std::ptrdiff_t(std::min<std::size_t>(2, row.size())));
            if (row.size() > maxColumns)
                tail.insert(tail.end(), row.begin() + std::ptrdiff_t(maxColumns), row.end());
            rest.push_back(std::move(tail));
        }
        SplitInto(first, maxRows, maxColumns, out);
        SplitInto(rest, maxRows, maxColumns, out);
        return;
    }
    out.push_back(table);
}

} // namespace

// Packs the parts onto pages in order and starts a new page when the next part would pass maxRows.
// With a limit of 25, three parts of 12 rows put two on the first page and one on the second. An
// empty table gives no page.
std::vector<CPrintPage> SplitTableForPrint(const CTextMatrix& table, std::size_t maxRows, std::size_t maxColumns) {
    std::vector<CTextMatrix> tables;
    if (!table.empty())
        SplitInto(table, std::max<std::size_t>(maxRows, 2), maxColumns, tables);
    std::vector<CPrintPage> pages;
    std::size_t rows = 0;
    for (CTextMatrix& part : tables) {
        if (pages.empty() || rows + part.size() > maxRows) {
            pages.emplace_back();
            rows = 0;
        }
        rows += part.size();
        pages.back().push_back(std::move(part));
    }
    return pages;
}

// Ids 1000 to 1002 pick the title, the word for part and the word for of; others give an empty
// text. A language that is not listed falls back to entry 9, which has to stay, as at() would
// throw without it.
std::string ReportText(unsigned short language, int id) {
    static const std::map<unsigned short, std::array<const char*, 3>> texts{
        {9, {"Beats and Rhythm Table", "Part", "of"}},
        {16, {"Tabella Battiti e Aritmie", "Parte", "di"}},
        {12, {"Table Battements et Arythmies", "Partie", "de"}}};
    const auto found = texts.find(language);
    const auto& row = found == texts.end() ? texts.at(9) : found->second;
    return id >= 1000 && id <= 1002 ? row[std::size_t(id - 1000)] : "";
}

// One of several parts reads like "Beats and Rhythm Table - Part 2 of 3"; a single part has the
// bare title.
std::string ReportTableTitle(unsigned short language, int number, int count) {
    std::string title = ReportText(language, 1000);
    if (count > 1)
        title += " - " + ReportText(language, 1001) + " " + std::to_string(number) + " " + ReportText(language, 1002) +
                 " " + std::to_string(count);
    return title;
}

// Reads the Table section and stops at the first bad value with a message that names the key.
// Options are written key by key, so after a failure those read before it already have their new
// values. minutesPerRow is required.
CResult LoadTableSettings(const std::string& path, CTableViewOptions& options) {
    std::optional<CIniFile> read;
    if (CResult opened = ReadIniFile(path, read); !opened)
        return opened;
    const CIniFile& file = *read;
    const auto value = [&file](const char* key) { return file.GetValue(key, "Table"); };
    const auto bad = [&value](const char* key, const char* what) {
        return CResult::Failed(std::string("Table.") + key + ": \"" + value(key) + "\" " + what);
    };
    int minutes = 0;
    // Reported apart, since the message of bad would quote an empty value.
    if (value("minutesPerRow").empty())
        return CResult::Failed("Table.minutesPerRow: it is missing");
    if (!ParseWholeNumber(value("minutesPerRow"), kMaxTimeBin, minutes) || !IsValidTimeBin(minutes))
        return bad("minutesPerRow", "is not a number of minutes from 1 to a day");
    options.timeBin = minutes;
    if (const std::string initial = value("BinInitialTime"); !initial.empty()) {
        const std::size_t colon = initial.find(':');
        int m = 0, s = 0;
        // What follows the first colon must be a number up to 59, so a second colon fails the
        // digit test: 5:30 is taken, 0:5:30 is not.
        if (colon == std::string::npos || !ParseWholeNumber(initial.substr(0, colon), 59, m) ||
            !ParseWholeNumber(initial.substr(colon + 1), 59, s))
            return bad("BinInitialTime", "is not minutes:seconds");
        options.binInitialMinutes = m;
        options.binInitialSeconds = s;
    }
    // A missing start leaves both times as they are, without a look at the end. Once a start is
    // given the end is required, since an empty text is no clock time.
    const auto period = [&](const char* startKey, const char* endKey, pt::time_duration& start,
                            pt::time_duration& end) {
        const std::string first = value(startKey);
        if (first.empty())
            return CResult();
        pt::time_duration a, b;
        if (!ParseClockTime(first, a))
            return bad(startKey, "is not a time of day hh:mm:ss");
        start = a;
        if (!ParseClockTime(value(endKey), b))
            return bad(endKey, "is not a time of day hh:mm:ss");
        end = b;
        // Equal times are refused, because IsInDayPeriod would take them as the whole day.
        if (a == b)
            return bad(endKey, (std::string("is the same time as ") + startKey).c_str());
        return CResult();
    };
    if (CResult day = period("DayStart", "DayEnd", options.DayTimeStart, options.DayTimeEnd); !day)
        return day;
    if (CResult night = period("NightStart", "NightEnd", options.NightTimeStart, options.NightTimeEnd); !night)
        return night;
    // Stays off unless both times are given and differ. Unlike for day and night, equal times or a
    // missing end are no error here.
    options.enableCustomPeriod = false;
    if (const std::string t3 = value("T3Start"); !t3.empty()) {
        if (!ParseClockTime(t3, options.CustomTimeStart))
            return bad("T3Start", "is not a time of day hh:mm:ss");
        if (const std::string t3End = value("T3End"); !t3End.empty()) {
            if (!ParseClockTime(t3End, options.CustomTimeEnd))
                return bad("T3End", "is not a time of day hh:mm:ss");
            options.enableCustomPeriod = options.CustomTimeEnd != options.CustomTimeStart;
        }
    }
    const std::string change = value("DayChangeTime");
    // Without the key, BuildBinsAndDays counts days of 24 hours from the recording start.
    if (change.empty()) {
        options.useCustomDayChangeTime = false;
    } else {
        if (!ParseClockTime(change, options.CustomDayChangeTime))
            return bad("DayChangeTime", "is not a time of day hh:mm:ss");
        options.useCustomDayChangeTime = true;
    }
    return CResult();
}

} // namespace Velt::ReviewTable
