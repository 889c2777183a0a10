#pragma once
// The fixed keys by which demographics items, report macros and reader plug-ins name the subject's data and the
// measured values of a recording: the subject keys, and the measurement tags (annotation type names, also with the
// prefix "R_"). Read-only tables, keyed by exact text.

#include "model/AnnotationTypes.h"

#include <map>
#include <set>
#include <string>

namespace Velt::Editing {

const std::set<std::string>& SubjectKeys();
// Measured values and interpretation texts (25 keys).
const std::map<std::string, AnnotationSpecification::ANNOTATION_TYPE>& ValueTags();
// The value tags plus the intervals, wave durations and amplitudes (65 keys).
const std::map<std::string, AnnotationSpecification::ANNOTATION_TYPE>& MacroTags();

bool IsSubjectKey(const std::string& key);
// False (type untouched) when the key is absent.
bool FindValueTag(const std::string& key, AnnotationSpecification::ANNOTATION_TYPE& type);
bool FindMacroTag(const std::string& key, AnnotationSpecification::ANNOTATION_TYPE& type);

} // namespace Velt::Editing
