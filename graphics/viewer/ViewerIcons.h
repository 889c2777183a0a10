#pragma once
// The images of the ECG toolbar's own buttons (27 x 24 pixels), drawn here rather than loaded from files.

#include "graphics/viewer/ECGToolbarDlg.h"

namespace Velt::Graphics {

inline constexpr int kIconRepresentativeBeat = 433;
inline constexpr int kIconSuperimposition = 600;
inline constexpr int kIconTimeCaliper = 601;
inline constexpr int kIconVoltageCaliper = 603;
inline constexpr int kIconSettings = 604;
inline constexpr int kIconPrint = 605;
inline constexpr int kIconAnnotations = 606;
inline constexpr int kIconSingleMultiLine = 609;

// The icon of a resource id above; null for any other id.
HICON LoadViewerIcon(int resourceId);

} // namespace Velt::Graphics
