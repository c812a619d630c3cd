/*
 * Exercises an arena that lives in a block of memory owned by the caller and loads files on its
 * own loader thread. A request returns an id at once; the test waits until the id is ready or
 * failed, looks the object up and releases it. Counting live blocks before and after shows whether
 * a path gives its memory back. The Calls counters and the Gate are shared by the tests, so the
 * fixture resets them; a closed Gate keeps the loader inside one create call, which makes the
 * state of the queue behind it predictable.
 */
#include "Xellib/Source/Resource/Arena.h"

#include "SampleGame/Writers/FilesAdfWriter.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "tests/Xellib/Source/Resource/ResourceTestPolicies.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace ResourceTest;
using Xellib::Resource::Arena;
using Xellib::Resource::hashPath;

// Four bytes that drive the name-hash register from its state after prefix to target.
std::string forgeSuffix(std::uint32_t state, std::uint32_t target) {
    // A register step is (state >> 8) ^ table[index]. The shift leaves the top byte empty, so the
    // top byte of the result comes from the table entry alone and tells which index was used. This
    // builds the reverse lookup from top byte to index.
    std::array<std::uint8_t, 256> indexOfTop{};
    for (int i = 0; i < 256; ++i) {
        indexOfTop[Xellib::Detail::kCrcTable[i] >> 24] = static_cast<std::uint8_t>(i);
    }
    std::array<std::uint8_t, 4> indices{};
    std::uint32_t t = target;
    // Walks back from the target. Removing the entry and shifting left restores the three known
    // bytes of the earlier state; its lowest byte is unknown, but four steps only ever need the
    // known ones.
    for (int k = 3; k >= 0; --k) {
        indices[k] = indexOfTop[t >> 24];
        t = (t ^ Xellib::Detail::kCrcTable[indices[k]]) << 8;
    }
    std::string suffix;
    // Walks forward from the real state and picks the byte that makes each step use the wanted
    // index. After four steps the starting state has been shifted out completely, so the register
    // equals the target whatever the prefix was.
    for (std::uint8_t j : indices) {
        suffix.push_back(static_cast<char>((state ^ j) & 0xFFu));
        state = (state >> 8) ^ Xellib::Detail::kCrcTable[j];
    }
    return suffix;
}

// The arena is built inside the block, so it is declared after it and dies before it. Being
// optional, it can also be closed early, in TearDown or in the middle of a test.
struct ArenaTest : ::testing::Test {
    TestSupport::TempDir dir{true};
    Block block{1 << 20};
    std::optional<Arena> arena;

    void SetUp() override {
        Calls::reset();
        // Opens the gate in case an earlier test ended with it closed.
        Gate::release();
        arena.emplace(block.data(), block.size32());
    }
    void TearDown() override {
        // Opened before the arena closes, so a loader still held in a gated create can finish.
        Gate::release();
        arena.reset();
    }
    // Files are written below GameData, while requests name them relative to that folder.
    void file(const std::string& name, std::string_view bytes) {
        TestSupport::writeBytes("GameData/" + name, bytes);
    }
};

TEST(ArenaHash, PathIdJoinsTwoPasses) {
    EXPECT_EQ(hashPath(""), 0u);
    for (std::string_view name : {"a", "Model/hero.qmd2", "Font/binary_00.bin"}) {
        const std::uint64_t id = hashPath(name);
        // The low half is the plain name hash. The high half runs over the same name a second
        // time, starting from that first result.
        EXPECT_EQ(static_cast<std::uint32_t>(id), Xellib::hashName(name));
        EXPECT_EQ(static_cast<std::uint32_t>(id >> 32), Xellib::hashContinue(Xellib::hashName(name), name));
    }
    // Equal 32-bit hashes of names of different lengths still give distinct ids.
    const std::string other = "otherXYZ";
    // The 9 is the length of the finished name, five letters and four forged bytes, because the
    // register starts from the name's length. The other name has eight letters, so the two differ
    // in length and still share the 32-bit hash.
    const std::string forged =
        "names" + forgeSuffix(Xellib::hashContinue(9, "names"), Xellib::hashName(other));
    ASSERT_EQ(Xellib::hashName(forged), Xellib::hashName(other));
    // The second pass starts from the same value for both names but reads different bytes, which
    // separates the high halves.
    EXPECT_NE(hashPath(forged), hashPath(other));
}

TEST_F(ArenaTest, LoadsAndPublishesOnTheLoaderThread) {
    file("a.bin", "hello");
    const std::uint64_t id = arena->request("a.bin", keepPolicy());
    EXPECT_EQ(id, hashPath("a.bin"));
    ASSERT_TRUE(eventually([&] { return arena->isReady(id); }));
    const auto info = arena->lookup(id);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->typeTag, &Xellib::Resource::TypeTags::Binary);
    EXPECT_EQ(std::memcmp(info->object, "hello", 5), 0);
    // The resident block keeps the file size in its header.
    const auto* data = static_cast<const char*>(arena->residentData(id));
    EXPECT_EQ(data, info->object);
    std::uint64_t stored = 0;
    // The header starts 16 bytes before the data, and its first 8 bytes hold the size. Copying
    // them out avoids reading through a pointer of another type.
    std::memcpy(&stored, data - 16, 8);
    EXPECT_EQ(stored, 5u);
    // A second request for a loaded file returns the same id and ignores the new policy: the type
    // stays the one from the first request.
    EXPECT_EQ(arena->request("a.bin", recordPolicy()), id);
    EXPECT_EQ(arena->lookup(id)->typeTag, &Xellib::Resource::TypeTags::Binary);

    const std::size_t before = arena->liveBlockCount();
    arena->release(id);
    EXPECT_FALSE(arena->lookup(id));
    // The two blocks are the table node and the file's bytes, which serve as the object itself
    // here.
    EXPECT_EQ(arena->liveBlockCount(), before - 2);
    EXPECT_EQ(Calls::destroys, 1);
    // Releasing an id twice, or one that was never handed out, must simply return.
    arena->release(id);
    arena->release(12345);
}

TEST_F(ArenaTest, ARequestWakesALoaderIdleLongEnoughToSleep) {
    file("late.bin", "late");
    // Past the loader's spell of looking for work after the last load.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    // The loader is asleep by now, so the request itself has to wake it; otherwise the wait below
    // would end without a result.
    const std::uint64_t id = arena->request("late.bin", keepPolicy());
    ASSERT_TRUE(eventually([&] { return arena->isReady(id); }));
    EXPECT_EQ(std::memcmp(arena->lookup(id)->object, "late", 4), 0);
}

TEST_F(ArenaTest, HeldRequestsWaitUntilServedBetweenFrames) {
    file("held.bin", "held");
    // The count is static and so not tied to this arena. The test compares against the starting
    // value instead of zero.
    const std::size_t before = Arena::requestsInFlight();
    Arena::holdRequests(true);
    const std::uint64_t id = arena->request("held.bin", keepPolicy());
    // Long past a load's time: a held request must not land within the frame that asked for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(arena->isReady(id));
    // A held request counts as in flight although the loader has not touched it.
    EXPECT_EQ(Arena::requestsInFlight(), before + 1);
    Arena::serveHeldRequests(true);
    // The result is kept and asserted only after both switches are back. A failed assertion leaves
    // the test at once and would otherwise leave requests held for the tests that follow.
    const bool landed = eventually([&] { return arena->isReady(id); });
    Arena::serveHeldRequests(false);
    Arena::holdRequests(false);
    ASSERT_TRUE(landed);
    EXPECT_EQ(std::memcmp(arena->lookup(id)->object, "held", 4), 0);
    // Held again, an arena still closes without waiting to be served.
    Arena::holdRequests(true);
    file("never.bin", "x");
    arena->request("never.bin", keepPolicy());
    arena.reset();
    Arena::holdRequests(false);
    // The request dropped with its arena must leave the count too.
    EXPECT_EQ(Arena::requestsInFlight(), before);
}

TEST_F(ArenaTest, MissingOrOutsideFilesQueueNothing) {
    file("x.bin", "x");
    // This file does exist, just outside GameData, so the two names leading to it are refused for
    // where they point and not for being missing.
    TestSupport::writeBytes("outside.bin", "x");
    const std::size_t before = arena->liveBlockCount();
    for (const char* name : {"missing.bin", "", "../outside.bin", "sub/../../outside.bin"}) {
        // An id of 0 stands for a refused request. The checks below make sure that no queue entry
        // or table node stays behind.
        EXPECT_EQ(arena->request(name, keepPolicy()), 0u) << name;
    }
    EXPECT_EQ(arena->queuedCount(), 0u);
    EXPECT_EQ(arena->liveBlockCount(), before);
}

TEST_F(ArenaTest, EmptyFileGetsAValidPointer) {
    file("empty.bin", "");
    const std::uint64_t id = arena->request("empty.bin", keepPolicy());
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(eventually([&] { return arena->isReady(id); }));
    // The create call receives size 0 together with a usable pointer, so a policy need not handle
    // null for an empty file.
    EXPECT_EQ(Calls::lastSize, 0u);
    EXPECT_TRUE(Calls::lastPointerValid);
    arena->release(id);
}

TEST_F(ArenaTest, DiscardedBytesGoBackToTheHeap) {
    file("r.bin", std::string(4000, 'r'));
    const std::size_t before = arena->liveBlockCount();
    const std::uint64_t id = arena->request("r.bin", recordPolicy());
    ASSERT_TRUE(eventually([&] { return arena->isReady(id); }));
    EXPECT_EQ(arena->residentData(id), nullptr);
    // Only the record remains besides the table node.
    EXPECT_EQ(arena->liveBlockCount(), before + 2);
    // The file's bytes are gone by now, so this letter comes from the record that the create call
    // filled from them.
    EXPECT_EQ(static_cast<const char*>(arena->lookup(id)->object)[0], 'r');
    arena->release(id);
    EXPECT_EQ(Calls::destroys, 1);
    EXPECT_EQ(arena->liveBlockCount(), before);
}

TEST_F(ArenaTest, RepeatedRequestQueuesOnce) {
    file("gate.bin", "g");
    file("b.bin", "b");
    const std::uint64_t gate = [&] {
        Gate::close();
        return arena->request("gate.bin", gatedPolicy());
    }();
    // From here on the loader is held inside the create of gate.bin, so the next request is sure
    // to stay in the queue.
    Gate::waitEntered();
    const std::uint64_t first = arena->request("b.bin", recordPolicy());
    EXPECT_EQ(arena->request("b.bin", recordPolicy()), first);
    EXPECT_EQ(arena->queuedCount(), 1u);
    EXPECT_FALSE(arena->isReady(first));
    Gate::release();
    ASSERT_TRUE(eventually([&] { return arena->isReady(first) && arena->isReady(gate); }));
    // One create for gate.bin and one for b.bin: the repeated request added none.
    EXPECT_EQ(Calls::creates, 2);
    arena->release(first);
    arena->release(gate);
}

TEST_F(ArenaTest, ReleasingAQueuedRequestCancelsIt) {
    file("gate.bin", "g");
    file("queued.bin", "q");
    Gate::close();
    const std::uint64_t gate = arena->request("gate.bin", gatedPolicy());
    Gate::waitEntered();
    // Taken while gate.bin is being loaded, so its blocks are part of the baseline and only those
    // of the queued request can change the count.
    const std::size_t before = arena->liveBlockCount();
    const std::uint64_t queued = arena->request("queued.bin", recordPolicy());
    arena->release(queued);
    EXPECT_EQ(arena->queuedCount(), 0u);
    EXPECT_FALSE(arena->lookup(queued));
    EXPECT_EQ(arena->liveBlockCount(), before);
    Gate::release();
    ASSERT_TRUE(eventually([&] { return arena->isReady(gate); }));
    EXPECT_EQ(Calls::creates, 1);
    // The cancelled request never reached its create call, so there is nothing to destroy.
    EXPECT_EQ(Calls::destroys, 0);
    arena->release(gate);
}

TEST_F(ArenaTest, ReleaseDuringLoadIsFinishedByTheLoader) {
    file("gate.bin", std::string(100, 'g'));
    const std::size_t before = arena->liveBlockCount();
    Gate::close();
    const std::uint64_t id = arena->request("gate.bin", gatedPolicy());
    Gate::waitEntered();
    arena->release(id);
    // The id vanishes for callers at once, although the loader is still working on the file.
    EXPECT_FALSE(arena->lookup(id));
    Gate::release();
    // The loader notices the release once its create call returns, then destroys the object and
    // frees the blocks. The two are waited for separately, as the destroy may be counted before
    // the last block is back.
    ASSERT_TRUE(eventually([&] { return Calls::destroys.load() == 1; }));
    ASSERT_TRUE(eventually([&] { return arena->liveBlockCount() == before; }));
    EXPECT_FALSE(arena->lookup(id));
}

TEST_F(ArenaTest, RequestAfterCancelledLoadKeepsTheResource) {
    file("gate.bin", "g");
    Gate::close();
    const std::uint64_t id = arena->request("gate.bin", gatedPolicy());
    Gate::waitEntered();
    arena->release(id);
    // Asking again while the cancelled load is still running takes the release back: the id is the
    // same and the object is kept.
    EXPECT_EQ(arena->request("gate.bin", gatedPolicy()), id);
    Gate::release();
    ASSERT_TRUE(eventually([&] { return arena->isReady(id); }));
    EXPECT_EQ(Calls::destroys, 0);
    arena->release(id);
    EXPECT_EQ(Calls::destroys, 1);
}

TEST_F(ArenaTest, FileLargerThanTheHeapFailsAndSaysSo) {
    Block small(64 * 1024);
    Arena tight(small.data(), small.size32());
    file("big.bin", std::string(128 * 1024, 'b'));
    file("fits.bin", "f");
    const std::size_t before = tight.liveBlockCount();
    Xellib::DebugLog& log = Xellib::DebugLog::getInstance();
    const std::uint32_t channels = log.channels();
    log.setChannels(Xellib::DebugLog::kChannelError);
    // Capturing starts before the requests, because the message is written from the loader thread
    // as soon as the first one is tried.
    testing::internal::CaptureStdout();
    const std::uint64_t big = tight.request("big.bin", keepPolicy());
    const std::uint64_t fits = tight.request("fits.bin", keepPolicy());
    ASSERT_NE(big, 0u);
    // Requests are served in order, so once the second is ready the first has been tried.
    ASSERT_TRUE(eventually([&] { return tight.isReady(fits); }));
    const std::string logged = testing::internal::GetCapturedStdout();
    log.setChannels(channels);
    EXPECT_NE(logged.find("no room in the arena for GameData/big.bin"), std::string::npos) << logged;
    EXPECT_FALSE(tight.isReady(big));
    // A failed load keeps its entry, so the caller can tell failure from waiting, until the id is
    // released.
    EXPECT_TRUE(tight.hasFailed(big));
    EXPECT_FALSE(tight.hasFailed(fits));
    // Only fits.bin got as far as create; the large file failed while looking for room.
    EXPECT_EQ(Calls::creates, 1);
    tight.release(big);
    tight.release(fits);
    EXPECT_EQ(tight.liveBlockCount(), before);
}

TEST_F(ArenaTest, CreateThatThrowsLeavesTheLoaderServing) {
    file("bad.bin", std::string(300, 'x'));
    file("good.bin", "g");
    const std::size_t before = arena->liveBlockCount();
    // The create call throws on the loader thread. If the exception got out of that thread it
    // would end the program, so the loader has to catch it and mark the id as failed.
    const Xellib::Resource::Policy throwing{
        &Xellib::Resource::TypeTags::Cat,
        [](void*, std::uint32_t, Arena&) -> Xellib::Resource::CreateResult {
            ++Calls::creates;
            throw std::runtime_error("bad image");
        },
        destroyRecord, 0};
    const std::uint64_t bad = arena->request("bad.bin", throwing);
    const std::uint64_t good = arena->request("good.bin", keepPolicy());
    // Served in order, so the failed create has run once the second file is ready.
    ASSERT_TRUE(eventually([&] { return arena->isReady(good); }));
    EXPECT_EQ(Calls::creates, 2);
    EXPECT_FALSE(arena->isReady(bad));
    EXPECT_TRUE(arena->hasFailed(bad));
    EXPECT_EQ(arena->residentData(bad), nullptr);
    arena->release(bad);
    arena->release(good);
    // One destroy, for good.bin. The failed create returned no object, so releasing bad.bin has
    // none to destroy.
    EXPECT_EQ(Calls::destroys, 1);
    EXPECT_EQ(arena->liveBlockCount(), before);
}

TEST(ArenaBlock, TooSmallBlockRefusesToBuild) {
    Block tiny(256);
    // The constructor needs some of the block for itself and throws when 256 bytes are not enough.
    EXPECT_THROW(Arena(tiny.data(), tiny.size32()), std::bad_alloc);
}

} // namespace
