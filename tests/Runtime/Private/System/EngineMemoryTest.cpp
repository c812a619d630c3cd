/*
 * Checks an allocator that hands out address ranges from a CPU arena and a GPU arena and keeps its
 * block records apart from them. The fixture sets both arenas on 32-byte boundaries, so expected
 * addresses can be written as base plus offset. It also routes assert reports into a list, which
 * lets the tests tell a silent null from a reported one.
 */
#include "Runtime/Private/System/EngineMemory.h"

#include "Runtime/Private/System/EngineAssert.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using XelEngine::EngineMemory;

// Arenas over plain buffers; the memory itself is never touched, only addresses are compared.
class EngineMemoryTest : public ::testing::Test {
protected:
    // Old reports are cleared first, and the previous handler is kept so that TearDown can restore
    // it.
    void SetUp() override {
        EngineTest::reports().clear();
        _previous = XelEngine::setAssertReportHandler(&EngineTest::recordReport);
        cpuBase = alignedBase(cpuBuffer);
        gpuBase = alignedBase(gpuBuffer);
        memory.setCpuArena(reinterpret_cast<void*>(cpuBase), 512);
        memory.setGpuArena(reinterpret_cast<void*>(gpuBase), 256);
    }
    void TearDown() override { XelEngine::setAssertReportHandler(_previous); }

    // Rounding up skips at most 31 of the 1024 bytes, which leaves ample room for the 512-byte and
    // 256-byte arenas.
    static std::uintptr_t alignedBase(std::vector<std::uint8_t>& buffer) {
        buffer.resize(1024);
        return (reinterpret_cast<std::uintptr_t>(buffer.data()) + 31) & ~std::uintptr_t{31};
    }
    void* at(std::uintptr_t base, std::uintptr_t offset) { return reinterpret_cast<void*>(base + offset); }

    EngineMemory memory;
    std::vector<std::uint8_t> cpuBuffer, gpuBuffer;
    std::uintptr_t cpuBase = 0, gpuBase = 0;

private:
    XelEngine::AssertReportHandler _previous = nullptr;
};

TEST_F(EngineMemoryTest, SizesRoundUpAndBlocksFollowEachOther) {
    EXPECT_STREQ(memory.getName(), "EngineMemory");
    void* first = memory.allocCpu(48, 32);
    // The first request of 48 bytes is rounded up to 64, a multiple of its alignment, so the
    // second block starts at offset 64. A block's end is exclusive.
    void* second = memory.allocCpu(32, 32);
    EXPECT_EQ(first, at(cpuBase, 0));
    EXPECT_EQ(second, at(cpuBase, 64));
    EngineMemory::Block block{};
    ASSERT_TRUE(memory.findBlock(first, block));
    EXPECT_EQ(block.end, cpuBase + 64);
    EXPECT_EQ(block.owner, 0u);
}

TEST_F(EngineMemoryTest, FirstArenaAddressIsTheBaseRoundedUp) {
    memory.setCpuArena(at(cpuBase, 16), 256);
    // Base + 16 is not a multiple of 32, so the first block moves up to base + 32.
    EXPECT_EQ(memory.allocCpu(16, 32), at(cpuBase, 32));
}

TEST_F(EngineMemoryTest, SizeZeroGivesNullWithoutAReport) {
    EXPECT_EQ(memory.allocCpu(0, 16), nullptr);
    EXPECT_EQ(memory.cpuBlockCount(), 0u);
    EXPECT_TRUE(EngineTest::reports().empty());
}

TEST_F(EngineMemoryTest, FirstFitReusesTheLowestGap) {
    void* a = memory.allocCpu(64, 16);
    void* b = memory.allocCpu(64, 16);
    void* c = memory.allocCpu(64, 16);
    memory.free(b);
    // After b is freed, the gap covers offsets 64 to 128. A request for 96 goes behind c at 192,
    // and two requests for 32 then fill the gap at 64 and 96.
    EXPECT_EQ(memory.allocCpu(96, 16), at(cpuBase, 192)); // too big for the gap
    EXPECT_EQ(memory.allocCpu(32, 16), b);
    EXPECT_EQ(memory.allocCpu(32, 16), at(cpuBase, 96));
    memory.free(at(cpuBase, 8)); // starts no block
    EXPECT_EQ(memory.cpuBlockCount(), 5u);
    (void)a;
    (void)c;
}

TEST_F(EngineMemoryTest, OwnersAreKeptAndFreedTogetherAcrossArenas) {
    int owner = 0, other = 0;
    void* cpu = memory.allocCpu(32, 16, &owner);
    void* gpu = memory.allocGpu(32, 16, &owner);
    void* kept = memory.allocGpu(32, 16, &other);
    EngineMemory::Block block{};
    ASSERT_TRUE(memory.findBlock(gpu, block));
    EXPECT_EQ(block.owner, reinterpret_cast<std::uintptr_t>(&owner));
    // One call frees the owner's blocks in both arenas and leaves the other owner's block in
    // place.
    memory.freeOwner(&owner);
    EXPECT_FALSE(memory.findBlock(cpu, block));
    EXPECT_FALSE(memory.findBlock(gpu, block));
    EXPECT_TRUE(memory.findBlock(kept, block));
    EXPECT_EQ(memory.gpuBlockCount(), 1u);
}

TEST_F(EngineMemoryTest, AFullArenaReportsOnceAndGivesNull) {
    EXPECT_NE(memory.allocGpu(192, 32), nullptr);
    // Only 64 of the 256 bytes are left, so this request fails and produces exactly one report.
    EXPECT_EQ(memory.allocGpu(128, 32), nullptr);
    EXPECT_EQ(EngineTest::reports(), std::vector<std::string>{"false@180"});
    EXPECT_EQ(memory.gpuBlockCount(), 1u);
    // A size that wraps when rounded in 32 bits does not turn into an empty block.
    EXPECT_EQ(memory.allocCpu(0xFFFFFFF0u, 32), nullptr);
    // Rounding 0xFFFFFFF0 up to 32 would wrap to 0 in 32 bits and look like an empty request.
    EXPECT_EQ(memory.cpuBlockCount(), 0u);
}

} // namespace
