#pragma once
// What the tests of the pages that open the families review do in its dialog.

#include "modules/stripeditor/DlgBeatEditing.h"

namespace Velt::Testing {

// Moves the first marker of the type the dialog shows by samples (the other way when that one is refused); false
// when the dialog shows no such marker or it cannot move.
inline bool MoveFirstMarker(StripEditor::CDlgBeatEditing& dialog, AnnotationSpecification::ANNOTATION_TYPE type,
                            int samples) {
    StripEditor::CBeatAdjustment& adjustment = dialog.Adjustment();
    const auto markers = adjustment.Annotations()->GetAnnotationsOfType(type);
    if (markers.empty())
        return false;
    const CECGAnnotationPtr marker = markers.front();
    adjustment.SelectMarker(marker);
    const double start = marker->GetStart();
    return adjustment.DragCurrentTo(start - samples) || adjustment.DragCurrentTo(start + samples);
}

} // namespace Velt::Testing
