// The library's one export: the measures table page.
#include "modules/measuregrid/MeasureGrid.h"

VELT_EXPORT_MODULE_CLASS(Velt::MeasureGrid::CMeasureGrid)
