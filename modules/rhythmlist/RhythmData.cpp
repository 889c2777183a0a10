/*
 * Turns a recording's annotations into the numbers the rhythms page plots, and keeps the page's
 * options. CollectTrendEntries walks the annotation set once for beat times, RR values and rhythm
 * positions; ComputeTrend then adds a sliding mean and spreads under the same indexes. BuildBars
 * takes the collected rhythms and makes one bar for each that fits the chosen category, its height
 * being a beat count, a rate, an RR interval or a duration. Series and bars hold positions in the
 * annotation tree, not copies of annotations, so they depend on that tree staying in place.
 */
#include "modules/rhythmlist/RhythmData.h"

#include "model/AnnotationTypes.h"
#include "model/editing/RRAnnotations.h"
#include "vcore/Serializer.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>
#include <set>

namespace Velt::RhythmList {

namespace AS = Velt::AnnotationSpecification;

namespace {

// RR values outside 1 to 5000 ms are left out of the trend. The lower limit also drops the -1 of a
// missing value and keeps 60000 / RR from dividing by zero.
constexpr int kMinValidRR = 1;
constexpr int kMaxValidRR = 5000;

// The value of the first child of that type below a rhythm annotation; false when it has none.
bool ChildValue(Position rhythm, int type, double& value) {
    // The walk goes through the whole subtree, deeper levels included, and stops at the first node
    // after it, so values of the next rhythm are not picked up. When nothing is found, value keeps
    // what the caller put in.
    const Position after = CECGAnnotationSet::tree_type::next_after_subtree(rhythm.node);
    Position child = rhythm;
    for (++child; child != after && child.node; ++child)
        if (int((*child)->GetType()) == type && (*child)->GetValue().IsNumeric()) {
            value = (*child)->GetValue().GetNumber();
            return true;
        }
    return false;
}

double DurationSeconds(const CECGAnnotation& annotation, unsigned rate) {
    const double end = annotation.GetEnd();
    // An annotation with an open end counts as 0 seconds, as does one with an unknown rate.
    if (!std::isfinite(end) || !std::isfinite(annotation.GetStart()) || rate == 0)
        return 0;
    return (end - annotation.GetStart()) / rate;
}

int ToMs(double samples, unsigned rate) {
    // 1000 samples at 250 per second give 4000 ms. Infinite positions become 0 because their
    // conversion to int is undefined. An int holds just under 25 days of milliseconds.
    return rate == 0 || !std::isfinite(samples) ? 0 : int(samples / rate * 1000);
}

} // namespace

void CRhythmListOptions::SetDefaults() {
    ScrollTime = false;
    MinutesToShow = 60;
    MaxRR = 1500;
    MaxHR = 110;
    showNoise = false;
    maxDuration = 1000;
    averageWnd = 60;
    displayContext = true;
    avrTrendsMode = 0;
    hideButtons = false;
    secondZoomLayer = false;
}

template <class Archive> void CRhythmListOptions::serialize(Archive& archive, unsigned version) {
    if constexpr (Archive::is_loading::value) {
        // For a file of another version the defaults go in first; the elements that can be read
        // then replace them, and the others keep their default if reading breaks off.
        if (version != 5)
            SetDefaults();
        // Set as soon as this object is reached in the file; Load uses it to tell a file that
        // broke off from one that could not be read at all.
        m_bElementsRead = true;
    }
    // The order of the elements is part of the file format: loading takes them in the order in
    // which saving wrote them.
    archive& boost::serialization::make_nvp("ScrollTime", ScrollTime) &
        boost::serialization::make_nvp("MinutesToShow", MinutesToShow) &
        boost::serialization::make_nvp("MaxRR", MaxRR) & boost::serialization::make_nvp("MaxHR", MaxHR) &
        boost::serialization::make_nvp("showNoise", showNoise) &
        boost::serialization::make_nvp("maxDuration", maxDuration) &
        boost::serialization::make_nvp("averageWnd", averageWnd) &
        boost::serialization::make_nvp("displayContext", displayContext) &
        boost::serialization::make_nvp("avrTrendsMode", avrTrendsMode) &
        // The hide-buttons flag has always been stored under the trend mode's name; it is read back by its place.
        boost::serialization::make_nvp("avrTrendsMode", hideButtons) &
        boost::serialization::make_nvp("secondZoomLayer", secondZoomLayer);
}

// A file that breaks off inside the options still counts as loaded, with the values read so far.
// If the options were never reached, the defaults are set and the result is false.
bool CRhythmListOptions::Load(const std::string& path) {
    m_bElementsRead = false;
    try {
        Core::CDeserializer<0> reader(path);
        reader.Deserialize(*this, "RhythmListOptions");
        return true;
    } catch (const std::exception&) {
        if (!m_bElementsRead)
            SetDefaults();
        return m_bElementsRead;
    }
}

bool CRhythmListOptions::Save(const std::string& path) const {
    try {
        Core::CSerializer<0> writer(path);
        writer.Serialize(*this, "RhythmListOptions");
        // Closing inside the try block makes an exception raised while finishing the file count as
        // a failed save too.
        writer.Close();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

const std::map<int, std::string>& CategoryNames() {
    static const std::map<int, std::string> names{{RC_V_RHYTHMS, "V Rhythms"},
                                                  {RC_SV_RHYTHMS, "SV Rhythms"},
                                                  {RC_V_SV_RHYTHMS, "V+SV Rhythms"},
                                                  {RC_BRADYCARDIA, "Bradycardia"},
                                                  {RC_SV_TACHYCARDIA, "SV Tachycardia"},
                                                  {RC_V_TACHYCARDIA, "V Tachycardia"},
                                                  {RC_PAUSE, "Pause"},
                                                  {RC_AFIB, "AFib"},
                                                  {RC_PROLONGED_RR, "Prolonged RR"},
                                                  {RC_V_BIGEMINY, "V Bigeminy"},
                                                  {RC_V_TRIGEMINY, "V Trigeminy"},
                                                  {RC_SV_BIGEMINY, "SV Bigeminy"},
                                                  {RC_SV_TRIGEMINY, "SV Trigeminy"},
                                                  {RC_ALL, "ALL"},
                                                  {RC_ATA, "ATA"},
                                                  {RC_ISOLATED_S, "Isolated S"},
                                                  {RC_ISOLATED_V, "Isolated V"},
                                                  {RC_SV_COUPLETS, "SV Couplets"},
                                                  {RC_V_COUPLETS, "V Couplets"},
                                                  {RC_VFIB, "VFib/VFlut/TdP"},
                                                  {RC_AVB, "AVB"}};
    return names;
}

const std::vector<int>& CategoryOrder(bool reduced) {
    static const std::vector<int> full{8, 15, 1, 2, 3, 17, 16, 19, 18, 4, 6, 5, 7, 9, 10, 11, 12, 13, 20, 21, 14};
    // The short list is a subset of the full one in the same order.
    static const std::vector<int> shortList{8, 15, 6, 7, 20, 21, 14};
    return reduced ? shortList : full;
}

bool IsRhythmType(int type) {
    // The range test comes first, so only types from 80 to 106 without 98 and 99 have their mode
    // looked up.
    return type >= 80 && type <= 106 && type != 98 && type != 99 &&
           AS::GetAnnotationMode(unsigned(type)) == AS::AM_RHYTHM;
}

// Types that are not rhythms are refused even for RC_ALL, and a category without an entry in the
// table matches nothing. A type may belong to several categories: 85 is in SV, V+SV and isolated
// S.
bool IsInCategory(int category, int type) {
    if (!IsRhythmType(type))
        return false;
    static const std::map<int, std::set<int>> types{{RC_V_RHYTHMS, {93, 94, 95}},
                                                    {RC_SV_RHYTHMS, {85, 86, 87}},
                                                    {RC_V_SV_RHYTHMS, {85, 86, 87, 93, 94, 95}},
                                                    {RC_BRADYCARDIA, {81}},
                                                    {RC_SV_TACHYCARDIA, {84}},
                                                    {RC_V_TACHYCARDIA, {92}},
                                                    {RC_PAUSE, {82}},
                                                    {RC_AFIB, {80}},
                                                    {RC_PROLONGED_RR, {83}},
                                                    {RC_V_BIGEMINY, {96}},
                                                    {RC_V_TRIGEMINY, {97}},
                                                    {RC_SV_BIGEMINY, {88}},
                                                    {RC_SV_TRIGEMINY, {89}},
                                                    {RC_ATA, {80, 90, 91}},
                                                    {RC_ISOLATED_S, {85}},
                                                    {RC_ISOLATED_V, {93}},
                                                    {RC_SV_COUPLETS, {86}},
                                                    {RC_V_COUPLETS, {94}},
                                                    {RC_VFIB, {104, 105, 106}},
                                                    {RC_AVB, {100, 101, 102, 103}}};
    if (category == RC_ALL)
        return true;
    const auto found = types.find(category);
    return found != types.end() && found->second.count(type) > 0;
}

std::uint32_t CategoryColor(int type) {
    // Red sits in the lowest byte, as in a COLORREF: rgb(102, 51, 0) is 0x003366. Types without a
    // branch below, such as 100 to 103, get 0, which is black.
    auto rgb = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); };
    if (type == 80 || type == 90 || type == 91)
        return rgb(102, 51, 0);
    if (type >= 81 && type <= 83)
        return rgb(200, 50, 200);
    if (type >= 84 && type <= 89)
        return rgb(0, 150, 0);
    if (type >= 92 && type <= 97)
        return rgb(220, 10, 10);
    if (type >= 104 && type <= 106)
        return rgb(72, 98, 150);
    return 0;
}

// The label names the unit of the values BuildBars computes for the category, so the two switches
// have to change together. BuildBars replaces the label when it falls back to durations.
std::string CategoryAxisLabel(int category) {
    switch (category) {
    case RC_V_RHYTHMS:
    case RC_SV_RHYTHMS:
    case RC_V_SV_RHYTHMS:
    case RC_ISOLATED_S:
    case RC_ISOLATED_V:
    case RC_SV_COUPLETS:
    case RC_V_COUPLETS:
        return "# of Beats";
    case RC_BRADYCARDIA:
        return "RR mean [ms]";
    case RC_SV_TACHYCARDIA:
    case RC_V_TACHYCARDIA:
        return "HR mean [bpm]";
    default:
        return "Duration [s]";
    }
}

// Gives the lowest top the bar axis may have. Beat counts are not limited by maxDuration; the
// other categories are, because longer bars are cut there. With maxDuration 8, category 4 gets 8
// and category 1 gets 10.
int SecondaryAxisMinimum(int category, int maxDuration) {
    int top = (category == 9 || category == 16 || category == 17 || category == 18) ? 5 : 10;
    const bool beats = category == 1 || category == 2 || category == 3 || (category >= 16 && category <= 19);
    if (!beats)
        top = std::min(top, maxDuration);
    return top;
}

void STrendSeries::Clear() {
    times.clear();
    rr.clear();
    ectopic.clear();
    meanRR.clear();
    rrSpread.clear();
    hrSpread.clear();
    rhythms.clear();
}

void CollectTrendEntries(const CECGAnnotationSet& set, unsigned rate, std::int64_t lengthMs, bool multiday,
                         STrendSeries& series) {
    series.Clear();
    auto time = [rate](double position) {
        // The value passes through a 64-bit integer because converting a negative double straight
        // to an unsigned type is undefined.
        return rate == 0 ? 0u : std::uint32_t(std::int64_t(position / rate * 1000));
    };
    // Closes the series at the recording's length with an entry without a value. No ectopic flag
    // is added, so that vector is one shorter than the others and must be read with a bounds
    // check.
    const auto end = [&] {
        series.times.push_back(std::uint32_t(lengthMs));
        series.rr.push_back(-1);
    };
    if (multiday) {
        // Only the RR values count, all of them normal. Those a day-by-day analysis keeps packed (a week holds about
        // a million) are read where they lie, in the order unpacking would give them, without unpacking them.
        const CECGAnnotationSet::tree_type& tree = set.TreeBesidePackedRRValues();
        for (Position it = tree.begin(); it != tree.end(); ++it)
            if ((*it)->GetMode() == AS::AM_RHYTHM)
                series.rhythms.push_back(it);
        const auto add = [&](double start, int rr) {
            if (!std::isfinite(start))
                return;
            series.times.push_back(time(start));
            series.rr.push_back(rr);
            series.ectopic.push_back(false);
        };
        set.VisitAsUnpacked(
            [&](const CECGAnnotation& a) {
                // The fraction is cut off: 812.6 becomes 812.
                if (a.GetType() == AS::AT_RR_VALUE && a.GetValue().IsNumeric())
                    add(a.GetStart(), int(float(a.GetValue().GetNumber())));
            },
            [&](const SPackedRRValue& value) { add(value.start, value.milliseconds); });
        end();
        return;
    }
    // The beats' RR values are read where they are packed.
    const CECGAnnotationSet::CPackedBeatValuesReader packed(set);
    for (Position it = set.begin(); it != set.end(); ++it) {
        const CECGAnnotation& a = **it;
        const int mode = a.GetMode();
        if (mode == AS::AM_RHYTHM)
            series.rhythms.push_back(it);
        // An unconfirmed beat keeps its place in time but brings no RR value. An artefact beat
        // makes no entry at all, so the next beat follows the one before it directly.
        if (mode == AS::AM_UNCONFIRMED_BEAT) {
            series.times.push_back(time(a.GetStart()));
            series.rr.push_back(-1);
            series.ectopic.push_back(false);
        } else if (mode == AS::AM_BEAT && a.GetType() != AS::AT_BEAT_ARTEFACT) {
            int rr = -1;
            // If a beat has several numeric RR values below it, the last one visited wins; with
            // none, rr stays -1.
            Editing::ForEachBeatValue(it.node, Editing::EBeatValues::Subtree, [&](const Editing::SBeatValue& v) {
                if (v.type == AS::AT_RR_VALUE && v.numeric)
                    rr = int(float(*v.number));
            });
            series.times.push_back(time(a.GetStart()));
            series.rr.push_back(rr);
            series.ectopic.push_back(a.GetType() == AS::AT_BEAT_PVC || a.GetType() == AS::AT_BEAT_SPRVNT);
        }
    }
    end();
}

// Slides a window over the entries, adding each at the end and dropping old ones at the front, so
// the work grows only linearly with the recording. The mean takes in every valid RR value, the
// spreads only those between normal beats. Times must not decrease, since their differences are
// unsigned.
void ComputeTrend(STrendSeries& series, int windowSeconds) {
    const std::size_t n = series.times.size();
    const std::vector<std::uint32_t>& time = series.times;
    const std::vector<int>& rr = series.rr;
    auto ectopic = [&](std::size_t i) { return i < series.ectopic.size() && series.ectopic[i]; };
    auto valid = [&](std::size_t i) { return rr[i] >= kMinValidRR && rr[i] <= kMaxValidRR; };
    // -1 stands for no result, and the plot leaves a gap there. It remains at both ends of the
    // recording and where too few valid values were found.
    series.meanRR.assign(n, -1);
    series.rrSpread.assign(n, -1);
    series.hrSpread.assign(n, -1);
    // A window below a second (possible only through the file) is taken as one second.
    windowSeconds = std::max(windowSeconds, 1);
    const std::uint32_t windowMs = std::uint32_t(windowSeconds) * 1000u;

    // The window: its first entry s, the sums of its valid RR values, and its normal-to-normal subset. The sums are
    // kept in 64-bit integers and doubles, so that a whole recording of additions and removals does not drift.
    std::size_t s = 0;
    std::uint64_t sum = 0, count = 0;
    double seconds = 0;
    std::deque<std::size_t> nn;
    double nnSum = 0, nnSquares = 0, hrSum = 0, hrSquares = 0;
    bool centreSet = false;
    std::size_t c = 0;
    // Must take away exactly what the entry added to the four sums, so both places have to use the
    // same formulas.
    auto leaveNN = [&](std::size_t j) {
        const double v = rr[j], hr = 60000.0 / rr[j];
        nnSum -= v;
        nnSquares -= v * v;
        hrSum -= hr;
        hrSquares -= hr * hr;
    };
    // Sample standard deviation from running sums; it needs at least two values. For 800 and 900
    // the total is 1700 and the squares 1450000, so 5000 / 1 remains and the result is about 70.7.
    // Rounding can push the difference just below zero, which the maximum catches before the root.
    auto spread = [](double total, double squares, std::size_t k) {
        const double mean = total / double(k);
        return std::sqrt(std::max(0.0, (squares - double(k) * mean * mean) / double(k - 1)));
    };
    for (std::size_t i = 0; i < n; ++i) {
        // The last entry closes a window even when it is not full. Entry i itself is added further
        // down, so the window evaluated here runs from s to i - 1.
        if (time[i] - time[s] >= windowMs || i == n - 1) {
            if (!centreSet) {
                // The result belongs to the middle of the window. If the first window fills at i =
                // 60 with s = 0, c is 30, and from then on it moves along with i, always 30
                // entries behind.
                c = i - (i - s) / 2;
                centreSet = true;
            }
            // With less than half a window of valid RR time, such as 25 s of 60, no mean is given
            // and a new window starts at i. The test also guarantees that count is not zero in the
            // division below.
            if (seconds < windowSeconds / 2.0) {
                s = i;
                sum = count = 0;
                seconds = 0;
                nn.clear();
                nnSum = nnSquares = hrSum = hrSquares = 0;
            } else {
                series.meanRR[c] = int(sum / count);
                if (nn.size() > 1) {
                    series.rrSpread[c] = spread(nnSum, nnSquares, nn.size());
                    series.hrSpread[c] = spread(hrSum, hrSquares, nn.size());
                }
                // The first entry goes only while the rest still spans the full window. For 60 s
                // and time[i] = 61000, a next entry at 800 leaves 60 whole seconds and s moves on;
                // one at 1500 leaves 59 and it stops. As the window is at least 1 s, s stops
                // before i and the difference cannot wrap.
                while (count > 0 && s + 1 < n && (time[i] - time[s + 1]) / 1000 >= std::uint32_t(windowSeconds)) {
                    if (valid(s)) {
                        sum -= std::uint64_t(rr[s]);
                        seconds -= rr[s] / 1000.0;
                        --count;
                    }
                    ++s;
                    // The indexes in nn ascend, so those that left the window are at its front.
                    while (!nn.empty() && nn.front() < s) {
                        leaveNN(nn.front());
                        nn.pop_front();
                    }
                }
            }
        }
        if (valid(i)) {
            sum += std::uint64_t(rr[i]);
            seconds += rr[i] / 1000.0;
            ++count;
            // An RR value spans two beats, so it is left out when either is ectopic. In the row
            // normal, ectopic, normal, normal only the last value counts here.
            if (!ectopic(i) && (i == 0 || !ectopic(i - 1))) {
                const double v = rr[i], hr = 60000.0 / rr[i];
                nn.push_back(i);
                nnSum += v;
                nnSquares += v * v;
                hrSum += hr;
                hrSquares += hr * hr;
            }
        }
        if (centreSet)
            ++c;
    }
}

SBars BuildBars(const std::vector<Position>& rhythms, int category, const std::vector<Position>& selected,
                int maxDuration, unsigned rate) {
    SBars result;
    result.axisLabel = CategoryAxisLabel(category);
    auto isSelected = [&](Position p) {
        // Positions are compared by their node, so a bar is selected only if it stands for the
        // very same annotation, not for an equal one.
        return std::any_of(selected.begin(), selected.end(), [&](Position q) { return q.node == p.node; });
    };
    auto add = [&](Position p, double value) {
        const CECGAnnotation& a = **p;
        CRhythmBar bar;
        bar.start = ToMs(a.GetStart(), rate);
        bar.end = ToMs(a.GetEnd(), rate);
        bar.value = value;
        bar.selected = isSelected(p);
        bar.colour = CategoryColor(a.GetType());
        bar.annotation = p;
        result.bars.push_back(bar);
    };
    // With null every type of the category is taken, otherwise only the given ones.
    auto byDuration = [&](const std::set<int>* only) {
        for (Position p : rhythms) {
            const int type = (*p)->GetType();
            if (!IsInCategory(category, type) || (only && !only->count(type)))
                continue;
            double value = DurationSeconds(**p, rate);
            // Bars are cut at maxDuration and the result is marked as clipped: with a limit of
            // 1000, an episode of 1500 s is drawn as 1000. One of exactly 1000 s sets the mark as
            // well.
            if (value >= maxDuration) {
                value = maxDuration;
                result.clipped = true;
            }
            add(p, value);
        }
    };
    auto beatsOf = [&](const std::set<int>& types) {
        for (Position p : rhythms) {
            const int type = (*p)->GetType();
            if (!types.count(type))
                continue;
            // Types 93 and 85 count one beat, 94 and 86 two. For 95 and 87 the stored number of
            // beats is used, and 3 when there is none.
            double value = (type == 93 || type == 85) ? 1 : (type == 94 || type == 86) ? 2 : 3;
            double beats = 0;
            if ((type == 95 || type == 87) && ChildValue(p, AS::AT_NR_OF_BEATS, beats))
                value = beats;
            add(p, value);
        }
    };
    switch (category) {
    case RC_V_RHYTHMS:
        beatsOf({93, 94, 95});
        break;
    case RC_SV_RHYTHMS:
        beatsOf({85, 86, 87});
        break;
    case RC_V_SV_RHYTHMS:
        // The order here is the drawing order: the SV bars come after all V bars and are painted
        // over them.
        beatsOf({93, 94, 95});
        beatsOf({85, 86, 87});
        break;
    case RC_ISOLATED_S:
        beatsOf({85});
        break;
    case RC_ISOLATED_V:
        beatsOf({93});
        break;
    case RC_SV_COUPLETS:
        beatsOf({86});
        break;
    case RC_V_COUPLETS:
        beatsOf({94});
        break;
    case RC_BRADYCARDIA:
    case RC_SV_TACHYCARDIA:
    case RC_V_TACHYCARDIA: {
        const int type = category == RC_BRADYCARDIA ? 81 : category == RC_SV_TACHYCARDIA ? 84 : 92;
        for (Position p : rhythms) {
            if (int((*p)->GetType()) != type)
                continue;
            double hr = 0;
            if (!ChildValue(p, AS::AT_HRe_AVR, hr) || hr <= 0) {
                // One episode without its average turns every bar of the type into a duration.
                result.bars.clear();
                // The label has to change with the unit, so callers should take it from the result
                // and not from CategoryAxisLabel.
                result.axisLabel = "Duration [s]";
                const std::set<int> only{type};
                byDuration(&only);
                return result;
            }
            // Bradycardia is shown as an RR interval: 40 bpm becomes 60000 / 40 = 1500 ms. The
            // check above has ruled out a rate of zero.
            add(p, type == 81 ? 60000.0 / hr : hr);
        }
        break;
    }
    default:
        byDuration(nullptr);
        break;
    }
    return result;
}

// The template's body is in this source file, so the XML archive versions are instantiated here
// for other sources to link against. Another archive type would need its own line.
template void CRhythmListOptions::serialize<boost::archive::xml_oarchive>(boost::archive::xml_oarchive&, unsigned);
template void CRhythmListOptions::serialize<boost::archive::xml_iarchive>(boost::archive::xml_iarchive&, unsigned);

} // namespace Velt::RhythmList
