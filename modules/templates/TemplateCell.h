#pragma once
// One template cell: the part of a beat template chosen by the complex type, on the chosen template channels, over
// the ECG paper grid, with the template's own annotation marks and, on paper, a calibration pulse and a label per
// lead. The grid on screen and the report pages draw their cells through the same function.

#include "graphics/options/ECGViewOptions.h"
#include "model/TemplateECG.h"
#include "platform/gdi/DC.h"

#include <vector>

namespace Velt::TemplateView {

// Which part of the beat a cell shows.
enum EComplexType : int { kPQRST = 0, kPQRS = 1, kQRS = 2, kQRST = 3 };

// A complex type the cells are built for; any other value falls back to QRS.
int CheckedComplexType(int complexType);

// The template's QRS reference in samples from its first sample: its one Q onset mark, or, for templates that carry
// no Q onset, its one detection mark (the annotation of its beat type). False when neither is unique.
bool FindQrsReference(const Velt::CTemplateECG& templ, double& reference);

// The window of the complex type around the reference: samples before and after it (-1 when there is none), and its
// length in seconds, or -1 when either side is not positive.
float ComputeWindow(const Velt::CTemplateECG& templ, int complexType, int& before, int& after);

// Draws the template into the cell: leads are template channel indexes, one row each (row 0 first). Nothing at all
// for a template without a window. The options are read, never changed: the seconds and millivolts the cell uses are
// computed for it alone.
void DrawTemplateCell(Velt::Platform::CDC* dc, Velt::Platform::CRect cell, const Velt::CTemplateECG& templ,
                      const Velt::Graphics::CECGViewOptions& options, int complexType, const std::vector<int>& leads,
                      bool drawLabels, bool drawPulses);

} // namespace Velt::TemplateView
