#pragma once
// Keys between dollar signs in report texts ("$SUBJECTFULLNAME||SUBJECTLASTNAME$", "$AT_QT$", "$SUBJECT_ID$"),
// replaced at print time by values of the printed ECG and its annotated-ECG document. "||" separates alternatives
// tried in order; a backslash before a dollar writes the dollar itself.

#include "aecg/AnnotatedECG.h"
#include "model/ECG.h"

#include <string>

namespace Velt::Graphics {

// The text with every key replaced. Errors (runtime_error): "Problem resolving <text>: $ not matching", and
// "Problem resolving composed string <text> [<the key's message>]".
std::string ResolveReportText(const std::string& text, const Velt::CECG* ecg, Velt::Aecg::CAnnotatedECG* document,
                              const std::string& undef);
// The value of one key (without its dollars); undef for values that are not available. The ECG may be null: then
// annotation keys fail, document keys still work.
std::string ResolveReportKey(const std::string& key, const Velt::CECG* ecg, Velt::Aecg::CAnnotatedECG* document,
                             const std::string& undef);
// Splits at the first separator: false (both outputs empty) when it does not occur; otherwise before is the text
// up to it and after the rest, starting with the separator unless drop asks to leave it out.
bool SplitAtFirst(const std::string& text, const std::string& separator, std::string& before, std::string& after,
                  bool drop);

} // namespace Velt::Graphics
