#pragma once
// The only way between the model's annotation types and the session's item codes, in both directions. Unknown values
// take fixed defaults; no map ever fails.

#include "model/AnnotationTypes.h"

namespace Velt::Session {

using AnnotationSpecification::ANNOTATION_TYPE;

// Beats: any other type gives 100 ("U"); any other code gives 70 (unknown beat).
int BeatTypeToCode(int type);
ANNOTATION_TYPE BeatCodeToType(int code);
// Rhythms and heart-rate events: any other type gives 228 ("Unknown"); 228 and any other code give AT_CUSTOM.
short RhythmTypeToCode(int type);
ANNOTATION_TYPE RhythmCodeToType(int code);
// Alarms 117 to 140 are codes 501 to 524; anything else is 500 / AT_CUSTOM.
short AlarmTypeToCode(int type);
ANNOTATION_TYPE AlarmCodeToType(int code);
// Family measures: AT_CUSTOM is 443; unknown types 400; code 411 reads back as AT_RR.
int MeasureTypeToCode(int type);
ANNOTATION_TYPE MeasureCodeToType(int code);

} // namespace Velt::Session
