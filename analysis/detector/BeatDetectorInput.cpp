#include "analysis/detector/BeatDetectorInput.h"

#include "analysis/detector/DetectorLanes.h"
#include "analysis/detector/DetectorMedian.h"
#include "model/ECG.h"
#include "model/Holter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <new>
#include <sstream>
#include <stdexcept>

#include <boost/date_time/posix_time/posix_time.hpp>

namespace Velt::Sordel {

namespace {

constexpr int kInfo = 5, kWarning = 6, kSevere = 7;

std::string FormatChunkTime(const boost::posix_time::ptime& t) {
    if (t.is_special())
        return "not-a-date-time";
    // A stream per thread with the facet in its locale, made once: a locale per minute cost more than the text.
    thread_local std::ostringstream text = [] {
        std::ostringstream stream;
        stream.imbue(std::locale(std::locale::classic(), new boost::posix_time::time_facet("%Y-%b-%d %H:%M:%S%F")));
        return stream;
    }();
    text.str(std::string());
    text.clear();
    text << t;
    return text.str();
}

VELT_LANE_KERNEL std::int16_t ToDetectorUnits(double value) {
    // Round half away from zero, then keep the 16-bit range. The value is a 16-bit sample times a float scale, so
    // adding the half is exact, and truncating the shifted value rounds as floor (ceil below zero) would; the bounds
    // are whole numbers, so clamping before truncating gives the same result without a library call per sample.
    const double shifted = value + std::copysign(0.5, value);
    return std::int16_t(int(std::min(std::max(shifted, -32768.0), 32767.0)));
}

// Every `step`th of `count` samples from `in`, scaled to detector units: a loop without a branch, which the compiler
// runs side by side.
VELT_LANE_KERNEL void ScaleSamples(const std::int16_t* __restrict in, std::size_t step, int count, double scale,
                                   std::int16_t* __restrict out) {
    for (int k = 0; k < count; ++k)
        out[k] = ToDetectorUnits(double(in[std::size_t(k) * step]) * scale);
}

void ScaleSamplesBaseline(const std::int16_t* in, std::size_t step, int count, double scale, std::int16_t* out) {
    ScaleSamples(in, step, count, scale, out);
}

VELT_WIDE_FUNCTION void ScaleSamplesWide(const std::int16_t* in, std::size_t step, int count, double scale,
                                         std::int16_t* out) {
    ScaleSamples(in, step, count, scale, out);
}

// A pacemaker spike lasts a sample or two of the recording; of a recording at three or more times the internal rate,
// keeping only the first sample of each run of `step` loses it whenever it falls between two kept samples, and the
// beat it starts is not seen to be paced. Where a run holds a spike, a sample that stands out from both of its
// neighbours by more than a millivolt (the size the spike rule asks for), the most outstanding one is kept in its
// place. A QRS complex never turns that sharply within one sample.
// `least` is that millivolt in source counts: a spike's size is the pacemaker's, whatever the gain.
void KeepPaceSpikes(const std::int16_t* in, std::size_t size, std::size_t step, int count, double scale, double least,
                    std::int16_t* out) {
    for (int k = 0; k < count; ++k) {
        const std::size_t first = std::size_t(k) * step;
        std::size_t spike = 0;
        int most = 0;
        for (std::size_t j = first + 1; j < first + step && j + 1 < size; ++j) {
            const int a = in[j] - in[j - 1], b = in[j] - in[j + 1];
            const int jump = std::min(std::abs(a), std::abs(b));
            if ((a > 0) == (b > 0) && jump > least && jump > most)
                most = jump, spike = j;
        }
        if (spike != 0)
            out[k] = ToDetectorUnits(double(in[spike]) * scale);
    }
}

} // namespace

CBackgroundWork::~CBackgroundWork() {
    {
        std::lock_guard lock(m_Mutex);
        m_bEnding = true;
    }
    m_Changed.notify_all();
    if (m_Thread.joinable())
        m_Thread.join();
}

void CBackgroundWork::Start(std::function<void()> work) {
    std::unique_lock lock(m_Mutex);
    m_Changed.wait(lock, [this] { return !m_bBusy; });
    m_Work = std::move(work);
    m_bBusy = true;
    if (!m_Thread.joinable())
        m_Thread = std::thread([this] { Run(); });
    lock.unlock();
    m_Changed.notify_all();
}

void CBackgroundWork::Wait() {
    std::unique_lock lock(m_Mutex);
    m_Changed.wait(lock, [this] { return !m_bBusy; });
}

void CBackgroundWork::Run() {
    std::unique_lock lock(m_Mutex);
    for (;;) {
        m_Changed.wait(lock, [this] { return m_bEnding || m_bBusy; });
        if (!m_bBusy)
            return;
        std::function<void()> work = std::move(m_Work);
        lock.unlock();
        work(); // catches what it throws
        lock.lock();
        m_bBusy = false;
        m_Changed.notify_all();
    }
}

CBeatDetectorInput::CBeatDetectorInput() = default;

CBeatDetectorInput::~CBeatDetectorInput() {
    Close();
}

void CBeatDetectorInput::Close() {
    m_Reader.Wait();
    m_nAheadMinute = -1;
    m_AheadLog.clear();
    m_AheadError = nullptr;
}

int CBeatDetectorInput::SampleRateScale(unsigned rate) {
    switch (rate) {
    case 120:
    case 125:
    case 128:
        return 1;
    case 180:
    case 200:
    case 240:
    case 250:
    case 256:
        return 2;
    case 360:
        return 3;
    case 500:
    case 512:
        return 4;
    case 800:
    case 1000:
    case 1024:
        return 8;
    default:
        return 0;
    }
}

int CBeatDetectorInput::OpenSource(long long& seconds, long long& remainder, double& scale, unsigned& rate) {
    seconds = remainder = 0;
    if (m_pHolter) {
        const auto start = m_pHolter->GetStartTime(), end = m_pHolter->GetEndTime();
        if (!start.is_special() && !end.is_special() && end > start) {
            const long long micro = (end - start).total_microseconds();
            seconds = micro / 1000000;
            remainder = (micro % 1000000) / 1000;
        } else if (m_pHolter->GetSampleRate() > 0) {
            seconds = m_pHolter->GetSamplesPerLead() / m_pHolter->GetSampleRate();
            remainder = m_pHolter->GetSamplesPerLead() % m_pHolter->GetSampleRate();
        }
        // A resolution of 0 counts per millivolt has no scale at all.
        const unsigned short resolution = m_pHolter->GetResolution();
        scale = resolution == 0 ? 0.0 : 1.0 / resolution;
        rate = m_pHolter->GetSampleRate();
        return m_pHolter->GetNumberOfLeads();
    }
    // An ECG: its first channel gives the length and the rate; the finest resolution of its channels the scale.
    rate = m_pECG->empty() || !m_pECG->front() ? 0u : unsigned(std::max(0, m_pECG->front()->GetSampleRate()));
    if (rate > 0) {
        seconds = static_cast<long long>(m_pECG->front()->size()) / rate;
        remainder = static_cast<long long>(m_pECG->front()->size()) % rate;
    }
    scale = 65535;
    for (const auto& channel : *m_pECG)
        if (channel && channel->GetResolution() > 0)
            scale = std::min(scale, 1.0 / channel->GetResolution());
    return int(m_pECG->size());
}

int CBeatDetectorInput::Open(CHolter* holter, CECG* ecg, const SBeatDetectorSettings& settings,
                             BeatDetectorLogger& log) {
    Close();
    m_Buffer.clear();
    m_Buffer.shrink_to_fit();
    m_AheadBuffer.clear();
    m_AheadBuffer.shrink_to_fit();
    m_pHolter = holter;
    m_pECG = holter ? nullptr : ecg;
    m_pLog = &log;
    m_nChannelMask = settings.ChnlMask;
    m_nStartMinute = settings.StartMinute;
    m_nEndMinute = settings.EndMinute;
    m_fScale = 1.0F;
    m_fGain = 1.0F;
    m_fQrsAmplitude = 0;
    m_nSampleRateScale = 1;
    m_bWideInstructions = WideInstructionsAvailable();
    m_bKeepPaceSpikes = false;
    m_nPulseCount = 0;
    m_nPulseAmplitude = 0;
    m_nAnalysisStart = 0;
    m_nNextMinute = -1;
    if (!m_pHolter && !m_pECG)
        return 1;

    // Length in whole minutes; a partial last minute counts.
    long long seconds = 0, remainder = 0;
    double scale = 1.0;
    unsigned rate = 0;
    m_nLeadCount = OpenSource(seconds, remainder, scale, rate);
    m_nMinuteCount = int(seconds / 60 + ((seconds % 60) != 0 || remainder != 0 ? 1 : 0));

    if (scale == 0.0) {
        log.Log(kSevere, "INIT_ERROR", "Scale factor is zero");
        return 4;
    }
    m_fScale = float(100.0 * scale);

    m_nEndMinute = std::min(m_nEndMinute, m_nMinuteCount);
    m_nStartMinute = std::min(m_nStartMinute, m_nEndMinute);
    log.Log(kInfo, "INIT", "analyzing minutes %d to %d", m_nStartMinute + 1, m_nEndMinute);

    m_nSampleRateScale = SampleRateScale(rate);
    if (m_nSampleRateScale == 0)
        return 3;
    m_nInternalRate = int(rate) / m_nSampleRateScale;
    // At two times the internal rate one of a spike's two samples is always kept.
    m_bKeepPaceSpikes = settings.DoPaceDetection != 0 && m_nSampleRateScale > 2;
    m_nSamplesPerMinute = m_nInternalRate * 60;
    log.Log(kInfo, "INIT", "Holter Sample Rate %d; Internal Sample Rate %d - SampleRateScale %d", int(rate),
            m_nInternalRate, m_nSampleRateScale);

    m_nSelected = 0;
    bool missed = false;
    for (int bit = 0; bit < 32; ++bit) {
        if (!(unsigned(m_nChannelMask) & (1u << bit)))
            continue;
        // An ECG lead sampled at another rate than the first one cannot share the detector's time base.
        const bool usable =
            bit < m_nLeadCount && (m_pHolter || ((*m_pECG)[std::size_t(bit)] &&
                                                 unsigned((*m_pECG)[std::size_t(bit)]->GetSampleRate()) == rate));
        if (!usable || m_nSelected == kMaxLeads) {
            missed = true;
            continue;
        }
        // Every ECG lead is brought to detector units by its own resolution, so that leads of different
        // resolutions keep their true amplitudes; a recording has one resolution for all.
        m_aLeadScale[std::size_t(m_nSelected)] =
            m_pHolter ? m_fScale : float(100.0 / (*m_pECG)[std::size_t(bit)]->GetResolution());
        m_aSelected[std::size_t(m_nSelected)] = bit;
        log.Log(kInfo, "INIT", "Channel %d to analyze. (Channel %d in original holter). Scale is %3.6f", m_nSelected,
                bit, double(m_aLeadScale[std::size_t(m_nSelected)]));
        ++m_nSelected;
    }
    if (m_nSelected == 0) {
        log.Log(kSevere, "INIT_ERROR", "selected channels not available");
        return 2;
    }
    if (missed)
        log.Log(kWarning, "INIT", "could not analyze all selected channels");

    // One gain for every lead keeps their relations.
    m_fQrsAmplitude = MeasureQrsAmplitude();
    m_fGain = GainForAmplitude(m_fQrsAmplitude);
    for (int l = 0; l < m_nSelected; ++l)
        m_aLeadScale[std::size_t(l)] *= m_fGain;
    log.Log(kInfo, "INIT", "QRS amplitude %.1f (10 uV); gain %g", m_fQrsAmplitude, double(m_fGain));

    try {
        m_Buffer.assign(std::size_t(m_nSelected) * std::size_t(2 * m_nSamplesPerMinute + 561), 0);
    } catch (const std::bad_alloc&) {
        return 5;
    }
    m_pCurrent = m_Buffer.data();
    m_pNext = m_Buffer.data() + std::size_t(m_nSelected) * std::size_t(m_nSamplesPerMinute);
    // Reading ahead pays when reading costs something (a recording) and another processor can do it.
    m_bReadAhead = m_pHolter && m_bMayReadAhead && std::thread::hardware_concurrency() > 1;
    if (m_bReadAhead) {
        try {
            m_AheadBuffer.assign(std::size_t(m_nSelected) * std::size_t(m_nSamplesPerMinute), 0);
        } catch (const std::bad_alloc&) {
            return 5;
        }
        m_pAhead = m_AheadBuffer.data();
        if (!m_pAheadLogger) {
            m_pAheadLogger = std::make_unique<BeatDetectorLogger>();
            m_pAheadLogger->DeferTo(&m_AheadLog);
        }
    }

    const int first = ReadMinute(0, m_pCurrent);
    if (first == 0)
        return 6;
    const int second = first == m_nSamplesPerMinute ? ReadMinute(1, m_pNext) : 0;
    std::vector<std::vector<std::int16_t>> leads(static_cast<std::size_t>(m_nSelected));
    for (int l = 0; l < m_nSelected; ++l) {
        leads[std::size_t(l)].assign(Current(l), Current(l) + first);
        leads[std::size_t(l)].insert(leads[std::size_t(l)].end(), Next(l), Next(l) + second);
    }
    FindCalibrationPulses(leads);
    FindSlopeLevels(leads);
    return 0;
}

int CBeatDetectorInput::ReadMinute(int minute, std::int16_t* half, BeatDetectorLogger& log) const {
    const int spm = m_nSamplesPerMinute, scale = m_nSampleRateScale;
    const long long first = static_cast<long long>(minute) * spm * scale;
    std::vector<const std::vector<std::int16_t>*> channels(std::size_t(m_nSelected), nullptr);
    if (!m_pHolter) {
        if (minute >= m_nMinuteCount || first >= static_cast<long long>(m_pECG->front()->size())) {
            log.Log(kWarning, "READING", "No data availabe in the ecg for requested minute");
            return 0;
        }
        log.Log(kInfo, "READING", "Reading Minute %d from m_ecg", minute + 1);
        for (int l = 0; l < m_nSelected; ++l)
            channels[std::size_t(l)] = (*m_pECG)[std::size_t(m_aSelected[std::size_t(l)])].get();
        return ConvertMinute(half, channels, std::size_t(first), std::size_t(spm) * std::size_t(scale), log);
    }
    CHolterECGPtr chunk;
    if (minute < m_nMinuteCount && first < m_pHolter->GetSamplesPerLead()) {
        // A pace spike is told by both of its neighbours: where spikes are kept, the first sample of the next minute
        // comes along, so that a spike in the minute's last sample is seen too. It is only looked at, never kept.
        const long long length = static_cast<long long>(spm) * scale;
        const long long extra = m_bKeepPaceSpikes && first + length < m_pHolter->GetSamplesPerLead() ? 1 : 0;
        chunk = m_pHolter->GetChunck(unsigned(first), unsigned(length + extra));
    }
    if (!chunk || chunk->empty() || !chunk->GetLead(0) || chunk->GetLead(0)->empty()) {
        log.Log(kWarning, "READING", "No data availabe in the holter for requested minute");
        return 0;
    }
    log.Log(kInfo, "READING", "Reading Minute %d: from %s to %s", minute + 1,
            FormatChunkTime(m_pHolter->GetSampleTime(int(first))).c_str(),
            FormatChunkTime(m_pHolter->GetSampleTime(int(first + static_cast<long long>(spm) * scale))).c_str());
    for (int l = 0; l < m_nSelected; ++l) {
        const auto lead = unsigned(m_aSelected[std::size_t(l)]);
        channels[std::size_t(l)] = lead < chunk->size() ? chunk->GetLead(lead) : nullptr;
    }
    return ConvertMinute(half, channels, 0, std::size_t(spm) * std::size_t(scale), log);
}

int CBeatDetectorInput::ConvertMinute(std::int16_t* half, const std::vector<const std::vector<std::int16_t>*>& channels,
                                      std::size_t first, std::size_t count, BeatDetectorLogger& log) const {
    const int spm = m_nSamplesPerMinute;
    const auto step = std::size_t(m_nSampleRateScale);
    int most = 0;
    for (int l = 0; l < m_nSelected; ++l) {
        std::int16_t* out = half + std::size_t(l) * spm;
        const std::vector<std::int16_t>* channel = channels[std::size_t(l)];
        const double scale = double(m_aLeadScale[std::size_t(l)]);
        int got = 0;
        if (channel) {
            // The samples first, first + step, ... below the end of the run and of the channel, at most a minute.
            const std::size_t to = std::min(channel->size(), first + count);
            got = to > first ? int(std::min<std::size_t>((to - first + step - 1) / step, std::size_t(spm))) : 0;
            (m_bWideInstructions ? ScaleSamplesWide : ScaleSamplesBaseline)(channel->data() + first, step, got, scale,
                                                                            out);
            if (m_bKeepPaceSpikes)
                KeepPaceSpikes(channel->data() + first, channel->size() - first, step, got, scale,
                               100.0 * double(m_fGain) / scale, out);
        }
        if (got != spm) {
            log.Log(kWarning, "READING",
                    "wrong sample count read from holter: channel count: %d, got values: %d, expected: %d", l, got,
                    spm);
            const std::int16_t last = got > 0 ? out[got - 1] : 0;
            std::fill(out + got, out + spm, last);
        }
        most = std::max(most, got);
    }
    return most;
}

InternalSamples CBeatDetectorInput::NextMinute(int minute) {
    int count = 0;
    if (minute == m_nStartMinute || minute != m_nNextMinute) {
        Close();
        count = ReadMinute(minute, m_pCurrent);
    } else {
        std::swap(m_pCurrent, m_pNext);
        count = m_nNextCount;
    }
    if (count == 0)
        return 0;
    // Pad the rest of a short minute with each lead's last value, so that the look-ahead turns flat.
    for (int l = 0; l < m_nSelected; ++l) {
        std::int16_t* cur = m_pCurrent + std::size_t(l) * m_nSamplesPerMinute;
        std::fill(cur + count, cur + m_nSamplesPerMinute, cur[count - 1]);
    }
    m_nNextMinute = minute + 1;
    m_nNextCount = 0;
    if (minute + 1 < m_nEndMinute)
        m_nNextCount = ReadNextMinute(minute + 1);
    if (m_nNextCount == 0) {
        for (int l = 0; l < m_nSelected; ++l) {
            std::int16_t* next = m_pNext + std::size_t(l) * m_nSamplesPerMinute;
            std::fill(next, next + m_nSamplesPerMinute, Current(l)[count - 1]);
        }
        m_nNextMinute = -1;
    }
    return count;
}

int CBeatDetectorInput::ReadNextMinute(int minute) {
    int count = 0;
    if (m_nAheadMinute == minute) {
        m_Reader.Wait();
        m_nAheadMinute = -1;
        m_pLog->Pass(m_AheadLog);
        m_AheadLog.clear();
        if (m_AheadError) {
            const std::exception_ptr error = m_AheadError;
            m_AheadError = nullptr;
            std::rethrow_exception(error);
        }
        std::swap(m_pNext, m_pAhead);
        count = m_nAheadCount;
    } else {
        Close();
        count = ReadMinute(minute, m_pNext);
    }
    // The minute after it, which the next call asks for unless the run ends first.
    if (m_bReadAhead && count == m_nSamplesPerMinute && minute + 1 < m_nEndMinute) {
        m_nAheadMinute = minute + 1;
        m_Reader.Start([this, ahead = minute + 1, half = m_pAhead] {
            try {
                m_nAheadCount = ReadMinute(ahead, half, *m_pAheadLogger);
            } catch (...) {
                m_AheadError = std::current_exception();
            }
        });
    }
    return count;
}

namespace {

// The amplitude the detection's rules are made for (detector units): the median QRS range of ordinary recordings.
constexpr double kReferenceAmplitude = 150;
// Below this (0.1 mV) a recording holds no QRS complexes to measure, and no gain is taken.
constexpr double kLeastAmplitude = 10;
// The amplitude is measured at this many places spread over the source, in this many 2-second windows at each.
constexpr long long kAmplitudeSpots = 24, kWindowsPerSpot = 5;

} // namespace

float CBeatDetectorInput::GainForAmplitude(double amplitude) {
    if (!(amplitude >= kLeastAmplitude))
        return 1.0F;
    // Whole octaves: a power-of-two gain of the source is undone exactly, and a recording within an octave of the
    // reference is analysed as it is. At most 4 times up (more would lift a lead's noise into the QRS range) and
    // 8 times down.
    const int octaves = std::clamp(int(std::lround(std::log2(amplitude / kReferenceAmplitude))), -2, 3);
    return std::ldexp(1.0F, -octaves);
}

double CBeatDetectorInput::MeasureQrsAmplitude() const {
    const long long step = m_nSampleRateScale;
    const long long length = m_pHolter ? static_cast<long long>(m_pHolter->GetSamplesPerLead())
                                       : static_cast<long long>(m_pECG->front()->size());
    const long long window = 2LL * m_nInternalRate * step; // source samples
    long long windows = kWindowsPerSpot, spots = std::min(kAmplitudeSpots, length / (window * kWindowsPerSpot));
    if (spots == 0) {
        spots = 1;
        windows = length / window;
    }
    if (windows == 0 || m_nInternalRate <= 0)
        return 0;
    const long long spotLength = windows * window;
    // The baseline is the mean over 0.3 s about each sample: the QRS complex stands out of it, the P and T waves
    // and the baseline's wander much less.
    const int half = int(std::lround(0.15 * m_nInternalRate));
    const int n = int(spotLength / step), perWindow = 2 * m_nInternalRate;
    std::vector<double> ranges, largest(static_cast<std::size_t>(windows)), x(static_cast<std::size_t>(n)),
        sums(static_cast<std::size_t>(n) + 1);
    ranges.reserve(std::size_t(spots * windows));
    for (long long spot = 0; spot < spots; ++spot) {
        const long long first = (length - spotLength) * (2 * spot + 1) / (2 * spots);
        std::vector<const std::vector<std::int16_t>*> channels(std::size_t(m_nSelected), nullptr);
        CHolterECGPtr chunk;
        std::size_t from = 0;
        if (m_pHolter) {
            // The measure is taken over the whole recording, so that every part of it analysed alone (a day of a
            // longer one) is brought in with the same gain. A place that cannot be read is left out: a part that
            // holds it reports the error when it reads it.
            try {
                chunk = m_pHolter->GetChunck(unsigned(first), unsigned(spotLength));
            } catch (const std::exception&) {
                continue;
            }
            for (int l = 0; chunk && l < m_nSelected; ++l) {
                const auto lead = unsigned(m_aSelected[std::size_t(l)]);
                channels[std::size_t(l)] = lead < chunk->size() ? chunk->GetLead(lead) : nullptr;
            }
        } else {
            from = std::size_t(first);
            for (int l = 0; l < m_nSelected; ++l)
                channels[std::size_t(l)] = (*m_pECG)[std::size_t(m_aSelected[std::size_t(l)])].get();
        }
        std::fill(largest.begin(), largest.end(), 0.0);
        for (int l = 0; l < m_nSelected; ++l) {
            const std::vector<std::int16_t>* c = channels[std::size_t(l)];
            if (!c || c->size() < from + std::size_t(spotLength))
                continue;
            const double scale = double(m_aLeadScale[std::size_t(l)]);
            // The median of three neighbours: a pacemaker spike, a sample wide, tells nothing of the QRS complexes'
            // size, and the complexes lose little of theirs.
            auto at = [&](int i) { return (*c)[from + std::size_t(std::clamp(i, 0, n - 1)) * std::size_t(step)]; };
            for (int i = 0; i < n; ++i) {
                const int a = at(i - 1), b = at(i), d = at(i + 1);
                x[std::size_t(i)] = double(std::max(std::min(a, b), std::min(std::max(a, b), d))) * scale;
                sums[std::size_t(i) + 1] = sums[std::size_t(i)] + x[std::size_t(i)];
            }
            for (long long w = 0; w < windows; ++w) {
                double low = 0, high = 0;
                for (int i = int(w) * perWindow; i < int(w + 1) * perWindow; ++i) {
                    const int a = std::max(0, i - half), b = std::min(n, i + half + 1);
                    const double r = x[std::size_t(i)] - (sums[std::size_t(b)] - sums[std::size_t(a)]) / (b - a);
                    low = std::min(low, r);
                    high = std::max(high, r);
                }
                largest[std::size_t(w)] = std::max(largest[std::size_t(w)], high - low);
            }
        }
        // A flat window (no signal, or a gap in the recording) tells nothing of the QRS complexes.
        std::copy_if(largest.begin(), largest.end(), std::back_inserter(ranges), [](double r) { return r > 0; });
    }
    if (ranges.empty())
        return 0;
    std::nth_element(ranges.begin(), ranges.begin() + std::ptrdiff_t(ranges.size() / 2), ranges.end());
    return ranges[ranges.size() / 2];
}

namespace {

// A square pulse in the second of samples from `from` on one lead: exactly four transitions between constant and
// changing stretches, a plateau of at least 1/20 s, and at most half a second (give or take the two edge samples,
// which a sharp step spends changing) from the first to the fourth transition. Fills the pulse's begin, end and
// amplitude (plateau - base).
bool PulseAt(const std::vector<std::int16_t>& x, std::size_t from, int rate, std::size_t& begin, std::size_t& end,
             int& amplitude, int& plateau) {
    const std::size_t to = from + std::size_t(rate);
    if (to > x.size() || from + 1 >= x.size())
        return false;
    std::size_t transitions[5] = {};
    int count = 0;
    bool changing = false;
    for (std::size_t i = from + 1; i < to; ++i) {
        const bool now = x[i] != x[i - 1];
        if (now != changing) {
            if (count == 5)
                return false;
            transitions[count++] = i;
            changing = now;
        }
    }
    if (count != 4)
        return false;
    if (int(transitions[2] - transitions[1]) < rate / 20)
        return false;
    if (int(transitions[3] - transitions[0]) > rate / 2 + 2)
        return false;
    const int base = x[from];
    plateau = x[transitions[1]];
    if (x[transitions[3]] != base || plateau == base)
        return false;
    begin = transitions[0];
    end = transitions[3];
    amplitude = plateau - base;
    return true;
}

} // namespace

void CBeatDetectorInput::FindCalibrationPulses(const std::vector<std::vector<std::int16_t>>& leads) {
    const std::size_t length = leads[0].size();
    std::size_t flat = 0;
    while (flat < length) {
        bool same = true;
        for (const auto& x : leads)
            same = same && x[flat] == x[0];
        if (!same)
            break;
        ++flat;
    }
    if (flat == 1)
        flat = 0;
    m_nAnalysisStart = std::int64_t(flat);
    m_nPulseCount = 0;

    auto pulseOnEveryLead = [&](std::size_t at, std::size_t& begin, std::size_t& end, int& amplitude) {
        std::size_t b = 0, e = 0;
        int a = 0, plateau = 0;
        begin = length;
        end = 0;
        for (const auto& x : leads) {
            if (!PulseAt(x, at, m_nInternalRate, b, e, a, plateau))
                return false;
            begin = std::min(begin, b);
            end = std::max(end, e);
            amplitude = a;
        }
        return true;
    };

    std::size_t begin = 0, end = 0;
    int amplitude = 0;
    bool found = false;
    for (std::int64_t at = flat >= 5 ? std::int64_t(flat) - 5 : 0; at >= 0 && !found; --at)
        found = pulseOnEveryLead(std::size_t(at), begin, end, amplitude);
    if (!found)
        return;
    std::vector<int> amplitudes;
    std::size_t lastBegin = begin, lastEnd = end;
    auto accept = [&](std::size_t b, std::size_t e, int a) {
        m_aPulses[std::size_t(m_nPulseCount % kPulseRing)] = std::int64_t(b);
        ++m_nPulseCount;
        amplitudes.push_back(std::abs(a));
        lastBegin = b;
        lastEnd = e;
    };
    accept(begin, end, amplitude);
    const std::size_t gap = std::size_t(m_nInternalRate) * 6 / 5;
    for (std::size_t at = lastEnd + 5; m_nPulseCount < 255 && at < length;) {
        if (pulseOnEveryLead(at, begin, end, amplitude)) {
            if (begin > lastBegin + gap)
                break;
            accept(begin, end, amplitude);
            at = end + 5;
        } else if (at > lastBegin + gap) {
            break;
        } else {
            ++at;
        }
    }
    m_nPulseAmplitude = DetectorMedian(amplitudes.data(), amplitudes.size());
    // The analysis starts after the last pulse and after the level steps that still belong to the pulse train
    // (a train that ends half-way through a pulse leaves one more plateau).
    std::size_t start = length;
    for (const auto& x : leads) {
        std::size_t e = lastEnd;
        const int base = x[lastEnd];
        const int high = std::max(int(x[lastBegin]), int(x[lastBegin + 1]));
        const int low = std::min(int(x[lastBegin]), int(x[lastBegin + 1]));
        while (e + 1 < length && e + 1 < std::size_t(2 * m_nSamplesPerMinute) &&
               (x[e + 1] == base || x[e + 1] == high || x[e + 1] == low))
            ++e;
        start = std::min(start, e);
    }
    m_nAnalysisStart = std::int64_t(start) + 1;
}

void CBeatDetectorInput::FindSlopeLevels(const std::vector<std::vector<std::int16_t>>& leads) {
    const int fallback = 18000 / m_nInternalRate / 10 * 4;
    for (int l = 0; l < m_nSelected; ++l) {
        const auto& x = leads[std::size_t(l)];
        m_aSlope[0][std::size_t(l)] = fallback;
        m_aSlope[1][std::size_t(l)] = -fallback;
        const std::size_t from = std::size_t(std::min<std::int64_t>(m_nAnalysisStart, std::int64_t(x.size())));
        if (x.size() < from + 5)
            continue;
        int largestRise = 0, largestFall = 0;
        for (std::size_t i = from + 4; i < x.size(); ++i) {
            const int d = x[i] - x[i - 4];
            largestRise = std::max(largestRise, d);
            largestFall = std::min(largestFall, d);
        }
        const int halfRise = largestRise / 2, halfFall = largestFall / 2;
        long long riseSum = 0, fallSum = 0;
        int rises = 0, falls = 0, risingRuns = 0, fallingRuns = 0;
        int run = 0, extreme = 0; // run: +1 rising, -1 falling
        auto endRun = [&] {
            if (run > 0) {
                ++risingRuns;
                if (extreme > halfRise) {
                    riseSum += extreme;
                    ++rises;
                }
            } else if (run < 0) {
                ++fallingRuns;
                if (extreme < halfFall) {
                    fallSum += extreme;
                    ++falls;
                }
            }
        };
        for (std::size_t i = from + 4; i < x.size() && (risingRuns < 128 || fallingRuns < 128); ++i) {
            const int d = x[i] - x[i - 4];
            const int sign = d > 0 ? 1 : (d < 0 ? -1 : 0);
            if (sign != 0 && sign != run) {
                endRun();
                run = sign;
                extreme = d;
            } else if (sign == run && run != 0) {
                extreme = run > 0 ? std::max(extreme, d) : std::min(extreme, d);
            }
        }
        endRun();
        if (rises > 0 && halfRise > 0)
            m_aSlope[0][std::size_t(l)] = int(riseSum / rises);
        if (falls > 0 && halfFall < 0)
            m_aSlope[1][std::size_t(l)] = int(fallSum / falls);
    }
}

} // namespace Velt::Sordel
