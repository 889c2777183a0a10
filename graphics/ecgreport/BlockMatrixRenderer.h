#pragma once
// One ECG area of a report page: the paper grid with its speed caption, the calibration pulse, one band per row of
// the block matrix with the blocks' traces side by side, lead names, separators, row start captions, the time line
// under the last row and the annotation marks. The same picture on a device context and on a PDF page.

#include "graphics/ecgreport/ReportBlockMatrix.h"
#include "graphics/ecgreport/ReportCanvas.h"
#include "model/ECG.h"

namespace Velt::Graphics {

// The area is given as on a device (top above bottom), in pixels; ppm is pixels per millimetre. A null ECG draws
// grid, pulse and time line only. Errors of one lead (a lead the ECG cannot give) skip that lead.
void PrintReportBlockMatrix(CReportCanvas& canvas, Velt::Platform::CRect area, float ppm,
                            const CReportBlockMatrix& matrix, const Velt::CECG* ecg, bool printCalPulse);
void PrintReportBlockMatrix(Velt::Platform::CDC* dc, Velt::Platform::CRect area, float ppm,
                            const CReportBlockMatrix& matrix, const Velt::CECG* ecg, bool printCalPulse);

} // namespace Velt::Graphics
