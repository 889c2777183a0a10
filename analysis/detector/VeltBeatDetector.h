#pragma once
// The automatic beat detector: one call of Analyze reads a range of whole minutes of a recording (or of an in-memory
// ECG, such as a window of a recording), detects every QRS
// complex on up to eight leads at once, classifies the beats over its own table of beat shapes, detects noise, and
// at the end writes beat annotations, calibration beats and noise regions into an annotation set. It runs on a
// worker thread; Progress reports the percentage and returns false once a stop was requested.

#include "analysis/detector/BeatDetectionState.h"
#include "analysis/detector/BeatDetectorInput.h"
#include "analysis/detector/BeatDetectorLogger.h"
#include "analysis/detector/BeatDetectorSettings.h"
#include "analysis/detector/BlockWorker.h"
#include "analysis/detector/EventStore.h"
#include "model/JobProgress.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Velt {
class CHolter;
class CECG;
class CECGAnnotationSet;
class CTemplatesContainer;
} // namespace Velt

namespace Velt::Sordel {

class CVeltBeatDetectorOptions;
class CTemplateWaveformGenerator;

// The detector's record of the "BeatDetection" keys of an options object.
SBeatDetectorSettings SettingsFromOptions(const CVeltBeatDetectorOptions& options);

class CVeltBeatDetector : public BeatDetectorLogger, public CJobProgress {
public:
    // The options are borrowed; without any the defaults hold.
    explicit CVeltBeatDetector(CVeltBeatDetectorOptions* options = nullptr);
    ~CVeltBeatDetector() override;

    void SetOptions(CVeltBeatDetectorOptions* options) { m_pOptions = options; }
    CVeltBeatDetectorOptions* GetOptions() const { return m_pOptions; }
    // True when the analysis finished, false when it was stopped. Null pointers and set-up failures throw
    // std::runtime_error.
    bool Analyze(CHolter* holter, CECGAnnotationSet* output, CTemplatesContainer* templates);
    // The same on the channels of an ECG; positions are written as samples of the ECG (0 is its first sample). A null
    // ECG throws "No Holter available". No templates are built from an ECG.
    bool Analyze(CECG* ecg, CECGAnnotationSet* output, CTemplatesContainer* templates);
    // Stores the percentage, enters the detecting stage and returns the continue flag.
    virtual bool Progress(int percent);
    // Called once every minute is detected and the detection's tables are freed, before the annotations are written
    // (where the output set takes most of an analysis' memory): a detector working beside others may wait here for
    // its turn.
    virtual void DetectionFinished() {}
    // Asks the running analysis to stop at its next progress report (or the running template generator).
    void RequestStop() override;
    // The threads an analysis may work on: 1 does everything on the calling thread; 2 or more read the recording
    // ahead and step the leads' noise detectors on threads of their own, a few blocks ahead of the rest of the
    // detection; 0 takes as many as the machine has processors. Without a call the recording is read ahead when the
    // machine has more than one processor and the rest is done on the calling thread. The results are the same
    // whatever the number.
    void SetThreadCount(int threads) { m_nThreads = threads; }

    int GetStage() const { return m_nStage; }
    int GetPercent() const { return int(StoredProgress()); }
    // The overall percentage the progress dialog shows: detection and template building by their shares.
    int GetProgress() const override;
    const CEventStore& Events() const { return m_Events; }
    const CBeatDetectorInput& Input() const { return m_Input; }
    const CBeatDetectionState& State() const { return m_State; }

    // The annotation type of a detector class.
    static int AnnotationTypeOfClass(int cls);

private:
    bool SetUp(CHolter* holter, CECG* ecg, CECGAnnotationSet* output, CTemplatesContainer* templates);
    bool RunAnalysis();
    void Reset();
    void FeedMinute(int n, bool last);
    // The detection of the minute's blocks from e up to `to`, the noise steps of each run of blocks between two
    // changes of the noise thresholds on the noise worker. It stops after a run once the detection has waited for
    // the worker for more than a third of its time (after a millisecond of it), leaving e at the next block; whether
    // it stopped so.
    bool FeedBlocksBeside(int& e, int to);
    // Writes lead l's samples of the block of `count` steps that starts at e, from the current minute, the next and
    // (past its end) the next one's last sample repeated, through run(ahead, samples, n) and one(ahead, sample).
    template <typename Run, typename One> void ForBlockSamples(int lead, int e, int count, Run run, One one) const;
    void WriteAnnotations();
    void ClearOutput();
    void LogConfiguration();
    bool BuildTemplates();
    void Filltemplates();

    CVeltBeatDetectorOptions* m_pOptions = nullptr;
    SBeatDetectorSettings m_Settings;
    // Guards the generator pointer, which the progress query reads from another thread.
    mutable std::mutex m_GeneratorMutex;
    CTemplateWaveformGenerator* m_pGenerator = nullptr;
    CBeatDetectorInput m_Input;
    CEventStore m_Events;
    CBeatDetectionState m_State;
    // The template numbers of beats written with another class than their tid's (an artefact tid's beats whose timing
    // speaks for a beat), after the tids' own numbers: the tid each one comes from.
    std::vector<int> m_RetypedFrom;
    int m_nThreads = -1; // -1: not set
    // While the minutes are detected with more than one thread: the thread of the noise steps, the run of blocks it
    // works on (their first sample in the minute, length and ring position) and each block's hold counts per lead.
    struct SBlock {
        int e, count, position;
    };
    std::unique_ptr<CBlockWorker> m_pNoiseWorker;
    // The minutes still to be detected without the worker, which could not keep pace, and the minutes it is given up
    // for the next time it cannot: twice as many at each failed try, up to kMostMinutesAlone, and back to the first
    // number after a minute it kept pace.
    static constexpr int kMinutesAloneWhenBusy = 10;
    static constexpr int kMostMinutesAlone = 160;
    int m_nMinutesAlone = 0;
    int m_nNextMinutesAlone = kMinutesAloneWhenBusy;
    // The minutes detected beside the worker since the last one detected alone, and that one's wall time per sample
    // (0: none yet); after kMinutesBesideBetweenTimings minutes beside it a minute is detected alone.
    static constexpr int kMinutesBesideBetweenTimings = 60;
    int m_nMinutesBeside = 0;
    double m_fAloneNanosecondsPerSample = 0;
    // The samples of a run's first block beside the worker (the others take as many as the state has room for).
    static constexpr int kFirstBlockOfRun = 32;
    std::vector<SBlock> m_Blocks;
    std::vector<std::array<InternalSamples, kNoiseBlock>> m_BlockHolds;
    CHolter* m_pHolter = nullptr;
    CECGAnnotationSet* m_pOutput = nullptr;
    CTemplatesContainer* m_pTemplates = nullptr;
    std::atomic<int> m_nStage{0};
    int m_nDetectionShare = 100;
    int m_nTemplateShare = 0;
};

} // namespace Velt::Sordel
