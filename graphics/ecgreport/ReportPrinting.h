#pragma once
// ECG report output: one page on any device context, every page on a printer (one landscape sheet each), or a PDF
// file with one landscape page per report page (frame bands as compressed raster images at 600 dpi, the ECG areas
// as vector graphics in Helvetica's company).

#include "graphics/ecgreport/ReportOptions.h"
#include "platform/gdi/DC.h"

#include <string>

class QPrinter;

namespace Velt::Graphics {

// Band limits of a page in device pixels: header from the printable top to y0, upper boxes to y1, upper ECG to y2,
// lower ECG to y3 (lower boxes to y4), footer from y5 to the printable bottom.
struct CReportPageBands {
    float ppm = 0.0f;
    Velt::Platform::CRect printable;
    int y[6] = {};
};
CReportPageBands ComputeReportPageBands(Velt::Platform::CSize pixels, Velt::Platform::CSize micrometres,
                                        const CReportOptions& options, const CReportPage& page);

// Draws page pageNumber (from 1) on the context; nothing for a number out of range. The block matrices draw the ECG
// (DrawData) or its derived ECG at derivedIndex (none when out of range).
void PrintPageOfReport(Velt::Platform::CDC* dc, Velt::Platform::CSize pixels, Velt::Platform::CSize micrometres,
                       const Velt::CECG& ecg, Velt::Aecg::CAnnotatedECG* document, CReportOptions& options,
                       int pageNumber, int derivedIndex);

// Prints every page, landscape, on the printer of that name (empty: the default printer). Errors (runtime_error):
// "Error: OpenPrinter failed", "Error: paper size not supported (must be A4 or Letter)", "Error: setorientation
// failed", "Unable to open and use the printer", "Printing the ECG report failed".
void PrintReport(const Velt::CECG& ecg, Velt::Aecg::CAnnotatedECG* document, CReportOptions& options, int derivedIndex,
                 const std::string& printerName);
// The same on a printer already set up (by the print dialog, or a print-to-file printer).
void PrintReport(const Velt::CECG& ecg, Velt::Aecg::CAnnotatedECG* document, CReportOptions& options, QPrinter& printer,
                 int derivedIndex);

// Writes every page into the PDF file (replaced only once the new one is complete). Errors (runtime_error):
// "The ECG report has no pages", the paper-size error above, "error: cannot create PdfDoc object",
// "Problem saving pdf report page: " + the cause (libharu's as "Lib haru error: error_no = N detail_no = M"),
// "Cannot save the PDF file " + name.
void PrintReportPDF(const Velt::CECG& ecg, Velt::Aecg::CAnnotatedECG* document, CReportOptions& options,
                    const std::string& fileName, int derivedIndex);

} // namespace Velt::Graphics
