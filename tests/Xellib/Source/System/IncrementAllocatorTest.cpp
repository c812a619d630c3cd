/*
 * Checks an allocator that hands out rising addresses from one caller-owned buffer and gives space
 * back only through reset. The base class accepts a buffer but answers null to requests.
 */
#include "Xellib/Source/System/IncrementAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The alignment makes base + 256 the exact result of the aligned request.
struct alignas(256) Block {
    char bytes[1024];
};

TEST(IncrementAllocator, BumpsAlignsAndResets) {
    Block block;
    char* base = block.bytes;
    Xellib::IncrementAllocator allocator;
    EXPECT_STREQ(allocator.className(), "IncrementAllocator");
    allocator.init(base, sizeof block.bytes);

    EXPECT_EQ(allocator.allocate(1), base);
    EXPECT_EQ(allocator.allocateAligned(256, 10), base + 256);
    // One byte, padding up to 256, then 10 bytes: 266.
    EXPECT_EQ(allocator.used(), 266u);
    EXPECT_EQ(allocator.remaining(), 1024u - 266u);
    EXPECT_EQ(allocator.allocate(2), base + 266);

    // A request that does not fit answers null and leaves the position alone.
    EXPECT_EQ(allocator.allocate(1024), nullptr);
    // 268 rounds up to 512, and 512 + 800 exceeds 1024.
    EXPECT_EQ(allocator.allocateAligned(256, 800), nullptr);
    // Adding this size to the position would wrap around.
    EXPECT_EQ(allocator.allocate(UINT64_MAX), nullptr);
    EXPECT_EQ(allocator.used(), 268u);
    EXPECT_EQ(allocator.allocate(1024 - 268), base + 268);
    EXPECT_EQ(allocator.remaining(), 0u);
    // A zero-size request succeeds even when full, returning the end address.
    EXPECT_EQ(allocator.allocate(0), base + 1024);

    // Releasing a block does not lower the position.
    allocator.release(base);
    EXPECT_EQ(allocator.used(), 1024u);
    EXPECT_EQ(allocator.reset(), base);
    EXPECT_EQ(allocator.used(), 0u);
    EXPECT_EQ(allocator.capacity(), 1024u);
}

TEST(IncrementAllocator, BaseAllocatorGivesNothing) {
    Xellib::Allocator allocator;
    char bytes[64];
    allocator.init(bytes, sizeof bytes);
    EXPECT_STREQ(allocator.className(), "Allocator");
    EXPECT_EQ(allocator.allocate(8), nullptr);
    EXPECT_EQ(allocator.allocateAligned(16, 8), nullptr);
    EXPECT_EQ(allocator.reset(), nullptr);
    EXPECT_EQ(allocator.used(), 0u);
    EXPECT_EQ(allocator.remaining(), 64u);
    EXPECT_EQ(allocator.capacity(), 64u);
}

} // namespace
