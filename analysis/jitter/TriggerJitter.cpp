#include "analysis/jitter/TriggerJitter.h"

#include "model/HolterECG.h"
#include "model/VectorMagnitude.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace Velt::Jitter {

using namespace Velt::AnnotationSpecification;

bool RetriggerBeat(CHolter& recording, CECGAnnotation& beat, const ChannelFlags& flags) {
    const double position = beat.GetStart();
    if (std::isnan(position))
        return false;
    const long long h = static_cast<long long>(double(recording.GetSampleRate()) * 0.1);
    const long long p = static_cast<long long>(std::trunc(position));
    const long long samples = recording.GetSamplesPerLead();
    long long start = p - h, length = 2 * h;
    if (start < 0) {
        start = 0;
        length = p + h;
    } else if (start + length >= samples) {
        length = samples - start - 1;
    }
    if (length <= 0)
        return false;
    CHolterECGPtr chunk = recording.GetChunck(unsigned(start), unsigned(length));
    if (!chunk)
        return false;
    CECG& ecg = *chunk;
    std::vector<CDataChannelPtr> kept;
    for (std::size_t i = 0; i < ecg.size(); ++i)
        if (i < flags.size() && flags[i] != 0)
            kept.push_back(ecg[i]);
    ecg.assign(kept.begin(), kept.end());
    std::vector<std::int16_t> s;
    if (ecg.empty())
        return false;
    if (ecg.size() == 1) {
        for (std::int16_t x : *ecg.front())
            s.push_back(std::int16_t(std::min(std::abs(int(x)), 32767)));
    } else if (!ComputeVectorMagnitude(ecg, s, false)) {
        return false;
    }
    const long long m = static_cast<long long>(s.size());
    if (m == 0)
        return false;
    std::vector<float> d(static_cast<std::size_t>(m));
    for (long long k = 0; k < m; ++k)
        d[std::size_t(k)] = float(s[std::size_t(std::min(k + 1, m - 1))] - s[std::size_t(std::max(k - 1, 0LL))]) / 3.0f;
    const long long o = p - start;
    if (o < 0 || o >= m)
        return false;
    long long q = o;
    float best = 0;
    for (long long k = 0; k < m; ++k)
        if (d[std::size_t(k)] > best) {
            best = d[std::size_t(k)];
            q = k;
        }
    long long right = q;
    for (long long k = std::max(q, 1LL); k < m; ++k)
        if (d[std::size_t(k - 1)] * d[std::size_t(k)] <= 0) {
            right = k + 3;
            break;
        }
    long long left = q;
    for (long long k = std::min(q, m - 2); k >= 1; --k)
        if (d[std::size_t(k + 1)] * d[std::size_t(k)] <= 0) {
            left = k - 3;
            break;
        }
    left = std::max(left, 0LL);
    right = std::min(right, m - 1);
    long long index = o;
    int value = s[std::size_t(o)];
    for (long long k = left; k < right; ++k)
        if (s[std::size_t(k)] > value) {
            value = s[std::size_t(k)];
            index = k;
        }
    if (index == o)
        return false;
    beat.SetStart(double(start + index));
    return true;
}

void ApplyTriggerJitter(CHolter& recording, CECGAnnotationSet& set, const ChannelFlags& flags,
                        const std::function<void(int)>& progress) {
    const CECGAnnotationSet::AnnotationList beats = set.GetAnnotationsOfMode(AM_BEAT); // a copy: the set reuses it
    if (progress)
        progress(0);
    if (beats.empty())
        return;
    const float step = 100.0f / float(beats.size());
    float done = 0;
    for (const CECGAnnotationPtr& beat : beats) {
        if (beat->GetType() == AT_BEAT_ARTEFACT || beat->GetType() == AT_BEAT_CALIB)
            continue;
        RetriggerBeat(recording, *beat, flags);
        done += step;
        if (progress)
            progress(int(done));
    }
}

} // namespace Velt::Jitter
