#pragma once
// The values of a session checked against the recording it is to be applied to, before anything changes. A session
// that holds a value its sections cannot hold for that recording (a position outside the recording, or out of the
// order the writer keeps, a code no table knows, a label a beat or rhythm never carries, a template that no
// template item holds, a number that is not finite, a text that would not read back as it stands) is refused with
// the section, the item and the reason, and the file stays as it is: applying it would load something else than the
// file holds, and the next save would write that back in its place.

#include "model/Holter.h"
#include "session/SessionRecord.h"

#include <cstdint>

namespace Velt::Session {

// Throws std::runtime_error ("<section>, item <n>: <reason>") for the first value the recording cannot take.
void CheckSessionValues(const SessionRecord& record, const CHolter& recording);

// The end a rhythm item is applied with. Earlier versions ended an ST episode with its last family's time bin, which
// can reach up to a bin past the recording's end: such an end is read as the recording's end; any other end as it
// stands (and a farther one is refused by the checks).
double RhythmEndRead(const SessionRecord& record, const RhythmItem& item, const CHolter& recording);

// The most bytes a section's payload can hold for a recording of this length (its samples, leads and rate), with room
// to spare: a section that claims more is refused from its frame, before it is read.
std::uint64_t MostSectionBytes(std::int16_t sectionId, const CHolter& recording);

} // namespace Velt::Session
