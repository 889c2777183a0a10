/*
 * Static tables turn annotation type and mode numbers into names and labels, and a chain of range
 * checks sorts each type into a mode. The tables are indexed directly by enumerator value, so the
 * order of their rows and the order of the enumerators must change together. The lookups take
 * plain unsigned numbers and check the range before indexing, with a fallback for numbers outside
 * it. Nothing here is modified after initialisation, so no call depends on an earlier one. The
 * returned texts are string literals: callers must not free them and may keep the pointers.
 */
#include "model/AnnotationTypes.h"

#include <cstring>
#include <stdexcept>

namespace Velt::AnnotationSpecification {

namespace {

// One row per annotation type. The name is the key that GetAnnotationTypeFromName searches for;
// the label is display text and cannot serve as a key, as several types share one: "RR" belongs to
// both AT_RR and AT_RR_VALUE.
struct TypeEntry {
    const char* name;
    const char* label;
};

// The row number is the type's value, so a new type needs its row at the same position as its
// enumerator. The declared size rejects surplus rows, but a forgotten one still compiles: the
// later rows move up and the last is left with null pointers, which the name search would then
// compare against.
const TypeEntry kTypes[kAnnotationTypeCount] = {
    {"AT_PON", "P onset"},
    {"AT_POFF", "P offset"},
    {"AT_QON", "Q onset"},
    {"AT_QOFF", "Q offset"},
    {"AT_RON", "R onset"},
    {"AT_ROFF", "R offset"},
    {"AT_SON", "S onset"},
    {"AT_SOFF", "S offset"},
    {"AT_TON", "T onset"},
    {"AT_TOFF", "T offset"},
    {"AT_RMAX", "R Max"},
    {"AT_TMAX", "T Max"},
    {"AT_PMAX", "P Max"},
    {"AT_QMAX", "Q Max"},
    {"AT_SMAX", "S Max"},
    {"AT_ISO", "Isoelectric"},
    {"AT_PR", "PR"},
    {"AT_QRS", "QRS"},
    {"AT_QT", "QT"},
    {"AT_RR", "RR"},
    {"AT_PP", "PP"},
    {"AT_JT", "JT"},
    {"AT_ST", "ST"},
    {"AT_QTPEAK", "QTp"},
    {"AT_TPEAKTEND", "TpTe"},
    {"AT_JTPEAK", "JTp"},
    {"AT_PDUR", "Pdur"},
    {"AT_QDUR", "Qdur"},
    {"AT_RDUR", "Rdur"},
    {"AT_SDUR", "Sdur"},
    {"AT_TDUR", "Tdur"},
    {"AT_STAMP", "STamp"},
    {"AT_TAMP", "Tamp"},
    {"AT_QAMP", "Qamp"},
    {"AT_RAMP", "Ramp"},
    {"AT_SAMP", "Samp"},
    {"AT_PAMP", "Pamp"},
    {"AT_QTTANGENT", "QT (tangent)"},
    {"AT_QONSET", "Qonset"},
    {"AT_BASELINE", "Baseline"},
    {"AT_TANGENT", "Tangent"},
    {"AT_HR", "HR"},
    {"AT_RR_VALUE", "RR"},
    {"AT_RRp_VALUE", "RRp"},
    {"AT_PP_VALUE", "PP"},
    {"AT_PDUR_VALUE", "Pdur"},
    {"AT_PR_VALUE", "PR"},
    {"AT_QRS_VALUE", "QRS"},
    {"AT_QT_VALUE", "QT"},
    {"AT_QTcB", "QTcB"},
    {"AT_QTcF", "QTcF"},
    {"AT_PAXIS", "P Axis"},
    {"AT_RAXIS", "R Axis"},
    {"AT_TAXIS", "T Axis"},
    {"AT_STAXIS", "ST Axis"},
    {"AT_HR_MIN", "HR Min"},
    {"AT_HR_MAX", "HR Max"},
    {"AT_RR_MIN", "RR Min"},
    {"AT_RR_MAX", "RR Max"},
    {"AT_HRe_MIN", "HR min"},
    {"AT_HRe_MAX", "HR max"},
    {"AT_RRe_MIN", "RR min"},
    {"AT_RRe_MAX", "RR max"},
    {"AT_RRe_AVR", "average RR"},
    {"AT_HRe_AVR", "average HR"},
    {"AT_NR_OF_BEATS", "# of Beats"},
    {"AT_FIRST_RR", "first RR"},
    {"AT_INTERPRETATION_STATEMENT", "Interpretation Statement"},
    {"AT_INTERPRETATION_SUMMARY", "Interpretation Summary"},
    {"AT_INTERPRETATION_COMMENT", "Interpretation Comment"},
    {"AT_BEAT_UNKNOWN", "U"},
    {"AT_BEAT_ARTEFACT", "X"},
    {"AT_BEAT_NORMAL", "N"},
    {"AT_BEAT_SPRVNT", "S"},
    {"AT_BEAT_CALIB", "C"},
    {"AT_BEAT_BBB", "B"},
    {"AT_BEAT_PACE", "P"},
    {"AT_BEAT_PVC", "V"},
    {"AT_BEAT_VESC", "E"},
    {"AT_BEAT_FUSION", "F"},
    {"AT_AFIB", "Atrial Fibrillation"},
    {"AT_BRADY", "Bradycardia"},
    {"AT_PAUSE", "Pause"},
    {"AT_PROLONGED_RR_INT", "Prolonged RR Interval"},
    {"AT_SPRVNT_TACHY", "Supraventricular Tachycardia"},
    {"AT_SINGLE_SVPB", "Isolated Supraventricular Beat"},
    {"AT_SV_COUPLED", "Supraventricular Couplet"},
    {"AT_SV_RUN", "Supraventricular Run"},
    {"AT_SV_BIGEMINY", "Supraventricular Bigeminy"},
    {"AT_SV_TRIGEMINY", "Supraventricular Trigeminy"},
    {"AT_ATRIAL_FLUTTER", "Atrial Flutter"},
    {"AT_ATRIAL_TACHYCARDIA", "Atrial Tachycardia"},
    {"AT_VENT_TACHY", "Ventricular Tachycardia"},
    {"AT_SINGLE_V", "Isolated Ventricular Beat"},
    {"AT_V_COUPLED", "Ventricular Couplet"},
    {"AT_V_RUN", "Ventricular Run"},
    {"AT_V_BIGEMINY", "Ventricular Bigeminy"},
    {"AT_V_TRIGEMINY", "Ventricular Trigeminy"},
    {"AT_ST_DEPRESSION", "ST Depression"},
    {"AT_ST_ELEVATION", "ST Elevation"},
    {"AT_AVB_1", "First-degree Atrioventricular Block"},
    {"AT_AVB2_TYPE1", "Type 1 Second-degree Atrioventricular Block"},
    {"AT_AVB2_TYPE2", "Type 2 Second-degree Atrioventricular Block"},
    {"AT_AVB_3", "Third-degree Atrioventricular Block"},
    {"AT_VENTRICULAR_FIBRILLATION", "Ventricular Fibrillation"},
    {"AT_VENTRICULAR_FLUTTER", "Ventricular Flutter"},
    {"AT_TORSADE_DE_POINTES", "Torsade de Pointes"},
    {"AT_UBEAT_UNKNOWN", "U"},
    {"AT_UBEAT_ARTEFACT", "X"},
    {"AT_UBEAT_NORMAL", "N"},
    {"AT_UBEAT_SPRVNT", "S"},
    {"AT_UBEAT_CALIB", "C"},
    {"AT_UBEAT_BBB", "B"},
    {"AT_UBEAT_PACE", "P"},
    {"AT_UBEAT_PVC", "V"},
    {"AT_UBEAT_VESC", "E"},
    {"AT_UBEAT_FUSION", "F"},
    {"AT_ALARM_VTACH", "V Tach"},
    {"AT_ALARM_V_GREATER", "VT >"},
    {"AT_ALARM_VFIB", "VFib"},
    {"AT_ALARM_ASYSTOLE", "Asystole"},
    {"AT_ALARM_AFIB", "AFib"},
    {"AT_ALARM_BIGEMINY", "Bigeminy"},
    {"AT_ALARM_TRIGEMNY", "Trigeminy"},
    {"AT_ALARM_PVC", "PVC"},
    {"AT_ALARM_PAUSE", "Pause"},
    {"AT_ALARM_HR", "HR"},
    {"AT_ALARM_ACC", "ACC"},
    {"AT_ALARM_BRADYCARDIA", "Bradycardia"},
    {"AT_ALARM_ECG_LEAD_FAIL", "ECG Lead Fail"},
    {"AT_ALARM_ARTIFACT", "Artifact"},
    {"AT_ALARM_RESP_FAIL", "Resp Fail"},
    {"AT_ALARM_COUPLET", "Couplet"},
    {"AT_ALARM_ARRHYTMIA_SUSPEND", "Arrhythmia Suspended"},
    {"AT_ALARM_VT_IRREGULAR", "VT Irregular"},
    {"AT_ALARM_PAT_ABERRANCE", "PAT with aberrance"},
    {"AT_ALARM_VPACE", "V Pace"},
    {"AT_ALARM_APACE", "A Pace"},
    {"AT_ALARM_TACHYCARDIA", "Tachycardia"},
    {"AT_ALARM_QT", "QT"},
    {"AT_ALARM_ST", "ST"},
    {"AT_CUSTOM", "Custom"},
};

struct ModeEntry {
    const char* name;
    const char* label;
};

// Indexed by mode value, under the same rule as the type table: the position of a row, not its
// name, ties it to its enumerator.
const ModeEntry kModes[kAnnotationModeCount] = {
    {"AM_WAVE", "Wave annotation"},
    {"AM_PACEMAKER_WAVE", "Pacemaker waves annotation"},
    {"AM_BEAT", "Beat annotation"},
    {"AM_NOISE", "Noise annotation"},
    {"AM_RHYTHM", "Rhythm annotation"},
    {"AM_AMPLITUDE", "Amplitude annotation"},
    {"AM_TANGENT", "Tangent annotation"},
    {"AM_MARKER", "Marker"},
    {"AM_LEVEL", "Level"},
    {"AM_NUMERIC", "Numeric annotation"},
    {"AM_INTERPRETATION", "Interpretation"},
    {"AM_CONTAINER", "Container"},
    {"AM_TIME_PERIOD", "Time Period"},
    {"AM_UNCONFIRMED_BEAT", "Beat annotation unused"},
    {"AM_ALARM", "Alarm"},
    {"AM_UNKNOWN", "Unknown"},
};

// The two marker types between which a measure is taken. Both may be the same type, as for AT_RR,
// which runs from one AT_RMAX to another.
struct FiducialPair {
    ANNOTATION_TYPE first;
    ANNOTATION_TYPE second;
};

// Indexed by measure type - AT_PR (16 to 36).
const FiducialPair kFiducials[] = {
    {AT_PON, AT_QON},  {AT_QON, AT_SOFF}, {AT_QON, AT_TOFF},  {AT_RMAX, AT_RMAX}, {AT_PON, AT_PON},  {AT_SOFF, AT_TOFF},
    {AT_SOFF, AT_TON}, {AT_QON, AT_TMAX}, {AT_TMAX, AT_TOFF}, {AT_SOFF, AT_TMAX}, {AT_PON, AT_POFF}, {AT_QON, AT_QOFF},
    {AT_RON, AT_ROFF}, {AT_SON, AT_SOFF}, {AT_TON, AT_TOFF},  {AT_SOFF, AT_TON},  {AT_ISO, AT_TMAX}, {AT_ISO, AT_QMAX},
    {AT_ISO, AT_RMAX}, {AT_ISO, AT_SMAX}, {AT_ISO, AT_PMAX},
};
// Catches a measure added without its pair: 36 - 16 + 1 = 21 rows are required. It checks the
// count only, so two swapped rows would still compile.
static_assert(sizeof(kFiducials) / sizeof(kFiducials[0]) == AT_PAMP - AT_PR + 1);

} // namespace

// Each test sees only what the tests above it let through, so a single upper bound describes a
// whole range and the order of the tests matters. For example, AT_QRS (17) is above AT_ISO (15)
// and not above AT_TDUR (30), which gives AM_WAVE. A type inserted into the enumeration takes the
// mode of the range it lands in. AM_PACEMAKER_WAVE, AM_NOISE, AM_LEVEL and AM_TIME_PERIOD are
// never returned.
ANNOTATION_MODE GetAnnotationMode(unsigned type) {
    if (type <= AT_ISO)
        return AM_MARKER;
    if (type <= AT_TDUR)
        return AM_WAVE;
    if (type <= AT_PAMP)
        return AM_AMPLITUDE;
    // Must come before the AT_TANGENT bound, which would otherwise include this type and return
    // AM_TANGENT.
    if (type == AT_QTTANGENT)
        return AM_CONTAINER;
    if (type <= AT_TANGENT)
        return AM_TANGENT;
    if (type <= AT_FIRST_RR)
        return AM_NUMERIC;
    if (type <= AT_INTERPRETATION_COMMENT)
        return AM_INTERPRETATION;
    if (type <= AT_BEAT_FUSION)
        return AM_BEAT;
    if (type <= AT_TORSADE_DE_POINTES)
        return AM_RHYTHM;
    if (type <= AT_UBEAT_FUSION)
        return AM_UNCONFIRMED_BEAT;
    if (type <= AT_ALARM_ST)
        return AM_ALARM;
    // Reached by AT_CUSTOM, which follows the alarms, and by numbers beyond the last type.
    return AM_UNKNOWN;
}

const char* GetAnnotationTypeLabel(unsigned type) {
    return type < kAnnotationTypeCount ? kTypes[type].label : "Undefined";
}

// Gives the long wording for beats, whose table labels are single letters. The array follows the
// order of the beat enumerators from AT_BEAT_UNKNOWN: AT_BEAT_NORMAL lies two after it and gives
// "Normal". It holds ten texts, so IsBeatType must accept no type outside those ten. Other types
// get their ordinary label.
const char* GetBeatTypeName(unsigned type) {
    static const char* const names[] = {"Unknown",
                                        "Artefact",
                                        "Normal",
                                        "Supraventricular",
                                        "Calibration Pulse",
                                        "Bundle Branch Block",
                                        "Paced",
                                        "Ventricular",
                                        "Ventricular Escape",
                                        "Fusion"};
    return IsBeatType(type) ? names[type - AT_BEAT_UNKNOWN] : GetAnnotationTypeLabel(type);
}

// Relies on the table labels of the beat types being their one-letter codes; changing such a label
// changes the letter too.
const char* GetBeatTypeLetter(unsigned type) {
    return IsBeatType(type) ? GetAnnotationTypeLabel(type) : "";
}

const char* GetAnnotationTypeName(unsigned type) {
    return type < kAnnotationTypeCount ? kTypes[type].name : "";
}

// The reverse of GetAnnotationTypeName, by a linear scan over the table. The match is exact and
// case-sensitive, as in "AT_RRp_VALUE".
ANNOTATION_TYPE GetAnnotationTypeFromName(const std::string& name) {
    for (unsigned t = 0; t < kAnnotationTypeCount; ++t)
        if (name == kTypes[t].name)
            return ANNOTATION_TYPE(t);
    // An unknown name is reported by exception, not by a special type value, so callers reading
    // names from outside must be ready to catch it.
    throw std::runtime_error("");
}

// A number out of range gets the same text as AM_UNKNOWN, so the label alone does not tell the two
// apart.
const char* GetAnnotationModeLabel(unsigned mode) {
    return mode < kAnnotationModeCount ? kModes[mode].label : "Unknown";
}

const char* GetAnnotationModeName(unsigned mode) {
    return mode < kAnnotationModeCount ? kModes[mode].name : "";
}

// Only the measures from AT_PR to AT_PAMP have a pair. For any other type the result is false and
// both output arguments keep their old values, so check the result before using them. AT_QT (18)
// reads row 18 - 16 = 2 and yields AT_QON and AT_TOFF.
bool GetIntervalFiducialPoints(unsigned type, ANNOTATION_TYPE& first, ANNOTATION_TYPE& second) {
    if (type < AT_PR || type > AT_PAMP)
        return false;
    first = kFiducials[type - AT_PR].first;
    second = kFiducials[type - AT_PR].second;
    return true;
}

} // namespace Velt::AnnotationSpecification
