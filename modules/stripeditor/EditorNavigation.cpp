/*
 * Keeps one page of a recording loaded and steps through the annotations on it. Window moves end
 * in SetWindowStart, which clamps the start, reads the page, adds the protocol and then sets the
 * centre sample. Steps go by index through the selection, where ShowEntry brings the entry into
 * view, or by time through the page's top level, where the reference is located first and its
 * neighbour copied into the second current item. Page annotations count from the window start, the
 * selection and current items from the recording start, so matching one with the other needs an
 * offset. Steps in time need a page that has been read.
 */
#include "modules/stripeditor/EditorNavigation.h"

#include "model/AnnotationTypes.h"
#include "model/Rounding.h"

#include <algorithm>
#include <cmath>

namespace Velt::StripEditor {

using namespace Velt::AnnotationSpecification;

const CECGAnnotation& NoAnnotation() {
    static const CECGAnnotation marker{CAnnotationID(AM_UNKNOWN, "{308C80F7-0270-4182-8183-0E9EE0E74E24}")};
    return marker;
}

bool IsNoAnnotation(const CECGAnnotation& annotation) {
    return annotation == NoAnnotation();
}

namespace {

CECGAnnotation Shifted(const CECGAnnotation& annotation, double offset) {
    CECGAnnotation copy(annotation);
    copy.Shift(offset);
    return copy;
}

bool IsRegionLike(ANNOTATION_MODE mode) {
    return mode == AM_NOISE || mode == AM_RHYTHM || mode == AM_NUMERIC || mode == AM_ALARM;
}

} // namespace

CEditorNavigation::CEditorNavigation() = default;

// Only the pointer is kept, so the recording must outlive its use here. The selection and the two
// current items are left alone; ResetSelection clears those.
void CEditorNavigation::SetRecording(CHolter* recording) {
    m_pRecording = recording;
    m_pPage.reset();
    m_dCentreSample = 0;
}

int CEditorNavigation::GetPageSamples() const {
    if (!m_pRecording)
        return 0;
    // 10 seconds at 250 samples per second give 2500.
    return int(std::lround(double(m_fPageSeconds) * m_pRecording->GetSampleRate()));
}

int CEditorNavigation::GetHalfPageSamples() const {
    const int page = GetPageSamples();
    // The rule is asked only with a recording, since it needs a sample rate; otherwise the page is
    // 0 and so is its half.
    if (m_HalfPage && m_pRecording)
        return m_HalfPage(page, m_pRecording->GetSampleRate());
    return page / 2;
}

// The centre and the announcement come last, once the page has been read. A failed read therefore
// drops the page but leaves the old centre.
bool CEditorNavigation::SetWindowStart(double start, bool announce) {
    if (!m_pRecording)
        return false;
    const double samples = m_pRecording->GetSamplesPerLead();
    const int page = GetPageSamples();
    // Written as a negation so that NaN also becomes 0, not only a negative start.
    if (!(start >= 0))
        start = 0;
    // Refused before the page is touched, so a step past the end leaves the current page shown. An
    // empty recording also ends here.
    if (start >= samples)
        return false;
    // Keeps the last page full: with 10000 samples and a page of 2500, a start of 9000 becomes
    // 7500. A recording shorter than a page starts at 0.
    if (start + page > samples)
        start = std::max(0.0, samples - page);
    CHolterECGPtr page2;
    try {
        page2 = m_pRecording->GetECG(unsigned(start), unsigned(std::max(page, 1)), true);
    } catch (const std::exception&) {
        page2.reset();
    }
    m_pPage = page2;
    if (!m_pPage)
        return false;
    AddProtocolToPage(*m_pRecording, *m_pPage);
    // Taken from the page that was read, not from the start asked for, whose fraction was cut off.
    m_dCentreSample = double(m_pPage->GetStartSample()) + GetHalfPageSamples();
    if (announce && m_Announce)
        m_Announce(m_dCentreSample);
    return true;
}

bool CEditorNavigation::RecentreWindow(bool announce) {
    const int half = GetHalfPageSamples();
    // Keeps the start from going below 0. Near the end SetWindowStart moves the centre back too:
    // with 10000 samples, a page of 2500 and a half of 1250, a centre of 9800 asks for 8550, gets
    // 7500 and ends as 8750.
    m_dCentreSample = std::max(m_dCentreSample, double(half));
    return SetWindowStart(m_dCentreSample - half, announce);
}

// Picks a target sample by the kind of annotation and moves the window only if the annotation is
// out of view or centring is forced. Kinds without a branch below keep the present centre as
// target and count as in view.
bool CEditorNavigation::GoToAnnotation(const CECGAnnotation& annotation) {
    if (!m_pRecording || !m_pPage)
        return false;
    const double windowStart = m_pPage->GetStartSample();
    const double pageEnd = m_pPage->GetEndSample();
    const double start = annotation.GetStart();
    double target = m_dCentreSample;
    bool outside = false;
    const ANNOTATION_MODE mode = annotation.GetMode();
    // An RR value is centred even when it is already in view.
    if (annotation.GetType() == AT_RR_VALUE) {
        target = start;
        outside = true;
    } else if (mode == AM_BEAT || mode == AM_UNCONFIRMED_BEAT) {
        target = start;
        // The comparisons are strict, so a beat exactly on the page's first or end sample counts
        // as outside.
        outside = !(windowStart < start && start < pageEnd);
    } else if (IsRegionLike(mode)) {
        // A region is centred on its middle and has to fit wholly inside the page; one longer than
        // the page is outside wherever the window stands.
        target = (start + annotation.GetEnd()) / 2;
        outside = !(windowStart < start && annotation.GetEnd() < pageEnd);
    }
    if (!outside && !m_bCenterCurrentBeat)
        return true;
    const int half = GetHalfPageSamples();
    m_dCentreSample = target;
    // Centring a long region would put its start left of the window, so the window begins one
    // second before it instead. With a half page of 1250 and a rate of 250, a region from 5000 to
    // 9000 has its middle at 7000; the centre becomes 6000 and the window starts at 4750.
    if (start < m_dCentreSample - half)
        m_dCentreSample = start + half - double(m_pRecording->GetSampleRate());
    // Cut to a whole sample so that it can be compared with the page's start; an equal start saves
    // reading the same page again.
    const double newStart = std::max(0.0, std::trunc(m_dCentreSample - half));
    if (newStart != windowStart)
        SetWindowStart(newStart, true);
    return true;
}

void CEditorNavigation::RefreshAnnotations() {
    if (m_pRecording && m_pPage) {
        // The copied annotations go in before the protocol, as when a page is first read, because
        // lookups pair the page's top level with its source list by index.
        m_pRecording->CopyAnnotationsToChunk(*m_pPage);
        AddProtocolToPage(*m_pRecording, *m_pPage);
    }
}

void AddProtocolToPage(const CHolterBase& recording, CHolterECG& page) {
    const boost::posix_time::ptime recordingStart = recording.GetStartTime();
    // Without a real start time and a sample rate, protocol times cannot be turned into samples.
    if (recordingStart.is_special() || recording.GetSampleRate() == 0)
        return;
    CECGAnnotationSet* set = page.GetAnnotationSetCount() > 0 ? page.GetAnnotationSet(0) : page.AddAnnotationSet();
    const double first = page.GetStartSample(), last = page.GetEndSample();
    const auto add = [&](const std::string& label, const boost::posix_time::ptime& from,
                         const boost::posix_time::ptime& to) {
        if (from.is_special() || to.is_special())
            return;
        const double start = recording.TimeToSample(from), end = recording.TimeToSample(to);
        // Both ends are inclusive, so a period that only touches the page's edge is kept.
        if (end < first || start > last)
            return;
        const CECGAnnotationPtr window = set->AddAnnotation(CAnnotationID(AM_TIME_PERIOD, label));
        // Periods are not clipped to the page: on a page starting at 5000, a period from 4000 to
        // 6000 runs from -1000 to 1000.
        window->SetStart(start - first);
        window->SetEnd(end - first);
    };
    // The page is a copy: the recording's protocol is only read.
    CProtocolData& protocol = const_cast<CHolterBase&>(recording).GetProtocolData();
    for (unsigned i = 0; i < protocol.GetTimePointWindowCount(); ++i) {
        const CTimePointWindow* window = protocol.GetTimePointWindow(i);
        add(window->GetFirstText(), window->GetStart(), window->GetEnd());
        for (const CAnalysisWindow& analysis : window->GetAnalysisWindows())
            add(analysis.GetFirstText(), analysis.GetStart(), analysis.GetEnd());
    }
    for (unsigned i = 0; i < protocol.GetProtocolEventCount(); ++i) {
        const CProtocolEvent* event = protocol.GetProtocolEvent(i);
        add(event->m_FirstText, event->m_Time, event->m_Time);
    }
}

bool CEditorNavigation::FindAnnotationPosition(const CECGAnnotation& shown, Position& position) const {
    if (!m_pPage)
        return false;
    // The page's top level and the recording nodes it was copied from go in the same order.
    const auto& sources = m_pPage->GetSourceAnnotations();
    if (m_pPage->GetAnnotationSetCount() > 0) {
        const auto& top = m_pPage->GetAnnotationSet(0)->GetTree().TopLevel();
        // Matched by address, so this finds only the page's own objects. Protocol entries lie past
        // the end of the sources and have no node in the recording.
        for (std::size_t i = 0; i < top.size() && i < sources.size(); ++i)
            if (top[i]->data.get() == &shown) {
                position = sources[i];
                return true;
            }
    }
    // For a copy of a page annotation the address says nothing, so it is moved to its recording
    // position and compared by value.
    const CECGAnnotation wanted = Shifted(shown, m_pPage->GetStartSample());
    for (const Position& source : m_pPage->GetSourceAnnotations())
        if (**source == wanted) {
            position = source;
            return true;
        }
    return false;
}

namespace {

bool Near(double a, double b) {
    // Two NaN positions count as equal, which a plain comparison would deny; NaN against a number
    // does not match. The tolerance is under half a sample: 100.4 is near 100, 100.5 is not.
    return (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) < 0.5;
}

// a, a page's annotation, is b, placed offset samples later.
bool SameAt(const CECGAnnotation& a, const CECGAnnotation& b, double offset) {
    return a.GetAnnotationID() == b.GetAnnotationID() && Near(a.GetStart() + offset, b.GetStart()) &&
           Near(a.GetEnd() + offset, b.GetEnd()) && a.GetTemplateNumber() == b.GetTemplateNumber() &&
           a.GetLeadID() == b.GetLeadID();
}

} // namespace

// Matches by content and returns the first hit. The pointer leads into the page, so it must not be
// kept across a window move; index is written only on a hit.
CECGAnnotation* CEditorNavigation::FindShown(const CECGAnnotation* annotation, std::size_t* index) const {
    if (!annotation || !m_pPage || m_pPage->GetAnnotationSetCount() == 0)
        return nullptr;
    const double offset = m_pPage->GetStartSample();
    const auto& top = m_pPage->GetAnnotationSet(0)->GetTree().TopLevel();
    for (std::size_t i = 0; i < top.size(); ++i)
        if (SameAt(*top[i]->data, *annotation, offset)) {
            if (index)
                *index = i;
            return top[i]->data.get();
        }
    return nullptr;
}

// Needs a page and an index within its top level. An index past the sources is a protocol entry,
// which exists only on the page, so a copy shifted to its recording position stands in.
CECGAnnotation CEditorNavigation::SourceOf(std::size_t index) const {
    const auto& sources = m_pPage->GetSourceAnnotations();
    if (index < sources.size())
        return **sources[index];
    return Shifted(*m_pPage->GetAnnotationSet(0)->GetTree().TopLevel()[index]->data, m_pPage->GetStartSample());
}

void CEditorNavigation::ResetSelection() {
    m_FirstSelected.reset();
    m_SecondSelected.reset();
    m_Selection.clear();
    // With -1 the first step forward lands on entry 0.
    m_iSelectionIndex = -1;
    m_bSelectionItemDeleted = false;
    m_sSelectionLabel.clear();
}

void CEditorNavigation::SetSelection(std::vector<CECGAnnotationPtr> selection, std::string label) {
    ResetSelection();
    m_Selection = std::move(selection);
    m_sSelectionLabel = std::move(label);
}

// With entry 3 current, removing entries 1 and 3 counts one removal before it and sets the deleted
// flag. The index becomes 2, where the former entry 4 now stands.
void CEditorNavigation::RemoveFromSelection(const std::vector<CECGAnnotation>& removed) {
    int before = 0;
    std::vector<CECGAnnotationPtr> kept;
    kept.reserve(m_Selection.size());
    for (std::size_t i = 0; i < m_Selection.size(); ++i) {
        const bool gone =
            std::any_of(removed.begin(), removed.end(), [&](const CECGAnnotation& a) { return *m_Selection[i] == a; });
        if (!gone) {
            kept.push_back(m_Selection[i]);
            continue;
        }
        if (int(i) == m_iSelectionIndex)
            m_bSelectionItemDeleted = true;
        else if (int(i) < m_iSelectionIndex)
            ++before;
    }
    m_Selection = std::move(kept);
    if (m_iSelectionIndex >= 0)
        m_iSelectionIndex = std::max(0, m_iSelectionIndex - before);
}

std::string CEditorNavigation::NavigationText() const {
    if (m_iSelectionIndex < 0 || m_iSelectionIndex >= int(m_Selection.size()))
        return {};
    return m_sSelectionLabel + " ( " + std::to_string(m_iSelectionIndex + 1) + " of " +
           std::to_string(m_Selection.size()) + " )";
}

// The index must be valid; callers check it. Clearing the second item makes the next step in time
// start from this entry, because StepReference prefers the second item over the first.
void CEditorNavigation::ShowEntry() {
    const CECGAnnotation& entry = *m_Selection[std::size_t(m_iSelectionIndex)];
    GoToAnnotation(entry);
    m_FirstSelected.emplace(entry);
    m_SecondSelected.reset();
}

bool CEditorNavigation::NextItem(bool inTime, const std::vector<CECGAnnotation*>& viewSelection) {
    if (inTime)
        return NextInTime(viewSelection);
    if (m_Selection.empty())
        return false;
    if (m_bSelectionItemDeleted) {
        // The entry after the deleted one has moved into its place.
        m_bSelectionItemDeleted = false;
        // The removed entry was the last one, so nothing has moved into its place.
        if (m_iSelectionIndex < 0 || m_iSelectionIndex >= int(m_Selection.size()))
            return false;
    } else {
        if (m_iSelectionIndex + 1 >= int(m_Selection.size()))
            return false;
        ++m_iSelectionIndex;
    }
    ShowEntry();
    return true;
}

bool CEditorNavigation::PreviousItem(bool inTime, const std::vector<CECGAnnotation*>& viewSelection) {
    if (inTime)
        return PreviousInTime(viewSelection);
    if (m_Selection.empty())
        return false;
    // Entries before a removed one keep their index, so going back by one is right with or without
    // the flag.
    m_bSelectionItemDeleted = false;
    if (m_iSelectionIndex - 1 < 0)
        return false;
    --m_iSelectionIndex;
    // The index may lie beyond a list that has shrunk: 7 in a list of 3 goes to 6 and then to 2,
    // the last entry.
    if (m_iSelectionIndex >= int(m_Selection.size()))
        m_iSelectionIndex = int(m_Selection.size()) - 1;
    ShowEntry();
    return true;
}

// What the view has selected comes first, then the current item in time, then that of the
// selection. From a group, a step leaves by the end it is heading for: the last going forward, the
// first going back.
const CECGAnnotation* CEditorNavigation::StepReference(bool forward, const std::vector<CECGAnnotation*>& viewSelection,
                                                       double& offset) const {
    offset = 0;
    if (!viewSelection.empty())
        return forward ? viewSelection.back() : viewSelection.front();
    offset = WindowStart();
    if (m_SecondSelected)
        return &*m_SecondSelected;
    if (m_FirstSelected)
        return &*m_FirstSelected;
    return nullptr;
}

bool CEditorNavigation::FindItemPosition(const CECGAnnotation* reference, double offset, bool forward,
                                         const std::vector<CECGAnnotation*>& viewSelection,
                                         std::size_t& position) const {
    if (!reference) {
        if (viewSelection.empty())
            return false;
        reference = viewSelection.front();
        offset = 0;
    }
    if (!m_pPage || m_pPage->GetAnnotationSetCount() == 0)
        return false;
    const auto& top = m_pPage->GetAnnotationSet(0)->GetTree().TopLevel();
    for (std::size_t i = 0; i < top.size(); ++i)
        if (SameAt(*top[i]->data, *reference, offset)) {
            position = i;
            return true;
        }
    // No exact match, so the place is found by time. With starts at 100, 300 and 500 and a
    // reference at 350, forward gives index 1 and backward index 2; the callers then add or
    // subtract one and land on 500 or 300.
    const double start = reference->GetStart() - offset;
    if (forward) {
        const auto later =
            std::find_if(top.begin(), top.end(), [&](auto* node) { return node->data->GetStart() > start; });
        if (later == top.end() || later == top.begin())
            return false;
        position = std::size_t(later - top.begin()) - 1;
        return true;
    }
    const auto notBefore =
        std::find_if(top.begin(), top.end(), [&](auto* node) { return !(node->data->GetStart() < start); });
    if (notBefore == top.end())
        return false;
    position = std::size_t(notBefore - top.begin());
    return true;
}

// Searches only the page now loaded and does not move the window; the result is left in the second
// current item.
bool CEditorNavigation::NextInTime(const std::vector<CECGAnnotation*>& viewSelection) {
    if (!m_pPage || m_pPage->GetAnnotationSetCount() == 0 || m_pPage->GetAnnotationSet(0)->IsEmpty())
        return false;
    const auto& top = m_pPage->GetAnnotationSet(0)->GetTree().TopLevel();
    std::size_t position = 0;
    double offset = 0;
    const CECGAnnotation* reference = StepReference(true, viewSelection, offset);
    if (FindItemPosition(reference, offset, true, viewSelection, position))
        ++position;
    else if (!FindItemPosition(nullptr, 0, true, viewSelection, position))
        position = 0;
    // Unconfirmed beats are passed over, so a step can end without a result although items remain.
    while (position < top.size() && top[position]->data->GetMode() == AM_UNCONFIRMED_BEAT)
        ++position;
    if (position >= top.size())
        return false;
    m_SecondSelected.emplace(SourceOf(position));
    return true;
}

bool CEditorNavigation::PreviousInTime(const std::vector<CECGAnnotation*>& viewSelection) {
    if (!m_pPage || m_pPage->GetAnnotationSetCount() == 0 || m_pPage->GetAnnotationSet(0)->IsEmpty())
        return false;
    const auto& top = m_pPage->GetAnnotationSet(0)->GetTree().TopLevel();
    // One past the end, so that the decrement below gives the last item when no reference is
    // found.
    std::size_t position = top.size();
    double offset = 0;
    const CECGAnnotation* reference = StepReference(false, viewSelection, offset);
    if (!FindItemPosition(reference, offset, false, viewSelection, position) &&
        !FindItemPosition(nullptr, 0, false, viewSelection, position))
        position = top.size();
    if (position == 0)
        return false;
    --position;
    while (top[position]->data->GetMode() == AM_UNCONFIRMED_BEAT) {
        // The index is unsigned and would wrap below 0, so the search ends here.
        if (position == 0)
            return false;
        --position;
    }
    m_SecondSelected.emplace(SourceOf(position));
    return true;
}

bool CEditorNavigation::MakeCurrentItem(const CECGAnnotation& annotation) {
    for (std::size_t i = 0; i < m_Selection.size(); ++i) {
        if (!(*m_Selection[i] == annotation))
            continue;
        m_iSelectionIndex = int(i);
        // The index now points at an entry that exists, so the next step forward has to advance.
        m_bSelectionItemDeleted = false;
        ShowEntry();
        return true;
    }
    return false;
}

} // namespace Velt::StripEditor
