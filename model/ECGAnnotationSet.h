#pragma once
// The annotations of a recording (or of one chunk or template) as an ordered tree. The top level holds beats,
// rhythm episodes, noise regions, alarms and recording-wide measures in start order (undefined starts last); a beat's
// children are its RR value, heart rate and measures, a rhythm episode's children its statistics.
//
// Queries by type or mode collect into one list kept by the set and return it; the list is valid until the next
// query on the same set, so a caller that queries again while iterating copies the list first. A set is used by one
// thread at a time, queries included.
//
// A long analysis gives the top level about a hundred thousand RR values a recorded day and nothing else per beat.
// Such values may be handed to the set packed (start and milliseconds, 16 bytes each, instead of an annotation and a
// tree node, some 120 bytes): they stay packed until something looks at or changes the tree, which first turns them
// into the annotations they stand for, placed as AddPackedRRValues says. The readers that know packed values (the
// session writer) take them as they are, so that a batch run that analyses and saves never makes their annotations.
//
// A beat's RR value and heart rate, as the analysis of a whole recording makes them, may likewise stay packed in the
// beat's own node (SPackedBeatValues) instead of two annotations and two nodes, some 290 bytes a beat. Anything that
// looks at the tree first turns them into the children they stand for, except a reader inside a
// CPackedBeatValuesReader scope, which reads them with PackedValuesOf (or the helpers of model/editing/RRAnnotations)
// and changes the tree only through the set, which keeps them true: a child added below a beat unpacks that beat
// first, a query or deletion that may meet them unpacks or erases them as the children would be.
//
// The set makes its beats (and unconfirmed beats) side by side in blocks of its own, a few hundred to a few thousand
// annotations each, rather than each with an allocation and a control block of its own (some 24 bytes less a beat):
// each beat's pointer shares its block, which goes once the last of its beats is released, by the set or by whoever
// else holds one. A beat erased while others of its block live keeps its place until the block goes.

#include "model/AecgLink.h"
#include "model/AnnotationTree.h"
#include "model/ECGAnnotation.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace Velt {

// An RR value of the top level kept packed: the start of the beat it ends at and the interval in milliseconds. It
// stands for an annotation of type RR value with that start and the value "<milliseconds> ms".
struct SPackedRRValue {
    double start;
    std::int32_t milliseconds;
};

// The RR value and heart rate of a top-level beat kept in its node (8 bytes), standing for its children: an RR value
// (value "<rr> ms", at the beat's start) first, then a heart rate (value "<hr> bpm", no start), each only when not
// kNone. A beat holds them only while it has no children in the tree.
struct SPackedBeatValues {
    static constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::min();
    std::int32_t rr = kNone;
    std::int32_t hr = kNone;
    bool Empty() const { return rr == kNone && hr == kNone; }
};

class CECGAnnotationSet {
public:
    using tree_type = CTree<CECGAnnotationPtr, SPackedBeatValues>;
    using Node = tree_type::Node;
    using pre_order_iterator = tree_type::pre_order_iterator;
    using iterator = pre_order_iterator;
    using sibling_iterator = tree_type::sibling_iterator;
    using AnnotationList = std::vector<CECGAnnotationPtr>;

    // A given aECG annotation set is used and not owned; with none and create set, a new one is made and owned.
    explicit CECGAnnotationSet(Aecg::CFdaAnnotationSet* fdaSet = nullptr, std::int16_t number = 1, bool create = true);
    // A deep copy of the tree (new annotations, same shape) with a new aECG annotation set of its own.
    CECGAnnotationSet(const CECGAnnotationSet& other);
    CECGAnnotationSet& operator=(const CECGAnnotationSet& other);
    ~CECGAnnotationSet();

    // Erases every annotation and releases the cached list.
    void Clear();

    tree_type& GetTree() { return Unpacked(); }
    const tree_type& GetTree() const { return Unpacked(); }
    iterator begin() const { return Unpacked().begin(); }
    iterator end() const { return Unpacked().end(); }
    sibling_iterator BeginTop() const { return Unpacked().begin_top(); }
    sibling_iterator EndTop() const { return Unpacked().end_top(); }
    bool IsEmpty() const { return m_Tree.empty() && m_PackedRR.empty(); }
    // Number of annotations at every level, packed RR values and beat values counted.
    std::size_t Size() const { return m_Tree.size() + m_PackedRR.size() + m_nPackedBeatRR + m_nPackedBeatHR; }
    std::size_t TopLevelCount() const { return Unpacked().TopLevel().size(); }

    // Hands RR values to the top level packed. When they are unpacked, each goes before the first top-level node,
    // from where the one before it went on, that starts after it (an undefined start counts as after every defined
    // one): a top level in start order and values in start order give the order of a stable sort by start of the
    // top level followed by the values. Values already packed are unpacked first.
    void AddPackedRRValues(std::vector<SPackedRRValue> values);
    // The RR values still packed, in the order given, and the tree without them; neither unpacks anything. A reader
    // of both sees what the tree would hold once unpacked.
    const std::vector<SPackedRRValue>& PackedRRValues() const { return m_PackedRR; }
    const tree_type& TreeBesidePackedRRValues() const {
        if (HasPackedBeatValues() && m_nPackedReaders == 0)
            UnpackBeatValues();
        return m_Tree;
    }
    // Turns the packed RR values into their annotations in the tree.
    void UnpackRRValues() const;
    // Turns those that start in [from, to] into their annotations, where a whole unpacking would put them, and
    // keeps the others packed, so that a window of the recording reads its values without unpacking a week's. That
    // holds when the packed values and the top level are in start order, as a long analysis leaves them; otherwise
    // (or for an undefined bound) every value is unpacked.
    void UnpackRRValuesWithin(double from, double to) const;
    // The same for several ranges [from, to] in start order, in one pass over the packed values.
    void UnpackRRValuesWithin(const std::vector<std::pair<double, double>>& ranges) const;

    // The beats' values kept packed in their nodes (see SPackedBeatValues).
    bool HasPackedBeatValues() const { return m_nPackedBeatRR + m_nPackedBeatHR != 0; }
    std::size_t PackedBeatRRCount() const { return m_nPackedBeatRR; }
    std::size_t PackedBeatHRCount() const { return m_nPackedBeatHR; }
    static const SPackedBeatValues& PackedValuesOf(const Node* node) { return node->extra; }
    // Calls f(annotation) for each child a node's packed values stand for, in their order, each made as unpacking
    // would make it (and gone once f returns).
    template <typename F> static void ForEachPackedChild(const Node* node, F&& f);
    // The value texts of those children (of values that hold them), made without making the children: a session
    // writes them for every beat.
    static std::string PackedRRText(const SPackedBeatValues& values);
    static std::string PackedHRText(const SPackedBeatValues& values);
    // Keeps a top-level beat's RR value, or its heart rate, packed in its node, as if a child made afresh with that
    // value were appended last: false (nothing done) when the node has children in the tree or already holds that
    // value packed, or for an RR value when it holds a heart rate packed, which would then come first, or for a
    // start other than the beat's.
    bool PackRRValue(Node* beat, int milliseconds, double start);
    bool PackHeartRate(Node* beat, int beatsPerMinute);
    // Gives a top-level beat without children in the tree a new RR value packed (kNone: none) in place of the one it
    // held, its packed heart rate kept: what a pass that makes the RR values alone leaves, but for the order of the
    // two children, which nothing reads (a session writes a beat's RR value before its heart rate either way). False
    // (nothing done) for a node with children in the tree or below the top level, or a start other than the beat's.
    bool ReplacePackedRRValue(Node* beat, int milliseconds, double start);
    // Turns packed values into the children they stand for: of every beat, or of one node.
    void UnpackBeatValues() const;
    void UnpackBeatValuesOf(Node* node) const;
    // Within its scope the set gives its tree as it stands, packed beat values in their nodes: the reader promises to
    // read them there (PackedValuesOf) and to change the tree only through the set.
    class CPackedBeatValuesReader {
    public:
        explicit CPackedBeatValuesReader(const CECGAnnotationSet& set) : m_Set(set) { ++m_Set.m_nPackedReaders; }
        ~CPackedBeatValuesReader() { --m_Set.m_nPackedReaders; }
        CPackedBeatValuesReader(const CPackedBeatValuesReader&) = delete;
        CPackedBeatValuesReader& operator=(const CPackedBeatValuesReader&) = delete;

    private:
        const CECGAnnotationSet& m_Set;
    };

    // The position of the node holding exactly this annotation (pointer identity); end() when none does.
    iterator FindNode(const CECGAnnotation* annotation) const;

    // Queries: over the whole tree for a null parent, else over the descendants of the parent's node (an empty
    // list when the parent is not in the set); results in pre-order.
    AnnotationList& GetAnnotationsOfType(AnnotationSpecification::ANNOTATION_TYPE type,
                                         const CECGAnnotation* parent = nullptr);
    AnnotationList& GetAnnotationsOfMode(AnnotationSpecification::ANNOTATION_MODE mode,
                                         const CECGAnnotation* parent = nullptr);
    // Lead matching: a custom lead (code 38) matches custom leads by label ignoring case, other leads by code.
    AnnotationList& GetAnnotationsOfModeTemplateLead(AnnotationSpecification::ANNOTATION_MODE mode, int templateNumber,
                                                     const CLeadID& lead, const CECGAnnotation* parent = nullptr);
    // Every annotation below the given one, itself excluded.
    AnnotationList& GetAnnotationsBelow(const CECGAnnotation* annotation);
    CECGAnnotationPtr FindAnnotationOfType(AnnotationSpecification::ANNOTATION_TYPE type,
                                           const CECGAnnotation* parent = nullptr);
    // Whether any annotation of the mode is in the set, packed RR values included, without unpacking them.
    bool HasAnnotationOfMode(AnnotationSpecification::ANNOTATION_MODE mode) const;
    // The same for a type: packed RR values and beat values count, and nothing is unpacked.
    bool HasAnnotationOfType(AnnotationSpecification::ANNOTATION_TYPE type) const;
    // The first node from the position on (pre-order, children included) whose annotation equals the given one.
    iterator FindEqualAnnotationFrom(const CECGAnnotation& annotation, iterator from) const;
    // A top-level annotation equal to the given one, by a halving search on start (sorting first when asked);
    // end() when none or when the start is undefined. A top level out of start order falls back to a linear walk,
    // so an annotation that is there is always found.
    iterator FindAnnotation(const CECGAnnotation& annotation, bool sortFirst = false);
    iterator FindAnnotation(const CECGAnnotation& annotation, sibling_iterator from, sibling_iterator to,
                            bool sortFirst = false);

    // The same queries and insertions with the annotation given by its shared pointer.
    iterator FindNode(const CECGAnnotationPtr& annotation) const { return FindNode(annotation.get()); }
    AnnotationList& GetAnnotationsOfType(AnnotationSpecification::ANNOTATION_TYPE type,
                                         const CECGAnnotationPtr& parent) {
        return GetAnnotationsOfType(type, parent.get());
    }
    AnnotationList& GetAnnotationsOfMode(AnnotationSpecification::ANNOTATION_MODE mode,
                                         const CECGAnnotationPtr& parent) {
        return GetAnnotationsOfMode(mode, parent.get());
    }
    AnnotationList& GetAnnotationsBelow(const CECGAnnotationPtr& annotation) {
        return GetAnnotationsBelow(annotation.get());
    }
    CECGAnnotationPtr FindAnnotationOfType(AnnotationSpecification::ANNOTATION_TYPE type,
                                           const CECGAnnotationPtr& parent) {
        return FindAnnotationOfType(type, parent.get());
    }
    CECGAnnotationPtr AddAnnotationUnder(const CAnnotationID& id, const CECGAnnotationPtr& parent) {
        return AddAnnotationUnder(id, parent.get());
    }
    CECGAnnotationPtr AddAnnotationOfTypeUnder(AnnotationSpecification::ANNOTATION_TYPE type,
                                               const CECGAnnotationPtr& parent) {
        return AddAnnotationOfTypeUnder(type, parent.get());
    }
    CECGAnnotationPtr AddCustomAnnotationUnder(AnnotationSpecification::ANNOTATION_MODE mode, const std::string& label,
                                               const CECGAnnotationPtr& parent) {
        return AddCustomAnnotationUnder(mode, label, parent.get());
    }

    // A new annotation of the identifier made as the set makes its own (a beat in the set's blocks), not yet in the
    // tree: for a writer that inserts it itself (InsertSiblingTimeOrdered).
    CECGAnnotationPtr MakeAnnotation(const CAnnotationID& id);
    // Insertion; a null parent (or end()) means the end of the top level.
    CECGAnnotationPtr AddAnnotation(const CAnnotationID& id, iterator parent = iterator());
    // Appends a top-level annotation without a start (a recording-wide measure) holding the value. Packed RR values
    // with a start go before it however they are unpacked, so they stay packed.
    void AddUndatedAnnotation(const CAnnotationID& id, const std::string& value);
    // Visits the tree in pre-order as it would stand unpacked, without unpacking: onNode for each node, onPacked for
    // each packed RR value where unpacking would put it.
    template <typename OnNode, typename OnPacked> void VisitAsUnpacked(OnNode&& onNode, OnPacked&& onPacked) const;
    CECGAnnotationPtr AddAnnotationOfType(AnnotationSpecification::ANNOTATION_TYPE type, iterator parent = iterator());
    // A new annotation assigned from the given one (all fields).
    CECGAnnotationPtr AddAnnotationCopy(const CECGAnnotation& annotation, iterator parent = iterator());
    CECGAnnotationPtr AddAnnotationUnder(const CAnnotationID& id, const CECGAnnotation* parent);
    CECGAnnotationPtr AddAnnotationOfTypeUnder(AnnotationSpecification::ANNOTATION_TYPE type,
                                               const CECGAnnotation* parent);
    CECGAnnotationPtr AddCustomAnnotationUnder(AnnotationSpecification::ANNOTATION_MODE mode, const std::string& label,
                                               const CECGAnnotation* parent);
    // Inserts as the previous sibling of the position (end of the top level for null or end()).
    CECGAnnotationPtr InsertAnnotationBefore(const CAnnotationID& id, iterator position);
    // Inserts a copy of the annotation at the top level before the first sibling, from the given one on, whose
    // start is defined and greater; equal and undefined starts are passed over. "AddSiblingAnnotationTimeOrdered:
    // invalid call" for a null annotation.
    iterator AddSiblingAnnotationTimeOrdered(const CECGAnnotationPtr& annotation);
    iterator AddSiblingAnnotationTimeOrdered(const CECGAnnotationPtr& annotation, sibling_iterator from);
    iterator AddSiblingAnnotationTimeOrdered(const CECGAnnotation* annotation, sibling_iterator from);
    iterator AddSiblingAnnotationTimeOrdered(const CECGAnnotation* annotation);
    // The same place, for the annotation itself rather than a copy of it (which the set then holds).
    iterator InsertSiblingTimeOrdered(const CECGAnnotationPtr& annotation, sibling_iterator from);
    // Copies a subtree of any set (new annotations) as the last child of parent (top level for null); returns the
    // position of the copy's root.
    iterator AppendSubtreeCopy(const Node* source, iterator parent = iterator());

    // Deletion with subtrees: by identifier (custom ones by mode and exact label, others by type), below a parent,
    // or by mode. Erase returns the next position in pre-order after the erased subtree.
    void DeleteAnnotations(const CAnnotationID& id);
    void DeleteAnnotationsBelow(const CAnnotationID& id, iterator parent);
    void DeleteAnnotationsOfMode(AnnotationSpecification::ANNOTATION_MODE mode);
    iterator Erase(iterator position);

    // Stable sort by start at every level; nodes move with their subtrees.
    void SortByTime();

    Aecg::CFdaAnnotationSet* GetFdaAnnotationSet() const { return m_pFdaSet; }
    bool OwnsFdaAnnotationSet() const { return m_pOwnFdaSet != nullptr; }
    // Binds to another (not owned) aECG annotation set with a number; one owned before is deleted.
    void BindFdaAnnotationSet(Aecg::CFdaAnnotationSet* fdaSet, std::int16_t number);
    std::int16_t GetSetNumber() const { return m_nSetNumber; }
    void SetSetNumber(std::int16_t number) { m_nSetNumber = number; }

private:
    template <typename Pred> AnnotationList& Collect(const CECGAnnotation* parent, bool mayFindRR, Pred&& pred);
    iterator InsertTimeOrdered(double start, const CECGAnnotationPtr& annotation, sibling_iterator from);
    static bool MatchesForDeletion(const CECGAnnotation& annotation, const CAnnotationID& id);
    // Erases every node of the tree that matches; packed values stay packed when none of them can match and
    // erasing top-level nodes cannot move them (see the definition).
    template <typename Pred> void EraseMatching(bool mayMatchRR, Pred&& pred);
    bool TopLevelInOrder() const;
    // The node holding exactly this annotation (pointer identity) in the tree as it stands; null when none does.
    Node* NodeOf(const CECGAnnotation* annotation) const;
    void CopyTreeFrom(const CECGAnnotationSet& other);
    void InsertRRValues(const std::vector<SPackedRRValue>& values) const;
    tree_type& Unpacked() const {
        if (!m_PackedRR.empty())
            UnpackRRValues();
        if (HasPackedBeatValues() && m_nPackedReaders == 0)
            UnpackBeatValues();
        return m_Tree;
    }
    // Whether a fresh RR value or heart rate (as packed values stand for) satisfies the predicate.
    template <typename Pred> bool MayMeetPackedBeatValues(Pred&& pred) const;
    // Forgets the packed values of a node about to be erased with its subtree.
    void ForgetPackedOf(Node* node) const;
    static CECGAnnotation PackedRRChild(const SPackedBeatValues& values, double start);
    static CECGAnnotation PackedHRChild(const SPackedBeatValues& values);
    // A copy of the annotation made as MakeAnnotation makes one.
    CECGAnnotationPtr MakeCopy(const CECGAnnotation& annotation);

    // The aECG set made for this set when it was given none (members after it go first), and the set in use: the
    // own one or a bound one of a series.
    AecgLink::AnnotationSetPtr m_pOwnFdaSet;
    // The tree is the same set before and after unpacking, so reading it through a const set may unpack.
    mutable tree_type m_Tree;
    mutable std::vector<SPackedRRValue> m_PackedRR;
    bool m_bPackedInOrder = true;
    mutable std::size_t m_nPackedBeatRR = 0;
    mutable std::size_t m_nPackedBeatHR = 0;
    mutable int m_nPackedReaders = 0;
    AnnotationList m_CachedList;
    // The block the next beats are made in (its capacity is never exceeded, so its annotations never move).
    std::shared_ptr<std::vector<CECGAnnotation>> m_pBeatBlock;
    Aecg::CFdaAnnotationSet* m_pFdaSet = nullptr;
    std::int16_t m_nSetNumber;
};

template <typename F> void CECGAnnotationSet::ForEachPackedChild(const Node* node, F&& f) {
    const SPackedBeatValues& values = node->extra;
    if (values.rr != SPackedBeatValues::kNone) {
        const CECGAnnotation rr = PackedRRChild(values, node->data->GetStart());
        f(rr);
    }
    if (values.hr != SPackedBeatValues::kNone) {
        const CECGAnnotation hr = PackedHRChild(values);
        f(hr);
    }
}

template <typename OnNode, typename OnPacked>
void CECGAnnotationSet::VisitAsUnpacked(OnNode&& onNode, OnPacked&& onPacked) const {
    if (HasPackedBeatValues())
        UnpackBeatValues();
    // The same walk as the unpacking: a value goes before the first top-level node, from where the one before it
    // went on, that starts after it (an undefined start after every defined one).
    auto before = [](double a, double b) { return a == a && (b != b || a < b); };
    auto value = m_PackedRR.begin();
    for (Node* top = m_Tree.begin_top().node; !m_Tree.is_end(top); top = top->next_sibling) {
        for (; value != m_PackedRR.end() && before(value->start, top->data->GetStart()); ++value)
            onPacked(*value);
        const Node* stop = top->next_sibling;
        for (iterator it(top); it.node != stop && it != m_Tree.end(); ++it)
            onNode(**it);
    }
    for (; value != m_PackedRR.end(); ++value)
        onPacked(*value);
}

using CECGAnnotationSetPtr = std::shared_ptr<CECGAnnotationSet>;

} // namespace Velt
