#pragma once
// Recording to document: one ECG of the recording (its channels, annotation sets and representative beats) becomes
// one series of an annotated-ECG document, with a sequence set per group of equally sampled leads.

#include "aecg/AnnotatedECG.h"
#include "aecg/Vocabulary.h"
#include "model/ECG.h"

#include <string>

namespace Velt::Logging {
class CLogger;
}

namespace Velt::Aecg {

using VocabularyManagement::CCodeSystemCollection;

// Fills the series from the ECG. A rhythm series gets absolute times from its effective time; a representative
// beat gets relative times and, with a heart-rate text, a heart-rate annotation. Warnings go to the logger when one
// is given.
void WriteFdaEcg(CECG* ecg, CSeries* series, bool rhythm, std::string heartRateText,
                 CCodeSystemCollection standardVocabulary, CCodeSystemCollection privateVocabulary,
                 Logging::CLogger* logger);

// Writes the annotation sets of the ECG into the subjectOf annotation sets of the series, replacing what those sets
// held. The annotations below another one are written inside the annotation written for it, and a template number
// that is not the default goes with its annotation, so that the tree comes back as it was. An annotation that cannot
// be written is logged and left out; the others are written.
void WriteEcgAnnotations(CECG* ecg, CSeries* series, bool rhythm, const std::string& heartRateText,
                         const CCodeSystemCollection* standardVocabulary,
                         const CCodeSystemCollection& privateVocabulary, Logging::CLogger* logger = nullptr);

// The code of a lead: a standard lead's MDC code, none for a lead not present, else a vocabulary lookup by label
// (the label itself, without code system, when no vocabulary knows it). True when a code system gave the code.
bool MakeLeadCode(const CLeadID& lead, CCode& code, const CCodeSystemCollection* standardVocabulary,
                  const CCodeSystemCollection* privateVocabulary);
bool LookUpVocabularyCode(const CLeadID& lead, CCode& code, const CCodeSystemCollection* vocabulary,
                          const std::string& codeSystemOid, const std::string& codeSystemName);

// The heart rate of a representative beat in whole beats per minute; "Globar RR is ZERO" for an RR of 0.
int GetHeartRate(float globalRR);

} // namespace Velt::Aecg
