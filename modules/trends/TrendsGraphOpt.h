#pragma once
// The trends page's settings: axis ranges and automatic scaling per quantity, the Y limits of the family measures,
// the selection kind, the axis lock, the scrolling window, the average trend, the buttons' visibility, the chosen
// quantities and the colours of the plot. The page keeps them in "TrendGraphs.txt" in the configuration folder, a
// boost XML archive of the element "TrendsGraphOptions" (class version 6).

#include "vcore/VeltColorref.h"

#include <map>
#include <string>
#include <utility>

namespace Velt::Trends {

class CTrendsGraphOpt {
public:
    static constexpr unsigned kVersion = 6;

    CTrendsGraphOpt();

    void SetDefaults();
    void SetAxisDefaults();
    // The solid colours of the normal points, the other points and the selection background.
    void SetColorDefaults();
    void CopyFrom(const CTrendsGraphOpt& other) { *this = other; }

    // Reads the file; on any failure before the record could be read the defaults are set and false returned. A
    // file that ends early keeps what was read.
    bool Load(const std::string& path);
    // False when the file could not be written.
    bool Save(const std::string& path) const;

    template <class Archive> void serialize(Archive& ar, unsigned version);

    int RRMin, RRMax;
    bool AutoRR;
    int HRMin, HRMax;
    bool AutoHR;
    float DRRMin, DRRMax;
    bool AutoDRR;
    std::map<std::string, std::pair<float, float>> MeasureLimits;
    bool AutoMeasure;
    int RectangularSelection;
    bool LockAxis;
    bool HideToolBar;
    std::string XQuantity;
    std::string YQuantity;
    Core::CVeltColorref NormalColor;
    Core::CVeltColorref VColor;
    Core::CVeltColorref ActiveColor;
    Core::CVeltColorref SelectedBKColor;
    Core::CVeltColorref MarkedColor; // not stored
    bool ScrollTime;
    int MinutesToShow;
    bool DisplayContext;
    bool ShowRRAverage;
    int RRAverageWnd;
    bool HideBeats; // not stored
    Core::CVeltColorref RRAverageColor;
    Core::CVeltColorref CurrentTimeColor; // not stored

private:
    bool m_bReadStarted = false;
};

// The minutes of the scrolling window and the seconds of the average window the options accept.
inline constexpr int kMinMinutesToShow = 10, kMaxMinutesToShow = 600;
inline constexpr int kMinAverageWindow = 1, kMaxAverageWindow = 600;

} // namespace Velt::Trends
