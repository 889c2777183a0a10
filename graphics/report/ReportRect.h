#pragma once
// Framed text boxes and tables of the report pages: both fit their text into a given rectangle by choosing font
// sizes and line breaks themselves, in the logical units of the context they draw on.

#include "graphics/options/ReportRectOptions.h"
#include "graphics/options/TableOptions.h"
#include "platform/gdi/DC.h"

#include <string>
#include <vector>

namespace Velt::Graphics {

// A framed box whose title interrupts the top edge and whose lines fill the inside: the font shrinks until the lines
// fit, long lines wrap at word boundaries and the font grows back as far as the wrapped text allows. A line with a
// TAB is two columns. When wrapping takes place the list is replaced by its wrapped form. Null options: defaults.
void DrawReportRect(Velt::Platform::CDC* dc, Velt::Platform::CRect frame, const char* title,
                    std::vector<std::string>* lines, const CReportRectOptions* options, bool centreVertically);

// A titled grid table; with header rows the first row is the header, its cells broken at their blanks. Columns take
// the width of their texts in fonts sized in millimetres (pixelsPerMillimetre, or the device's when 0 or less), and
// the fonts shrink until the table fits. Rows of unequal length, no rows or an empty rectangle draw nothing.
void DrawTable(Velt::Platform::CDC* dc, Velt::Platform::CRect rect, float pixelsPerMillimetre,
               std::vector<std::vector<std::string>> rows, std::string title, const CTableOptions* options);

} // namespace Velt::Graphics
