#include "model/AnnotationTree.h"

#include <gtest/gtest.h>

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

} // namespace

// The pointee index is made at the first lookup; every insertion, erasure, replacement and clearing before and after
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
    tree.FindByPointee(nullptr);
    for (int step = 0; step < 8000; ++step) {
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

// A value held by two nodes is found at the first of them in pre-order, whether the index was made before or after
// both were added, and the other is found once the first is gone.
TEST(AnnotationTree, SharedValueIsFoundAtItsFirstNodeInPreOrder) {
    for (const bool lookUpFirst : {false, true}) {
        SCOPED_TRACE(lookUpFirst);
        Tree tree;
        auto shared = std::make_shared<int>(1);
        Tree::Node* parent = tree.append_child(nullptr, std::make_shared<int>(0));
        if (lookUpFirst) {
            EXPECT_EQ(tree.FindByPointee(shared.get()), nullptr);
        }
        Tree::Node* inner = tree.append_child(parent, shared);
        Tree::Node* top = tree.append_child(nullptr, shared);
        EXPECT_EQ(tree.FindByPointee(shared.get()), inner);
        tree.erase(inner);
        EXPECT_EQ(tree.FindByPointee(shared.get()), top);
    }
}
