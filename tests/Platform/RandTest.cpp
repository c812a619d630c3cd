#include "Platform/Rand.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(Rand, GivesTheRuntimeSequenceWithFifteenBitResults) {
    Crt::srand(1);
    EXPECT_EQ(Crt::rand(), 41);
    EXPECT_EQ(Crt::rand(), 18467);
    EXPECT_EQ(Crt::rand(), 6334);
    Crt::srand(1);
    EXPECT_EQ(Crt::rand(), 41);
    for (int i = 0; i < 1000; ++i) {
        const int r = Crt::rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, Crt::RAND_MAX_VALUE);
    }
}

TEST(Rand, EachThreadStartsFromSeedOne) {
    Crt::srand(99);
    int first = 0;
    std::thread([&] { first = Crt::rand(); }).join();
    EXPECT_EQ(first, 41);
}

} // namespace
