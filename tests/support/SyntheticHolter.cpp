#include "tests/support/SyntheticHolter.h"

#include "tests/support/BeatShapes.h"
#include "tests/support/IshneWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>

namespace Velt::TestSupport {

namespace {

constexpr std::array<std::string_view, 5> kBeatNames{"normal", "svpb", "vpb", "paced", "af"};
constexpr std::array<std::string_view, 12> kEpisodeNames{"couplet", "vrun",    "svrun",      "bigeminy",
                                                         "pause",   "af",      "paced",      "muscle",
                                                         "wander",  "leadoff", "saturation", "calibration"};

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kMaxDurationSeconds = 7.0 * 86400.0;
constexpr std::int64_t kRenderBlock = 16384; // samples per lead rendered and written at a time

// Random numbers for planning: std::mt19937_64 is fully specified, the distributions are ours (the standard
// library's are not, and would make recordings differ between library versions).
class CRandom {
public:
    explicit CRandom(std::uint64_t seed) : m_Engine(seed) {}
    double Uniform() { return static_cast<double>(m_Engine() >> 11) * 0x1.0p-53; }
    double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
    int Integer(int low, int high) { // inclusive
        return low + static_cast<int>(Uniform() * (high - low + 1));
    }
    double Normal() {
        const double u1 = 1.0 - Uniform(); // (0, 1]
        const double u2 = Uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(kTwoPi * u2);
    }
    // rate x hours, rounded up with the probability of its fraction.
    int Count(double perHour, double hours) {
        const double expected = std::max(0.0, perHour * hours);
        const double whole = std::floor(expected);
        return static_cast<int>(whole) + (Uniform() < expected - whole ? 1 : 0);
    }

private:
    std::mt19937_64 m_Engine;
};

// Counter-based noise: a value per (stream, sample) that does not depend on the order of rendering.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Roughly Gaussian noise with standard deviation 1 (sum of three uniforms).
float NoiseAt(std::uint64_t stream, std::int64_t sample) {
    const std::uint64_t h = Mix(stream ^ (static_cast<std::uint64_t>(sample) * 0xD1B54A32D192ED03ULL));
    const auto a = static_cast<float>(h & 0x1FFFFF);
    const auto b = static_cast<float>((h >> 21) & 0x1FFFFF);
    const auto c = static_cast<float>((h >> 42) & 0x1FFFFF);
    return ((a + b + c) * (1.0F / 2097152.0F) - 1.5F) * 2.0F;
}

// Sinusoids by a phase that is an exact function of the sample index (32-bit fixed point) and a table.
class CSineTable {
public:
    CSineTable() {
        for (std::size_t i = 0; i < m_Table.size(); ++i) {
            m_Table[i] = static_cast<float>(std::sin(kTwoPi * static_cast<double>(i) / m_Table.size()));
        }
    }
    static std::uint32_t Step(double hertz, int samplingRate) {
        return static_cast<std::uint32_t>(std::llround(hertz / samplingRate * 4294967296.0));
    }
    float At(std::int64_t sample, std::uint32_t step, std::uint32_t phase = 0) const {
        const auto p = static_cast<std::uint32_t>(static_cast<std::uint64_t>(sample) * step) + phase;
        return m_Table[p >> 20];
    }

private:
    std::array<float, 4096> m_Table{};
};

const CSineTable& Sines() {
    static const CSineTable table;
    return table;
}

// The events that interrupt sinus rhythm for a few beats.
enum class EEvent { Svpb, Vpb, Couplet, VentricularRun, SupraventricularRun, Bigeminy, Pause, AvBlock };

struct SScheduledEvent {
    double time;
    EEvent event;
};

struct SRhythmEpisode {
    double start;
    double end;
    EEpisodeKind kind; // AtrialFibrillation or Paced
};

struct SPlannedBeat {
    double time;
    EBeatType type;
    bool blocked = false; // a sinus P wave that is not conducted: drawn, but no beat
};

// What an artefact or f-wave stretch does to the signal.
struct SSignalEpisode {
    EEpisodeKind kind;
    std::int64_t start;
    std::int64_t end; // inclusive
    int lead;         // kAllLeads or one lead
    float amplitude;  // microvolts (muscle, wander, f-waves); counts level (lead-off); sign (saturation)
    std::uint32_t step1 = 0;
    std::uint32_t step2 = 0;
    std::uint32_t step3 = 0; // slow amplitude swing of the f-waves
    std::uint64_t stream = 0;
};

} // namespace

std::string_view BeatTypeName(EBeatType type) {
    return kBeatNames[static_cast<std::size_t>(type)];
}

std::string_view EpisodeKindName(EEpisodeKind kind) {
    return kEpisodeNames[static_cast<std::size_t>(kind)];
}

std::optional<EBeatType> BeatTypeFromName(std::string_view name) {
    for (std::size_t i = 0; i < kBeatNames.size(); ++i) {
        if (kBeatNames[i] == name) {
            return static_cast<EBeatType>(i);
        }
    }
    return std::nullopt;
}

std::optional<EEpisodeKind> EpisodeKindFromName(std::string_view name) {
    for (std::size_t i = 0; i < kEpisodeNames.size(); ++i) {
        if (kEpisodeNames[i] == name) {
            return static_cast<EEpisodeKind>(i);
        }
    }
    return std::nullopt;
}

SEventMix SEventMix::None() {
    return {};
}

SEventMix SEventMix::Typical() {
    SEventMix mix;
    mix.svpbPerHour = 12;
    mix.vpbPerHour = 15;
    mix.coupletsPerHour = 0.5;
    mix.ventricularRunsPerHour = 0.15;
    mix.supraventricularRunsPerHour = 0.3;
    mix.bigeminyPerHour = 0.2;
    mix.pausesPerHour = 0.2;
    mix.afEpisodesPerHour = 0.08;
    mix.pacedEpisodesPerHour = 0.04;
    mix.muscleNoisePerHour = 2;
    mix.baselineWanderPerHour = 1;
    mix.leadOffPerHour = 0.15;
    mix.saturationPerHour = 0.15;
    mix.calibrationSeconds = 4;
    return mix;
}

void SSyntheticHolterOptions::Validate() const {
    auto fail = [](const std::string& text) { throw std::invalid_argument(text); };
    if (leads < 1 || leads > 12) {
        fail("Lead count must be 1 to 12, not " + std::to_string(leads));
    }
    if (!leadCodes.empty() && static_cast<int>(leadCodes.size()) != leads) {
        fail("Give one lead code per lead (" + std::to_string(leads) + "), not " + std::to_string(leadCodes.size()));
    }
    if (samplingRate < 128 || samplingRate > 1000) {
        fail("Sampling rate must be 128 to 1000 Hz, not " + std::to_string(samplingRate));
    }
    if (!(resolutionMicrovolts >= 2.5 && resolutionMicrovolts <= 10.0)) {
        fail("Resolution must be 2.5 to 10 microvolts per count, not " + std::to_string(resolutionMicrovolts));
    }
    if (!(durationSeconds > 0 && durationSeconds <= kMaxDurationSeconds)) {
        fail("Duration must be more than 0 and at most 7 days, not " + std::to_string(durationSeconds) + " s");
    }
    if (static_cast<double>(leads) * samplingRate * durationSeconds > INT32_MAX) {
        fail("The recording is too long for an ISHNE file: leads x samples must stay below 2^31");
    }
    if (!(dayHeartRate >= 30 && dayHeartRate <= 150 && nightHeartRate >= 30 && nightHeartRate <= 150)) {
        fail("Heart rates must be 30 to 150 bpm");
    }
    if (!(noiseMicrovolts >= 0 && breathingBaselineMicrovolts >= 0)) {
        fail("Noise and breathing amplitudes must not be negative");
    }
    if (!leadNoiseMicrovolts.empty() && static_cast<int>(leadNoiseMicrovolts.size()) != leads) {
        fail("Give one noise amplitude per lead (" + std::to_string(leads) + "), not " +
             std::to_string(leadNoiseMicrovolts.size()));
    }
    if (mix.oneLeadNoiseLead < -1 || mix.oneLeadNoiseLead >= leads) {
        fail("The lead of one-lead noise must be -1 or a lead of the recording, not " +
             std::to_string(mix.oneLeadNoiseLead));
    }
    for (double noise : leadNoiseMicrovolts) {
        if (!(noise >= 0)) {
            fail("Noise and breathing amplitudes must not be negative");
        }
    }
    if (!(beatGain >= 0.25 && beatGain <= 4.0)) {
        fail("The beat gain must be 0.25 to 4, not " + std::to_string(beatGain));
    }
    if (!(svpbAberration >= 0.0 && svpbAberration <= 3.0)) {
        fail("The supraventricular aberration must be 0 to 3, not " + std::to_string(svpbAberration));
    }
    if (!(qrsWidth >= 0.5 && qrsWidth <= 2.0)) {
        fail("The QRS width factor must be 0.5 to 2, not " + std::to_string(qrsWidth));
    }
    if (!(signalGain >= 0.25 && signalGain <= 8.0)) {
        fail("The signal gain must be 0.25 to 8, not " + std::to_string(signalGain));
    }
    if (!(tWaveGain >= 0.25 && tWaveGain <= 6.0)) {
        fail("The T-wave gain must be 0.25 to 6, not " + std::to_string(tWaveGain));
    }
    if (!(wanderMicrovolts >= 0 && wanderMicrovolts <= 5000 && muscleNoiseMicrovolts >= 0 &&
          muscleNoiseMicrovolts <= 2000)) {
        fail("Wander amplitudes must be 0 to 5000 uV and muscle noise amplitudes 0 to 2000 uV");
    }
    for (const double rate : {ventricularRunRate, supraventricularRunRate})
        if (rate != 0 && !(rate >= 60 && rate <= 300))
            fail("Run rates must be 0 (at random) or 60 to 300 bpm, not " + std::to_string(rate));
    for (const int beats : {ventricularRunBeats, supraventricularRunBeats})
        if (beats != 0 && (beats < 3 || beats > 200))
            fail("Run lengths must be 0 (at random) or 3 to 200 beats, not " + std::to_string(beats));
    if (avBlockBeats != 0 && (avBlockBeats < 2 || avBlockBeats > 10000))
        fail("The conducted beats of a 2:1 block must be 0 (at random) or 2 to 10000, not " +
             std::to_string(avBlockBeats));
    if (bigeminyMinCycles < 1 || bigeminyMaxCycles < bigeminyMinCycles || bigeminyMaxCycles > 10000) {
        fail("Bigeminy cycles must be 1 to 10000, the least first, not " + std::to_string(bigeminyMinCycles) + " to " +
             std::to_string(bigeminyMaxCycles));
    }
    if (!(breathingArrhythmia >= 0 && breathingArrhythmia <= 0.2)) {
        fail("The sinus arrhythmia must be 0 to 0.2, not " + std::to_string(breathingArrhythmia));
    }
    if (svpbPrematurity != 0 && !(svpbPrematurity >= 0.5 && svpbPrematurity <= 0.95)) {
        fail("The prematurity of supraventricular beats must be 0 (at random) or 0.5 to 0.95, not " +
             std::to_string(svpbPrematurity));
    }
    if (ventricularForms < 1 || ventricularForms > 4) {
        fail("Ventricular forms must be 1 to 4, not " + std::to_string(ventricularForms));
    }
    const double rates[] = {mix.svpbPerHour,
                            mix.vpbPerHour,
                            mix.coupletsPerHour,
                            mix.ventricularRunsPerHour,
                            mix.supraventricularRunsPerHour,
                            mix.bigeminyPerHour,
                            mix.pausesPerHour,
                            mix.afEpisodesPerHour,
                            mix.pacedEpisodesPerHour,
                            mix.muscleNoisePerHour,
                            mix.oneLeadNoisePerHour,
                            mix.baselineWanderPerHour,
                            mix.leadOffPerHour,
                            mix.saturationPerHour,
                            mix.calibrationSeconds,
                            mix.avBlockPerHour};
    for (double rate : rates) {
        if (!(rate >= 0 && rate <= 100000)) {
            fail("Event rates and the calibration time must be 0 or more");
        }
    }
    if (start.month < 1 || start.month > 12 || start.day < 1 || start.day > 31 || start.hour < 0 || start.hour > 23 ||
        start.minute < 0 || start.minute > 59 || start.second < 0 || start.second > 59 || start.year < 1 ||
        start.year > 9999) {
        fail("Start date and time are not valid");
    }
}

std::size_t SHolterTruth::CountBeats(EBeatType type) const {
    return static_cast<std::size_t>(
        std::count_if(beats.begin(), beats.end(), [type](const SBeat& b) { return b.type == type; }));
}

std::vector<SEpisode> SHolterTruth::EpisodesOf(EEpisodeKind kind) const {
    std::vector<SEpisode> out;
    std::copy_if(episodes.begin(), episodes.end(), std::back_inserter(out),
                 [kind](const SEpisode& e) { return e.kind == kind; });
    return out;
}

struct CSyntheticHolter::SImpl {
    SSyntheticHolterOptions options;
    SHolterTruth truth;
    CBeatShapes shapes;
    struct SRenderBeat {
        std::int64_t sample;
        EBeatType type;
        std::uint8_t band;
        float gain;
        std::uint8_t form = 0; // of a ventricular beat: bit 0 inverts the even leads, bit 1 the odd ones
        bool blocked = false;  // a P wave alone
    };
    std::vector<SRenderBeat> beats;
    std::vector<SSignalEpisode> signalEpisodes;
    std::uint32_t breathingStep = 0;
    float invResolution = 0;

    explicit SImpl(const SSyntheticHolterOptions& o)
        : options(o), shapes(o.samplingRate, o.leadCodes.empty() ? DefaultLeadCodes(o.leads) : o.leadCodes, o.qrsWidth,
                             o.tWaveGain, o.inferiorVentricularAxis, o.svpbAberration) {}

    double Sample(double seconds) const { return seconds * options.samplingRate; }
    std::int64_t SampleOf(double seconds) const { return std::llround(Sample(seconds)); }

    void Plan();
    void PlanArtefacts(CRandom& random, double hours, double from, double to);
    void RenderBlock(std::int64_t first, std::int64_t count, std::span<std::int16_t> out,
                     std::vector<float>& scratch) const;
};

namespace {

// The sinus node: heart rate by time of day (asleep 00:00-06:00, awake 08:00-22:00, blended between), a slow
// random drift (activity), breathing (sinus arrhythmia) and a little beat-to-beat jitter.
class CSinusNode {
public:
    CSinusNode(const SSyntheticHolterOptions& options, std::uint64_t seed)
        : m_Random(seed), m_dDay(options.dayHeartRate), m_dNight(options.nightHeartRate),
          m_dStartOfDay(options.start.hour * 3600.0 + options.start.minute * 60.0 + options.start.second),
          m_dBreathing(options.breathingArrhythmia) {}

    double RR(double t) {
        const double dt = std::max(0.0, t - m_dLastTime);
        m_dLastTime = t;
        // Ornstein-Uhlenbeck drift of log heart rate: time constant 5 min, spread 8 %.
        const double decay = std::exp(-dt / 300.0);
        m_dDrift = m_dDrift * decay + 0.08 * std::sqrt(1.0 - decay * decay) * m_Random.Normal();
        const double hr = BaseRate(t) * std::exp(m_dDrift);
        const double breathing = 1.0 + m_dBreathing * std::sin(kTwoPi * 0.25 * t);
        const double rr = 60.0 / hr * breathing * (1.0 + 0.012 * m_Random.Normal());
        return std::clamp(rr, 0.33, 1.9);
    }

private:
    double BaseRate(double t) const {
        const double hour = std::fmod((m_dStartOfDay + t) / 3600.0, 24.0);
        double asleep = 0; // 1 asleep, 0 awake
        if (hour < 6) {
            asleep = 1;
        } else if (hour < 8) {
            asleep = 0.5 + 0.5 * std::cos(std::numbers::pi * (hour - 6) / 2);
        } else if (hour >= 22) {
            asleep = 0.5 - 0.5 * std::cos(std::numbers::pi * (hour - 22) / 2);
        }
        return m_dDay + (m_dNight - m_dDay) * asleep;
    }

    CRandom m_Random;
    double m_dDay;
    double m_dNight;
    double m_dStartOfDay;
    double m_dBreathing;
    double m_dDrift = 0;
    double m_dLastTime = 0;
};

} // namespace

void CSyntheticHolter::SImpl::Plan() {
    const int fs = options.samplingRate;
    truth.samplingRate = fs;
    truth.leads = options.leads;
    truth.leadCodes = options.leadCodes.empty() ? DefaultLeadCodes(options.leads) : options.leadCodes;
    truth.resolutionNanovolts = static_cast<int>(std::lround(options.resolutionMicrovolts * 1000.0));
    truth.samplesPerLead = std::max<std::int64_t>(1, std::llround(options.durationSeconds * fs));
    truth.start = options.start;
    truth.seed = options.seed;
    truth.sampleCountPerLead = options.sampleCountPerLead;
    invResolution = 1000.0F / static_cast<float>(truth.resolutionNanovolts);
    breathingStep = CSineTable::Step(0.25, fs);

    const double duration = static_cast<double>(truth.samplesPerLead) / fs;
    const double hours = duration / 3600.0;
    const SEventMix& mix = options.mix;
    // Separate random streams, so that asking for more artefacts leaves the rhythm as it was, and so on.
    CRandom eventRandom(Mix(options.seed ^ 0x1111));
    CRandom patternRandom(Mix(options.seed ^ 0x2222));
    CRandom artefactRandom(Mix(options.seed ^ 0x3333));
    CSinusNode sinus(options, Mix(options.seed ^ 0x4444));

    const double calibration = std::min(mix.calibrationSeconds, duration / 4);
    if (SampleOf(calibration) >= 1) {
        const std::int64_t end = std::min(truth.samplesPerLead, SampleOf(calibration)) - 1;
        truth.episodes.push_back({EEpisodeKind::Calibration, 0, end, kAllLeads});
        signalEpisodes.push_back({EEpisodeKind::Calibration, 0, end, kAllLeads, 1000.0F});
    }
    const double endLimit = duration - 0.35; // no beat whose QRS would be cut at the end

    // Discrete events, at random times after the calibration.
    std::vector<SScheduledEvent> events;
    const double eventFrom = calibration + 3.0;
    const double eventTo = duration - std::min(30.0, duration / 10);
    if (eventTo > eventFrom) {
        const std::pair<double, EEvent> rates[] = {{mix.svpbPerHour, EEvent::Svpb},
                                                   {mix.vpbPerHour, EEvent::Vpb},
                                                   {mix.coupletsPerHour, EEvent::Couplet},
                                                   {mix.ventricularRunsPerHour, EEvent::VentricularRun},
                                                   {mix.supraventricularRunsPerHour, EEvent::SupraventricularRun},
                                                   {mix.bigeminyPerHour, EEvent::Bigeminy},
                                                   {mix.pausesPerHour, EEvent::Pause}};
        for (const auto& [rate, event] : rates) {
            const int n = eventRandom.Count(rate, hours);
            for (int i = 0; i < n; ++i) {
                events.push_back({eventRandom.Uniform(eventFrom, eventTo), event});
            }
        }
        // Drawn only when asked for, so that the recordings without it stay as they were.
        if (mix.avBlockPerHour > 0)
            for (int i = 0, n = eventRandom.Count(mix.avBlockPerHour, hours); i < n; ++i)
                events.push_back({eventRandom.Uniform(eventFrom, eventTo), EEvent::AvBlock});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const SScheduledEvent& a, const SScheduledEvent& b) { return a.time < b.time; });

    // Rhythm episodes (atrial fibrillation, pacing), never overlapping, at least 10 s apart.
    std::vector<SRhythmEpisode> rhythm;
    if (eventTo > eventFrom) {
        const double cap = (eventTo - eventFrom) / 4;
        const std::tuple<double, EEpisodeKind, double, double> kinds[] = {
            {mix.afEpisodesPerHour, EEpisodeKind::AtrialFibrillation, 300.0, 1200.0},
            {mix.pacedEpisodesPerHour, EEpisodeKind::Paced, 120.0, 600.0}};
        for (const auto& [rate, kind, shortest, longest] : kinds) {
            const int n = eventRandom.Count(rate, hours);
            for (int i = 0; i < n; ++i) {
                const double length = std::min(eventRandom.Uniform(shortest, longest), cap);
                const double start = eventRandom.Uniform(eventFrom, std::max(eventFrom, eventTo - length));
                rhythm.push_back({start, start + length, kind});
            }
        }
        std::stable_sort(rhythm.begin(), rhythm.end(),
                         [](const SRhythmEpisode& a, const SRhythmEpisode& b) { return a.start < b.start; });
        double lastEnd = -1e9;
        std::vector<SRhythmEpisode> kept;
        for (SRhythmEpisode e : rhythm) {
            const double length = e.end - e.start;
            e.start = std::max(e.start, lastEnd + 10.0);
            e.end = std::min(e.start + length, endLimit - 2.0);
            if (e.end - e.start >= 5.0) {
                kept.push_back(e);
                lastEnd = e.end;
            }
        }
        rhythm = std::move(kept);
    }
    if (options.afThroughout) {
        rhythm = {{calibration, endLimit, EEpisodeKind::AtrialFibrillation}};
    }

    std::vector<SPlannedBeat> planned;
    auto emit = [&](double time, EBeatType type) {
        if (time >= endLimit) {
            return false;
        }
        planned.push_back({time, type});
        return true;
    };
    auto episode = [&](EEpisodeKind kind, double from, double to) {
        truth.episodes.push_back({kind, SampleOf(from), SampleOf(to), kAllLeads});
    };
    // After ectopic beats the sinus node goes on at its own pace: the next sinus beat falls on its grid.
    auto compensated = [](double lastSinus, double lastEctopic, double rr) {
        return lastSinus + std::ceil((lastEctopic - lastSinus) / rr + 0.8) * rr;
    };

    double t = calibration + patternRandom.Uniform(0.3, 0.8);
    double previous = -1; // time of the last beat
    int sinceEvent = 0;
    std::size_t nextEvent = 0;
    std::size_t nextRhythm = 0;
    CRandom& r = patternRandom;
    while (t < endLimit) {
        if (nextRhythm < rhythm.size() && t >= rhythm[nextRhythm].start) {
            const SRhythmEpisode& e = rhythm[nextRhythm++];
            const bool af = e.kind == EEpisodeKind::AtrialFibrillation;
            const double afRate = r.Uniform(85, 125);
            const double pacedRR = 60.0 / (r.Uniform() < 0.5 ? 60.0 : 70.0);
            double first = -1;
            double last = -1;
            for (double tt = t; tt < e.end;
                 tt += af ? std::max(0.32, 60.0 / afRate * r.Uniform(0.55, 1.45)) : pacedRR) {
                if (!emit(tt, af ? EBeatType::AfConducted : EBeatType::Paced)) {
                    break;
                }
                first = first < 0 ? tt : first;
                last = tt;
            }
            if (first >= 0) {
                episode(e.kind, first, last);
                if (af) {
                    const std::int64_t from = SampleOf(first);
                    const std::int64_t to = SampleOf(last);
                    SSignalEpisode f{EEpisodeKind::AtrialFibrillation, from, to, kAllLeads,
                                     static_cast<float>(r.Uniform(40, 90))};
                    f.step1 = CSineTable::Step(r.Uniform(5.0, 7.5), fs);
                    f.step2 = CSineTable::Step(r.Uniform(3.3, 4.6), fs);
                    f.step3 = CSineTable::Step(r.Uniform(0.2, 0.5), fs);
                    signalEpisodes.push_back(f);
                }
                previous = last;
                t = last + std::max(sinus.RR(last), af ? 0.6 : pacedRR);
            }
            sinceEvent = 0;
            continue;
        }
        while (nextEvent < events.size() && events[nextEvent].time < t - 60.0) {
            ++nextEvent;
        }
        if (nextEvent < events.size() && t >= events[nextEvent].time && sinceEvent >= 3 && previous >= 0) {
            const EEvent event = events[nextEvent++].event;
            const double rr = t - previous;
            const double sinusBeat = previous;
            sinceEvent = 0;
            switch (event) {
            case EEvent::Svpb: {
                // The draw is the same either way, so that a given prematurity leaves the rest of the plan as it was.
                const double drawn = r.Uniform(0.55, 0.72);
                const double fraction =
                    options.svpbPrematurity > 0 ? options.svpbPrematurity - 0.03 * (0.72 - drawn) / 0.17 : drawn;
                const double s = previous + fraction * rr;
                if (emit(s, EBeatType::Supraventricular)) {
                    previous = s;
                }
                t = s + rr * r.Uniform(1.0, 1.1); // the ectopic beat resets the sinus node
                break;
            }
            case EEvent::Vpb: {
                const double v = previous + r.Uniform(0.5, 0.65) * rr;
                if (emit(v, EBeatType::Ventricular)) {
                    previous = v;
                }
                t = compensated(sinusBeat, v, rr);
                break;
            }
            case EEvent::Couplet:
            case EEvent::VentricularRun: {
                int n = event == EEvent::Couplet ? 2 : r.Integer(3, 8);
                double interval =
                    event == EEvent::Couplet ? std::max(0.32, r.Uniform(0.45, 0.6) * rr) : 60.0 / r.Uniform(140, 200);
                // A run of a given rate or length still draws its own, so that the rest of the plan stays the same.
                if (event == EEvent::VentricularRun && options.ventricularRunBeats > 0)
                    n = options.ventricularRunBeats;
                if (event == EEvent::VentricularRun && options.ventricularRunRate > 0)
                    interval = 60.0 / options.ventricularRunRate;
                const double first = previous + r.Uniform(0.5, 0.6) * rr;
                double v = first;
                int emitted = 0;
                for (; emitted < n && emit(v, EBeatType::Ventricular); ++emitted, v += interval) {
                    previous = v;
                }
                if (emitted == n) {
                    episode(event == EEvent::Couplet ? EEpisodeKind::Couplet : EEpisodeKind::VentricularRun, first,
                            previous);
                }
                t = compensated(sinusBeat, previous, rr);
                break;
            }
            case EEvent::SupraventricularRun: {
                int n = r.Integer(3, 10);
                double interval = 60.0 / r.Uniform(130, 180);
                if (options.supraventricularRunBeats > 0)
                    n = options.supraventricularRunBeats;
                if (options.supraventricularRunRate > 0)
                    interval = 60.0 / options.supraventricularRunRate;
                const double first = previous + r.Uniform(0.55, 0.7) * rr;
                double s = first;
                int emitted = 0;
                for (; emitted < n && emit(s, EBeatType::Supraventricular); ++emitted, s += interval) {
                    previous = s;
                }
                if (emitted == n) {
                    episode(EEpisodeKind::SupraventricularRun, first, previous);
                }
                t = previous + rr * r.Uniform(1.05, 1.2);
                break;
            }
            case EEvent::Bigeminy: {
                const int cycles = r.Integer(options.bigeminyMinCycles, options.bigeminyMaxCycles);
                double normal = previous;
                double cycleRR = rr;
                double firstV = -1;
                double lastV = -1;
                for (int k = 0; k < cycles; ++k) {
                    const double v = normal + r.Uniform(0.55, 0.65) * cycleRR;
                    if (!emit(v, EBeatType::Ventricular)) {
                        break;
                    }
                    firstV = firstV < 0 ? v : firstV;
                    lastV = v;
                    previous = v;
                    normal += 2 * cycleRR;
                    if (k + 1 < cycles) {
                        if (!emit(normal, EBeatType::Normal)) {
                            break;
                        }
                        previous = normal;
                        cycleRR = sinus.RR(normal);
                    }
                }
                if (lastV > firstV) {
                    episode(EEpisodeKind::Bigeminy, firstV, lastV);
                }
                t = std::max(normal, previous + 0.8 * cycleRR);
                break;
            }
            case EEvent::AvBlock: {
                // The sinus node goes on at its pace; every other P wave finds the AV node refractory.
                const int n = options.avBlockBeats > 0 ? options.avBlockBeats : r.Integer(10, 40);
                double p = t;
                for (int k = 0; k < n && p < endLimit; ++k) {
                    planned.push_back({p, EBeatType::Normal, true});
                    const double conducted = p + sinus.RR(p);
                    if (!emit(conducted, EBeatType::Normal)) {
                        break;
                    }
                    previous = conducted;
                    p = conducted + sinus.RR(conducted);
                }
                t = p;
                break;
            }
            case EEvent::Pause: {
                // A sinus arrest of 2.2 to 3.6 s; the truth lists it below, with every other RR interval over the
                // pause threshold, when it is longer than that.
                const double pause = std::max(r.Uniform(2.2, 3.6), 1.6 * rr);
                if (previous + pause < endLimit) {
                    t = previous + pause;
                }
                break;
            }
            }
            continue;
        }
        emit(t, EBeatType::Normal);
        previous = t;
        t += sinus.RR(t);
        ++sinceEvent;
    }

    // Beats as samples, with their shape band (by the RR before them) and a gain that breathes; multiform
    // ventricular beats take their forms from a stream of their own.
    CRandom formRandom(Mix(options.seed ^ 0x6666));
    double last = -1;
    for (const SPlannedBeat& p : planned) {
        const std::int64_t sample = SampleOf(p.time);
        if (p.blocked) {
            beats.push_back({sample, p.type, 0, static_cast<float>(options.beatGain), 0, true});
            continue;
        }
        if (!truth.beats.empty() && sample <= truth.beats.back().sample) {
            continue; // cannot happen with RR >= 0.32 s, kept as a guard for the truth's strict order
        }
        truth.beats.push_back({sample, p.type});
        const double rr = last < 0 ? 1.0 : p.time - last;
        last = p.time;
        const float gain = static_cast<float>(
            options.beatGain * (1.0 + 0.05 * std::sin(kTwoPi * 0.25 * p.time + 1.0) + 0.02 * patternRandom.Normal()));
        const int form = p.type == EBeatType::Ventricular && options.ventricularForms > 1
                             ? formRandom.Integer(0, options.ventricularForms - 1)
                             : 0;
        beats.push_back({sample, p.type, static_cast<std::uint8_t>(CBeatShapes::RrBand(rr)), gain,
                         static_cast<std::uint8_t>(form)});
    }
    // A pause is any RR interval over the threshold, whatever made it (a sinus arrest, a long compensatory pause at a
    // slow rate, the end of a run): the truth lists them all, as the rhythm analysis would find them. The intervals
    // are those of the beats' samples, so that one that rounds to the threshold itself is no pause here either.
    for (std::size_t i = 1; i < truth.beats.size(); ++i) {
        const std::int64_t from = truth.beats[i - 1].sample;
        const std::int64_t to = truth.beats[i].sample;
        if (static_cast<double>(to - from) > kPauseMinimumSeconds * fs) {
            truth.episodes.push_back({EEpisodeKind::Pause, from, to, kAllLeads});
        }
    }

    PlanArtefacts(artefactRandom, hours, calibration, duration);
    std::stable_sort(truth.episodes.begin(), truth.episodes.end(), [](const SEpisode& a, const SEpisode& b) {
        return a.start != b.start ? a.start < b.start : a.kind < b.kind;
    });
}

void CSyntheticHolter::SImpl::PlanArtefacts(CRandom& random, double hours, double from, double to) {
    const int fs = options.samplingRate;
    const double cap = std::max(1.0, (to - from) / 8);
    // The last kind is muscle noise again, on one lead only.
    const std::tuple<double, EEpisodeKind, double, double, bool> kinds[] = {
        {options.mix.muscleNoisePerHour, EEpisodeKind::MuscleNoise, 3.0, 20.0, false},
        {options.mix.baselineWanderPerHour, EEpisodeKind::BaselineWander, 10.0, 60.0, false},
        {options.mix.leadOffPerHour, EEpisodeKind::LeadOff, 5.0, 60.0, false},
        {options.mix.saturationPerHour, EEpisodeKind::Saturation, 2.0, 10.0, false},
        {options.mix.oneLeadNoisePerHour, EEpisodeKind::MuscleNoise, 3.0, 20.0, true}};
    if (to - from < 2.0) {
        return;
    }
    for (const auto& [rate, kind, shortest, longest, oneLead] : kinds) {
        const int n = random.Count(rate, hours);
        for (int i = 0; i < n; ++i) {
            const double length = std::min(random.Uniform(shortest, longest), cap);
            const double start = random.Uniform(from, std::max(from, to - length));
            SSignalEpisode e{kind, SampleOf(start), std::min(truth.samplesPerLead - 1, SampleOf(start + length)),
                             kAllLeads, 0};
            e.stream = Mix(options.seed ^ (0x5555 + static_cast<std::uint64_t>(signalEpisodes.size())));
            switch (kind) {
            case EEpisodeKind::MuscleNoise:
                e.amplitude = static_cast<float>(random.Uniform(40, 150));
                if (options.muscleNoiseMicrovolts > 0) {
                    e.amplitude = static_cast<float>(options.muscleNoiseMicrovolts);
                }
                if (oneLead) {
                    e.lead = options.leads > 1 ? random.Integer(0, options.leads - 1) : 0;
                    if (options.mix.oneLeadNoiseLead >= 0) {
                        e.lead = options.mix.oneLeadNoiseLead;
                    }
                }
                break;
            case EEpisodeKind::BaselineWander:
                e.amplitude = static_cast<float>(random.Uniform(400, 1500));
                if (options.wanderMicrovolts > 0) {
                    e.amplitude = static_cast<float>(options.wanderMicrovolts);
                }
                e.step1 = CSineTable::Step(random.Uniform(0.15, 0.6), fs);
                e.step2 = CSineTable::Step(random.Uniform(0.05, 0.12), fs);
                break;
            case EEpisodeKind::LeadOff: {
                // A lead that came off reads flat: at zero, or at a rail when the amplifier is driven there.
                const double which = random.Uniform();
                e.amplitude = which < 0.5 ? 0.0F : (which < 0.75 ? 32767.0F : -32767.0F);
                e.lead = options.leads > 1 ? random.Integer(0, options.leads - 1) : 0;
                break;
            }
            case EEpisodeKind::Saturation:
                e.amplitude = random.Uniform() < 0.5 ? 1.0F : -1.0F;
                e.lead = options.leads > 1 ? random.Integer(0, options.leads - 1) : 0;
                break;
            default:
                break;
            }
            signalEpisodes.push_back(e);
            truth.episodes.push_back({kind, e.start, e.end, e.lead});
        }
    }
    if (options.wanderThroughout) {
        // From a stream of its own, so that the episodes above stay as they are.
        CRandom own(Mix(options.seed ^ 0x7777));
        SSignalEpisode e{
            EEpisodeKind::BaselineWander, SampleOf(from), truth.samplesPerLead - 1, kAllLeads,
            static_cast<float>(options.wanderMicrovolts > 0 ? options.wanderMicrovolts : own.Uniform(400, 1500))};
        e.step1 = CSineTable::Step(own.Uniform(0.15, 0.6), fs);
        e.step2 = CSineTable::Step(own.Uniform(0.05, 0.12), fs);
        e.stream = Mix(options.seed ^ (0x5555 + static_cast<std::uint64_t>(signalEpisodes.size())));
        signalEpisodes.push_back(e);
        truth.episodes.push_back({e.kind, e.start, e.end, e.lead});
    }
}

void CSyntheticHolter::SImpl::RenderBlock(std::int64_t first, std::int64_t count, std::span<std::int16_t> out,
                                          std::vector<float>& acc) const {
    const int leads = options.leads;
    const auto n = static_cast<std::size_t>(count);
    acc.assign(n * static_cast<std::size_t>(leads), 0.0F);
    const std::int64_t last = first + count; // exclusive
    const int before = shapes.Before();
    const int length = shapes.Length();

    // Beats: every shape that overlaps the block.
    auto it = std::lower_bound(beats.begin(), beats.end(), first - (length - before),
                               [](const SRenderBeat& b, std::int64_t s) { return b.sample < s; });
    for (; it != beats.end() && it->sample - before < last; ++it) {
        const std::int64_t shapeStart = it->sample - before;
        const std::int64_t from = std::max(first, shapeStart);
        const std::int64_t to = std::min(last, shapeStart + length);
        for (int lead = 0; lead < leads; ++lead) {
            const float* shape =
                (it->blocked ? shapes.BlockedPWave(lead) : shapes.Shape(it->type, it->band, lead)).data() +
                (from - shapeStart);
            float* dst = acc.data() + static_cast<std::size_t>(lead) * n + (from - first);
            const float gain = ((it->form >> (lead & 1)) & 1) != 0 ? -it->gain : it->gain;
            for (std::int64_t i = 0; i < to - from; ++i) {
                dst[i] += gain * shape[i];
            }
        }
    }

    // Breathing baseline and white noise.
    const CSineTable& sines = Sines();
    const auto breathing = static_cast<float>(options.breathingBaselineMicrovolts);
    for (int lead = 0; lead < leads; ++lead) {
        const auto noise = static_cast<float>(options.leadNoiseMicrovolts.empty()
                                                  ? options.noiseMicrovolts
                                                  : options.leadNoiseMicrovolts[static_cast<std::size_t>(lead)]);
        float* dst = acc.data() + static_cast<std::size_t>(lead) * n;
        const float breathingGain = breathing * shapes.BreathingGain(lead);
        const std::uint64_t stream = Mix(options.seed * 131 + static_cast<std::uint64_t>(lead));
        const auto phase = static_cast<std::uint32_t>(lead * 0x10000000U);
        for (std::size_t i = 0; i < n; ++i) {
            const std::int64_t s = first + static_cast<std::int64_t>(i);
            float v = breathingGain * sines.At(s, breathingStep, phase);
            if (noise > 0) {
                v += noise * NoiseAt(stream, s);
            }
            dst[i] += v;
        }
    }

    // Episodes that add to the signal in microvolts.
    for (const SSignalEpisode& e : signalEpisodes) {
        if (e.end < first || e.start >= last) {
            continue;
        }
        const std::int64_t from = std::max(first, e.start);
        const std::int64_t to = std::min(last - 1, e.end);
        for (int lead = 0; lead < leads; ++lead) {
            if (e.lead != kAllLeads && e.lead != lead) {
                continue;
            }
            float* row = acc.data() + static_cast<std::size_t>(lead) * n;
            auto dst = [&](std::int64_t s) -> float& { return row[s - first]; };
            const std::uint64_t stream = e.stream + static_cast<std::uint64_t>(lead);
            switch (e.kind) {
            case EEpisodeKind::AtrialFibrillation: {
                // Two unrelated rhythms and a slow swing of amplitude keep the f-waves from looking regular.
                const float gain = e.amplitude * shapes.FWaveGain(lead);
                for (std::int64_t s = from; s <= to; ++s) {
                    dst(s) += gain * (1.0F + 0.4F * sines.At(s, e.step3)) *
                              (sines.At(s, e.step1) + 0.45F * sines.At(s, e.step2, 0x40000000U));
                }
                break;
            }
            case EEpisodeKind::MuscleNoise:
                for (std::int64_t s = from; s <= to; ++s) {
                    dst(s) += e.amplitude * NoiseAt(stream, s);
                }
                break;
            case EEpisodeKind::BaselineWander: {
                // Raised-cosine edges of 2 s so the wander starts and stops smoothly.
                const double edge = 2.0 * options.samplingRate;
                for (std::int64_t s = from; s <= to; ++s) {
                    const double inside = static_cast<double>(std::min(s - e.start, e.end - s));
                    const float ramp = inside >= edge
                                           ? 1.0F
                                           : static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * inside / edge));
                    dst(s) +=
                        ramp * e.amplitude *
                        (sines.At(s, e.step1) + 0.6F * sines.At(s, e.step2, static_cast<std::uint32_t>(lead) << 28));
                }
                break;
            }
            default:
                break;
            }
        }
    }

    // To counts, at the signal's gain; then the episodes that act on counts.
    const float toCounts = invResolution * static_cast<float>(options.signalGain);
    for (int lead = 0; lead < leads; ++lead) {
        const float* src = acc.data() + static_cast<std::size_t>(lead) * n;
        for (std::size_t i = 0; i < n; ++i) {
            const float c = std::floor(src[i] * toCounts + 0.5F);
            out[i * static_cast<std::size_t>(leads) + static_cast<std::size_t>(lead)] =
                static_cast<std::int16_t>(std::clamp(c, -32767.0F, 32767.0F));
        }
    }
    for (const SSignalEpisode& e : signalEpisodes) {
        if (e.end < first || e.start >= last) {
            continue;
        }
        const std::int64_t from = std::max(first, e.start);
        const std::int64_t to = std::min(last - 1, e.end);
        for (int lead = 0; lead < leads; ++lead) {
            if (e.lead != kAllLeads && e.lead != lead) {
                continue;
            }
            auto at = [&](std::int64_t s) -> std::int16_t& {
                return out[static_cast<std::size_t>(s - first) * static_cast<std::size_t>(leads) +
                           static_cast<std::size_t>(lead)];
            };
            switch (e.kind) {
            case EEpisodeKind::LeadOff:
                for (std::int64_t s = from; s <= to; ++s) {
                    at(s) = static_cast<std::int16_t>(e.amplitude);
                }
                break;
            case EEpisodeKind::Saturation: {
                // A large offset that reaches the rail within 40 ms and leaves it as fast.
                const double rise = 0.04 * options.samplingRate;
                for (std::int64_t s = from; s <= to; ++s) {
                    const double inside = static_cast<double>(std::min(s - e.start, e.end - s));
                    const double offset = 45000.0 * std::min(1.0, inside / rise) * e.amplitude;
                    at(s) = static_cast<std::int16_t>(std::clamp(at(s) + offset, -32767.0, 32767.0));
                }
                break;
            }
            case EEpisodeKind::Calibration: {
                const auto high = static_cast<std::int16_t>(std::lround(1000.0 * invResolution));
                const int fs = options.samplingRate;
                for (std::int64_t s = from; s <= to; ++s) {
                    at(s) = (s % fs) < fs / 2 ? high : std::int16_t{0};
                }
                break;
            }
            default:
                break;
            }
        }
    }
}

CSyntheticHolter::CSyntheticHolter(const SSyntheticHolterOptions& options) {
    options.Validate();
    m_pImpl = std::make_unique<SImpl>(options);
    m_pImpl->Plan();
}

CSyntheticHolter::~CSyntheticHolter() = default;

const SSyntheticHolterOptions& CSyntheticHolter::Options() const {
    return m_pImpl->options;
}

const SHolterTruth& CSyntheticHolter::Truth() const {
    return m_pImpl->truth;
}

void CSyntheticHolter::Render(std::int64_t first, std::int64_t count, std::span<std::int16_t> out) const {
    const int leads = Leads();
    if (first < 0 || count < 0 || first + count > SamplesPerLead()) {
        throw std::out_of_range("Samples " + std::to_string(first) + " + " + std::to_string(count) +
                                " are outside the recording of " + std::to_string(SamplesPerLead()));
    }
    if (out.size() < static_cast<std::size_t>(count * leads)) {
        throw std::invalid_argument("The output holds fewer than count x leads samples");
    }
    std::vector<float> scratch;
    for (std::int64_t done = 0; done < count; done += kRenderBlock) {
        const std::int64_t n = std::min(kRenderBlock, count - done);
        m_pImpl->RenderBlock(first + done, n, out.subspan(static_cast<std::size_t>(done * leads)), scratch);
    }
}

std::vector<std::int16_t> CSyntheticHolter::RenderAll() const {
    std::vector<std::int16_t> out(static_cast<std::size_t>(SamplesPerLead() * Leads()));
    Render(0, SamplesPerLead(), out);
    return out;
}

std::vector<std::int16_t> CSyntheticHolter::RenderLead(int lead) const {
    if (lead < 0 || lead >= Leads()) {
        throw std::out_of_range("Lead " + std::to_string(lead) + " is not in the recording");
    }
    const std::vector<std::int16_t> all = RenderAll();
    std::vector<std::int16_t> out(static_cast<std::size_t>(SamplesPerLead()));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = all[i * static_cast<std::size_t>(Leads()) + static_cast<std::size_t>(lead)];
    }
    return out;
}

SIshneHeader CSyntheticHolter::IshneHeader() const {
    const SHolterTruth& truth = Truth();
    SIshneHeader header;
    header.leads = truth.leads;
    header.leadCodes = truth.leadCodes;
    header.samplingRate = truth.samplingRate;
    header.resolutionNanovolts = truth.resolutionNanovolts;
    header.recordDate = {static_cast<std::int16_t>(truth.start.day), static_cast<std::int16_t>(truth.start.month),
                         static_cast<std::int16_t>(truth.start.year)};
    header.fileDate = header.recordDate;
    header.startTime = {static_cast<std::int16_t>(truth.start.hour), static_cast<std::int16_t>(truth.start.minute),
                        static_cast<std::int16_t>(truth.start.second)};
    header.firstName = "Synthetic";
    header.lastName = "Holter";
    header.subjectId = "SYN-" + std::to_string(truth.seed);
    header.recorder = "holtergen";
    header.sampleCountPerLead = truth.sampleCountPerLead;
    return header;
}

void CSyntheticHolter::WriteIshne(const std::filesystem::path& path) const {
    CIshneWriter writer(path, IshneHeader());
    const int leads = Leads();
    std::vector<std::int16_t> block(static_cast<std::size_t>(kRenderBlock * leads));
    std::vector<float> scratch;
    for (std::int64_t first = 0; first < SamplesPerLead(); first += kRenderBlock) {
        const std::int64_t n = std::min(kRenderBlock, SamplesPerLead() - first);
        const std::span<std::int16_t> out(block.data(), static_cast<std::size_t>(n * leads));
        m_pImpl->RenderBlock(first, n, out, scratch);
        writer.WriteSamples(out);
    }
    writer.Close();
}

} // namespace Velt::TestSupport
