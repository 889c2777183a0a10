#pragma once
// The one options object behind an ECG view, its container, toolbar, scroll bars and calipers: two drawing bundles
// (rhythm data and representative beat), which one is active, the caliper settings, and the windows to tell when
// somebody changes the options.

#include "graphics/options/ECGDrawOptions.h"

#include <boost/function.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Velt::Graphics {

// The kind of a change announced to the listeners.
enum CHANGE_TYPE : int {
    CT_OPTIONS = 0,         // display options changed
    CT_START_POS = 1,       // the start of the shown ECG was moved by the time scroll bar
    CT_START_POS_TRACK = 2, // the same while the scroll thumb is dragged
    CT_SCALE = 3,           // leads, seconds or millivolts were chosen on the toolbar
    CT_SCALE_ADJUSTED = 4,  // the drawing changed seconds or millivolts per lead itself (squared grid)
};

class CECGViewOptions;

// A listener registration that ends with its owner: destroying (or resetting) it removes the listener, so an
// options object never calls a window that is gone. It may outlive the options object safely.
class CChangeListenerConnection {
public:
    CChangeListenerConnection() = default;
    ~CChangeListenerConnection() { Disconnect(); }
    CChangeListenerConnection(CChangeListenerConnection&& other) noexcept;
    CChangeListenerConnection& operator=(CChangeListenerConnection&& other) noexcept;
    CChangeListenerConnection(const CChangeListenerConnection&) = delete;
    CChangeListenerConnection& operator=(const CChangeListenerConnection&) = delete;

    // The listener's index, to pass as skip to NotifyChange; -1 when not connected.
    int Index() const { return m_Index; }
    bool Connected() const;
    void Disconnect();

private:
    friend class CECGViewOptions;
    struct CListenerList;
    CChangeListenerConnection(std::weak_ptr<CListenerList> list, int index) : m_List(std::move(list)), m_Index(index) {}

    std::weak_ptr<CListenerList> m_List;
    int m_Index = -1;
};

class CECGViewOptions {
public:
    using Listener = boost::function1<void, CHANGE_TYPE>;

    CECGViewOptions();
    // Copies the options but not the listeners: the windows registered on the original do not show the copy.
    CECGViewOptions(const CECGViewOptions& other);
    // Assigns both bundles and the view-level members; the target keeps its own listeners.
    CECGViewOptions& operator=(const CECGViewOptions& other);
    ~CECGViewOptions();

    // Both bundles' defaults (the representative beat shows 1.2 s per lead of 0.6, 1.2, 2.4), then the view-level
    // defaults. Listeners stay registered and are not told.
    void Defaults();

    CViewOptions* RhythmViewOptions() { return &RhythmOptions.ViewOptions; }
    CViewOptions* RepBeatViewOptions() { return &RepBeatOptions.ViewOptions; }
    CECGDrawOptions* RhythmECGDrawOptions() { return &RhythmOptions; }
    CECGDrawOptions* RepBeatECGDrawOptions() { return &RepBeatOptions; }
    CECGDrawOptions* ActiveECGDrawOptions() { return bRhythmActive ? &RhythmOptions : &RepBeatOptions; }
    CViewOptions* ActiveViewOptions() { return &ActiveECGDrawOptions()->ViewOptions; }
    CGridOptions* ActiveGridOptions() { return &ActiveECGDrawOptions()->GridOptions; }
    CSignalOptions* ActiveSignalOptions() { return &ActiveECGDrawOptions()->SignalOptions; }
    CPulseOptions* ActivePulseOptions() { return &ActiveECGDrawOptions()->PulseOptions; }

    // None of the setters notifies; the caller announces its change with NotifyChange.
    void SetActiveViewOptions(const CViewOptions& options);
    void SetSelectedAnnotationColor(unsigned long color);
    void SetAnnotationOptions(const CAnnModesOptions& options);
    // The user settings of the grid into both bundles; the pulse takes the grid colour.
    void SetGridOptions(const CGridOptions& options);
    void SetGridOptionsSquaredGridComputation(bool squared);
    void SetSignalOptions(const CSignalOptions& options);
    void SetPulseOptions(const CPulseOptions& options);

    // Appends a copy of listener and returns its index (0 for the first). The listener stays until
    // UnregisterFromChanges with that index; a window should rather hold ConnectForChanges' connection.
    int RegisterForChanges(Listener listener);
    // Registers listener for the life of the returned connection.
    [[nodiscard]] CChangeListenerConnection ConnectForChanges(Listener listener);
    // Removes the listener of index; indexes of the others do not change. Unknown indexes are ignored.
    void UnregisterFromChanges(int index);
    // Calls every registered listener with change, in registration order, but the one of index skip (-1 skips
    // none). A listener registered during the call is called too; one removed during the call is not. An exception
    // of a listener passes to the caller and the listeners after it are not called.
    void NotifyChange(int skip, CHANGE_TYPE change);

    // Writes both bundles to path; 1 on success, 0 on failure (the previous file then stays). Never throws.
    int Serialize(const std::string& path);
    // Reads both bundles from path and tells every listener CT_OPTIONS; 1 on success. On failure every member
    // takes its default, the reason is logged, nobody is told, and 0 is returned. Never throws.
    int Deserialize(const std::string& path);

    bool bRhythmActive;
    unsigned CaliperFlags; // 1 time caliper, 2 voltage caliper, 4 three-line caliper
    bool bShowSecondECG;
    bool bCaliperShowsBpm;
    ColorRef rgbCaliperHandles;
    ColorRef rgbVoltageCaliper;
    ColorRef rgbTimeCaliper;
    ColorRef rgbThreeLineCaliper;
    CECGDrawOptions RhythmOptions;
    CECGDrawOptions RepBeatOptions;

private:
    void ViewLevelDefaults();

    std::shared_ptr<CChangeListenerConnection::CListenerList> m_Listeners;
};

} // namespace Velt::Graphics
