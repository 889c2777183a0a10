#pragma once
// The wave search of one beat signal: the R peak, the isoelectric level, the QRS onset and end, then the T wave and
// the P wave. It measures one lead of a representative beat, the global (vector-magnitude) signal of that beat, or
// (QRS onset only) one beat of a recording stretch when a representative beat is built. All positions are sample
// indices of the given signal at its own rate; internally the search works at 250 Hz or more, and measures the QRS of
// the global signal and the P wave at 1000 Hz.

#include "model/LeadID.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace Velt::Fiducials {

class CFiducialPointDetector;

// Results of the search. The caller presets every field (Preset() gives the usual sentinels); the search overwrites a
// field only when it finds the point, so a point not found keeps its preset. tOffset is also an input: a preset
// greater than 0 ends the T-wave search window there.
struct SBeatWaves {
    static constexpr int kNotFound = -100;
    static constexpr int kNoLevel = INT_MIN;

    int qtpMs = kNotFound; // QRS onset to T peak, ms
    int qtMs = kNotFound;  // QRS onset to T end, ms
    int qOnset = kNotFound;
    int sOffset = kNotFound; // QRS end (J point)
    int tOnset = kNotFound;
    int tPeak = kNoLevel;
    int tTangent = kNotFound; // the slope extreme of the T wave on the far side of its peak
    int tOffset = kNotFound;
    int pOnset = kNotFound;
    int pOffset = kNotFound;
    int baseline = kNoLevel;     // isoelectric level: a sample value, not a position
    int isoelectric = kNotFound; // where the level was taken
    int rPeak = kNoLevel;
    int zeroCrossings = kNotFound; // slope phases of the T wave: a count, not a position
};

// How the search is asked.
struct SBeatSearchRequest {
    bool qOnsetOnly = false; // stop after the QRS onset
    bool findR = true;       // find the R peak within the RR interval; otherwise near rTime
    float rTime = -1.0f;     // seconds from the first sample; read only when findR is clear
    double mvPerCount = 0.0; // millivolts per count (1 / resolution)
    CLeadID lead;            // code -9 marks the global signal
};

// Results of DelineateBeat.
enum EBeatSearchResult : int {
    kBeatSearchDone = 0,
    kBeatSearchFailed = 9,         // a search left the signal or found nothing where a point is required
    kBeatSearchFilterError = 10,   // the 20 Hz stage refused the signal
    kBeatSearchUnusable = 200,     // not more than 0.5 s, nearly flat, or mirrored about its middle
    kBeatSearchNegativeRTime = 400 // findR clear and rTime negative
};

// A beat signal at the working rate of its search with the two low-passes a full search (findR set, not QRS onset
// only) starts from. Preparing several beats at once lets their low-passes run side by side.
struct SPreparedBeat {
    bool ready = false;                // false: the search prepares the beat itself
    int rate = 0;                      // the working rate
    std::vector<std::int32_t> working; // the signal at that rate
    std::vector<float> low40;          // its 40 Hz zero-phase low-pass (the R search)
    std::vector<float> low20;          // its 20 Hz zero-phase low-pass (the T search)
};

// Prepares the full searches of signals of one sample rate, one entry per signal. A null signal, one the search would
// refuse, and one with marker samples (which the 40 Hz low-pass bridges) are left unready.
void PrepareBeats(const std::vector<const std::vector<std::int16_t>*>& signals, int sampleRate,
                  std::vector<SPreparedBeat>& prepared);

// Measures one beat. The detector's point store, its detection mode and (with findR clear) its representative beat
// are read, never written. On a result other than 0 the outputs are to be ignored (some may already be written, at
// the working rate). Errors of the rounding of positions (NaN, out of range) propagate. A full search takes the
// working signal and its low-passes from prepared when given and ready (made by PrepareBeats from this signal).
int DelineateBeat(const std::vector<std::int16_t>& signal, const CFiducialPointDetector& detector, int sampleRate,
                  int rrMs, SBeatWaves& waves, const SBeatSearchRequest& request,
                  const SPreparedBeat* prepared = nullptr);

// The level of the flattest linear stretch before start: (value, position).
struct SLevel {
    int value = 0;
    int position = 0;
};
SLevel FindIsoelectricLevel(const std::vector<std::int32_t>& signal, int start, int tries, int rate);

// The largest deviation from a reference level within half samples of center: mode 0 either way, 1 above, any other
// below. A reference of INT_MIN is the mean of the window's end samples.
struct SExtreme {
    int position = 0;
    long long deviation = 0;
};
SExtreme FindExtremeInWindow(const std::vector<std::int32_t>& signal, int center, int half, int reference, int mode);

// The first position of the largest non-zero magnitude among length values from start.
struct SMagnitude {
    int position = 0;
    float magnitude = 0.0f;
};
SMagnitude FindLargestMagnitude(const std::vector<float>& values, int start, int length);

// The signal as floats through LeastSquaresSlope with the weights.
std::vector<float> IntSignalSlope(const std::vector<std::int32_t>& signal, const std::vector<float>& weights);

// The T-wave search over the 20 Hz slope (counts per ms) of a signal of n samples at rate F. Returns the status: 0
// success, 1 window shorter than 0.1 s, 2 no slope extremes of opposite sign, 3 more than seven slope phases, 4 no
// phase, 5 five or more phases before the tangent point, 6 a position outside the signal. Positions are written only
// on success; zeroCrossings also with statuses 3 to 5.
int DelineateTWave(const std::vector<float>& slope20, int n, int rate, int rPeak, int rrMs, int sOffset,
                   SBeatWaves& waves, bool isGlobal);

// The P-wave search before the reference QRS onset qRef, at 1000 Hz; writes pOnset and pOffset (at rate) when found.
void DelineatePWave(const std::vector<std::int32_t>& signal, int rate, int qRef, int rrMs, int baseline, bool isGlobal,
                    SBeatWaves& waves);

} // namespace Velt::Fiducials
