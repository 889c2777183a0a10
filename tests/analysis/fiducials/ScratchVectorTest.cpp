#include "analysis/fiducials/ScratchVector.h"

#include <gtest/gtest.h>

using namespace Velt::Fiducials;

TEST(ScratchVector, LendsStorageBackButNeverItsContentsAndNeverTwiceAtOnce) {
    const float* lent = nullptr;
    {
        CScratchVector<float> first(1000, 7.0f);
        first->back() = 3.0f;
        lent = first->data();
    }
    {
        // The storage given back serves the next borrower, which sees only what it asked for.
        CScratchVector<float> again(10);
        EXPECT_EQ(again->data(), lent);
        EXPECT_EQ(*again, std::vector<float>(10, 0.0f));
        CScratchVector<float> other;
        EXPECT_TRUE(other->empty());
        other->assign(10, 1.0f);
        EXPECT_NE(other->data(), again->data());
        EXPECT_EQ(*again, std::vector<float>(10, 0.0f));
    }
}
