// The library's one export: the trends page.
#include "modules/trends/TrendGraphs.h"

VELT_EXPORT_MODULE_CLASS(Velt::Trends::CTrendGraphs)
