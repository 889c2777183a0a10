// The library's one export: the rhythms page.
#include "modules/rhythmlist/RhythmList.h"

VELT_EXPORT_MODULE_CLASS(Velt::RhythmList::CRhythmList)
