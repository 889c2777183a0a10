// The module library Undo.so: the commands "Undo" and "Redo" of the menu "Edit".

#include "modules/undo/UndoModule.h"

VELT_EXPORT_MODULE_CLASS(Velt::Undo::CUndoCommands)
