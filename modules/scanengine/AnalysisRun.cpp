#include "modules/scanengine/AnalysisRun.h"

#include "modules/scanengine/ScanEngineOptions.h"

#include "model/BeatsFamily.h"
#include "model/FamiliesGroup.h"
#include "session/SessionFile.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Velt::ScanEngine {

namespace {

// The recording's annotations, templates and beat families as they were before the run. Templates and families
// list their beats by position in the recording's annotation tree, and the run replaces every node of that tree, so
// each listed beat is remembered by its place in pre-order and found again in the restored tree.
class CRecordingBackup {
public:
    explicit CRecordingBackup(CHolter& recording)
        : m_Recording(recording), m_Annotations(recording.GetAnnotationSet()), m_Templates(recording.GetTemplates()),
          m_Families(recording.GetFamiliesGroups()) {
        if (m_Templates.empty() && m_Families.empty())
            return;
        std::unordered_map<const CECGAnnotationSet::Node*, std::size_t> places;
        std::size_t place = 0;
        const CECGAnnotationSet& set = recording.GetAnnotationSet();
        for (auto it = set.begin(); it != set.end(); ++it)
            places.emplace(it.node, place++);
        const auto placesOf = [&](const std::vector<CECGAnnotationSet::iterator>& beats) {
            std::vector<std::size_t> found;
            for (const auto& beat : beats)
                if (const auto p = places.find(beat.node); p != places.end())
                    found.push_back(p->second);
            return found;
        };
        for (const auto& [number, beatTemplate] : m_Templates)
            if (beatTemplate)
                m_TemplateBeats.emplace_back(beatTemplate, placesOf(beatTemplate->m_vBeats));
        for (const auto& group : m_Families)
            if (group)
                for (const auto& [key, family] : group->GetFamilies())
                    if (family)
                        m_FamilyBeats.emplace_back(family, placesOf(family->GetBeats()));
    }

    void Restore() {
        CECGAnnotationSet& set = m_Recording.GetAnnotationSet();
        set.Clear();
        // The recording's set stays bound to its own aECG annotation set, so the copy goes in subtree by subtree.
        for (auto it = m_Annotations.BeginTop(); it != m_Annotations.EndTop(); ++it)
            set.AppendSubtreeCopy(it.node);
        m_Recording.GetTemplates() = m_Templates;
        m_Recording.GetFamiliesGroups() = m_Families;
        if (m_TemplateBeats.empty() && m_FamilyBeats.empty())
            return;
        std::vector<CECGAnnotationSet::iterator> nodes;
        nodes.reserve(set.Size());
        for (auto it = set.begin(); it != set.end(); ++it)
            nodes.push_back(it);
        for (const auto& [beatTemplate, places] : m_TemplateBeats) {
            beatTemplate->m_vBeats.clear();
            for (const std::size_t place : places)
                beatTemplate->m_vBeats.push_back(nodes.at(place));
        }
        for (const auto& [family, places] : m_FamilyBeats) {
            CBeatsFamily rebuilt(family->GetKey(), family->GetProperties());
            // The beats are those the family held before; one it refuses now is left out rather than failing
            // the restore.
            for (const std::size_t place : places) {
                try {
                    rebuilt.AddBeat(nodes.at(place));
                } catch (const std::runtime_error&) {
                    // The family's refusal of a beat that no longer fits its bin.
                }
            }
            rebuilt.GetMeasures() = family->GetMeasures();
            rebuilt.SetSavedBeatCount(family->GetSavedBeatCount());
            rebuilt.SetMedianECG(family->GetStoredMedianECG());
            *family = rebuilt;
        }
    }

private:
    CHolter& m_Recording;
    CECGAnnotationSet m_Annotations;
    CTemplatesContainer m_Templates;
    std::vector<std::shared_ptr<CFamiliesGroup>> m_Families;
    std::vector<std::pair<CTemplateECGPtr, std::vector<std::size_t>>> m_TemplateBeats;
    std::vector<std::pair<std::shared_ptr<CBeatsFamily>, std::vector<std::size_t>>> m_FamilyBeats;
};

} // namespace

CAnalysisRun::CAnalysisRun() : m_Detector(&m_DetectorOptions, [this](int) { return !IsStopRequested(); }) {}

CAnalysisRun::~CAnalysisRun() = default;

void CAnalysisRun::SetStatus(std::string text) {
    std::lock_guard lock(m_StatusMutex);
    m_sStatus = std::move(text);
}

std::string CAnalysisRun::GetStatusText() const {
    std::lock_guard lock(m_StatusMutex);
    return m_sStatus;
}

void CAnalysisRun::RequestStop() {
    // Every detector of the run asks at each of its progress reports whether to go on; a running template step is
    // told at once.
    CJobProgress::RequestStop();
    m_Detector.RequestStop();
}

int CAnalysisRun::GetProgress() const {
    return static_cast<int>(m_nProgress.load() / 1000);
}

void CAnalysisRun::LoadOptionsFile() {
    if (m_sOptionsFile.empty())
        return;
    m_DetectorOptions.LoadFromIniFile(m_sOptionsFile);
    m_RhythmOptions.LoadFromIniFile(m_sOptionsFile);
    if (!m_bThreadsSet)
        m_nThreads = LoadThreadCount(m_sOptionsFile);
}

void CAnalysisRun::KeepUsedOptions() {
    m_UsedDetectorOptions = m_DetectorOptions;
    m_UsedRhythmOptions = m_RhythmOptions;
}

ERunResult CAnalysisRun::Run(CHolter* recording, Editing::CChangedDataDetails* changes, const std::string& statusText) {
    m_sLastError.clear();
    if (!recording)
        return ERunResult::NotRun;
    m_nProgress = 0;
    ClearStopRequest();
    SetStatus({});
    // The analysis replaces the annotations whole: the index that window reads built over the old ones (a week's is
    // some 17 MB) goes before the recording's state is kept, which would otherwise be made beside it.
    recording->ReleaseWindowIndex();
    // The recording as it was, for a run that does not finish: the session image the change record keeps for undo
    // (or one of the run's own), which holds the old annotations, templates and families in a small part of their
    // memory, so that they are let go while the new ones are made. Only a recording whose image cannot be made is
    // kept as a copy.
    // The kept image is deflated while the analysis runs; only a restore waits for it.
    Editing::CSharedText image;
    bool kept = false;
    try {
        if (changes) {
            Session::BeginStoringFullState(*changes, *recording, statusText);
            image = changes->m_sSnapshot;
        } else {
            image = Session::SaveSessionImage(*recording, statusText);
        }
        kept = true;
    } catch (const std::exception&) {
        // A recording whose state cannot be kept is analysed all the same; the run then cannot be undone.
        if (changes)
            changes->m_bNotUndoable = true;
    }
    std::optional<CRecordingBackup> backup;
    if (!kept)
        backup.emplace(*recording);
    // Whether the recording is whole as it was.
    const auto restore = [&] {
        if (backup) {
            backup->Restore();
            return true;
        }
        try {
            std::string status;
            Session::LoadSessionImage(*recording, image, &status);
            return true;
        } catch (const std::exception& e) {
            m_sLastError += (m_sLastError.empty() ? "" : "; ") + std::string(e.what());
            return false;
        }
    };
    try {
        const ERunResult result = Analyse(recording);
        // Deflated while the analysis ran: the threads that deflated it end here.
        image.Wait();
        const bool restored = result == ERunResult::Stopped && restore();
        m_nProgress = 100000;
        if (changes) {
            changes->m_bStopped = result == ERunResult::Stopped;
            changes->m_bRestored = restored;
            // The processing history records the settings of this run.
            Sordel::BeatDetectorOptionsToIniText(m_UsedDetectorOptions, changes->m_sBeatDetectorOptions);
            Sordel::RhythmAnalysisOptionsToIniText(m_UsedRhythmOptions, changes->m_sRhythmAnalysisOptions);
        }
        return result;
    } catch (const std::exception& e) {
        m_sLastError = e.what();
    } catch (...) {
        m_sLastError.clear();
    }
    restore();
    return ERunResult::Failed;
}

} // namespace Velt::ScanEngine
