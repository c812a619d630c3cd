/*
 * Compares QmoExpand, which looks poses up in a table of matrices, with the CQmo built from the
 * same image bytes. walking supplies the image, and Expanded sizes a block, constructs the motion
 * over it and keeps both alive for the test. The tests then evaluate whole poses or query single
 * nodes, mostly against the plain motion or against numbers worked out from the keys. The last two
 * tests hand construct a null block, so there the motion has to find its own storage or refuse the
 * image.
 */
#include "Xellib/Source/Graphic/Qmd/QmoExpand.h"

#include "SampleGame/Writers/QmoWriter.h"
#include "Xellib/Source/System/Memory.h"
#include "tests/Xellib/Source/Graphic/Qmd/MotionTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using MotionTest::identityRecords;
using MotionTest::near;
using MotionTest::pose;
using TestSupport::QmoWriter;
using W = TestSupport::QmoWriter;

namespace {

// Two nodes moving on every channel kind of track: many keys, sparse keys, linear 16-byte keys.
QmoWriter walking(W::Kind kind, std::int16_t frames) {
    // The quantised kind takes its values 100 times larger, so a step of 3 along z is written as
    // 300 and a y scale of 1.5 as 150.
    const float unit = kind == W::kQuantised ? 100.0f : 1.0f;
    QmoWriter w;
    w.kind(kind).frames(frames).positionScale(100.0f);
    // The ramp climbs 3 per frame, which the later tests rely on: frame 6 stands at z = 18 and
    // frame 29 at z = 87.
    w.node("ido").ramp(W::kTz, 0.0f, 3.0f * unit).key(W::kRy, 0, 0.0f).key(W::kRy, frames - 1, 0.5f * unit);
    w.node("arm")
        .key(W::kTx, 0, 1.0f * unit)
        .key(W::kTx, 7, -2.0f * unit)
        .key(W::kRx, 3, 0.25f * unit)
        .key(W::kRz, 5, -0.4f * unit)
        .key(W::kSy, 0, kind == W::kQuantised ? 100.0f : 1.0f)
        .key(W::kSy, 9, kind == W::kQuantised ? 150.0f : 1.5f);
    return w;
}

// Binds on construction and leaves the outcome in result, so each test has to check for 0 before
// it uses motion.
struct Expanded {
    explicit Expanded(std::vector<std::uint8_t> bytes) : image(std::move(bytes)) {
        // The byte size is turned into whole matrices and one is added to cover the remainder:
        // 3936 bytes / 64 gives 61, and 62 matrices hold 3968 bytes.
        block.resize(
            static_cast<std::size_t>(Xellib::QmoExpand::computeBlockSize(image.data(), image.size())) /
                sizeof(Xellib::Matrix44) +
            1);
        result = motion.construct(image.data(), image.size(), block.data());
    }
    // Declared ahead of motion, image and block are destroyed after it, so the memory handed to
    // construct outlasts the motion.
    std::vector<std::uint8_t> image;
    std::vector<Xellib::Matrix44> block; // 16-byte aligned storage
    Xellib::QmoExpand motion;
    // Starts as a failure, so only a construct that returned 0 can read as success.
    int result = -1;
};

} // namespace

TEST(QmoExpand, MatricesAreThePlainMotionsPosesAtEveryFrame) {
    for (W::Kind kind : {W::kQuantised, W::kKey8, W::kKey16}) {
        SCOPED_TRACE(kind);
        const auto image = walking(kind, 12).build();
        // The plain motion gets a work buffer as large as the image, which has to live as long as
        // the motion does.
        std::vector<std::uint8_t> copy(image.size());
        Xellib::CQmo plain;
        ASSERT_EQ(plain.construct(image.data(), image.size(), copy.data()), 0);
        Expanded expanded(image);
        ASSERT_EQ(expanded.result, 0);
        EXPECT_EQ(expanded.motion.getNodeCount(), 2);
        EXPECT_EQ(expanded.motion.getFrameCount(), 12);
        EXPECT_EQ(expanded.motion.findNode("arm"), 1);
        // Each motion has its own records, so nothing one evaluation leaves in them can reach the
        // other.
        auto plainRecords = identityRecords(2);
        auto expandedRecords = identityRecords(2);
        for (int f = 0; f < 12; ++f) {
            SCOPED_TRACE(f);
            Xellib::Matrix44 want[2];
            Xellib::Matrix44 got[2];
            plain.evaluate(plainRecords.data(), 2, want, float(f), false, false);
            expanded.motion.evaluate(expandedRecords.data(), 2, got, float(f), false, false);
            // A tolerance of 0 demands equal matrices: the table must hold what the plain motion
            // computes, not something close to it.
            EXPECT_TRUE(near(got[0], want[0], 0.0f));
            EXPECT_TRUE(near(got[1], want[1], 0.0f));
        }
    }
}

TEST(QmoExpand, LooksUpClampedFramesAndBlendsNeighbours) {
    Expanded e(walking(W::kKey8, 30).build());
    ASSERT_EQ(e.result, 0);
    // 72 rounds up to 80, 16 more makes 96, and 2 nodes x 30 frames x 64 bytes add 3840, giving
    // 3936.
    EXPECT_EQ(Xellib::QmoExpand::computeBlockSize(e.image.data(), e.image.size()),
              ((64 + 8 + 15) / 16 * 16) + 16 + 64 * 2 * 30);
    auto records = identityRecords(2);
    // Evaluates both nodes, since the output needs a slot for each, but returns node 0 alone.
    const auto at = [&](float frame, bool interpolate) {
        Xellib::Matrix44 out[2];
        e.motion.evaluate(records.data(), 2, out, frame, interpolate, false);
        return out[0];
    };
    const Xellib::Matrix44 last = at(29.0f, false);
    EXPECT_FLOAT_EQ(last.m[2][3], 87.0f);
    // Frame 29 is the last row, so 29.5 has no neighbour to blend with and must not read past the
    // table.
    EXPECT_TRUE(near(at(29.5f, true), last, 0.0f));
    EXPECT_TRUE(near(at(40.0f, true), last, 0.0f));
    // Frames before 0 read frame 0, never another node's row.
    EXPECT_TRUE(near(at(-3.0f, true), at(0.0f, false), 0.0f));
    // A value this far below the range of a 32-bit integer cannot be converted to one with a
    // defined result, so clamping has to come before the conversion.
    EXPECT_TRUE(near(at(-1e12f, false), at(0.0f, false), 0.0f));
    // Interpolation mixes all 16 elements linearly, rotation included. For z at 4.25 that is 0.75
    // x 12 + 0.25 x 15 = 12.75.
    Xellib::Matrix44 expected;
    const Xellib::Matrix44 a = at(4.0f, false);
    const Xellib::Matrix44 b = at(5.0f, false);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            expected.m[r][c] = 0.75f * a.m[r][c] + 0.25f * b.m[r][c];
        }
    }
    EXPECT_TRUE(near(at(4.25f, true), expected));

    // Every frame counts as a key in a table, so "arm" reports 30 and not the few keys it was
    // written with.
    EXPECT_EQ(e.motion.getNodeKeyCount(1), 30);
    // Both start at 9, which is neither expected answer, so an output left unwritten shows up.
    std::uint16_t first = 9;
    std::uint16_t lastFrame = 9;
    e.motion.getNodeKeyRange(0, first, lastFrame);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(lastFrame, 29);
    EXPECT_FALSE(e.motion.hasTracks());
    std::int32_t rotation = 0;
    std::int32_t translation = 0;
    EXPECT_EQ(e.motion.countRepeatedKeys(0, rotation, translation), 0);
}

TEST(QmoExpand, RotationQueryAnswersThePlainMotionsAngles) {
    const struct {
        float x, y, z;
    } poses[] = {{0.5f, 0.0f, 0.0f}, {-0.3f, 0.8f, 1.2f}, {2.5f, -1.1f, -2.9f}, {0.0f, 0.0f, -0.5f}};
    for (const auto& p : poses) {
        SCOPED_TRACE(testing::Message() << p.x << " " << p.y << " " << p.z);
        // The unequal scales on x and z have to be divided out of the matrix before its angles can
        // match the plain motion's.
        const auto image = QmoWriter()
                               .kind(W::kKey8)
                               .frames(2)
                               .node("n")
                               .key(W::kRx, 0, p.x)
                               .key(W::kRy, 0, p.y)
                               .key(W::kRz, 0, p.z)
                               .key(W::kSx, 0, 2.0f)
                               .key(W::kSz, 0, 0.5f)
                               .build();
        std::vector<std::uint8_t> copy(image.size());
        Xellib::CQmo plain;
        ASSERT_EQ(plain.construct(image.data(), image.size(), copy.data()), 0);
        Expanded expanded(image);
        ASSERT_EQ(expanded.result, 0);
        Xellib::Vector4 want{0, 0, 0, 1};
        Xellib::Vector4 got{0, 0, 0, 1};
        // The only keys are on frame 0, so frame 1 asks for values that are held.
        plain.getNodeRotation(want, nullptr, 0, 1.0f);
        expanded.motion.getNodeRotation(got, nullptr, 0, 1.0f);
        EXPECT_NEAR(got.x, want.x, 1e-5f);
        EXPECT_NEAR(got.y, want.y, 1e-5f);
        EXPECT_NEAR(got.z, want.z, 1e-5f);
        Xellib::Vector4 scale;
        expanded.motion.getNodeScale(scale, nullptr, 0, 1.0f);
        EXPECT_NEAR(scale.x, 2.0f, 1e-6f);
        EXPECT_NEAR(scale.z, 0.5f, 1e-6f);
        EXPECT_EQ(scale.w, 1.0f);
    }
}

TEST(QmoExpand, QueriesReadTheTableEntry) {
    Expanded e(walking(W::kKey16, 10).build());
    ASSERT_EQ(e.result, 0);
    auto records = identityRecords(2);
    Xellib::Matrix44 out[2];
    e.motion.evaluate(records.data(), 2, out, 6.0f, false, false);
    Xellib::Matrix44 m;
    // Frame 6.7 must give the matrix of frame 6: the query drops the fraction and neither rounds
    // nor blends.
    e.motion.getNodeMatrix(m, nullptr, nullptr, nullptr, 1, 6.7f);
    EXPECT_TRUE(near(m, out[1], 0.0f));
    Xellib::Vector4 t;
    e.motion.getNodeTranslation(t, nullptr, 0, 6.0f);
    EXPECT_FLOAT_EQ(t.z, 18.0f);
    EXPECT_EQ(t.w, 1.0f);
    // Node 2 is one past the last node, and the sevens show that the query leaves its output
    // alone.
    Xellib::Vector4 untouched{7, 7, 7, 7};
    e.motion.getNodeTranslation(untouched, nullptr, 2, 0.0f);
    EXPECT_EQ(untouched.x, 7.0f);
}

TEST(QmoExpand, TakesAndGivesBackItsOwnBlock) {
    const auto image = walking(W::kKey8, 5).build();
    // Counts the live blocks registered under QmoExpand::construct and checks the source name and
    // line each was registered with.
    const auto listed = [] {
        int count = 0;
        for (int i = 0; i < int(Xellib::Memory::kCapacity); ++i) {
            Xellib::MemoryRecord record;
            if (Xellib::Memory::getInstance()->getRecord(i, record) && record.base != nullptr &&
                std::string(record.function) == "Xellib::QmoExpand::construct") {
                EXPECT_STREQ(record.sourceFile, "Graphic\\Qmd\\Qmo");
                EXPECT_EQ(record.line, 1452);
                ++count;
            }
        }
        return count;
    };
    // Only differences from this count are tested, so blocks that were already registered do no
    // harm.
    const int before = listed();
    {
        // The inner scope ends the motion's life before the final count, which checks that the
        // destructor returns the block.
        Xellib::QmoExpand motion;
        ASSERT_EQ(motion.construct(image.data(), image.size(), nullptr), 0);
        EXPECT_EQ(listed(), before + 1);
        // Built again, the first block goes back.
        ASSERT_EQ(motion.construct(image.data(), image.size(), nullptr), 0);
        EXPECT_EQ(listed(), before + 1);
    }
    EXPECT_EQ(listed(), before);
}

TEST(QmoExpand, RefusesImagesThatDoNotHoldTogether) {
    QmoWriter::Offsets at;
    const auto good = walking(W::kKey8, 4).build(&at);
    // Overwrites four bytes in a fresh copy, so each case damages a single field of an otherwise
    // good image.
    const auto patched = [&](std::size_t offset, std::uint32_t value) {
        auto image = good;
        std::memcpy(image.data() + offset, &value, 4);
        return image;
    };
    // On a little-endian machine 0x0002FFFF stores -1 in the first 16 bits at the clip offset and
    // 2 in the next. The last case changes the third 12-byte track entry to an offset of 1048576,
    // far outside this small image.
    const struct {
        const char* name;
        std::vector<std::uint8_t> image;
    } cases[] = {
        {"cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 50)},
        {"cut in the keys", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"sub-header elsewhere", patched(4, 8)},
        {"negative frames", patched(at.clip, 0x0002FFFF)},
        {"hash table outside", patched(40, 0x7FFFFFFF)},
        {"keys outside", patched(at.tracks + 2 * 12, 0x00100000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Xellib::QmoExpand motion;
        EXPECT_EQ(motion.construct(c.image.data(), c.image.size(), nullptr), -1);
        EXPECT_FALSE(motion.isBound());
        auto records = identityRecords(2);
        Xellib::Matrix44 out[2];
        // Nothing is asserted about the output; evaluating a refused motion just has to return
        // without touching a table it does not have.
        motion.evaluate(records.data(), 2, out, 1.0f, true, false);
    }
}
