#include "model/ECGAnnotationSet.h"

#include "model/Rounding.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <strings.h>

namespace Velt {

using namespace AnnotationSpecification;

CECGAnnotationSet::CECGAnnotationSet(Aecg::CFdaAnnotationSet* fdaSet, std::int16_t number, bool create)
    : m_pFdaSet(fdaSet), m_nSetNumber(number) {
    if (!fdaSet && create) {
        m_pOwnFdaSet = AecgLink::NewAnnotationSet();
        m_pFdaSet = m_pOwnFdaSet.get();
    }
}

CECGAnnotationSet::CECGAnnotationSet(const CECGAnnotationSet& other) : CECGAnnotationSet(nullptr, 1, true) {
    *this = other;
}

CECGAnnotationSet& CECGAnnotationSet::operator=(const CECGAnnotationSet& other) {
    if (this == &other)
        return *this;
    Clear();
    AecgLink::AssignAnnotationSet(m_pFdaSet, other.m_pFdaSet);
    CopyTreeFrom(other);
    m_nSetNumber = other.m_nSetNumber;
    return *this;
}

CECGAnnotationSet::~CECGAnnotationSet() {
    Clear();
}

void CECGAnnotationSet::Clear() {
    m_Tree.clear();
    m_nPackedBeatRR = m_nPackedBeatHR = 0;
    std::vector<SPackedRRValue>().swap(m_PackedRR);
    AnnotationList().swap(m_CachedList);
    m_pBeatBlock.reset();
}

namespace {

constexpr std::size_t kMaxBeatBlock = 2048;

bool IsBeatMode(ANNOTATION_MODE mode) {
    return mode == AM_BEAT || mode == AM_UNCONFIRMED_BEAT;
}

} // namespace

CECGAnnotationPtr CECGAnnotationSet::MakeAnnotation(const CAnnotationID& id) {
    if (!IsBeatMode(id.GetMode()))
        return std::make_shared<CECGAnnotation>(id);
    if (!m_pBeatBlock || m_pBeatBlock->size() == m_pBeatBlock->capacity()) {
        // Blocks grow with the set (from 64 to 2048 beats), so that a window's or a template's few beats stay small;
        // the largest stay below the size the allocator maps apart (128 KB), so that they take the room a session's
        // items leave as they are read.
        const std::size_t previous = m_pBeatBlock ? m_pBeatBlock->capacity() : 32;
        auto block = std::make_shared<std::vector<CECGAnnotation>>();
        block->reserve(std::min<std::size_t>(previous * 2, kMaxBeatBlock));
        m_pBeatBlock = std::move(block);
    }
    return CECGAnnotationPtr(m_pBeatBlock, &m_pBeatBlock->emplace_back(id));
}

CECGAnnotationPtr CECGAnnotationSet::MakeCopy(const CECGAnnotation& annotation) {
    CECGAnnotationPtr copy = MakeAnnotation(annotation.GetAnnotationID());
    *copy = annotation;
    return copy;
}

void CECGAnnotationSet::CopyTreeFrom(const CECGAnnotationSet& other) {
    // The other set's packed values are copied packed (and this set's first copies stay so while the rest come).
    const CPackedBeatValuesReader copying(*this);
    for (sibling_iterator it = other.m_Tree.begin_top(); it != other.m_Tree.end_top(); ++it) {
        const SPackedBeatValues& values = it.node->extra;
        if (values.Empty()) {
            AppendSubtreeCopy(it.node);
            continue;
        }
        m_Tree.append_child(nullptr, MakeCopy(**it))->extra = values;
        m_nPackedBeatRR += values.rr != SPackedBeatValues::kNone;
        m_nPackedBeatHR += values.hr != SPackedBeatValues::kNone;
    }
    m_PackedRR = other.m_PackedRR;
    m_bPackedInOrder = other.m_bPackedInOrder;
}

namespace {

// Start order: an undefined start after every defined one.
bool StartsBefore(double a, double b) {
    return !std::isnan(a) && (std::isnan(b) || a < b);
}

} // namespace

void CECGAnnotationSet::AddPackedRRValues(std::vector<SPackedRRValue> values) {
    UnpackRRValues();
    m_PackedRR = std::move(values);
    m_bPackedInOrder =
        std::is_sorted(m_PackedRR.begin(), m_PackedRR.end(),
                       [](const SPackedRRValue& a, const SPackedRRValue& b) { return StartsBefore(a.start, b.start); });
}

void CECGAnnotationSet::UnpackRRValues() const {
    if (m_PackedRR.empty())
        return;
    std::vector<SPackedRRValue> values;
    values.swap(m_PackedRR);
    InsertRRValues(values);
}

bool CECGAnnotationSet::TopLevelInOrder() const {
    for (Node* n = m_Tree.begin_top().node; !m_Tree.is_end(n) && !m_Tree.is_end(n->next_sibling); n = n->next_sibling)
        if (AnnotationStartLess(n->next_sibling->data, n->data))
            return false;
    return true;
}

void CECGAnnotationSet::UnpackRRValuesWithin(double from, double to) const {
    UnpackRRValuesWithin(std::vector<std::pair<double, double>>{{from, to}});
}

void CECGAnnotationSet::UnpackRRValuesWithin(const std::vector<std::pair<double, double>>& ranges) const {
    if (m_PackedRR.empty() || ranges.empty())
        return;
    const bool bounded = std::none_of(ranges.begin(), ranges.end(), [](const std::pair<double, double>& range) {
        return std::isnan(range.first) || std::isnan(range.second);
    });
    if (!TopLevelInOrder() || !m_bPackedInOrder || !bounded) {
        UnpackRRValues();
        return;
    }
    // The values before a range start before `from` and those after it after `to`, so that none of those left
    // packed shares a start with one unpacked: each still goes where a whole unpacking would put it. The values
    // kept close up in one pass over the list.
    std::vector<SPackedRRValue> values;
    auto kept = m_PackedRR.begin(), read = m_PackedRR.begin();
    for (const auto& [from, to] : ranges) {
        const auto first = std::lower_bound(
            read, m_PackedRR.end(), from, [](const SPackedRRValue& v, double at) { return StartsBefore(v.start, at); });
        const auto last = std::upper_bound(
            first, m_PackedRR.end(), to, [](double at, const SPackedRRValue& v) { return StartsBefore(at, v.start); });
        kept = kept == read ? first : std::move(read, first, kept);
        values.insert(values.end(), first, last);
        read = last;
    }
    if (values.empty())
        return;
    kept = std::move(read, m_PackedRR.end(), kept);
    m_PackedRR.erase(kept, m_PackedRR.end());
    InsertRRValues(values);
}

void CECGAnnotationSet::InsertRRValues(const std::vector<SPackedRRValue>& values) const {
    // The annotations lie side by side in one list that they share (each holds the list, which goes with the last
    // of them), rather than each taking an allocation and a control block of its own.
    const auto list = std::make_shared<std::vector<CECGAnnotation>>();
    list->reserve(values.size());
    Node* next = m_Tree.begin_top().node;
    for (const SPackedRRValue& value : values) {
        while (!m_Tree.is_end(next) && !StartsBefore(value.start, next->data->GetStart()))
            next = next->next_sibling;
        CECGAnnotation& rr = list->emplace_back(CAnnotationID(AT_RR_VALUE));
        rr.GetValue().SetInteger(value.milliseconds, "ms");
        rr.SetStart(value.start);
        m_Tree.insert_before(next, CECGAnnotationPtr(list, &rr));
    }
}

// The children packed values stand for, made as the analysis makes them.
CECGAnnotation CECGAnnotationSet::PackedRRChild(const SPackedBeatValues& values, double start) {
    CECGAnnotation rr{CAnnotationID(AT_RR_VALUE)};
    rr.GetValue().SetInteger(values.rr, "ms");
    rr.SetStart(start);
    return rr;
}

CECGAnnotation CECGAnnotationSet::PackedHRChild(const SPackedBeatValues& values) {
    CECGAnnotation hr{CAnnotationID(AT_HR)};
    hr.GetValue().SetInteger(values.hr, "bpm");
    return hr;
}

// The units are those of the fixed unit table, so the children's values hold them by index and read back as the
// number, a space and the unit.
std::string CECGAnnotationSet::PackedRRText(const SPackedBeatValues& values) {
    return CAnnotationValue::FormatNumber(float(values.rr)) + " ms";
}

std::string CECGAnnotationSet::PackedHRText(const SPackedBeatValues& values) {
    return CAnnotationValue::FormatNumber(float(values.hr)) + " bpm";
}

bool CECGAnnotationSet::PackRRValue(Node* beat, int milliseconds, double start) {
    SPackedBeatValues& values = beat->extra;
    const double own = beat->data->GetStart();
    if (beat->first_child || beat->parent || values.rr != SPackedBeatValues::kNone ||
        values.hr != SPackedBeatValues::kNone || milliseconds == SPackedBeatValues::kNone ||
        !(std::isnan(own) ? std::isnan(start) : own == start))
        return false;
    ++m_nPackedBeatRR;
    values.rr = milliseconds;
    return true;
}

bool CECGAnnotationSet::ReplacePackedRRValue(Node* beat, int milliseconds, double start) {
    SPackedBeatValues& values = beat->extra;
    const double own = beat->data->GetStart();
    if (beat->first_child || beat->parent ||
        (milliseconds != SPackedBeatValues::kNone && !(std::isnan(own) ? std::isnan(start) : own == start)))
        return false;
    m_nPackedBeatRR += std::size_t(milliseconds != SPackedBeatValues::kNone);
    m_nPackedBeatRR -= std::size_t(values.rr != SPackedBeatValues::kNone);
    values.rr = milliseconds;
    return true;
}

bool CECGAnnotationSet::PackHeartRate(Node* beat, int beatsPerMinute) {
    SPackedBeatValues& values = beat->extra;
    if (beat->first_child || beat->parent || values.hr != SPackedBeatValues::kNone ||
        beatsPerMinute == SPackedBeatValues::kNone)
        return false;
    ++m_nPackedBeatHR;
    values.hr = beatsPerMinute;
    return true;
}

void CECGAnnotationSet::ForgetPackedOf(Node* node) const {
    SPackedBeatValues& values = node->extra;
    m_nPackedBeatRR -= values.rr != SPackedBeatValues::kNone;
    m_nPackedBeatHR -= values.hr != SPackedBeatValues::kNone;
    values = SPackedBeatValues{};
}

void CECGAnnotationSet::UnpackBeatValuesOf(Node* node) const {
    if (!node || m_Tree.is_end(node) || node->extra.Empty())
        return;
    const SPackedBeatValues values = node->extra;
    ForgetPackedOf(node);
    if (values.rr != SPackedBeatValues::kNone)
        m_Tree.append_child(node, std::make_shared<CECGAnnotation>(PackedRRChild(values, node->data->GetStart())));
    if (values.hr != SPackedBeatValues::kNone)
        m_Tree.append_child(node, std::make_shared<CECGAnnotation>(PackedHRChild(values)));
}

void CECGAnnotationSet::UnpackBeatValues() const {
    if (!HasPackedBeatValues())
        return;
    // As for the packed RR values, the children lie side by side in one list they share, rather than each taking an
    // allocation and a control block of its own.
    const auto list = std::make_shared<std::vector<CECGAnnotation>>();
    list->reserve(m_nPackedBeatRR + m_nPackedBeatHR);
    for (Node* top = m_Tree.begin_top().node; !m_Tree.is_end(top); top = top->next_sibling) {
        if (top->extra.Empty())
            continue;
        const SPackedBeatValues values = top->extra;
        ForgetPackedOf(top);
        if (values.rr != SPackedBeatValues::kNone)
            m_Tree.append_child(
                top, CECGAnnotationPtr(list, &list->emplace_back(PackedRRChild(values, top->data->GetStart()))));
        if (values.hr != SPackedBeatValues::kNone)
            m_Tree.append_child(top, CECGAnnotationPtr(list, &list->emplace_back(PackedHRChild(values))));
    }
}

template <typename Pred> bool CECGAnnotationSet::MayMeetPackedBeatValues(Pred&& pred) const {
    if (!HasPackedBeatValues())
        return false;
    static const CECGAnnotation rr{CAnnotationID(AT_RR_VALUE)};
    static const CECGAnnotation hr{CAnnotationID(AT_HR)};
    return (m_nPackedBeatRR && pred(rr)) || (m_nPackedBeatHR && pred(hr));
}

void CECGAnnotationSet::BindFdaAnnotationSet(Aecg::CFdaAnnotationSet* fdaSet, std::int16_t number) {
    if (fdaSet != m_pOwnFdaSet.get())
        m_pOwnFdaSet.reset();
    m_pFdaSet = fdaSet;
    m_nSetNumber = number;
}

CECGAnnotationSet::Node* CECGAnnotationSet::NodeOf(const CECGAnnotation* annotation) const {
    // Most annotations looked up (episodes, beats) lie at the top level, which is in start order: a halving search
    // finds them without the index of every node, which a long recording's few thousand lookups would otherwise make.
    if (annotation && !std::isnan(annotation->GetStart()))
        if (Node* top = m_Tree.FindTopLevelByPointee(
                annotation, annotation->GetStart(), [](const CECGAnnotationPtr& a) { return a->GetStart(); },
                StartsBefore))
            return top;
    return m_Tree.FindByPointee(annotation);
}

CECGAnnotationSet::iterator CECGAnnotationSet::FindNode(const CECGAnnotation* annotation) const {
    Unpacked();
    Node* node = NodeOf(annotation);
    return node ? iterator(node) : end();
}

namespace {

ANNOTATION_MODE RRValueMode() {
    static const ANNOTATION_MODE mode = CAnnotationID(AT_RR_VALUE).GetMode();
    return mode;
}

} // namespace

template <typename Pred>
CECGAnnotationSet::AnnotationList& CECGAnnotationSet::Collect(const CECGAnnotation* parent, bool mayFindRR,
                                                              Pred&& pred) {
    // Packed values lie at the top level, below no annotation, so only a query of the whole set that may find an
    // RR value needs them unpacked; the others find the same without them.
    if (!parent && mayFindRR)
        Unpacked();
    if (!parent && MayMeetPackedBeatValues(pred))
        UnpackBeatValues();
    m_CachedList.clear();
    iterator from = m_Tree.begin(), to = m_Tree.end();
    if (parent) {
        Node* node = NodeOf(parent);
        if (!node)
            return m_CachedList;
        UnpackBeatValuesOf(node);
        to = m_Tree.next_after_subtree(node);
        from = iterator(node);
        ++from;
    }
    for (iterator it = from; it != to; ++it)
        if (pred(**it))
            m_CachedList.push_back(*it);
    return m_CachedList;
}

CECGAnnotationSet::AnnotationList& CECGAnnotationSet::GetAnnotationsOfType(ANNOTATION_TYPE type,
                                                                           const CECGAnnotation* parent) {
    return Collect(parent, type == AT_RR_VALUE, [type](const CECGAnnotation& a) { return a.GetType() == type; });
}

CECGAnnotationSet::AnnotationList& CECGAnnotationSet::GetAnnotationsOfMode(ANNOTATION_MODE mode,
                                                                           const CECGAnnotation* parent) {
    return Collect(parent, mode == RRValueMode(), [mode](const CECGAnnotation& a) { return a.GetMode() == mode; });
}

CECGAnnotationSet::AnnotationList& CECGAnnotationSet::GetAnnotationsOfModeTemplateLead(ANNOTATION_MODE mode,
                                                                                       int templateNumber,
                                                                                       const CLeadID& lead,
                                                                                       const CECGAnnotation* parent) {
    const bool custom = lead.GetSpec() == LeadSpecification::LEAD_CUSTOM;
    const std::string label = lead.GetLabel();
    return Collect(parent, mode == RRValueMode(), [&](const CECGAnnotation& a) {
        if (a.GetMode() != mode || a.GetTemplateNumber() != templateNumber)
            return false;
        if (custom)
            return a.GetLeadID().GetSpec() == LeadSpecification::LEAD_CUSTOM &&
                   strcasecmp(a.GetLeadID().GetLabel().c_str(), label.c_str()) == 0;
        return a.GetLeadID().GetSpec() == lead.GetSpec();
    });
}

CECGAnnotationSet::AnnotationList& CECGAnnotationSet::GetAnnotationsBelow(const CECGAnnotation* annotation) {
    if (!annotation) {
        m_CachedList.clear();
        return m_CachedList;
    }
    return Collect(annotation, false, [](const CECGAnnotation&) { return true; });
}

CECGAnnotationPtr CECGAnnotationSet::FindAnnotationOfType(ANNOTATION_TYPE type, const CECGAnnotation* parent) {
    if (!parent && type == AT_RR_VALUE && !m_PackedRR.empty()) {
        // Unpacked, the first packed value lies before the first top-level node that starts after it, and every
        // other packed value after it: an RR value of the tree ahead of that place is the answer as the tree stands,
        // else the first packed value is, and only the values of its start are unpacked.
        const double first = m_PackedRR.front().start;
        for (Node* top = m_Tree.begin_top().node; !m_Tree.is_end(top) && !StartsBefore(first, top->data->GetStart());
             top = top->next_sibling) {
            const Node* stop = top->next_sibling;
            for (iterator it(top); it.node != stop && it != m_Tree.end(); ++it)
                if ((*it)->GetType() == AT_RR_VALUE)
                    return *it;
        }
        UnpackRRValuesWithin(first, first);
    }
    if (!parent && ((type == AT_RR_VALUE && m_nPackedBeatRR) || (type == AT_HR && m_nPackedBeatHR)))
        UnpackBeatValues();
    iterator from = m_Tree.begin(), to = m_Tree.end();
    if (parent) {
        Node* node = NodeOf(parent);
        if (!node)
            return nullptr;
        UnpackBeatValuesOf(node);
        to = m_Tree.next_after_subtree(node);
        from = iterator(node);
        ++from;
    }
    for (iterator it = from; it != to; ++it)
        if ((*it)->GetType() == type)
            return *it;
    return nullptr;
}

bool CECGAnnotationSet::HasAnnotationOfMode(ANNOTATION_MODE mode) const {
    if (mode == RRValueMode() && !m_PackedRR.empty())
        return true;
    if (MayMeetPackedBeatValues([mode](const CECGAnnotation& a) { return a.GetMode() == mode; }))
        return true;
    return std::any_of(m_Tree.begin(), m_Tree.end(),
                       [mode](const CECGAnnotationPtr& a) { return a->GetMode() == mode; });
}

bool CECGAnnotationSet::HasAnnotationOfType(ANNOTATION_TYPE type) const {
    if (type == AT_RR_VALUE && (!m_PackedRR.empty() || m_nPackedBeatRR))
        return true;
    if (type == AT_HR && m_nPackedBeatHR)
        return true;
    return std::any_of(m_Tree.begin(), m_Tree.end(),
                       [type](const CECGAnnotationPtr& a) { return a->GetType() == type; });
}

CECGAnnotationSet::iterator CECGAnnotationSet::FindEqualAnnotationFrom(const CECGAnnotation& annotation,
                                                                       iterator from) const {
    Unpacked();
    if (!from.node)
        return end();
    for (iterator it = from; it != end(); ++it)
        if (**it == annotation)
            return it;
    return end();
}

CECGAnnotationSet::iterator CECGAnnotationSet::FindAnnotation(const CECGAnnotation& annotation, bool sortFirst) {
    return FindAnnotation(annotation, BeginTop(), EndTop(), sortFirst);
}

CECGAnnotationSet::iterator CECGAnnotationSet::FindAnnotation(const CECGAnnotation& annotation, sibling_iterator from,
                                                              sibling_iterator to, bool sortFirst) {
    Unpacked();
    if (sortFirst)
        SortByTime();
    const double start = annotation.GetStart();
    if (std::isnan(start) || !from.node || from.node->parent || (to.node && to.node->parent))
        return end();
    const std::vector<Node*>& top = m_Tree.TopLevel();
    // A range is nearly always the whole top level; a node inside it is looked up in the table.
    auto indexOf = [&](Node* n) -> std::size_t {
        if (!n || m_Tree.is_end(n))
            return top.size();
        if (!top.empty() && top.front() == n)
            return 0;
        return std::size_t(std::find(top.begin(), top.end(), n) - top.begin());
    };
    std::size_t lo = indexOf(from.node);
    std::size_t hi = indexOf(to.node); // a candidate unless it is the end
    if (lo >= top.size() || lo > hi)
        return end();
    auto equalAt = [&](std::size_t i) { return i < top.size() && *top[i]->data == annotation; };

    while (true) {
        const std::size_t n = hi - lo;
        if (n == 0)
            break;
        if (n == 1) {
            if (equalAt(lo))
                return iterator(top[lo]);
            if (equalAt(hi))
                return iterator(top[hi]);
            break;
        }
        std::size_t mid = lo + n / 2;
        if (equalAt(mid))
            return iterator(top[mid]);
        const double midStart = top[mid]->data->GetStart();
        if (start < midStart) {
            hi = mid;
        } else if (start > midStart) {
            lo = mid;
        } else {
            while (mid != lo && top[mid - 1]->data->GetStart() == start)
                --mid;
            iterator found = FindEqualAnnotationFrom(annotation, iterator(top[mid]));
            if (found != end())
                return found;
            break;
        }
    }
    if (hi == lo && equalAt(lo))
        return iterator(top[lo]);
    // The halving assumes start order; after an append or a shift the order may be broken, so look at every
    // candidate of the range before reporting a miss.
    const std::size_t last = std::min(indexOf(to.node), top.size() - 1);
    for (std::size_t i = indexOf(from.node); i <= last; ++i)
        if (*top[i]->data == annotation)
            return iterator(top[i]);
    return end();
}

CECGAnnotationPtr CECGAnnotationSet::AddAnnotation(const CAnnotationID& id, iterator parent) {
    Unpacked();
    CECGAnnotationPtr annotation = MakeAnnotation(id);
    Node* under = m_Tree.is_end(parent.node) ? nullptr : parent.node;
    UnpackBeatValuesOf(under);
    m_Tree.append_child(under, annotation);
    return annotation;
}

void CECGAnnotationSet::AddUndatedAnnotation(const CAnnotationID& id, const std::string& value) {
    if (std::any_of(m_PackedRR.begin(), m_PackedRR.end(), [](const SPackedRRValue& v) { return std::isnan(v.start); }))
        UnpackRRValues();
    auto annotation = std::make_shared<CECGAnnotation>(id);
    annotation->SetValue(value);
    m_Tree.append_child(nullptr, annotation);
}

CECGAnnotationPtr CECGAnnotationSet::AddAnnotationOfType(ANNOTATION_TYPE type, iterator parent) {
    return AddAnnotation(CAnnotationID(type), parent);
}

CECGAnnotationPtr CECGAnnotationSet::AddAnnotationCopy(const CECGAnnotation& annotation, iterator parent) {
    CECGAnnotationPtr added = AddAnnotation(annotation.GetAnnotationID(), parent);
    *added = annotation;
    return added;
}

CECGAnnotationPtr CECGAnnotationSet::AddAnnotationUnder(const CAnnotationID& id, const CECGAnnotation* parent) {
    Unpacked();
    Node* node = NodeOf(parent);
    return AddAnnotation(id, iterator(node));
}

CECGAnnotationPtr CECGAnnotationSet::AddAnnotationOfTypeUnder(ANNOTATION_TYPE type, const CECGAnnotation* parent) {
    return AddAnnotationUnder(CAnnotationID(type), parent);
}

CECGAnnotationPtr CECGAnnotationSet::AddCustomAnnotationUnder(ANNOTATION_MODE mode, const std::string& label,
                                                              const CECGAnnotation* parent) {
    return AddAnnotationUnder(CAnnotationID(mode, label), parent);
}

CECGAnnotationPtr CECGAnnotationSet::InsertAnnotationBefore(const CAnnotationID& id, iterator position) {
    Unpacked();
    CECGAnnotationPtr annotation = MakeAnnotation(id);
    m_Tree.insert_before(position.node ? position.node : m_Tree.feet(), annotation);
    return annotation;
}

CECGAnnotationSet::iterator CECGAnnotationSet::AddSiblingAnnotationTimeOrdered(const CECGAnnotationPtr& annotation) {
    return AddSiblingAnnotationTimeOrdered(annotation, BeginTop());
}

CECGAnnotationSet::iterator CECGAnnotationSet::AddSiblingAnnotationTimeOrdered(const CECGAnnotation* annotation) {
    return AddSiblingAnnotationTimeOrdered(annotation, BeginTop());
}

CECGAnnotationSet::iterator CECGAnnotationSet::AddSiblingAnnotationTimeOrdered(const CECGAnnotationPtr& annotation,
                                                                               sibling_iterator from) {
    return AddSiblingAnnotationTimeOrdered(annotation.get(), from);
}

CECGAnnotationSet::iterator CECGAnnotationSet::AddSiblingAnnotationTimeOrdered(const CECGAnnotation* annotation,
                                                                               sibling_iterator from) {
    if (!annotation)
        throw std::runtime_error("AddSiblingAnnotationTimeOrdered: invalid call");
    return InsertTimeOrdered(annotation->GetStart(), MakeCopy(*annotation), from);
}

CECGAnnotationSet::iterator CECGAnnotationSet::InsertSiblingTimeOrdered(const CECGAnnotationPtr& annotation,
                                                                        sibling_iterator from) {
    if (!annotation)
        throw std::runtime_error("InsertSiblingTimeOrdered: invalid call");
    return InsertTimeOrdered(annotation->GetStart(), annotation, from);
}

CECGAnnotationSet::iterator CECGAnnotationSet::InsertTimeOrdered(double start, const CECGAnnotationPtr& annotation,
                                                                 sibling_iterator from) {
    Unpacked();
    // The end of a child list is a null node with its parent; the end of the top level is the feet.
    Node* stop = from.node ? from.node : (from.parent ? nullptr : m_Tree.feet());
    for (; stop && !m_Tree.is_end(stop); stop = stop->next_sibling) {
        const double s = stop->data->GetStart();
        if (!std::isnan(s) && s > start)
            break;
    }
    // A walk that ran off a child list ends at its parent's end; insert at that list's end then.
    if (!stop) {
        UnpackBeatValuesOf(from.parent);
        return iterator(m_Tree.append_child(from.parent, annotation));
    }
    return iterator(m_Tree.insert_before(stop, annotation));
}

CECGAnnotationSet::iterator CECGAnnotationSet::AppendSubtreeCopy(const Node* source, iterator parent) {
    Unpacked();
    if (!source)
        return end();
    Node* under = m_Tree.is_end(parent.node) ? nullptr : parent.node;
    UnpackBeatValuesOf(under);
    Node* copy = m_Tree.append_subtree_copy(under, source, [this](const CECGAnnotationPtr& a) { return MakeCopy(*a); });
    // A source's packed values are copied as the children they stand for.
    ForEachPackedChild(source, [&](const CECGAnnotation& child) {
        auto c = std::make_shared<CECGAnnotation>(child.GetAnnotationID());
        *c = child;
        m_Tree.append_child(copy, c);
    });
    return iterator(copy);
}

bool CECGAnnotationSet::MatchesForDeletion(const CECGAnnotation& annotation, const CAnnotationID& id) {
    return annotation.GetAnnotationID() == id;
}

// With the packed values and the top level in start order, the values go where a stable sort by start puts them,
// which erasing top-level nodes does not change; otherwise a value may go before another node once the one it went
// before is gone, so they are unpacked first.
template <typename Pred> void CECGAnnotationSet::EraseMatching(bool mayMatchRR, Pred&& pred) {
    if (mayMatchRR || !m_bPackedInOrder || !TopLevelInOrder())
        Unpacked();
    // Packed beat values (left packed only for a reader that reads them so) are erased as their children would be.
    static const CECGAnnotation rrChild{CAnnotationID(AT_RR_VALUE)};
    static const CECGAnnotation hrChild{CAnnotationID(AT_HR)};
    const bool eraseRR = m_nPackedBeatRR && pred(rrChild), eraseHR = m_nPackedBeatHR && pred(hrChild);
    for (iterator it = m_Tree.begin(); it != m_Tree.end();) {
        if (pred(**it)) {
            ForgetPackedOf(it.node);
            it = m_Tree.erase(it.node);
            continue;
        }
        SPackedBeatValues& values = it.node->extra;
        if (eraseRR && values.rr != SPackedBeatValues::kNone) {
            values.rr = SPackedBeatValues::kNone;
            --m_nPackedBeatRR;
        }
        if (eraseHR && values.hr != SPackedBeatValues::kNone) {
            values.hr = SPackedBeatValues::kNone;
            --m_nPackedBeatHR;
        }
        ++it;
    }
}

void CECGAnnotationSet::DeleteAnnotations(const CAnnotationID& id) {
    EraseMatching(id == CAnnotationID(AT_RR_VALUE),
                  [&](const CECGAnnotation& annotation) { return MatchesForDeletion(annotation, id); });
}

void CECGAnnotationSet::DeleteAnnotationsBelow(const CAnnotationID& id, iterator parent) {
    Unpacked();
    if (!parent.node || m_Tree.is_end(parent.node))
        return;
    static const CAnnotationID rrID(AT_RR_VALUE), hrID(AT_HR);
    SPackedBeatValues& values = parent.node->extra;
    if (values.rr != SPackedBeatValues::kNone && id == rrID) {
        values.rr = SPackedBeatValues::kNone;
        --m_nPackedBeatRR;
    }
    if (values.hr != SPackedBeatValues::kNone && id == hrID) {
        values.hr = SPackedBeatValues::kNone;
        --m_nPackedBeatHR;
    }
    const iterator stop = m_Tree.next_after_subtree(parent.node);
    iterator it = parent;
    ++it;
    while (it != stop) {
        if (MatchesForDeletion(**it, id))
            it = m_Tree.erase(it.node);
        else
            ++it;
    }
}

void CECGAnnotationSet::DeleteAnnotationsOfMode(ANNOTATION_MODE mode) {
    EraseMatching(mode == RRValueMode(),
                  [&](const CECGAnnotation& annotation) { return annotation.GetMode() == mode; });
}

CECGAnnotationSet::iterator CECGAnnotationSet::Erase(iterator position) {
    Unpacked();
    if (!position.node || m_Tree.is_end(position.node))
        return end();
    ForgetPackedOf(position.node);
    return m_Tree.erase(position.node);
}

void CECGAnnotationSet::SortByTime() {
    Unpacked().sort_children(nullptr, AnnotationStartLess, true);
}

} // namespace Velt
