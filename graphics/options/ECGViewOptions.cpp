/*
 * Keeps the rhythm and representative-beat bundles together with the caliper settings, and calls
 * registered listeners when a change is announced. Apart from the one for the active view, the
 * setters write to both bundles, so the two displays stay alike. The options object owns the
 * listener list through a shared pointer, while connections hold only weak pointers to it and find
 * nothing once the options are gone. Copying and assigning carry option values but no listeners.
 */
#include "graphics/options/ECGViewOptions.h"

#include "graphics/options/OptionsFile.h"

namespace Velt::Graphics {

struct CChangeListenerConnection::CListenerList {
    struct Slot {
        CECGViewOptions::Listener listener;
        bool active = true;
    };
    std::vector<Slot> slots;

    // Marks the slot dead instead of erasing it, because erasing would shift the indexes that
    // other registrations hold. With slots 0, 1 and 2, removing 1 leaves 2 valid and the next
    // registration gets 3. Clearing the function also releases what it captured.
    void Remove(int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < slots.size()) {
            slots[static_cast<std::size_t>(index)].active = false;
            slots[static_cast<std::size_t>(index)].listener.clear();
        }
    }
};

CChangeListenerConnection::CChangeListenerConnection(CChangeListenerConnection&& other) noexcept
    : m_List(std::move(other.m_List)), m_Index(other.m_Index) {
    // The moved-from weak pointer is already empty; resetting the index makes Index() report -1 as
    // well.
    other.m_Index = -1;
}

CChangeListenerConnection& CChangeListenerConnection::operator=(CChangeListenerConnection&& other) noexcept {
    if (this != &other) {
        // Ends the registration held so far; otherwise its listener would stay in the list with no
        // connection left to remove it.
        Disconnect();
        m_List = std::move(other.m_List);
        m_Index = other.m_Index;
        other.m_Index = -1;
    }
    return *this;
}

bool CChangeListenerConnection::Connected() const {
    const auto list = m_List.lock();
    // The index needs no upper bound check, since slots are never erased from the list.
    return list && m_Index >= 0 && list->slots[static_cast<std::size_t>(m_Index)].active;
}

void CChangeListenerConnection::Disconnect() {
    // Does nothing to a list that is gone or was never set, so repeated calls are harmless.
    if (const auto list = m_List.lock()) {
        list->Remove(m_Index);
    }
    m_List.reset();
    m_Index = -1;
}

CECGViewOptions::CECGViewOptions() : m_Listeners(std::make_shared<CChangeListenerConnection::CListenerList>()) {
    Defaults();
}

// Builds a new, empty listener list; sharing the original's pointer would make a change announced
// on the copy call the original's windows.
CECGViewOptions::CECGViewOptions(const CECGViewOptions& other)
    : bRhythmActive(other.bRhythmActive), CaliperFlags(other.CaliperFlags), bShowSecondECG(other.bShowSecondECG),
      bCaliperShowsBpm(other.bCaliperShowsBpm), rgbCaliperHandles(other.rgbCaliperHandles),
      rgbVoltageCaliper(other.rgbVoltageCaliper), rgbTimeCaliper(other.rgbTimeCaliper),
      rgbThreeLineCaliper(other.rgbThreeLineCaliper), RhythmOptions(other.RhythmOptions),
      RepBeatOptions(other.RepBeatOptions), m_Listeners(std::make_shared<CChangeListenerConnection::CListenerList>()) {}

CECGViewOptions& CECGViewOptions::operator=(const CECGViewOptions& other) {
    // The bundles go through CECGDrawOptions::operator=, so the target also keeps its label fonts,
    // whereas the copy constructor takes over the other object's.
    RhythmOptions = other.RhythmOptions;
    RepBeatOptions = other.RepBeatOptions;
    bRhythmActive = other.bRhythmActive;
    CaliperFlags = other.CaliperFlags;
    bShowSecondECG = other.bShowSecondECG;
    bCaliperShowsBpm = other.bCaliperShowsBpm;
    rgbCaliperHandles = other.rgbCaliperHandles;
    rgbVoltageCaliper = other.rgbVoltageCaliper;
    rgbTimeCaliper = other.rgbTimeCaliper;
    rgbThreeLineCaliper = other.rgbThreeLineCaliper;
    return *this;
}

CECGViewOptions::~CECGViewOptions() = default;

void CECGViewOptions::Defaults() {
    RhythmOptions.Defaults();
    RepBeatOptions.Defaults();
    // These two lines must come after RepBeatOptions.Defaults(), which resets the view options
    // they change.
    RepBeatOptions.ViewOptions.SecondsChoices = {0.6f, 1.2f, 2.4f};
    RepBeatOptions.ViewOptions.SecondsPerLead = 1.2f;
    ViewLevelDefaults();
}

void CECGViewOptions::ViewLevelDefaults() {
    bRhythmActive = true;
    CaliperFlags = 0;
    bShowSecondECG = false;
    bCaliperShowsBpm = false;
    rgbCaliperHandles = 0xFF0000;
    rgbVoltageCaliper = 0x00FF00;
    rgbTimeCaliper = 0x0000FF;
    rgbThreeLineCaliper = 0x330066;
}

// Writes only the bundle that bRhythmActive selects; the inactive one keeps its layout and scales.
void CECGViewOptions::SetActiveViewOptions(const CViewOptions& options) {
    *ActiveViewOptions() = options;
}

void CECGViewOptions::SetSelectedAnnotationColor(unsigned long color) {
    RhythmOptions.SelectedAnnotationColor = static_cast<ColorRef>(color);
    RepBeatOptions.SelectedAnnotationColor = static_cast<ColorRef>(color);
}

void CECGViewOptions::SetAnnotationOptions(const CAnnModesOptions& options) {
    RhythmOptions.AnnOptions = options;
    RepBeatOptions.AnnOptions = options;
}

void CECGViewOptions::SetGridOptions(const CGridOptions& options) {
    // Works from a private copy, so options may refer to the grid of either bundle.
    const CGridOptions grid(options);
    for (CECGDrawOptions* bundle : {&RhythmOptions, &RepBeatOptions}) {
        bundle->GridOptions.CopyUserSettings(grid);
        bundle->PulseOptions.rgbPulseColor = grid.rgbGridColor;
    }
}

void CECGViewOptions::SetGridOptionsSquaredGridComputation(bool squared) {
    RhythmOptions.GridOptions.bSquaredGridComputation = squared;
    RepBeatOptions.GridOptions.bSquaredGridComputation = squared;
}

void CECGViewOptions::SetSignalOptions(const CSignalOptions& options) {
    RhythmOptions.SignalOptions = options;
    RepBeatOptions.SignalOptions = options;
}

void CECGViewOptions::SetPulseOptions(const CPulseOptions& options) {
    RhythmOptions.PulseOptions = options;
    RepBeatOptions.PulseOptions = options;
}

int CECGViewOptions::RegisterForChanges(Listener listener) {
    m_Listeners->slots.push_back({std::move(listener), true});
    return static_cast<int>(m_Listeners->slots.size()) - 1;
}

CChangeListenerConnection CECGViewOptions::ConnectForChanges(Listener listener) {
    const int index = RegisterForChanges(std::move(listener));
    return CChangeListenerConnection(m_Listeners, index);
}

void CECGViewOptions::UnregisterFromChanges(int index) {
    m_Listeners->Remove(index);
}

void CECGViewOptions::NotifyChange(int skip, CHANGE_TYPE change) {
    // The list is held for the whole call, and each listener is called through a copy: a listener may register,
    // unregister, or destroy the window that owns a registration while it runs.
    const auto list = m_Listeners;
    // Goes by index and reads the size anew on each pass, because a listener that registers
    // another can make the vector reallocate, which would invalidate iterators and references.
    for (std::size_t index = 0; index < list->slots.size(); ++index) {
        if (static_cast<int>(index) == skip || !list->slots[index].active) {
            continue;
        }
        const Listener listener = list->slots[index].listener;
        listener(change);
    }
}

int CECGViewOptions::Serialize(const std::string& path) {
    return Detail::WriteOptionsFile(*this, "CECGViewOptions", path);
}

int CECGViewOptions::Deserialize(const std::string& path) {
    if (Detail::ReadOptionsFile(*this, "CECGViewOptions", path)) {
        return 1;
    }
    Defaults();
    return 0;
}

} // namespace Velt::Graphics
