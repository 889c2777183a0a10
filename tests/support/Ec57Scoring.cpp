#include "tests/support/Ec57Scoring.h"

#include "model/AnnotationTypes.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <utility>

namespace Velt::TestSupport {

namespace {

std::size_t Index(EEc57Class cls) {
    return static_cast<std::size_t>(cls);
}

} // namespace

EEc57Class Ec57ClassOf(EBeatType type) {
    switch (type) {
    case EBeatType::Supraventricular:
        return EEc57Class::S;
    case EBeatType::Ventricular:
        return EEc57Class::V;
    case EBeatType::Paced:
        return EEc57Class::Q;
    default:
        return EEc57Class::N;
    }
}

EEc57Class Ec57ClassOfAnnotation(int type) {
    using namespace Velt::AnnotationSpecification;
    switch (type) {
    case AT_BEAT_NORMAL:
    case AT_BEAT_BBB:
        return EEc57Class::N;
    case AT_BEAT_SPRVNT:
        return EEc57Class::S;
    case AT_BEAT_PVC:
    case AT_BEAT_VESC:
        return EEc57Class::V;
    case AT_BEAT_FUSION:
        return EEc57Class::F;
    default:
        return EEc57Class::Q;
    }
}

bool Ec57IsReportedBeat(int type) {
    using namespace Velt::AnnotationSpecification;
    return type != AT_BEAT_ARTEFACT && type != AT_BEAT_CALIB;
}

std::vector<SEc57Beat> Ec57Reference(const SHolterTruth& truth) {
    std::vector<SEc57Beat> out;
    out.reserve(truth.beats.size());
    for (const SBeat& b : truth.beats) {
        out.push_back({b.sample, Ec57ClassOf(b.type)});
    }
    return out;
}

std::size_t SEc57Result::Count(EEc57Class reference, EEc57Class detected) const {
    return matrix[Index(reference)][Index(detected)];
}

std::size_t SEc57Result::Missed(EEc57Class reference) const {
    return matrix[Index(reference)][kEc57Classes];
}

std::size_t SEc57Result::Reference(EEc57Class cls) const {
    std::size_t n = 0;
    for (std::size_t c = 0; c <= kEc57Classes; ++c) {
        n += matrix[Index(cls)][c];
    }
    return n;
}

std::size_t SEc57Result::Detected(EEc57Class cls) const {
    std::size_t n = unmatched[Index(cls)];
    for (std::size_t r = 0; r < kEc57Classes; ++r) {
        n += matrix[r][Index(cls)];
    }
    return n;
}

double SEc57Result::QrsSe() const {
    std::size_t matched = 0, all = 0;
    for (std::size_t r = 0; r < kEc57Classes; ++r) {
        for (std::size_t c = 0; c <= kEc57Classes; ++c) {
            all += matrix[r][c];
            matched += c < kEc57Classes ? matrix[r][c] : 0;
        }
    }
    return all ? static_cast<double>(matched) / static_cast<double>(all) : 1.0;
}

double SEc57Result::QrsPPV() const {
    std::size_t matched = 0, all = 0;
    for (std::size_t c = 0; c < kEc57Classes; ++c) {
        const std::size_t detected = Detected(static_cast<EEc57Class>(c));
        all += detected;
        matched += detected - unmatched[c];
    }
    return all ? static_cast<double>(matched) / static_cast<double>(all) : 1.0;
}

double SEc57Result::Se(EEc57Class cls) const {
    const std::size_t all = Reference(cls);
    return all ? static_cast<double>(Count(cls, cls)) / static_cast<double>(all) : 1.0;
}

double SEc57Result::PPV(EEc57Class cls) const {
    std::size_t all = Detected(cls);
    if (cls == EEc57Class::S || cls == EEc57Class::V) {
        all -= Count(EEc57Class::F, cls) + Count(EEc57Class::Q, cls);
    }
    return all ? static_cast<double>(Count(cls, cls)) / static_cast<double>(all) : 1.0;
}

std::vector<std::ptrdiff_t> Ec57Pairs(const std::vector<SEc57Beat>& reference, const std::vector<SEc57Beat>& detected,
                                      int samplingRate) {
    const std::int64_t window = (150LL * samplingRate + 500) / 1000;
    // Every pair within the window, the nearest first (then the earlier reference beat).
    std::vector<std::tuple<std::int64_t, std::size_t, std::size_t>> pairs;
    std::size_t first = 0;
    for (std::size_t r = 0; r < reference.size(); ++r) {
        while (first < detected.size() && detected[first].sample < reference[r].sample - window) {
            ++first;
        }
        for (std::size_t d = first; d < detected.size() && detected[d].sample <= reference[r].sample + window; ++d) {
            pairs.emplace_back(std::llabs(detected[d].sample - reference[r].sample), r, d);
        }
    }
    std::sort(pairs.begin(), pairs.end());
    std::vector<bool> referenceUsed(reference.size(), false);
    std::vector<std::ptrdiff_t> partner(detected.size(), -1);
    for (const auto& [distance, r, d] : pairs) {
        if (referenceUsed[r] || partner[d] >= 0) {
            continue;
        }
        referenceUsed[r] = true;
        partner[d] = std::ptrdiff_t(r);
    }
    return partner;
}

SEc57Result Ec57Compare(const std::vector<SEc57Beat>& reference, const std::vector<SEc57Beat>& detected,
                        int samplingRate, std::int64_t scoredFrom) {
    const std::vector<std::ptrdiff_t> partner = Ec57Pairs(reference, detected, samplingRate);
    std::vector<bool> referenceUsed(reference.size(), false);
    SEc57Result result;
    for (std::size_t d = 0; d < detected.size(); ++d) {
        if (partner[d] < 0) {
            if (detected[d].sample >= scoredFrom)
                ++result.unmatched[Index(detected[d].cls)];
            continue;
        }
        const auto r = std::size_t(partner[d]);
        referenceUsed[r] = true;
        if (reference[r].sample >= scoredFrom)
            ++result.matrix[Index(reference[r].cls)][Index(detected[d].cls)];
    }
    for (std::size_t r = 0; r < reference.size(); ++r) {
        if (!referenceUsed[r] && reference[r].sample >= scoredFrom) {
            ++result.matrix[Index(reference[r].cls)][kEc57Classes];
        }
    }
    return result;
}

namespace {

// The intervals clipped to [from, to), sorted and with overlapping ones joined.
std::vector<SEc57Interval> Joined(std::vector<SEc57Interval> list, std::int64_t from, std::int64_t to) {
    std::vector<SEc57Interval> out;
    for (SEc57Interval& i : list) {
        i.start = std::max(i.start, from);
        i.end = std::min(i.end, to);
    }
    std::sort(list.begin(), list.end(),
              [](const SEc57Interval& a, const SEc57Interval& b) { return a.start < b.start; });
    for (const SEc57Interval& i : list) {
        if (i.end <= i.start)
            continue;
        if (!out.empty() && i.start <= out.back().end)
            out.back().end = std::max(out.back().end, i.end);
        else
            out.push_back(i);
    }
    return out;
}

// The joined intervals of list less the joined intervals of cut.
std::vector<SEc57Interval> Without(const std::vector<SEc57Interval>& list, const std::vector<SEc57Interval>& cut) {
    std::vector<SEc57Interval> out;
    std::size_t j = 0;
    for (SEc57Interval rest : list) {
        while (j < cut.size() && cut[j].end <= rest.start)
            ++j;
        for (std::size_t k = j; k < cut.size() && cut[k].start < rest.end; ++k) {
            if (cut[k].start > rest.start)
                out.push_back({rest.start, cut[k].start});
            rest.start = std::max(rest.start, cut[k].end);
        }
        if (rest.end > rest.start)
            out.push_back(rest);
    }
    return out;
}

std::int64_t Length(const std::vector<SEc57Interval>& list) {
    std::int64_t n = 0;
    for (const SEc57Interval& i : list)
        n += i.end - i.start;
    return n;
}

} // namespace

SEc57Duration Ec57CompareDurations(std::vector<SEc57Interval> reference, std::vector<SEc57Interval> detected,
                                   std::int64_t scoredFrom, std::int64_t scoredTo,
                                   std::vector<SEc57Interval> excluded) {
    const std::vector<SEc57Interval> r = Joined(std::move(reference), scoredFrom, scoredTo);
    const std::vector<SEc57Interval> d =
        Without(Joined(std::move(detected), scoredFrom, scoredTo), Joined(std::move(excluded), scoredFrom, scoredTo));
    SEc57Duration out;
    out.reference = Length(r);
    out.detected = Length(d);
    std::size_t j = 0;
    for (const SEc57Interval& a : r) {
        while (j < d.size() && d[j].end <= a.start)
            ++j;
        for (std::size_t k = j; k < d.size() && d[k].start < a.end; ++k)
            out.both += std::min(a.end, d[k].end) - std::max(a.start, d[k].start);
    }
    return out;
}

} // namespace Velt::TestSupport
