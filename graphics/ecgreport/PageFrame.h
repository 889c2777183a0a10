#pragma once
// The frame of an ECG report page: the header band (a bitmap, or two bold texts over a line), the footer band (a
// line, the footer text with the current date and time, the page counter) and the rows of text boxes. Page keys
// ($REPORTTYPE$, $PAGECURR$, $PAGETOT$, $DATETIMENOW...$) are replaced here, the other text keys by
// ResolveReportText with "---" for values the recording does not give.

#include "graphics/ecgreport/ReportOptions.h"
#include "platform/gdi/DC.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

namespace Velt::Graphics {

// A header bitmap that is not a regular image file of at most 32 MB: "Cannot draw the header bitmap <file>".
void PrintReportHeader(Velt::Platform::CDC* dc, Velt::Platform::CRect band, int pageIndex,
                       const CReportOptions& options, float ppm, Velt::Aecg::CAnnotatedECG* document);
void PrintReportFooter(Velt::Platform::CDC* dc, Velt::Platform::CRect band, int pageIndex,
                       const CReportOptions& options, float ppm, Velt::Aecg::CAnnotatedECG* document);
void PrintReportCategoryRow(Velt::Platform::CDC* dc, Velt::Platform::CRect band, std::vector<CCategory>& categories,
                            float ppm, const Velt::CECG& ecg, Velt::Aecg::CAnnotatedECG* document);

// The texts of a page's frame with every key replaced (the header's are empty when a bitmap stands in for them).
struct CReportFrameTexts {
    std::string HeaderLeft;
    std::string HeaderRight;
    std::string Footer;
    std::string Counter;
};
CReportFrameTexts ReportFrameTexts(const CReportOptions& options, int pageIndex, Velt::Aecg::CAnnotatedECG* document,
                                   const boost::posix_time::ptime& now);

// The page counter text of a page (index from 0) of a report of total pages.
std::string PageCounterText(const std::string& text, int pageIndex, std::size_t total);
// The footer text with its first date-time token (and every copy of it) written for the time given.
std::string ExpandDateTimeToken(const std::string& text, const boost::posix_time::ptime& now);

} // namespace Velt::Graphics
