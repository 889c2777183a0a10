/*
 * Turns a decoded series into channels, annotation sets and median recordings. The signal comes
 * first: in each sequence set a time sequence yields the sampling rate and the offset that the
 * lead sequences after it use. Annotations are then made in a general form (measure, text,
 * container, wave, level), and a row of recognition passes replaces those it knows by standard
 * types, checking intervals and amplitudes against their parts. A shared state remembers what each
 * annotation became, so that template numbers and annotations below others can be attached once
 * the passes are done. Derived series go through the same path, after the annotations of the
 * series they belong to.
 */
#include "aecg/convert/InputCommonFdaFunctions.h"

#include "aecg/convert/ConvertCommon.h"
#include "logging/Logger.h"
#include "model/MedianECG.h"
#include "model/Rounding.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/predicate.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Velt::Aecg {

namespace pt = boost::posix_time;
using namespace AnnotationSpecification;
using namespace LeadSpecification;
using boost::algorithm::iequals;

namespace {

constexpr const char* kSourceFile = "InputCommonFdaFunctions";

// A null logger drops the message, so callers pass on whatever logger they were given without a
// check of their own.
void Warn(Logging::CLogger* logger, int line, const std::string& message) {
    if (logger != nullptr)
        logger->Log(Logging::WARNING, kSourceFile, line, message);
}

// For errors that end the whole load: nothing in the signal loop of ReadFdaEcg catches what is
// thrown here, so it reaches that function's caller. The text is logged first, so the log has it
// whatever the caller does with the exception.
[[noreturn]] void Fail(Logging::CLogger* logger, int line, const std::string& message) {
    Warn(logger, line, message);
    throw std::runtime_error(message);
}

// The code is kept as an int because GetLeadCode hands it out as one, and its callers cast it back
// to a lead specification. The label points to a string literal and needs no owner.
struct LeadEntry {
    int code;
    const char* label;
};

// Keys must be in upper case: both lookups fold the code they are given to upper case first, so a
// key with a small letter would not be found. MDC_ECG_LEAD_AVRNEG shares its lead code with
// MDC_ECG_LEAD_AVR and differs by its label alone.
const std::map<std::string, LeadEntry>& LeadCodeTable() {
    // The leads our writer gives MDC codes to come back as the same leads (X, Y, Z and the EASI leads too).
    static const std::map<std::string, LeadEntry> table = {
        {"MDC_ECG_LEAD_I", {LEAD_I, "I"}},
        {"MDC_ECG_LEAD_II", {LEAD_II, "II"}},
        {"MDC_ECG_LEAD_III", {LEAD_III, "III"}},
        {"MDC_ECG_LEAD_AVR", {LEAD_AVR, "aVR"}},
        {"MDC_ECG_LEAD_AVL", {LEAD_AVL, "aVL"}},
        {"MDC_ECG_LEAD_AVF", {LEAD_AVF, "aVF"}},
        {"MDC_ECG_LEAD_V1", {LEAD_V1, "V1"}},
        {"MDC_ECG_LEAD_V2", {LEAD_V2, "V2"}},
        {"MDC_ECG_LEAD_V3", {LEAD_V3, "V3"}},
        {"MDC_ECG_LEAD_V4", {LEAD_V4, "V4"}},
        {"MDC_ECG_LEAD_V5", {LEAD_V5, "V5"}},
        {"MDC_ECG_LEAD_V6", {LEAD_V6, "V6"}},
        {"MDC_ECG_LEAD_AVRNEG", {LEAD_AVR, "aVRneg"}},
        {"MDC_ECG_LEAD_X", {LEAD_X_BIPOLAR, "X"}},
        {"MDC_ECG_LEAD_Y", {LEAD_Y_BIPOLAR, "Y"}},
        {"MDC_ECG_LEAD_Z", {LEAD_Z_BIPOLAR, "Z"}},
        {"MDC_ECG_LEAD_ES", {LEAD_ES, "ES"}},
        {"MDC_ECG_LEAD_AS", {LEAD_AS, "AS"}},
        {"MDC_ECG_LEAD_AI", {LEAD_AI, "AI"}},
    };
    return table;
}

// An exception from the vocabulary counts as "no name", so callers have one test, for an empty
// text, before they try the next source.
std::string DisplayName(const CCodeSystemCollection& vocabulary, const std::string& code, const std::string& oid) {
    std::string name;
    try {
        vocabulary.GetDisplayName(name, code.c_str(), oid.c_str());
    } catch (const std::exception&) {
        name.clear();
    }
    return name;
}

// Holds references only, so both collections must outlive it. Lookups ask the standard vocabulary
// first and the private one when that gives no name.
struct Vocabularies {
    CCodeSystemCollection& standard;
    CCodeSystemCollection& priv;
};

// What the conversion of one annotation set learns beyond the annotations themselves: the template numbers our
// documents carry, the annotations that lie below others, and which annotation each recognition turned into which.
// The annotations used as keys are held here too, so that no address is used twice while the set is read.
struct ReadState {
    // Numbers wait here until the recognition passes are over, because the wave pass numbers the
    // points it makes itself and the document's own number has to win.
    std::vector<std::pair<CECGAnnotationPtr, int>> templates;
    // The annotation made for a holder of annotations below it, and the holder.
    std::vector<std::pair<CECGAnnotationPtr, CFdaAnnotation*>> below;
    // The value is a list because one annotation can become several: a wave with a start and an
    // end turns into an onset point and an offset point. Results reads it.
    std::map<const CECGAnnotation*, CECGAnnotationSet::AnnotationList> replaced;
    std::vector<CECGAnnotationPtr> keep;
    Logging::CLogger* logger = nullptr;

    // To be called once for each annotation made; repeated calls with the same source append to
    // its list in the order made. Both ends are kept alive, since the map knows them by address
    // alone.
    void Replaced(const CECGAnnotationPtr& from, const CECGAnnotationPtr& to) {
        replaced[from.get()].push_back(to);
        keep.push_back(from);
        keep.push_back(to);
    }
};

// Code system and code must both match, so that the same code text in another system is read as an
// ordinary part.
bool IsOwnCode(const CFdaAnnotation& a, const char* code) {
    return a.m_Code.m_CodeSystem.Get() == kAnnotationOid && a.m_Code.m_Code.Get() == code;
}

// A template number as written: a whole number that fits an int.
bool ReadTemplateNumber(const CFdaAnnotation& a, int& number) {
    double value = 0;
    // NaN fails the comparison with its own truncation, and infinity fails the range test. The
    // range is tested before the cast because casting a double that does not fit an int is
    // undefined. On false the caller's number stays as it was.
    if (!ParseNumber(a.m_Value.m_Quantity.m_Value.Get(), value) || value != std::trunc(value) ||
        std::fabs(value) > double(std::numeric_limits<int>::max()))
        return false;
    number = int(value);
    return true;
}

// A lead named by a code that is not a known lead: the vocabularies' name for it, else the code itself. A code
// without code system is a label our writer gave a lead no code system knows ("V7"): it names that lead again.
CLeadID CustomLead(const CCode& code, const std::string& label) {
    // The two texts differ when a vocabulary or a display name supplied the label; such a lead
    // stays custom under that label.
    if (code.m_CodeSystem.IsEmpty() && label == code.m_Code.Get())
        return MakeLeadIDFromLabel(label);
    return CLeadID(LEAD_CUSTOM, label);
}

// An empty code gives the "not present" lead with an empty label and not a custom lead, because
// GetLeadCode answers LEAD_NOT_PRESENT for it. The custom label is used only for a code that the
// lead table does not hold.
CLeadID LeadOfCode(const CCode& code, const std::string& customLabel) {
    const std::string text = code.m_Code.Get();
    const int lead = GetLeadCode(text);
    if (lead == LEAD_CUSTOM)
        return CustomLead(code, customLabel);
    return CLeadID(LEAD_SPECIFICATION(lead), GetLeadLabel(text));
}

// ---- Annotation identifiers

// The name of a coded annotation: the vocabularies' display name, else the code (with its code system when that is
// neither MDC nor ours, so that the code goes back out as it came in), else the code's display name.
std::string AnnotationName(const CCode& code, const Vocabularies& vocabularies) {
    const std::string text = code.m_Code.Get();
    std::string name = DisplayName(vocabularies.standard, text, code.m_CodeSystem.Get());
    if (name.empty())
        name = DisplayName(vocabularies.priv, text, code.m_CodeSystem.Get());
    // AT_CUSTOM says nothing about the annotation, so its display name is asked before the code
    // would be taken as the name.
    if (name.empty() && code.m_CodeSystem.Get() == kAnnotationOid && text == "AT_CUSTOM")
        name = code.m_DisplayName.Get();
    if (name.empty() && !text.empty())
        name = code.m_CodeSystem.Get() == kAnnotationOid ? text : ForeignCodeLabel(code);
    // Last resort, reached when there is no code text, or when the steps above gave nothing.
    if (name.empty())
        name = code.m_DisplayName.Get();
    return name;
}

// The identifier of a converted annotation: a code of our own annotation code system that names a standard type of
// the mode gives that type back; everything else is a custom annotation of the mode named by its code.
CAnnotationID MakeIdentifier(unsigned mode, const CCode& code, const std::string& name) {
    if (code.m_CodeSystem.Get() == kAnnotationOid && code.m_Code.Get() != "AT_CUSTOM") {
        try {
            const ANNOTATION_TYPE type = GetAnnotationTypeFromName(code.m_Code.Get());
            // The mode has to match too: a type name found on an annotation that was built in
            // another mode, say a wave type on a measure, stays a custom annotation of the mode it
            // was built in.
            if (type != AT_CUSTOM && GetAnnotationMode(type) == mode)
                return CAnnotationID(type, code.m_DisplayName.Get());
        } catch (const std::runtime_error&) {
            // not one of our type names: a custom annotation
        }
    }
    return CAnnotationID(ANNOTATION_MODE(mode), name);
}

bool HasBoundaries(const CFdaAnnotation& a) {
    return a.m_Support.m_SupportingROI.m_Component.size() > 0;
}

// Separates the two kinds of boundary and of sequence: one with such a code carries time, one with
// any other code is taken to name a lead.
bool IsTimeCode(const std::string& code) {
    return code == "TIME_RELATIVE" || code == "TIME_ABSOLUTE";
}

// Turns the false of ParseNumber into an exception, so that in the callers' try blocks an
// unreadable number and other failures take the same way out.
double ReadNumber(const std::string& text) {
    double value = 0;
    if (!ParseNumber(text, value))
        throw std::invalid_argument("not a number: " + text);
    return value;
}

// Counts in microseconds before dividing, so positions between whole milliseconds survive: 2500
// microseconds give 0.0025 s. The result is negative when the time lies before the reference.
double Seconds(const CFdaDateTime& time, const CFdaDateTime& reference) {
    return double((time.GetTime() - reference.GetTime()).total_microseconds()) / 1000000.0;
}

// Reads the region an annotation refers to. Time boundaries set start and end in samples from the
// reference time; the other boundaries set the lead and, for levels and wave points, the level in
// counts. The mode of the annotation must be final before the call, because it decides whether a
// level is read.
void ConvertBoundaries(CFdaAnnotation& a, CECGAnnotation& r, const CECG& ecg, const CFdaDateTime& reference) {
    // Set by a time boundary of a known value type; without one there is no position here to shift
    // by the channel offset.
    bool positioned = false;
    // The shift waits until all boundaries are read, because the lead may come after the time.
    // With several leads that have channels, the last one decides.
    int offset = 0;
    for (auto& component : a.m_Support.m_SupportingROI.m_Component) {
        CBoundary& boundary = component.m_Boundary;
        const std::string code = boundary.m_Code.m_Code.Get();
        CAny& value = boundary.m_Value;
        if (IsTimeCode(code)) {
            const int rate = ecg.GetSampleRate();
            // Sets a position from a point in time: 0.4 s after the reference at 500 Hz is sample
            // 200. Without a reference, or for a time before it, the position is left alone.
            auto timeAt = [&](const CQuantity& q, auto set) {
                try {
                    CFdaDateTime time;
                    time.DecodeDate(q.m_Value.Get().c_str());
                    if (reference.IsSet() && time.GetTime() >= reference.GetTime())
                        set(Seconds(time, reference) * rate);
                } catch (const std::exception&) {
                    // an unreadable bound leaves the position as it was
                }
            };
            // Sets a position from a length of time: 400 ms at 500 Hz is 400 x 500 / 1000 = sample
            // 200. A number without a unit is taken as milliseconds.
            auto lengthAt = [&](const CQuantity& q, auto set) {
                try {
                    double v = ReadNumber(q.m_Value.Get());
                    if (!q.m_Unit.IsEmpty())
                        ConvertUnit(v, q.m_Unit.Get().c_str(), "ms", "s");
                    set(v * rate / 1000.0);
                } catch (const std::exception&) {
                    // as above
                }
            };
            auto setStart = [&](double x) { r.SetStart(x); };
            auto setEnd = [&](double x) { r.SetEnd(x); };
            if (iequals(value.m_XsiType, "IVL_TS")) {
                timeAt(value.m_Interval.m_Low, setStart);
                timeAt(value.m_Interval.m_High, setEnd);
            } else if (iequals(value.m_XsiType, "IVL_PQ")) {
                lengthAt(value.m_Interval.m_Low, setStart);
                lengthAt(value.m_Interval.m_High, setEnd);
            } else if (iequals(value.m_XsiType, "PQ")) {
                // A single value, unlike the interval types above, marks a point and sets the
                // start alone; the end keeps its state, which the wave pass later tests with
                // isnan.
                lengthAt(value.m_Quantity, setStart);
            } else if (iequals(value.m_XsiType, "TS")) {
                timeAt(value.m_Quantity, setStart);
            } else {
                // A time boundary with any other value type is passed over and does not count as a
                // position.
                continue;
            }
            positioned = true;
            continue;
        }
        const std::string display = boundary.m_Code.m_DisplayName.Get();
        const CLeadID lead = LeadOfCode(boundary.m_Code, display.empty() ? code : display);
        r.SetLeadID(lead);
        // Times count from the start of the series, but a channel may begin later. Its offset in
        // samples, set in ReadLeadSequence, is what has to come off to get positions within the
        // channel.
        const auto channel = ecg.FindChannel(lead);
        if (channel != ecg.end() && *channel)
            offset = (*channel)->GetOffset();
        // A level on the lead: of a level annotation, and of a wave point (a fiducial point's amplitude).
        const bool wave = r.GetMode() == AM_WAVE;
        if (iequals(value.m_XsiType, "PQ") && !value.m_Quantity.m_Value.IsEmpty() &&
            (r.GetMode() == AM_LEVEL || wave)) {
            try {
                // Goes from the written unit through mV to counts: 250 uV is 0.25 mV, which at 200
                // counts per mV is a level of 50. A number without a unit is taken as mV.
                double level = ReadNumber(value.m_Quantity.m_Value.Get());
                if (!value.m_Quantity.m_Unit.IsEmpty())
                    ConvertUnit(level, value.m_Quantity.m_Unit.Get().c_str(), "mV", "V");
                level *= ecg.GetResolution();
                // A level annotation gets the same level at both ends. For a wave point only the
                // first is set, and that is the one the wave pass carries over to the typed point.
                r.GetExtent().SetSecondStart(level);
                if (!wave)
                    r.GetExtent().SetSecondEnd(level);
            } catch (const std::exception&) {
                // a level that cannot be read is left out
            }
        }
    }
    // With a channel that begins at sample 100, a start of 250 becomes 150. The comparisons with
    // zero are false for NaN, so a position that was never set stays unset.
    if (offset != 0 && positioned) {
        if (r.GetStart() > 0)
            r.SetStart(r.GetStart() - offset);
        if (r.GetEnd() > 0)
            r.SetEnd(r.GetEnd() - offset);
    }
}

// Converts one annotation (and its parts) under the parent; returns the annotation made for it, null for an empty
// one. The template number and the annotations below it that our documents carry go into the state.
CECGAnnotationPtr ConvertAnnotation(CECG& ecg, CFdaAnnotation& a, CECGAnnotationSet& target,
                                    const CFdaDateTime& reference, const Vocabularies& vocabularies,
                                    CECGAnnotation* parent, bool level, ReadState& state) {
    if (a.IsEmpty())
        return nullptr;
    // When the value is itself a code, that code names the annotation and chooses its identifier.
    const bool coded = iequals(a.m_Value.m_XsiType, "CE");
    const CCode& code = coded ? a.m_Value.m_Code : a.m_Code;
    const std::string name = AnnotationName(code, vocabularies);
    // The annotation's own code, even when the value is coded: the mode and the test for an
    // amplitude go by what kind of annotation it is, not by the value found.
    const std::string ownCode = a.m_Code.m_Code.Get();
    // The parts of the annotation, apart from what our documents add to it.
    std::vector<CFdaAnnotation*> parts, holders;
    // The pointers lead into the decoded document. Holders are read only after this function
    // returns, so the set must stay untouched until ReadAnnotationSet has gone through them.
    int templateNumber = 0;
    bool hasTemplate = false;
    for (auto& component : a.m_Component) {
        CFdaAnnotation& part = component.m_Annotation;
        if (IsOwnCode(part, kChildAnnotationsCode)) {
            holders.push_back(&part);
        } else if (IsOwnCode(part, kTemplateNumberCode)) {
            hasTemplate = ReadTemplateNumber(part, templateNumber);
            if (!hasTemplate)
                Warn(state.logger, __LINE__,
                     "The template number \"" + part.m_Value.m_Quantity.m_Value.Get() + "\" of " + name +
                         " is not a whole number and is left out");
        } else {
            parts.push_back(&part);
        }
    }
    // Passes on a new annotation after noting its template number and holders in the state. This
    // is done right after creation: if a later step throws, the annotation is already in the set,
    // and what lies below it can still be read and attached.
    auto made = [&](CECGAnnotationPtr r) {
        if (hasTemplate)
            state.templates.emplace_back(r, templateNumber);
        for (CFdaAnnotation* holder : holders)
            state.below.emplace_back(r, holder);
        if (hasTemplate || !holders.empty())
            state.keep.push_back(r);
        return r;
    };
    // Converts the ordinary parts under the given annotation. The level flag passes down, so that
    // parts of an amplitude measure are read as levels at any depth.
    auto nested = [&](CECGAnnotation* under, bool nestedLevel) {
        for (CFdaAnnotation* part : parts) {
            try {
                ConvertAnnotation(ecg, *part, target, reference, vocabularies, under, nestedLevel, state);
            } catch (const std::exception&) {
                // one nested annotation that cannot be converted does not stop its siblings
            }
        }
    };
    // A measure with a number. Its value text joins number and unit, "400" and "ms" to "400 ms";
    // its own boundaries give the lead alone, as the recognition passes take positions from the
    // parts.
    if (iequals(a.m_Value.m_XsiType, "PQ")) {
        CECGAnnotationPtr r = made(target.AddAnnotationUnder(MakeIdentifier(AM_NUMERIC, code, name), parent));
        const std::string unit = a.m_Value.m_Quantity.m_Unit.Get();
        r->SetValue(a.m_Value.m_Quantity.m_Value.Get() + (unit.empty() ? "" : " " + unit));
        for (auto& component : a.m_Support.m_SupportingROI.m_Component) {
            CCode& boundaryCode = component.m_Boundary.m_Code;
            if (IsTimeCode(boundaryCode.m_Code.Get()) || boundaryCode.IsEmpty())
                continue;
            const std::string display = boundaryCode.m_DisplayName.Get();
            r->SetLeadID(LeadOfCode(boundaryCode, display.empty() ? boundaryCode.m_Code.Get() : display));
        }
        // The parts of an amplitude have to come out as levels, since ConvertAmplitudeMeasures
        // checks the measure against the difference between them.
        nested(r.get(), level || IsAmplitudeCode(ownCode));
        return r;
    }
    // A text value makes an interpretation; unlike a measure it takes time positions from its own
    // boundaries.
    if (iequals(a.m_Value.m_XsiType, "ST")) {
        CECGAnnotationPtr r = made(target.AddAnnotationUnder(MakeIdentifier(AM_INTERPRETATION, code, name), parent));
        r->SetValue(a.m_Value.m_Text.GetValue());
        ConvertBoundaries(a, *r, ecg, reference);
        nested(r.get(), level);
        return r;
    }
    // Holders and template numbers are not among the parts, so an annotation that has only these
    // does not turn into a container because of them.
    const bool hasNested = !parts.empty();
    if ((a.m_Value.IsEmpty() || coded) && !HasBoundaries(a) && hasNested) {
        CECGAnnotationPtr r = made(target.AddAnnotationUnder(MakeIdentifier(AM_CONTAINER, code, name), parent));
        nested(r.get(), level);
        return r;
    }
    if (!a.m_Value.IsEmpty() || HasBoundaries(a) || hasNested) {
        unsigned mode = 0;
        // A part of a level annotation is a level as well, even when its own code would put it
        // among the waves.
        if (level || IsAmplitudeCode(ownCode) || (parent != nullptr && parent->GetMode() == AM_LEVEL))
            mode = AM_LEVEL;
        else
            mode = unsigned(GetAnnotationCategory(ownCode));
        CECGAnnotationPtr r = made(target.AddAnnotationUnder(MakeIdentifier(mode, code, name), parent));
        // Must follow the creation with the final mode, which ConvertBoundaries asks for when it
        // meets a level.
        ConvertBoundaries(a, *r, ecg, reference);
        return r;
    }
    // What is left has a code or other content but no value, no region and no ordinary parts; it
    // is kept with unknown mode so that it is not lost.
    return made(target.AddAnnotationUnder(MakeIdentifier(AM_UNKNOWN, code, name), parent));
}

// ---- Recognition passes

using TypeTable = std::map<std::string, ANNOTATION_TYPE>;

// Converted annotations are labelled with the display name when a vocabulary knows the code, so a
// table keyed by codes alone would miss them. The aliases are gathered first because entries added
// during the walk could be visited by it. emplace does not overwrite, so a code keeps its type and
// the first of two equal names wins.
void AddVocabularyAliases(TypeTable& table, const Vocabularies& vocabularies) {
    std::vector<std::pair<std::string, ANNOTATION_TYPE>> aliases;
    for (const auto& [code, type] : table) {
        std::string name = DisplayName(vocabularies.standard, code, kMdcOid);
        if (name.empty())
            name = DisplayName(vocabularies.priv, code, kAnnotationOid);
        if (!name.empty())
            aliases.emplace_back(name, type);
    }
    for (auto& alias : aliases)
        table.emplace(alias);
}

// Null both for an annotation at the top level and for one that is not in the set. The passes use
// it so that a replacement is made beside the annotation it stands for.
CECGAnnotation* ParentOf(const CECGAnnotationSet& target, const CECGAnnotation* annotation) {
    const auto node = target.FindNode(annotation);
    if (node == target.end() || node.node->parent == nullptr)
        return nullptr;
    return node.node->parent->data.get();
}

// Does nothing for an annotation that is no longer in the set.
void Remove(CECGAnnotationSet& target, const CECGAnnotation* annotation) {
    const auto node = target.FindNode(annotation);
    if (node != target.end())
        target.Erase(node);
}

CECGAnnotationSet::AnnotationList Below(CECGAnnotationSet& target, const CECGAnnotation* annotation) {
    return target.GetAnnotationsBelow(annotation);
}

// Returns a list of its own. The passes walk that list and not the tree, which lets them add and
// remove annotations on the way.
CECGAnnotationSet::AnnotationList OfMode(CECGAnnotationSet& target, ANNOTATION_MODE mode) {
    return target.GetAnnotationsOfMode(mode);
}

// Looks up by label, be it a code or a display name. The pointer leads into the table, so the
// table must not change or go away while it is in use; null means the annotation is not one this
// pass knows.
const TypeTable::mapped_type* Find(const TypeTable& table, const CECGAnnotation& annotation) {
    const auto found = table.find(annotation.GetAnnotationID().GetLabel());
    return found == table.end() ? nullptr : &found->second;
}

// A measure's value in `unit`, at the single precision the writer keeps; nothing when the value is no number or its
// unit does not convert.
std::optional<double> MeasureValue(const CECGAnnotation& measure, const char* unit, const char* baseUnit) {
    try {
        // Goes through float because the passes compare this number exactly with one they
        // calculate, and extra digits on one side would make equal measures differ.
        double v = float(measure.GetValue().GetNumber());
        ConvertUnit(v, measure.GetValueUnit().c_str(), unit, baseUnit);
        return v;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Puts an annotation of `type` in the place of `recognised`, which goes.
CECGAnnotationPtr ReplaceByType(CECGAnnotationSet& target, const CECGAnnotationPtr& recognised, ANNOTATION_TYPE type,
                                ReadState& state) {
    // The parent is looked up while the old annotation is still in the tree. The new one comes
    // back bare: the caller fills in its value or positions, and can still read the old one, which
    // the state keeps alive.
    CECGAnnotationPtr typed = target.AddAnnotationOfTypeUnder(type, ParentOf(target, recognised.get()));
    state.Replaced(recognised, typed);
    Remove(target, recognised.get());
    return typed;
}

// Recognises a measure as an interval between two points when the distance between its parts gives
// the written value. From sample 100 to 300 at 500 Hz is 0.4 s, so a value of 400 ms fits and the
// typed interval takes over the two positions. A measure that does not fit stays a general one
// with its parts. It must run before ConvertGlobalMeasures, which shares several codes with it.
void ConvertIntervalMeasures(CECGAnnotationSet& target, int rate, const Vocabularies& vocabularies, ReadState& state) {
    TypeTable table = {{"MDC_ECG_TIME_PD_RR", AT_RR},
                       {"MDC_ECG_TIME_PD_PR", AT_PR},
                       {"MDC_ECG_TIME_PD_PQ", AT_PR},
                       {"MDC_ECG_TIME_PD_QT", AT_QT},
                       {"MDC_ECG_TIME_PD_QRS", AT_QRS},
                       {"MDC_ECG_TIME_PD_PP", AT_PP},
                       {"MDC_ECG_TIME_PD_P", AT_PDUR},
                       {"MDC_ECG_TIME_PD_Q", AT_QDUR},
                       {"MDC_ECG_TIME_PD_R_1", AT_RDUR},
                       {"MDC_ECG_TIME_PD_S_1", AT_SDUR},
                       {"VELT_ECG_TIME_ST", AT_ST},
                       {"VELT_ECG_TIME_JT", AT_JT},
                       {"VELT_ECG_TIME_TDUR", AT_TDUR},
                       {"VELT_ECG_TIME_QTPEAK", AT_QTPEAK},
                       {"VELT_ECG_TIME_TPEAKTEND", AT_TPEAKTEND},
                       {"VELT_ECG_TIME_JTPEAK", AT_JTPEAK}};
    AddVocabularyAliases(table, vocabularies);
    for (const CECGAnnotationPtr& m : OfMode(target, AM_NUMERIC)) {
        const auto* type = Find(table, *m);
        if (type == nullptr)
            continue;
        const std::optional<double> v = MeasureValue(*m, "ms", "s");
        if (!v)
            continue;
        // NaN stands for "not found yet" in both.
        double start = std::numeric_limits<double>::quiet_NaN(), end = start;
        CLeadID firstLead, secondLead;
        const auto children = Below(target, m.get());
        for (const CECGAnnotationPtr& child : children) {
            // A child stands for its first descendant when it has any (a wave peak inside its wave).
            const auto grandChildren = Below(target, child.get());
            const CECGAnnotation& source = grandChildren.empty() ? *child : *grandChildren.front();
            // The first position found is the start, and each later one overwrites the end, so the
            // last one counts. Two parts with starts at 100 and 180 and no ends give 100 to 180;
            // one part with both gives its own start and end.
            for (double x : {source.GetStart(), source.GetEnd()}) {
                if (std::isnan(x))
                    continue;
                if (std::isnan(start)) {
                    start = x;
                    firstLead = source.GetLeadID();
                } else {
                    end = x;
                    secondLead = source.GetLeadID();
                }
            }
        }
        // Fewer than two positions make no interval.
        if (std::isnan(start) || std::isnan(end))
            continue;
        // The same arithmetic as the writer's, so that a duration it wrote is recognised.
        const int duration = RoundToInt(double(float(float(end - start) / float(rate))) * 1000.0);
        // The calculated duration is whole, so the comparison is exact and a value such as 400.5
        // ms is not recognised. Both ends must lie on the same lead, as the typed interval holds
        // just one.
        if (!(firstLead == secondLead) || double(duration) != *v)
            continue;
        // The written value is not copied over: it was just shown to follow from the positions and
        // the rate.
        CECGAnnotationPtr typed = ReplaceByType(target, m, *type, state);
        typed->SetStart(start);
        typed->SetEnd(end);
        typed->SetLeadID(firstLead);
    }
}

// Recognises a measure as an amplitude between two levels when their difference gives the written
// value. Levels of 10 and 60 counts at 200 counts per mV differ by 0.25 mV, so a value of 250 uV
// fits. The parts were read as levels because ConvertAnnotation passes the level flag down from an
// amplitude code.
void ConvertAmplitudeMeasures(CECGAnnotationSet& target, int resolution, const Vocabularies& vocabularies,
                              ReadState& state) {
    TypeTable table = {{"MDC_ECG_AMPL_ST", AT_STAMP}, {"MDC_ECG_AMPL_T_MAX", AT_TAMP}, {"MDC_ECG_AMPL_Q", AT_QAMP},
                       {"MDC_ECG_AMPL_R", AT_RAMP},   {"MDC_ECG_AMPL_S", AT_SAMP},     {"MDC_ECG_AMPL_P_MAX", AT_PAMP}};
    AddVocabularyAliases(table, vocabularies);
    for (const CECGAnnotationPtr& m : OfMode(target, AM_NUMERIC)) {
        const auto* type = Find(table, *m);
        if (type == nullptr)
            continue;
        const std::optional<double> v = MeasureValue(*m, "uV", "V");
        if (!v)
            continue;
        // The two points the amplitude is measured between; a middle of NaN marks one that was not
        // found.
        struct Point {
            double middle = std::numeric_limits<double>::quiet_NaN();
            double level = 0;
            CLeadID lead;
        } points[2];
        int found = 0;
        for (const CECGAnnotationPtr& child : Below(target, m.get())) {
            const auto& extent = child->GetExtent();
            if (!(extent.GetSecondStart() == extent.GetSecondEnd()))
                return;
            if (std::isnan(child->GetStart()) || std::isnan(child->GetEnd()))
                continue;
            // The first usable part fills the first point and later ones the second, so with more
            // than two parts the last one counts.
            Point& point = points[found == 0 ? 0 : 1];
            // A level may be given over a stretch of time; its middle stands for it, 105 for a
            // part from 100 to 110.
            point.middle = child->GetStart() + (child->GetEnd() - child->GetStart()) / 2;
            point.level = extent.GetSecondStart();
            point.lead = child->GetLeadID();
            ++found;
        }
        if (std::isnan(points[0].middle) || std::isnan(points[1].middle))
            continue;
        // Rounded to whole microvolts and compared exactly, as for the intervals. A negative
        // result is possible and has to match in sign.
        const int amplitude = RoundToInt((points[1].level - points[0].level) / resolution * 1000.0);
        if (!(points[0].lead == points[1].lead) || double(amplitude) != *v)
            continue;
        CECGAnnotationPtr typed = ReplaceByType(target, m, *type, state);
        typed->SetStart(points[0].middle);
        typed->SetEnd(points[1].middle);
        typed->GetExtent().SetSecondStart(points[0].level);
        typed->GetExtent().SetSecondEnd(points[1].level);
        typed->SetLeadID(points[0].lead);
    }
}

// Recognises measures that stand alone, as one value for the whole recording. The same code gives
// another type here than in ConvertIntervalMeasures, MDC_ECG_TIME_PD_RR being AT_RR_VALUE and not
// AT_RR, so this pass must come after the two that look at parts.
void ConvertGlobalMeasures(CECGAnnotationSet& target, const Vocabularies& vocabularies, ReadState& state) {
    TypeTable table = {{"MDC_ECG_HEART_RATE", AT_HR},         {"MDC_ECG_TIME_PD_RR", AT_RR_VALUE},
                       {"MDC_ECG_TIME_PD_PP", AT_PP_VALUE},   {"MDC_ECG_TIME_PD_P", AT_PDUR_VALUE},
                       {"MDC_ECG_TIME_PD_PR", AT_PR_VALUE},   {"MDC_ECG_TIME_PD_PQ", AT_PR_VALUE},
                       {"MDC_ECG_TIME_PD_QRS", AT_QRS_VALUE}, {"MDC_ECG_TIME_PD_QT", AT_QT_VALUE},
                       {"MDC_ECG_TIME_PD_QTcB", AT_QTcB},     {"MDC_ECG_TIME_PD_QTcF", AT_QTcF},
                       {"MDC_ECG_ANGLE_P_FRONT", AT_PAXIS},   {"MDC_ECG_ANGLE_QRS_FRONT", AT_RAXIS},
                       {"MDC_ECG_ANGLE_T_FRONT", AT_TAXIS}};
    AddVocabularyAliases(table, vocabularies);
    for (const CECGAnnotationPtr& m : OfMode(target, AM_NUMERIC)) {
        // A measure with parts is an interval or amplitude that was not recognised: it stays as it is, and the
        // measures after it are still recognised.
        if (!Below(target, m.get()).empty())
            continue;
        const auto* type = Find(table, *m);
        if (type == nullptr)
            continue;
        CECGAnnotationPtr typed = ReplaceByType(target, m, *type, state);
        // There are no positions to check against, so the value text moves over as it was written,
        // unit included.
        typed->SetValue(m->GetValueText());
        typed->SetLeadID(m->GetLeadID());
    }
}

// Gives types to the statements, summary and comments inside the interpretation container. It
// works only when the set has exactly one such container; the container itself stays, and children
// with other names stay in it.
void ConvertInterpretation(CECGAnnotationSet& target, const Vocabularies& vocabularies, ReadState& state) {
    TypeTable table = {{"MDC_ECG_INTERPRETATION_STATEMENT", AT_INTERPRETATION_STATEMENT},
                       {"MDC_ECG_INTERPRETATION_SUMMARY", AT_INTERPRETATION_SUMMARY},
                       {"MDC_ECG_INTERPRETATION_COMMENT", AT_INTERPRETATION_COMMENT}};
    AddVocabularyAliases(table, vocabularies);
    // Looks among custom containers only; one that already has a standard type is not taken for
    // the container searched for.
    auto containersNamed = [&](const std::string& label) {
        CECGAnnotationSet::AnnotationList found;
        for (const CECGAnnotationPtr& a : OfMode(target, AM_CONTAINER))
            if (a->GetAnnotationID().IsCustom() && a->GetAnnotationID().HasLabel(label))
                found.push_back(a);
        return found;
    };
    // Tries the bare code first, which is the label when no vocabulary knew it, then the
    // vocabulary's name, which is the label otherwise.
    auto containers = containersNamed("MDC_ECG_INTERPRETATION");
    if (containers.empty()) {
        std::string name = DisplayName(vocabularies.standard, "MDC_ECG_INTERPRETATION", kMdcOid);
        containers = containersNamed(name.empty() ? "MDC_ECG_INTERPRETATION" : name);
    }
    // With none there is nothing to do, and with several it is not clear which one is meant, so
    // they stay as they were read.
    if (containers.size() != 1)
        return;
    const CECGAnnotationPtr container = containers.front();
    for (const CECGAnnotationPtr& child : Below(target, container.get())) {
        if (!Below(target, child.get()).empty())
            return;
        const auto* type = Find(table, *child);
        if (type == nullptr)
            continue;
        // Made in the same container before the old child goes; only then is the child removed,
        // and the state notes the change for whatever lay below it.
        CECGAnnotationPtr typed = target.AddAnnotationOfTypeUnder(*type, container.get());
        typed->SetValue(child->GetValueText());
        state.Replaced(child, typed);
        Remove(target, child.get());
    }
}

// Breaks waves up into single points. A P wave from 100 to 150 becomes an onset (AT_PON) at 100
// and an offset (AT_POFF) at 150; a QRS complex gives the onset of Q and the offset of S.
// Containers with a wave's name and a peak inside are handled first and give a peak point.
void ConvertWaveAnnotations(CECGAnnotationSet& target, const Vocabularies& vocabularies, ReadState& state) {
    // The iso-electric point (or segment) has one type for its onset; an end it has becomes its end.
    TypeTable onset = {{"MDC_ECG_WAVC_PWAVE", AT_PON},    {"MDC_ECG_WAVC_QWAVE", AT_QON},
                       {"MDC_ECG_WAVC_RWAVE", AT_RON},    {"MDC_ECG_WAVC_SWAVE", AT_SON},
                       {"MDC_ECG_WAVC_TWAVE", AT_TON},    {"MDC_ECG_WAVC_QRSWAVE", AT_QON},
                       {"MDC_ECG_WAVC_QRSTWAVE", AT_QON}, {"MDC_ECG_WAVC_ISO", AT_ISO}};
    // MDC_ECG_WAVC_ISO has no entry here on purpose of the second loop: a missing offset type is
    // what sends its end into the onset point.
    TypeTable offset = {{"MDC_ECG_WAVC_PWAVE", AT_POFF},   {"MDC_ECG_WAVC_QWAVE", AT_QOFF},
                        {"MDC_ECG_WAVC_RWAVE", AT_ROFF},   {"MDC_ECG_WAVC_SWAVE", AT_SOFF},
                        {"MDC_ECG_WAVC_TWAVE", AT_TOFF},   {"MDC_ECG_WAVC_QRSWAVE", AT_SOFF},
                        {"MDC_ECG_WAVC_QRSTWAVE", AT_TOFF}};
    // MDC_ECG_WAVC_PEAK has no type of its own, as the wave around it decides which peak it is.
    // AT_CUSTOM only marks the name as one a part may carry.
    TypeTable peak = {{"MDC_ECG_WAVC_PWAVE", AT_PMAX}, {"MDC_ECG_WAVC_QWAVE", AT_QMAX},
                      {"MDC_ECG_WAVC_RWAVE", AT_RMAX}, {"MDC_ECG_WAVC_SWAVE", AT_SMAX},
                      {"MDC_ECG_WAVC_TWAVE", AT_TMAX}, {"MDC_ECG_WAVC_PEAK", AT_CUSTOM}};
    AddVocabularyAliases(onset, vocabularies);
    AddVocabularyAliases(offset, vocabularies);
    AddVocabularyAliases(peak, vocabularies);

    // Numbers the parents from 1 in the order they are met, so that points under the same parent
    // share a template number. The top level, a null parent, counts as one parent.
    std::map<const CECGAnnotation*, int> groups;
    // A point of the type made from a wave: its group, the wave's lead and the level the wave carries.
    auto make = [&](ANNOTATION_TYPE type, CECGAnnotation* parent, const CECGAnnotationPtr& replaced,
                    const CECGAnnotation& from, double at) {
        // The new number is worked out before the insertion, so the first parent gets 1 and the
        // second 2; for a parent already known, emplace leaves the old number in place.
        const int group = groups.emplace(parent, int(groups.size()) + 1).first->second;
        CECGAnnotationPtr typed = target.AddAnnotationOfTypeUnder(type, parent);
        typed->SetStart(at);
        typed->SetLeadID(from.GetLeadID());
        typed->SetTemplateNumber(group);
        // An unset level is NaN and is not copied, so the point keeps its own default.
        if (!std::isnan(from.GetExtent().GetSecondStart()))
            typed->GetExtent().SetSecondStart(from.GetExtent().GetSecondStart());
        state.Replaced(replaced, typed);
        return typed;
    };
    for (const CECGAnnotationPtr& c : OfMode(target, AM_CONTAINER)) {
        const auto* type = Find(peak, *c);
        // A container that is itself named as a bare peak does not say which wave it belongs to,
        // so it is left as it is.
        if (type == nullptr || *type == AT_CUSTOM)
            continue;
        CECGAnnotation* parent = ParentOf(target, c.get());
        bool made = false;
        for (const CECGAnnotationPtr& child : Below(target, c.get())) {
            if (Find(peak, *child) == nullptr)
                continue;
            for (double at : {child->GetStart(), child->GetEnd()})
                if (!std::isnan(at)) {
                    // The point goes beside the container, not into it, and is recorded as what
                    // the container became, so that annotations that lay below the container can
                    // follow it.
                    make(*type, parent, c, *child, at);
                    made = true;
                }
        }
        // A container that gave no point is kept, so that its content is not lost.
        if (made)
            Remove(target, c.get());
    }
    for (const CECGAnnotationPtr& w : OfMode(target, AM_WAVE)) {
        const auto* onsetType = Find(onset, *w);
        if (onsetType == nullptr)
            continue;
        CECGAnnotation* parent = ParentOf(target, w.get());
        CECGAnnotationPtr first;
        if (!std::isnan(w->GetStart()))
            first = make(*onsetType, parent, w, *w, w->GetStart());
        // The end becomes an offset point where the wave has such a type. Otherwise it closes the
        // onset point, and if there was no start either, an onset point is made at the end
        // position.
        if (!std::isnan(w->GetEnd())) {
            if (const auto* offsetType = Find(offset, *w))
                make(*offsetType, parent, w, *w, w->GetEnd());
            else if (first)
                first->SetEnd(w->GetEnd());
            else
                first = make(*onsetType, parent, w, *w, w->GetEnd());
        }
        // A wave without any position gave no point and stays in the set.
        if (!std::isnan(w->GetStart()) || !std::isnan(w->GetEnd()))
            Remove(target, w.get());
    }
}

// ---- Signal

void ReadLeadSequence(CSequence& sequence, CECG& ecg, int rate, double offsetSeconds, const Vocabularies& vocabularies,
                      Logging::CLogger* logger) {
    const std::string code = sequence.m_Code.m_Code.Get();
    CLeadID lead;
    // A lead the table does not hold takes its label from the vocabularies, or failing that from
    // the code itself.
    if (GetLeadCode(code) == LEAD_CUSTOM) {
        std::string label = DisplayName(vocabularies.standard, code, sequence.m_Code.m_CodeSystem.Get());
        if (label.empty())
            label = DisplayName(vocabularies.priv, code, sequence.m_Code.m_CodeSystem.Get());
        if (label.empty())
            label = code;
        lead = CustomLead(sequence.m_Code, label);
    } else {
        lead = CLeadID(LEAD_SPECIFICATION(GetLeadCode(code)), GetLeadLabel(code));
    }
    CSList& list = sequence.m_Value.m_SList;
    // A scale without a unit is taken as microvolts. 5 uV become 0.005 mV, which is 200 counts per
    // mV.
    const std::string scaleUnit = list.m_Scale.m_Unit.IsEmpty() ? "uV" : list.m_Scale.m_Unit.Get();
    double scale = ReadNumber(list.m_Scale.m_Value.Get());
    ConvertUnit(scale, scaleUnit.c_str(), "mV", "V");
    // A missing origin means zero. An origin of 1000 uV at a scale of 5 uV is 200 counts, added to
    // each digit further down.
    double origin = 0;
    if (!list.m_Origin.m_Value.IsEmpty()) {
        origin = ReadNumber(list.m_Origin.m_Value.Get());
        ConvertUnit(origin, (list.m_Origin.m_Unit.IsEmpty() ? "uV" : list.m_Origin.m_Unit.Get()).c_str(), "mV", "V");
    }
    // Stays 1 as long as the resolution fits 16 bits. With a divisor of 10, a digit of 1234
    // becomes 123 counts.
    int divisor = 1;
    unsigned short resolution = 0;
    try {
        resolution = ResolutionFromScale(scale, divisor);
    } catch (const std::invalid_argument&) {
        Warn(logger, __LINE__, "Lead " + code + " has no usable scale and is left out");
        return;
    }
    // The origin in counts of the channel: the value of a sample is origin + scale x digit.
    const double originCounts = origin / (scale * divisor);

    CShortDataChannel* channel = nullptr;
    const auto existing = ecg.FindChannel(lead);
    // A lead that already has a channel is continued: the samples are appended, and the channel
    // keeps the offset of its first sequence.
    if (existing != ecg.end() && *existing) {
        channel = existing->get();
    } else {
        try {
            channel = ecg.AddChannel(lead, resolution, rate, 5000);
            // The offset in whole samples: 0.1 s at 500 Hz is 50. ConvertBoundaries takes it off
            // annotation positions again.
            channel->SetOffset(int(std::lround(rate * offsetSeconds)));
        } catch (const std::exception&) {
            return;
        }
    }
    const std::string& digits = list.m_Digits.GetValue();
    std::size_t clamped = 0;
    const char* p = digits.data();
    const char* end = p + digits.size();
    auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    // Cuts the text at blanks without copying the pieces, as there can be a great many digits in
    // one sequence.
    while (p < end) {
        while (p < end && blank(*p))
            ++p;
        const char* q = p;
        while (q < end && !blank(*q))
            ++q;
        // Only blanks were left, so the text is at its end.
        if (q == p)
            break;
        const std::string_view piece(p, std::size_t(q - p));
        p = q;
        if (piece == "\\NA") {
            channel->push_back(channel->GetInvalidSample());
            continue;
        }
        double digit = 0;
        // from_chars does not depend on the locale. It may stop early without an error, so the end
        // is checked too: "12x" is refused and not read as 12.
        const auto [stop, error] = std::from_chars(piece.data(), piece.data() + piece.size(), digit);
        if (error != std::errc() || stop != piece.data() + piece.size()) {
            Warn(logger, __LINE__, "Error while converting sample " + std::string(piece));
            continue;
        }
        // The digits of a valid document are integers only: a missing sample is the 16-bit value that marks it in a
        // channel (earlier documents wrote "\NA" in its place, read above).
        if (digit == double(CShortDataChannel::kInvalidSample) && divisor == 1) {
            channel->push_back(channel->GetInvalidSample());
            continue;
        }
        // Digits of a coarsened scale round to the nearest count, halves away from zero, below zero as above (the
        // count is held to 16 bits below in any case).
        double value = std::trunc(digit);
        // RoundToInt64 throws for numbers beyond 64 bits, so the quotient is clamped first. The
        // bounds lie well outside 16 bits, so without an origin a digit that is too large is still
        // noticed and counted below.
        if (divisor != 1)
            value = double(RoundToInt64(std::clamp(digit / divisor, -65536.0, 65536.0)));
        value += originCounts == 0 ? 0 : std::round(originCounts);
        // A value beyond 16 bits is held at the nearest valid sample rather than wrapped; -32768 marks a missing
        // sample and is never made from any other number.
        if (value > 32767 || value < -32767) {
            value = value > 0 ? 32767 : -32767;
            ++clamped;
        }
        channel->push_back(std::int16_t(value));
    }
    if (clamped != 0)
        Warn(logger, __LINE__,
             std::to_string(clamped) + " samples of lead " + code + " lie outside the 16-bit range and were clamped");
}

// Gives a median the RR interval that follows from the heart rate: 75 beats a minute are 60000 /
// 75 = 800 ms. The median's own annotations are asked first and those of the recording only if the
// interval is still zero. The annotation sets of both must have been read before, because the
// AT_HR looked for here is made by the recognition passes.
void SetRRFromHeartRate(CMedianECG& median, const CECG& parent) {
    // Stops at the first heart rate found, even if it cannot be read; sets without one are passed
    // over.
    auto search = [&](const CECG& ecg) {
        for (std::size_t i = 0; i < ecg.GetAnnotationSetCount(); ++i) {
            CECGAnnotationSet* set = ecg.GetAnnotationSet(unsigned(i));
            if (set == nullptr)
                break;
            const CECGAnnotationPtr hr = set->FindAnnotationOfType(AT_HR);
            if (!hr)
                continue;
            try {
                // The fraction is dropped before dividing, so 72.9 counts as 72 and gives about
                // 833.3 ms.
                const double whole = std::trunc(hr->GetValue().GetNumber());
                // A rate below one beat a minute gives no RR interval.
                if (whole != 0)
                    median.m_fRR = float(60000.0 / whole);
            } catch (const std::exception&) {
                // an unreadable rate leaves the interval as it was
            }
            return;
        }
    };
    search(median);
    if (median.m_fRR == 0)
        search(parent);
}

// What an annotation became: the annotations the recognition made of it, itself when it is still in the set, else
// nothing.
CECGAnnotationSet::AnnotationList Results(const CECGAnnotationSet& target, const ReadState& state,
                                          const CECGAnnotationPtr& annotation, int depth = 0) {
    // Follows the replacements step by step, as a replacement may have been replaced in turn. The
    // depth limit ends the search should the chain ever lead back to itself.
    const auto replaced = state.replaced.find(annotation.get());
    if (replaced == state.replaced.end() || depth > 4) {
        // Neither replaced nor in the tree: it was removed, and nothing stands for it.
        if (target.FindNode(annotation.get()) == target.end())
            return {};
        return {annotation};
    }
    CECGAnnotationSet::AnnotationList results;
    for (const CECGAnnotationPtr& made : replaced->second)
        for (const CECGAnnotationPtr& result : Results(target, state, made, depth + 1))
            results.push_back(result);
    return results;
}

// Puts what each annotation that lay below another became below what that one became, after its own parts, in the
// order written. The tree is built anew (every annotation is copied in its place) so that positions are only ever
// appended; an annotation whose holder came to nothing stays at the top level.
void PlaceBelow(CECGAnnotationSet& target, const ReadState& state,
                const std::vector<std::pair<CECGAnnotationPtr, CECGAnnotationPtr>>& placed, Logging::CLogger* logger) {
    // For each new holder, by address, what is to go below it, in the order in which the document
    // gave it.
    std::map<const CECGAnnotation*, CECGAnnotationSet::AnnotationList> adopted;
    // Everything that gets a new place. It keeps an annotation from being placed twice, and tells
    // the copying below what to leave out at the old place.
    std::set<const CECGAnnotation*> moved;
    for (const auto& [annotation, above] : placed) {
        // A holder that became several annotations, such as an onset and an offset, passes what
        // lay below it to the first of them.
        const auto holders = Results(target, state, above);
        if (holders.empty()) {
            Warn(logger, __LINE__,
                 "The annotation that " + annotation->GetAnnotationID().GetLabel() +
                     " lay below was not read; it is kept at the top level");
            continue;
        }
        for (const CECGAnnotationPtr& result : Results(target, state, annotation))
            if (result != holders.front() && moved.insert(result.get()).second)
                adopted[holders.front().get()].push_back(result);
    }
    // With nothing to move, the tree stays as it is and is not copied.
    if (adopted.empty())
        return;
    // Taken before any copy is made: the copies are appended to the same top level, and only the
    // nodes listed here may be erased at the end.
    std::vector<CECGAnnotationSet::Node*> originals;
    for (auto it = target.BeginTop(); it != target.EndTop(); ++it)
        originals.push_back(it.node);
    // Sources already copied. It stops a second copy, and also an endless recursion when two
    // annotations are said to lie below each other.
    std::set<const CECGAnnotation*> copied;
    // Copies one annotation with its parts, then with what it adopted. The lambda is handed to
    // itself as a parameter because it cannot call itself by name.
    auto copy = [&](auto& self, CECGAnnotationSet::Node* source, CECGAnnotationSet::iterator parent) -> void {
        if (!copied.insert(source->data.get()).second)
            return;
        const CECGAnnotationPtr made = target.AddAnnotationCopy(*source->data, parent);
        const auto at = target.FindNode(made.get());
        // A part that has moved is skipped here and copied under its new holder instead.
        for (CECGAnnotationSet::Node* child = source->first_child; child != nullptr; child = child->next_sibling)
            if (moved.count(child->data.get()) == 0)
                self(self, child, at);
        const auto children = adopted.find(source->data.get());
        if (children == adopted.end())
            return;
        for (const CECGAnnotationPtr& child : children->second) {
            // Finds the source by address in the old part of the tree, which is still whole; a
            // copy has an address of its own and cannot be taken for it.
            const auto node = target.FindNode(child.get());
            if (node != target.end())
                self(self, node.node, at);
        }
    };
    // A default iterator as parent stands for the top level. Moved nodes are left out, as their
    // holders bring them along.
    for (CECGAnnotationSet::Node* node : originals)
        if (moved.count(node->data.get()) == 0)
            copy(copy, node, CECGAnnotationSet::iterator());
    // Holders that lie below what they hold (only a damaged document can say so) keep both at the top level.
    for (const auto& [holder, children] : adopted)
        for (const CECGAnnotationPtr& child : children)
            if (copied.count(child.get()) == 0) {
                const auto node = target.FindNode(child.get());
                if (node != target.end())
                    copy(copy, node.node, CECGAnnotationSet::iterator());
            }
    // Comes last, since the copies were made from these nodes. Afterwards the pointers in the
    // state no longer lead to anything in the set, so Results would find nothing for them.
    for (CECGAnnotationSet::Node* node : originals)
        target.Erase(CECGAnnotationSet::iterator(node));
}

} // namespace

// Takes letters of either case. An empty code and an unknown one are told apart: LEAD_NOT_PRESENT
// for the first, LEAD_CUSTOM for the second, which tells callers to look for a name elsewhere.
int GetLeadCode(const std::string& code) {
    if (code.empty())
        return LEAD_NOT_PRESENT;
    const auto& table = LeadCodeTable();
    const auto found = table.find(boost::algorithm::to_upper_copy(code));
    return found == table.end() ? int(LEAD_CUSTOM) : found->second.code;
}

// Empty for an empty code and for an unknown one alike, so callers ask GetLeadCode first to know
// which it is.
std::string GetLeadLabel(const std::string& code) {
    if (code.empty())
        return {};
    const auto& table = LeadCodeTable();
    const auto found = table.find(boost::algorithm::to_upper_copy(code));
    return found == table.end() ? std::string() : found->second.label;
}

// Compares the exact text, case included. MDC_ECG_WAVC_ISO counts as a level when it is an
// annotation's own code; ConvertAnnotation does not ask about a coded value, so an annotation that
// has it as its value can still be a wave.
bool IsAmplitudeCode(const std::string& code) {
    static const std::set<std::string> codes = {
        "MDC_ECG_AMPL_J", "MDC_ECG_AMPL_P_MAX", "MDC_ECG_AMPL_P_MIN", "MDC_ECG_AMPL_Q",  "MDC_ECG_AMPL_R",
        "MDC_ECG_AMPL_S", "MDC_ECG_AMPL_T_MAX", "MDC_ECG_AMPL_T_MIN", "MDC_ECG_AMPL_ST", "MDC_ECG_WAVC_ISO"};
    return !code.empty() && codes.count(code) != 0;
}

// Goes by a piece of the code anywhere in the text, and the first match in this order decides. A
// code that matches nothing, or no code at all, is a wave.
int GetAnnotationCategory(const std::string& code) {
    if (code.empty())
        return AM_WAVE;
    if (code.find("MDC_ECG_NOISE") != std::string::npos)
        return AM_NOISE;
    if (code.find("MDC_ECG_RHY") != std::string::npos)
        return AM_RHYTHM;
    if (code.find("MDC_ECG_BEAT") != std::string::npos)
        return AM_BEAT;
    if (code.find("MDC_ECG_WAVP") != std::string::npos)
        return AM_PACEMAKER_WAVE;
    return AM_WAVE;
}

// Reads one annotation set in steps that depend on each other: convert, recognise, number, place.
// An annotation that fails is reported and left out, and the rest go on. The decoded set is
// emptied on the way, so it can be read only once.
void ReadAnnotationSet(CECG& ecg, CFdaAnnotationSet& set, CECGAnnotationSet& target, const CFdaDateTime& reference,
                       CCodeSystemCollection& standardVocabulary, CCodeSystemCollection& privateVocabulary,
                       Logging::CLogger* logger) {
    const Vocabularies vocabularies{standardVocabulary, privateVocabulary};
    // Asked now because the set is cleared before the answer is needed.
    const bool any = set.m_Component.size() > 0;
    ReadState state;
    state.logger = logger;
    // Each annotation is converted at the top level, as those of a flat set are, so that the recognition passes see
    // it alone; the annotations below one follow it and are put back below it once recognised.
    std::vector<std::pair<CECGAnnotationPtr, CECGAnnotationPtr>> placed; // annotation made, the one it goes below
    // Converts one annotation and then, through itself, those in its holders. What it makes goes
    // to the top level for now; the pair in placed remembers where it belongs.
    auto convert = [&](auto& self, CFdaAnnotation& annotation, const CECGAnnotationPtr& above) -> void {
        // Entries added to the state from here on belong to this annotation and its parts.
        const std::size_t first = state.below.size();
        try {
            CECGAnnotationPtr made =
                ConvertAnnotation(ecg, annotation, target, reference, vocabularies, nullptr, false, state);
            if (made && above) {
                placed.emplace_back(made, above);
                state.keep.push_back(made);
            }
        } catch (const std::exception& error) {
            // one annotation that cannot be converted does not stop the others
            Warn(logger, __LINE__, std::string("An annotation cannot be read and is left out: ") + error.what());
        }
        // Copied out and cut off the shared list before going deeper, because the calls below
        // append to that list, which may move its storage, and would otherwise find these entries
        // mixed with their own.
        const std::vector<std::pair<CECGAnnotationPtr, CFdaAnnotation*>> holders(
            state.below.begin() + std::ptrdiff_t(first), state.below.end());
        state.below.resize(first);
        for (const auto& [holder, children] : holders)
            for (auto& component : children->m_Component)
                self(self, component.m_Annotation, holder);
    };
    for (auto& component : set.m_Component)
        convert(convert, component.m_Annotation, nullptr);
    // Not earlier: the holders gone through above point into these components.
    set.m_Component.Clear();
    if (!any)
        return;
    // The order matters. Intervals and amplitudes come before the global measures, which would
    // otherwise claim the same codes, and waves come last because the interval pass measures from
    // the wave parts that the wave pass replaces.
    ConvertIntervalMeasures(target, ecg.GetSampleRate(), vocabularies, state);
    ConvertAmplitudeMeasures(target, ecg.GetResolution(), vocabularies, state);
    ConvertGlobalMeasures(target, vocabularies, state);
    ConvertInterpretation(target, vocabularies, state);
    ConvertWaveAnnotations(target, vocabularies, state);
    // After the wave pass, so that the document's number replaces the group number given there,
    // and before PlaceBelow, which erases the annotations that Results looks for.
    for (const auto& [annotation, number] : state.templates)
        for (const CECGAnnotationPtr& result : Results(target, state, annotation))
            result->SetTemplateNumber(number);
    PlaceBelow(target, state, placed, logger);
}

// Reads a series into a recording: signal, then annotations, then derived series as medians
// through a call to itself. A time sequence that cannot be decoded ends the load with an
// exception, whereas a bad start or end time, or an annotation set that fails, is only logged.
void ReadFdaEcg(CSeries& series, CECG& ecg, CCodeSystemCollection& standardVocabulary,
                CCodeSystemCollection& privateVocabulary, Logging::CLogger* logger) {
    const Vocabularies vocabularies{standardVocabulary, privateVocabulary};
    CFdaDateTime start, end;
    try {
        start.DecodeDate(series.m_EffectiveTime.m_Low.m_Value.Get().c_str());
    } catch (const std::exception& error) {
        // Without a start time the load goes on: absolute heads count as offset zero, and
        // annotation boundaries given as points in time set no position.
        start = CFdaDateTime();
        Warn(logger, __LINE__, error.what());
    }
    try {
        end.DecodeDate(series.m_EffectiveTime.m_High.m_Value.Get().c_str());
    } catch (const std::exception& error) {
        // The end only serves to check the offsets further down, so without it that check is
        // skipped.
        end = CFdaDateTime();
        Warn(logger, __LINE__, error.what());
    }

    int setNumber = 0;
    for (auto& setComponent : series.m_Component) {
        ++setNumber;
        // Offset and rate begin anew for each set, so the timing of one set is not applied to the
        // leads of the next.
        double offsetSeconds = 0;
        int rate = 0;
        int sequenceNumber = 0;
        for (auto& sequenceComponent : setComponent.m_SequenceSet.m_Component) {
            ++sequenceNumber;
            CSequence& sequence = sequenceComponent.m_Sequence;
            const std::string code = sequence.m_Code.m_Code.Get();
            if (IsTimeCode(code)) {
                CGList& list = sequence.m_Value.m_GList;
                const std::string unit = list.m_Increment.m_Unit.Get();
                char message[256];
                try {
                    // An increment of 0.002 s, or of 2 ms, is a rate of 500 Hz.
                    rate = SampleRateFromIncrement(list.m_Increment.m_Value.Get(), unit);
                } catch (const std::exception&) {
                    std::snprintf(message, sizeof message,
                                  "Unable to decode the time sequence of component %d, sequenceSet %d. Cannot load "
                                  "file.",
                                  setNumber, sequenceNumber);
                    Fail(logger, __LINE__, message);
                }
                if (code == "TIME_ABSOLUTE") {
                    CFdaDateTime head;
                    try {
                        head.DecodeDate(list.m_Head.m_Value.Get().c_str());
                    } catch (const std::exception&) {
                        // The head comes from the document and may be of any length, so at most 64
                        // characters of it go into the message and the rest of the sentence still
                        // fits.
                        std::snprintf(message, sizeof message,
                                      "Unable to decode the date time %.64s of component %d, sequenceSet %d. Cannot "
                                      "load file.",
                                      list.m_Head.m_Value.Get().c_str(), setNumber, sequenceNumber);
                        Fail(logger, __LINE__, message);
                    }
                    // An absolute head is turned into the distance from the start of the series,
                    // so that from here on both kinds of time sequence give an offset in seconds.
                    offsetSeconds = start.IsSet() ? Seconds(head, start) : 0.0;
                } else {
                    try {
                        offsetSeconds = ReadNumber(list.m_Head.m_Value.Get());
                    } catch (const std::exception&) {
                        std::snprintf(message, sizeof message,
                                      "Unable to decode the time sequence of component %d, sequenceSet %d. Cannot "
                                      "load file.",
                                      setNumber, sequenceNumber);
                        Fail(logger, __LINE__, message);
                    }
                    // A relative head is read in the unit of the increment: with "ms", a head of
                    // 100 becomes 0.1 s.
                    if (!unit.empty())
                        ConvertUnit(offsetSeconds, unit.c_str(), "s", "s");
                }
                // A set cannot begin after the series has ended. Only whole seconds of the offset
                // count: in a series of 10 s a head of 10.4 s passes, while 11 s is set to zero.
                if (start.IsSet() && end.IsSet() &&
                    start.GetTime() + pt::seconds(long(std::trunc(offsetSeconds))) > end.GetTime()) {
                    offsetSeconds = 0;
                    Warn(logger, __LINE__,
                         "Unable to decode the head value for the sequenceSet. Automatically set to ZERO");
                }
            }
            // The rate is still zero when no time sequence came before the lead in this set, and
            // such a lead is not read.
            if (iequals(sequence.m_Value.m_XsiType, "SLIST_PQ") && rate > 0)
                ReadLeadSequence(sequence, ecg, rate, offsetSeconds, vocabularies, logger);
        }
    }

    // Annotations need the rate, the resolution and the channel offsets, so they are read after
    // the signal, and not at all when no channel came of it.
    if (!ecg.empty()) {
        for (auto& subject : series.m_SubjectOf) {
            try {
                // The set is added before it is read, so one that fails part of the way stays in
                // the recording with what it had by then.
                CECGAnnotationSet* target = ecg.AddAnnotationSet();
                ReadAnnotationSet(ecg, subject.m_AnnotationSet, *target, start, standardVocabulary, privateVocabulary,
                                  logger);
            } catch (const std::exception& error) {
                Warn(logger, __LINE__, std::string("An annotation set cannot be read: ") + error.what());
            }
        }
    }
    // Comes after the annotations of this series, because SetRRFromHeartRate falls back on their
    // heart rate when the median has none of its own.
    for (auto& derivation : series.m_Derivation) {
        CMedianECG* median = ecg.AddMedianECG();
        ReadFdaEcg(derivation.m_DerivedSeries, *median, standardVocabulary, privateVocabulary, logger);
        SetRRFromHeartRate(*median, ecg);
    }
    // Releases the decoded signal, whose samples are in the channels by now.
    series.m_Component.Clear();
}

} // namespace Velt::Aecg
