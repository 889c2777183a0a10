#include "modules/reportmaker/ReportSTTable.h"

#include "model/Duration.h"
#include "model/ECGAnnotationSet.h"
#include "model/HolterBase.h"
#include "model/HolterECG.h"
#include "model/TextFormat.h"
#include "modules/reportmaker/ReportMakerTranslationTable.h"

#include <boost/algorithm/string/predicate.hpp>

#include <cstdlib>
#include <optional>

namespace Velt::ReportMaker {

using namespace Velt::AnnotationSpecification;

namespace {

struct SLeadColumn {
    CLeadID lead;
    int total = 0;
    std::optional<int> elevation, depression, longest, heartRate;
};

bool SameLead(const CLeadID& a, const CLeadID& b) {
    if (a.GetSpec() == LeadSpecification::LEAD_CUSTOM && b.GetSpec() == LeadSpecification::LEAD_CUSTOM)
        return boost::iequals(a.GetLabel(), b.GetLabel());
    return a.GetSpec() == b.GetSpec();
}

std::string Cell(int width, const std::string& text) {
    return FormatText("<cell width=%d>", width) + text + "</cell>";
}

std::string Duration(int ms) {
    const long seconds = ms <= 3600000 ? ms / 1000 : ms / 60000 * 60;
    return FormatDuration(boost::posix_time::seconds(seconds), false, true);
}

} // namespace

std::vector<std::string> BuildSTLines(CHolterBase& recording, unsigned short language, int channelMask) {
    std::vector<SLeadColumn> columns;
    if (CHolterECGPtr chunk = recording.GetChunck(0, 10))
        for (std::size_t i = 0; i < chunk->size() && i < 12; ++i)
            if (channelMask & (1 << i)) {
                SLeadColumn column;
                column.lead = (*chunk)[i]->GetLeadID();
                columns.push_back(column);
            }
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    const auto elevations = set.GetAnnotationsOfType(AT_ST_ELEVATION);
    const auto depressions = set.GetAnnotationsOfType(AT_ST_DEPRESSION);
    if (elevations.empty() && depressions.empty())
        return {};
    const int rate = static_cast<int>(recording.GetSampleRate());
    for (const bool elevation : {true, false}) {
        for (const CECGAnnotationPtr& episode : elevation ? elevations : depressions) {
            SLeadColumn* column = nullptr;
            for (SLeadColumn& candidate : columns)
                if (SameLead(candidate.lead, episode->GetLeadID()))
                    column = &candidate; // the last matching lead
            if (!column)
                continue;
            // Whole milliseconds as the samples make them: cut from the floating-point length, 201 samples at
            // 200 Hz lost a millisecond, and a total of whole seconds read a second short.
            const int duration = static_cast<int>(DurationOfMs(episode->GetDurationMs(rate)).total_milliseconds());
            column->total += duration;
            if (!column->longest || duration > *column->longest)
                column->longest = duration;
            int peak = 0, rateMax = 0;
            const auto below = set.GetAnnotationsBelow(episode.get());
            for (const CECGAnnotationPtr& child : below) {
                if (child->GetType() == AT_HRe_MAX)
                    rateMax = static_cast<int>(child->GetValue().GetNumber());
                else if (child->GetAnnotationID().GetLabel() == (elevation ? "max Elevation" : "max Depression"))
                    peak = static_cast<int>(child->GetValue().GetNumber());
            }
            if (elevation && peak != 0 && (!column->elevation || peak > *column->elevation))
                column->elevation = peak;
            if (!elevation && peak != 0 && (!column->depression || std::abs(*column->depression) < std::abs(peak)))
                column->depression = peak;
            if (rateMax != 0 && (!column->heartRate || rateMax > *column->heartRate))
                column->heartRate = rateMax;
        }
    }
    const auto caption = [&](unsigned id) { return ReportCaption(language, id); };
    std::string leadRow = Cell(22, FormatText("%s:", caption(58).c_str()));
    std::string totalRow = Cell(22, FormatText("%s:", caption(29).c_str()));
    std::string elevationRow = Cell(22, FormatText("%s (uV):", caption(1029).c_str()));
    std::string depressionRow = Cell(22, FormatText("%s (uV):", caption(1030).c_str()));
    std::string longestRow = Cell(22, FormatText("%s:", caption(1031).c_str()));
    std::string rateRow = Cell(22, FormatText("%s (bpm):", caption(1032).c_str()));
    const auto number = [](const std::optional<int>& value) {
        return value ? FormatText("%d", *value) : std::string("-");
    };
    for (const SLeadColumn& c : columns) {
        leadRow += Cell(6, c.lead.GetLabel());
        totalRow += Cell(6, c.total < 1 ? std::string("-") : Duration(c.total));
        elevationRow += Cell(6, number(c.elevation));
        depressionRow += Cell(6, number(c.depression));
        longestRow += Cell(6, c.longest ? Duration(*c.longest) : std::string("-"));
        rateRow += Cell(6, number(c.heartRate));
    }
    return {"ST", leadRow, totalRow, elevationRow, depressionRow, longestRow, rateRow};
}

} // namespace Velt::ReportMaker
