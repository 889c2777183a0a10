#pragma once
// Restores a recording's analysis and edits from a session: annotation sets, templates, protocol data, event
// strips, demographics and the processing-status text.

#include "model/FamiliesGroup.h"
#include "model/Holter.h"
#include "session/SessionRecord.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace Velt::Session {

// What a session is loaded into. The recording is required; the annotation set defaults to the recording's main
// set; absent targets leave their sections unapplied.
struct CSessionTarget {
    CHolter* recording = nullptr;
    CECGAnnotationSet* annotations = nullptr;
    std::string* statusText = nullptr;
    CTemplatesContainer* templates = nullptr;
    CProtocolData* protocolData = nullptr;
    // The recording's groups of beat families (GetFamiliesGroups): emptied, then rebuilt from the beats and the
    // families stored with them.
    CFamiliesGroupList::Groups* families = nullptr;
};

// Applies a read record. False, with nothing changed, when the record information does not describe the
// recording. A value the recording cannot take (CheckSessionValues), demographics or a strip that cannot be read, or
// stored families that match none of the beats throw before anything changes or restore every target to what it held
// before the call, as does an exception from any other step.
bool ApplySession(const SessionRecord& record, const CSessionTarget& target);
// The same for a record read only to be applied: its beats, rhythms and RR values are given back as they become
// annotations, so that a long recording's decoded items are not held beside the annotations made from them. The
// record keeps its record information (what a false result is told from) and its other sections.
bool ApplySession(SessionRecord&& record, const CSessionTarget& target);

// True when the record information describes a recording made by merging this one with recordings that follow it:
// the same sampling rate and resolution, the same start, at least its leads and more samples per lead. Such a
// session is that of the merged recording, which its recordings merged again give back.
bool DescribesMergedRecordingStartingWith(const SessionRecord& record, const CHolter& recording);

// For a load that an analysis replacing annotations follows at once: when the record describes the recording, checks
// every value as ApplySession does (a session that cannot be read whole is not read in part either), then takes out
// of the record the items of the annotations `replaced` names (as each item's annotation would be made). What stays
// reads as it would from the whole record.
void LeaveOutReplaced(SessionRecord& record, const CHolter& recording,
                      const std::function<bool(const CECGAnnotation&)>& replaced);

// False when the file cannot be opened; otherwise ApplySession. Damaged files throw before anything changes.
bool LoadSessionFile(const std::string& path, const CSessionTarget& target);
// The same from a stream holding a session (the undo snapshot); false when it is not good.
bool LoadSessionStream(std::istream& in, const CSessionTarget& target);

// Applies the labels of a beat or rhythm item to the annotation made for it (at its position in the set).
bool ApplyItemLabels(const std::vector<LabelItem>& labels, CECGAnnotationSet::iterator annotation,
                     CECGAnnotationSet& set);
// The annotation id of a code-20 label; may rewrite the label ("average RR" becomes a heart rate); false when the
// label is to be dropped.
bool LabelNameToAnnotationID(LabelItem& label, CAnnotationID& id);
// "" sets -1; any other text must be a decimal number ("Error while casting annotation category").
void SetTemplateNumberText(CECGAnnotation& annotation, const std::string& text);
// Appends one event strip (custom mode 12 titled by the item's text).
void AddEventStrip(CHolter& recording, const EventStripItem& item);

// Rebuilds the groups from the stored items and the beats of the set: each group takes the beats, keeps only the
// families that were stored, and gets back their representative beats, measures and stored beat counts.
void ApplyFamilies(const std::vector<BeatsFamilyItem>& items, CHolter& recording, CECGAnnotationSet& beats,
                   CFamiliesGroupList::Groups& groups);
// Turns the measure entries of a family into top-level annotations of the set.
void AddFamilyEntryAnnotations(const std::vector<FamilyEntryItem>& entries, CECGAnnotationSet& set);

} // namespace Velt::Session
