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
        if (version != 4)
            SetDefaults();
        m_bElementsRead = true;
    }
    archive& BOOST_SERIALIZATION_NVP(DRRMin) & BOOST_SERIALIZATION_NVP(DRRMax) & BOOST_SERIALIZATION_NVP(DRRBin) &
        BOOST_SERIALIZATION_NVP(RRMin) & BOOST_SERIALIZATION_NVP(RRMax) & BOOST_SERIALIZATION_NVP(RRBin) &
        BOOST_SERIALIZATION_NVP(sortType) & BOOST_SERIALIZATION_NVP(hideButtons);
}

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

const std::vector<SLabelFilter>& LabelFilterCatalogue() {
    static const std::vector<SLabelFilter> catalogue{
        {-2, "All"},      {0, "Only N-N"},  {1, "Only V-V"},  {2, "Only S-S"},  {5, "Only N-V"},  {6, "Only V-N"},
        {3, "Only N-S"},  {4, "Only S-N"},  {18, "Only N-U"}, {19, "Only U-N"}, {21, "Only N-B"}, {20, "Only B-N"},
        {8, "Only *-N"},  {9, "Only N-*"},  {14, "Only *-V"}, {15, "Only V-*"}, {12, "Only *-S"}, {13, "Only S-*"},
        {10, "Only *-B"}, {11, "Only B-*"}, {16, "Only *-U"}, {17, "Only U-*"}, {-3, "Not V"}};
    return catalogue;
}

bool LabelPairPasses(int code, int p, int c) {
    constexpr int N = AS::AT_BEAT_NORMAL, V = AS::AT_BEAT_PVC, S = AS::AT_BEAT_SPRVNT, B = AS::AT_BEAT_BBB,
                  U = AS::AT_BEAT_UNKNOWN;
    switch (code) {
    case -2:
        return true;
    case 0:
        return p == N && c == N;
    case 1:
        return p == V && c == V;
    case 2:
        return p == S && c == S;
    case 5:
        return p == N && c == V;
    case 6:
        return p == V && c == N;
    case 3:
        return p == N && c == S;
    case 4:
        return p == S && c == N;
    case 18:
        return p == N && c == U;
    case 19:
        return p == U && c == N;
    case 21:
        return p == N && c == B;
    case 20:
        return p == B && c == N;
    case 8:
        return c == N;
    case 9:
        return p == N;
    case 14:
        return c == V;
    case 15:
        return p == V;
    case 12:
        return c == S;
    case 13:
        return p == S;
    case 10:
        return c == B;
    case 11:
        return p == B;
    case 16:
        return c == U;
    case 17:
        return p == U;
    case -3:
        return c != V;
    default:
        return false;
    }
}

bool IsFamilyMeasure(const std::string& variable) {
    return variable != "RR" && variable != "HR" && variable != "DRR" && variable != "DRR2";
}

std::string MeasureName(const std::string& variable) {
    const std::size_t at = variable.find(" (Fam)");
    return at == std::string::npos ? variable : variable.substr(0, at);
}

CAnnotationID FindMeasureID(const std::string& name, const std::vector<std::string>& knownLabels) {
    if (std::find(knownLabels.begin(), knownLabels.end(), name) != knownLabels.end())
        return CAnnotationID(AS::AM_NUMERIC, name);
    return CAnnotationID(AS::ANNOTATION_MODE(15), "Unknown");
}

std::pair<double, double> DefaultMeasureLimits(const CAnnotationID& id) {
    const std::string label = id.GetLabel();
    // Physiological ranges of the interval measures, in ms (amplitudes in uV).
    struct SRange {
        const char* label;
        double min, max;
    };
    static const SRange kRanges[] = {{"QT", 200, 700},  {"QTp", 200, 700},    {"QTcB", 200, 700}, {"QTcF", 200, 700},
                                     {"QRS", 40, 240},  {"PR", 60, 400},      {"TpTe", 0, 250},   {"JTp", 100, 500},
                                     {"Pdur", 40, 200}, {"Tamp", -1000, 1500}};
    for (const SRange& range : kRanges)
        if (label == range.label)
            return {range.min, range.max};
    if (label.find("ST Slope") != std::string::npos)
        return {0, 5};
    if (label.find("ST Area") != std::string::npos)
        return {-2000, 2000};
    if (label.find("T Area") != std::string::npos)
        return {10000, 50000};
    if (label.find("T SymArea") != std::string::npos)
        return {20, 100};
    return {-200, 200};
}

void CBeatList::Clear() {
    beats.clear();
    beatRR.clear();
    labelPairs.clear();
}

void CBeatList::Build(const CECGAnnotationSet& set) {
    Clear();
    try {
        for (Position it = set.begin(); it != set.end(); ++it) {
            const CECGAnnotation& annotation = **it;
            if (annotation.GetMode() != AS::AM_BEAT || annotation.GetType() == AS::AT_BEAT_ARTEFACT)
                continue;
            int rr = -1;
            // The RR value below the beat; the last one met counts.
            Position child = it;
            const Position after = set.GetTree().next_after_subtree(it.node);
            for (++child; child != after && child != set.end(); ++child)
                if ((*child)->GetType() == AS::AT_RR_VALUE)
                    rr = static_cast<int>(static_cast<float>((*child)->GetValue().GetNumber()));
            const int type = annotation.GetType();
            std::pair<int, int> pair{kNoLabel, kNoLabel};
            if (rr != -1 && !beats.empty())
                pair = {(*beats.back())->GetType(), type};
            beats.push_back(it);
            beatRR.push_back(rr);
            labelPairs.push_back(pair);
        }
    } catch (const std::exception&) {
        // The beats listed so far stay.
    }
}

bool CBeatList::Passes(std::size_t i, const std::string& variable, int filter) const {
    if (i >= beats.size() || (variable == "DRR" && i < 1) || (variable == "DRR2" && i < 2))
        return false;
    const auto [p, c] = labelPairs[i];
    if (filter != -2 && p == kNoLabel)
        return false;
    return LabelPairPasses(filter, p, c);
}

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
                if (width > 10)
                    label = Format(s + width > 0 ? "%d-%d" : "%d/%d", int(s), int(s + width - 1));
                else
                    label = Format("%.2f-%.2f", s, s + width - 0.01);
                bins.push_back(MakeBin(s, s + width, label));
            }
        bins.push_back(MakeBin(float(max), kOverflowEnd, Format(">=%d", int(max))));
    } else {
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
            found.emplace_back(list.beats[i], value);
    if (sortType == 1 || sortType == 2) {
        // A stable sort: deep recursion on many equal values is ruled out and equal values keep their time order.
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        if (sortType == 2)
            std::reverse(found.begin(), found.end());
    }
    return found;
}

std::string SelectionName(const std::string& variable, float low, float high) {
    std::string range;
    const bool open = high == kOverflowEnd;
    if (variable == "RR")
        range = open ? Format(">= %d ms", int(low)) : Format("from %d to %d ms", int(low), int(high) - 1);
    else
        range = open ? Format(">= %.2f", low) : Format("from %.2f to %.2f", low, high - 0.01);
    return "Beats having " + variable + " value " + range;
}

template void CHistogramOptions::serialize<boost::archive::xml_oarchive>(boost::archive::xml_oarchive&, unsigned);
template void CHistogramOptions::serialize<boost::archive::xml_iarchive>(boost::archive::xml_iarchive&, unsigned);

} // namespace Velt::HistoView
