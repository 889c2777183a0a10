#pragma once
// CSyntheticHolter makes a synthetic multi-lead Holter recording with a truth list of every beat and every episode,
// for tests and for the bundled sample recording. Nothing here is part of the programs.
//
// The recording is planned when the object is made (beat times and types, episodes, artefacts; cheap, a day takes
// well under a second) and rendered on demand: Render() gives any window of samples, and every sample depends on its
// index only, so windows of any size give the same signal. WriteIshne() streams the whole recording to an ISHNE file.
// The same options and seed always give the same recording, on every machine with IEEE floating point: the random
// numbers come from std::mt19937_64 through our own distributions and from a counter-based hash.
//
// Signal model: each beat adds a P-QRS-T shape made of a few waves, each a dipole of the heart projected on the lead's
// direction, so leads differ as on a real chest; shapes are precomputed per beat type, lead and heart-rate band (the
// T wave moves with the RR interval). Heart rate follows the time of day (lower while asleep), slow drifts, breathing
// and beat-to-beat jitter. On top come breathing baseline, a little noise, and the artefact episodes.

#include "tests/support/IshneBytes.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace Velt::TestSupport {

// A beat's origin. Sample positions in the truth are the beat's fiducial point: the peak of the QRS complex's main
// wave (for paced beats, the QRS, which the pacing spike precedes by 60 ms).
enum class EBeatType : std::uint8_t {
    Normal,           // sinus beat: P, narrow QRS, T
    Supraventricular, // premature, narrow QRS, abnormal P, early
    Ventricular,      // premature, wide QRS, no P, discordant T, compensatory pause
    Paced,            // pacing spike then a wide QRS
    AfConducted,      // conducted during atrial fibrillation: narrow QRS, no P, irregular RR
};

enum class EEpisodeKind : std::uint8_t {
    Couplet,             // two ventricular premature beats in a row: from the first to the second
    VentricularRun,      // three or more ventricular beats at 140-200 bpm: first to last
    SupraventricularRun, // three or more supraventricular beats at 130-180 bpm: first to last
    Bigeminy,            // normal and ventricular beats alternating: first to last ventricular beat
    Pause,               // every RR interval longer than kPauseMinimumSeconds: from the beat before to the beat after
    AtrialFibrillation,  // first to last conducted beat; f-waves cover the same stretch
    Paced,               // first to last paced beat
    MuscleNoise,         // artefacts, sample ranges; the beats below them are still in the truth
    BaselineWander,
    LeadOff,    // the lead is flat (at 0 or at a rail)
    Saturation, // the lead is driven to a rail by a large offset
    Calibration // 1 mV square pulses (0.5 s high, 0.5 s low) on every lead; no beats during it
};

// Every pause is longer than this: the rhythm analysis's pause threshold as its settings come (2500 ms; an RR of
// exactly that is no pause). A sinus arrest that falls short of it is a long RR interval, not a pause.
inline constexpr double kPauseMinimumSeconds = 2.5;
// Lead index of an episode that concerns every lead.
inline constexpr int kAllLeads = -1;

std::string_view BeatTypeName(EBeatType type);       // "normal", "svpb", "vpb", "paced", "af"
std::string_view EpisodeKindName(EEpisodeKind kind); // "couplet", "vrun", "svrun", "bigeminy", "pause", "af", "paced",
                                                     // "muscle", "wander", "leadoff", "saturation", "calibration"
std::optional<EBeatType> BeatTypeFromName(std::string_view name);
std::optional<EEpisodeKind> EpisodeKindFromName(std::string_view name);

struct SBeat {
    std::int64_t sample = 0;
    EBeatType type = EBeatType::Normal;
    bool operator==(const SBeat&) const = default;
};

struct SEpisode {
    EEpisodeKind kind = EEpisodeKind::Pause;
    std::int64_t start = 0; // first sample, inclusive
    std::int64_t end = 0;   // last sample, inclusive
    int lead = kAllLeads;
    bool operator==(const SEpisode&) const = default;
};

struct SDateTime {
    int year = 2024;
    int month = 1;
    int day = 15;
    int hour = 8;
    int minute = 0;
    int second = 0;
    bool operator==(const SDateTime&) const = default;
};

// How often each event happens, per hour of recording (episode kinds included). The count of each kind is the rate
// times the hours, rounded up or down at random, so a short recording with a high rate gets a predictable number.
// Events never overlap: one due while another pattern, atrial fibrillation or pacing runs waits for three sinus
// beats after it, and is dropped when that is more than a minute late.
struct SEventMix {
    double svpbPerHour = 0;
    double vpbPerHour = 0;
    double coupletsPerHour = 0;
    double ventricularRunsPerHour = 0;
    double supraventricularRunsPerHour = 0;
    double bigeminyPerHour = 0;
    double pausesPerHour = 0;
    double afEpisodesPerHour = 0;     // each 5-20 min, at most a quarter of the recording
    double pacedEpisodesPerHour = 0;  // each 2-10 min, at most a quarter of the recording
    double muscleNoisePerHour = 0;    // each 3-20 s, every lead
    double oneLeadNoisePerHour = 0;   // muscle noise on one lead only, each 3-20 s; the other leads stay clean
    int oneLeadNoiseLead = -1;        // the lead of that noise; -1: each episode's at random
    double baselineWanderPerHour = 0; // each 10-60 s
    double leadOffPerHour = 0;        // each 5-60 s, one lead
    double saturationPerHour = 0;     // each 2-10 s, one lead
    double calibrationSeconds = 0;    // at the start of the recording
    double avBlockPerHour = 0; // episodes of 2:1 atrioventricular block: every other sinus P wave is not conducted
                               // (a P wave without a QRS, no beat in the truth), so the ventricular rate halves;
                               // conduction is 1:1 again after it, and the first beat then comes at half the RR

    // Sinus rhythm only: no events, no artefact episodes, no calibration.
    static SEventMix None();
    // A plausible day of a patient with some ectopy, a little AF and some artefacts, and 4 s of calibration.
    static SEventMix Typical();
};

struct SSyntheticHolterOptions {
    int leads = 3;                       // 1 to 12
    std::vector<std::int16_t> leadCodes; // ISHNE lead codes; empty: DefaultLeadCodes(leads)
    int samplingRate = 200;              // 128 to 1000 Hz
    double resolutionMicrovolts = 5.0;   // 2.5 to 10 microvolts per count, in whole nanovolts
    double durationSeconds = 3600;       // more than 0, up to 7 days
    SDateTime start;                     // date and time of the first sample
    std::uint64_t seed = 1;
    SEventMix mix = SEventMix::Typical();
    double dayHeartRate = 75;   // bpm, awake (08:00 to 22:00)
    double nightHeartRate = 57; // bpm, asleep (00:00 to 06:00); the hours between blend
    double noiseMicrovolts = 8; // standard deviation of the white noise on every lead; 0 for a clean signal
    std::vector<double> leadNoiseMicrovolts; // empty: noiseMicrovolts on every lead; else one value per lead
    double beatGain = 1.0; // scales every beat's waves (P, QRS, T, pacing spike), 0.25 to 4: 1 gives sinus QRS
                           // complexes of about 1 to 1.6 mV peak to peak, 2.5 about 3.5 mV in lead II
    double qrsWidth = 1.0; // scales the narrow QRS complexes' waves in time, 0.5 to 2: 1 gives about 90 ms
    double breathingBaselineMicrovolts = 25; // amplitude of the baseline swing with breathing
    double breathingArrhythmia = 0.03;       // the sinus RR's swing with breathing (sinus arrhythmia), 0 to 0.2:
                                             // 0.03 lengthens and shortens it by 3 %
    double signalGain = 1.0;     // scales the whole signal in microvolts (beats, baseline, noise, artefacts, f-waves),
                                 // 0.25 to 8, as a recorder with another gain would; calibration pulses stay 1 mV
    double tWaveGain = 1.0;      // scales the T waves of the narrow-QRS beats, 0.25 to 6: 1 gives about 0.27 mV in
                                 // lead II, 4 about 1.1 mV and 5.5 about 1.5 mV
    double wanderMicrovolts = 0; // amplitude of every baseline wander episode; 0: each 400-1500 uV at random
    bool wanderThroughout = false;    // one more wander episode over the whole recording (after the calibration)
    bool afThroughout = false;        // atrial fibrillation over the whole recording (after the calibration), in
                                      // place of the mix's atrial fibrillation and paced episodes
    double muscleNoiseMicrovolts = 0; // amplitude of every muscle noise episode; 0: each 40-150 uV at random
    int bigeminyMinCycles = 5;        // cycles of a bigeminy episode (a ventricular and a sinus beat each), 1 to
    int bigeminyMaxCycles = 15;       // 10000, at random between the two

    double svpbPrematurity = 0; // where each single supraventricular premature beat falls, as a fraction of the sinus
                                // RR, 0.5 to 0.95 (each up to 0.03 earlier at random); 0: each at 0.55-0.72 at random
    double svpbAberration = 0;  // 0 to 3: above 0 the supraventricular beats are conducted with aberration, their QRS
                                // notched, broader and lower by the factor 1 + svpbAberration
    double ventricularRunRate = 0;      // bpm of every ventricular run, 60 to 300; 0: each 140-200 at random
    int ventricularRunBeats = 0;        // beats of every ventricular run, 3 to 200; 0: each 3-8 at random
    double supraventricularRunRate = 0; // bpm of every supraventricular run, 60 to 300; 0: each 130-180 at random
    int supraventricularRunBeats = 0;   // beats of every supraventricular run, 3 to 200; 0: each 3-10 at random
    int avBlockBeats = 0;               // conducted beats of every 2:1 block episode, 2 to 10000; 0: each 10-40

    int ventricularForms = 1; // 1 to 4: each ventricular beat takes one of that many forms at random (multiform):
                              // the standard one, and the same with the even, the odd or every lead inverted
    bool inferiorVentricularAxis = false; // ventricular beats tall in II (about 1.7 mV, a discordant T of about
                                          // 0.5 mV) and negative in V1 (-0.9 mV); else about 0.7 mV in II with a
                                          // T of 0.1 mV, and 1.5 mV in V1
    bool sampleCountPerLead = false;      // the ISHNE samples-block size field holds the per-lead count

    // Throws std::invalid_argument naming the first value out of range.
    void Validate() const;
};

// Everything a test or the check needs to know about what was written.
struct SHolterTruth {
    int samplingRate = 0;
    int leads = 0;
    std::vector<std::int16_t> leadCodes;
    int resolutionNanovolts = 0;
    std::int64_t samplesPerLead = 0;
    SDateTime start;
    std::uint64_t seed = 0;
    bool sampleCountPerLead = false;
    std::vector<SBeat> beats;       // in sample order, strictly increasing
    std::vector<SEpisode> episodes; // by start, then kind

    std::size_t CountBeats(EBeatType type) const;
    std::vector<SEpisode> EpisodesOf(EEpisodeKind kind) const;
    bool operator==(const SHolterTruth&) const = default;
};

class CSyntheticHolter {
public:
    // Validates the options and plans the recording; throws std::invalid_argument for options out of range.
    explicit CSyntheticHolter(const SSyntheticHolterOptions& options);
    ~CSyntheticHolter();
    CSyntheticHolter(const CSyntheticHolter&) = delete;
    CSyntheticHolter& operator=(const CSyntheticHolter&) = delete;

    const SSyntheticHolterOptions& Options() const;
    const SHolterTruth& Truth() const;
    std::int64_t SamplesPerLead() const { return Truth().samplesPerLead; }
    int Leads() const { return Truth().leads; }

    // Samples first .. first + count - 1 of every lead, interleaved (sample 0 of every lead, then sample 1, ...),
    // into out, which must hold count x leads values. Samples are never -32768 (the invalid-sample mark).
    void Render(std::int64_t first, std::int64_t count, std::span<std::int16_t> out) const;
    // The whole recording, interleaved; meant for short recordings.
    std::vector<std::int16_t> RenderAll() const;
    // One lead of the whole recording; meant for short recordings.
    std::vector<std::int16_t> RenderLead(int lead) const;

    // The ISHNE header of this recording (without its sample count, which the writer fills in).
    SIshneHeader IshneHeader() const;
    // Streams the recording to an ISHNE file in large blocks.
    void WriteIshne(const std::filesystem::path& path) const;

private:
    struct SImpl;
    std::unique_ptr<SImpl> m_pImpl;
};

} // namespace Velt::TestSupport
