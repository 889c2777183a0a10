/*
 * Turns a recording's beat intervals into labelled, counted bins, and a range of bins back into
 * beats. Build fills the beat list, BuildBins lays out the bins from the options, and
 * ComputeBeatHistogram counts the values into them. CollectBeatsInRange applies the same Passes
 * and Value tests as the counting, so chart and selection agree on which beats qualify. Bins are
 * half-open: a value equal to a bin's high bound is outside it. The options that shape the bins
 * are kept in an XML record.
 */
#include "modules/histogram/HistogramData.h"

#include "model/AnnotationTypes.h"
#include "vcore/Serializer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace Velt::HistoView {

namespace AS = Velt::AnnotationSpecification;

namespace {

std::string Format(const char* format, auto... values) {
    char text[96];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

CHistogramBin MakeBin(float low, float high, std::string label) {
    CHistogramBin bin;
    bin.low = low;
    bin.high = high;
    bin.label = std::move(label);
    return bin;
}

} // namespace

// The number fields have no initialisers of their own; the constructor relies on this call, so a
// new option needs a line here.
void CHistogramOptions::SetDefaults() {
    DRRMin = 0.3;
    DRRMax = 2.5;
    DRRBin = 0.2;
    RRMin = 500;
    RRMax = 1500;
    RRBin = 50;
    sortType = 1;
    hideButtons = false;
    selectedRegionColor = 0x00D09763; // RGB(99, 151, 208)
}

template <class Archive> void CHistogramOptions::serialize(Archive& archive, unsigned version) {
    if constexpr (Archive::is_loading::value) {
        // A record of another version starts from the defaults, so whatever a broken read does not
        // reach holds a default rather than an earlier value.
        if (version != 4)
            SetDefaults();
        m_bElementsRead = true;
    }
    archive& BOOST_SERIALIZATION_NVP(DRRMin) & BOOST_SERIALIZATION_NVP(DRRMax) & BOOST_SERIALIZATION_NVP(DRRBin) &
        BOOST_SERIALIZATION_NVP(RRMin) & BOOST_SERIALIZATION_NVP(RRMax) & BOOST_SERIALIZATION_NVP(RRBin) &
        BOOST_SERIALIZATION_NVP(sortType) & BOOST_SERIALIZATION_NVP(hideButtons);
}

// A failure before the record's elements gives the defaults and false. A failure among them still
// returns true: if the fifth element is unreadable, the first four keep their file values.
bool CHistogramOptions::Load(const std::string& path) {
    m_bElementsRead = false;
    try {
        Core::CDeserializer<0> reader(path);
        reader.Deserialize(*this, "HistogramOptions");
        return true;
    } catch (const std::exception&) {
        // A failure inside the record's elements keeps the values read so far.
        if (!m_bElementsRead)
            SetDefaults();
        return m_bElementsRead;
    }
}

bool CHistogramOptions::Save(const std::string& path) const {
    try {
        Core::CSerializer<0> writer(path);
        writer.Serialize(*this, "HistogramOptions");
        writer.Close();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void CBeatList::Clear() {
    beats.clear();
    beatRR.clear();
    types.clear();
}

// The three lists come from one series and share their index: beats[i], beatRR[i] and types[i]
// describe the same beat.
void CBeatList::Build(const CHolterBase& recording) {
    Trends::SBeatSeries series;
    Trends::CollectBeatSeries(recording, series);
    beats = std::move(series.beats);
    beatRR = std::move(series.rr);
    types = std::move(series.types);
}

bool CBeatList::Passes(std::size_t i, const std::string& variable, int filter) const {
    if (i >= beats.size() || (variable == "DRR" && i < 1) || (variable == "DRR2" && i < 2))
        return false;
    const std::pair<int, int> pair = LabelPair(i);
    return Trends::MatchesLabelFilter(filter, pair.first, pair.second);
}

// An RR of -1 marks a beat without an interval. DRR divides by the interval one place earlier,
// DRR2 by the one two places earlier: 600 after 800 gives a DRR of 0.75. A family measure ends up
// with lag 0 and has no value here.
bool CBeatList::Value(std::size_t i, const std::string& variable, float& value) const {
    if (i >= beatRR.size() || beatRR[i] == -1)
        return false;
    if (variable == "RR") {
        value = float(beatRR[i]);
        return true;
    }
    const std::size_t lag = variable == "DRR" ? 1 : variable == "DRR2" ? 2 : 0;
    // A zero interval gives no ratio.
    if (lag == 0 || i < lag || beatRR[i - lag] == -1 || beatRR[i - lag] == 0)
        return false;
    value = float(beatRR[i]) / float(beatRR[i - lag]);
    return true;
}

// Lays out a bin below the range, the regular bins and an open-ended last bin. The RR defaults
// give <500, twenty bins from 500-549 to 1450-1499, and >=1500.
HistogramBins BuildBins(const std::string& variable, CHistogramOptions& o, std::pair<double, double> limits) {
    HistogramBins bins;
    const bool family = IsFamilyMeasure(variable);
    const bool rr = variable == "RR";
    const bool slope = family && variable.find("Slope") != std::string::npos;
    const auto [min, max] = limits;
    if (o.RRMin > 0) {
        float upper = 0;
        std::string label;
        if (rr) {
            upper = float(o.RRMin);
            label = Format("<%d", o.RRMin);
        } else if (family && !slope) {
            upper = float(min);
            label = Format("<%d", int(min));
        } else {
            upper = float(o.DRRMin);
            label = Format("<%.2f", o.DRRMin);
        }
        // A measure whose range starts below zero keeps its lower values in the first bin as well.
        if (upper != 0)
            bins.push_back(MakeBin(upper < 0 ? -kOverflowEnd : 0.0f, upper, label));
    }
    int made = 0;
    if (rr) {
        // The last bin may run past RRMax, which then moves to its end so that the overflow bin
        // starts there: with RRMin 500, RRBin 50 and RRMax 1510, the last regular bin is 1500-1549
        // and RRMax becomes 1550.
        for (int s = o.RRMin; o.RRBin > 0 && s < o.RRMax && made < kMaxRegularBins; s += o.RRBin, ++made) {
            bins.push_back(MakeBin(float(s), float(s + o.RRBin), Format("%d-%d", s, s + o.RRBin - 1)));
            if (s + o.RRBin >= o.RRMax)
                o.RRMax = s + o.RRBin;
        }
        bins.push_back(MakeBin(float(o.RRMax), kOverflowEnd, Format(">=%d", o.RRMax)));
    } else if (family) {
        const float width = float((max - min) / 10);
        if (max > min)
            for (float s = float(min); s < float(max) && made < kMaxRegularBins; s += width, ++made) {
                std::string label;
                // A bin ending at or below zero gets a slash, which keeps minus signs apart from
                // the dash: -200 with width 20 reads -200/-181.
                if (width > 10)
                    label = Format(s + width > 0 ? "%d-%d" : "%d/%d", int(s), int(s + width - 1));
                else
                    label = Format("%.2f-%.2f", s, s + width - 0.01);
                bins.push_back(MakeBin(s, s + width, label));
            }
        bins.push_back(MakeBin(float(max), kOverflowEnd, Format(">=%d", int(max))));
    } else {
        // DRRMax stays as it is, so the last regular bin can overlap the overflow bin: 0.3 to 2.4
        // by 0.2 ends with 2.3 to 2.5. A ratio of 2.45 is counted there, because AddValueToBins
        // stops at the first match.
        for (double s = o.DRRMin; o.DRRBin > 0 && s < o.DRRMax && made < kMaxRegularBins; s += o.DRRBin, ++made)
            bins.push_back(MakeBin(float(s), float(s + o.DRRBin), Format("%.2f-%.3f", s, s + o.DRRBin - 0.001)));
        bins.push_back(MakeBin(float(o.DRRMax), kOverflowEnd, Format(">=%.2f", o.DRRMax)));
    }
    return bins;
}

void AddValueToBins(double x, HistogramBins& bins) {
    for (CHistogramBin& bin : bins)
        if (bin.low <= x && x < bin.high) {
            ++bin.count;
            return;
        }
}

void FormatBinCounts(HistogramBins& bins) {
    for (CHistogramBin& bin : bins)
        bin.countText = std::to_string(bin.count);
}

// The options can come back changed, since BuildBins may raise RRMax.
HistogramBins ComputeBeatHistogram(const CBeatList& list, const std::string& variable, int filter,
                                   CHistogramOptions& options) {
    HistogramBins bins = BuildBins(variable, options);
    float value = 0;
    for (std::size_t i = 0; i < list.Size(); ++i)
        if (list.Passes(i, variable, filter) && list.Value(i, variable, value))
            AddValueToBins(value, bins);
    FormatBinCounts(bins);
    return bins;
}

std::vector<std::pair<Position, float>> CollectBeatsInRange(const CBeatList& list, const std::string& variable,
                                                            int filter, int sortType, float low, float high) {
    std::vector<std::pair<Position, float>> found;
    if (IsFamilyMeasure(variable))
        return found;
    float value = 0;
    for (std::size_t i = 0; i < list.Size(); ++i)
        if (list.Passes(i, variable, filter) && list.Value(i, variable, value) && low <= value && value < high)
            found.emplace_back(Position(list.beats[i]), value);
    if (sortType == 1 || sortType == 2) {
        // A stable sort: deep recursion on many equal values is ruled out and equal values keep their time order.
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        if (sortType == 2)
            std::reverse(found.begin(), found.end());
    }
    return found;
}

// The high bound is exclusive, so the text names the last value inside: 500 and 550 give "from 500
// to 549 ms".
std::string SelectionName(const std::string& variable, float low, float high) {
    std::string range;
    const bool open = high == kOverflowEnd;
    if (variable == "RR")
        range = open ? Format(">= %d ms", int(low)) : Format("from %d to %d ms", int(low), int(high) - 1);
    else
        range = open ? Format(">= %.2f", low) : Format("from %.2f to %.2f", low, high - 0.01);
    return "Beats having " + variable + " value " + range;
}

// The template's body is in this source, so each archive type used elsewhere has to be
// instantiated here.
template void CHistogramOptions::serialize<boost::archive::xml_oarchive>(boost::archive::xml_oarchive&, unsigned);
template void CHistogramOptions::serialize<boost::archive::xml_iarchive>(boost::archive::xml_iarchive&, unsigned);

} // namespace Velt::HistoView
