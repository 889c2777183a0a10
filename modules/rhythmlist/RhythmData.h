#pragma once
// The data behind the rhythms page, without windows: the options record and its file, the rhythm categories with
// their names, colours and annotation types, the RR and heart-rate trend of a recording over a sliding time window
// with its beat-to-beat spread, and the episode bars of a category.

#include "model/ECGAnnotationSet.h"

#include <boost/serialization/version.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Velt::RhythmList {

using Position = CECGAnnotationSet::iterator;

class CRhythmListOptions {
public:
    CRhythmListOptions() { SetDefaults(); }
    virtual ~CRhythmListOptions() = default;
    CRhythmListOptions(const CRhythmListOptions&) = default;
    CRhythmListOptions& operator=(const CRhythmListOptions&) = default;

    void SetDefaults();
    // Reads the object "RhythmListOptions"; false (and the defaults) when the file is missing or unreadable; a
    // failure inside the record's elements keeps the values read before it.
    bool Load(const std::string& path);
    // Replaces the file; false when it could not be written.
    bool Save(const std::string& path) const;

    bool ScrollTime;
    int MinutesToShow;
    int MaxRR;
    int MaxHR;
    bool showNoise;
    int maxDuration;
    int averageWnd;
    bool displayContext;
    int avrTrendsMode;
    bool hideButtons;
    bool secondZoomLayer;

    template <class Archive> void serialize(Archive& archive, unsigned version);

private:
    // Set once a read reached the record's elements, so that a failure among them keeps what was read.
    bool m_bElementsRead = false;
};

enum RHYTHM_CATEGORY : int {
    RC_V_RHYTHMS = 1,
    RC_SV_RHYTHMS = 2,
    RC_V_SV_RHYTHMS = 3,
    RC_BRADYCARDIA = 4,
    RC_SV_TACHYCARDIA = 5,
    RC_V_TACHYCARDIA = 6,
    RC_PAUSE = 7,
    RC_AFIB = 8,
    RC_PROLONGED_RR = 9,
    RC_V_BIGEMINY = 10,
    RC_V_TRIGEMINY = 11,
    RC_SV_BIGEMINY = 12,
    RC_SV_TRIGEMINY = 13,
    RC_ALL = 14,
    RC_ATA = 15,
    RC_ISOLATED_S = 16,
    RC_ISOLATED_V = 17,
    RC_SV_COUPLETS = 18,
    RC_V_COUPLETS = 19,
    RC_VFIB = 20,
    RC_AVB = 21,
};

const std::map<int, std::string>& CategoryNames();
// The categories of the combo, in order: the full list, or the reduced one of multiday or very long recordings.
const std::vector<int>& CategoryOrder(bool reduced);
// Rhythm annotation types (mode 4) but the ST episodes.
bool IsRhythmType(int type);
bool IsInCategory(int category, int type);
// 0x00BBGGRR of the bars and the legend.
std::uint32_t CategoryColor(int type);
std::string CategoryAxisLabel(int category);
// The smallest top of the secondary axis.
int SecondaryAxisMinimum(int category, int maxDuration);

// The trend of a recording: one entry per beat (or RR annotation) and a closing entry at the recording's end.
struct STrendSeries {
    std::vector<std::uint32_t> times;
    std::vector<int> rr;
    std::vector<bool> ectopic;
    std::vector<int> meanRR;
    std::vector<double> rrSpread;
    std::vector<double> hrSpread;
    std::vector<Position> rhythms;

    void Clear();
};

// Walks the tree: beats (or, after a multiday analysis, the RR annotations) become entries; every rhythm annotation
// is listed. The closing entry's time is lengthMs.
void CollectTrendEntries(const CECGAnnotationSet& set, unsigned samplingRate, std::int64_t lengthMs, bool multiday,
                         STrendSeries& series);
// The windowed mean RR and the spreads of the normal-to-normal intervals and heart rates, placed at the window's
// centre entry; -1 where no complete window lies.
void ComputeTrend(STrendSeries& series, int windowSeconds);

struct CRhythmBar {
    int start = 0;
    int end = 0;
    double value = 0;
    bool selected = false;
    std::uint32_t colour = 0;
    Position annotation;
};

struct SBars {
    std::vector<CRhythmBar> bars;
    // A duration was cut to the greatest shown duration.
    bool clipped = false;
    // The secondary axis's label (durations when a tachycardia or bradycardia lacks its average).
    std::string axisLabel;
};

SBars BuildBars(const std::vector<Position>& rhythms, int category, const std::vector<Position>& selected,
                int maxDuration, unsigned samplingRate);

} // namespace Velt::RhythmList

BOOST_CLASS_VERSION(Velt::RhythmList::CRhythmListOptions, 5)
