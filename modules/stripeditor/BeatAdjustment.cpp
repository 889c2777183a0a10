/*
 * Edits the annotations of an ECG's first annotation set in place and signals each accepted change
 * to the owner. In beat mode the constructor picks the set's annotation equal to the caller's,
 * moves shift it between its neighbours, and Accept copies the result back to the caller. In
 * measures mode the user steps or plays through families, and the current item is a marker that
 * can be dragged between the nearest markers of its lead. Marker insertion is checked against a
 * fixed type order instead. The neighbours are held as copies, so they stay as they were until the
 * next selection or drop.
 */
#include "modules/stripeditor/BeatAdjustment.h"

#include "modules/stripeditor/AnnotationLookups.h"
#include "platform/os/UserPrompt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Velt::StripEditor {

using namespace AnnotationSpecification;

const std::vector<CMarkerType>& MarkerOrder() {
    // The sequence carries meaning: CanPlaceMarker searches outward from a type's place in it, so
    // an entry put elsewhere changes which positions are accepted.
    static const std::vector<CMarkerType> order{{AT_PON, "P onset"}, {AT_POFF, "P offset"}, {AT_ISO, "Isoelectric"},
                                                {AT_QON, "Q onset"}, {AT_RMAX, "R Max"},    {AT_SOFF, "S offset"},
                                                {AT_TMAX, "T Max"},  {AT_TOFF, "T offset"}};
    return order;
}

// Types outside the insertable list fall back to the general annotation label.
const char* MarkerLabel(ANNOTATION_TYPE type) {
    for (const CMarkerType& marker : MarkerOrder())
        if (marker.type == type)
            return marker.label;
    return GetAnnotationTypeLabel(type);
}

namespace {

bool IsMarkerOnLead(const CECGAnnotation& a, ANNOTATION_TYPE type, const CLeadID& lead) {
    return a.GetMode() == AM_MARKER && a.GetType() == type && IsSameLead(a.GetLeadID(), lead);
}

} // namespace

// Finds the nearest type present on each side of the id's type, then requires the position to lie
// strictly between them. With R Max at 300 and T Max at 420 on the lead, an S offset is refused at
// 300 and accepted from 301 to 419. Markers of the id's own type are not consulted, so an existing
// one does not block its own replacement.
bool CanPlaceMarker(const CECGAnnotationSet* set, const CAnnotationID& id, double position, const CLeadID& lead) {
    if (id.GetType() == AT_ISO || !set)
        return true;
    const std::vector<CMarkerType>& order = MarkerOrder();
    const auto at =
        std::find_if(order.begin(), order.end(), [&](const CMarkerType& m) { return m.type == id.GetType(); });
    // A type outside the marker order has no place to compare, so it is not limited.
    if (at == order.end())
        return true;
    auto present = [&](ANNOTATION_TYPE type) {
        for (auto it = set->begin(); it != set->end(); ++it)
            if (IsMarkerOnLead(**it, type, lead))
                return true;
        return false;
    };
    // AT_CUSTOM is not in the marker order, so it can stand for "no such type present".
    ANNOTATION_TYPE earlier = AT_CUSTOM, later = AT_CUSTOM;
    // The reverse iterator made from a position starts at the element before it, so the search
    // begins with the type just ahead of this one.
    for (auto it = std::make_reverse_iterator(at); it != order.rend(); ++it)
        if (it->type != AT_ISO && present(it->type)) {
            earlier = it->type;
            break;
        }
    for (auto it = std::next(at); it != order.end(); ++it)
        if (it->type != AT_ISO && present(it->type)) {
            later = it->type;
            break;
        }
    // The whole set is scanned because a limiting type may occur more than once on the lead; one
    // marker at or beyond the position is enough to refuse.
    for (auto it = set->begin(); it != set->end(); ++it) {
        const CECGAnnotation& a = **it;
        if (earlier != AT_CUSTOM && IsMarkerOnLead(a, earlier, lead) && a.GetStart() >= position)
            return false;
        if (later != AT_CUSTOM && IsMarkerOnLead(a, later, lead) && a.GetStart() <= position)
            return false;
    }
    return true;
}

CBeatAdjustment::CBeatAdjustment(CECG* ecg, CECGAnnotation* caller, ANNOTATION_MODE mode, int familyIndex,
                                 int familyCount, bool readOnly)
    : m_pECG(ecg), m_pCaller(caller), m_Mode(mode), m_Previous(EmptySlotAnnotationID()),
      m_Next(EmptySlotAnnotationID()), m_iFamily(familyIndex), m_iFamilyCount(familyCount), m_bReadOnly(readOnly) {
    // The duration runs to the end of the lead that reaches furthest, offset included: offset 100
    // plus 900 samples at 500 per second gives 2 seconds. Without a positive rate it stays 0,
    // which also avoids dividing by zero.
    if (ecg && !ecg->empty() && ecg->GetSampleRate(nullptr) > 0) {
        double longest = 0;
        for (unsigned i = 0; i < ecg->size(); ++i)
            if (const auto* lead = ecg->GetLead(i))
                longest = std::max(longest, double(lead->GetOffset()) + double(lead->size()));
        m_fDuration = float(longest / ecg->GetSampleRate(nullptr));
    }
    if (!Annotations() || !caller)
        return;
    const std::vector<CECGAnnotationPtr> list = OfMode(mode);
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The match is by value, and the first equal annotation wins. The pointer kept is the
        // set's own, so later moves change the ECG's annotation.
        if (!(*list[i] == *caller))
            continue;
        m_pCurrent = list[i];
        m_dInitialStart = m_pCurrent->GetStart();
        if (i > 0 && !MeasuresMode())
            m_Previous = *list[i - 1];
        if (i + 1 < list.size())
            m_Next = *list[i + 1];
        break;
    }
}

CECGAnnotationSet* CBeatAdjustment::Annotations() const {
    return m_pECG && m_pECG->GetAnnotationSetCount() > 0 ? m_pECG->GetAnnotationSet(0) : nullptr;
}

std::vector<CECGAnnotationPtr> CBeatAdjustment::OfMode(ANNOTATION_MODE mode) const {
    std::vector<CECGAnnotationPtr> out;
    if (CECGAnnotationSet* set = Annotations())
        for (auto it = set->begin(); it != set->end(); ++it)
            if ((*it)->GetMode() == mode)
                out.push_back(*it);
    return out;
}

// An annotation with the empty-slot id means "no neighbour on this side"; the bounds start out and
// are reset to that value.
bool CBeatAdjustment::IsBound(const CECGAnnotation& bound) {
    return !(bound == CECGAnnotation(EmptySlotAnnotationID()));
}

bool CBeatAdjustment::OnFeature(const std::string& feature) {
    if (m_bReadOnly)
        return false;
    if (feature == "MoveBeatRight_1")
        return Move(1);
    if (feature == "MoveBeatRight_10")
        return Move(10);
    if (feature == "MoveBeatLeft_1")
        return Move(-1);
    if (feature == "MoveBeatLeft_10")
        return Move(-10);
    // GoToFamily does not check its index, so the range test has to come first.
    if (feature == "GoToNextInSelection") {
        if (!CanGoNext())
            return false;
        GoToFamily(m_iFamily + 1);
        return true;
    }
    if (feature == "GoToPrevInselection") {
        if (!CanGoPrevious())
            return false;
        GoToFamily(m_iFamily - 1);
        return true;
    }
    if (feature == "Delete")
        return DeleteCurrent();
    return false;
}

// Shifts the current annotation by whole samples. A step that would reach or pass the limit is
// refused entirely, not shortened: with the next beat 4 samples away, a step of 10 does nothing
// while a step of 1 succeeds.
bool CBeatAdjustment::Move(int samples) {
    if (!m_pCurrent || m_bReadOnly)
        return false;
    const double start = m_pCurrent->GetStart() + samples;
    if (samples > 0) {
        const double rate = m_pECG ? m_pECG->GetSampleRate(nullptr) : 0;
        // Without a next neighbour the end of the recording limits the move: 2 seconds at 500 per
        // second gives 1000, so 999 is the last start accepted.
        const double limit = IsBound(m_Next) ? m_Next.GetStart() : std::trunc(double(m_fDuration) * rate);
        if (start >= limit)
            return false;
    } else {
        // The limit itself is refused, so -1 still lets the annotation reach sample 0.
        const double limit = IsBound(m_Previous) ? m_Previous.GetStart() : -1;
        if (start <= limit)
            return false;
    }
    m_pCurrent->SetStart(start);
    m_sigAnnotationChanged(kChanged, *m_pCurrent);
    return true;
}

bool CBeatAdjustment::DeleteCurrent() {
    CECGAnnotationSet* set = Annotations();
    if (!m_pCurrent || !set || m_bReadOnly)
        return false;
    // The signal carries this copy, taken while the annotation is still held. Listeners run after
    // the current pointer is cleared, so Current() is already null for them.
    const CECGAnnotation copy = *m_pCurrent;
    const auto node = set->FindNode(m_pCurrent);
    if (node != set->end())
        set->Erase(node);
    m_pCurrent.reset();
    m_sigAnnotationChanged(kDeleted, copy);
    return true;
}

void CBeatAdjustment::DropCurrent() {
    m_pCurrent.reset();
    m_Previous = m_Next = CECGAnnotation(EmptySlotAnnotationID());
}

// Changes family and tries to keep the same kind of marker selected, so the user can follow one
// point from family to family. If the new family has no marker of that type on that lead, nothing
// stays selected.
void CBeatAdjustment::GoToFamily(int index) {
    // Type and lead are read before the signal, because a listener may replace the ECG through
    // SetECG; the search afterwards then runs on the new annotations.
    const ANNOTATION_TYPE type = m_pCurrent ? m_pCurrent->GetType() : AT_CUSTOM;
    const CLeadID lead = m_pCurrent ? m_pCurrent->GetLeadID() : CLeadID();
    m_iFamily = index;
    m_sigFamilyChanged(index);
    for (const CECGAnnotationPtr& marker : OfMode(AM_MARKER))
        if (marker->GetType() == type && IsSameLead(marker->GetLeadID(), lead)) {
            SelectMarker(marker);
            return;
        }
    DropCurrent();
}

// Only flips the state; the advance itself happens in PlayTick.
bool CBeatAdjustment::TogglePlay() {
    m_bPlaying = !m_bPlaying;
    m_bPlayStateChanged = true;
    return m_bPlaying;
}

void CBeatAdjustment::PlayTick() {
    if (!m_bPlaying)
        return;
    // Covers playback started on the last family or with no families at all.
    if (m_iFamily + 1 >= m_iFamilyCount) {
        m_bPlaying = false;
        m_bPlayStateChanged = true;
        return;
    }
    GoToFamily(m_iFamily + 1);
    // Stops on arrival, not one tick later: with 3 families, starting from index 0, the second
    // tick reaches index 2 and ends playback. The count is read again because a listener may have
    // changed it.
    if (m_iFamily + 1 >= m_iFamilyCount) {
        m_bPlaying = false;
        m_bPlayStateChanged = true;
    }
}

// Reading clears the flag, so a change is reported once, and several changes between two reads
// count as one.
bool CBeatAdjustment::TakePlayStateChanged() {
    const bool changed = m_bPlayStateChanged;
    m_bPlayStateChanged = false;
    return changed;
}

// Takes the nearest markers in time on the same lead, whatever their type order, unlike
// CanPlaceMarker. An isoelectric marker gets no bounds and never serves as one. The marker must be
// among the set's AM_MARKER annotations, since its neighbours are found from its place in that
// list.
void CBeatAdjustment::ComputeNeighbourBounds(const CECGAnnotationPtr& marker) {
    m_Previous = m_Next = CECGAnnotation(EmptySlotAnnotationID());
    if (!marker || marker->GetType() == AT_ISO)
        return;
    // The other markers of the lead in time order (a marker inserted later stands at the end of the list).
    std::vector<CECGAnnotationPtr> markers;
    for (const CECGAnnotationPtr& m : OfMode(AM_MARKER))
        if (m == marker || (m->GetType() != AT_ISO && IsSameLead(m->GetLeadID(), marker->GetLeadID())))
            markers.push_back(m);
    std::stable_sort(markers.begin(), markers.end(), [](const CECGAnnotationPtr& a, const CECGAnnotationPtr& b) {
        return a->GetStart() < b->GetStart();
    });
    const auto at = std::find(markers.begin(), markers.end(), marker);
    if (at != markers.begin())
        m_Previous = **std::prev(at);
    if (std::next(at) != markers.end())
        m_Next = **std::next(at);
}

void CBeatAdjustment::SelectMarker(const CECGAnnotationPtr& marker) {
    m_pCurrent = marker;
    if (marker)
        ComputeNeighbourBounds(marker);
    else
        DropCurrent();
}

// Takes an absolute position, strictly between the bounds: with neighbours at 200 and 260, 200 is
// refused and 201 accepted. A side without a neighbour sets no limit.
bool CBeatAdjustment::DragCurrentTo(double start) {
    if (!m_pCurrent || m_bReadOnly)
        return false;
    if ((IsBound(m_Next) && start >= m_Next.GetStart()) || (IsBound(m_Previous) && start <= m_Previous.GetStart()))
        return false;
    m_pCurrent->SetStart(start);
    m_sigAnnotationChanged(kChanged, *m_pCurrent);
    return true;
}

bool CBeatAdjustment::InsertMarker(ANNOTATION_TYPE type, double position, const CLeadID& lead) {
    CECGAnnotationSet* set = Annotations();
    if (m_bReadOnly)
        return false;
    const CAnnotationID id(type);
    if (!CanPlaceMarker(set, id, position, lead)) {
        char text[128];
        std::snprintf(text, sizeof text, "Selected annotation (%s) cannot be place here", MarkerLabel(type));
        Platform::MessageBox(text, "", Platform::MB_OK);
        return false;
    }
    // The set is created only once the position is accepted, so a refused insertion leaves the ECG
    // unchanged.
    if (!set)
        set = m_pECG->AddAnnotationSet();
    CECGAnnotationPtr target;
    // A lead keeps one marker per id: an existing one is moved to the new position, and a new one
    // is added only when none is found.
    for (const CECGAnnotationPtr& marker : OfMode(AM_MARKER))
        if (marker->GetAnnotationID() == id && IsSameLead(marker->GetLeadID(), lead)) {
            target = marker;
            break;
        }
    if (!target) {
        target = set->AddAnnotation(id);
        target->SetLeadID(lead);
    }
    target->SetStart(position);
    m_sigAnnotationChanged(kChanged, *target);
    return true;
}

void CBeatAdjustment::DeleteMarker(const CECGAnnotationPtr& hit) {
    CECGAnnotationSet* set = Annotations();
    if (m_bReadOnly)
        return;
    // Without a hit nothing is erased here; the listener is left to act on the signal. In both
    // cases listeners run before the current marker is dropped, the reverse of DeleteCurrent.
    if (set && hit) {
        const CECGAnnotation copy = *hit;
        const auto node = set->FindNode(hit);
        if (node != set->end())
            set->Erase(node);
        m_sigAnnotationChanged(kDeleted, copy);
    } else {
        m_sigAllMarkersDeleted();
    }
    DropCurrent();
}

std::vector<CMeasureSection> CBeatAdjustment::Measures(ANNOTATION_MODE mode, const std::string& caption,
                                                       const std::vector<CLeadID>& visibleLeads,
                                                       bool combinedTrace) const {
    const std::vector<CECGAnnotationPtr> measures = OfMode(mode);
    if (measures.empty() || visibleLeads.empty())
        return {};
    // Builds the rows of one lead. A lead without measures still yields its titled section, with
    // no rows.
    const auto section = [&](const CLeadID& lead, const std::string& title) {
        CMeasureSection out{title, {}};
        for (const CECGAnnotationPtr& measure : measures) {
            if (!IsSameLead(measure->GetLeadID(), lead))
                continue;
            std::string name = measure->GetAnnotationID().GetLabel();
            if (name.empty())
                name = GetAnnotationTypeLabel(measure->GetType());
            std::string value = measure->GetValueText();
            const CAnnotationValue& held = measure->GetValue();
            if (held.HasValue() && held.IsNumeric()) {
                const double number = held.GetNumber();
                char text[96];
                // Values from 10 up lose their decimals and smaller ones keep two: 412.6 becomes
                // "413" and 0.85 stays "0.85", each followed by the unit. Negative numbers fall in
                // the second case.
                std::snprintf(text, sizeof text, number >= 10 ? "%.0f %s" : "%.2f %s", number, held.GetUnit().c_str());
                value = text;
            }
            out.rows.emplace_back(name, value);
        }
        return out;
    };
    if (combinedTrace)
        return {section(CLeadID(LeadSpecification::LEAD_VECTOR_MAGNITUDE, ""), caption + " (VM)")};
    std::vector<CMeasureSection> sections;
    for (const CLeadID& lead : visibleLeads)
        sections.push_back(section(lead, caption + " (" + lead.GetLabel() + ")"));
    return sections;
}

std::string CBeatAdjustment::InformationLine() const {
    std::string line;
    if (MeasuresMode()) {
        // The index counts from 0 and the text from 1, so index 0 of 5 reads "Current Family 1 of
        // 5".
        line = "Current Family " + std::to_string(m_iFamily + 1) + " of " + std::to_string(m_iFamilyCount);
        if (!m_sExtra.empty())
            line += " - " + m_sExtra;
        return line;
    }
    if (!m_pCurrent)
        return line;
    CECGAnnotationSet* set = Annotations();
    const double rate = m_pECG ? m_pECG->GetSampleRate(nullptr) : 0;
    if (set)
        for (const CECGAnnotationPtr& child : set->GetAnnotationsBelow(m_pCurrent)) {
            line += child->GetAnnotationID().GetLabel() + ": ";
            if (child->GetType() == AT_RR_VALUE && rate > 0) {
                // An RR value without a number shows the shift alone.
                const double value = child->GetValue().FindNumber().value_or(0);
                // The stored RR value is left alone and the shift since opening is added for
                // display: 800 ms with the beat moved from 1000 to 1010 at 500 samples per second
                // shows "820 ms".
                char text[32];
                std::snprintf(text, sizeof text, "%.0f ms",
                              value + (m_pCurrent->GetStart() - m_dInitialStart) / rate * 1000.0);
                line += text;
            } else {
                line += child->GetValueText();
            }
            line += "\t";
        }
    if (!m_sExtra.empty())
        line += " - " + m_sExtra;
    return line;
}

// Copies the whole annotation, not just its start. After a deletion there is no current
// annotation, and the caller's stays as it was.
void CBeatAdjustment::Accept() {
    if (!MeasuresMode() && m_pCurrent && m_pCaller)
        *m_pCaller = *m_pCurrent;
}

// Resets only the start of the caller's annotation; the moves and deletions made in the ECG's set
// are not undone here.
void CBeatAdjustment::Restore() {
    if (!MeasuresMode() && m_pCaller)
        m_pCaller->SetStart(m_dInitialStart);
}

} // namespace Velt::StripEditor
