#pragma once
// The strip pages of the report: one page of a plan (strip rows from the top down) drawn into the report's bitmap,
// with the page title, each strip's underlined title and header line, and each row as an ECG block of 175 mm on
// paper grid (25 mm/s, 5 mm/mV; miniatures at 12.5 mm/s with their RR tachogram under them), lead names and
// calibration pulses. The page's words go with the bitmap so that the report can be searched.

#include "modules/stripeditor/StripsForPrinting.h"

#include "framework/ItemToPrint.h"
#include "graphics/options/ECGDrawOptions.h"
#include "platform/gdi/Rect.h"
#include "vcore/TranslationTable.h"

#include <string>
#include <vector>

namespace Velt {
class CHolter;
}

namespace Velt::StripEditor {

// Report item numbers of the editor's strips.
enum EStripReportKind : int { kSelectedStripsItem = 0, kAutomaticStripsItem = 1 };

// Where a drawn page put its rows, for whoever checks it: the ECG block of each row and its lines.
struct SStripPageLayout {
    int titleHeight = 0;
    std::vector<Velt::Platform::CRect> blocks;
    std::vector<std::vector<Velt::Platform::CRect>> lines;
};

// Draws page of the kind's strips into the item's bitmap (the item's size, scale, fonts and language), the page's
// texts into item.Texts. screen: the page's drawing options, copied and changed for paper. False when the page is
// empty or the item's size is not positive (nothing is drawn then).
bool DrawStripReportPage(Velt::Framework::CItemToPrint& item, int kind, CHolter& recording, const StripList& strips,
                         const StripReportPage& page, const Graphics::CECGDrawOptions& screen,
                         const Velt::Core::CTranslationTable& captions, SStripPageLayout* layout = nullptr);

// The header line of a strip row (after the strip's title on the first row).
std::string StripRowHeader(const CStripToPrint& strip, int row, const std::string& startTime, double rate,
                           unsigned short language, const Velt::Core::CTranslationTable& captions);

} // namespace Velt::StripEditor
