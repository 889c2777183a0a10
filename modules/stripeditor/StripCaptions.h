#pragma once
// The texts of printed strips in the report languages, added to the report's caption table (ids 1000 to 1008), and
// the full names of the beat types the editor's menus show.

#include "model/AnnotationTypes.h"
#include "vcore/TranslationTable.h"

#include <string>

namespace Velt::StripEditor {

enum EStripCaption : unsigned {
    kCaptionSelectedStrips = 1000,
    kCaptionAutomaticStrips = 1001,
    kCaptionTotalLength = 1002,
    kCaptionStarting = 1003,
    kCaptionLongest = 1004,
    kCaptionFastest = 1005,
    kCaptionSlowest = 1006,
    kCaptionShortest = 1007,
    kCaptionVentricularBeatOf = 1008,
};
// The report table's own "at" (before a start time).
inline constexpr unsigned kCaptionAt = 23;

// Adds the strip captions in English, Italian and French.
void AddStripCaptions(Velt::Core::CTranslationTable& table);

} // namespace Velt::StripEditor
