#pragma once
// Document to recording: one series of an annotated-ECG document becomes the channels, annotation sets and
// representative beats of one ECG. Annotations are first taken over as they stand and then recognised as typed
// measurements and wave points. The conversion consumes what it converted (sequence sets and annotations).

#include "aecg/AnnotatedECG.h"
#include "aecg/FdaDateTime.h"
#include "aecg/Vocabulary.h"
#include "model/ECG.h"

#include <map>
#include <string>

namespace Velt::Logging {
class CLogger;
}

namespace Velt::Aecg {

using VocabularyManagement::CCodeSystemCollection;

// Converts the series into the ECG. Errors that make the signal unreadable are logged (when a logger is given) and
// thrown as std::runtime_error; what was converted before stays in the ECG.
void ReadFdaEcg(CSeries& series, CECG& ecg, CCodeSystemCollection& standardVocabulary,
                CCodeSystemCollection& privateVocabulary, Logging::CLogger* logger);

// Converts one annotation set; an annotation that cannot be converted is reported to the logger and left out. The
// annotations our documents hold below others come back below what those became, with their template numbers.
void ReadAnnotationSet(CECG& ecg, CFdaAnnotationSet& set, CECGAnnotationSet& target, const CFdaDateTime& reference,
                       CCodeSystemCollection& standardVocabulary, CCodeSystemCollection& privateVocabulary,
                       Logging::CLogger* logger = nullptr);

// The lead code of an MDC lead code text: -9 for an empty text, 38 (custom) for one that is not a known lead.
int GetLeadCode(const std::string& code);
// The label of a known lead code text ("aVRneg" for MDC_ECG_LEAD_AVRNEG); empty otherwise.
std::string GetLeadLabel(const std::string& code);
bool IsAmplitudeCode(const std::string& code);
// The annotation mode of a plain annotation by its code: noise 3, rhythm 4, beat 2, pacemaker wave 1, else 0.
int GetAnnotationCategory(const std::string& code);

} // namespace Velt::Aecg
