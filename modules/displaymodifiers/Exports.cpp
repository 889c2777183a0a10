// The module library DisplayModifiers.so: the three display modifiers of the menu "Display".

#include "modules/displaymodifiers/DisplayModifiers.h"

VELT_EXPORT_MODULE_CLASS(Velt::DisplayModifiers::CDisplayModifiers)
