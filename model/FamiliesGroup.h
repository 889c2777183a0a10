#pragma once
// A families group sorts the beats of one recording into beat families by time bin, RR bin or beat by beat; the
// recording keeps its groups in a list in which names are unique.

#include "model/BeatsFamily.h"
#include "model/FamilyGroupProperties.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velt {

class CFamiliesGroup {
public:
    // Validates a copy of the properties; std::runtime_error for properties no family could use.
    explicit CFamiliesGroup(const CFamilyGroupProperties& properties);
    CFamiliesGroup(const CFamiliesGroup&) = delete;
    CFamiliesGroup& operator=(const CFamiliesGroup&) = delete;
    ~CFamiliesGroup();

    std::string GetName() const { return m_Properties.m_strName; }
    const CFamilyGroupProperties& GetProperties() const { return m_Properties; }

    // The bin key of a beat; false when the beat lies outside the group's period, has no value to bin by, or (beat by
    // beat) lacks the signal around it that its representative beat needs.
    bool GetBinKey(const CBeatPosition& beat, double& key) const;

    CBeatsFamily* GetFamily(double key) const;
    CBeatsFamily* CreateFamily(double key);
    // Puts a beat of an admitted type into the family of its bin, creating the family when needed; null when the beat
    // belongs to no family of this group.
    CBeatsFamily* AddBeat(const CBeatPosition& beat);
    void AddBeatsBelow(CECGAnnotationSet* set);
    CBeatsFamily* FindFamilyOfBeat(const CBeatPosition& beat) const;
    void RemoveBeat(const CBeatPosition& beat, bool deleteEmpty);
    CBeatsFamily* FindFamilyContaining(double value) const;

    std::size_t GetFamilyCount() const { return m_Families.size(); }
    CBeatsFamily* GetFamilyByPos(unsigned position) const;
    int GetFamilyPos(const CBeatsFamily* family) const;
    void DeleteFamilyByPos(unsigned position);
    void DeleteFamilyByPtr(const CBeatsFamily* family);

    const std::map<double, CBeatsFamilyPtr>& GetFamilies() const { return m_Families; }

private:
    std::map<double, CBeatsFamilyPtr> m_Families;
    CFamilyGroupProperties m_Properties;
};

using CFamiliesGroupPtr = std::shared_ptr<CFamiliesGroup>;

// The recording's list of groups, worked on in place.
class CFamiliesGroupList {
public:
    using Groups = std::vector<CFamiliesGroupPtr>;

    explicit CFamiliesGroupList(Groups& groups) : m_Groups(groups) {}

    CFamiliesGroup* GetGroup(unsigned index) const;
    CFamiliesGroup* FindGroupByName(const std::string& name) const;
    // A new group built from the properties and appended; null when a group of that name exists (names compare
    // exactly). Validation errors propagate.
    CFamiliesGroup* AddGroup(const CFamilyGroupProperties& properties);
    std::size_t GetCount() const { return m_Groups.size(); }

private:
    Groups& m_Groups;
};

// Whether a beat type can belong to a family: real beats, not artefacts or calibration pulses.
bool IsFamilyBeatType(unsigned type);

} // namespace Velt
