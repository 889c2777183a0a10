// The library's one export: the table page.
#include "modules/reviewtable/ReviewTable.h"

VELT_EXPORT_MODULE_CLASS(Velt::ReviewTable::CReviewTable)
