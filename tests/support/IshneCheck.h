#pragma once
// Checks an ISHNE file against the truth list it was written with, reading the file on its own (its own offsets and
// its own bit-by-bit checksum, nothing shared with the writer), so that a fault in the writer cannot hide itself.
// Each function returns the problems found, one sentence each; an empty list means the file and truth agree.

#include "tests/support/SyntheticHolter.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Velt::TestSupport {

// The truth on its own: sensible header values, beats strictly increasing inside the recording, episodes inside the
// recording with start <= end and a valid lead.
std::vector<std::string> CheckTruth(const SHolterTruth& truth);

// The file against the truth: magic, header checksum, lead count, lead codes, resolutions, sampling rate, start date
// and time, block offsets, the samples-block size field (total or per lead as the truth says), the file size, and
// that no sample is the invalid mark -32768. Includes CheckTruth.
std::vector<std::string> CheckIshneAgainstTruth(const std::filesystem::path& ecgPath, const SHolterTruth& truth);

} // namespace Velt::TestSupport
