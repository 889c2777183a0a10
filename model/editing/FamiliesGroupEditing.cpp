/*
 * Puts the recording's families groups behind the editing interface, with one forwarding adapter
 * for each group found at construction.
 */
#include "model/editing/FamiliesGroupEditing.h"

#include "model/BeatsFamily.h"
#include "model/FamiliesGroup.h"
#include "model/Holter.h"

namespace Velt::Editing {

std::string CFamiliesGroupEditing::GetName() const {
    return m_Group.GetName();
}

std::optional<CFamilyRecord> CFamiliesGroupEditing::FindFamilyOfBeat(const Position& beat) const {
    const CBeatsFamily* family = m_Group.FindFamilyOfBeat(beat);
    if (!family)
        return std::nullopt;
    CFamilyRecord record;
    record.m_Family = CBeatsFamily(*family);
    // Key and group name are read now, so a record taken before RemoveBeat keeps the earlier key.
    record.m_dKey = family->GetKey();
    record.m_sGroup = m_Group.GetName();
    return record;
}

void CFamiliesGroupEditing::RemoveBeat(const Position& beat, bool deleteEmptyFamily) {
    m_Group.RemoveBeat(beat, deleteEmptyFamily);
}

void CFamiliesGroupEditing::AddBeat(const Position& beat) {
    m_Group.AddBeat(beat);
}

CRecordingFamiliesGroups::CRecordingFamiliesGroups(CHolter& holter) {
    CFamiliesGroupList list(holter.GetFamiliesGroups());
    // Null entries are skipped, so positions can differ from the list's: with a null at 1, group 2
    // gets adapter 1.
    for (unsigned i = 0; i < list.GetCount(); ++i)
        if (CFamiliesGroup* group = list.GetGroup(i))
            m_Groups.push_back(std::make_unique<CFamiliesGroupEditing>(*group));
}

// The adapters stay owned by m_Groups, so these pointers must not outlive this object.
std::vector<IFamiliesGroupEditing*> CRecordingFamiliesGroups::Groups() const {
    std::vector<IFamiliesGroupEditing*> groups;
    for (const auto& group : m_Groups)
        groups.push_back(group.get());
    return groups;
}

} // namespace Velt::Editing
