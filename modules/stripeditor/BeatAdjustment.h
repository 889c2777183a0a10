#pragma once
// What the beat and family adjustment dialog does to its ECG's annotations, apart from showing them: the current
// annotation and the neighbours that bound its moves, sample-by-sample moves and deletion from the keyboard, the
// families of measures mode with their buttons and playback, and the fiducial-point markers (insert, drag, delete)
// with the order they must keep on one lead. The dialog only signals; its owner decides what a change means.

#include "model/ECG.h"
#include "model/ECGAnnotation.h"

#include <boost/signals2/signal.hpp>

#include <string>
#include <vector>

namespace Velt::StripEditor {

using AnnotationSpecification::ANNOTATION_MODE;
using AnnotationSpecification::ANNOTATION_TYPE;

// The marker types that may be inserted, in their time order within a beat, with their labels.
struct CMarkerType {
    ANNOTATION_TYPE type;
    const char* label;
};
const std::vector<CMarkerType>& MarkerOrder();
const char* MarkerLabel(ANNOTATION_TYPE type);

// Whether a marker of the id may stand at the position on the lead: after every earlier marker type present on the
// lead and before every later one ("Isoelectric" may stand anywhere and limits nothing).
bool CanPlaceMarker(const CECGAnnotationSet* set, const CAnnotationID& id, double position, const CLeadID& lead);

// One section of the measures grid: its title and its (name, value) rows.
struct CMeasureSection {
    std::string title;
    std::vector<std::pair<std::string, std::string>> rows;
};

class CBeatAdjustment {
public:
    enum : int { kChanged = 0, kDeleted = 1 };

    // ecg: the ECG shown (its first annotation set is edited); caller: the caller's annotation (may be null); mode:
    // 2 beats, 7 fiducial points (measures mode).
    CBeatAdjustment(CECG* ecg, CECGAnnotation* caller, ANNOTATION_MODE mode, int familyIndex, int familyCount,
                    bool readOnly);

    boost::signals2::signal<void(int)> m_sigFamilyChanged;
    boost::signals2::signal<void(int, CECGAnnotation)> m_sigAnnotationChanged;
    boost::signals2::signal<void()> m_sigAllMarkersDeleted;

    bool ReadOnly() const { return m_bReadOnly; }
    bool MeasuresMode() const { return m_Mode == AnnotationSpecification::AM_MARKER; }
    CECGAnnotation* Current() const { return m_pCurrent.get(); }
    const CECGAnnotation& PreviousBound() const { return m_Previous; }
    const CECGAnnotation& NextBound() const { return m_Next; }
    static bool IsBound(const CECGAnnotation& bound);
    double InitialStart() const { return m_dInitialStart; }
    float DurationSeconds() const { return m_fDuration; }

    // The keyboard features; false when the feature does nothing here or was refused.
    bool OnFeature(const std::string& feature);
    bool Move(int samples);
    bool DeleteCurrent();

    // Families (measures mode).
    void GoToFamily(int index);
    int FamilyIndex() const { return m_iFamily; }
    int FamilyCount() const { return m_iFamilyCount; }
    void SetFamilyCount(int count) { m_iFamilyCount = count; }
    // Enabled states of the first, previous, next, last and play buttons.
    bool CanGoFirst() const { return m_iFamilyCount != 0 && m_iFamily != 0; }
    bool CanGoPrevious() const { return m_iFamilyCount != 0 && m_iFamily > 0; }
    bool CanGoNext() const { return m_iFamilyCount != 0 && m_iFamily < m_iFamilyCount - 1; }
    bool CanGoLast() const { return m_iFamilyCount != 0 && m_iFamily + 1 != m_iFamilyCount; }
    bool CanPlay() const { return CanGoLast(); }
    // Playback: true when playing after the call.
    bool TogglePlay();
    bool Playing() const { return m_bPlaying; }
    // One step of playback; stops at the last family.
    void PlayTick();
    bool TakePlayStateChanged();

    // Markers (measures mode): the picked marker becomes current and bounds the drag.
    void SelectMarker(const CECGAnnotationPtr& marker);
    bool DragCurrentTo(double start);
    // "Selected annotation (%s) cannot be place here" when refused.
    bool InsertMarker(ANNOTATION_TYPE type, double position, const CLeadID& lead);
    // Deletes the hit marker, or signals all markers deleted when there is none.
    void DeleteMarker(const CECGAnnotationPtr& hit);
    void DropCurrent();

    // The information line of control 101.
    std::string InformationLine() const;
    // The measures of the mode shown beside the ECG, one section per visible lead ("<caption> (<lead label>)"), or
    // one for the combined trace ("<caption> (VM)"); each row the measure's label and its value with its unit.
    // Nothing without annotations of the mode or without a visible lead.
    std::vector<CMeasureSection> Measures(ANNOTATION_MODE mode, const std::string& caption,
                                          const std::vector<CLeadID>& visibleLeads, bool combinedTrace) const;
    void SetExtraText(const std::string& text) { m_sExtra = text; }
    // OK: the caller's annotation takes the current one (beat mode). Cancel: the caller's annotation is put back.
    void Accept();
    void Restore();

    CECGAnnotationSet* Annotations() const;
    void SetECG(CECG* ecg) { m_pECG = ecg; }

private:
    void ComputeNeighbourBounds(const CECGAnnotationPtr& marker);
    std::vector<CECGAnnotationPtr> OfMode(ANNOTATION_MODE mode) const;

    CECG* m_pECG;
    CECGAnnotation* m_pCaller;
    ANNOTATION_MODE m_Mode;
    CECGAnnotationPtr m_pCurrent;
    CECGAnnotation m_Previous;
    CECGAnnotation m_Next;
    double m_dInitialStart = 0;
    float m_fDuration = 0;
    int m_iFamily;
    int m_iFamilyCount;
    bool m_bReadOnly;
    bool m_bPlaying = false;
    bool m_bPlayStateChanged = false;
    std::string m_sExtra;
};

} // namespace Velt::StripEditor
