#pragma once
// The day-by-day analysis of a recording longer than one day: each day (with the last hour of the previous day and
// the first ten minutes of the next) goes through the beat detector and the rhythm analysis; the days' beats give the
// RR values, and the noise regions and the atrial fibrillation, pause and ventricular tachycardia episodes found are
// joined across the day boundaries: an episode both days saw becomes one, with its values (beats, heart rates) taken
// again over its whole length, and a pause both days saw is kept once. The result replaces the recording's
// annotations. A stopped or failed run puts the recording's annotations, templates and beat families back as they
// were.

#include "analysis/VELTRhythmAnalysis.h"
#include "analysis/VELTRhythmAnalysisOptions.h"
#include "analysis/VeltBeatDetectorOptions.h"
#include "analysis/detector/VeltBeatDetector.h"

#include "model/Holter.h"
#include "model/editing/ChangedDataDetails.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Velt::ScanEngine {

// True when the recording lasts more than one day (86,400 whole seconds); false without a recording.
bool IsMultidayRecording(const CHolterBase* recording);
// The recording's duration in whole seconds (samples per lead / sampling rate, truncated).
long long DurationSeconds(const CHolterBase* recording);

// The merge rule: over the top-level annotations in order, a selected annotation with the reference's identifier
// that starts inside the reference extends it and is removed; any other selected one becomes the reference. The
// value children of a removed annotation whose kind the reference lacks move to the reference. With touchingJoins
// false, one that starts exactly where the reference ends stays apart (two pauses in a row share a beat). Returns
// the references that took in at least one other annotation.
std::vector<CECGAnnotationPtr> MergeOverlapping(CECGAnnotationSet& set,
                                                bool (*selected)(const CECGAnnotation&, unsigned), unsigned arg,
                                                bool touchingJoins = true);

enum class ERunResult { Finished, Stopped, Failed, NotRun };

class CMultidayAnalysis {
public:
    CMultidayAnalysis();
    ~CMultidayAnalysis();
    CMultidayAnalysis(const CMultidayAnalysis&) = delete;
    CMultidayAnalysis& operator=(const CMultidayAnalysis&) = delete;

    // Analyses the recording. Settings are (re)loaded from the options file first when one is set. The error
    // text of a failed run is kept in LastError(). With a change record, the run keeps the recording's whole state
    // in it first (with the status text), so that the run can be undone, and afterwards the settings it analysed
    // with and whether it was stopped; after a failure the record says nothing further.
    ERunResult Run(CHolter* recording, Editing::CChangedDataDetails* changes = nullptr,
                   const std::string& statusText = {});

    void Stop();
    int GetProgress();
    std::string GetStatusText() const;
    const std::string& LastError() const { return m_sLastError; }

    Sordel::CVeltBeatDetectorOptions& DetectorOptions() { return m_DetectorOptions; }
    Sordel::CVELTRhythmAnalysisOptions& RhythmOptions() { return m_RhythmOptions; }
    void SetOptionsFile(std::string path) { m_sOptionsFile = std::move(path); }
    const std::string& OptionsFile() const { return m_sOptionsFile; }
    Sordel::CVeltBeatDetector& Detector() { return m_Detector; }

    // Called after each day with the day number (tests stop a run part-way through it).
    void SetDayFinishedHook(std::function<void(int)> hook) { m_DayFinished = std::move(hook); }

private:
    ERunResult Analyse(CHolter* recording);
    void SetStatus(std::string text);
    bool KeepRule(const CECGAnnotation& found, const CECGAnnotationSet& daySet, long long w, double rate) const;

    std::atomic<int> m_iProgress{0};
    mutable std::mutex m_StatusMutex;
    std::string m_sStatus;
    std::atomic<bool> m_bDetectorRunning{false};
    std::atomic<int> m_iDayShare{0};
    std::atomic<int> m_iCurrentDay{0};
    std::atomic<bool> m_bStopRequested{false};
    Sordel::CVeltBeatDetectorOptions m_DetectorOptions;
    Sordel::CVELTRhythmAnalysisOptions m_RhythmOptions;
    // The settings of the last run as it set them up before its first day (the detector's range aside).
    Sordel::CVeltBeatDetectorOptions m_UsedDetectorOptions;
    Sordel::CVELTRhythmAnalysisOptions m_UsedRhythmOptions;
    Sordel::CVeltBeatDetector m_Detector;
    std::string m_sOptionsFile;
    std::string m_sLastError;
    std::function<void(int)> m_DayFinished;
};

} // namespace Velt::ScanEngine
