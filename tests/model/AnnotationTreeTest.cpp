#include "model/AnnotationTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

using namespace Velt;

namespace {

using Tree = CTree<std::shared_ptr<int>>;

std::vector<int> PreOrder(const Tree& tree) {
    std::vector<int> values;
    for (auto it = tree.begin(); it != tree.end(); ++it)
        values.push_back(**it);
    return values;
}

// Looks up a value the tree does not hold until the lookups go through the index.
void MakeIndex(const Tree& tree) {
    const int missing = 0;
    for (int i = 0; i < 100000 && !tree.HasPointeeIndex(); ++i)
        tree.FindByPointee(&missing);
    ASSERT_TRUE(tree.HasPointeeIndex());
}

} // namespace

// Lookups walk the tree until the index is made; every insertion, erasure, replacement and clearing before and after
// that keeps the lookups true, also for nodes whose place a freed node took.
TEST(AnnotationTree, PointeeLookupsStayTrueAroundTheFirstLookup) {
    Tree tree;
    std::vector<std::shared_ptr<int>> values;
    for (int i = 0; i < 100; ++i)
        values.push_back(std::make_shared<int>(i));
    std::vector<Tree::Node*> nodes;
    for (int i = 0; i < 50; ++i)
        nodes.push_back(tree.append_child(nullptr, values[i]));
    // Erased before any lookup: the freed nodes take later values.
    tree.erase(nodes[10]);
    tree.erase(nodes[20]);
    Tree::Node* child = tree.append_child(nodes[5], values[50]);
    Tree::Node* reused = tree.append_child(nullptr, values[51]);

    EXPECT_EQ(tree.FindByPointee(values[5].get()), nodes[5]);
    EXPECT_EQ(tree.FindByPointee(values[50].get()), child);
    EXPECT_EQ(tree.FindByPointee(values[51].get()), reused);
    EXPECT_EQ(tree.FindByPointee(values[10].get()), nullptr);
    EXPECT_EQ(tree.FindByPointee(nullptr), nullptr);

    // After the index exists.
    MakeIndex(tree);
    Tree::Node* later = tree.insert_before(nodes[0], values[60]);
    EXPECT_EQ(tree.FindByPointee(values[60].get()), later);
    tree.Replace(nodes[30], values[61]);
    EXPECT_EQ(tree.FindByPointee(values[30].get()), nullptr);
    EXPECT_EQ(tree.FindByPointee(values[61].get()), nodes[30]);
    tree.erase(nodes[5]);
    EXPECT_EQ(tree.FindByPointee(values[50].get()), nullptr);
    EXPECT_EQ(tree.size(), 49u);
    EXPECT_EQ(PreOrder(tree).front(), 60);

    tree.clear();
    EXPECT_EQ(tree.size(), 0u);
    EXPECT_EQ(tree.FindByPointee(values[60].get()), nullptr);
    Tree::Node* again = tree.append_child(nullptr, values[70]);
    EXPECT_EQ(tree.FindByPointee(values[70].get()), again);
    EXPECT_EQ(PreOrder(tree), std::vector<int>{70});
}

// Many insertions and erasures in a random order, through the index's growth and with erased entries in the middle
// of runs of colliding ones: every value in the tree is found at its node, and none of those erased is found.
TEST(AnnotationTree, PointeeLookupsStayTrueThroughManyRandomEdits) {
    Tree tree;
    std::mt19937 random(11);
    std::vector<std::shared_ptr<int>> values;
    std::vector<Tree::Node*> live;
    std::vector<std::shared_ptr<int>> gone;
    for (int step = 0; step < 8000; ++step) {
        if (step == 20)
            MakeIndex(tree);
        if (live.empty() || random() % 3 != 0) {
            values.push_back(std::make_shared<int>(step));
            Tree::Node* parent = live.empty() || random() % 4 ? nullptr : live[random() % live.size()];
            live.push_back(tree.append_child(parent, values.back()));
            if (step == 50) {
                EXPECT_EQ(tree.FindByPointee(values.back().get()), live.back());
            }
        } else {
            // Erase a node with its subtree; what went with it is forgotten.
            Tree::Node* node = live[random() % live.size()];
            for (auto it = Tree::pre_order_iterator(node); it != Tree::next_after_subtree(node); ++it)
                gone.push_back(*it);
            tree.erase(node);
            std::vector<Tree::Node*> kept;
            for (auto it = tree.begin(); it != tree.end(); ++it)
                kept.push_back(it.node);
            live.swap(kept);
        }
        if (step % 1000 == 999) {
            for (Tree::Node* node : live)
                ASSERT_EQ(tree.FindByPointee(node->data.get()), node) << step;
            for (const std::shared_ptr<int>& value : gone)
                ASSERT_EQ(tree.FindByPointee(value.get()), nullptr) << step;
        }
    }
    EXPECT_EQ(tree.size(), live.size());
}

// A value held by two nodes is found at the first of them in pre-order, by walks and with the index made before or
// after both were added, and the other is found once the first is gone.
TEST(AnnotationTree, SharedValueIsFoundAtItsFirstNodeInPreOrder) {
    for (const int indexMade : {0, 1, 2}) {
        SCOPED_TRACE(indexMade);
        Tree tree;
        auto shared = std::make_shared<int>(1);
        Tree::Node* parent = tree.append_child(nullptr, std::make_shared<int>(0));
        if (indexMade == 1) {
            EXPECT_EQ(tree.FindByPointee(shared.get()), nullptr);
            MakeIndex(tree);
        }
        Tree::Node* inner = tree.append_child(parent, shared);
        Tree::Node* top = tree.append_child(nullptr, shared);
        if (indexMade == 2)
            MakeIndex(tree);
        EXPECT_EQ(tree.FindByPointee(shared.get()), inner);
        tree.erase(inner);
        EXPECT_EQ(tree.FindByPointee(shared.get()), top);
    }
}

// A large tree looked up a few times is walked and makes no index; looked up often, it makes one, and both find the
// same nodes.
TEST(AnnotationTree, FewLookupsWalkAndManyMakeTheIndex) {
    Tree tree;
    std::vector<Tree::Node*> nodes;
    for (int i = 0; i < 10000; ++i) {
        nodes.push_back(tree.append_child(nullptr, std::make_shared<int>(i)));
        tree.append_child(nodes.back(), std::make_shared<int>(-i));
    }
    for (const int i : {0, 9999, 5000})
        EXPECT_EQ(tree.FindByPointee(nodes[i]->data.get()), nodes[i]);
    EXPECT_FALSE(tree.HasPointeeIndex());
    std::size_t found = 0;
    for (Tree::Node* node : nodes)
        found += tree.FindByPointee(node->first_child->data.get()) == node->first_child;
    EXPECT_EQ(found, nodes.size());
    EXPECT_TRUE(tree.HasPointeeIndex());
}

// Sorting gives what a stable sort of the same values gives, for lists in order, reversed, in a few runs, with many
// equal keys and at random, at the top level and below a node; every link (both directions, the parent's first and
// last child, the top level's ends) is true afterwards, and the children move with their parent.
TEST(AnnotationTree, SortIsStableAndKeepsEveryLink) {
    // Keys are value / 10, so that values with equal keys show whether their order was kept.
    const auto less = [](const std::shared_ptr<int>& a, const std::shared_ptr<int>& b) { return *a / 10 < *b / 10; };
    std::mt19937 random(7);
    std::vector<std::vector<int>> orders = {{}, {5}, {10, 20, 30, 40}, {40, 30, 20, 10}, {30, 31, 10, 11, 40, 12}};
    for (int n : {2, 3, 17, 1000}) {
        std::vector<int> values;
        for (int i = 0; i < n; ++i)
            values.push_back(int(random() % 50) * 10 + i % 10);
        orders.push_back(values);
        std::vector<int> runs = values;
        std::sort(runs.begin(), runs.begin() + n / 2, [&](int a, int b) { return a / 10 < b / 10; });
        std::sort(runs.begin() + n / 2, runs.end(), [&](int a, int b) { return a / 10 < b / 10; });
        orders.push_back(runs);
    }
    for (const std::vector<int>& order : orders) {
        std::vector<int> expected = order;
        std::stable_sort(expected.begin(), expected.end(), [](int a, int b) { return a / 10 < b / 10; });
        Tree tree;
        Tree::Node* parent = tree.append_child(nullptr, std::make_shared<int>(-10));
        for (int v : order) {
            Tree::Node* top = tree.append_child(nullptr, std::make_shared<int>(v));
            tree.append_child(top, std::make_shared<int>(v + 100000));
            tree.append_child(parent, std::make_shared<int>(v));
        }
        tree.sort_children(nullptr, less, true);
        // The parent of the child list (key -1) comes first; then each top-level value with its own child.
        std::vector<int> top, below;
        const Tree::Node* previous = nullptr;
        for (auto it = tree.begin_top(); it != tree.end_top(); ++it) {
            EXPECT_EQ(it.node->parent, nullptr);
            if (previous) {
                EXPECT_EQ(it.node->prev_sibling, previous);
            }
            previous = it.node;
            if (**it == -10)
                continue;
            top.push_back(**it);
            ASSERT_NE(it.node->first_child, nullptr);
            EXPECT_EQ(*it.node->first_child->data, **it + 100000);
            EXPECT_EQ(it.node->first_child, it.node->last_child);
        }
        EXPECT_EQ(tree.feet()->prev_sibling, previous);
        EXPECT_EQ(top, expected);
        const Tree::Node* last = nullptr;
        for (const Tree::Node* c = parent->first_child; c; c = c->next_sibling) {
            EXPECT_EQ(c->prev_sibling, last);
            EXPECT_EQ(c->parent, parent);
            below.push_back(*c->data);
            last = c;
        }
        EXPECT_EQ(parent->last_child, last);
        EXPECT_EQ(below, expected);
        EXPECT_EQ(PreOrder(tree).size(), 1 + 3 * order.size());
    }
}
