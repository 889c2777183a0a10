// The library's one export: the strip editor page.
#include "modules/stripeditor/StripEditor.h"

VELT_EXPORT_MODULE_CLASS(Velt::StripEditor::CStripEditor)
