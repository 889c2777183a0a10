#pragma once
// The recording's families groups behind the editing interface: edits of beats keep the beat families current.

#include "model/editing/EditingServices.h"

#include <memory>
#include <vector>

namespace Velt {
class CFamiliesGroup;
class CHolter;
} // namespace Velt

namespace Velt::Editing {

// One families group (not owned). The family recorded for a beat is a copy of the CBeatsFamily in m_Family.
class CFamiliesGroupEditing : public IFamiliesGroupEditing {
public:
    explicit CFamiliesGroupEditing(CFamiliesGroup& group) : m_Group(group) {}

    std::string GetName() const override;
    std::optional<CFamilyRecord> FindFamilyOfBeat(const Position& beat) const override;
    void RemoveBeat(const Position& beat, bool deleteEmptyFamily) override;
    void AddBeat(const Position& beat) override;

private:
    CFamiliesGroup& m_Group;
};

// Every families group of a recording, in list order, as the recording holds them when this is made.
class CRecordingFamiliesGroups {
public:
    explicit CRecordingFamiliesGroups(CHolter& holter);
    std::vector<IFamiliesGroupEditing*> Groups() const;

private:
    std::vector<std::unique_ptr<CFamiliesGroupEditing>> m_Groups;
};

} // namespace Velt::Editing
