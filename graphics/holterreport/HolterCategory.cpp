/*
 * Produces the text lines of one box of a Holter report. Items returns the lines it holds or, when
 * there are none, has ComputeItems make them from a copy of the annotated-ECG document or, for the
 * analysis box, from the recording's annotations. AnalysisItems takes its figures from
 * ComputeRRStats, which may add RR and heart-rate annotations to the recording's own set and
 * removes them before returning, so the set must not be in use elsewhere meanwhile. Episode lines
 * come from GetAnnotDescriptionLine, clock times from GetTimeString and durations from
 * FormatTimeSpan.
 */
#include "graphics/holterreport/HolterCategory.h"

#include "aecg/AnnotatedECG.h"
#include "graphics/ecgreport/ReportDocumentFields.h"
#include "graphics/holterreport/HolterReportTranslationTable.h"
#include "graphics/holterreport/HolterTimes.h"
#include "graphics/optionpages/DemogAge.h"
#include "model/HolterBase.h"
#include "model/Rounding.h"
#include "model/TextFormat.h"
#include "model/WindowedHeartRate.h"
#include "model/editing/RRAnnotations.h"
#include "vcore/TextJoin.h"

#include <algorithm>
#include <cmath>

namespace Velt::Graphics {

using namespace Velt::AnnotationSpecification;
using boost::posix_time::ptime;
using boost::posix_time::seconds;
using boost::posix_time::time_duration;

namespace {

// The number of the last child of the node with the type, read where it is packed (the last child it stands for);
// 0 without one.
double LastChildNumber(const CECGAnnotationSet::Node* node, ANNOTATION_TYPE type) {
    const SPackedBeatValues& packed = CECGAnnotationSet::PackedValuesOf(node);
    if (const std::int32_t value = type == AT_RR_VALUE ? packed.rr
                                   : type == AT_HR     ? packed.hr
                                                       : SPackedBeatValues::kNone;
        value != SPackedBeatValues::kNone)
        return value;
    double number = 0;
    for (const CECGAnnotationSet::Node* child = node->first_child; child; child = child->next_sibling)
        if (child->data && child->data->GetType() == type)
            number = child->data->GetValue().GetNumber();
    return number;
}

// Running extremes of a series of values with the positions where they first occur.
struct CExtremes {
    int Min = 0;
    int Max = 0;
    int MinPosition = 0;
    int MaxPosition = 0;
    double Sum = 0;
    int Count = 0;

    void Add(double value, double position) {
        // Extremes are cut to whole numbers while Sum keeps the full value: 812.6 enters Min and
        // Max as 812 and the mean as 812.6. The strict comparisons keep the first position when a
        // value repeats.
        const int v = static_cast<int>(value);
        const int p = static_cast<int>(position);
        if (Count == 0 || v < Min) {
            Min = v;
            MinPosition = p;
        }
        if (Count == 0 || v > Max) {
            Max = v;
            MaxPosition = p;
        }
        Sum += value;
        ++Count;
    }
    float Mean() const { return Count > 0 ? static_cast<float>(Sum / Count) : 0.0f; }
};

// Annotations of one type made for the statistics when the set has none, and removed again when the statistics
// end, also when they fail.
class CTemporaryAnnotations {
public:
    template <class Make>
    CTemporaryAnnotations(CECGAnnotationSet& set, ANNOTATION_TYPE type, bool wanted, Make make)
        : m_Set(set), m_Type(type) {
        if (wanted && !set.HasAnnotationOfType(type)) {
            make();
            m_bCreated = true;
        }
    }
    ~CTemporaryAnnotations() {
        // Deletes by type, not by object. That is right only because the set held none of this
        // type at the start; annotations the recording brought along leave m_bCreated false and
        // stay.
        if (m_bCreated)
            m_Set.DeleteAnnotations(CAnnotationID(m_Type));
    }
    CTemporaryAnnotations(const CTemporaryAnnotations&) = delete;
    CTemporaryAnnotations& operator=(const CTemporaryAnnotations&) = delete;

private:
    CECGAnnotationSet& m_Set;
    ANNOTATION_TYPE m_Type;
    bool m_bCreated = false;
};

std::string Cell(int width, const std::string& text) {
    return FormatText("<cell width=%d>", width) + text + "</cell>";
}

double DurationsMs(const CECGAnnotationSet::AnnotationList& list, unsigned rate) {
    double total = 0;
    for (const CECGAnnotationPtr& annotation : list)
        total += annotation->GetDurationMs(static_cast<int>(rate));
    return total;
}

} // namespace

// m_Language has to be set before the body runs, because Defaults looks up the caption in that
// language.
CHolterCategory::CHolterCategory(HOLTER_CATEGORIES type, int percentDimension, unsigned short language)
    : m_Language(language) {
    Defaults(type, percentDimension);
}

CHolterCategory::CHolterCategory(const std::string& title, int percentDimension, const std::vector<std::string>& lines,
                                 const CReportRectOptions& options, unsigned short language) {
    // Defaults goes first: it clears the title and lines and resets the options, and would wipe
    // the caller's values if it came later.
    Defaults(HC_CUSTOM, percentDimension);
    m_Title = title;
    m_Items = lines;
    m_Options = options;
    m_Language = language;
}

void CHolterCategory::Defaults(HOLTER_CATEGORIES type, int percentDimension) {
    m_Options = CReportRectOptions();
    m_Options.PenWidth = 1;   // quarter millimetres on the page
    m_Options.FontHeight = 4; // millimetres on the page
    // The analysis lines lay their figures out in cells; shown raw, the markup would fill the box.
    m_Options.bFormattedText = type == HC_ANALYSIS_DATA;
    m_PercentDimension = percentDimension;
    m_Type = type;
    // The category's number is also its caption's id in the translation table. A type outside the
    // known range keeps the title and lines it had.
    if (type == HC_CUSTOM)
        m_Title.clear();
    else if (type >= HC_SUBJECT_DATA && type <= HC_TREATMENT)
        m_Title = Caption(static_cast<unsigned>(type));
    else
        return;
    m_Items.clear();
}

void CHolterCategory::AddItems(const std::vector<std::string>& lines) {
    // Lines added to a box that is still empty take the place of the computed ones, since Items
    // computes only when it holds none.
    m_Items.insert(m_Items.end(), lines.begin(), lines.end());
}

std::string CHolterCategory::Caption(unsigned id) const {
    return CHolterReportTranslationTable().GetString(m_Language, id);
}

std::vector<std::string> CHolterCategory::Items(CHolterBase* recording) {
    // Lines once held are returned as they are, so later changes to the recording do not show
    // until Defaults clears them. Without a recording nothing is computed, and a later call with
    // one can still do it.
    if (!m_Items.empty() || m_Type < HC_SUBJECT_DATA || m_Type > HC_TREATMENT || !recording)
        return m_Items;
    // Made whole before they are kept: a failure leaves the box empty rather than with a part of its lines.
    m_Items = ComputeItems(recording);
    return m_Items;
}

std::vector<std::string> CHolterCategory::ComputeItems(CHolterBase* recording) const {
    // The accessors may add empty elements while reading, so they read a copy of the document.
    Aecg::CAnnotatedECG doc = recording->GetAnnotatedECG() ? *recording->GetAnnotatedECG() : Aecg::CAnnotatedECG();
    const std::string undef = "---";
    switch (m_Type) {
    case HC_SUBJECT_DATA:
        return {"ID: " + Aecg::GetSubjectId(doc, undef), Caption(6) + ": " + Aecg::GetSubjectFullName(doc, ""),
                Caption(7) + ": " + Aecg::GetSubjectBirthDate(doc, "%d-%b-%Y", undef),
                Caption(8) + ": " + GetSubjectAgeText(doc, undef),
                Caption(9) + ": " + ReportFields::GetSubjectGender(doc, undef)};
    case HC_STUDY_VISIT_DATA:
        return {Caption(10) + ": " + ReportFields::GetProtocolId(doc, undef),
                Caption(11) + ": " + ReportFields::GetSiteId(doc, undef),
                Caption(12) + ": " + ReportFields::GetInvestigatorId(doc, undef),
                Caption(13) + ": " + ReportFields::GetVisitId(doc, undef),
                Caption(14) + ": " + Aecg::GetSeriesStartTimeText(doc, "%d-%b-%Y %H:%M:%S", 0, undef),
                Caption(15) + ": " +
                    FormatTimeSpan(boost::posix_time::milliseconds(RecordingLengthMs(recording)), "%Dd %H:%M:%S")};
    case HC_MACHINE_DATA:
        return {Caption(16) + ": " + ReportFields::GetSeriesDeviceModel(doc, 0, undef),
                Caption(17) + ": " + ReportFields::GetSeriesDeviceId(doc, 0, undef),
                "Software: " + ReportFields::GetSeriesDeviceSoftware(doc, 0, undef),
                Caption(18) + ": " + ReportFields::GetSeriesDeviceManufacturer(doc, 0, undef)};
    case HC_ANALYSIS_DATA:
        return AnalysisItems(recording);
    case HC_TREATMENT:
        return {Aecg::GetControlVariableText(doc, Aecg::MakeLoincCode("41972-1", "Current medication reported"), " "),
                Caption(34) + ": " +
                    Aecg::GetControlVariableText(doc, Aecg::MakeControlVariableCode("REFERRED_BY", "Referred By"), "")};
    default:
        return {};
    }
}

// Lines hold a left and a right part split by a tab: the beat count stands beside the heading, the
// noise text beside the RR row, and the HR row has an empty left part. These three lines are made
// even without data; the episode and ectopy lines follow when they apply.
std::vector<std::string> CHolterCategory::AnalysisItems(CHolterBase* recording) const {
    CECGAnnotationSet& set = recording->GetAnnotationSet();
    const unsigned rate = recording->GetSampleRate();
    const CECGAnnotationSet::AnnotationList noise = set.GetAnnotationsOfMode(AM_NOISE);
    const long beats = static_cast<long>(set.GetAnnotationsOfMode(AM_BEAT).size());
    const long artefacts = static_cast<long>(set.GetAnnotationsOfType(AT_BEAT_ARTEFACT).size());
    const long calibrations = static_cast<long>(set.GetAnnotationsOfType(AT_BEAT_CALIB).size());
    // Calibration and artefact marks are taken to be among the beats, so they come off: 1000 beats
    // with 10 calibrations and 40 artefacts leave 950. This total is also the base of the ectopy
    // percentages.
    const long totalQRS = beats - calibrations - artefacts;

    const CRRStatistics stats = ComputeRRStats(recording);
    std::string header, rrRow, hrRow;
    // A mean of 0 says that no RR value was counted; heading and rows then stay empty instead of
    // showing zeros.
    if (stats.MeanRR > 0) {
        const ptime start = RecordingStart(recording);
        // Positions are sample numbers. The division drops the part of a second, so sample 1300 at
        // 500 Hz is shown 2 s after the start. Without a sample rate the start itself is shown.
        auto at = [&](int position) {
            return Core::Join(
                {"(", GetTimeString(recording, start + seconds(rate ? position / static_cast<int>(rate) : 0)), ")"});
        };
        // The time cells hold "(D1 07:42:35)" with room to spare, so that a time never runs into the figure after
        // it and each figure stands under its heading.
        constexpr int kLabel = 18, kFigure = 10, kTime = 26;
        // The six widths add up to 100 (18 + 10 + 26 + 10 + 26 + 10). The row below must keep the
        // same order and widths, or the figures leave their headings.
        header = Cell(kLabel, "") + Cell(kFigure, "Min") + Cell(kTime, "") + Cell(kFigure, "Max") + Cell(kTime, "") +
                 Cell(kFigure, Caption(22));
        const auto row = [&](const char* label, int min, int minAt, int max, int maxAt, float mean) {
            return Cell(kLabel, label) + Cell(kFigure, FormatText("%d", min)) + Cell(kTime, at(minAt)) +
                   Cell(kFigure, FormatText("%d", max)) + Cell(kTime, at(maxAt)) +
                   Cell(kFigure, FormatText("%d", RoundToInt(mean)));
        };
        rrRow = row("RR (ms)", stats.MinRR, stats.MinRRPosition, stats.MaxRR, stats.MaxRRPosition, stats.MeanRR);
        hrRow = row("HR (bpm)", stats.MinHR, stats.MinHRPosition, stats.MaxHR, stats.MaxHRPosition, stats.MeanHR);
    }

    std::string noiseText;
    if (!noise.empty()) {
        const double noiseMs = DurationsMs(noise, rate);
        const double lengthMs = static_cast<double>(RecordingLengthMs(recording));
        // Noise is measured against the whole recording: 432000 ms in 86400000 ms is 0.5 %. An
        // unknown length gives 0 rather than a division by zero.
        const double percentage = lengthMs > 0 ? noiseMs * 100.0 / lengthMs : 0.0;
        // The first duration is the sum of the RR intervals, also of those left out of the
        // extremes. Both durations are in milliseconds and are cut to whole seconds.
        noiseText = FormatText(
            "%s: %s, %s: %s (%.1f%%)", Caption(19).c_str(),
            FormatTimeSpan(seconds(static_cast<long>(stats.RRSum / 1000)), "%Dd %H:%M:%S").c_str(), Caption(20).c_str(),
            FormatTimeSpan(seconds(static_cast<long>(noiseMs / 1000)), "%Dd %H:%M:%S").c_str(), percentage);
    }

    std::vector<std::string> lines;
    lines.push_back((totalQRS > 0 ? FormatText("%s: %ld", Caption(21).c_str(), totalQRS) : std::string(" ")) + "\t" +
                    header);
    lines.push_back(noiseText + "\t" + rrRow);
    lines.push_back("\t" + hrRow);
    // AT_AVB_1 stands here for the four AV block types, which share one line. Of these types, only
    // AT_AFIB gets a line when it has no episodes.
    for (const ANNOTATION_TYPE type : {AT_AFIB, AT_ATRIAL_FLUTTER, AT_ATRIAL_TACHYCARDIA, AT_AVB_1,
                                       AT_VENTRICULAR_FIBRILLATION, AT_VENTRICULAR_FLUTTER, AT_TORSADE_DE_POINTES}) {
        const std::string line = GetAnnotDescriptionLine(recording, type, type == AT_AFIB);
        if (!line.empty())
            lines.push_back(line);
    }
    if (totalQRS > 0) {
        const long pvc = static_cast<long>(set.GetAnnotationsOfType(AT_BEAT_PVC).size());
        const long svpb = static_cast<long>(set.GetAnnotationsOfType(AT_BEAT_SPRVNT).size());
        lines.push_back("");
        lines.push_back("VPB\tSVPB");
        lines.push_back(FormatText("%s: %ld (%.2f%%)\t%s: %ld (%.2f%%)", Caption(28).c_str(), pvc,
                                   pvc * 100.0 / totalQRS, Caption(28).c_str(), svpb, svpb * 100.0 / totalQRS));
    }
    return lines;
}

std::string CHolterCategory::GetAnnotDescriptionLine(CHolterBase* recording, ANNOTATION_TYPE type,
                                                     bool showEmpty) const {
    CECGAnnotationSet& set = recording->GetAnnotationSet();
    // Block types are only counted together, without a duration: two of one type and one of
    // another give 3.
    if (type == AT_AVB_1) {
        std::size_t blocks = 0;
        for (const ANNOTATION_TYPE block : {AT_AVB_1, AT_AVB2_TYPE1, AT_AVB2_TYPE2, AT_AVB_3})
            blocks += set.GetAnnotationsOfType(block).size();
        return blocks > 0 ? FormatText("%s: %zu", Caption(57).c_str(), blocks) : std::string();
    }
    const CECGAnnotationSet::AnnotationList episodes = set.GetAnnotationsOfType(type);
    const std::string name = GetAnnotationString(CAnnotationID(type), m_Language);
    if (episodes.empty())
        return showEmpty ? name + ": -" : std::string();
    const double totalMs = DurationsMs(episodes, recording->GetSampleRate());
    const std::string span = FormatTimeSpan(seconds(RoundToInt(totalMs / 1000)), "%Dd %H:%M:%S");
    if (type == AT_AFIB) {
        const double lengthMs = static_cast<double>(RecordingLengthMs(recording));
        const double percentage = lengthMs > 0 ? totalMs * 100.0 / lengthMs : 0.0; // unknown length: no claim
        // Episodes adding up to the whole recording are replaced by one caption without figures;
        // below that, 6 h of 24 h show as 25.00 %.
        if (percentage >= 100)
            return Caption(33);
        return FormatText("%s: %zu, %s: %s (%.2f%%)", name.c_str(), episodes.size(), Caption(29).c_str(), span.c_str(),
                          percentage);
    }
    return FormatText("%s: %zu, %s: %s", name.c_str(), episodes.size(), Caption(29).c_str(), span.c_str());
}

std::string CHolterCategory::GetTimeString(const CHolterBase* recording, const ptime& time) {
    std::string text;
    // The day is written only for recordings longer than 24 h (86400000 ms) and counts blocks of
    // 24 h from the start, not calendar days: 25 h in is 25 / 24 + 1 = D2, whereas a time just
    // after a midnight passed at 4 h is still D1.
    if (RecordingLengthMs(recording) > 86400000LL)
        text = FormatText("D%ld ", static_cast<long>((time - RecordingStart(recording)).hours() / 24 + 1));
    const time_duration clock = time.time_of_day();
    text += FormatText("%02d:%02d:%02d", static_cast<int>(clock.hours()), static_cast<int>(clock.minutes()),
                       static_cast<int>(clock.seconds()));
    const long fraction = static_cast<long>(clock.total_microseconds() % 1000000);
    if (fraction != 0)
        text += FormatText(".%06ld", fraction);
    return text;
}

// With beats in the set, RR and heart-rate values are read from each beat; without them, from bare
// RR annotations, with the rates computed on the side. Intervals are in milliseconds and positions
// are sample numbers. Extremes and means are 0 when nothing was counted.
CRRStatistics CHolterCategory::ComputeRRStats(CHolterBase* recording) {
    CRRStatistics stats;
    CECGAnnotationSet& set = recording->GetAnnotationSet();
    const unsigned rate = recording->GetSampleRate();
    // The beats' values are read where they are packed, those made here too, and removed so when they were made.
    const CECGAnnotationSet::CPackedBeatValuesReader packed(set);
    // The order of these locals matters: they are destroyed in reverse, so heart rates go first,
    // then RR values, both while packed still exists.
    const CTemporaryAnnotations temporaryRR(set, AT_RR_VALUE, true,
                                            [&] { Editing::ComputeRRAnnotations(&set, static_cast<int>(rate)); });
    const bool hasBeats = set.HasAnnotationOfMode(AM_BEAT);
    // Beats whose heart rates were never made (an analysis run from the command line that goes straight on to the
    // report) get them over the trailing 10 s with every beat counted, as a recording opened in the window does.
    const CTemporaryAnnotations temporaryHR(
        set, AT_HR, hasBeats, [&] { Editing::ComputeHRAnnotations(&set, static_cast<int>(rate), false, 10); });
    CExtremes rr, hr;

    if (hasBeats) {
        // A premature beat (V or SV) and the beat after a V beat have intervals shaped by the ectopy, so they stay
        // out of the extremes and the mean; every beat's interval counts towards the analysed time.
        ANNOTATION_TYPE previous = AT_CUSTOM;
        for (auto it = set.begin(); it != set.end(); ++it) {
            const CECGAnnotationPtr& beat = *it;
            // An artefact is passed over before previous is updated, so a beat after a V beat and
            // an artefact still counts as following the V beat.
            if (!beat || beat->GetMode() != AM_BEAT || beat->GetType() == AT_BEAT_ARTEFACT)
                continue;
            const double value = LastChildNumber(it.node, AT_RR_VALUE);
            stats.RRSum += value;
            const ANNOTATION_TYPE type = beat->GetType();
            // previous must still be the beat before this one here, so it is updated after the
            // test. For N 800, V 500, N 1100, N 800 ms the sum is 3200, while the extremes and the
            // mean come from the two 800s.
            const bool counted = !Editing::IsRRLeftOutOfExtremes(type, previous);
            previous = type;
            if (counted && value != 0)
                rr.Add(value, beat->GetStart());
            // Heart rates are not subject to that exclusion; a rate on an ectopic beat counts too.
            const double rateValue = LastChildNumber(it.node, AT_HR);
            if (rateValue != 0)
                hr.Add(rateValue, beat->GetStart());
        }
        stats.MinHR = hr.Min;
        stats.MaxHR = hr.Max;
        stats.MeanHR = hr.Mean();
        stats.MinHRPosition = hr.MinPosition;
        stats.MaxHRPosition = hr.MaxPosition;
    } else {
        // The three vectors run in parallel: one index means the same RR annotation in each, which
        // placing the extremes below relies on.
        std::vector<std::int64_t> times;
        std::vector<int> values;
        std::vector<double> positions;
        for (auto it = set.begin(); it != set.end(); ++it) {
            const CECGAnnotationPtr& annotation = *it;
            if (!annotation || annotation->GetType() != AT_RR_VALUE || std::isnan(annotation->GetStart()))
                continue;
            const double value = annotation->GetValue().GetNumber();
            times.push_back(rate ? static_cast<std::int64_t>(annotation->GetStart() / rate * 1000) : 0);
            // A value of 0 is passed on as -1 instead of being skipped, which keeps the vectors
            // aligned.
            values.push_back(value == 0 ? -1 : static_cast<int>(value));
            positions.push_back(annotation->GetStart());
            stats.RRSum += value;
            if (value != 0)
                rr.Add(value, annotation->GetStart());
        }
        // Each rate belongs to the RR value that ends its window: the extremes are placed where they occur.
        std::vector<int> rates;
        ComputeWindowedHeartRates(times, values, rates, 10);
        // rates must not be longer than positions; negative entries are no rates and are passed
        // over.
        for (std::size_t i = 0; i < rates.size(); ++i)
            if (rates[i] >= 0)
                hr.Add(rates[i], positions[i]);
        stats.MinHR = hr.Min;
        stats.MaxHR = hr.Max;
        stats.MeanHR = hr.Mean();
        stats.MinHRPosition = hr.MinPosition;
        stats.MaxHRPosition = hr.MaxPosition;
    }
    stats.MinRR = rr.Min;
    stats.MaxRR = rr.Max;
    stats.MeanRR = rr.Mean();
    stats.MinRRPosition = rr.MinPosition;
    stats.MaxRRPosition = rr.MaxPosition;
    return stats;
}

// For 90061 s and "%Dd %H:%M:%S" there are 25 hours in total and 1 day, so the hours drop to 1 and
// the text is "1d 01:01:01". Without a %D token the hours keep the days and read 25. %M is
// minutes, %m milliseconds; anything below a millisecond is dropped.
std::string FormatTimeSpan(const time_duration& span, const std::string& format) {
    const std::int64_t us = span.total_microseconds();
    std::int64_t hours = us / 3600000000LL;
    const std::int64_t days = hours / 24;
    const std::int64_t minutes = (us / 60000000LL) % 60;
    const std::int64_t secs = (us / 1000000LL) % 60;
    const std::int64_t ms = (us % 1000000LL) / 1000;
    std::string text = format;
    auto replaceAll = [&text](const std::string& token, const std::string& value) {
        for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
            text.replace(at, token.size(), value);
    };
    if (text.find("%D") != std::string::npos) {
        if (days > 0) {
            replaceAll("%D", std::to_string(days));
            hours -= days * 24;
        } else {
            // With no full day the token goes together with its unit, up to the next token: "%Dd
            // %H:%M:%S" becomes "%H:%M:%S". If no token follows, only %D itself is removed and the
            // text after it stays.
            const std::size_t at = text.find("%D");
            const std::size_t next = text.find('%', at + 2);
            if (next == std::string::npos)
                replaceAll("%D", "");
            else
                text.erase(at, next - at);
        }
    }
    replaceAll("%H", FormatText(hours < 100 ? "%02lld" : "%lld", static_cast<long long>(hours)));
    replaceAll("%M", FormatText("%02lld", static_cast<long long>(minutes)));
    replaceAll("%S", FormatText("%02lld", static_cast<long long>(secs)));
    replaceAll("%m", FormatText("%03lld", static_cast<long long>(ms)));
    return text;
}

void ComputeWindowedHeartRates(const std::vector<std::int64_t>& times, const std::vector<int>& rr,
                               std::vector<int>& rates, int windowSeconds) {
    rates = WindowedHeartRates(times, rr, windowSeconds);
}

} // namespace Velt::Graphics
