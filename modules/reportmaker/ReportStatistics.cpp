#include "modules/reportmaker/ReportStatistics.h"

#include "graphics/holterreport/HolterCategory.h"
#include "graphics/holterreport/HolterTimes.h"
#include "model/Duration.h"
#include "model/ECGAnnotationSet.h"
#include "model/HolterBase.h"
#include "model/Rounding.h"
#include "model/TextFormat.h"
#include "modules/reportmaker/ReportMakerOptions.h"
#include "modules/reportmaker/ReportMakerTranslationTable.h"
#include "modules/reportmaker/ReportSTTable.h"

#include <algorithm>
#include <cmath>

namespace Velt::ReportMaker {

using namespace Velt::AnnotationSpecification;
using boost::posix_time::ptime;
using boost::posix_time::seconds;
using Velt::Graphics::CHolterCategory;

namespace {

using AnnotationList = CECGAnnotationSet::AnnotationList;

// The episode's children in pre-order, read as numbers: the last child of each type counts.
struct SChildren {
    int rr = 0; // trunc(60000 / mean heart rate); 0 without one
    int beats = 0, mean = 0, max = 0, min = 0;
    double meanRR = 0; // the first mean RR or mean heart rate child as a heart rate, 0 without one
};

SChildren ReadChildren(CECGAnnotationSet& set, const CECGAnnotation& episode) {
    SChildren c;
    bool firstRate = true;
    const AnnotationList below = set.GetAnnotationsBelow(&episode);
    for (const CECGAnnotationPtr& child : below) {
        const ANNOTATION_TYPE type = child->GetType();
        if (type != AT_HRe_AVR && type != AT_NR_OF_BEATS && type != AT_HRe_MAX && type != AT_HRe_MIN &&
            type != AT_RRe_AVR)
            continue;
        const double value = child->GetValue().GetNumber();
        switch (type) {
        case AT_HRe_AVR:
            // A mean heart rate of 0 gives no finite RR: the episode is taken as one without a rate.
            c.rr = value > 0 ? static_cast<int>(60000.0 / value) : 0;
            c.mean = static_cast<int>(value);
            if (firstRate)
                c.meanRR = value;
            firstRate = false;
            break;
        case AT_RRe_AVR:
            if (firstRate)
                c.meanRR = value > 0 ? 60000.0 / value : 0;
            firstRate = false;
            break;
        case AT_NR_OF_BEATS:
            c.beats = static_cast<int>(value);
            break;
        case AT_HRe_MAX:
            c.max = static_cast<int>(value);
            break;
        case AT_HRe_MIN:
            c.min = static_cast<int>(value);
            break;
        default:
            break;
        }
    }
    return c;
}

std::string Caption(unsigned short language, unsigned id) {
    return ReportCaption(language, id);
}

ptime Moment(const CHolterBase& recording, const CECGAnnotation& episode) {
    const unsigned rate = recording.GetSampleRate();
    return Velt::Graphics::RecordingStart(&recording) +
           seconds(rate ? static_cast<long>(episode.GetStart() / rate) : 0);
}

std::string MomentText(const CHolterBase& recording, const CECGAnnotation& episode) {
    return CHolterCategory::GetTimeString(&recording, Moment(recording, episode));
}

// Longest and fastest of runs or tachycardias: the texts of the left (ventricular) and right column.
struct SExtremeTexts {
    std::string longest = ": -";
    std::string fastest = ": -";
};

SExtremeTexts RunTexts(CHolterBase& recording, ANNOTATION_TYPE type, unsigned short language) {
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    const AnnotationList runs = set.GetAnnotationsOfType(type);
    const CECGAnnotation* longest = nullptr;
    const CECGAnnotation* fastest = nullptr;
    int longestBeats = 0, longestRR = 0, fastestRR = 0, fastestBeats = 0;
    bool rrSeen = false;
    for (const CECGAnnotationPtr& run : runs) {
        const SChildren c = ReadChildren(set, *run);
        if (c.beats > longestBeats) {
            longestBeats = c.beats;
            longestRR = c.rr;
            longest = run.get();
        }
        if (c.rr > 0 && (!rrSeen || c.rr < fastestRR)) {
            rrSeen = true;
            fastestRR = c.rr;
            fastestBeats = c.beats;
            fastest = run.get();
        }
    }
    SExtremeTexts texts;
    auto text = [&](const CECGAnnotation& run, int beats, int rr) {
        return FormatText("%s %s, %d %s, HR: %d bpm", Caption(language, 23).c_str(), MomentText(recording, run).c_str(),
                          beats, Caption(language, 1025).c_str(), rr > 0 ? 60000 / rr : 0);
    };
    if (longest)
        texts.longest = text(*longest, longestBeats, longestRR);
    if (fastest)
        texts.fastest = text(*fastest, fastestBeats, fastestRR);
    return texts;
}

SExtremeTexts TachyTexts(CHolterBase& recording, ANNOTATION_TYPE type, unsigned short language) {
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    const int rate = static_cast<int>(recording.GetSampleRate());
    const AnnotationList episodes = set.GetAnnotationsOfType(type);
    const CECGAnnotation* longest = nullptr;
    const CECGAnnotation* fastest = nullptr;
    double longestD = 0, fastestD = 0;
    int longestRR = 0, fastestRR = 0;
    for (const CECGAnnotationPtr& episode : episodes) {
        const double d = episode->GetDurationMs(rate) / 1000.0;
        const SChildren c = ReadChildren(set, *episode);
        if (d > longestD) {
            longestD = d;
            longestRR = c.rr;
            longest = episode.get();
        }
        if (c.rr > 0 && (!fastest || c.rr < fastestRR)) {
            fastestRR = c.rr;
            fastestD = d;
            fastest = episode.get();
        }
    }
    SExtremeTexts texts;
    if (longest) {
        texts.longest = FormatText("%s %s, %.2f s", Caption(language, 23).c_str(),
                                   MomentText(recording, *longest).c_str(), longestD);
        if (longestRR > 0)
            texts.longest += FormatText(", HR: %d bpm", RoundToInt(60000.0 / longestRR));
    }
    if (fastest)
        texts.fastest = FormatText("%s %s, %.2f s, HR: %d bpm", Caption(language, 23).c_str(),
                                   MomentText(recording, *fastest).c_str(), fastestD, RoundToInt(60000.0 / fastestRR));
    return texts;
}

// "%s: %d" followed by the longest episode's duration and clock time, for bigeminy and trigeminy. The time has the
// whole seconds only, and the day of the recording ("D2 08:37:28") when the recording is longer than a day, as every
// other time of the summary: a clock time alone names two moments of such a recording.
std::string GeminyText(CHolterBase& recording, ANNOTATION_TYPE type, unsigned caption, unsigned short language) {
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    const int rate = static_cast<int>(recording.GetSampleRate());
    const AnnotationList episodes = set.GetAnnotationsOfType(type);
    std::string text = FormatText("%s: %d", Caption(language, caption).c_str(), static_cast<int>(episodes.size()));
    const CECGAnnotation* longest = nullptr;
    double longestD = 0;
    for (const CECGAnnotationPtr& episode : episodes) {
        const double d = episode->GetDurationMs(rate) / 1000.0;
        if (d > longestD) {
            longestD = d;
            longest = episode.get();
        }
    }
    if (!episodes.empty()) {
        const ptime at = longest ? Moment(recording, *longest) : Velt::Graphics::RecordingStart(&recording);
        const ptime whole(at.date(), seconds(static_cast<long>(at.time_of_day().total_seconds())));
        text += FormatText(", %s (%.2f s) at %s", Caption(language, 1026).c_str(), longestD,
                           CHolterCategory::GetTimeString(&recording, whole).c_str());
    }
    return text;
}

std::string PauseText(CHolterBase& recording, ANNOTATION_TYPE type, unsigned caption, unsigned short language) {
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    const int rate = static_cast<int>(recording.GetSampleRate());
    const AnnotationList episodes = set.GetAnnotationsOfType(type);
    const CECGAnnotation* longest = nullptr;
    float longestD = 0;
    for (const CECGAnnotationPtr& episode : episodes) {
        const float d = static_cast<float>(episode->GetDurationMs(rate) / 1000.0);
        if (d > longestD) {
            longestD = d;
            longest = episode.get();
        }
    }
    return FormatText("%s: %d, %s (%.2fs) %s %s", Caption(language, caption).c_str(), static_cast<int>(episodes.size()),
                      Caption(language, 1026).c_str(), double(longestD), Caption(language, 23).c_str(),
                      longest ? MomentText(recording, *longest).c_str() : "");
}

} // namespace

std::vector<std::string> BuildHrvLines(CECGAnnotationSet& set) {
    // The measures of the whole recording: measured values of the custom type, the first of each label in the set.
    const char* const labels[] = {"PNN50", "SDNN", "RMSSD"};
    CECGAnnotationPtr found[3];
    for (const CECGAnnotationPtr& a : set.GetAnnotationsOfType(AT_CUSTOM)) {
        const CAnnotationID& id = a->GetAnnotationID();
        if (id.GetMode() != AM_NUMERIC || a->GetTemplateNumber() != 1)
            continue;
        const std::string label = id.GetLabel();
        for (int i = 0; i < 3; ++i)
            if (!found[i] && label == labels[i])
                found[i] = a;
    }
    std::vector<std::string> lines;
    for (int i = 0; i < 3; ++i)
        if (found[i])
            lines.push_back(std::string(labels[i]) + ": " + found[i]->GetValueText());
    if (!lines.empty())
        lines.insert(lines.begin(), "HRV");
    return lines;
}

std::vector<std::string> BuildAnalysisLines(CHolterBase& recording, unsigned short language, bool multiday,
                                            int stChannelMask) {
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    auto count = [&](ANNOTATION_TYPE type) { return static_cast<int>(set.GetAnnotationsOfType(type).size()); };
    std::vector<std::string> lines;
    std::size_t gateTypes = 0;
    for (const ANNOTATION_TYPE type :
         {AT_AFIB, AT_ATRIAL_FLUTTER, AT_ATRIAL_TACHYCARDIA, AT_AVB_1, AT_AVB2_TYPE1, AT_AVB2_TYPE2, AT_AVB_3})
        gateTypes += set.GetAnnotationsOfType(type).size();
    if (set.GetAnnotationsOfMode(AM_RHYTHM).size() != gateTypes) {
        auto pair = [&](unsigned leftCaption, ANNOTATION_TYPE left, unsigned rightCaption, ANNOTATION_TYPE right) {
            lines.push_back(FormatText("%s: %d\t%s: %d", Caption(language, leftCaption).c_str(), count(left),
                                       Caption(language, rightCaption).c_str(), count(right)));
        };
        auto extremes = [&](const SExtremeTexts& v, const SExtremeTexts& s, bool both) {
            // One line per extreme that either side has; with both, the second side follows after a tab.
            const auto extreme = [&](int caption, const std::string& left, const std::string& right) {
                if (left == ": -" && right == ": -")
                    return;
                const std::string label = FormatText("  - %s ", Caption(language, caption).c_str());
                std::string line = label + left;
                if (both) {
                    line += '\t';
                    line += label;
                    line += right;
                }
                lines.push_back(line);
            };
            extreme(1026, v.longest, s.longest);
            extreme(1027, v.fastest, s.fastest);
        };
        if (!multiday) {
            pair(51, AT_SINGLE_V, 52, AT_SINGLE_SVPB);
            pair(53, AT_V_COUPLED, 54, AT_SV_COUPLED);
            pair(55, AT_V_RUN, 56, AT_SV_RUN);
            const SExtremeTexts v = RunTexts(recording, AT_V_RUN, language);
            const SExtremeTexts s = RunTexts(recording, AT_SV_RUN, language);
            if (v.longest != ": -" || s.longest != ": -") {
                lines.push_back(FormatText("  - %s ", Caption(language, 1026).c_str()) + v.longest + "\t" +
                                FormatText("  - %s ", Caption(language, 1026).c_str()) + s.longest);
                lines.push_back(FormatText("  - %s ", Caption(language, 1027).c_str()) + v.fastest + "\t" +
                                FormatText("  - %s ", Caption(language, 1027).c_str()) + s.fastest);
            }
            lines.push_back(GeminyText(recording, AT_V_BIGEMINY, 44, language) + "\t" +
                            GeminyText(recording, AT_SV_BIGEMINY, 45, language));
            lines.push_back(GeminyText(recording, AT_V_TRIGEMINY, 46, language) + "\t" +
                            GeminyText(recording, AT_SV_TRIGEMINY, 47, language));
            pair(48, AT_VENT_TACHY, 49, AT_SPRVNT_TACHY);
        } else {
            lines.push_back(FormatText("%s: %d", Caption(language, 48).c_str(), count(AT_VENT_TACHY)));
        }
        extremes(TachyTexts(recording, AT_VENT_TACHY, language),
                 multiday ? SExtremeTexts{} : TachyTexts(recording, AT_SPRVNT_TACHY, language), !multiday);
        if (!multiday) {
            lines.push_back(FormatText("%s: %d", Caption(language, 50).c_str(), count(AT_BRADY)));
            const int rate = static_cast<int>(recording.GetSampleRate());
            const AnnotationList bradies = set.GetAnnotationsOfType(AT_BRADY);
            const CECGAnnotation *longest = nullptr, *slowest = nullptr;
            double longestD = 0, slowestD = 0;
            int longestRR = 0, slowestRR = 0;
            for (const CECGAnnotationPtr& episode : bradies) {
                const double d = episode->GetDurationMs(rate) / 1000.0;
                const SChildren c = ReadChildren(set, *episode);
                if (!longest || d > longestD) {
                    longestD = d;
                    longestRR = c.rr;
                    longest = episode.get();
                }
                if (c.rr > 0 && (!slowest || c.rr > slowestRR)) {
                    slowestRR = c.rr;
                    slowestD = d;
                    slowest = episode.get();
                }
            }
            if (longest) {
                std::string line =
                    FormatText("  - %s %s %s, %.2f s", Caption(language, 1026).c_str(), Caption(language, 23).c_str(),
                               MomentText(recording, *longest).c_str(), longestD);
                if (longestRR > 0)
                    line += FormatText(", HR: %d bpm", RoundToInt(60000.0 / longestRR));
                lines.push_back(line);
            }
            if (slowest)
                lines.push_back(FormatText("  - %s %s %s, %.2f s, HR: %d bpm", Caption(language, 1028).c_str(),
                                           Caption(language, 23).c_str(), MomentText(recording, *slowest).c_str(),
                                           slowestD, RoundToInt(60000.0 / slowestRR)));
        }
        std::string pauses = count(AT_PAUSE) > 0 ? PauseText(recording, AT_PAUSE, 42, language)
                                                 : FormatText("%s: 0", Caption(language, 42).c_str());
        if (count(AT_PROLONGED_RR_INT) > 0) {
            pauses += '\t';
            pauses += PauseText(recording, AT_PROLONGED_RR_INT, 43, language);
        }
        lines.push_back(pauses);
    }
    if (!multiday) {
        const std::vector<std::string> hrv = BuildHrvLines(set);
        if (!hrv.empty()) {
            lines.emplace_back();
            lines.insert(lines.end(), hrv.begin(), hrv.end());
        }
    }
    const std::vector<std::string> st = BuildSTLines(recording, language, stChannelMask);
    if (!st.empty()) {
        lines.emplace_back();
        lines.insert(lines.end(), st.begin(), st.end());
    }
    return lines;
}

double EpisodeSortKey(CHolterBase& recording, const CECGAnnotation& episode) {
    if (episode.GetMode() != AM_RHYTHM)
        return -999999;
    const double length = episode.GetEnd() - episode.GetStart();
    switch (episode.GetType()) {
    case AT_SPRVNT_TACHY:
    case AT_VENT_TACHY: {
        const SChildren c = ReadChildren(recording.GetAnnotationSet(), episode);
        return c.meanRR > 0 ? c.meanRR : length;
    }
    case AT_SV_RUN:
    case AT_V_RUN: {
        CECGAnnotationSet& set = recording.GetAnnotationSet();
        const CECGAnnotationPtr beats = set.FindAnnotationOfType(AT_NR_OF_BEATS, &episode);
        return beats ? beats->GetValue().GetNumber() : length;
    }
    default:
        return length;
    }
}

std::vector<std::string> GetEpisodeLines(CHolterBase& recording, ANNOTATION_TYPE type) {
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    const int rate = static_cast<int>(recording.GetSampleRate());
    AnnotationList episodes = set.GetAnnotationsOfType(type);
    std::vector<std::pair<double, CECGAnnotationPtr>> keyed;
    for (const CECGAnnotationPtr& episode : episodes)
        keyed.emplace_back(EpisodeSortKey(recording, *episode), episode);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> lines;
    for (const auto& [key, episode] : keyed) {
        const double ms = episode->GetDurationMs(rate);
        std::string line = FormatText("Start Time: %s\tLength: %s", MomentText(recording, *episode).c_str(),
                                      FormatDuration(DurationOfMs(ms), true, false).c_str());
        const SChildren c = ReadChildren(set, *episode);
        if (c.beats > 0)
            line += FormatText("\t# of beats: %d", c.beats);
        if (c.mean >= 1 && c.max >= 1)
            line += FormatText("\tHR mean(min/max): %d(%d/%d) bpm", c.mean, c.min, c.max);
        else if (c.mean >= 1)
            line += FormatText("\tHR mean: %d bpm", c.mean);
        else if (c.max >= 1)
            line += FormatText("\tHR min/max: %d/%d bpm", c.min, c.max);
        lines.push_back(line);
    }
    return lines;
}

std::vector<EpisodePage> BuildEpisodePages(CHolterBase& recording, const CReportMakerOptions& options) {
    std::vector<EpisodePage> pages;
    std::vector<ANNOTATION_TYPE> types;
    for (const auto& [wanted, type] :
         {std::pair{options.AfibList, AT_AFIB}, std::pair{options.PauseList, AT_PAUSE},
          std::pair{options.VTList, AT_VENT_TACHY}, std::pair{options.SVTList, AT_SPRVNT_TACHY},
          std::pair{options.VRunList, AT_V_RUN}, std::pair{options.SRunList, AT_SV_RUN}})
        if (wanted)
            types.push_back(type);
    std::sort(types.begin(), types.end());
    int used = 0;
    EpisodePage page;
    for (const ANNOTATION_TYPE type : types) {
        const std::vector<std::string> lines = GetEpisodeLines(recording, type);
        std::size_t next = 0;
        while (next < lines.size()) {
            used += 2;
            const std::size_t take =
                std::min<std::size_t>(static_cast<std::size_t>(std::max(0, 59 - used)), lines.size() - next);
            page[type].assign(lines.begin() + long(next), lines.begin() + long(next + take));
            next += take;
            used += static_cast<int>(take);
            if (used > 56) {
                pages.push_back(std::move(page));
                page.clear();
                used = 0;
            }
        }
    }
    if (!page.empty())
        pages.push_back(std::move(page));
    return pages;
}

} // namespace Velt::ReportMaker
