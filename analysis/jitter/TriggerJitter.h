#pragma once
// Trigger-jitter correction: moves each beat's detection point to the peak of the rectified (one lead) or vector-
// magnitude (several leads) signal of the selected leads, searched around the steepest rise within 0.1 s of the old
// position. Artefact and calibration beats never move. No Qt.

#include "model/Holter.h"

#include <array>
#include <functional>

namespace Velt::Jitter {

// Flag i selects the recording's channel i (0 to 11).
using ChannelFlags = std::array<int, 12>;

// Corrects one beat; true when it moved. Errors of the recording's data access pass to the caller.
bool RetriggerBeat(CHolter& recording, CECGAnnotation& beat, const ChannelFlags& flags);
// Corrects every beat of the set in order, reporting the progress in percent; beats corrected before an error keep
// their new positions.
void ApplyTriggerJitter(CHolter& recording, CECGAnnotationSet& set, const ChannelFlags& flags,
                        const std::function<void(int)>& progress = {});

} // namespace Velt::Jitter
