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
    // ahead and step the leads' noise detectors on a thread of their own, ahead of the rest of the detection, and 3
    // or more, of more than four leads, those that follow the signal alone on one more; 0 takes as many as the
    // machine has processors. Without a
    // call the recording is read ahead when the machine has more than one processor and the rest is done on the calling
    // thread. The results are the same whatever the number.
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
    // The detection of the minute's blocks from e up to `to` beside the noise workers: the signal part of the noise
    // detectors runs ahead on its own, the beat-following part from one change of the noise thresholds to the next,
    // on the values the detection expects a few samples before the change. Its steps stand where the detection, come
    // to the change, finds the values it expected, and are made again from the change otherwise. Whether the
    // detection waited for the workers for more than a third of its time (after a millisecond of it).
    bool FeedBlocksBeside(int& e, int to);
    // The blocks from e (sample counter `counter`, ring position `position`) up to `to`: the last kStepsBeforeChange
    // samples before each change of the thresholds a block of their own, and the first blocks after it short (the
    // worker begins them as the detection is about to need them).
    void PlanBlocks(int e, int to, InternalTime counter, int position);
    // The last block of the beat-following part's run that begins at block `first`: the next change's, or the last.
    std::size_t RunEnd(std::size_t first) const;
    // Steps a part of the leads' noise detectors for block j: its samples into the part's rings, its hold counts,
    // and the part's side of a change of the thresholds at its end.
    void StepNoiseBlock(int part, std::size_t j);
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
    // While the minutes are detected with more than one thread: the threads of the two parts of the noise steps (with
    // two threads, one for both) and the blocks of the minute they work on. A block: its first sample in the minute,
    // length, ring position and sample counter at its first step, and whether the thresholds change at its last step;
    // its hold counts per part and lead, and the leads' swings at its change.
    struct SBlock {
        int e, count, position;
        InternalTime counter;
        bool adapts;
    };
    std::vector<SBlock> m_Blocks;
    // A block's hold counts of a part and lead, and whether any is above 0: the detection reads the counts themselves,
    // from another processor's cache, only then (on a clean lead they are all 0). Each in cache lines of its own, which
    // no other block's steps write.
    struct alignas(64) SBlockHolds {
        std::array<InternalSamples, kNoiseBlock> holds;
        bool held;
    };
    std::array<std::vector<SBlockHolds>, 2> m_BlockHolds;
    struct alignas(64) SBlockSwings {
        std::array<Units10uV, kMaxDetectorLeads> swings;
    };
    std::vector<SBlockSwings> m_BlockSwings;
    std::unique_ptr<CBlockWorker> m_pNoiseWorker, m_pSignalWorker;
    std::size_t m_nRunFirst = 0; // the first block of the beat-following part's run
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
    // The minutes in a row beside the workers that took a quarter longer than the last one alone: one such minute
    // says little (minutes differ in their beats and noise, and a machine's speed in its other work), two in a row
    // send the detection alone.
    int m_nSlowMinutes = 0;
    // The samples before a change of the thresholds that the detection makes after it has given the worker the
    // values it expects (a beat seldom comes so late), and the first blocks after it, which grow as the worker gains
    // on the detection (the others take as many samples as the state has room for).
    static constexpr int kStepsBeforeChange = 16;
    static constexpr std::array<int, 6> kFirstBlocks{16, 24, 32, 48, 64, 96};
    // The changes of the thresholds made beside the worker, and those whose steps after them were made again. The
    // steps given up lie between two changes: the noise ring still holds what they read when they are made again
    // (with the noise detectors' lag behind the newest sample and their longest look back, less than a ring).
    long long m_nChangesBeside = 0, m_nChangesRedone = 0;
    CHolter* m_pHolter = nullptr;
    CECGAnnotationSet* m_pOutput = nullptr;
    CTemplatesContainer* m_pTemplates = nullptr;
    std::atomic<int> m_nStage{0};
    int m_nDetectionShare = 100;
    int m_nTemplateShare = 0;
};

} // namespace Velt::Sordel
