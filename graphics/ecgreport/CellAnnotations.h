#pragma once
// The annotation marks of one cell of a report strip: ticks at the start and end of intervals, beats, markers and
// episodes on the trace, horizontal marks for amplitudes, a line for tangents and levels, and (when the matrix asks
// for them) the labels.

#include "graphics/ecgreport/ReportBlockMatrix.h"
#include "graphics/ecgreport/ReportCanvas.h"
#include "model/ECG.h"

namespace Velt::Graphics {

// The cell is given as on a device (top above bottom); S (inclusive) to E (exclusive) is the block's sample range.
// An error of the lead's samples (a tick past the channel's end) leaves the call.
void DrawCellAnnotations(CReportCanvas& canvas, Velt::Platform::CRect cell, const Velt::CLeadID& lead, float ppm,
                         const CReportBlockMatrix& matrix, double pixelsPerSample, double pixelsPerCount,
                         const Velt::CECG& ecg, int first, int end);
void DrawCellAnnotations(Velt::Platform::CDC* dc, Velt::Platform::CRect cell, const Velt::CLeadID& lead, float ppm,
                         const CReportBlockMatrix& matrix, double pixelsPerSample, double pixelsPerCount,
                         const Velt::CECG& ecg, int first, int end);

} // namespace Velt::Graphics
