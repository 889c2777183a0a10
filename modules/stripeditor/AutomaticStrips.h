#pragma once
// The strips the editor chooses by itself for the report: for every rhythm type the user wants printed, its most
// telling episode (the longest, fastest, slowest or shortest, by type), and one strip for each of the six largest
// ventricular templates. The choice is driven by a small options record kept as an XML archive in the configuration
// folder ("AutomaticStrips.txt").

#include "model/AnnotationTypes.h"
#include "model/ECGAnnotation.h"
#include "vcore/TranslationTable.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Velt {
class CHolterBase;
}

namespace Velt::StripEditor {

inline constexpr const char* kAutomaticStripsFile = "AutomaticStrips.txt";

struct CAutomaticStripsOptions {
    CAutomaticStripsOptions() { SetDefaults(); }
    // Every printable rhythm type on, ventricular templates on.
    void SetDefaults();
    // The types whose flag is set, in increasing type number.
    std::vector<AnnotationSpecification::ANNOTATION_TYPE> SelectedRhythms() const;

    std::map<AnnotationSpecification::ANNOTATION_TYPE, bool> m_RhythmsToPrint;
    bool m_bPrintVTemplates = true;
};

// The 21 rhythm types that can be printed, in the order their defaults are set.
const std::vector<AnnotationSpecification::ANNOTATION_TYPE>& PrintableRhythmTypes();

// The options file in a configuration folder (empty folder: none).
std::string AutomaticStripsPath(const std::string& configurationFolder);
// The options of the file; the defaults when it is missing or cannot be read.
CAutomaticStripsOptions ReadAutomaticStripsOptions(const std::string& path);
// Writes the options; the previous file stays when the write fails. False on failure.
bool WriteAutomaticStripsOptions(const std::string& path, const CAutomaticStripsOptions& options);

// How an episode of a type is judged: its measure, whether the largest or the smallest wins, and the caption that
// names the choice.
enum class EStripMeasure { Duration, AverageHeartRate, FirstRR, NumberOfBeats };
struct SRhythmCategory {
    EStripMeasure measure = EStripMeasure::Duration;
    bool largest = true;
    unsigned caption = 0;
};
SRhythmCategory RhythmCategory(AnnotationSpecification::ANNOTATION_TYPE type);

// A strip to be made: the annotation around which it is made (a recording position) and its title per language.
struct SStripCandidate {
    CECGAnnotation annotation;
    std::map<unsigned short, std::string> titles;
};
// The same choice: annotations of one kind at the same span, with the same titles.
bool SameCandidates(const std::vector<SStripCandidate>& a, const std::vector<SStripCandidate>& b);

// The name of a type in a report language.
using TypeNameFunction = std::function<std::string(AnnotationSpecification::ANNOTATION_TYPE, unsigned short)>;

// The candidates of a recording: the chosen episode of each selected rhythm type that has episodes, then the
// largest ventricular templates with beats. Episodes without a defined start or end are passed over.
std::vector<SStripCandidate> BuildAutomaticStripCandidates(CHolterBase& recording,
                                                           const CAutomaticStripsOptions& options,
                                                           const Velt::Core::CTranslationTable& captions,
                                                           const TypeNameFunction& typeName);

} // namespace Velt::StripEditor
