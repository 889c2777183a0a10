#include "modules/rhythmclassifier/AfEpisodeLists.h"

#include "model/Holter.h"

#include <algorithm>
#include <cmath>

namespace Velt::RhythmClassifier {

using namespace Velt::AnnotationSpecification;

namespace {

bool Contains(const std::vector<CECGAnnotation>& list, const CECGAnnotation& a) {
    return std::find(list.begin(), list.end(), a) != list.end();
}

void Remove(std::vector<CECGAnnotation>& list, const CECGAnnotation& a) {
    list.erase(std::remove(list.begin(), list.end(), a), list.end());
}

std::vector<CECGAnnotationPtr> CurrentAfEpisodes(CHolter& recording) {
    return recording.GetAnnotationSet().GetAnnotationsOfType(AT_AFIB); // a copy: the set reuses its list
}

long long LengthMicroseconds(const CHolter& recording) {
    return recording.GetPeriod().length().total_microseconds();
}

} // namespace

long long RecordingSeconds(const CHolter& recording) {
    return LengthMicroseconds(recording) / 1000000;
}

bool IsTooLongForRhythmAnalysis(const CHolter& recording) {
    return RecordingSeconds(recording) > kMaximumAnalysisSeconds;
}

bool HasBeats(CHolter& recording) {
    return recording.GetAnnotationSet().HasAnnotationOfMode(AM_BEAT);
}

bool HasRRValues(CHolter& recording) {
    const CECGAnnotationSet& set = recording.GetAnnotationSet();
    return !set.PackedRRValues().empty() || set.HasAnnotationOfMode(CAnnotationID(AT_RR_VALUE).GetMode());
}

bool HasRhythms(CHolter& recording) {
    return recording.GetAnnotationSet().HasAnnotationOfMode(AM_RHYTHM);
}

double WholeRecordingEnd(const CHolter& recording) {
    const long long ms = LengthMicroseconds(recording) / 1000;
    return double(recording.GetSampleRate()) / 1000.0 * double(ms);
}

bool IsPermanentAf(CHolter& recording) {
    const std::vector<CECGAnnotationPtr> af = CurrentAfEpisodes(recording);
    if (af.size() != 1)
        return false;
    return af.front()->GetStart() == 0.0 && std::fabs(af.front()->GetEnd() - WholeRecordingEnd(recording)) < 1.0;
}

void CAfEpisodeLists::TrackAdded(const std::vector<Editing::CChangesObject>& added) {
    for (const Editing::CChangesObject& change : added) {
        const CECGAnnotation& a = change.m_Annotation;
        if (a.GetType() != AT_AFIB)
            continue;
        Remove(suppressed, a);
        if (!Contains(manual, a))
            manual.push_back(a);
    }
}

void CAfEpisodeLists::TrackDeleted(const std::vector<Editing::CChangesObject>& deleted) {
    for (const Editing::CChangesObject& change : deleted) {
        const CECGAnnotation& a = change.m_Annotation;
        if (a.GetType() != AT_AFIB)
            continue;
        if (!Contains(suppressed, a))
            suppressed.push_back(a);
        Remove(manual, a);
    }
}

void CAfEpisodeLists::OnChange(const std::string& sender, const Editing::CChangedDataDetails& details,
                               CHolter& recording) {
    permanentAf = IsPermanentAf(recording);
    try {
        bool deletedAllRhythms = !details.m_vDeleted.empty() && !HasRhythms(recording);
        for (const Editing::CChangesObject& change : details.m_vDeleted)
            deletedAllRhythms = deletedAllRhythms && change.m_Annotation.GetMode() == AM_RHYTHM;
        const bool reset = sender == "06A_QuickScan" || sender == "07E_ArrhythmiaAnalysisDeleteAllRhythmsModule" ||
                           sender == "06F_ScanEngine" || deletedAllRhythms;
        if (reset)
            Clear();
        TrackAdded(details.m_vAdded);
        if (!reset)
            TrackDeleted(details.m_vDeleted);
        if (sender == "Undo")
            ReconcileAfterUndo(recording);
    } catch (const std::exception&) {
        // What was done up to the error stays.
    }
}

void CAfEpisodeLists::ReconcileAfterUndo(CHolter& recording) {
    const std::vector<CECGAnnotationPtr> current = CurrentAfEpisodes(recording);
    for (const CECGAnnotationPtr& a : current) {
        if (suppressed.empty())
            break;
        if (Contains(suppressed, *a)) {
            if (!Contains(manual, *a))
                manual.push_back(*a);
            Remove(suppressed, *a);
        }
    }
    for (std::size_t i = manual.size(); i-- > 0;) {
        const double s = std::trunc(manual[i].GetStart()), e = std::trunc(manual[i].GetEnd());
        bool overlapped = false;
        for (const CECGAnnotationPtr& a : current) {
            if (a->GetStart() <= e && a->GetEnd() >= s) {
                manual[i].SetStart(a->GetStart());
                manual[i].SetEnd(a->GetEnd());
                overlapped = true;
            }
        }
        if (!overlapped)
            manual.erase(manual.begin() + std::ptrdiff_t(i));
    }
    for (std::size_t i = manual.size(); i-- > 0;) {
        for (std::size_t j = 0; j < manual.size(); ++j) {
            if (j != i && manual[j] == manual[i]) {
                manual.erase(manual.begin() + std::ptrdiff_t(i));
                i = manual.size();
                break;
            }
        }
    }
}

} // namespace Velt::RhythmClassifier
