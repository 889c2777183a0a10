#pragma once
// The data behind the histogram page, without windows: the options record and its file, the beat list of a
// recording (RR value and label pair of every beat), the label filters, the bins of a variable, the counting of
// values into them and the beats whose value lies in a range of bins.

#include "model/AnnotationID.h"
#include "model/ECGAnnotationSet.h"
#include "modules/trends/TrendSeries.h"

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/version.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Velt {
class CHolterBase;
}

namespace Velt::HistoView {

using Position = CECGAnnotationSet::iterator;

// The highest bound of every overflow bin.
inline constexpr float kOverflowEnd = 1000000.0f;
// The regular bins of one variable never exceed this count, whatever the option file holds.
inline constexpr int kMaxRegularBins = 1000;

class CHistogramOptions {
public:
    CHistogramOptions() { SetDefaults(); }
    virtual ~CHistogramOptions() = default;
    CHistogramOptions(const CHistogramOptions&) = default;
    CHistogramOptions& operator=(const CHistogramOptions&) = default;

    void SetDefaults();
    // Reads the object "HistogramOptions"; false (and the defaults) when the file is missing or unreadable.
    bool Load(const std::string& path);
    // Replaces the file; false when it could not be written.
    bool Save(const std::string& path) const;

    double DRRMin;
    double DRRMax;
    double DRRBin;
    int RRMin;
    int RRMax;
    int RRBin;
    int sortType;
    bool hideButtons;
    // 0x00BBGGRR; never stored, taken from the shared selection colour when the options are loaded.
    std::uint32_t selectedRegionColor;

    template <class Archive> void serialize(Archive& archive, unsigned version);

private:
    // Set once a read reached the record's elements, so that a failure among them keeps what was read.
    bool m_bElementsRead = false;
};

struct CHistogramBin {
    std::string label;
    std::string countText;
    int count = 0;
    float low = 0;
    float high = 0;
    bool selected = false;
    int barLeft = 0, barTop = 0, barRight = 0, barBottom = 0;
};
using HistogramBins = std::vector<CHistogramBin>;

// The label filters, the family measures' names, ids and default limits are the trends page's (TrendSeries.h).
inline bool IsFamilyMeasure(const std::string& variable) {
    return !Trends::IsBeatQuantity(variable);
}

// The listed beats of a recording, in tree order.
class CBeatList {
public:
    // Every beat but artefacts, with its RR value and label pair, as the trends page takes them.
    void Build(const CHolterBase& recording);
    void Clear();
    std::size_t Size() const { return beats.size(); }
    bool Empty() const { return beats.empty(); }

    // Whether beat i counts for the variable under the filter.
    bool Passes(std::size_t i, const std::string& variable, int filter) const;
    // The value of beat i for "RR", "DRR" or "DRR2"; false when it has none.
    bool Value(std::size_t i, const std::string& variable, float& value) const;

    std::vector<CECGAnnotationSet::Node*> beats; // the beats' nodes (Position(node) is the position)
    std::vector<int> beatRR;
    std::vector<std::uint8_t> types; // the beats' annotation types
    // (type of the previous beat, type of this beat), as the trends page takes them.
    std::pair<int, int> LabelPair(std::size_t i) const { return Trends::SBeatSeries::LabelPairAt(types, beatRR, i); }
};

// The bins of a variable; the RR range end in the options is raised to the end of the last bin. For a family
// measure limits are its (min, max).
HistogramBins BuildBins(const std::string& variable, CHistogramOptions& options,
                        std::pair<double, double> limits = {0, 0});
// Counts x into the first bin holding it; a value in no bin is not counted.
void AddValueToBins(double x, HistogramBins& bins);
void FormatBinCounts(HistogramBins& bins);
// Bins and counts of a beat variable.
HistogramBins ComputeBeatHistogram(const CBeatList& list, const std::string& variable, int filter,
                                   CHistogramOptions& options);

// The beats whose value lies in [low, high), with their values, ordered by sortType (0 time, 1 shortest first,
// 2 longest first; equal values keep their time order).
std::vector<std::pair<Position, float>> CollectBeatsInRange(const CBeatList& list, const std::string& variable,
                                                            int filter, int sortType, float low, float high);
// "Beats having <variable> value <range>".
std::string SelectionName(const std::string& variable, float low, float high);

} // namespace Velt::HistoView

BOOST_CLASS_VERSION(Velt::HistoView::CHistogramOptions, 4)
