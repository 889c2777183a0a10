#pragma once
// The import of beat lists written as text, one line per beat: a column with the beat's time, a column with its
// label and, in some kinds, columns naming arrhythmia episodes ("V Run(12)", "SVPB C.I.=480ms", "Brady"). Each line
// becomes a beat; the episodes become rhythm annotations placed on the beats, going back over the RR intervals of the
// lines before when the text names a coupling interval or a run. A profile says where each thing is in the text.

#include "model/ECGAnnotationSet.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Velt::Ishne {

// How the time column is written.
enum ETimeFormat : std::int16_t {
    kTimeSampleNumber = 1, // the sample number
    kTimeRRInterval = 2,   // the RR interval in milliseconds; the beat lies at the running sum
    kTimeMilliseconds = 3, // milliseconds from the start of the recording
};

struct CTextImportProfile {
    CECGAnnotationSet* m_pAnnotationSet = nullptr;
    std::int16_t m_nTimeColumn = 0;
    std::int16_t m_nLabelColumn = 1;
    std::int16_t m_nTimeFormat = kTimeSampleNumber;
    std::int32_t m_iSamplingRate = 0;
    std::map<std::string, AnnotationSpecification::ANNOTATION_TYPE> m_LabelTable;
    std::string m_Text;
    std::string m_LineSeparators = "\n";
    std::string m_ColumnSeparators = "\t";
    // Its first characters complete the label before the table is consulted; -1 = none.
    std::int16_t m_nSubLabelColumn = -1;
    // Length to which the sub-label is cut or padded with zero characters; 0 or less: the whole column.
    std::int16_t m_nSubLabelWidth = -1;
    std::vector<std::int16_t> m_EventColumns;
    // Empty: an event column holds one event text; else each character separates event texts in a column.
    std::string m_EventSeparators;
};

// Imports the whole text of the profile into its annotation set; true when the end of the text was reached. A time
// in RR form, a coupling interval or an RR value that does not convert throws std::runtime_error; the annotations
// added until then stay.
bool ImportColumnText(CTextImportProfile profile);

// Reads one event text: type and count are in and out (the caller passes AT_CUSTOM and 0); further receives the
// event words found after the first. False for a text that names no event or whose run length is not a number.
bool ParseEventLabel(std::string text, AnnotationSpecification::ANNOTATION_TYPE& type, std::int16_t& count,
                     std::vector<std::string>& further);

// A strict decimal integer: an optional sign and digits, nothing before or after; false when it does not fit.
bool ParseStrictInteger(const std::string& text, std::int64_t& value);

} // namespace Velt::Ishne
