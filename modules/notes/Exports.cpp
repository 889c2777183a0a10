// The library's one export: the annotations page.
#include "modules/notes/NotesView.h"

VELT_EXPORT_MODULE_CLASS(Velt::Notes::CNotesView)
