#include "modules/quickscan/BeatAnalysis.h"

#include "analysis/VELTRhythmAnalysis.h"
#include "model/editing/DataEditing.h"
#include "model/editing/RRAnnotations.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace Velt::QuickScan {

namespace AS = AnnotationSpecification;
using ScanEngine::ERunResult;

namespace {

// The heart rate of a beat is that of the beats of this many seconds before it.
constexpr int kHeartRateWindowSeconds = 10;

// Removes the annotations the analysis replaces, with their children (a beat's RR value and values, an episode's
// values).
void RemoveReplaced(CECGAnnotationSet& set) {
    // Top-level annotations only: the old beats' packed values go with them.
    const CECGAnnotationSet::CPackedBeatValuesReader packed(set);
    std::vector<CECGAnnotationSet::iterator> replaced;
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
        if (Sordel::IsReplacedByBeatAnalysis(**it))
            replaced.push_back(CECGAnnotationSet::iterator(it.node));
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it)
        set.Erase(*it);
}

} // namespace

bool TakesRecording(const CHolterBase& recording) {
    return !IsTooLongForRhythmAnalysis(&recording);
}

void CBeatAnalysis::RequestStop() {
    CAnalysisRun::RequestStop();
    std::lock_guard lock(m_RunningMutex);
    if (m_pRunning)
        m_pRunning->RequestStop();
}

int CBeatAnalysis::GetProgress() const {
    // The detector's own share of detection and template building; the run's end is the last percent.
    {
        std::lock_guard lock(m_RunningMutex);
        if (m_pRunning)
            return std::min(99, m_pRunning->GetProgress());
    }
    return CAnalysisRun::GetProgress();
}

std::string CBeatAnalysis::GetStatusText() const {
    {
        std::lock_guard lock(m_RunningMutex);
        if (m_pRunning)
            return m_pRunning->GetStage() == 2 ? "Building Templates" : "Detection of Beats";
    }
    return CAnalysisRun::GetStatusText();
}

ERunResult CBeatAnalysis::Analyse(CHolter* recording) {
    if (recording->GetSampleRate() == 0)
        throw std::runtime_error("The recording has no sampling rate");
    if (!TakesRecording(*recording))
        throw std::runtime_error("The recording lasts more than 96 hours; it is analysed day by day");
    LoadOptionsFile();
    // The whole recording, whatever range the settings name.
    const Sordel::CVeltBeatDetectorOptions defaults;
    m_DetectorOptions.SetOption("StartMinute", defaults.GetStartMinute());
    m_DetectorOptions.SetOption("EndMinute", defaults.GetEndMinute());
    KeepUsedOptions();

    recording->GetTemplates().clear();
    recording->GetFamiliesGroups().clear();
    CECGAnnotationSet& set = recording->GetAnnotationSet();
    RemoveReplaced(set);
    if (IsStopRequested())
        return ERunResult::Stopped;
    ScanEngine::CReportingDetector detector(&m_DetectorOptions, [this](int) { return !IsStopRequested(); });
    detector.SetThreadCount(m_nThreads);
    std::vector<Sordel::SDeferredLogMessage> messages;
    detector.DeferTo(&messages);
    const auto end = [&] {
        {
            std::lock_guard lock(m_RunningMutex);
            m_pRunning = nullptr;
        }
        m_Detector.Replay(messages);
    };
    {
        std::lock_guard lock(m_RunningMutex);
        m_pRunning = &detector;
    }
    bool finished = false;
    try {
        // The templates are made in the recording's own container, over the beats of its own set.
        finished = detector.Analyze(recording, &set, &recording->GetTemplates());
    } catch (...) {
        end();
        throw;
    }
    end();
    // A stop that came after the template step's last look at it still counts.
    if (!finished || IsStopRequested())
        return ERunResult::Stopped;
    // The beats' heart rates and the recording's extreme values, which the pages and the report read, as on opening
    // a recording with its beats.
    const bool excludeV = m_pEditingOptions && m_pEditingOptions->m_bExcludeVBeats != 0;
    Editing::ComputeHRAnnotations(&set, int(recording->GetSampleRate()), excludeV, kHeartRateWindowSeconds);
    if (m_pEditingOptions)
        m_pEditingOptions->m_bAnnotationsExcludeVBeats = m_pEditingOptions->m_bExcludeVBeats;
    // The extreme values are found from the beats' packed values.
    const CECGAnnotationSet::CPackedBeatValuesReader packed(set);
    Editing::CDataEditing(recording, nullptr, m_pEditingOptions)
        .PlaceExtremeValues(set.begin(), set.end(), -1, -1, -1, -1);
    return ERunResult::Finished;
}

} // namespace Velt::QuickScan
