#pragma once
// The three alarm groups (lethal, cardiac, technical) that the archive summary counts, with the site's mapping file
// "Plugins/AlarmsMapping.ini" beside the program replacing the built-in membership, and the atrial-arrhythmia group.

#include <set>
#include <string>

namespace Velt {

using AnnotationTypeGroup = std::set<int>;

// Fills the set from a comma-separated list of AT_ names; blanks are ignored, unknown names and empty items
// skipped.
void ParseAnnotationTypeList(const std::string& text, AnnotationTypeGroup& types);
// The built-in groups, replaced by the section "ALARMS_GROUP" of the mapping file beside the program when it exists.
// A mapping file that cannot be read raises the INI reader's error; the sets then hold the built-in groups.
void LoadAlarmGroups(AnnotationTypeGroup& lethal, AnnotationTypeGroup& cardiac, AnnotationTypeGroup& technical);
// The same with the mapping file's path given.
void LoadAlarmGroups(AnnotationTypeGroup& lethal, AnnotationTypeGroup& cardiac, AnnotationTypeGroup& technical,
                     const std::string& mappingFile);
// Atrial fibrillation, flutter and tachycardia.
void GetAtrialArrhythmiaTypes(AnnotationTypeGroup& types);

} // namespace Velt
