#pragma once
// The truth list of a synthetic recording as CSV, for people (a spreadsheet opens it) and for the check of holtergen.
//
//   # synthetic holter truth 1
//   # sampling_rate=200            the metadata lines, all required, in any order
//   # leads=3
//   # lead_codes=6 11 15
//   # resolution_nv=5000
//   # samples_per_lead=17280000
//   # start=2024-01-15 08:00:00
//   # seed=1
//   # sample_count=total           or per_lead: what the ISHNE samples-block size field holds
//   kind,start,end,type,lead
//   beat,812,812,normal,-1         a beat: its fiducial sample twice and its type (normal, svpb, vpb, paced, af)
//   couplet,10233,10341,,-1        an episode: first and last sample, lead -1 for every lead or the lead index
//
// Numbers never depend on the locale. Rows come in sample order: beats first, then episodes.

#include "tests/support/SyntheticHolter.h"

#include <filesystem>
#include <iosfwd>
#include <string>

namespace Velt::TestSupport {

void WriteTruthCsv(std::ostream& out, const SHolterTruth& truth);
// Throws std::runtime_error when the file cannot be written.
void WriteTruthCsv(const std::filesystem::path& path, const SHolterTruth& truth);

// Throws std::runtime_error "<name>:<line>: <what is wrong>" for a missing or malformed line or value.
SHolterTruth ReadTruthCsv(std::istream& in, const std::string& name);
SHolterTruth ReadTruthCsv(const std::filesystem::path& path);

} // namespace Velt::TestSupport
