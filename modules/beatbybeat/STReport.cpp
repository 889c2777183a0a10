#include "modules/beatbybeat/STReport.h"

#include "aecg/FdaDateTime.h"
#include "model/AnnotationTypes.h"
#include "model/ECGAnnotationSet.h"
#include "model/HolterBase.h"
#include "model/TextFormat.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cmath>

namespace Velt::BeatByBeat {

using namespace Velt::AnnotationSpecification;

void SplitTable(int maxColumns, int maxRows, TextTable table, std::vector<TextTable>& pages, int keyColumns) {
    if (table.empty())
        return;
    const std::size_t columns = table.front().size();
    for (auto& row : table)
        row.resize(columns);
    if (maxRows < 2 || maxColumns < 1 || keyColumns < 0 || keyColumns >= maxColumns) {
        pages.push_back(std::move(table));
        return;
    }
    if (table.size() > std::size_t(maxRows)) {
        TextTable first(table.begin(), table.begin() + maxRows);
        TextTable rest;
        rest.reserve(table.size() - std::size_t(maxRows) + 1);
        rest.push_back(table.front());
        rest.insert(rest.end(), table.begin() + maxRows, table.end());
        SplitTable(maxColumns, maxRows, std::move(first), pages, keyColumns);
        SplitTable(maxColumns, maxRows, std::move(rest), pages, keyColumns);
        return;
    }
    if (columns <= std::size_t(maxColumns)) {
        pages.push_back(std::move(table));
        return;
    }
    TextTable left, right;
    for (const auto& row : table) {
        left.emplace_back(row.begin(), row.begin() + maxColumns);
        std::vector<std::string> cells(row.begin(), row.begin() + keyColumns);
        cells.insert(cells.end(), row.begin() + maxColumns, row.end());
        right.push_back(std::move(cells));
    }
    SplitTable(maxColumns, maxRows, std::move(left), pages, keyColumns);
    SplitTable(maxColumns, maxRows, std::move(right), pages, keyColumns);
}

TextTable BuildSTTable(CHolterBase& recording) {
    TextTable table{{"Onset", "Duration", "Max(uV)", "Channel", "HR mean"}};
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    const int rate = static_cast<int>(recording.GetSampleRate());
    if (rate <= 0)
        return table;
    const boost::posix_time::ptime start = recording.GetStartTime();
    for (const bool elevation : {true, false}) {
        // A copy: the set's query lists are reused by the next query.
        const CECGAnnotationSet::AnnotationList episodes =
            set.GetAnnotationsOfType(elevation ? AT_ST_ELEVATION : AT_ST_DEPRESSION);
        for (const CECGAnnotationPtr& episode : episodes) {
            std::vector<std::string> row;
            const auto onsetUs = static_cast<long long>(episode->GetStart() / rate * 1000.0) * 1000;
            const boost::posix_time::ptime onset = start + boost::posix_time::microseconds(onsetUs);
            // Day first with the month's name, as every other date of the report: "05/03" reads two ways.
            row.push_back(Aecg::CFdaDateTime(onset).Format("%d-%b-%Y %H:%M:%S"));
            const long long seconds = static_cast<long long>(episode->GetDurationMs(rate) / 1000.0);
            row.push_back(FormatText("%02d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60)));
            int peak = 0, heartRate = 0;
            const CECGAnnotationSet::AnnotationList children = set.GetAnnotationsBelow(episode.get());
            for (const CECGAnnotationPtr& child : children) {
                if (child->GetType() == AT_HRe_AVR)
                    heartRate = static_cast<int>(child->GetValue().GetNumber());
                else if (child->GetAnnotationID().GetLabel() == (elevation ? "max Elevation" : "max Depression"))
                    peak = static_cast<int>(child->GetValue().GetNumber());
            }
            row.push_back(FormatText("%d", peak));
            row.push_back(episode->GetLeadID().GetLabel());
            row.push_back(FormatText("%d", heartRate));
            table.push_back(std::move(row));
        }
    }
    return table;
}

} // namespace Velt::BeatByBeat
