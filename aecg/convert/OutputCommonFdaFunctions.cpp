#include "aecg/convert/OutputCommonFdaFunctions.h"

#include "aecg/convert/ConvertCommon.h"
#include "logging/Logger.h"
#include "model/MedianECG.h"
#include "model/Rounding.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/numeric/conversion/converter.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace Velt::Aecg {

namespace pt = boost::posix_time;
using namespace AnnotationSpecification;
using namespace LeadSpecification;

namespace {

constexpr const char* kSourceFile = "OutputCommonFdaFunctions";

void Warn(Logging::CLogger* logger, int line, const std::string& message) {
    if (logger != nullptr)
        logger->Log(Logging::WARNING, kSourceFile, line, message);
}

const char* StandardLeadCode(int code) {
    static const char* const kCodes[] = {
        "MDC_ECG_LEAD_CONFIG", "MDC_ECG_LEAD_CONFIG", "MDC_ECG_LEAD_X",   "MDC_ECG_LEAD_Y",   "MDC_ECG_LEAD_Z",
        "MDC_ECG_LEAD_I",      "MDC_ECG_LEAD_II",     "MDC_ECG_LEAD_III", "MDC_ECG_LEAD_AVR", "MDC_ECG_LEAD_AVL",
        "MDC_ECG_LEAD_AVF",    "MDC_ECG_LEAD_V1",     "MDC_ECG_LEAD_V2",  "MDC_ECG_LEAD_V3",  "MDC_ECG_LEAD_V4",
        "MDC_ECG_LEAD_V5",     "MDC_ECG_LEAD_V6"};
    if (code >= 0 && code <= 16)
        return kCodes[code];
    switch (code) {
    case LEAD_ES:
        return "MDC_ECG_LEAD_ES";
    case LEAD_AS:
        return "MDC_ECG_LEAD_AS";
    case LEAD_AI:
        return "MDC_ECG_LEAD_AI";
    default:
        return nullptr;
    }
}

// The digits of a channel: each sample, separated by blanks. The digits of a valid document are integers only, so a
// missing sample is written as the value that marks it in the channel (-32768), which no valid sample takes; the
// reader turns it back into a missing sample. No blank follows the last one: the reader trims text ends, and a
// document read and written again must give the same bytes.
std::string JoinDigits(const CShortDataChannel& channel) {
    std::string text;
    text.reserve(channel.size() * 6);
    for (std::size_t i = 0; i < channel.size(); ++i) {
        if (i != 0)
            text += ' ';
        text += std::to_string(channel[i]);
    }
    return text;
}

struct ChannelGroup {
    std::size_t count = 0;
    int offset = 0;
    int rate = 0;
    std::vector<CLeadID> leads;
};

// ---- Annotations

enum EBound { kLow = 0, kHigh = 1, kPeak = 2 };

struct IntervalCode {
    ANNOTATION_TYPE type;
    const char* code;
    bool ownCodeSystem;
    const char* firstWave;
    EBound firstBound;
    const char* secondWave;
    EBound secondBound;
};

const IntervalCode kIntervals[] = {
    {AT_PR, "MDC_ECG_TIME_PD_PR", false, "MDC_ECG_WAVC_PRSEG", kLow, nullptr, kHigh},
    {AT_QRS, "MDC_ECG_TIME_PD_QRS", false, "MDC_ECG_WAVC_QRSWAVE", kLow, nullptr, kHigh},
    {AT_QT, "MDC_ECG_TIME_PD_QT", false, "MDC_ECG_WAVC_QRSTWAVE", kLow, nullptr, kHigh},
    {AT_RR, "MDC_ECG_TIME_PD_RR", false, "MDC_ECG_WAVC_RWAVE", kPeak, "MDC_ECG_WAVC_RWAVE", kPeak},
    {AT_PP, "MDC_ECG_TIME_PD_PP", false, "MDC_ECG_WAVC_PWAVE", kLow, "MDC_ECG_WAVC_PWAVE", kLow},
    {AT_JT, "VELT_ECG_TIME_JT", true, "MDC_ECG_WAVC_SWAVE", kHigh, "MDC_ECG_WAVC_TWAVE", kHigh},
    {AT_ST, "VELT_ECG_TIME_ST", true, "MDC_ECG_WAVC_SWAVE", kHigh, "MDC_ECG_WAVC_TWAVE", kLow},
    {AT_QTPEAK, "VELT_ECG_TIME_QTPEAK", true, "MDC_ECG_WAVC_QWAVE", kLow, "MDC_ECG_WAVC_TWAVE", kPeak},
    {AT_TPEAKTEND, "VELT_ECG_TIME_TPEAKTEND", true, "MDC_ECG_WAVC_TWAVE", kPeak, "MDC_ECG_WAVC_TWAVE", kHigh},
    {AT_JTPEAK, "VELT_ECG_TIME_JTPEAK", true, "MDC_ECG_WAVC_SWAVE", kHigh, "MDC_ECG_WAVC_TWAVE", kPeak},
    {AT_PDUR, "MDC_ECG_TIME_PD_P", false, "MDC_ECG_WAVC_PWAVE", kLow, nullptr, kHigh},
    {AT_QDUR, "MDC_ECG_TIME_PD_Q", false, "MDC_ECG_WAVC_QWAVE", kLow, nullptr, kHigh},
    {AT_RDUR, "MDC_ECG_TIME_PD_R_1", false, "MDC_ECG_WAVC_RWAVE", kLow, nullptr, kHigh},
    {AT_SDUR, "MDC_ECG_TIME_PD_S_1", false, "MDC_ECG_WAVC_SWAVE", kLow, nullptr, kHigh},
    {AT_TDUR, "VELT_ECG_TIME_TDUR", true, "MDC_ECG_WAVC_TWAVE", kLow, nullptr, kHigh},
};

struct AmplitudeCode {
    ANNOTATION_TYPE type;
    const char* code;
    const char* wave;
};

const AmplitudeCode kAmplitudes[] = {
    {AT_STAMP, "MDC_ECG_AMPL_ST", "MDC_ECG_WAVC_STM"}, {AT_TAMP, "MDC_ECG_AMPL_T_MAX", "MDC_ECG_WAVC_TWAVE"},
    {AT_QAMP, "MDC_ECG_AMPL_Q", "MDC_ECG_WAVC_QWAVE"}, {AT_RAMP, "MDC_ECG_AMPL_R", "MDC_ECG_WAVC_RWAVE"},
    {AT_SAMP, "MDC_ECG_AMPL_S", "MDC_ECG_WAVC_SWAVE"}, {AT_PAMP, "MDC_ECG_AMPL_P_MAX", "MDC_ECG_WAVC_PWAVE"},
};

struct FiducialCode {
    const char* wave;
    EBound bound;
};

// By type 0 to 15.
const FiducialCode kFiducials[] = {
    {"MDC_ECG_WAVC_PWAVE", kLow},  {"MDC_ECG_WAVC_PWAVE", kHigh}, {"MDC_ECG_WAVC_QWAVE", kLow},
    {"MDC_ECG_WAVC_QWAVE", kHigh}, {"MDC_ECG_WAVC_RWAVE", kLow},  {"MDC_ECG_WAVC_RWAVE", kHigh},
    {"MDC_ECG_WAVC_SWAVE", kLow},  {"MDC_ECG_WAVC_SWAVE", kHigh}, {"MDC_ECG_WAVC_TWAVE", kLow},
    {"MDC_ECG_WAVC_TWAVE", kHigh}, {"MDC_ECG_WAVC_RWAVE", kPeak}, {"MDC_ECG_WAVC_TWAVE", kPeak},
    {"MDC_ECG_WAVC_PWAVE", kPeak}, {"MDC_ECG_WAVC_QWAVE", kPeak}, {"MDC_ECG_WAVC_SWAVE", kPeak},
    {"MDC_ECG_WAVC_ISO", kLow},
};

struct MeasuredCode {
    ANNOTATION_TYPE type;
    const char* code;
    const char* unit; // null: the annotation's own unit
};

const MeasuredCode kMeasured[] = {
    {AT_HR, "MDC_ECG_HEART_RATE", "/min"},
    {AT_RR_VALUE, "MDC_ECG_TIME_PD_RR", nullptr},
    {AT_PP_VALUE, "MDC_ECG_TIME_PD_PP", nullptr},
    {AT_PDUR_VALUE, "MDC_ECG_TIME_PD_P", nullptr},
    {AT_PR_VALUE, "MDC_ECG_TIME_PD_PR", nullptr},
    {AT_QRS_VALUE, "MDC_ECG_TIME_PD_QRS", nullptr},
    {AT_QT_VALUE, "MDC_ECG_TIME_PD_QT", nullptr},
    {AT_QTcB, "MDC_ECG_TIME_PD_QTcB", "ms"},
    {AT_QTcF, "MDC_ECG_TIME_PD_QTcF", "ms"},
    {AT_PAXIS, "MDC_ECG_ANGLE_P_FRONT", "degrees"},
    {AT_RAXIS, "MDC_ECG_ANGLE_QRS_FRONT", "degrees"},
    {AT_TAXIS, "MDC_ECG_ANGLE_T_FRONT", "degrees"},
};

// What every annotation writer of one set needs.
struct AnnotationContext {
    CECG* ecg = nullptr;
    CFdaAnnotationSet* set = nullptr;
    // Where the annotations written now go: the set itself, or, for the annotations below another one, the holder of
    // that one's children (made with the first child written).
    CFdaAnnotation* parent = nullptr;
    CFdaAnnotation* children = nullptr;
    CFdaDateTime base; // unset: relative times
    int rate = 0;
    unsigned short resolution = 0;
    const CCodeSystemCollection* standard = nullptr;
    const CCodeSystemCollection* priv = nullptr;
    std::string heartRateText;
    bool hasTangentQt = false;

    bool Absolute() const { return base.IsSet(); }
    std::string ValueType() const { return Absolute() ? "TS" : "PQ"; }
    std::int64_t Microseconds(double position) const { return RoundToInt64(position / rate * 1000000.0); }
    // A position as a time text: absolute times to the microsecond, relative ones in ms with their fraction, so
    // positions come back as written.
    std::string TimeText(std::int64_t microseconds) const {
        if (Absolute())
            return FormatPreciseTime(base.GetTime() + pt::microseconds(microseconds));
        return FormatMicrosecondsAsMs(microseconds);
    }
    std::string TimeText(double position) const { return TimeText(Microseconds(position)); }
    int DurationMs(double start, double end) const {
        return RoundToInt(double(float(float(end - start) / float(rate))) * 1000.0);
    }
};

CFdaAnnotation& AppendAnnotation(CFdaAnnotationSet& set) {
    return set.m_Component.GetAt(-1).m_Annotation;
}

CFdaAnnotation& AppendNested(CFdaAnnotation& annotation) {
    return annotation.m_Component.GetAt(-1).m_Annotation;
}

// A new annotation where the context says: in the set, or below the annotation written for the parent.
CFdaAnnotation& AppendAnnotation(AnnotationContext& context) {
    if (context.parent == nullptr)
        return AppendAnnotation(*context.set);
    if (context.children == nullptr) {
        context.children = &AppendNested(*context.parent);
        context.children->m_Code = MakeAnnotationCode(kChildAnnotationsCode);
    }
    return AppendNested(*context.children);
}

CBoundary& TimeBoundary(CFdaAnnotation& annotation) {
    return annotation.m_Support.m_SupportingROI.m_Component.GetAt(0).m_Boundary;
}

// Places a time on a wave: the annotation's code and wave value, and the bound of its time boundary (a peak goes
// into a nested annotation). Returns the annotation that holds the region of interest.
CFdaAnnotation& WriteWaveBoundary(CFdaAnnotation& annotation, const CCode& waveCode, int bound,
                                  const std::string& valueType, const std::string& timeText, const char* codeName) {
    const bool absolute = valueType == "TS";
    annotation.m_Code = MakeMdcCode(codeName);
    annotation.m_Value.m_XsiType = "CE";
    annotation.m_Value.m_Code = waveCode;
    CFdaAnnotation* holder = &annotation;
    CQuantity* target = nullptr;
    if (bound == kPeak) {
        holder = &annotation.m_Component.GetAt(0).m_Annotation;
        holder->m_Code = MakeMdcCode("MDC_ECG_WAVC_TYPE");
        holder->m_Value.m_XsiType = "CE";
        holder->m_Value.m_Code = MakeMdcCode("MDC_ECG_WAVC_PEAK");
        CAny& value = TimeBoundary(*holder).m_Value;
        value.m_XsiType = valueType;
        target = &value.m_Quantity;
    } else {
        CAny& value = TimeBoundary(*holder).m_Value;
        value.m_XsiType = "IVL_" + valueType;
        target = bound == kLow ? &value.m_Interval.m_Low : &value.m_Interval.m_High;
    }
    holder->m_Support.m_SupportingROI.m_Code = MakeActCode(absolute ? "ROIFS" : "ROIPS");
    TimeBoundary(*holder).m_Code = MakeActCode(absolute ? "TIME_ABSOLUTE" : "TIME_RELATIVE");
    target->m_Value.SetString(timeText);
    target->m_Unit.SetString(absolute ? "" : "ms");
    return *holder;
}

CBoundary& WriteLeadBoundary(CFdaAnnotation& annotation, const CLeadID& lead, const AnnotationContext& context) {
    CBoundary& boundary = annotation.m_Support.m_SupportingROI.m_Component.GetAt(1).m_Boundary;
    MakeLeadCode(lead, boundary.m_Code, context.standard, nullptr);
    return boundary;
}

void SetQuantity(CAny& value, const std::string& number, const std::string& unit) {
    value.m_XsiType = "PQ";
    value.m_Quantity.m_Value.SetString(number);
    value.m_Quantity.m_Unit.SetString(unit);
}

CFdaAnnotation* WriteIntervalAnnotation(const CECGAnnotation& a, AnnotationContext& context) {
    const auto* entry = std::find_if(std::begin(kIntervals), std::end(kIntervals),
                                     [&](const IntervalCode& c) { return c.type == a.GetType(); });
    if (entry == std::end(kIntervals))
        return nullptr;
    // Every number is worked out before the set is touched, so an annotation that cannot be written leaves none
    // of itself behind.
    const std::string startText = context.TimeText(a.GetStart());
    const std::string endText = context.TimeText(a.GetEnd());
    const int duration = context.DurationMs(a.GetStart(), a.GetEnd());
    const std::string type = context.ValueType();

    CFdaAnnotation& annotation = AppendAnnotation(context);
    annotation.m_Code = entry->ownCodeSystem ? MakeAnnotationCode(entry->code) : MakeMdcCode(entry->code);
    SetQuantity(annotation.m_Value, std::to_string(duration), "ms");
    if (entry->secondWave != nullptr)
        annotation.m_Component.GetAt(1); // both places exist before references into the list are taken
    CFdaAnnotation& first = annotation.m_Component.GetAt(0).m_Annotation;
    CFdaAnnotation& firstHolder = WriteWaveBoundary(first, MakeMdcCode(entry->firstWave), entry->firstBound, type,
                                                    startText, "MDC_ECG_WAVC_TYPE");
    WriteLeadBoundary(firstHolder, a.GetLeadID(), context);
    // Without a second wave both bounds lie on the first one.
    CFdaAnnotation& second = entry->secondWave ? annotation.m_Component.GetAt(1).m_Annotation : first;
    const char* secondWave = entry->secondWave ? entry->secondWave : entry->firstWave;
    WriteLeadBoundary(
        WriteWaveBoundary(second, MakeMdcCode(secondWave), entry->secondBound, type, endText, "MDC_ECG_WAVC_TYPE"),
        a.GetLeadID(), context);
    return &annotation;
}

// The value code of a beat, noise region or rhythm: the vocabulary's code for its label; the code a document gave it
// when it came from one; without either, the annotation type's own name in our annotation code system with the
// label as display name, so that no beat, rhythm or noise region is lost when no vocabulary is given.
CCode EventValueCode(const CECGAnnotation& a, const AnnotationContext& context) {
    const std::string label = a.GetAnnotationID().GetLabel();
    if (context.standard != nullptr) {
        if (context.standard->ContainsCode(label.c_str(), kMdcOid))
            return MakeMdcCode(label.c_str());
        if (context.standard->ContainsDisplayName(label.c_str(), kMdcOid)) {
            std::string code;
            context.standard->GetCode(code, label.c_str(), kMdcOid);
            return MakeMdcCode(code.c_str());
        }
    }
    CCode foreign;
    if (a.GetAnnotationID().IsCustom() && ForeignCode(label, foreign))
        return foreign;
    return MakeAnnotationCode(GetAnnotationTypeName(a.GetType()), label.c_str());
}

CFdaAnnotation* WriteEventAnnotation(const CECGAnnotation& a, AnnotationContext& context, const char* eventCode) {
    const CCode value = EventValueCode(a, context);
    const std::string startText = context.TimeText(a.GetStart());
    const bool hasEnd = !std::isnan(a.GetEnd());
    const std::string endText = hasEnd ? context.TimeText(a.GetEnd()) : std::string();
    const std::string type = context.ValueType();

    CFdaAnnotation& annotation = AppendAnnotation(context);
    CFdaAnnotation& holder = WriteWaveBoundary(annotation, value, kLow, type, startText, eventCode);
    // A beat is a point: it has no end to write.
    CFdaAnnotation& withEnd = hasEnd ? WriteWaveBoundary(holder, value, kHigh, type, endText, eventCode) : holder;
    WriteLeadBoundary(withEnd, a.GetLeadID(), context);
    return &annotation;
}

CFdaAnnotation* WriteAmplitudeAnnotation(const CECGAnnotation& a, AnnotationContext& context) {
    const auto* entry = std::find_if(std::begin(kAmplitudes), std::end(kAmplitudes),
                                     [&](const AmplitudeCode& c) { return c.type == a.GetType(); });
    if (entry == std::end(kAmplitudes))
        return nullptr;
    const double baseline = a.GetExtent().GetSecondStart();
    const double level = a.GetExtent().GetSecondEnd();
    const double resolution = context.resolution;
    const int amplitude = RoundToInt(double(float(float(level - baseline) / float(resolution))) * 1000.0);
    // The windows are centred on the positions; near the start of the ECG they narrow rather than being cut, so
    // their middles still give the positions back.
    auto window = [&](double position) {
        const std::int64_t at = context.Microseconds(position);
        const std::int64_t half = std::min<std::int64_t>(250000, std::max<std::int64_t>(at, 0));
        return std::make_pair(context.TimeText(at - half), context.TimeText(at + half));
    };
    const auto startWindow = window(a.GetStart());
    const auto endWindow = window(a.GetEnd());
    // Levels keep every digit so that they come back as the counts they were.
    const std::string baselineText = FormatExactNumber(RoundToNearest(baseline) / resolution * 1000.0);
    const std::string levelText = FormatExactNumber(RoundToNearest(level) / resolution * 1000.0);
    if (std::isnan(baseline) || std::isnan(level))
        throw std::runtime_error("amplitude without levels");
    const std::string type = context.ValueType();

    CFdaAnnotation& annotation = AppendAnnotation(context);
    annotation.m_Code = MakeMdcCode(entry->code);
    SetQuantity(annotation.m_Value, std::to_string(amplitude), "uV");
    annotation.m_Component.GetAt(1);
    struct Part {
        const char* wave;
        std::pair<std::string, std::string> window;
        const std::string* level;
    } parts[] = {{"MDC_ECG_WAVC_ISO", startWindow, &baselineText}, {entry->wave, endWindow, &levelText}};
    for (int i = 0; i < 2; ++i) {
        CFdaAnnotation& component = annotation.m_Component.GetAt(i).m_Annotation;
        CFdaAnnotation& holder = WriteWaveBoundary(component, MakeMdcCode(parts[i].wave), kLow, type,
                                                   parts[i].window.first, "MDC_ECG_WAVC_TYPE");
        WriteWaveBoundary(holder, MakeMdcCode(parts[i].wave), kHigh, type, parts[i].window.second, "MDC_ECG_WAVC_TYPE");
        SetQuantity(WriteLeadBoundary(holder, a.GetLeadID(), context).m_Value, *parts[i].level, "uV");
    }
    return &annotation;
}

CFdaAnnotation* WriteFiducialPointAnnotation(const CECGAnnotation& a, AnnotationContext& context) {
    if (a.GetType() > AT_ISO)
        return nullptr;
    const FiducialCode& entry = kFiducials[a.GetType()];
    const std::string startText = context.TimeText(a.GetStart());
    const double level = a.GetExtent().GetSecondStart();
    // The level keeps every digit, like those of amplitudes, so that it comes back as the counts it was.
    const std::string levelText =
        std::isnan(level) ? std::string() : FormatExactNumber(level / context.resolution * 1000.0);

    CFdaAnnotation& annotation = AppendAnnotation(context);
    CFdaAnnotation& holder = WriteWaveBoundary(annotation, MakeMdcCode(entry.wave), entry.bound, context.ValueType(),
                                               startText, "MDC_ECG_WAVC_TYPE");
    CBoundary& lead = WriteLeadBoundary(holder, a.GetLeadID(), context);
    // The level goes with the lead on the boundary of the annotation that carries the point.
    if (!levelText.empty())
        SetQuantity(lead.m_Value, levelText, "uV");
    return &annotation;
}

bool CustomMeasuredCode(const CECGAnnotation& a, const AnnotationContext& context, CCode& code) {
    const std::string label = a.GetAnnotationID().GetLabel();
    std::string found;
    if (context.priv != nullptr && context.priv->ContainsDisplayName(label.c_str(), kAnnotationOid)) {
        context.priv->GetCode(found, label.c_str(), kAnnotationOid);
        code = MakeAnnotationCode(found.c_str());
        return true;
    }
    if (context.standard != nullptr && context.standard->ContainsDisplayName(label.c_str(), kMdcOid)) {
        context.standard->GetCode(found, label.c_str(), kMdcOid);
        code = MakeMdcCode(found.c_str());
        return true;
    }
    if (context.standard != nullptr && context.standard->ContainsCode(label.c_str(), kMdcOid)) {
        code = MakeMdcCode(label.c_str());
        return true;
    }
    // A code a document gave it goes back in its own code system.
    if (ForeignCode(label, code))
        return true;
    // No vocabulary knows it: keep it under our own code system, named by its label.
    code = MakeAnnotationCode("AT_CUSTOM", label.c_str());
    return true;
}

CFdaAnnotation* WriteMeasuredValueAnnotation(const CECGAnnotation& a, AnnotationContext& context,
                                             const std::string& heartRateText) {
    CCode code;
    std::string unit;
    try {
        unit = a.GetValueUnit();
    } catch (const std::exception&) {
        unit.clear();
    }
    if (a.GetType() == AT_CUSTOM) {
        CustomMeasuredCode(a, context, code);
    } else {
        const auto* entry = std::find_if(std::begin(kMeasured), std::end(kMeasured),
                                         [&](const MeasuredCode& c) { return c.type == a.GetType(); });
        if (entry == std::end(kMeasured))
            return nullptr;
        if ((a.GetType() == AT_HR || a.GetType() == AT_RR_VALUE) && !heartRateText.empty())
            return nullptr;
        code = MakeMdcCode(entry->code);
        if (entry->unit != nullptr)
            unit = entry->unit;
    }
    // A quantity's value is its number; a value that is a text goes as it stands.
    const CAnnotationValue& value = a.GetValue();
    std::string number;
    try {
        number = CAnnotationValue::FormatNumber(float(value.GetNumber()));
    } catch (const std::exception&) {
        number = a.GetValueText();
    }
    CFdaAnnotation& annotation = AppendAnnotation(context);
    annotation.m_Code = code;
    SetQuantity(annotation.m_Value, number, unit);
    return &annotation;
}

CFdaAnnotation* WriteInterpretationStatement(const CECGAnnotation& a, CFdaAnnotationSet& set) {
    const char* code = a.GetType() == AT_INTERPRETATION_STATEMENT ? "MDC_ECG_INTERPRETATION_STATEMENT"
                       : a.GetType() == AT_INTERPRETATION_SUMMARY ? "MDC_ECG_INTERPRETATION_SUMMARY"
                       : a.GetType() == AT_INTERPRETATION_COMMENT ? "MDC_ECG_INTERPRETATION_COMMENT"
                                                                  : nullptr;
    if (code == nullptr)
        return nullptr;
    CFdaAnnotation* container = nullptr;
    for (auto& component : set.m_Component)
        if (component.m_Annotation.m_Code.m_Code.Get() == "MDC_ECG_INTERPRETATION") {
            container = &component.m_Annotation;
            break;
        }
    if (container == nullptr) {
        container = &AppendAnnotation(set);
        container->m_Code = MakeMdcCode("MDC_ECG_INTERPRETATION");
    }
    CFdaAnnotation& statement = container->m_Component.GetAt(-1).m_Annotation;
    statement.m_Code = MakeMdcCode(code);
    statement.m_Value.m_XsiType = "ST";
    statement.m_Value.m_Text.SetText(a.GetValueText());
    return &statement;
}

int ChannelOffset(const CECG& ecg, const CLeadID& lead) {
    if (lead.GetSpec() == LEAD_NOT_PRESENT)
        return 0;
    const auto channel = ecg.FindChannel(lead);
    // An annotation on a lead the ECG does not hold is written where it stands.
    return channel == ecg.end() || !*channel ? 0 : (*channel)->GetOffset();
}

CFdaAnnotation* WriteOneAnnotation(CECGAnnotation copy, AnnotationContext& context) {
    const auto mode = copy.GetMode();
    if (copy.GetType() == AT_CUSTOM && mode != AM_NUMERIC && mode != AM_BEAT && mode != AM_NOISE && mode != AM_RHYTHM)
        return nullptr;
    if (const int offset = ChannelOffset(*context.ecg, copy.GetLeadID()))
        copy.Shift(offset);
    switch (mode) {
    case AM_WAVE:
        return WriteIntervalAnnotation(copy, context);
    case AM_BEAT:
        return WriteEventAnnotation(copy, context, "MDC_ECG_BEAT_TYPE");
    case AM_NOISE:
        return WriteEventAnnotation(copy, context, "MDC_ECG_NOISE_TYPE");
    case AM_RHYTHM:
        return WriteEventAnnotation(copy, context, "MDC_ECG_RHYTHM_TYPE");
    case AM_AMPLITUDE:
        return WriteAmplitudeAnnotation(copy, context);
    case AM_MARKER:
        return WriteFiducialPointAnnotation(copy, context);
    case AM_NUMERIC:
        return WriteMeasuredValueAnnotation(copy, context, context.heartRateText);
    case AM_INTERPRETATION:
        return WriteInterpretationStatement(copy, *context.set);
    case AM_CONTAINER:
        if (copy.GetType() == AT_QTTANGENT)
            context.hasTangentQt = true;
        return nullptr;
    default:
        return nullptr;
    }
}

// The template number of an annotation goes with it when it is not the one a new annotation of its kind gets (the
// beat template of a beat, the group of a fiducial point), so that it comes back as it was.
void WriteTemplateNumber(const CECGAnnotation& a, CFdaAnnotation& written) {
    if (a.GetTemplateNumber() == CECGAnnotation(a.GetAnnotationID()).GetTemplateNumber())
        return;
    CFdaAnnotation& number = AppendNested(written);
    number.m_Code = MakeAnnotationCode(kTemplateNumberCode);
    SetQuantity(number.m_Value, std::to_string(a.GetTemplateNumber()), "");
}

void WriteAnnotationTree(const CECGAnnotationSet& source, CECGAnnotationSet::Node* node, AnnotationContext& context,
                         std::vector<CECGAnnotationSet::Node*>& deferred, Logging::CLogger* logger);

// Writes one annotation of the tree where the context says, followed by the annotations below it, so that the tree
// comes back as it was. The annotations below one that is not written go where it would have gone.
void WriteAnnotationWithChildren(const CECGAnnotationSet& source, CECGAnnotationSet::Node* node,
                                 AnnotationContext& context, std::vector<CECGAnnotationSet::Node*>& deferred,
                                 Logging::CLogger* logger) {
    const CECGAnnotation& annotation = *node->data;
    CFdaAnnotation* written = nullptr;
    try {
        written = WriteOneAnnotation(annotation, context);
        if (written != nullptr)
            WriteTemplateNumber(annotation, *written);
    } catch (const std::exception& error) {
        Warn(logger, __LINE__,
             "Annotation " + annotation.GetAnnotationID().GetLabel() + " at " + std::to_string(annotation.GetStart()) +
                 " cannot be written and is left out: " + error.what());
    }
    if (node->first_child == nullptr)
        return;
    AnnotationContext below = context;
    if (written != nullptr) {
        below.parent = written;
        below.children = nullptr;
    }
    WriteAnnotationTree(source, node, below, deferred, logger);
    context.hasTangentQt = below.hasTangentQt;
    // Written where this one would have gone: the holder made for them is the one its siblings go into too.
    if (written == nullptr)
        context.children = below.children;
}

// Writes the annotations below a node (the top level for null). An interpretation statement goes into the one
// statement list of the set; one below another annotation waits in the deferred list until the set's tree is
// written, because adding that list to the set could move annotations that are still being written.
void WriteAnnotationTree(const CECGAnnotationSet& source, CECGAnnotationSet::Node* node, AnnotationContext& context,
                         std::vector<CECGAnnotationSet::Node*>& deferred, Logging::CLogger* logger) {
    const auto end = source.GetTree().end_children(node);
    for (auto it = source.GetTree().begin_children(node); it != end; ++it) {
        if (!it.node->data)
            continue;
        if (it.node->data->GetMode() == AM_INTERPRETATION && context.parent != nullptr)
            deferred.push_back(it.node);
        else
            WriteAnnotationWithChildren(source, it.node, context, deferred, logger);
    }
}

// The intersection of the line through (x1, y1) and (x2, y2) with the line through (x3, y3) and (x4, y4); false for
// parallel lines and for an x outside the bounds that are numbers.
bool IntersectLines(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float out[2],
                    float minX, float maxX) {
    const float a = y2 - y1, b = x1 - x2, c = -(x1 * a) - y1 * b;
    const float a2 = y4 - y3, b2 = x3 - x4, c2 = -(x3 * a2) - y3 * b2;
    float x = 0, y = 0;
    if (b == 0 && b2 == 0)
        return false;
    if (b == 0) {
        x = -c / a;
        y = -(a2 / b2) * x - c2 / b2;
    } else if (b2 == 0) {
        x = -c2 / a2;
        y = -(a / b) * x - c / b;
    } else {
        if (a2 / b2 == a / b)
            return false;
        x = (c / b - c2 / b2) / (a2 / b2 - a / b);
        y = -(a / b) * x - c / b;
    }
    if ((!std::isnan(minX) && minX > x) || (!std::isnan(maxX) && maxX < x))
        return false;
    out[0] = x;
    out[1] = y;
    return true;
}

// The first annotation of the type after the given one in pre-order (its own children first).
CECGAnnotationPtr FindFollowing(const CECGAnnotationSet& set, const CECGAnnotation* from, ANNOTATION_TYPE type) {
    auto it = set.FindNode(from);
    if (it == set.end())
        return nullptr;
    for (++it; it != set.end(); ++it)
        if (*it && (*it)->GetType() == type)
            return *it;
    return nullptr;
}

// The QT measured by the tangent method: QRS onset and T end where the Q-onset and the tangent lines cross the
// baseline.
void WriteTangentQtAnnotation(CECGAnnotationSet& source, AnnotationContext& context, Logging::CLogger* logger) {
    const CECGAnnotationSet::AnnotationList tangents = source.GetAnnotationsOfType(AT_QTTANGENT);
    for (const CECGAnnotationPtr& qt : tangents) {
        try {
            CECGAnnotationPtr parts[3];
            const ANNOTATION_TYPE types[3] = {AT_QONSET, AT_BASELINE, AT_TANGENT};
            bool complete = true;
            for (int i = 0; i < 3 && complete; ++i)
                complete = (parts[i] = FindFollowing(source, qt.get(), types[i])) != nullptr;
            if (!complete)
                continue;
            const CLeadID lead = parts[0]->GetLeadID();
            const int offset = ChannelOffset(*context.ecg, lead);
            float line[3][4];
            for (int i = 0; i < 3; ++i) {
                CECGAnnotation copy = *parts[i];
                copy.Shift(offset);
                line[i][0] = float(copy.GetStart());
                line[i][1] = float(copy.GetExtent().GetSecondStart());
                line[i][2] = float(copy.GetEnd());
                line[i][3] = float(copy.GetExtent().GetSecondEnd());
                for (float v : line[i])
                    if (std::isnan(v))
                        throw boost::numeric::bad_numeric_cast();
            }
            float qrsOnset[2], tEnd[2];
            const float none = std::numeric_limits<float>::quiet_NaN();
            if (!IntersectLines(line[0][0], line[0][1], line[0][2], line[0][3], line[1][0], line[1][1], line[1][2],
                                line[1][3], qrsOnset, none, none) ||
                !IntersectLines(line[2][0], line[2][1], line[2][2], line[2][3], line[1][0], line[1][1], line[1][2],
                                line[1][3], tEnd, none, none))
                continue;
            const double start = RoundFloatToInt(qrsOnset[0]);
            const double end = RoundFloatToInt(tEnd[0]);
            const std::string startText = context.TimeText(start);
            const std::string endText = context.TimeText(end);
            const int duration = context.DurationMs(start, end);

            CFdaAnnotation& annotation = AppendAnnotation(*context.set);
            annotation.m_Code = MakeMdcCode("MDC_ECG_TIME_PD_QT");
            SetQuantity(annotation.m_Value, std::to_string(duration), "ms");
            CFdaAnnotation& wave = annotation.m_Component.GetAt(0).m_Annotation;
            const CCode waveCode = MakeMdcCode("MDC_ECG_WAVC_QRSTWAVE");
            CFdaAnnotation& holder =
                WriteWaveBoundary(wave, waveCode, kLow, context.ValueType(), startText, "MDC_ECG_WAVC_TYPE");
            WriteWaveBoundary(holder, waveCode, kHigh, context.ValueType(), endText, "MDC_ECG_WAVC_TYPE");
            WriteLeadBoundary(holder, lead, context);
        } catch (const std::exception& error) {
            Warn(logger, __LINE__, std::string("A tangent QT cannot be written and is left out: ") + error.what());
        }
    }
}

} // namespace

int GetHeartRate(float globalRR) {
    if (globalRR == 0.0f)
        throw std::runtime_error("Globar RR is ZERO");
    return RoundFloatToInt(60000.0f / globalRR);
}

bool LookUpVocabularyCode(const CLeadID& lead, CCode& code, const CCodeSystemCollection* vocabulary,
                          const std::string& codeSystemOid, const std::string& codeSystemName) {
    const std::string label = lead.GetLabel();
    code = CCode();
    code.m_Code.SetString(label);
    if (vocabulary == nullptr)
        return false;
    try {
        std::string found;
        vocabulary->GetCode(found, label.c_str(), codeSystemOid.c_str());
        if (!found.empty()) {
            code.m_Code.SetString(found);
        } else if (vocabulary->ContainsCode(label.c_str(), codeSystemOid.c_str())) {
            vocabulary->GetDisplayName(found, label.c_str(), codeSystemOid.c_str());
        } else {
            return false;
        }
        code.m_CodeSystem.SetString(codeSystemOid);
        code.m_CodeSystemName.SetString(codeSystemName);
        code.m_DisplayName.SetString(found.empty() || code.m_Code.Get() == label ? found : label);
        return true;
    } catch (const std::exception&) {
        code = CCode();
        code.m_Code.SetString(label);
        return false;
    }
}

bool MakeLeadCode(const CLeadID& lead, CCode& code, const CCodeSystemCollection* standardVocabulary,
                  const CCodeSystemCollection* privateVocabulary) {
    const int spec = lead.GetSpec();
    if (const char* standard = StandardLeadCode(spec)) {
        code = MakeMdcCode(standard, lead.GetLabel().c_str());
        return true;
    }
    if (spec == LEAD_NOT_PRESENT) {
        code = CCode();
        return false;
    }
    if (LookUpVocabularyCode(lead, code, standardVocabulary, kMdcOid, kMdcName))
        return true;
    return LookUpVocabularyCode(lead, code, privateVocabulary, kPrivateLeadOid, kPrivateLeadName);
}

void WriteEcgAnnotations(CECG* ecg, CSeries* series, bool rhythm, const std::string& heartRateText,
                         const CCodeSystemCollection* standardVocabulary,
                         const CCodeSystemCollection& privateVocabulary, Logging::CLogger* logger) {
    AnnotationContext context;
    context.ecg = ecg;
    context.standard = standardVocabulary;
    context.priv = &privateVocabulary;
    context.heartRateText = heartRateText;
    if (!ecg->empty() && ecg->front()) {
        context.rate = ecg->front()->GetSampleRate();
        context.resolution = ecg->front()->GetResolution();
    }
    if (rhythm) {
        try {
            context.base.DecodeDate(series->m_EffectiveTime.m_Low.m_Value.Get().c_str());
        } catch (const std::exception&) {
            context.base = CFdaDateTime();
        }
    }
    // Writing again into the same series replaces the annotations written before rather than adding a copy.
    const std::size_t setCount = std::max<std::size_t>(ecg->GetAnnotationSetCount(), heartRateText.empty() ? 0 : 1);
    for (std::size_t b = 0; b < setCount && b < std::size_t(series->m_SubjectOf.size()); ++b)
        series->m_SubjectOf.GetAt(int(b)).m_AnnotationSet.m_Component.Clear();

    if (!heartRateText.empty()) {
        CECGAnnotation heartRate{CAnnotationID(AT_HR)};
        heartRate.SetValue(heartRateText);
        context.set = &series->m_SubjectOf.GetAt(0).m_AnnotationSet;
        WriteMeasuredValueAnnotation(heartRate, context, std::string());
    }
    for (std::size_t b = 0; b < ecg->GetAnnotationSetCount(); ++b) {
        CECGAnnotationSet* set = ecg->GetAnnotationSet(unsigned(b));
        if (set == nullptr)
            break;
        context.set = &series->m_SubjectOf.GetAt(int(b)).m_AnnotationSet;
        if (context.rate == 0 && !set->IsEmpty()) {
            Warn(logger, __LINE__, "Annotations cannot be placed in an ECG without a sampling rate");
            continue;
        }
        context.parent = nullptr;
        context.children = nullptr;
        context.hasTangentQt = false;
        std::vector<CECGAnnotationSet::Node*> deferred;
        WriteAnnotationTree(*set, nullptr, context, deferred, logger);
        // Statements that were below other annotations join the set's statement list, each with what lies below it.
        for (std::size_t i = 0; i < deferred.size(); ++i) {
            AnnotationContext statements = context;
            statements.parent = nullptr;
            statements.children = nullptr;
            WriteAnnotationWithChildren(*set, deferred[i], statements, deferred, logger);
            context.hasTangentQt = statements.hasTangentQt;
        }
        if (context.hasTangentQt)
            WriteTangentQtAnnotation(*set, context, logger);
    }
}

void WriteFdaEcg(CECG* ecg, CSeries* series, bool rhythm, std::string heartRateText,
                 CCodeSystemCollection standardVocabulary, CCodeSystemCollection privateVocabulary,
                 Logging::CLogger* logger) {
    if (series->m_Id.IsEmpty()) {
        std::string guid = boost::uuids::to_string(boost::uuids::random_generator()());
        series->m_Id.m_Root.SetString(boost::algorithm::to_upper_copy(guid));
    }
    if (series->m_EffectiveTime.m_Low.m_Value.IsEmpty()) {
        Warn(logger, __LINE__, "Ecg start time is empty. Automatically setted to ");
        CFdaDateTime start;
        start.Set(1900, 1, 1, 0, 0, 0, 0);
        series->m_EffectiveTime.m_Low.m_Value.SetString(start.Format("%FDA"));
    }
    CFdaDateTime start;
    start.DecodeDate(series->m_EffectiveTime.m_Low.m_Value.Get().c_str());
    if (ecg->empty()) {
        Warn(logger, __LINE__, "ECG is empty");
        return;
    }
    series->m_Component.Clear();
    if (rhythm) {
        std::int64_t duration = 0;
        for (const auto& channel : *ecg)
            if (channel && channel->GetSampleRate() > 0)
                duration = std::max<std::int64_t>(duration, (std::int64_t(channel->size()) + channel->GetOffset()) *
                                                                1000 / channel->GetSampleRate());
        series->m_EffectiveTime.m_Low.m_Value.SetString(start.Format("%FDA"));
        series->m_EffectiveTime.m_Low.m_Inclusive.SetString("true");
        series->m_EffectiveTime.m_High.m_Value.SetString((start + pt::milliseconds(duration)).Format("%FDA"));
        series->m_EffectiveTime.m_High.m_Inclusive.SetString("false");
        series->m_Code = MakeActCode("RHYTHM", "ECG Rhythm Waveforms");
    } else {
        series->m_Code = MakeActCode("REPRESENTATIVE_BEAT", "ECG representative beat waveforms");
    }

    std::vector<ChannelGroup> groups;
    for (const auto& channel : *ecg) {
        if (!channel || channel->empty())
            continue;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const ChannelGroup& g) {
            return g.count == channel->size() && g.offset == channel->GetOffset() && g.rate == channel->GetSampleRate();
        });
        if (group == groups.end())
            group = groups.insert(groups.end(),
                                  ChannelGroup{channel->size(), channel->GetOffset(), channel->GetSampleRate(), {}});
        group->leads.push_back(channel->GetLeadID());
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const ChannelGroup& group = groups[g];
        CSequenceSet& set = series->m_Component.GetAt(int(g)).m_SequenceSet;
        set.m_Component.GetAt(int(group.leads.size()));
        CSequence& time = set.m_Component.GetAt(0).m_Sequence;
        time.m_Value.m_XsiType = rhythm ? "GLIST_TS" : "GLIST_PQ";
        if (rhythm) {
            time.m_Code = MakeActCode("TIME_ABSOLUTE", "Absolute Time Sequence");
            // The head carries the channel offset to the microsecond, so it comes back as the same sample count.
            const std::int64_t offsetUs = RoundToInt64(double(group.offset) * 1000000.0 / group.rate);
            time.m_Value.m_GList.m_Head.m_Value.SetString(
                FormatPreciseTime(start.GetTime() + pt::microseconds(offsetUs)));
        } else {
            time.m_Code = MakeActCode("TIME_RELATIVE", "Relative Time Sequence");
            time.m_Value.m_GList.m_Head.m_Value.SetString("0.000");
            time.m_Value.m_GList.m_Head.m_Unit.SetString("s");
        }
        time.m_Value.m_GList.m_Increment.m_Value.SetString(FormatIncrement(group.rate));
        time.m_Value.m_GList.m_Increment.m_Unit.SetString("s");
        for (std::size_t l = 0; l < group.leads.size(); ++l) {
            const auto channel = ecg->FindChannel(group.leads[l]);
            CSequence& sequence = set.m_Component.GetAt(int(l + 1)).m_Sequence;
            MakeLeadCode(group.leads[l], sequence.m_Code, &standardVocabulary, &privateVocabulary);
            sequence.m_Value.m_XsiType = "SLIST_PQ";
            CSList& list = sequence.m_Value.m_SList;
            list.m_Origin.m_Value.SetString("0");
            list.m_Origin.m_Unit.SetString("uV");
            list.m_Scale.m_Value.SetString(FormatScale((*channel)->GetResolution()));
            list.m_Scale.m_Unit.SetString("uV");
            list.m_Digits.SetText(JoinDigits(**channel));
        }
    }

    WriteEcgAnnotations(ecg, series, rhythm, heartRateText, &standardVocabulary, privateVocabulary, logger);

    for (std::size_t i = 0; i < ecg->GetDerivedECGCount(); ++i) {
        CMedianECG* derived = ecg->GetDerivedECG(unsigned(i));
        if (derived == nullptr)
            break;
        std::string rate;
        try {
            rate = std::to_string(GetHeartRate(derived->m_fRR));
        } catch (const std::exception&) {
            rate.clear();
        }
        CSeries& derivedSeries = series->m_Derivation.GetAt(int(i)).m_DerivedSeries;
        derivedSeries.m_EffectiveTime = series->m_EffectiveTime;
        WriteFdaEcg(derived, &derivedSeries, false, rate, standardVocabulary, privateVocabulary, logger);
    }
}

} // namespace Velt::Aecg
