#pragma once
// What an analysis found in a recording, read from the session file the main program saved, beside the counts of
// the recording's truth list: beats by type, episodes by kind (couplets, runs, bigeminy, atrial fibrillation, pauses,
// then every kind of both sides), the beats scored beat by beat with the EC57 rules (sensitivity and positive
// predictivity of all beats and per class) and noise. The demo prints it; it judges nothing.

#include "session/SessionRecord.h"
#include "tests/support/SyntheticHolter.h"

#include <string>

namespace Velt::TestSupport {

// A few lines of text, one per count, truth first; noise lengths are in minutes at the truth's sampling rate.
std::string SummariseSessionAgainstTruth(const Velt::Session::SessionRecord& session, const SHolterTruth& truth);

} // namespace Velt::TestSupport
