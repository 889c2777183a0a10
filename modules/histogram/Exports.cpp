// The library's one export: the histogram page.
#include "modules/histogram/HistoView.h"

VELT_EXPORT_MODULE_CLASS(Velt::HistoView::CHistoView)
