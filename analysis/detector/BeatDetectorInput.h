#pragma once
// The input stage of the beat detector: checks the source (a recording, or an in-memory ECG such as a window of one),
// chooses the leads, fixes the internal sample rate (90 to 128 samples per second) and the amplitude scale (detector
// units of 10 microvolts) and measures the recording's QRS amplitude for one gain of all leads, reads the source one
// minute at a time into a double buffer with a read-ahead minute, and finds the calibration pulses at the start
// (which are not analysed) and the start values of the slope thresholds.

#include "analysis/detector/BeatDetectorLogger.h"
#include "analysis/detector/BeatDetectorSettings.h"
#include "analysis/detector/DetectorUnits.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Velt {
class CHolter;
class CECG;
} // namespace Velt

namespace Velt::Sordel {

// Runs one piece of work at a time on a thread of its own, started at the first piece.
class CBackgroundWork {
public:
    CBackgroundWork() = default;
    ~CBackgroundWork();
    CBackgroundWork(const CBackgroundWork&) = delete;
    CBackgroundWork& operator=(const CBackgroundWork&) = delete;

    // Waits for the piece before, then starts this one.
    void Start(std::function<void()> work);
    // Waits until no piece runs.
    void Wait();

private:
    void Run();

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::function<void()> m_Work;
    bool m_bBusy = false;
    bool m_bEnding = false;
    std::thread m_Thread;
};

class CBeatDetectorInput {
public:
    CBeatDetectorInput();
    ~CBeatDetectorInput();
    CBeatDetectorInput(const CBeatDetectorInput&) = delete;
    CBeatDetectorInput& operator=(const CBeatDetectorInput&) = delete;

    static constexpr int kMaxLeads = 8;
    static constexpr int kPulseRing = 120;

    // 0 on success; 1 neither recording nor ECG, 2 no requested lead, 3 unsupported rate, 4 zero scale, 5 no memory,
    // 6 the first minute could not be read. The recording is the source when given, else the ECG.
    int Open(CHolter* holter, CECG* ecg, const SBeatDetectorSettings& settings, BeatDetectorLogger& log);
    // Reads minute m (the read-ahead half becomes current) and the next one; the samples of minute m, 0 when out
    // of data. A recording's minute after the read-ahead one is read meanwhile on a thread of its own, when the
    // machine has more than one processor; its messages are logged, and what it throws is thrown, when NextMinute
    // comes to it, so that the log and the result are those of reading it then.
    InternalSamples NextMinute(int minute);
    // Ends the reading of the run: waits for a minute being read ahead, which nobody takes any more.
    void Close();
    // Whether the next Open may read ahead on a thread of its own (the default); reading ahead or not, the minutes
    // are the same.
    void AllowReadingAhead(bool allow) { m_bMayReadAhead = allow; }

    // The sample-rate scale of a source rate, 0 for a rate the detector does not take.
    static int SampleRateScale(unsigned rate);

    int GetSelectedCount() const { return m_nSelected; }
    int GetSelectedLead(int i) const { return m_aSelected[std::size_t(i)]; }
    SamplesPerSecond GetInternalRate() const { return m_nInternalRate; }
    InternalSamples GetSamplesPerMinute() const { return m_nSamplesPerMinute; }
    // Source samples per internal sample (1, 2, 3, 4 or 8).
    int GetSampleRateScale() const { return m_nSampleRateScale; }
    // Detector units (10 µV) per source count.
    float GetScale() const { return m_fScale; }
    // The amplitude factor of an analysed lead: the stored scale times the gain, the stored scale being replaced by
    // the lead's own for an ECG lead whose resolution differs from the finest one.
    float GetLeadScale(int lead) const { return m_aLeadScale[std::size_t(lead)]; }
    // The source's QRS amplitude as measured at set-up, in detector units before the gain (0: too short to tell),
    // and the gain every lead is brought in with: a power of two that brings that amplitude within an octave of the
    // amplitude the detection's rules are made for (1 for a recording of ordinary amplitude). The samples the
    // detector sees are gain x 10 µV each; what it hands out in physical units is divided by the gain again.
    double GetQrsAmplitude() const { return m_fQrsAmplitude; }
    float GetGain() const { return m_fGain; }
    // The gain for a measured QRS amplitude (detector units).
    static float GainForAmplitude(double amplitude);
    // The source the positions refer to: the recording, else the ECG.
    CHolter* GetHolter() const { return m_pHolter; }
    CECG* GetECG() const { return m_pECG; }
    int GetStartMinute() const { return m_nStartMinute; }
    int GetEndMinute() const { return m_nEndMinute; }
    int GetMinuteCount() const { return m_nMinuteCount; }
    int GetPulseCount() const { return m_nPulseCount; }
    Units10uV GetPulseAmplitude() const { return m_nPulseAmplitude; }
    // Positions at the internal rate from the first sample of the source.
    InternalTime GetPulsePosition(int i) const { return m_aPulses[std::size_t(i % kPulseRing)]; }
    InternalTime GetAnalysisStart() const { return m_nAnalysisStart; }
    // The start values of a lead's slope thresholds: mean 4-sample rise and fall of its first minutes.
    Units10uV GetRisingLevel(int lead) const { return m_aSlope[0][std::size_t(lead)]; }
    Units10uV GetFallingLevel(int lead) const { return m_aSlope[1][std::size_t(lead)]; }
    // The current minute's samples of an analysed lead, and the read-ahead minute's.
    const std::int16_t* Current(int lead) const { return m_pCurrent + std::size_t(lead) * m_nSamplesPerMinute; }
    const std::int16_t* Next(int lead) const { return m_pNext + std::size_t(lead) * m_nSamplesPerMinute; }

private:
    // Reads a minute of the source into one half; the number of samples (0 beyond the data).
    int ReadMinute(int minute, std::int16_t* half) { return ReadMinute(minute, half, *m_pLog); }
    int ReadMinute(int minute, std::int16_t* half, BeatDetectorLogger& log) const;
    // The samples [first, first + count) of every analysed lead, decimated and scaled into one half; the largest
    // number of samples any lead gave, each lead padded to the full minute with its last value.
    int ConvertMinute(std::int16_t* half, const std::vector<const std::vector<std::int16_t>*>& channels,
                      std::size_t first, std::size_t count, BeatDetectorLogger& log) const;
    // Minute m into the read-ahead half: taken from the minute read ahead when that is the one, else read now.
    // Then starts reading the minute after it ahead.
    int ReadNextMinute(int minute);
    // Source facts: length in whole seconds and a remainder, scale, rate, lead count.
    int OpenSource(long long& seconds, long long& remainder, double& scale, unsigned& rate);
    // The median over 2-second windows, spread over the whole source, of the largest baseline-free peak-to-peak range
    // of the analysed leads, in detector units before the gain.
    double MeasureQrsAmplitude() const;
    void FindCalibrationPulses(const std::vector<std::vector<std::int16_t>>& leads);
    void FindSlopeLevels(const std::vector<std::vector<std::int16_t>>& leads);

    CHolter* m_pHolter = nullptr;
    CECG* m_pECG = nullptr;
    BeatDetectorLogger* m_pLog = nullptr;
    int m_nChannelMask = 0;
    int m_nSelected = 0;
    std::array<int, kMaxLeads> m_aSelected{};
    int m_nLeadCount = 0;
    std::array<std::array<Units10uV, kMaxLeads>, 2> m_aSlope{};
    float m_fScale = 1.0F; // detector units per source count
    float m_fGain = 1.0F;  // the gain stage's factor
    double m_fQrsAmplitude = 0;
    std::array<float, kMaxLeads> m_aLeadScale{};
    int m_nStartMinute = 0;
    int m_nEndMinute = 0;
    int m_nMinuteCount = 0;
    std::vector<std::int16_t> m_Buffer;
    std::int16_t* m_pCurrent = nullptr;
    std::int16_t* m_pNext = nullptr;
    int m_nNextMinute = -1; // the minute the read-ahead half holds
    int m_nNextCount = 0;
    // The minute read ahead on the thread (-1: none) into its own half, with its count, messages and error.
    bool m_bReadAhead = false;
    bool m_bMayReadAhead = true;
    std::vector<std::int16_t> m_AheadBuffer;
    std::int16_t* m_pAhead = nullptr;
    int m_nAheadMinute = -1;
    int m_nAheadCount = 0;
    std::vector<SDeferredLogMessage> m_AheadLog;
    std::exception_ptr m_AheadError;
    std::unique_ptr<BeatDetectorLogger> m_pAheadLogger;
    CBackgroundWork m_Reader;
    SamplesPerSecond m_nInternalRate = 0;
    InternalSamples m_nSamplesPerMinute = 0;
    int m_nSampleRateScale = 1;       // source samples per internal sample
    bool m_bWideInstructions = false; // the conversion's loop with AVX2 (same results)
    bool m_bKeepPaceSpikes = false;   // pace detection on, more than two source samples per internal sample
    Units10uV m_nPulseAmplitude = 0;
    int m_nPulseCount = 0;
    std::array<InternalTime, kPulseRing> m_aPulses{};
    InternalTime m_nAnalysisStart = 0;
};

} // namespace Velt::Sordel
