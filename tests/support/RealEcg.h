#pragma once
// Real ECG records with reference labels (WFDB layout) analysed as a user would: the record written as an ISHNE
// file (as it is, at half or twice its amplitude, or its first lead alone), Quorvel run on it with the analysis of
// the whole recording and of its rhythms, the saved session read back and scored against the reference by the EC57
// rules (150 ms, the first 5 minutes not scored; what the program types artefact is no beat to it): beats per class,
// and the atrial fibrillation duration against the reference's "(AFIB" rhythm stretches (what is found in its "(AFL"
// flutter counts neither way). With VELT_REALECG_DETAIL naming a folder, each record's false, mistyped and missed beats
// are listed there (REC-VARIANT.txt).

#include "tests/support/Ec57Scoring.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Velt::Session {
class SessionRecord;
}

namespace Velt::TestSupport {

// The variants scored by default, and gains between octaves to be asked for by name: 0.7 and 1.4 times, and 0.6,
// 0.8, 1.2 and 1.6 times, which with them put each record at three amplitudes within its octave twice over (a
// figure that moves between the two of a pair moves with the samples' rounding, not with the amplitude).
enum class ERealEcgVariant {
    AsRecorded,
    HalfAmplitude,
    DoubleAmplitude,
    FirstLead,
    Amplitude07,
    Amplitude14,
    Amplitude06,
    Amplitude08,
    Amplitude12,
    Amplitude16
};
inline constexpr ERealEcgVariant kRealEcgVariants[] = {ERealEcgVariant::AsRecorded, ERealEcgVariant::HalfAmplitude,
                                                       ERealEcgVariant::DoubleAmplitude, ERealEcgVariant::FirstLead};
inline constexpr ERealEcgVariant kAllRealEcgVariants[] = {
    ERealEcgVariant::AsRecorded,  ERealEcgVariant::HalfAmplitude, ERealEcgVariant::DoubleAmplitude,
    ERealEcgVariant::FirstLead,   ERealEcgVariant::Amplitude07,   ERealEcgVariant::Amplitude14,
    ERealEcgVariant::Amplitude06, ERealEcgVariant::Amplitude08,   ERealEcgVariant::Amplitude12,
    ERealEcgVariant::Amplitude16};
const char* RealEcgVariantName(ERealEcgVariant variant); // "1x", "0.5x", "2x", "lead 1", "0.7x", "1.4x", "0.6x", ...
// The factor a variant's samples are multiplied by.
double RealEcgVariantGain(ERealEcgVariant variant);

// The folder of the 22 development records: $VELT_SHARED_DATA/mitdb-ds1, else ../shared/data/mitdb-ds1 or
// ../../shared/data/mitdb-ds1 from the source root; nothing when none of them holds records.
std::optional<std::filesystem::path> FindRealEcgFolder(const std::filesystem::path& sourceRoot);
// The records of a folder (every REC.hea with REC.atr beside it), by name.
std::vector<std::string> RealEcgRecords(const std::filesystem::path& folder);

// The beats a saved session reports, in sample order with their EEc57 classes: its beat annotations less those that
// are no beat to the program (artefacts, calibration pulses; Ec57IsReportedBeat).
std::vector<SEc57Beat> Ec57DetectionsOfSession(const Velt::Session::SessionRecord& session);

struct SRealEcgScore {
    std::string record;
    ERealEcgVariant variant = ERealEcgVariant::AsRecorded;
    SEc57Result beats;
    SEc57Duration af;
    std::string error; // not empty when the record could not be analysed (then nothing else is set)
};

// Writes the record's variant into workFolder, runs the program on it (its configuration in workFolder too) and
// scores the session. Removes what it wrote unless keep.
SRealEcgScore AnalyseRealEcg(const std::filesystem::path& quorvel, const std::filesystem::path& folder,
                             const std::string& record, ERealEcgVariant variant,
                             const std::filesystem::path& workFolder, bool keep = false);
// Every record in every variant, `parallel` runs at a time; in the order of records, then of variants.
std::vector<SRealEcgScore> AnalyseRealEcgs(const std::filesystem::path& quorvel, const std::filesystem::path& folder,
                                           const std::vector<std::string>& records,
                                           const std::vector<ERealEcgVariant>& variants,
                                           const std::filesystem::path& workFolder, int parallel);

// The sum of the scores of one variant (matrices and durations added: the figures of all records at once).
SRealEcgScore SumRealEcgScores(const std::vector<SRealEcgScore>& scores, ERealEcgVariant variant);
// A table line: record, variant, QRS Se/+P, V Se/+P, S Se/+P, AF duration Se/+P (percent) and the beats missed and
// falsely found; and its heading.
std::string RealEcgHeading();
std::string RealEcgLine(const SRealEcgScore& score);
// The whole table: a line per score under the heading, then the heading again and the sum of each variant.
std::string RealEcgTable(const std::vector<SRealEcgScore>& scores, const std::vector<ERealEcgVariant>& variants);

} // namespace Velt::TestSupport
