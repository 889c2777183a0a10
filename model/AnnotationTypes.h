#pragma once
// The fixed vocabulary of annotations: every annotation type with its enumerator name and display label, the
// annotation modes with their display texts, and the fiducial points that delimit each measured interval. The
// numeric codes are stored in files and option archives, so none of them may ever change. Every library names these
// codes through the namespace AnnotationSpecification.

#include <string>

namespace Velt::AnnotationSpecification {

enum ANNOTATION_TYPE : unsigned {
    AT_PON = 0,
    AT_POFF = 1,
    AT_QON = 2,
    AT_QOFF = 3,
    AT_RON = 4,
    AT_ROFF = 5,
    AT_SON = 6,
    AT_SOFF = 7,
    AT_TON = 8,
    AT_TOFF = 9,
    AT_RMAX = 10,
    AT_TMAX = 11,
    AT_PMAX = 12,
    AT_QMAX = 13,
    AT_SMAX = 14,
    AT_ISO = 15,
    AT_PR = 16,
    AT_QRS = 17,
    AT_QT = 18,
    AT_RR = 19,
    AT_PP = 20,
    AT_JT = 21,
    AT_ST = 22,
    AT_QTPEAK = 23,
    AT_TPEAKTEND = 24,
    AT_JTPEAK = 25,
    AT_PDUR = 26,
    AT_QDUR = 27,
    AT_RDUR = 28,
    AT_SDUR = 29,
    AT_TDUR = 30,
    AT_STAMP = 31,
    AT_TAMP = 32,
    AT_QAMP = 33,
    AT_RAMP = 34,
    AT_SAMP = 35,
    AT_PAMP = 36,
    AT_QTTANGENT = 37,
    AT_QONSET = 38,
    AT_BASELINE = 39,
    AT_TANGENT = 40,
    AT_HR = 41,
    AT_RR_VALUE = 42,
    AT_RRp_VALUE = 43,
    AT_PP_VALUE = 44,
    AT_PDUR_VALUE = 45,
    AT_PR_VALUE = 46,
    AT_QRS_VALUE = 47,
    AT_QT_VALUE = 48,
    AT_QTcB = 49,
    AT_QTcF = 50,
    AT_PAXIS = 51,
    AT_RAXIS = 52,
    AT_TAXIS = 53,
    AT_STAXIS = 54,
    AT_HR_MIN = 55,
    AT_HR_MAX = 56,
    AT_RR_MIN = 57,
    AT_RR_MAX = 58,
    AT_HRe_MIN = 59,
    AT_HRe_MAX = 60,
    AT_RRe_MIN = 61,
    AT_RRe_MAX = 62,
    AT_RRe_AVR = 63,
    AT_HRe_AVR = 64,
    AT_NR_OF_BEATS = 65,
    AT_FIRST_RR = 66,
    AT_INTERPRETATION_STATEMENT = 67,
    AT_INTERPRETATION_SUMMARY = 68,
    AT_INTERPRETATION_COMMENT = 69,
    AT_BEAT_UNKNOWN = 70,
    AT_BEAT_ARTEFACT = 71,
    AT_BEAT_NORMAL = 72,
    AT_BEAT_SPRVNT = 73,
    AT_BEAT_CALIB = 74,
    AT_BEAT_BBB = 75,
    AT_BEAT_PACE = 76,
    AT_BEAT_PVC = 77,
    AT_BEAT_VESC = 78,
    AT_BEAT_FUSION = 79,
    AT_AFIB = 80,
    AT_BRADY = 81,
    AT_PAUSE = 82,
    AT_PROLONGED_RR_INT = 83,
    AT_SPRVNT_TACHY = 84,
    AT_SINGLE_SVPB = 85,
    AT_SV_COUPLED = 86,
    AT_SV_RUN = 87,
    AT_SV_BIGEMINY = 88,
    AT_SV_TRIGEMINY = 89,
    AT_ATRIAL_FLUTTER = 90,
    AT_ATRIAL_TACHYCARDIA = 91,
    AT_VENT_TACHY = 92,
    AT_SINGLE_V = 93,
    AT_V_COUPLED = 94,
    AT_V_RUN = 95,
    AT_V_BIGEMINY = 96,
    AT_V_TRIGEMINY = 97,
    AT_ST_DEPRESSION = 98,
    AT_ST_ELEVATION = 99,
    AT_AVB_1 = 100,
    AT_AVB2_TYPE1 = 101,
    AT_AVB2_TYPE2 = 102,
    AT_AVB_3 = 103,
    AT_VENTRICULAR_FIBRILLATION = 104,
    AT_VENTRICULAR_FLUTTER = 105,
    AT_TORSADE_DE_POINTES = 106,
    AT_UBEAT_UNKNOWN = 107,
    AT_UBEAT_ARTEFACT = 108,
    AT_UBEAT_NORMAL = 109,
    AT_UBEAT_SPRVNT = 110,
    AT_UBEAT_CALIB = 111,
    AT_UBEAT_BBB = 112,
    AT_UBEAT_PACE = 113,
    AT_UBEAT_PVC = 114,
    AT_UBEAT_VESC = 115,
    AT_UBEAT_FUSION = 116,
    AT_ALARM_VTACH = 117,
    AT_ALARM_V_GREATER = 118,
    AT_ALARM_VFIB = 119,
    AT_ALARM_ASYSTOLE = 120,
    AT_ALARM_AFIB = 121,
    AT_ALARM_BIGEMINY = 122,
    AT_ALARM_TRIGEMNY = 123,
    AT_ALARM_PVC = 124,
    AT_ALARM_PAUSE = 125,
    AT_ALARM_HR = 126,
    AT_ALARM_ACC = 127,
    AT_ALARM_BRADYCARDIA = 128,
    AT_ALARM_ECG_LEAD_FAIL = 129,
    AT_ALARM_ARTIFACT = 130,
    AT_ALARM_RESP_FAIL = 131,
    AT_ALARM_COUPLET = 132,
    AT_ALARM_ARRHYTMIA_SUSPEND = 133,
    AT_ALARM_VT_IRREGULAR = 134,
    AT_ALARM_PAT_ABERRANCE = 135,
    AT_ALARM_VPACE = 136,
    AT_ALARM_APACE = 137,
    AT_ALARM_TACHYCARDIA = 138,
    AT_ALARM_QT = 139,
    AT_ALARM_ST = 140,
    AT_CUSTOM = 141,
};

constexpr unsigned kAnnotationTypeCount = 142;

enum ANNOTATION_MODE : unsigned {
    AM_WAVE = 0,
    AM_PACEMAKER_WAVE = 1,
    AM_BEAT = 2,
    AM_NOISE = 3,
    AM_RHYTHM = 4,
    AM_AMPLITUDE = 5,
    AM_TANGENT = 6,
    AM_MARKER = 7,
    AM_LEVEL = 8,
    AM_NUMERIC = 9,
    AM_INTERPRETATION = 10,
    AM_CONTAINER = 11,
    AM_TIME_PERIOD = 12,
    AM_UNCONFIRMED_BEAT = 13,
    AM_ALARM = 14,
    AM_UNKNOWN = 15,
};

constexpr unsigned kAnnotationModeCount = 16;

// The mode of a type's range; AM_UNKNOWN for AT_CUSTOM and for every number outside the table.
ANNOTATION_MODE GetAnnotationMode(unsigned type);
// The display label of a type (never null); "Undefined" outside 0 to 141. Labels are for display only.
const char* GetAnnotationTypeLabel(unsigned type);
// The enumerator name of a type ("AT_BEAT_PVC"); "" outside 0 to 141.
const char* GetAnnotationTypeName(unsigned type);
// The full name of a beat type 70 to 79 ("Normal", "Ventricular", "Calibration Pulse", ...); the display label of
// any other type.
const char* GetBeatTypeName(unsigned type);
// The one-letter label of a beat type 70 to 79 ("N", "V", "C", ...), which names it in shortcut keys and menus; ""
// for any other type.
const char* GetBeatTypeLetter(unsigned type);
// The type whose enumerator name equals the text exactly; std::runtime_error with an empty message otherwise.
ANNOTATION_TYPE GetAnnotationTypeFromName(const std::string& name);
// The display text of a mode ("Beat annotation"); "Unknown" outside 0 to 15.
const char* GetAnnotationModeLabel(unsigned mode);
// The enumerator name of a mode ("AM_BEAT"); "" outside 0 to 15.
const char* GetAnnotationModeName(unsigned mode);
// For the interval, duration and amplitude types 16 to 36: the two delimiting fiducial points, true. Otherwise
// false, and both outputs stay as they were.
bool GetIntervalFiducialPoints(unsigned type, ANNOTATION_TYPE& first, ANNOTATION_TYPE& second);

// Beats (mode 2) and their unconfirmed twins (mode 13) share one order of beat classes.
constexpr bool IsBeatType(unsigned type) {
    return type >= AT_BEAT_UNKNOWN && type <= AT_BEAT_FUSION;
}
constexpr bool IsUnconfirmedBeatType(unsigned type) {
    return type >= AT_UBEAT_UNKNOWN && type <= AT_UBEAT_FUSION;
}

} // namespace Velt::AnnotationSpecification
