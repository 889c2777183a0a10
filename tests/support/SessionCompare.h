#pragma once
// Whether a session saved again after it was loaded holds what the loaded file held: the check that a session is
// never loaded as something other than it is, for the tests and the fuzz target that damage sessions.

#include "session/SessionRecord.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Velt::TestSupport {

// The names of the sections whose items differ between two records, separated by blanks; empty when they hold the
// same. The record information and the demographics are left out (texts the program writes anew from the
// recording), and a noise item of either code counts as the one the program writes.
std::string SessionItemDifferences(Session::SessionRecord a, Session::SessionRecord b);

// Replaces the recording's start that the demographics of a record give (the first effectiveTime's low value) by what
// move makes of it; false when the demographics give none.
bool MoveDemographicsStart(Session::SessionRecord& record, const std::function<std::string(const std::string&)>& move);

// The value of a beat's first label of the code ("812 ms"); empty when it has none.
std::string BeatLabelValue(const Session::BeatItem& beat, std::int16_t code);
// How many labels of the code the record's beats carry.
long BeatLabelCount(const Session::SessionRecord& record, std::int16_t code);
// How many beats of the second record are not in the first as they stand there (position, type and labels): the
// beats an edit between the two changed or added.
long BeatsNotIn(const Session::SessionRecord& before, const Session::SessionRecord& after);

} // namespace Velt::TestSupport
