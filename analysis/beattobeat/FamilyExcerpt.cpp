// How a family's representative beat is obtained: the excerpt of a time family with its beat positions and states,
// the median beat of an RR family, and the filtering both use.

#include "analysis/beattobeat/BeatFamilyAnalyzer.h"

#include "model/BeatsFamily.h"
#include "model/Holter.h"
#include "model/LowPassFilter.h"
#include "model/MedianECG.h"
#include "model/Rounding.h"
#include "model/editing/RRAnnotations.h"

#include <algorithm>
#include <cmath>

namespace Velt::BeatToBeat {

using namespace AnnotationSpecification;

// Sorts its own copy, so the caller's values keep their order unless it moves them in, as
// BuildRRFamilyMedian does. For {10, 3, 8, 5} the sorted middle pair is 5 and 8 and the result
// 6.5.
float MedianOfSamples(std::vector<std::int16_t> samples) {
    if (samples.empty())
        return 0;
    const std::size_t m = samples.size();
    std::sort(samples.begin(), samples.end());
    if (m % 2 == 1)
        return float(samples[m / 2]);
    return (float(samples[m / 2 - 1]) + float(samples[m / 2])) / 2.0f;
}

bool LowPassFilterECG(CECG& ecg, float cutoff) {
    try {
        std::vector<float> filtered;
        for (const CDataChannelPtr& channel : ecg) {
            // The filter writes to a separate buffer, reused from channel to channel, so its input
            // is never overwritten while it is still being read; rounding back to samples comes
            // after the whole channel is filtered.
            filtered.resize(channel->size());
            LowPassFilterSamples(channel->data(), filtered.data(), channel->size(), unsigned(channel->GetSampleRate()),
                                 cutoff, 2, channel->GetInvalidSample());
            std::transform(filtered.begin(), filtered.end(), channel->begin(), RoundToSample);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The beats must come in time order, since the first and last alone set the span that is read. A
// false result can leave an emptied or replaced excerpt behind, so callers must go by the result.
bool CBeatFamilyAnalyzer::BuildFamilyExcerpt(const std::vector<const CECGAnnotation*>& beats,
                                             std::shared_ptr<CECG>& excerpt, Fiducials::LeadPointSeries& positions,
                                             Fiducials::LeadPointSeries& states) const {
    if (beats.empty() || !m_pRecording)
        return false;
    positions.clear();
    states.clear();
    try {
        const double fs = m_pRecording->GetSampleRate();
        const int pre = RoundToIntChecked(0.4 * fs);
        const int post = RoundToIntChecked(0.8 * fs);
        const double first = beats.front()->GetStart(), last = beats.back()->GetStart();
        const double start = std::max(0.0, std::trunc(first - pre));
        // With 500 Hz and beats from 1000 to 3000, pre is 200 and post 400: the excerpt starts at
        // 800 and holds 200 + 2000 + 400 + 1 = 2601 samples. A start held at 0 leaves the length
        // as it is, so the excerpt then reaches further past the last beat.
        double length = std::trunc(pre + (last - first) + post + 1);
        const double total = m_pRecording->GetSamplesPerLead();
        if (start + length >= total)
            length = total - start - 1;
        // The cut to the recording's end can bring the length to zero or below, which must not
        // reach the unsigned conversion in the read.
        if (!(length > 0))
            return false;
        {
            const std::lock_guard<std::mutex> lock(m_ReadMutex);
            excerpt = m_pRecording->GetChunck(unsigned(start), unsigned(length));
        }
        if (!excerpt || excerpt->empty())
            return false;
        if (m_Options.GetAnalyzeVM() == 1) {
            const std::vector<int> flags = LeadFlagsFromMask(m_Options.GetChnlMask());
            // Runs backwards so that erasing a channel does not shift the positions still to be
            // tested. The test against 12 comes first because the flags have twelve elements.
            for (std::size_t i = excerpt->size(); i-- > 0;)
                if (i >= 12 || flags[i] == 0)
                    excerpt->erase(excerpt->begin() + std::ptrdiff_t(i));
            if (excerpt->empty())
                return false;
        }
        std::vector<float> beatPositions, beatStates;
        // Beats in noise, and those whose interval to the beat before crosses noise, take no part either: the
        // representative beat and its RR interval come from clean beats alone.
        for (std::size_t i = 0; i < beats.size(); ++i) {
            // The start is subtracted before the conversion to float, which keeps the numbers
            // small enough for float's limited precision. A beat at 1000 in an excerpt from 800,
            // with an offset of 5, gets 205.
            beatPositions.push_back(float(beats[i]->GetStart() - start + m_iDetectionOffset));
            // The beat before is the neighbour in the list, whether or not it passed itself. Each
            // beat gets a state, so positions and states stay matched by index.
            beatStates.push_back(BeatPasses(*beats[i], i > 0 ? beats[i - 1] : nullptr) ? 0.0f : 1.0f);
        }
        for (const CDataChannelPtr& channel : *excerpt) {
            positions[channel->GetLeadID()] = beatPositions;
            states[channel->GetLeadID()] = beatStates;
        }
        positions[Fiducials::GlobalLead()] = beatPositions;
        states[Fiducials::GlobalLead()] = beatStates;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Gathers, for each channel and each slot of the 1.2 s window, the samples of all beats at that
// slot, then takes each slot's median. Beats are visited in order and share an excerpt while their
// windows fit in it, which saves a read per beat.
bool CBeatFamilyAnalyzer::BuildRRFamilyMedian(const CBeatsFamily& family, CMedianECG& median) const {
    if (!m_pRecording)
        return false;
    try {
        const std::vector<CLeadID>& leads = RecordingLeads();
        const int fs = int(m_pRecording->GetSampleRate());
        const std::size_t window = std::size_t(std::ceil(1.2 * fs));
        std::vector<std::vector<std::vector<std::int16_t>>> lists(leads.size(),
                                                                  std::vector<std::vector<std::int16_t>>(window));
        const double pre = std::trunc(0.4 * fs), post = std::trunc(0.8 * fs);
        const std::vector<CBeatPosition>& beats = family.GetBeats();
        const std::size_t n = beats.size();
        const auto positionOf = [&](std::size_t k) { return beats[k].node->data->GetStart(); };
        CHolterECGPtr excerpt;
        double excerptStart = 0, excerptEnd = 0;
        int rrSum = 0, rrCount = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const double p = positionOf(k);
            if (!excerpt || p - pre < excerptStart || p + post > excerptEnd) {
                const double start = p - pre > 0 ? std::trunc(p - pre) : 0.0;
                // Reads ahead for up to 100 further beats, then drops beats from the end until the
                // excerpt spans at most 10 s or only the current beat is left.
                std::size_t j = std::min(k + 100, n - 1);
                double end = positionOf(j) + post;
                while (end - start > 10.0 * fs && j > k) {
                    --j;
                    end = positionOf(j) + post;
                }
                {
                    const std::lock_guard<std::mutex> lock(m_ReadMutex);
                    excerpt = m_pRecording->GetChunck(unsigned(start), unsigned(std::trunc(end - start)));
                }
                if (!excerpt)
                    return false;
                excerptStart = start;
                excerptEnd = start + double(excerpt->empty() ? 0 : excerpt->front()->size());
                // The beat's RR values, read where they lie (packed in its node or its children).
                Editing::ForEachBeatValue(beats[k].node, Editing::EBeatValues::Children,
                                          [&](const Editing::SBeatValue& v) {
                                              if (v.type != AT_RR_VALUE)
                                                  return;
                                              // The sum is cut to a whole number at every step and
                                              // the mean is an integer division: 800 and 813 give
                                              // 1613 / 2 = 806.
                                              rrSum = int(std::trunc(rrSum + v.Number()));
                                              ++rrCount;
                                          });
            }
            int a = int(std::trunc(p - pre - excerptStart));
            const int b = int(std::trunc(p + post - excerptStart));
            int shift = 0;
            // A window that begins before the recording is filled from a later slot, so the beat
            // stays aligned with the others. At 500 Hz a beat at 100 would start at -100: a
            // becomes 0 and shift 100, and the beat still falls in slot 200.
            if (p - pre < excerptStart) {
                a = 0;
                shift = int(std::trunc(excerptStart - (p - pre)));
            }
            for (std::size_t c = 0; c < lists.size() && c < excerpt->size(); ++c) {
                const CShortDataChannel& channel = *excerpt->GetLead(unsigned(c));
                // Stopping at the channel's end lets a beat near the end of the recording
                // contribute the samples it has.
                for (int s = a; s < b && s < int(channel.size()); ++s) {
                    const std::size_t slot = std::size_t(s - a + shift);
                    if (s >= 0 && slot < window)
                        lists[c][slot].push_back(channel[std::size_t(s)]);
                }
            }
        }
        const unsigned short resolution = m_pRecording->GetResolution();
        for (std::size_t c = 0; c < lists.size(); ++c) {
            CShortDataChannel* channel = median.AddChannel(leads[c], resolution, fs, std::size_t(std::trunc(1.2 * fs)));
            // Medians are truncated toward zero, so 6.5 is stored as 6. Each list is moved out
            // because it is not needed again.
            for (std::vector<std::int16_t>& list : lists[c])
                if (!list.empty())
                    channel->push_back(std::int16_t(std::trunc(MedianOfSamples(std::move(list)))));
        }
        LowPassFilterECG(median, 40.0f);
        // Without an RR value the beat has no RR, and its T-wave measures are left out.
        median.m_fRR = rrCount > 0 ? float(rrSum / rrCount) : 0.0f;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace Velt::BeatToBeat
