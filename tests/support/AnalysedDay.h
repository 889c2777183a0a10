#pragma once
// A day of analysis results without a signal, as benchmarks of the report and the review pages need it: beats with
// RR and heart-rate values on a day-and-night rhythm with scatter, a PVC every 50 beats, an AF episode of a minute
// every 2000 beats, a V run of five beats every 3000 and a pause every 7000. The same seed makes the same day.

#include "tests/support/BeatsOnlyRecording.h"

#include <memory>

namespace Velt::Testing {

std::unique_ptr<CBeatsOnlyRecording> MakeAnalysedDay(int beats, unsigned rate = 200);

} // namespace Velt::Testing
