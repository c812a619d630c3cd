/*
 * Checks how CQmoInstance moves through a motion and writes its pose. Motion builds an image whose
 * node positions give away the frame, and Playing connects an instance to a motion and a set of
 * matrices. An update writes the pose of the current frame first and advances afterwards, so tests
 * that look at a pose set the frame and update by 0. Others cover mirroring, node mapping,
 * expanded motions, failed binds and the ownership of the records.
 */
#include "Xellib/Source/Graphic/Qmd/QmoInstance.h"

#include "SampleGame/Writers/ByteWriter.h"
#include "SampleGame/Writers/QmoWriter.h"
#include "Xellib/Source/Graphic/Qmd/Qmo.h"
#include "Xellib/Source/Graphic/Qmd/QmoExpand.h"
#include "Xellib/Source/System/Memory.h"
#include "tests/Xellib/Source/Graphic/Qmd/MotionTestHelpers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using MotionTest::near;
using MotionTest::pose;
using TestSupport::QmoWriter;
using W = TestSupport::QmoWriter;

namespace {

// A bound motion whose node i stands at x = 0 on frame 0, x = i from frame 1 and x = i x (frames - 1)
// on its last frame.
struct Motion : MotionTest::Bound<Xellib::CQmo> {
    Motion(std::int16_t frames, int nodes) : Bound(build(frames, nodes)) { EXPECT_EQ(result, 0); }
    static std::vector<std::uint8_t> build(std::int16_t frames, int nodes) {
        QmoWriter w;
        w.frames(frames);
        for (int i = 0; i < nodes; ++i) {
            // The keys lie on a straight line of i per frame: with 10 frames node 3 has x = 0, 3
            // and 27. A position divided by the node number is therefore the frame it was taken
            // from.
            w.node("n" + std::to_string(i))
                .key(W::kTx, 0, 0.0f)
                .key(W::kTx, 1, float(i))
                .key(W::kTx, static_cast<std::uint16_t>(frames - 1), float(i * (frames - 1)));
        }
        return w.build();
    }
};

// Holds 16 matrices whatever the node count, so a record can be mapped to an index past the last
// node. The motion is bound by address and has to outlive this object.
struct Playing {
    explicit Playing(Xellib::CQmo& motion, int nodes = 4) : matrices(16, Xellib::Matrix44::identity()) {
        instance.construct(nodes, nullptr);
        instance.setMatrices(matrices.data());
        instance.bindMotion(&motion);
    }
    std::vector<Xellib::Matrix44> matrices;
    Xellib::CQmoInstance instance;
};

} // namespace

TEST(CQmoInstance, LoopsWrapsAndStops) {
    Motion m(60, 1);
    // The end is frame 60, the frame count, not 59. With a loop start of 10, 58 + 3 = 61 is 1 over
    // and lands on 11, while 59 + 100 would land on 109, past the end again, and goes to 10. Bit 0
    // marks an end reached and bit 1 a stop.
    const struct {
        const char* name;
        bool loop;
        float loopStart;
        float frame;
        float step;
        float expected;
        std::uint32_t flags;
    } cases[] = {
        {"wrap carries the overshoot", true, 0, 59.5f, 1, 0.5f, 0x1},
        {"wrap past the end again goes to the loop start", true, 10, 59, 100, 10, 0x1},
        {"wrap lands after the loop start", true, 10, 58, 3, 11, 0x1},
        {"inside the motion", true, 0, 20, 1, 21, 0},
        {"stops at the end", false, 0, 59.5f, 1, 60, 0x3},
        {"just before the end", false, 0, 58.5f, 1, 59.5f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Playing p(m.motion);
        p.instance.setLoop(c.loop);
        p.instance.setLoopStart(c.loopStart);
        p.instance.setFrame(c.frame);
        p.instance.update(c.step);
        EXPECT_FLOAT_EQ(p.instance.getFrame(), c.expected);
        // The mask leaves just the end and stop bits, so other flags cannot upset the comparison.
        EXPECT_EQ(p.instance.getFlags() & 0x3, c.flags);
    }
    // The end bit is set for the reaching update only; a stopped instance keeps both and re-sets bit 0.
    Playing looping(m.motion);
    // The first update wraps to 0.5 and sets the end bit; the second moves on to 1.5 and clears
    // it.
    looping.instance.setFrame(59.5f);
    looping.instance.update(1);
    EXPECT_TRUE(looping.instance.hasReachedEnd());
    looping.instance.update(1);
    EXPECT_FALSE(looping.instance.hasReachedEnd());
    Playing stopped(m.motion);
    stopped.instance.setLoop(false);
    stopped.instance.setFrame(59.5f);
    for (int i = 0; i < 3; ++i) {
        stopped.instance.update(1);
        EXPECT_TRUE(stopped.instance.isStopped());
        EXPECT_TRUE(stopped.instance.hasReachedEnd());
        EXPECT_EQ(stopped.instance.getFrame(), 60.0f);
    }
}

TEST(CQmoInstance, LimitsFrameLoopStartAndEndToTheMotion) {
    Motion m(40, 1);
    Playing p(m.motion);
    EXPECT_EQ(p.instance.getEndFrame(), 40.0f);
    // A negative end means the whole motion, and one past the motion is cut to its length of 40.
    p.instance.setEndFrame(-1);
    EXPECT_EQ(p.instance.getEndFrame(), 40.0f);
    p.instance.setEndFrame(100);
    EXPECT_EQ(p.instance.getEndFrame(), 40.0f);
    p.instance.setEndFrame(25);
    EXPECT_EQ(p.instance.getEndFrame(), 25.0f);
    p.instance.setLoopStart(-5);
    EXPECT_EQ(p.instance.getLoopStart(), 0.0f);
    // The end frame is 25 by now, yet loop start and frame are both limited to 40: the motion's
    // length is the bound, not the chosen end.
    p.instance.setLoopStart(90);
    EXPECT_EQ(p.instance.getLoopStart(), 40.0f);
    p.instance.setFrame(55);
    EXPECT_EQ(p.instance.getFrame(), 40.0f);

    // With no motion there is no length to limit by, so 300 is kept and a negative end becomes 0.
    Xellib::CQmoInstance empty;
    empty.setEndFrame(-3);
    EXPECT_EQ(empty.getEndFrame(), 0.0f);
    empty.setEndFrame(300);
    EXPECT_EQ(empty.getEndFrame(), 300.0f);
    EXPECT_TRUE(empty.isLoop());
}

TEST(CQmoInstance, WritesThePoseOfTheFrameBeforeTheAdvance) {
    Motion m(10, 3);
    Playing p(m.motion, 3);
    p.instance.setMotionOrder(true);
    p.instance.setFrame(1.0f);
    p.instance.setSpeed(2.0f);
    // Node 2 is written at x = 2, its place on frame 1, and only then does the frame advance by
    // 1.5 x 2 to 4.
    p.instance.update(1.5f);
    EXPECT_FLOAT_EQ(p.matrices[2].m[0][3], 2.0f);
    EXPECT_FLOAT_EQ(p.instance.getFrame(), 4.0f);
    // Model order goes through the mapped indices.
    p.instance.setMotionOrder(false);
    // Sends node 2 to matrix 9. The frame is set back to 1 because the last update left it on 4.
    p.instance.getRecords()[2].modelIndex = 9;
    p.instance.setFrame(1.0f);
    p.instance.update(0.0f);
    EXPECT_FLOAT_EQ(p.matrices[9].m[0][3], 2.0f);
}

TEST(CQmoInstance, MirrorPairsAndDisabledNodes) {
    Motion m(10, 8);
    Playing p(m.motion, 8);
    // Three pairs: 3 with 7 is good, while 99 and -1 are no nodes. A pair with one bad end is
    // dropped whole, so nodes 2 and 4 stay unpaired.
    const std::int32_t pairs[] = {3, 7, 2, 99, -1, 4};
    p.instance.setMirrorPairs(pairs, 3);
    const auto* records = p.instance.getRecords();
    EXPECT_EQ(records[3].mirrorIndex, 7);
    EXPECT_EQ(records[7].mirrorIndex, 3);
    EXPECT_EQ(records[2].mirrorIndex, -1);
    EXPECT_EQ(records[4].mirrorIndex, -1);
    p.instance.setFrame(1.0f);
    p.instance.update(0.0f);
    // Each node of the pair writes to the other's matrix with x negated: node 3 puts -3 in slot 7
    // and node 7 puts -7 in slot 3.
    EXPECT_FLOAT_EQ(p.matrices[7].m[0][3], -3.0f);
    EXPECT_FLOAT_EQ(p.matrices[3].m[0][3], -7.0f);

    const std::int32_t off[] = {5, 200, -3};
    p.instance.disableNodes(off, 3);
    // A disabled node's matrix is not written, so this marker has to survive the update. The
    // indices 200 and -3 are outside the nodes and ignored.
    p.matrices[5] = pose(42, 0, 0, 0, 0, 0);
    p.instance.update(0.0f);
    EXPECT_FLOAT_EQ(p.matrices[5].m[0][3], 42.0f);
    p.instance.enableAllNodes();
    p.instance.clearMirrorPairs();
    p.instance.update(0.0f);
    EXPECT_FLOAT_EQ(p.matrices[5].m[0][3], 5.0f);
    EXPECT_FLOAT_EQ(p.matrices[3].m[0][3], 3.0f);
}

TEST(CQmoInstance, FewerRecordsThanMotionNodesStayInBounds) {
    Motion m(10, 12);
    Xellib::CQmoInstance instance;
    // Room for three of the twelve nodes: the smaller record count has to limit both the bind and
    // the pose written.
    std::vector<Xellib::MotionNodeRecord> block(3);
    std::vector<Xellib::Matrix44> matrices(3);
    instance.construct(3, block.data());
    instance.setMatrices(matrices.data());
    instance.bindMotion(&m.motion);
    instance.setFrame(1.0f);
    instance.update(1.0f);
    EXPECT_FLOAT_EQ(matrices[2].m[0][3], 2.0f);
    // Binding stores the motion's own track pointer in the record, so the motion has to stay alive
    // while the record is in use.
    EXPECT_EQ(block[2].translation.tracks, m.motion.getNodeTracks(2));
    // Mapping against an empty table clears the indices to -1 instead of leaving the old ones.
    instance.mapNodeTable(nullptr, 0);
    EXPECT_EQ(block[0].modelIndex, -1);
}

TEST(CQmoInstance, MapsNodesByNameHash) {
    Motion m(10, 3);
    Playing p(m.motion, 5);
    // Each model entry takes 24 bytes, the name hash followed by 20 zeros.
    TestSupport::ByteWriter model;
    for (const char* name : {"x", "n2", "n0", "n2"}) {
        model.u32(Xellib::hashName(name));
        model.zeros(20);
    }
    p.instance.mapNodeTable(model.bytes().data(), 4);
    const auto* records = p.instance.getRecords();
    // "n0" is entry 2 of the model and "n1" is absent. "n2" appears as entries 1 and 3, and the
    // first one wins. Records 3 and 4 lie past the motion's three nodes and get -1.
    EXPECT_EQ(records[0].modelIndex, 2);
    EXPECT_EQ(records[1].modelIndex, -1);
    EXPECT_EQ(records[2].modelIndex, 1);
    EXPECT_EQ(records[3].modelIndex, -1);
    EXPECT_EQ(records[4].modelIndex, -1);
}

TEST(CQmoInstance, PlaysExpandedMotionsLikePlainOnes) {
    Motion m(10, 2);
    Xellib::QmoExpand expanded;
    std::vector<Xellib::Matrix44> table(
        Xellib::QmoExpand::computeBlockSize(m.image.data(), m.image.size()) / sizeof(Xellib::Matrix44) + 1);
    ASSERT_EQ(expanded.construct(m.image.data(), m.image.size(), table.data()), 0);
    Playing plain(m.motion, 2);
    Playing table2(expanded, 2);
    plain.instance.setInterpolate(true);
    table2.instance.setInterpolate(true);
    // 25 steps of 0.75 cover 18.75 frames, so both instances pass the end of the 10-frame motion
    // once and keep landing between frames. The nodes move in straight lines, so mixing two table
    // matrices agrees with evaluating the keys.
    for (int i = 0; i < 25; ++i) {
        plain.instance.update(0.75f);
        table2.instance.update(0.75f);
        EXPECT_TRUE(near(plain.matrices[1], table2.matrices[1]));
        EXPECT_EQ(plain.instance.getFrame(), table2.instance.getFrame());
    }
    // No channel groups for a table motion.
    EXPECT_EQ(table2.instance.getRecords()[0].translation.tracks, nullptr);
}

TEST(CQmoInstance, ClearMotionResetsTheMotionsSlots) {
    Motion m(10, 2);
    Playing p(m.motion, 2);
    p.instance.setFrame(3.0f);
    p.instance.update(1.0f);
    // Matrix 2 belongs to no node of this motion, so clearing must leave it alone while matrices 0
    // and 1 return to the identity.
    p.matrices[2] = pose(5, 0, 0, 0, 0, 0);
    p.instance.clearMotion();
    EXPECT_FALSE(p.instance.hasMotion());
    EXPECT_TRUE(near(p.matrices[1], Xellib::Matrix44::identity(), 0.0f));
    EXPECT_FLOAT_EQ(p.matrices[2].m[0][3], 5.0f);
    // Time stands still without a motion: the frame stays on the 4 it had reached.
    p.instance.update(1.0f);
    EXPECT_EQ(p.instance.getFrame(), 4.0f);
}

TEST(CQmoInstance, MistypedOrEmptyHandlesThrowAndKeepTheMotion) {
    Motion m(10, 1);
    Playing p(m.motion);
    // A call that returns is reported as a failure, and an exception of another type is not caught
    // here, so it fails the test as well.
    const auto expectNullAccess = [](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "no throw";
        } catch (const std::domain_error& error) {
            EXPECT_STREQ(error.what(), "Null pointer access. I am unavailable.");
        }
    };
    expectNullAccess([&] { p.instance.bindMotionResource({}); });
    expectNullAccess([&] { p.instance.changeExpandedMotion({}, 5.0f, 0); });
    expectNullAccess([&] { p.instance.mapNodesFromModel({}); });
    // The throw has to come before anything is replaced, so the first motion is still bound after
    // all three calls.
    EXPECT_EQ(p.instance.getMotion(), &m.motion);
}

TEST(CQmoInstance, OwnedRecordsAreRegisteredAndGiveBack) {
    // Counts the live record blocks registered under CQmoInstance::construct and checks the line
    // number each one carries.
    const auto listed = [] {
        int count = 0;
        for (int i = 0; i < int(Xellib::Memory::kCapacity); ++i) {
            Xellib::MemoryRecord record;
            if (Xellib::Memory::getInstance()->getRecord(i, record) && record.base != nullptr &&
                std::string(record.function) == "Xellib::CQmoInstance::construct") {
                EXPECT_EQ(record.line, 1900);
                ++count;
            }
        }
        return count;
    };
    // Later counts are compared with this one, so blocks held by other instances do not matter.
    const int before = listed();
    Xellib::CQmoInstance instance;
    instance.construct(255, nullptr);
    ASSERT_NE(instance.getRecords(), nullptr);
    EXPECT_EQ(listed(), before + 1);
    // A second construct gives the first block back instead of leaving it behind.
    instance.construct(8, nullptr);
    EXPECT_EQ(listed(), before + 1);
    EXPECT_EQ(instance.getNodeCount(), 8);
    // Releasing returns the block at once, without waiting for the destructor, and also clears the
    // record pointer and every flag.
    instance.release();
    EXPECT_EQ(listed(), before);
    EXPECT_EQ(instance.getRecords(), nullptr);
    EXPECT_EQ(instance.getFlags(), 0u);
}
