#pragma once
// The RR value and heart-rate children of the beats, and the heart-rate statistics of a stretch of the recording.
// A beat's RR value is the interval from the beat that begins its RR interval; noise regions, unconfirmed beats and
// calibration pulses break the sequence, artefacts are passed over. Its heart rate is 60000 / the mean of the counted
// RR values of the valid beats in the trailing window, given once those values cover more than half of the window.

#include "model/ECGAnnotationSet.h"

#include <optional>
#include <stdexcept>
#include <vector>

namespace Velt::Editing {

using Position = CECGAnnotationSet::iterator;

// An RR value or heart rate of a beat as ForEachBeatValue reads it: the number its annotation's value gives
// (FindNumber: none for a value that holds no number) and whether that value is held as a number rather than kept
// as a text (IsNumeric).
struct SBeatValue {
    AnnotationSpecification::ANNOTATION_TYPE type;
    std::optional<double> number;
    bool numeric;
    // The number; "Error while casting annotation value" without one, as the annotation's GetNumber fails.
    double Number() const {
        if (!number)
            throw std::runtime_error("Error while casting annotation value");
        return *number;
    }
};

// Where a beat's values are looked for among its annotations: its own children, or its whole subtree.
enum class EBeatValues { Children, Subtree };

// Calls f(SBeatValue) for each RR value and heart rate of a beat, in tree order, as the annotations would give them
// once unpacked, without unpacking anything: the values its node holds packed, which stand for its only children (an
// RR value, then a heart rate; each number the integer through a float, as an annotation holds it), or else the RR
// values and heart rates among its children (or in its subtree). The analyses and the pages read a beat's RR value
// and heart rate so, inside a CPackedBeatValuesReader scope that keeps the set packed.
template <class F> void ForEachBeatValue(const CECGAnnotationSet::Node* beat, EBeatValues where, F&& f) {
    using namespace AnnotationSpecification;
    const SPackedBeatValues& packed = CECGAnnotationSet::PackedValuesOf(beat);
    if (packed.rr != SPackedBeatValues::kNone)
        f(SBeatValue{AT_RR_VALUE, double(float(packed.rr)), true});
    if (packed.hr != SPackedBeatValues::kNone)
        f(SBeatValue{AT_HR, double(float(packed.hr)), true});
    for (const CECGAnnotationSet::Node* n = beat->first_child; n;) {
        if (n->data && (n->data->GetType() == AT_RR_VALUE || n->data->GetType() == AT_HR)) {
            const CAnnotationValue& value = n->data->GetValue();
            f(SBeatValue{n->data->GetType(), value.FindNumber(), value.IsNumeric()});
        }
        if (where == EBeatValues::Subtree && n->first_child) {
            n = n->first_child;
            continue;
        }
        while (n != beat && !n->next_sibling)
            n = n->parent;
        n = n == beat ? nullptr : n->next_sibling;
    }
}

// The first RR value ForEachBeatValue meets below a beat; none when it has none.
inline std::optional<SBeatValue> FirstBeatRRValue(const CECGAnnotationSet::Node* beat, EBeatValues where) {
    std::optional<SBeatValue> first;
    ForEachBeatValue(beat, where, [&](const SBeatValue& v) {
        if (!first && v.type == AnnotationSpecification::AT_RR_VALUE)
            first = v;
    });
    return first;
}

// Pre-order neighbours; PreviousNode of the first top-level node (or of an empty set's end) is end().
Position PreviousNode(const CECGAnnotationSet& set, Position position);
Position NextNode(Position position);
// The top-level node a position lies in (itself for a top-level node); end() stays end().
Position TopLevelOf(const CECGAnnotationSet& set, Position position);
bool IsFirstTopLevel(const CECGAnnotationSet& set, const Position& position);

// The noise regions of a set (those with a start and an end), indexed so that the two questions the RR values ask of
// them take logarithmic time; the answers are those of IsInsideNoiseRegion and IsNoiseRegionBetween.
class CNoiseRegionIndex {
public:
    explicit CNoiseRegionIndex(const CECGAnnotationSet::AnnotationList& noise);
    // A region holds the position (its ends included).
    bool Contains(double position) const;
    // A region ends after the previous position and before the current one (or at it).
    bool EndsBetween(double previous, double current) const;

private:
    std::vector<double> m_Starts;      // ascending
    std::vector<double> m_FarthestEnd; // the latest end among the regions up to each start
    std::vector<double> m_Ends;        // ascending
};

// What a node met walking back from a beat at `current` means for the beat's RR value: a node other than a beat is
// passed over, and so is an artefact; an unconfirmed beat, a beat inside a noise region, a calibration pulse and a
// beat with a noise region between the two end the walk without a previous beat; any other beat is the previous one.
enum class EPreviousRRBeat { PassOver, None, Found };
EPreviousRRBeat ClassifyPreviousRRBeat(const CNoiseRegionIndex& noise, const CECGAnnotation& candidate, double current);
// The RR value in whole milliseconds of a beat at `start` after the beat at `previousStart`.
int RRValueMilliseconds(double start, double previousStart, int samplingRate);

bool IsInsideNoiseRegion(const CECGAnnotationSet::AnnotationList& noise, const CECGAnnotation* annotation);
bool IsNoiseRegionBetween(const CECGAnnotationSet::AnnotationList& noise, const CECGAnnotation* current,
                          const CECGAnnotation* previous);
bool FindPreviousRRBeat(const CECGAnnotationSet& set, const CECGAnnotationSet::AnnotationList& noise, Position beat,
                        Position& previous);
bool GetBeatRRValue(const CECGAnnotationSet& set, const Position& beat, int& value);
bool IsBeatPairFreeOfPVC(const CECGAnnotationSet& set, Position beat);
// Whether a beat's RR interval stays out of the recording's RR extremes and mean: a premature beat (V or SV) and the
// beat after a V beat have intervals shaped by the ectopy. previous is the type of the beat before (artefacts passed
// over), AT_CUSTOM when there is none. The window's extreme-value events and the report's RR row both follow it.
bool IsRRLeftOutOfExtremes(AnnotationSpecification::ANNOTATION_TYPE beat,
                           AnnotationSpecification::ANNOTATION_TYPE previous);

// (Re)creates the RR values of the beats in [start, end).
void ComputeRRAnnotations(CECGAnnotationSet* set, int samplingRate, Position start, Position end);
void ComputeRRAnnotations(CECGAnnotationSet* set, int samplingRate);
// (Re)creates the heart rates of the beats from start on, up to one window after end; returns where it stopped.
Position ComputeHRAnnotations(CECGAnnotationSet* set, int samplingRate, Position start, Position end,
                              bool excludeVBeats, int windowSeconds);

// The same over the whole set, the beats' values kept packed in their nodes where they can be (see
// CECGAnnotationSet); ComputeRRAnnotations(set, samplingRate) keeps its RR values so too.
void ComputeHRAnnotations(CECGAnnotationSet* set, int samplingRate, bool excludeVBeats, int windowSeconds);

// ComputeRRAnnotations then ComputeHRAnnotations over the same range, with the same result; RR values and heart
// rates that keep their values stay where they are instead of being erased and made again.
void ComputeRRAndHRAnnotations(CECGAnnotationSet* set, int samplingRate, Position start, Position end,
                               bool excludeVBeats, int windowSeconds);

// The lowest and highest heart rate of the beats from start to end (top-level positions, end included unless it is
// the set's end), each the rate ComputeHRAnnotations gives the beat: its trailing window reaches back before start,
// and a beat whose window is not yet covered by more than half its length of RR has none. An episode's extremes so
// never rest on the one or two intervals at its start. False when no beat has a rate.
bool ComputeWindowedHeartRateRange(int* minimumHR, int* maximumHR, const CECGAnnotationSet& set, Position start,
                                   Position end, int samplingRate, bool excludeVBeats, int windowSeconds);

bool ComputeHeartRateStatistics(int* minimumHR, int* maximumHR, int* meanRR, const CECGAnnotationSet& set,
                                Position start, Position end, int samplingRate, bool excludeVBeats, int windowSeconds);

} // namespace Velt::Editing
