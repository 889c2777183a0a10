// The module library DrawingOptions.so: "Generic Display" of the menu "Options".

#include "modules/drawingoptions/DrawingOptionsModule.h"

VELT_EXPORT_MODULE_CLASS(Velt::DrawingOptions::CDrawingOptionsModule)
