// The library's one export: the templates page.
#include "modules/templates/TemplateView.h"

VELT_EXPORT_MODULE_CLASS(Velt::TemplateView::CTemplateView)
