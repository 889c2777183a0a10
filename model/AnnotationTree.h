#pragma once
// A generic n-ary tree of pointer-like values (shared pointers) with the links, sentinels and iteration orders the
// annotation sets rely on. Each node holds its parent, first and last child, previous and next sibling, and the
// value. Two sentinels, head and feet, frame the top level: the first top-level node is the head's next sibling and
// inserting before the feet appends at the top level.
//
// A recording holds about 100,000 beats a day with their children, so the tree keeps an index from the pointee to
// its node (a pointer-identity lookup costs O(1) instead of a walk) and a lazily rebuilt table of the top level for
// the halving search by start. The first lookups walk the tree; once their walks have passed a few times as many nodes
// as the tree holds, the index is made and kept true from then on (values are replaced only through Replace()), so
// a tree nobody searches by pointee, or only a few times, such as a set an analysis fills and reads in order, costs
// no index. The index is a flat table (open addressing) of node pointers, so that keeping it costs no allocation per
// node either. Nodes come from blocks of the tree's own and go back to them, which spares an allocation per node.
// The first top-level node's previous sibling is the head, and the last one's next sibling is the feet.
//
// A node may carry a small extra of its user's (Extra, empty by default), which moves with the node and is cleared
// when the node is made; the tree itself never reads it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Velt {

struct SNoNodeExtra {};

template <typename T, typename Extra = SNoNodeExtra> class CTree {
public:
    struct Node {
        Node* parent = nullptr;
        Node* first_child = nullptr;
        Node* last_child = nullptr;
        Node* prev_sibling = nullptr;
        Node* next_sibling = nullptr;
        T data{};
        [[no_unique_address]] Extra extra{};
    };

    // A position that walks the whole tree in pre-order; skip_children makes the next step pass over the
    // children of the current node.
    class pre_order_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        pre_order_iterator() = default;
        explicit pre_order_iterator(Node* n) : node(n) {}

        const T& operator*() const { return node->data; }
        const T* operator->() const { return &node->data; }
        bool operator==(const pre_order_iterator& o) const { return node == o.node; }
        bool operator!=(const pre_order_iterator& o) const { return node != o.node; }
        pre_order_iterator& operator++() {
            if (!skip_children && node->first_child) {
                node = node->first_child;
                return *this;
            }
            skip_children = false;
            while (!node->next_sibling) {
                node = node->parent;
                if (!node)
                    throw std::logic_error("pre_order_iterator moved past the end");
            }
            node = node->next_sibling;
            return *this;
        }
        pre_order_iterator operator++(int) {
            pre_order_iterator copy = *this;
            ++*this;
            return copy;
        }
        // Makes the next increment pass over this node's children.
        void skip_children_once(bool skip = true) { skip_children = skip; }
        bool is_valid() const { return node != nullptr; }

        Node* node = nullptr;
        bool skip_children = false;
    };

    // A position that moves along one list of siblings. The end of the top level is the feet; the end of a
    // node's children is a null node with that parent.
    class sibling_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        sibling_iterator() = default;
        sibling_iterator(Node* n, Node* p) : node(n), parent(p) {}
        sibling_iterator(const pre_order_iterator& it) : node(it.node), parent(it.node ? it.node->parent : nullptr) {}

        const T& operator*() const { return node->data; }
        const T* operator->() const { return &node->data; }
        bool operator==(const sibling_iterator& o) const { return node == o.node; }
        bool operator!=(const sibling_iterator& o) const { return node != o.node; }
        sibling_iterator& operator++() {
            node = node->next_sibling;
            return *this;
        }
        sibling_iterator& operator--() {
            node = node ? node->prev_sibling : (parent ? parent->last_child : nullptr);
            return *this;
        }
        operator pre_order_iterator() const { return pre_order_iterator(node); }
        bool is_valid() const { return node != nullptr; }

        Node* node = nullptr;
        Node* parent = nullptr;
    };

    using iterator = pre_order_iterator;

    CTree() {
        m_Head.next_sibling = &m_Feet;
        m_Feet.prev_sibling = &m_Head;
    }
    CTree(const CTree&) = delete;
    CTree& operator=(const CTree&) = delete;
    ~CTree() { clear(); }

    pre_order_iterator begin() const { return pre_order_iterator(m_Head.next_sibling); }
    pre_order_iterator end() const { return pre_order_iterator(const_cast<Node*>(&m_Feet)); }
    sibling_iterator begin_top() const { return sibling_iterator(m_Head.next_sibling, nullptr); }
    sibling_iterator end_top() const { return sibling_iterator(const_cast<Node*>(&m_Feet), nullptr); }
    // The children of a node; the top level for the end position or a null node.
    sibling_iterator begin_children(Node* parent) const {
        return IsTop(parent) ? begin_top() : sibling_iterator(parent->first_child, parent);
    }
    sibling_iterator end_children(Node* parent) const {
        return IsTop(parent) ? end_top() : sibling_iterator(nullptr, parent);
    }
    // One past the last node of a subtree in pre-order.
    static pre_order_iterator next_after_subtree(Node* n) {
        pre_order_iterator it(n);
        it.skip_children = true;
        ++it;
        return it;
    }

    bool empty() const { return m_Head.next_sibling == &m_Feet; }
    std::size_t size() const { return m_nNodes; }
    bool is_end(const Node* n) const { return n == &m_Feet; }
    Node* feet() const { return const_cast<Node*>(&m_Feet); }

    // Appends a value as the last child of the parent; at the end of the top level when the parent is null or
    // the end.
    Node* append_child(Node* parent, const T& value) {
        if (IsTop(parent))
            return insert_before(&m_Feet, value);
        Node* n = NewNode(value);
        n->parent = parent;
        n->prev_sibling = parent->last_child;
        if (parent->last_child)
            parent->last_child->next_sibling = n;
        else
            parent->first_child = n;
        parent->last_child = n;
        return n;
    }

    // Inserts a value as the previous sibling of the position; at the end of the top level for null.
    Node* insert_before(Node* position, const T& value) {
        if (!position)
            position = &m_Feet;
        if (position == &m_Head)
            throw std::logic_error("Cannot insert before the head of the tree");
        Node* n = NewNode(value);
        n->parent = position->parent;
        n->next_sibling = position;
        n->prev_sibling = position->prev_sibling;
        if (position->prev_sibling)
            position->prev_sibling->next_sibling = n;
        else if (position->parent)
            position->parent->first_child = n;
        position->prev_sibling = n;
        if (!n->parent)
            ++m_nTopVersion;
        return n;
    }

    // Removes the node with its subtree; returns the next position in pre-order after the subtree.
    pre_order_iterator erase(Node* n) {
        if (!n || n == &m_Feet || n == &m_Head)
            throw std::logic_error("Cannot erase the end of the tree");
        pre_order_iterator next = next_after_subtree(n);
        Unlink(n);
        DeleteSubtree(n);
        return next;
    }

    void clear() {
        // The index goes first: the nodes need not leave it one by one.
        m_Index.Clear();
        m_bIndexed = false;
        m_nWalked = 0;
        while (!empty())
            erase(m_Head.next_sibling);
        m_nDuplicateKeys = 0;
        m_nNodes = 0;
        m_Pool.Release();
        ++m_nTopVersion;
        ++m_nEdits;
    }

    // Replaces a node's value and keeps the identity index true.
    void Replace(Node* n, const T& value) {
        ++m_nEdits;
        Unindex(n);
        n->data = value;
        Index(n);
    }

    // The first node in pre-order whose value points to the object; null when none does.
    Node* FindByPointee(const void* pointee) const {
        if (!pointee)
            return nullptr;
        if (!m_bIndexed) {
            // Until the walks have cost about what a few makings of the index cost, a lookup walks the tree: a
            // large set searched only a few times (as a finished analysis is, for the few episodes it joins) then
            // costs no index at all.
            if (m_nWalked < kWalksBeforeIndex * m_nNodes + 1024)
                return Walk(pointee);
            BuildIndex();
        }
        if (Node* found = m_Index.Find(pointee))
            return found;
        if (m_nDuplicateKeys == 0)
            return nullptr;
        return Walk(pointee);
    }

    // Whether lookups by pointee go through the index yet.
    bool HasPointeeIndex() const { return m_bIndexed; }

    // The top-level node whose value points to the object, found by a halving search of the top-level table on the
    // object's key (keyOf(value) gives a value's key, less orders keys), as the top level is ordered by it; among the
    // nodes of an equal key the object's own is taken. Null when the search does not meet it (the object below the
    // top level, the top level out of that order), or once remaking the table for searches has cost what the walks
    // of FindByPointee may, or when the index is made: lookups should then go through the index. So the lookups of
    // a long recording's few thousand episodes need no index of every node (16 bytes a node), only the table (8 bytes
    // a top-level node).
    template <typename K, typename KeyOf, typename Less>
    Node* FindTopLevelByPointee(const void* pointee, const K& key, KeyOf&& keyOf, Less&& less) const {
        if (!pointee || m_bIndexed)
            return nullptr;
        // The first lookups walk, as FindByPointee does, so that a tree looked up only a few times keeps no table.
        const bool remade = m_nTableVersion != m_nTopVersion || m_bTableEmpty;
        if (remade && (m_nWalked < m_nNodes || m_nWalked >= kWalksBeforeIndex * m_nNodes + 1024))
            return nullptr;
        const std::vector<Node*>& top = TopLevel();
        if (remade)
            m_nWalked += top.size();
        auto at = std::lower_bound(top.begin(), top.end(), key,
                                   [&](const Node* n, const K& k) { return less(keyOf(n->data), k); });
        for (; at != top.end() && !less(key, keyOf((*at)->data)); ++at)
            if (Key((*at)->data) == pointee)
                return *at;
        return nullptr;
    }

    // Copies the subtree of a source node (of any tree) as the last child of parent (top level for null), each
    // value made by copier(value).
    template <typename Copier> Node* append_subtree_copy(Node* parent, const Node* source, Copier&& copier) {
        Node* copy = append_child(parent, copier(source->data));
        for (const Node* c = source->first_child; c; c = c->next_sibling)
            append_subtree_copy(copy, c, copier);
        return copy;
    }

    // Sorts the siblings below parent (the top level for null) and, when deep, the children of every node, stably,
    // moving nodes with their subtrees. The sibling list itself is merge-sorted: the runs already in order are
    // merged pairwise, pass after pass, so that sorting needs no memory and a list in order costs one walk.
    template <typename Less> void sort_children(Node* parent, Less&& less, bool deep) {
        const bool top = IsTop(parent);
        Node* first = top ? FirstTop() : parent->first_child;
        // The siblings as a list ended by null while they are sorted.
        if (first == &m_Feet)
            first = nullptr;
        else if (top)
            m_Feet.prev_sibling->next_sibling = nullptr;
        first = SortList(first, less);
        Relink(parent, first);
        if (deep)
            for (Node* c = first; c; c = c->next_sibling == &m_Feet ? nullptr : c->next_sibling)
                if (c->first_child)
                    sort_children(c, less, true);
    }

    std::size_t number_of_children(const Node* parent) const {
        std::size_t n = 0;
        for (const Node* c = IsTop(parent) ? FirstTop() : parent->first_child; c && c != &m_Feet; c = c->next_sibling)
            ++n;
        return n;
    }

    // Changes with every insertion, erasure, move or replacement anywhere in the tree.
    std::size_t Edits() const { return m_nEdits; }

    // The top level as a table (rebuilt when the top level changed), for searches by position.
    const std::vector<Node*>& TopLevel() const {
        if (m_nTableVersion != m_nTopVersion || m_bTableEmpty) {
            m_TopTable.clear();
            for (Node* c = FirstTop(); c != &m_Feet; c = c->next_sibling)
                m_TopTable.push_back(c);
            m_nTableVersion = m_nTopVersion;
            m_bTableEmpty = false;
        }
        return m_TopTable;
    }

private:
    static constexpr std::size_t kWalksBeforeIndex = 4;

    static const void* Key(const T& value) { return static_cast<const void*>(&*value); }

    // The first node in pre-order whose value points to the object, by a walk that counts the nodes it passes.
    Node* Walk(const void* pointee) const {
        std::size_t passed = 0;
        Node* found = nullptr;
        for (pre_order_iterator it = begin(); it != end(); ++it, ++passed)
            if (Key(*it) == pointee) {
                found = it.node;
                break;
            }
        m_nWalked += passed;
        return found;
    }
    bool IsTop(const Node* parent) const { return !parent || parent == &m_Feet || parent == &m_Head; }
    Node* FirstTop() const { return m_Head.next_sibling; }

    Node* NewNode(const T& value) {
        ++m_nEdits;
        Node* n = m_Pool.Take();
        n->data = value;
        Index(n);
        ++m_nNodes;
        return n;
    }

    void Index(Node* n) const {
        if (!m_bIndexed || !n->data)
            return;
        if (!m_Index.Insert(Key(n->data), n))
            ++m_nDuplicateKeys;
    }

    // The index of every node, in pre-order: of two nodes with one pointee the first in pre-order is found.
    void BuildIndex() const {
        m_bIndexed = true;
        m_nDuplicateKeys = 0;
        m_Index.Reserve(m_nNodes);
        for (pre_order_iterator it = begin(); it != end(); ++it)
            Index(it.node);
    }

    void Unindex(Node* n) {
        if (!m_bIndexed || !n->data)
            return;
        m_Index.Erase(Key(n->data), n);
    }

    // Pointee to node: linear probing over a table of a power of two slots kept at most half full. A slot holds
    // the node alone (its key is the node's pointee), which halves the table. An erased entry's slot is filled by
    // moving back the entries after it that may live there, so no slot is ever marked as erased and a search stops
    // at the first empty slot.
    class CPointeeIndex {
    public:
        Node* Find(const void* key) const {
            if (m_Slots.empty())
                return nullptr;
            for (std::size_t i = Home(key);; i = (i + 1) & m_nMask) {
                Node* node = m_Slots[i];
                if (!node || Key(node->data) == key)
                    return node;
            }
        }
        // False, and the entry there is kept, when the key is there already.
        bool Insert(const void* key, Node* node) {
            if ((m_nCount + 1) * 2 > m_Slots.size())
                Rebuild(std::max<std::size_t>(16, m_Slots.size() * 2));
            std::size_t i = Home(key);
            for (; m_Slots[i]; i = (i + 1) & m_nMask)
                if (Key(m_Slots[i]->data) == key)
                    return false;
            m_Slots[i] = node;
            ++m_nCount;
            return true;
        }
        // Only when the key is there for that node.
        void Erase(const void* key, const Node* node) {
            if (m_Slots.empty())
                return;
            std::size_t hole = Home(key);
            for (; m_Slots[hole] != node; hole = (hole + 1) & m_nMask)
                if (!m_Slots[hole])
                    return;
            for (std::size_t j = (hole + 1) & m_nMask; m_Slots[j]; j = (j + 1) & m_nMask) {
                // An entry stays when its home lies cyclically after the hole and up to its own slot.
                const std::size_t home = Home(Key(m_Slots[j]->data));
                const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
                if (!stays) {
                    m_Slots[hole] = m_Slots[j];
                    hole = j;
                }
            }
            m_Slots[hole] = nullptr;
            --m_nCount;
        }
        void Reserve(std::size_t count) {
            std::size_t capacity = 16;
            while (capacity < count * 2)
                capacity *= 2;
            if (capacity > m_Slots.size())
                Rebuild(capacity);
        }
        void Clear() {
            std::vector<Node*>().swap(m_Slots);
            m_nMask = 0;
            m_nCount = 0;
        }

    private:
        // Pointers are aligned: their bits are mixed (the finaliser of MurmurHash3) before the low ones are taken.
        std::size_t Home(const void* key) const {
            std::uint64_t x = reinterpret_cast<std::uintptr_t>(key);
            x ^= x >> 33;
            x *= 0xff51afd7ed558ccdULL;
            x ^= x >> 33;
            x *= 0xc4ceb9fe1a85ec53ULL;
            x ^= x >> 33;
            return std::size_t(x) & m_nMask;
        }
        void Rebuild(std::size_t capacity) {
            std::vector<Node*> old(capacity);
            old.swap(m_Slots);
            m_nMask = capacity - 1;
            for (Node* node : old)
                if (node) {
                    std::size_t i = Home(Key(node->data));
                    while (m_Slots[i])
                        i = (i + 1) & m_nMask;
                    m_Slots[i] = node;
                }
        }

        std::vector<Node*> m_Slots;
        std::size_t m_nMask = 0;
        std::size_t m_nCount = 0;
    };

    void Unlink(Node* n) {
        ++m_nEdits;
        if (n->prev_sibling)
            n->prev_sibling->next_sibling = n->next_sibling;
        else if (n->parent)
            n->parent->first_child = n->next_sibling;
        if (n->next_sibling)
            n->next_sibling->prev_sibling = n->prev_sibling;
        else if (n->parent)
            n->parent->last_child = n->prev_sibling;
        if (!n->parent)
            ++m_nTopVersion;
        n->prev_sibling = n->next_sibling = nullptr;
    }

    void DeleteSubtree(Node* n) {
        Node* c = n->first_child;
        while (c) {
            Node* next = c->next_sibling;
            DeleteSubtree(c);
            c = next;
        }
        Unindex(n);
        --m_nNodes;
        m_Pool.Give(n);
    }

    // Merge sort of a list linked by next_sibling and ended by null; the previous-sibling links are left to
    // Relink. Equal values keep their order: a run goes on while the next value is not less than the last, and a
    // merge takes from the earlier run unless the later one's value is less.
    template <typename Less> static Node* SortList(Node* head, Less& less) {
        while (head) {
            Node* merged = nullptr;
            Node** tail = &merged;
            std::size_t runs = 0;
            for (Node* rest = head; rest;) {
                Node* a = rest;
                rest = CutRun(a, less);
                ++runs;
                if (!rest) {
                    *tail = a;
                    break;
                }
                Node* b = rest;
                rest = CutRun(b, less);
                tail = Merge(a, b, tail, less);
            }
            head = merged;
            if (runs == 1)
                break;
        }
        return head;
    }
    // Ends the run in order that starts at the node; returns the node after it.
    template <typename Less> static Node* CutRun(Node* n, Less& less) {
        while (n->next_sibling && !less(n->next_sibling->data, n->data))
            n = n->next_sibling;
        Node* rest = n->next_sibling;
        n->next_sibling = nullptr;
        return rest;
    }
    // Appends the merge of two runs at tail; returns the link after the merged run's last node.
    template <typename Less> static Node** Merge(Node* a, Node* b, Node** tail, Less& less) {
        while (a && b) {
            Node*& taken = less(b->data, a->data) ? b : a;
            *tail = taken;
            tail = &taken->next_sibling;
            taken = taken->next_sibling;
        }
        *tail = a ? a : b;
        while (*tail)
            tail = &(*tail)->next_sibling;
        return tail;
    }

    // Links a list (next_sibling, ended by null) as the children of parent (the top level for null).
    void Relink(Node* parent, Node* first) {
        ++m_nEdits;
        const bool top = IsTop(parent);
        Node* prev = top ? &m_Head : nullptr;
        for (Node* c = first; c; c = c->next_sibling) {
            c->prev_sibling = prev;
            if (prev)
                prev->next_sibling = c;
            else
                parent->first_child = c;
            prev = c;
        }
        if (top) {
            prev->next_sibling = &m_Feet;
            m_Feet.prev_sibling = prev;
            ++m_nTopVersion;
        } else if (first) {
            parent->last_child = prev;
        }
    }

    // Nodes in blocks: a freed node waits in a list for the next one made, and the blocks go when the tree is
    // cleared or destroyed.
    class CNodePool {
    public:
        CNodePool() = default;
        CNodePool(const CNodePool&) = delete;
        CNodePool& operator=(const CNodePool&) = delete;
        ~CNodePool() { Release(); }

        Node* Take() {
            if (m_pFree) {
                Node* n = m_pFree;
                m_pFree = n->next_sibling;
                *n = Node{};
                return n;
            }
            if (m_nUsedInBlock == m_nBlockSize) {
                // Blocks grow with the tree (from 16 to 4096 nodes), so a small set stays small.
                m_nBlockSize = m_Blocks.empty() ? 16 : std::min<std::size_t>(m_nBlockSize * 2, 4096);
                m_Blocks.push_back(std::make_unique<Node[]>(m_nBlockSize));
                m_nUsedInBlock = 0;
            }
            return &m_Blocks.back()[m_nUsedInBlock++];
        }
        void Give(Node* n) {
            n->data = T{};
            n->next_sibling = m_pFree;
            m_pFree = n;
        }
        // Only when no node is in use any more.
        void Release() {
            m_Blocks.clear();
            m_pFree = nullptr;
            m_nBlockSize = m_nUsedInBlock = 0;
        }

    private:
        std::vector<std::unique_ptr<Node[]>> m_Blocks;
        Node* m_pFree = nullptr;
        std::size_t m_nBlockSize = 0;
        std::size_t m_nUsedInBlock = 0;
    };

    Node m_Head;
    Node m_Feet;
    CNodePool m_Pool;
    mutable CPointeeIndex m_Index;
    mutable bool m_bIndexed = false;
    mutable std::size_t m_nWalked = 0; // nodes passed by lookups before the index was made
    mutable std::size_t m_nDuplicateKeys = 0;
    std::size_t m_nNodes = 0;
    std::size_t m_nTopVersion = 0;
    std::size_t m_nEdits = 0;
    mutable std::vector<Node*> m_TopTable;
    mutable std::size_t m_nTableVersion = 0;
    mutable bool m_bTableEmpty = true;
};

} // namespace Velt
