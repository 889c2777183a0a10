#include "model/FamiliesGroup.h"

#include "model/HolterBase.h"

#include <cmath>
#include <iterator>
#include <stdexcept>

namespace Velt {

using namespace AnnotationSpecification;

namespace {

// More bins than this between 0 and a beat's value means a bin width no recording can use (for example a damaged
// file's); such beats are left out of the group rather than binned at great cost.
constexpr double kMaxBinIndex = 2147483648.0;

const CECGAnnotation* AnnotationAt(const CBeatPosition& position) {
    return position.node && position.node->data ? position.node->data.get() : nullptr;
}

} // namespace

bool IsFamilyBeatType(unsigned type) {
    return type >= AT_BEAT_UNKNOWN && type <= AT_BEAT_FUSION && type != AT_BEAT_ARTEFACT && type != AT_BEAT_CALIB;
}

CFamiliesGroup::CFamiliesGroup(const CFamilyGroupProperties& properties) : m_Properties(properties) {
    m_Properties.Validate();
}

CFamiliesGroup::~CFamiliesGroup() = default;

bool CFamiliesGroup::GetBinKey(const CBeatPosition& beat, double& key) const {
    const CECGAnnotation* annotation = AnnotationAt(beat);
    if (!annotation)
        return false;
    if (m_Properties.m_fStartPeriod >= 0 && m_Properties.m_fEndPeriod >= 0) {
        const double start = annotation->GetStart();
        if (start < m_Properties.m_fStartPeriod || start > m_Properties.m_fEndPeriod)
            return false;
    }
    const double value = GetBeatValueForFamilyType(m_Properties.m_eFamilyType, beat);
    if (std::isnan(value))
        return false;

    switch (m_Properties.m_eFamilyType) {
    case ECGFT_TIME:
    case ECGFT_RR_RATE: {
        const double d = m_Properties.m_fBinDimension;
        key = 0;
        if (!(d <= value))
            return true;
        const double bins = std::floor(value / d);
        if (!(bins < kMaxBinIndex))
            return false;
        // The key is the greatest multiple of the bin width not above the value; the steps below settle the last
        // rounding so that a value exactly on a bin edge opens that bin.
        key = bins * d;
        for (int step = 0; step < 4 && key + d <= value; ++step)
            key += d;
        for (int step = 0; step < 4 && key > value && key > 0; ++step)
            key -= d;
        return true;
    }
    case ECGFT_TIME_BEAT_TO_BEAT: {
        key = value;
        const CHolterBase* holter = m_Properties.m_pHolter;
        const double rate = double(holter->GetSampleRate());
        const double samples = double(std::uint32_t(holter->GetSamplesPerLead()));
        return !(value - 0.4 * rate < 0) && value + 0.8 * rate < samples;
    }
    }
    return false;
}

CBeatsFamily* CFamiliesGroup::GetFamily(double key) const {
    const auto found = m_Families.find(key);
    return found == m_Families.end() ? nullptr : found->second.get();
}

CBeatsFamily* CFamiliesGroup::CreateFamily(double key) {
    auto family = std::make_shared<CBeatsFamily>(key, &m_Properties);
    return m_Families.emplace(key, family).first->second.get();
}

CBeatsFamily* CFamiliesGroup::AddBeat(const CBeatPosition& beat) {
    const CECGAnnotation* annotation = AnnotationAt(beat);
    if (!annotation || !IsFamilyBeatType(annotation->GetType()))
        return nullptr;
    double key = 0;
    if (!GetBinKey(beat, key))
        return nullptr;
    CBeatsFamily* family = GetFamily(key);
    if (!family)
        family = CreateFamily(key);
    family->AddBeat(beat);
    return family;
}

void CFamiliesGroup::AddBeatsBelow(CECGAnnotationSet* set) {
    if (!set)
        return;
    // The beats' RR values are read where they are packed.
    const CECGAnnotationSet::CPackedBeatValuesReader packed(*set);
    for (auto it = set->begin(); it != set->end(); ++it)
        AddBeat(it);
}

CBeatsFamily* CFamiliesGroup::FindFamilyOfBeat(const CBeatPosition& beat) const {
    const CECGAnnotation* annotation = AnnotationAt(beat);
    if (!annotation || !IsFamilyBeatType(annotation->GetType()))
        return nullptr;
    double key = 0;
    return GetBinKey(beat, key) ? GetFamily(key) : nullptr;
}

void CFamiliesGroup::RemoveBeat(const CBeatPosition& beat, bool deleteEmpty) {
    const CECGAnnotation* annotation = AnnotationAt(beat);
    if (!annotation || annotation->GetMode() != AM_BEAT)
        return;
    const double value = GetBeatValueForFamilyType(m_Properties.m_eFamilyType, beat);
    if (std::isnan(value))
        return;
    CBeatsFamily* family = FindFamilyContaining(value);
    if (!family)
        return;
    family->RemoveBeat(beat);
    if (deleteEmpty && family->GetBeatCount() == 0)
        DeleteFamilyByPtr(family);
}

CBeatsFamily* CFamiliesGroup::FindFamilyContaining(double value) const {
    const double d = m_Properties.m_fBinDimension;
    for (const auto& [key, family] : m_Families) {
        if (d == 0 ? key == value : (key <= value && value < key + d))
            return family.get();
    }
    return nullptr;
}

CBeatsFamily* CFamiliesGroup::GetFamilyByPos(unsigned position) const {
    if (position >= m_Families.size())
        throw std::runtime_error("CFamiliesGroup::GetFamilyByPos - Pos out of boundary");
    return std::next(m_Families.begin(), position)->second.get();
}

int CFamiliesGroup::GetFamilyPos(const CBeatsFamily* family) const {
    if (!family)
        return -1;
    int position = 0;
    for (const auto& entry : m_Families) {
        if (entry.second.get() == family)
            return position;
        ++position;
    }
    return -1;
}

void CFamiliesGroup::DeleteFamilyByPos(unsigned position) {
    if (position >= m_Families.size())
        throw std::runtime_error("CFamiliesGroup::DeleteFamilyByPos - Pos out of boundary");
    m_Families.erase(std::next(m_Families.begin(), position));
}

void CFamiliesGroup::DeleteFamilyByPtr(const CBeatsFamily* family) {
    const int position = GetFamilyPos(family);
    if (position < 0)
        throw std::runtime_error("CFamiliesGroup::DeleteFamilyByPtr - pFamily pointer not found");
    DeleteFamilyByPos(unsigned(position));
}

CFamiliesGroup* CFamiliesGroupList::GetGroup(unsigned index) const {
    return index < m_Groups.size() ? m_Groups[index].get() : nullptr;
}

CFamiliesGroup* CFamiliesGroupList::FindGroupByName(const std::string& name) const {
    for (const CFamiliesGroupPtr& group : m_Groups)
        if (group && group->GetName() == name)
            return group.get();
    return nullptr;
}

CFamiliesGroup* CFamiliesGroupList::AddGroup(const CFamilyGroupProperties& properties) {
    if (FindGroupByName(properties.m_strName))
        return nullptr;
    auto group = std::make_shared<CFamiliesGroup>(properties);
    m_Groups.push_back(group);
    return group.get();
}

} // namespace Velt
