#pragma once
// The geometry of an ECG page: how many rows, columns and lines a layout has, the rectangle of each lead, of its
// label and of the time line, and the order in which an ECG's leads are shown. Pure computations on their
// arguments; the drawing, the view and the modules that place their own marks call the same functions, so they
// agree to the pixel.

#include "graphics/options/ECGDrawOptions.h"
#include "model/ECG.h"
#include "platform/gdi/Rect.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Velt::Graphics {

// The pixel height of the time ruler strip of the standard layout.
inline constexpr int kTimeLineHeight = 12;

// Rows, columns and lines of the layout; the multi-line styles compute their lines for rect (rows and columns -1),
// every style without fixed geometry gives -1 for all three.
void GetRowsColumnsNumber(std::int16_t& rows, std::int16_t& columns, std::int16_t& lines,
                          const CECGDrawOptions& options, Velt::Platform::CRect rect);

// The rectangle of one lead. Row -1: the whole lead area. Column -1: no column (single-column and multi-line
// styles) or, in the grid styles, a long-lead row. rhythm: continuous strips (gapless cells, full-width long leads)
// rather than representative beats (5-pixel gaps, one centred extra cell). Empty when there is no such lead.
Velt::Platform::CRect GetLeadRect(int row, int column, Velt::Platform::CRect rect, const CECGDrawOptions& options,
                                  bool rhythm);

// Where a lead's label goes, given its lead rectangle and the whole drawing rectangle.
Velt::Platform::CRect GetLabelRect(Velt::Platform::CRect leadRect, const CECGDrawOptions& options,
                                   Velt::Platform::CRect outer);

// The 12-pixel strip of the time ruler of the standard layout, or an empty rectangle.
Velt::Platform::CRect GetTimeLineRect(Velt::Platform::CRect rect, const CECGDrawOptions& options);

// The leads in display order with their channel indexes: the leads of the order list the ECG has (a listed lead the
// ECG lacks is left out), then every other channel in recording order. Empty for a null ECG or one without channels.
std::vector<std::pair<Velt::CLeadID, std::uint16_t>> GetLeadsOrderMapping(const Velt::CECG* ecg,
                                                                          const CViewOptions& options);

// The standard 12-lead list of the grid layouts: I, II, III, aVR, aVL, aVF, V1 to V6.
const std::vector<Velt::CLeadID>& Standard12Leads();

} // namespace Velt::Graphics
