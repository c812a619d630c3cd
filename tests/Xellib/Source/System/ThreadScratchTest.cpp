#include "Xellib/Source/System/ThreadScratch.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using Scratch = Xellib::ThreadScratch<std::vector<int>, struct ThreadScratchTestTag>;

// A frame's list keeps its storage for the next frame; a list taken inside another's use (a nested
// call) never shares it, and another thread has its own.
TEST(ThreadScratchTest, KeptPerThreadAndNeverSharedByANestedUse) {
    const int* kept = nullptr;
    {
        Scratch outer;
        outer.get().assign(100, 1);
        kept = outer.get().data();
        {
            Scratch nested;
            EXPECT_TRUE(nested.get().empty());
            nested.get().push_back(2);
            EXPECT_NE(nested.get().data(), kept);
        }
        EXPECT_EQ(outer.get().size(), 100u) << "the nested use left the outer list alone";
    }
    {
        Scratch again;
        EXPECT_EQ(again.get().data(), kept) << "the storage of the last use comes back";
        EXPECT_GE(again.get().capacity(), 100u);
    }
    std::thread([kept] {
        Scratch other;
        EXPECT_NE(other.get().data(), kept);
    }).join();
}

} // namespace
