/*
 * Keeps two maps of display options, one by annotation mode and one by annotation type. A lookup
 * by annotation id tries the type first and falls back to the mode. Changes to a mode can be
 * carried over to its types through ForEachTypeOfMode, which visits only type entries that exist
 * already.
 */
#include "graphics/options/AnnModesOptions.h"

namespace Velt::Graphics {

namespace {

using namespace Velt::AnnotationSpecification;

// The last type code that belongs to a standard mode (AT_CUSTOM follows it).
constexpr unsigned kLastStandardType = 140;

struct ModeDefaults {
    ANNOTATION_MODE mode;
    ColorRef regionColor;
    ColorRef caliperColor;
    bool hasRegion;
};

// Modes 10 (interpretations), 11 (containers) and 15 (unknown) are not drawn unless an entry is added for them.
constexpr ModeDefaults kModeDefaults[] = {
    {AM_WAVE, 0xA0A0A0, 0xFF0000, true},        {AM_PACEMAKER_WAVE, 0xA0A0A0, 0x0000FF, true},
    {AM_BEAT, 0x00FFFF, 0xFF0000, true},        {AM_NOISE, 0x828282, 0x000000, true},
    {AM_RHYTHM, 0x00FFFF, 0x1E7DE6, true},      {AM_AMPLITUDE, 0xFFFF80, 0x00FF00, true},
    {AM_TANGENT, 0xD7D7D7, 0xFF0000, false},    {AM_MARKER, 0xFFFF00, 0xFF0000, false},
    {AM_LEVEL, 0xFFFF00, 0x00FF00, false},      {AM_NUMERIC, 0x00FFFF, 0x1E7DE6, true},
    {AM_TIME_PERIOD, 0x4AFF4A, 0xFF0000, true}, {AM_UNCONFIRMED_BEAT, 0x606060, 0x606060, false},
    {AM_ALARM, 0x701919, 0x1E7DE6, true},
};

// Uses find rather than operator[], so asking for absent options adds no entry. The auto* return
// gives a const pointer for a const map, which lets both kinds of GetOptions share it.
template <typename Map, typename Key> auto* Find(Map& map, Key key) {
    auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

} // namespace

CAnnModesOptions::CAnnModesOptions() {
    Defaults();
}

void CAnnModesOptions::Clear() {
    m_mOptMode.clear();
    m_mOptType.clear();
}

void CAnnModesOptions::Defaults() {
    Clear();
    for (const ModeDefaults& entry : kModeDefaults) {
        // Fields not set here keep the values of the CAnnOptions constructor, such as the label
        // shown and the caliper on.
        CAnnOptions options;
        options.RegionColor = Velt::Core::CVeltColorref(entry.regionColor, 0xFFFFFF, 40);
        options.CaliperColor = entry.caliperColor;
        options.DisplayRegion = entry.hasRegion;
        options.bHasRegion = entry.hasRegion;
        m_mOptMode[entry.mode] = options;
    }
}

template <typename Change> void CAnnModesOptions::ForEachTypeOfMode(ANNOTATION_MODE mode, Change change) {
    for (auto entry = m_mOptType.begin(); entry != m_mOptType.end();) {
        // The iterator moves on before change runs, because RemoveOpts erases the current entry
        // and a map erase invalidates only that one.
        auto current = entry++;
        // Types above 140 are left out before their mode is asked for, so alsoTypes never touches
        // the entry of a custom type.
        if (current->first <= kLastStandardType && GetAnnotationMode(current->first) == mode) {
            change(current);
        }
    }
}

CAnnOptions* CAnnModesOptions::GetOptions(ANNOTATION_MODE mode) {
    return Find(m_mOptMode, mode);
}
CAnnOptions* CAnnModesOptions::GetOptions(ANNOTATION_TYPE type) {
    return Find(m_mOptType, type);
}
const CAnnOptions* CAnnModesOptions::GetOptions(ANNOTATION_MODE mode) const {
    return Find(m_mOptMode, mode);
}
const CAnnOptions* CAnnModesOptions::GetOptions(ANNOTATION_TYPE type) const {
    return Find(m_mOptType, type);
}

CAnnOptions* CAnnModesOptions::GetOptions(Velt::CAnnotationID id) {
    if (CAnnOptions* byType = GetOptions(id.GetType())) {
        return byType;
    }
    return GetOptions(id.GetMode());
}

const CAnnOptions* CAnnModesOptions::GetOptions(Velt::CAnnotationID id) const {
    if (const CAnnOptions* byType = GetOptions(id.GetType())) {
        return byType;
    }
    return GetOptions(id.GetMode());
}

void CAnnModesOptions::SetOptions(ANNOTATION_TYPE type, const CAnnOptions& options) {
    m_mOptType[type] = options;
}

void CAnnModesOptions::SetOptions(ANNOTATION_MODE mode, const CAnnOptions& options, bool alsoTypes) {
    // A copy first: options may point into one of the entries overwritten below.
    const CAnnOptions copy(options);
    m_mOptMode[mode] = copy;
    if (alsoTypes) {
        ForEachTypeOfMode(mode, [&copy](auto entry) { entry->second = copy; });
    }
}

void CAnnModesOptions::SetDrawCategory(ANNOTATION_MODE mode, bool value, bool alsoTypes) {
    // operator[] adds an entry with default options when the mode has none. After Defaults(), a
    // call for mode 10 therefore creates its entry, and GetOptions no longer returns null for it.
    // SetSecondaryLabel does the same.
    m_mOptMode[mode].DrawCategory = value;
    if (alsoTypes) {
        ForEachTypeOfMode(mode, [value](auto entry) { entry->second.DrawCategory = value; });
    }
}

void CAnnModesOptions::SetSecondaryLabel(ANNOTATION_MODE mode, const std::string& label, bool alsoTypes) {
    // Copied because label may refer to the text of an entry written below.
    const std::string copy(label);
    m_mOptMode[mode].SecondaryLabel = copy;
    if (alsoTypes) {
        ForEachTypeOfMode(mode, [&copy](auto entry) { entry->second.SecondaryLabel = copy; });
    }
}

void CAnnModesOptions::RemoveOpts(ANNOTATION_TYPE type) {
    m_mOptType.erase(type);
}

void CAnnModesOptions::RemoveOpts(ANNOTATION_MODE mode, bool alsoTypes) {
    // Without alsoTypes the type entries stay, and GetOptions by id still finds them for
    // annotations of this mode.
    m_mOptMode.erase(mode);
    if (alsoTypes) {
        ForEachTypeOfMode(mode, [this](auto entry) { m_mOptType.erase(entry); });
    }
}

} // namespace Velt::Graphics
