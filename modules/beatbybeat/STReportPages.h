#pragma once
// The ST parts of the report drawn on a device context: a page of the ST episode table and the ST plot (the ST level
// of every measured family per lead over the recording, one band per lead).

#include "modules/beatbybeat/STReport.h"

#include "graphics/holterreport/HolterReportTranslationTable.h"
#include "model/LeadID.h"
#include "platform/gdi/DC.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Velt::BeatByBeat {

// The report captions with the ST captions (1100-1103) added.
Velt::Graphics::CHolterReportTranslationTable MakeSTTranslationTable();

struct SSTTableFonts {
    std::string name = "Arial";
    int headerSize = 4;
    int headerWeight = 700;
};

// Page index of pages in the rectangle at scale pixels per millimetre, titled "Episodes of ST Displacement" in the
// language (with " - Part i of n" when there are several pages).
void DrawSTTablePage(Velt::Platform::CDC* dc, Velt::Platform::CRect rect, float scale,
                     const std::vector<TextTable>& pages, int index, const SSTTableFonts& fonts,
                     unsigned short language, const Velt::Graphics::CHolterReportTranslationTable& captions);
// The title of page index of count.
std::string STTableTitle(int index, int count, unsigned short language,
                         const Velt::Graphics::CHolterReportTranslationTable& captions);

struct SSTPlotData {
    boost::posix_time::ptime start;                // the recording's start
    std::int64_t lengthMs = 0;                     // the recording's length
    int binSeconds = 30;                           // the families' time bin
    std::vector<CLeadID> leads;                    // one band each, at most 12
    std::vector<std::vector<std::int32_t>> times;  // per lead: each value's family start, ms from the start
    std::vector<std::vector<std::int16_t>> values; // per lead: ST level, uV
};

// The ST plot from lowest to highest uV: a caption, the time grid, one band per lead with its name, each lead's
// values as steps one bin wide, joined where one bin follows the other.
void DrawSTPlot(Velt::Platform::CDC* dc, Velt::Platform::CRect rect, float scale, int lowest, int highest,
                const SSTPlotData& data, unsigned short language,
                const Velt::Graphics::CHolterReportTranslationTable& captions);

} // namespace Velt::BeatByBeat
