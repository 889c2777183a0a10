#pragma once
// The record of one editing step: the annotations added, removed and changed (as full copies, never as positions in
// the tree, so that undo can restore them), the beats moved by template operations, the beat families touched and a
// few flags. Receivers of the data-changed message read it through the tests below.

#include "model/ECGAnnotation.h"
#include "model/ECGAnnotationSet.h"

#include <any>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Velt::Editing {

// A beat that counts for RR, heart rate and beat-to-beat: mode 2 and neither an artefact nor a calibration pulse.
bool IsValidBeatType(AnnotationSpecification::ANNOTATION_TYPE type);
bool IsValidBeat(const CECGAnnotation& annotation);

// A text that the copies of a change record share rather than copy (a week's session image is megabytes, and
// the record passes through messages and the undo list). It is never changed in place, only replaced. One still being
// made on another thread is waited for by its first reader; what making it threw is thrown to every reader.
class CSharedText {
public:
    CSharedText() = default;
    CSharedText(std::string text) : m_pText(std::make_shared<const std::string>(std::move(text))) {}
    explicit CSharedText(std::shared_future<std::string> pending) : m_Pending(std::move(pending)) {}
    CSharedText& operator=(std::string text) {
        m_pText = std::make_shared<const std::string>(std::move(text));
        m_Pending = {};
        return *this;
    }
    const std::string& Text() const {
        static const std::string empty;
        if (m_Pending.valid())
            return m_Pending.get();
        return m_pText ? *m_pText : empty;
    }
    // Waits until a text being made is made (its failure, if any, is for Text to throw).
    void Wait() const {
        if (m_Pending.valid())
            m_Pending.wait();
    }
    operator const std::string&() const { return Text(); }
    bool empty() const { return Text().empty(); }
    std::size_t size() const { return Text().size(); }
    void clear() {
        m_pText.reset();
        m_Pending = {};
    }
    bool operator==(std::string_view other) const { return Text() == other; }

private:
    std::shared_ptr<const std::string> m_pText;
    std::shared_future<std::string> m_Pending;
};

class CChangesObject {
public:
    CChangesObject();
    explicit CChangesObject(const CECGAnnotation& annotation);

    // Copies of every annotation below the position, in pre-order, the position's own excluded.
    void StoreChildren(const CECGAnnotationSet::iterator& position);

    CECGAnnotation m_Annotation;
    CECGAnnotation m_PreviousAnnotation;
    std::vector<CECGAnnotation> m_vChildren;
};

using CAnnotationPair = std::pair<CECGAnnotation, CECGAnnotation>; // (after, before)

// A beat family touched by a step, as it was before the change, with the name of its families group. The family
// itself is held as the families library's own value (a CBeatsFamily copy), which undo hands back to that library.
struct CFamilyRecord {
    std::any m_Family;
    double m_dKey = 0;
    std::string m_sGroup;
};

class CChangedDataDetails {
public:
    CChangedDataDetails();
    CChangedDataDetails(const CChangedDataDetails&) = default;
    CChangedDataDetails& operator=(const CChangedDataDetails&) = default;
    virtual ~CChangedDataDetails() = default;

    void Reset();

    // List tests.
    static bool HasEntryOfMode(const std::vector<CChangesObject>& list, AnnotationSpecification::ANNOTATION_MODE mode);
    static bool HasBeatOrNoiseEntry(const std::vector<CChangesObject>& list);
    static bool HasBeatOrNoiseEntryExceptV(const std::vector<CChangesObject>& list);
    static bool HasArtefactTransition(const std::vector<CChangesObject>& list);
    static bool HasBeatToBeatTransition(const std::vector<CChangesObject>& list);

    bool HasShiftedBeat() const;
    bool HasDetectionShift() const;
    bool TouchesBeatsOrNoise() const;
    bool AddsOrDeletesRhythms() const;
    bool AddsOrDeletesNoiseRegions() const;
    bool NeedsRhythmReanalysis() const { return TouchesBeatsOrNoise(); }
    bool AffectsRRAndHR() const;
    bool MakesRhythmAnalysisObsolete() const;
    bool MakesBeatToBeatObsolete() const;

    std::vector<CChangesObject> m_vAdded;
    std::vector<CChangesObject> m_vDeleted;
    std::vector<CChangesObject> m_vModified;
    std::vector<CAnnotationPair> m_vRelabelledWithTemplate;
    std::vector<CAnnotationPair> m_vMovedByTemplateMerge;
    std::vector<CAnnotationPair> m_vShiftedWithTemplate;
    CAnnotationPair m_ShiftedBeat;
    std::vector<CFamilyRecord> m_vFamilies;
    bool m_bNotUndoable = false;
    bool m_bHasSnapshot = false;
    bool m_bSnapshotHasFamilies = false;
    CSharedText m_sSnapshot;
    bool m_bStopped = false;
    // Stopped, and the recording put back whole as it was before the step: nothing of it changed, its processing
    // history included; the record only tells the pages to show the recording again.
    bool m_bRestored = false;
    // The settings an analysis step ran with, as INI text, for the recording's processing history; empty when the
    // step used the shared settings of the program.
    std::string m_sBeatDetectorOptions;
    std::string m_sRhythmAnalysisOptions;
    CECGAnnotation m_NoAnnotation;

private:
    static std::vector<CChangesObject> AsEntries(const std::vector<CAnnotationPair>& pairs);
    std::vector<CChangesObject> ShiftedEntries() const;
};

} // namespace Velt::Editing
