#pragma once
// Fills a session record from the in-memory recording and writes it beside the recording.

#include "model/FamiliesGroup.h"
#include "model/Holter.h"
#include "session/SessionRecord.h"

#include <string>
#include <vector>

namespace Velt::Session {

// What a session is saved from. The recording is required; the annotation set defaults to the recording's main
// set; absent templates or protocol data leave their sections empty.
struct CSessionSource {
    CHolter* recording = nullptr;
    CECGAnnotationSet* annotations = nullptr;
    std::string statusText;
    const CTemplatesContainer* templates = nullptr;
    const CProtocolData* protocolData = nullptr;
    // The recording's groups of beat families (GetFamiliesGroups).
    const CFamiliesGroupList::Groups* families = nullptr;
    // The beats, and the RR values of a recording without beats, are not listed in the record but written from the
    // annotations when the record is written (when the set's order is their time order), so that a day's beats or a
    // week's RR values are not held twice; the annotations must then outlive the record unchanged.
    bool itemsFromAnnotations = false;
};

void BuildSessionRecord(SessionRecord& record, const std::string& creator, const CSessionSource& source);

// Builds the record and replaces the file with it (never leaving a cut file). False when the file cannot be
// written; refusals of items (runtime_error) pass out before the file is touched.
bool SaveSessionFile(const std::string& path, const std::string& creator, const CSessionSource& source);

// The demographics as a session keeps them: the XML text of the recording's aECG document. False when the
// recording has no document.
bool DemographicsText(const CHolter& recording, std::string& text);

// The item writers; each returns true when it appended an item.
bool AddBeatItem(SessionSection<BeatItem>& section, const CECGAnnotationSet::Node& beat);
// The item of a beat (mode AM_BEAT) with its template number, RR values and heart rates. Called for beats of one set
// on several threads at once (the runs of a session's streamed beats): it only reads the beat and its children.
BeatItem BeatItemOf(const CECGAnnotationSet::Node& beat);
bool AddRhythmItem(SessionRecord& record, const CECGAnnotationSet::Node& rhythm);
bool AddHeartRateEventItem(SessionRecord& record, const CECGAnnotation& value);
bool AddNoiseItem(SessionRecord& record, const CECGAnnotation& noise);
bool AddAlarmItem(SessionRecord& record, const CECGAnnotation& alarm, bool main);
void AddRRItem(SessionRecord& record, const CECGAnnotation& rr);
void AddTemplateItem(SessionRecord& record, const CTemplateECG& templ);
void AddTimePointWindowItem(SessionRecord& record, const CTimePointWindow& window);
void AddProtocolEventItem(SessionRecord& record, const CProtocolEvent& event);
void AddEventStripItem(SessionRecord& record, const CECGAnnotation& strip);
void AddFamiliesGroupItem(SessionRecord& record, const CFamiliesGroup& group);
// One measure of a family as a session entry (fiducial point, measured value or custom measure).
FamilyEntryItem MakeFamilyEntryItem(const CECGAnnotation& measure);

// Whole seconds of a window as stored: truncated, but never 0 for a window of positive length, so that a window
// shorter than a second is kept (as one second) instead of making the whole session unsavable.
std::int32_t StoredDurationSeconds(const boost::posix_time::ptime& start, const boost::posix_time::ptime& end);

} // namespace Velt::Session
