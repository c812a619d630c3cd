/*
 * Checks the memory registry, which gives out heap, CPU and GPU blocks and keeps one table record
 * for each, with size, kind, source tags and the current marker. The allocation calls fill a free
 * record, MemFree and removeRecord clear it, and dumpInfo prints what is left. The table belongs
 * to a singleton, so the fixture resets it around every test. The helpers find records by walking
 * getRecord from index 0 until it returns false.
 */
#include "Xellib/Source/System/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Xellib::Memory;
using Xellib::MemoryRecord;

class MemoryRegistry : public ::testing::Test {
protected:
    void SetUp() override { Memory::reset(); }
    void TearDown() override {
        // MemFree ignores pointers that have no record, so the blocks have to go back before the
        // reset.
        for (void* block : _taken) {
            Xellib::MemFree(block);
        }
        Memory::reset();
    }

    // Notes a block for TearDown and passes it through, so calls can be wrapped in place. Null is
    // returned too, which lets the caller assert on it.
    void* keep(void* block) {
        if (block != nullptr) {
            _taken.push_back(block);
        }
        return block;
    }

    // Free slots have a null base, so a null argument would match the first free slot instead of
    // giving -1.
    static int indexOf(const void* block) {
        MemoryRecord record;
        for (int i = 0; Memory::getInstance()->getRecord(i, record); ++i) {
            if (record.base == block) {
                return i;
            }
        }
        return -1;
    }

    static MemoryRecord recordOf(const void* block) {
        MemoryRecord record;
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void.
        EXPECT_TRUE(Memory::getInstance()->getRecord(indexOf(block), record));
        return record;
    }

    // Counts records with a base address; the walk covers free slots as well, since records may
    // have gaps between them.
    static int liveCount() {
        int count = 0;
        MemoryRecord record;
        for (int i = 0; Memory::getInstance()->getRecord(i, record); ++i) {
            count += record.base != nullptr ? 1 : 0;
        }
        return count;
    }

    // Pads to at least eight digits but does not cut longer addresses, to match the report's
    // address format.
    static std::string hex8(const void* pointer) {
        char text[32];
        std::snprintf(text, sizeof text, "%08llx",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer)));
        return text;
    }

    std::vector<void*> _taken;
};

// One allocation call with its arguments and the alignment, size and kind its record should show.
// The argument for alignment is 0 where the call takes none.
struct AllocationCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void* (*call)(std::size_t alignment, std::size_t size);
    std::size_t alignment;
    std::size_t size;
    std::uintptr_t expectedAlignment;
    std::uint64_t expectedSize;
    std::uint32_t expectedKind;
};

TEST_F(MemoryRegistry, AllocationCallsAlignRoundAndRecordTheirKind) {
    // Heap sizes are recorded as asked, while CPU and GPU sizes round up to 16384 or to a larger
    // requested alignment. So 16385 becomes 32768, 70000 at alignment 65536 becomes 131072, and 3
    // MiB plus one byte at 2 MiB alignment becomes 4 MiB.
    const AllocationCase cases[] = {
        {"MemAlign", [](std::size_t a, std::size_t s) { return Xellib::MemAlign(a, s, "f", "g", 1); }, 64,
         100, 64, 100, Xellib::kMemoryHeap},
        {"CpuMemAlloc", [](std::size_t, std::size_t s) { return Xellib::CpuMemAlloc(s, "f", "g", 1); }, 0, 1,
         16384, 16384, Xellib::kMemoryCpu},
        {"CpuMemAlign small",
         [](std::size_t a, std::size_t s) { return Xellib::CpuMemAlign(a, s, "f", "g", 1); }, 16, 4096, 16384,
         16384, Xellib::kMemoryCpu},
        {"CpuMemAlign large",
         [](std::size_t a, std::size_t s) { return Xellib::CpuMemAlign(a, s, "f", "g", 1); }, 65536, 70000,
         65536, 131072, Xellib::kMemoryCpu},
        {"GpuMemAlign", [](std::size_t a, std::size_t s) { return Xellib::GpuMemAlign(a, s, "f", "g", 1); },
         256, 16385, 16384, 32768, Xellib::kMemoryGpu},
        // An arena-sized block takes whole pages, still aligned as asked.
        {"CpuMemAlign arena",
         [](std::size_t a, std::size_t s) { return Xellib::CpuMemAlign(a, s, "f", "g", 1); }, 1 << 21,
         (3 << 20) + 1, 1 << 21, 4 << 20, Xellib::kMemoryCpu},
        {"Memory::allocate arena, no alignment asked",
         [](std::size_t a, std::size_t s) {
             // Goes to the registry directly, with alignment 0, which the wrappers in the other
             // cases are not asked for.
             return Memory::getInstance()->allocate(Xellib::kMemoryCpu, a, s, "f", "g", 1, nullptr);
         },
         0, 1 << 20, 4096, 1 << 20, Xellib::kMemoryCpu},
        {"GpuMemAlign arena",
         [](std::size_t a, std::size_t s) { return Xellib::GpuMemAlign(a, s, "f", "g", 1); }, 16, 1 << 20,
         16384, 1 << 20, Xellib::kMemoryGpu},
        {"GpuMemAlignForPostEffect",
         [](std::size_t, std::size_t s) { return Xellib::GpuMemAlignForPostEffect(s); }, 0, 10, 16384, 16384,
         Xellib::kMemoryGpu},
    };
    for (const AllocationCase& c : cases) {
        SCOPED_TRACE(c.name);
        void* block = keep(c.call(c.alignment, c.size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % c.expectedAlignment, 0u);
        const MemoryRecord record = recordOf(block);
        EXPECT_EQ(record.size, c.expectedSize);
        EXPECT_EQ(record.kind, c.expectedKind);
        EXPECT_STREQ(record.marker, "Default");
        // The whole recorded size is the caller's to write.
        static_cast<volatile char*>(block)[c.expectedSize - 1] = 1;
    }
    // Relies on the post-effect case being last in the table. That call takes only a size, so the
    // file, function and line in its record come from the call itself.
    const MemoryRecord yebis = recordOf(_taken.back());
    EXPECT_STREQ(yebis.sourceFile, "Yebis");
    EXPECT_STREQ(yebis.function, "Yebis::initialize");
    EXPECT_EQ(yebis.line, 1022);
}

// The CPU calls and the post-effect call refuse a size of zero and leave no record. The GPU and
// heap calls return a real block with a recorded size of 0, which has to be freed like the others.
TEST_F(MemoryRegistry, ZeroSizeRequests) {
    EXPECT_EQ(Xellib::CpuMemAlloc(0, "f", "g", 1), nullptr);
    EXPECT_EQ(Xellib::CpuMemAlign(16, 0, "f", "g", 1), nullptr);
    EXPECT_EQ(Xellib::GpuMemAlignForPostEffect(0), nullptr);
    EXPECT_EQ(liveCount(), 0);

    void* gpu = keep(Xellib::GpuMemAlign(16, 0, "f", "g", 1));
    ASSERT_NE(gpu, nullptr);
    EXPECT_EQ(recordOf(gpu).size, 0u);
    EXPECT_EQ(recordOf(gpu).kind, Xellib::kMemoryGpu);

    void* heap = keep(Xellib::MemAlign(32, 0, "f", "g", 1));
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(recordOf(heap).size, 0u);
    EXPECT_EQ(liveCount(), 2);
}

TEST_F(MemoryRegistry, SizesThatCannotBeRoundedAreRefused) {
    // Rounding this up to a multiple of 16384 would wrap around to a tiny size, so the call has to
    // refuse before it allocates or records anything.
    EXPECT_EQ(Xellib::CpuMemAlloc(SIZE_MAX - 10, "f", "g", 1), nullptr);
    EXPECT_EQ(Xellib::GpuMemAlign(16, SIZE_MAX, "f", "g", 1), nullptr);
    EXPECT_EQ(liveCount(), 0);
}

TEST_F(MemoryRegistry, TagsAreCutToTheirFields) {
    const std::string path(200, 'p');
    const std::string function(40, 'f');
    void* block = keep(Xellib::MemAlign(16, 8, path.c_str(), function.c_str(), 77));
    const MemoryRecord record = recordOf(block);
    // The path field keeps 127 characters and a terminator, the function field 31 and a
    // terminator.
    EXPECT_EQ(std::string(record.sourceFile), path.substr(0, 127));
    EXPECT_EQ(std::string(record.function), function.substr(0, 31));
    EXPECT_EQ(record.line, 77);
}

TEST_F(MemoryRegistry, MarkersStepForwardAndStopAtTheLast) {
    Memory* memory = Memory::getInstance();
    EXPECT_STREQ(memory->currentMarkerName(), "Default");
    memory->nextMarker();
    void* block = keep(Xellib::MemAlign(16, 8, "f", "g", 1));
    EXPECT_STREQ(recordOf(block).marker, "1");
    // One step was taken above, so 14 more reach marker 15, the last one; further steps stay
    // there.
    for (int i = 0; i < 14; ++i) {
        memory->nextMarker();
    }
    EXPECT_STREQ(memory->currentMarkerName(), "15");
    memory->nextMarker();
    memory->nextMarker();
    EXPECT_STREQ(memory->currentMarkerName(), "15");
    EXPECT_STREQ(memory->className(), "Memory");
}

TEST_F(MemoryRegistry, NamedMarkersStepBackAndStopAtTheFirst) {
    Memory* memory = Memory::getInstance();
    memory->nextMarker();
    // Renames the marker that is current, here the second, and leaves Default alone. Names are cut
    // to 15 characters, so the recorded one ends after the space behind "Memory".
    memory->setCurrentMarkerName("Physics Memory and more");
    void* block = keep(Xellib::MemAlign(16, 8, "f", "g", 1));
    EXPECT_STREQ(recordOf(block).marker, "Physics Memory ");
    memory->previousMarker();
    EXPECT_STREQ(memory->currentMarkerName(), "Default");
    memory->previousMarker();
    EXPECT_STREQ(memory->currentMarkerName(), "Default");
}

TEST_F(MemoryRegistry, FreeAndForget) {
    int local = 0;
    void* block = Xellib::MemAlign(16, 64, "f", "g", 1);
    ASSERT_NE(block, nullptr);
    const int index = indexOf(block);

    // A pointer the registry never gave out is neither freed nor does it clear anything.
    Xellib::MemFree(&local);
    Xellib::MemFree(nullptr);
    EXPECT_EQ(liveCount(), 1);

    // Forgetting keeps the block alive: the caller still owns it.
    EXPECT_EQ(Memory::getInstance()->removeRecord(block), index);
    EXPECT_EQ(Memory::getInstance()->removeRecord(block), -1);
    EXPECT_EQ(liveCount(), 0);
    static_cast<char*>(block)[63] = 1;
    // The registry no longer knows this block, so MemFree would ignore it and it has to go back to
    // the C heap directly.
    std::free(block);

    // A freed record is the first one the next call takes.
    void* again = keep(Xellib::MemAlign(16, 64, "f", "g", 1));
    EXPECT_EQ(indexOf(again), index);
    Xellib::MemFree(again);
    // The only kept block is already freed, so TearDown must not be handed its address again.
    _taken.clear();
    EXPECT_EQ(liveCount(), 0);
}

TEST_F(MemoryRegistry, SetRecordCopiesIntoTheTable) {
    MemoryRecord record;
    int dummy = 0;
    record.base = &dummy;
    record.size = 12;
    record.kind = Xellib::kMemoryCpu;
    // An index outside the table is ignored rather than written.
    Memory::getInstance()->setRecord(-1, record);
    EXPECT_EQ(liveCount(), 0);
    Memory::getInstance()->setRecord(5, record);
    EXPECT_EQ(indexOf(&dummy), 5);
    // The base is a local variable, not an allocation, so the record is removed and never passed
    // to MemFree.
    EXPECT_EQ(Memory::getInstance()->removeRecord(&dummy), 5);
}

TEST_F(MemoryRegistry, FullTableAnswersNullAndSaysSo) {
    // One small block for each record, so the table runs out rather than the memory.
    for (std::uint32_t i = 0; i < Memory::kCapacity; ++i) {
        ASSERT_NE(keep(Xellib::MemAlign(16, 1, "f", "g", 1)), nullptr);
    }
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Xellib::MemAlign(16, 1, "f", "g", 1), nullptr);
    EXPECT_EQ(Xellib::CpuMemAlloc(1, "f", "g", 1), nullptr);
    EXPECT_EQ(Xellib::CpuMemAlign(16, 1, "f", "g", 1), nullptr);
    EXPECT_EQ(Xellib::GpuMemAlign(16, 1, "f", "g", 1), nullptr);
    // Flushes buffered output, so the capture below holds all of it.
    std::fflush(stdout);
    // All four calls return null, but only MemAlign and CpuMemAlloc print a message; the two
    // aligned page calls fail silently.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\nMemAlign there is no Handle\n\nCpuMemAlloc there is no Handle\n");
}

TEST_F(MemoryRegistry, DumpInfoWritesTheReport) {
    void* heap = keep(Xellib::MemAlign(16, 0x20, "System\\Heap", "Heap::make", 12));
    // The request of 0x10 bytes is reported as 0x4000, because records hold the rounded size.
    void* cpu = keep(Xellib::CpuMemAlloc(0x10, "Pomlib\\Memory\\CMemory", "CMemory::newCpu", 34));
    // Moves on before the GPU block is made, so the report has to show each record's own marker
    // and not the current one.
    Memory::getInstance()->nextMarker();
    void* gpu = keep(Xellib::GpuMemAlign(16, 0x8000, "Pomlib\\Memory\\CMemory", "CMemory::newGpu", 56));

    ::testing::internal::CaptureStderr();
    Memory::getInstance()->dumpInfo();
    const std::string report = ::testing::internal::GetCapturedStderr();

    // Compared byte for byte, line breaks included. Blocks are grouped by kind, with the kind's
    // number after the function name, and the totals give size and count for each kind.
    const std::string expected =
        "[MemoryInfo]\n [Heap]\n"
        "  System\\Heap(12): [func:Heap::make()][0][adr:0x" +
        hex8(heap) +
        "][size:0x00000020][Marker:Default]"
        " [Cpu]\n"
        "  Pomlib\\Memory\\CMemory(34): [func:CMemory::newCpu()][1][adr:0x" +
        hex8(cpu) +
        "][size:0x00004000][Marker:Default]\n"
        " [Gpu]\n"
        "  Pomlib\\Memory\\CMemory(56): [func:CMemory::newGpu()][2][adr:0x" +
        hex8(gpu) +
        "][size:0x00008000][Marker:1]\n"
        " [Total]\n"
        "  [Heap Size:0x00000020Cnt:1]  [Cpu Size:0x00004000Cnt:1]  [Gpu Size:0x00008000Cnt:1]";
    EXPECT_EQ(report, expected);
}

TEST_F(MemoryRegistry, ReleasedTableReportsNothingAndTakesNothing) {
    // Without a table the report stays empty, allocations return null and removals find nothing.
    // Later tests need the fixture's reset to make the registry usable again.
    Memory::getInstance()->releaseTable();
    ::testing::internal::CaptureStderr();
    Memory::getInstance()->dumpInfo();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Xellib::CpuMemAlign(16, 16, "f", "g", 1), nullptr);
    // Any address without a record would do here.
    EXPECT_EQ(Memory::getInstance()->removeRecord(this), -1);
}

// Loader threads take and free blocks beside the Update thread: no record may be handed out twice.
TEST_F(MemoryRegistry, ConcurrentCallersNeverShareARecord) {
    constexpr int kThreads = 8;
    constexpr int kBlocks = 200;
    // Sized before the threads start, so each thread changes only its own inner vector and the
    // test needs no lock.
    std::vector<std::vector<void*>> blocks(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&blocks, t] {
            for (int i = 0; i < kBlocks; ++i) {
                blocks[t].push_back(Xellib::MemAlign(16, 32, "thread", "worker", t));
                // Frees 67 of the 200 blocks, so records are reused while other threads are
                // claiming them. Each thread keeps 133, which makes 1064 live records in all.
                if (i % 3 == 0) {
                    Xellib::MemFree(blocks[t].back());
                    blocks[t].pop_back();
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::set<void*> distinct;
    for (const auto& list : blocks) {
        for (void* block : list) {
            ASSERT_NE(block, nullptr);
            distinct.insert(block);
            // If two threads had been given the same record, one base would have overwritten the
            // other and its block could not be found.
            EXPECT_GE(indexOf(block), 0);
        }
    }
    // Also catches records left behind by the frees, which would make the live count larger than
    // the set.
    EXPECT_EQ(static_cast<int>(distinct.size()), liveCount());
    // These blocks did not pass through keep, so TearDown does not know them and they are freed
    // here.
    for (void* block : distinct) {
        Xellib::MemFree(block);
    }
    EXPECT_EQ(liveCount(), 0);
}

} // namespace
