#pragma once
// The one renderer of multi-lead ECG pages: grid, calibration pulses, lead labels, traces, annotation marks and the
// small texts of an ECG, drawn into a rectangle of any device context (window, image, printed page) in the layout
// the view options name: one column of leads with a time ruler, the fixed 3x4 and 6x2 grids with up to three long
// leads, or multi-line strips that cut a long stretch of time into consecutive lines.

#include "graphics/options/ECGDrawOptions.h"
#include "model/ECG.h"
#include "model/TemplateECG.h"
#include "platform/gdi/DC.h"

#include <vector>

namespace Velt::Platform {
class CWinApp;
}

namespace Velt::Graphics {

// Draws the ECG into rect. rhythm: continuous rhythm data (true) or representative beats (false). The scales of the
// last lead drawn (pixels per sample, pixels per count) are returned through the outputs when given. erase paints
// the rectangle white first. The drawing writes back into the options what the squared grid adjusts
// (MilliVoltsPerLead or SecondsPerLead, bSquaredGridComputation); bDrawSpeedText is changed per cell and restored.
// Nothing is drawn for a null ECG; an ECG without channels gets only what needs none (grid, ruler). Never throws.
// labelsDrawn, when given, gets the rectangle of every annotation label drawn; labelsOverTrace, when given, the
// number of those that lie over the trace of the lead they stand over (standard layout); labelTexts, given with
// labelsDrawn, the text of each of those labels.
void DrawECG(Velt::Platform::CDC* dc, const Velt::CECG* ecg, const Velt::CECGAnnotationSet* annotations,
             Velt::Platform::CRect rect, const std::vector<Velt::CECGAnnotation*>* selection, CECGDrawOptions& options,
             bool rhythm, double* pixelsPerSample, double* pixelsPerCount, bool erase,
             const Velt::CTemplatesContainer* templates, std::vector<Velt::Platform::CRect>* labelsDrawn = nullptr,
             int* labelsOverTrace = nullptr, std::vector<std::string>* labelTexts = nullptr);

// Sets the orientation (1 portrait, 2 landscape) of the application's printer settings, so that the next print
// dialog and print start with it; nothing else of the settings changes. Without a printer (or an application)
// nothing changes. Always returns 1.
int SetPrinterOrientation(Velt::Platform::CWinApp* app, short orientation);
// The same with landscape.
int SetOrientationLandscape(Velt::Platform::CWinApp* app);

} // namespace Velt::Graphics
