#pragma once
// The page types of the generic ECG report and the kinds of its text boxes, with the names templates use for them.

namespace Velt::Graphics {

enum REPORT_TYPES : int {
    RTS_NONE = 0,
    RTS_ECG3x4 = 1,
    RTS_ECG3x4_AND_ONELONG = 2,
    RTS_ECG6x2 = 3,
    RTS_ECG6x2_AND_ONELONG = 4,
    RTS_ECG12x1 = 5,
    RTS_REPRESENTATIVE_BEAT = 6,
    RTS_SINGLE_LEAD_30 = 7,
    RTS_SINGLE_LEAD_60 = 8,
    RTS_ANNOTATIONS_TEXT = 9,
    RTS_REPBEAT_SUPERIMPOSED = 10,
    RTS_REPRESENTATIVE_BEAT_3x4 = 11,
};

enum CATEGORY_TYPES : int {
    CTS_NONE = 0,
    CTS_SUBJECT_DATA = 1,
    CTS_STUDY_VISIT_DATA = 2,
    CTS_ECG_INTERPRETATIONS = 3,
    CTS_ECG_MEASUREMENTS_RH = 4,
    CTS_CUSTOM = 5,
    CTS_ECG_ANNOTATIONS = 6,
    CTS_ECG_MEASUREMENTS_RB = 7,
};

} // namespace Velt::Graphics
