/*
 * Checks how motion images are bound, queried and evaluated into node matrices. A test writes an
 * image with QmoWriter, binds it through QmoBound or construct, and evaluates it with one record
 * per node. The records choose the output slot and also carry key cursors from one call to the
 * next, so several tests reuse them on purpose while moving back and forth in time. A slower
 * reader, referenceEvaluate, gives the result that evaluate must match bit for bit. The rest
 * covers mirroring, skipped nodes, image sizes, damaged images and motions that were never bound.
 */
#include "Xellib/Source/Graphic/Qmd/Qmo.h"

#include "SampleGame/Writers/QmoWriter.h"
#include "tests/Xellib/Source/Graphic/Qmd/MotionTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using MotionTest::identityRecords;
using MotionTest::near;
using MotionTest::pose;
using TestSupport::QmoWriter;
using W = TestSupport::QmoWriter;

namespace {

using QmoBound = MotionTest::Bound<Xellib::CQmo>;

// Returns node 0's x translation, which sits in row 0, column 3 of its matrix. The records come in
// by reference so that their cursors last from call to call. Slots start as identity, so a node
// that is not written reads as 0.
float translationXAt(Xellib::CQmo& motion, std::vector<Xellib::MotionNodeRecord>& records, float frame,
                     bool interpolate = false) {
    std::vector<Xellib::Matrix44> out(records.size(), Xellib::Matrix44::identity());
    motion.evaluate(records.data(), static_cast<std::int32_t>(records.size()), out.data(), frame, interpolate,
                    false);
    return out[0].m[0][3];
}

} // namespace

// Quantised keys are integers that are scaled when read: with a position scale of 100, key 50
// gives 50 / 100 = 0.5, and rotation key 16384 gives 16384 * 9.5875264e-5, about 1.5708 rad. Each
// keyed channel has one key on frame 0, which still holds at frame 1.
TEST(CQmo, DequantisesRotationScaleAndTranslation) {
    QmoBound b(QmoWriter()
                   .kind(W::kQuantised)
                   .positionScale(100.0f)
                   .frames(2)
                   .node("root")
                   .key(W::kTx, 0, 50)
                   .key(W::kRx, 0, 16384)
                   .key(W::kSx, 0, 100)
                   .build());
    ASSERT_EQ(b.result, 0);
    // Filled with values no channel should produce, so that a component left unwritten shows up; w
    // keeps its 7.
    Xellib::Vector4 t{9, 9, 9, 7};
    Xellib::Vector4 r{9, 9, 9, 7};
    Xellib::Vector4 s{9, 9, 9, 7};
    b.motion.getNodeTranslation(t, nullptr, 0, 1.0f);
    b.motion.getNodeRotation(r, nullptr, 0, 1.0f);
    b.motion.getNodeScale(s, nullptr, 0, 1.0f);
    EXPECT_FLOAT_EQ(t.x, 0.5f);
    EXPECT_NEAR(r.x, 16384 * 9.5875264e-5, 1e-6);
    EXPECT_NEAR(r.x, 1.57082f, 1e-5f);
    EXPECT_FLOAT_EQ(s.x, 1.0f);
    // Channels without keys keep their defaults; the fourth component is left alone.
    EXPECT_EQ(t.y, 0.0f);
    EXPECT_EQ(r.z, 0.0f);
    EXPECT_EQ(s.z, 1.0f);
    EXPECT_EQ(t.w, 7.0f);

    auto records = identityRecords(1);
    std::vector<Xellib::Matrix44> out(1);
    b.motion.evaluate(records.data(), 1, out.data(), 1.0f, false, true);
    EXPECT_TRUE(near(out[0], pose(0.5f, 0, 0, 16384 * 9.5875264e-5f, 0, 0)));
}

// In this key kind the mode stored with the keys decides between running and holding. Modes 2, 3
// and 0x12 run linearly, so frame 12.5 between keys 10 and 20 gives 2.5 / 10 = 0.25, while modes 0
// and 1 hold the earlier key. The interpolate flag stays false throughout, so the running comes
// from the keys alone. At or after the last key its value holds.
TEST(CQmo, SixteenByteKeysRunByTheirMode) {
    const struct {
        std::uint16_t mode;
        float frame;
        float expected;
    } cases[] = {
        {2, 15.0f, 0.5f}, {3, 15.0f, 0.5f}, {0x12, 12.5f, 0.25f}, {0, 15.0f, 0.0f}, {1, 15.0f, 0.0f},
        {2, 20.0f, 1.0f}, {2, 25.0f, 1.0f}, {2, 10.0f, 0.0f},     {2, 5.0f, 0.0f}, // before the first key:
                                                                                   // the first key, never run
                                                                                   // backwards
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " frame " << c.frame);
        QmoBound b(QmoWriter()
                       .kind(W::kKey16)
                       .frames(30)
                       .node("n")
                       .key(W::kTx, 10, 0.0f, c.mode)
                       .key(W::kTx, 20, 1.0f, c.mode)
                       .build());
        ASSERT_EQ(b.result, 0);
        auto records = identityRecords(1);
        EXPECT_FLOAT_EQ(translationXAt(b.motion, records, c.frame), c.expected);
    }
}

TEST(CQmo, WholeFrameReadsHoldTheEarlierKeyFromAnyCursor) {
    // Only these two kinds read whole frames; 16-byte keys can run between frames by their mode.
    for (W::Kind kind : {W::kKey8, W::kQuantised}) {
        SCOPED_TRACE(kind);
        QmoBound b(QmoWriter()
                       .kind(kind)
                       .frames(40)
                       .node("n")
                       .key(W::kTx, 2, 1)
                       .key(W::kTx, 10, 2)
                       .key(W::kTx, 20, 3)
                       .key(W::kTy, 7, 5) // one key: its value everywhere
                       .build());
        ASSERT_EQ(b.result, 0);
        auto records = identityRecords(1);
        // One record walked forward, back, past the end and back again, as playing and seeking do.
        const struct {
            float frame;
            float x;
        } steps[] = {{0, 1}, {2, 1},  {9.9f, 1}, {10, 2}, {15, 2}, {20, 3}, {39, 3},
                     {1, 1}, {12, 2}, {11, 2},   {25, 3}, {3, 1},  {-1, 3}};
        for (const auto& s : steps) {
            SCOPED_TRACE(s.frame);
            EXPECT_EQ(translationXAt(b.motion, records, s.frame), s.x);
        }
        std::vector<Xellib::Matrix44> out(1);
        // The records still hold the cursors of the walk above. The y track has one key at frame
        // 7, which also covers frames 0 and 30, and z has no keys and stays 0.
        for (float f : {0.0f, 7.0f, 30.0f}) {
            b.motion.evaluate(records.data(), 1, out.data(), f, false, false);
            EXPECT_EQ(out[0].m[1][3], 5.0f);
            EXPECT_EQ(out[0].m[2][3], 0.0f);
        }
    }
}

TEST(CQmo, TrackWhoseLastKeyFrameIsZeroIsItsFirstKey) {
    for (W::Kind kind : {W::kKey8, W::kKey16, W::kQuantised}) {
        SCOPED_TRACE(kind);
        // lastFrame overwrites the last key frame noted for the track while its second key stays
        // at frame 8. The zero decides: even at frames 8 and 29 the result is 3, never 7.
        QmoBound b(QmoWriter()
                       .kind(kind)
                       .frames(30)
                       .node("n")
                       .key(W::kTx, 0, 3)
                       .key(W::kTx, 8, 7)
                       .lastFrame(W::kTx, 0)
                       .build());
        ASSERT_EQ(b.result, 0);
        auto records = identityRecords(1);
        for (float f : {0.0f, 4.5f, 8.0f, 29.0f}) {
            EXPECT_EQ(translationXAt(b.motion, records, f), 3.0f);
        }
    }
    // Two keys on one frame hold the first instead of dividing by zero.
    QmoBound same(QmoWriter()
                      .kind(W::kKey16)
                      .frames(30)
                      .node("n")
                      .key(W::kTx, 10, 1)
                      .key(W::kTx, 10, 4)
                      .key(W::kTx, 20, 5)
                      .build());
    ASSERT_EQ(same.result, 0);
    auto records = identityRecords(1);
    // At 10.5 the pair on frame 10 spans 10 - 10 = 0 frames, so no fraction can be formed from it
    // and its first value, 1, is kept.
    EXPECT_EQ(translationXAt(same.motion, records, 10.5f), 1.0f);
}

TEST(CQmo, InterpolationBlendsTheTwoWholeFrames) {
    for (W::Kind kind : {W::kKey8, W::kQuantised}) {
        SCOPED_TRACE(kind);
        QmoBound b(QmoWriter()
                       .kind(kind)
                       .frames(10)
                       .node("n")
                       .key(W::kTx, 3, 30)
                       .key(W::kTx, 4, 70)
                       .key(W::kRy, 3, 0)
                       .key(W::kRy, 4, kind == W::kKey8 ? 1.0f : 10000.0f)
                       .build());
        ASSERT_EQ(b.result, 0);
        auto records = identityRecords(1);
        Xellib::Matrix44 at3;
        Xellib::Matrix44 at4;
        b.motion.evaluate(records.data(), 1, &at3, 3.0f, false, false);
        b.motion.evaluate(records.data(), 1, &at4, 4.0f, false, false);
        Xellib::Matrix44 mixed;
        b.motion.evaluate(records.data(), 1, &mixed, 3.25f, true, false);
        Xellib::Matrix44 expected;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                expected.m[r][c] = 0.75f * at3.m[r][c] + 0.25f * at4.m[r][c];
            }
        }
        EXPECT_TRUE(near(mixed, expected));
        Xellib::Matrix44 exact;
        // With the flag set but no fraction, the second frame must not enter at all, hence the
        // tolerance of zero.
        b.motion.evaluate(records.data(), 1, &exact, 3.0f, true, false);
        EXPECT_TRUE(near(exact, at3, 0.0f));
        // Without the flag a fractional frame reads its whole frame.
        b.motion.evaluate(records.data(), 1, &exact, 3.75f, false, false);
        EXPECT_TRUE(near(exact, at3, 0.0f));
    }
}

namespace {

// The pose as the format defines it, read channel by channel: all nine at the whole frame, then all nine
// at the next, each composed, mirrored, and blended over the 16 elements.
void referenceEvaluate(const Xellib::CQmo& motion, std::uint64_t imageSize,
                       std::vector<Xellib::MotionNodeRecord>& records, std::vector<Xellib::Matrix44>& out,
                       float frame, bool interpolate, bool mapToModel) {
    namespace F = Xellib::QmoFormat;
    // ASSERT_EQ leaves only this function, so after a bad layout the caller goes on with the
    // matrices it passed in. A null result from readLayout means success.
    F::Layout layout;
    ASSERT_EQ(F::readLayout(motion.image(), imageSize, 16, layout), nullptr);
    const auto kind = motion.getKeyKind();
    // Reads one node at one whole or fractional frame and returns its finished matrix. The nine
    // tracks lie in a row, three each for translation, rotation and scale: channel 5 has c / 3 = 1
    // and c % 3 = 2, so it is rotation z. The record is taken by reference because each channel
    // read may move its cursor.
    const auto read = [&](Xellib::MotionNodeRecord& record, std::int32_t node, float at) {
        const std::uint8_t* tracks = motion.getNodeTracks(node);
        Xellib::ChannelGroup* groups[3] = {&record.translation, &record.rotation, &record.scale};
        float v[9];
        for (int c = 0; c < 9; ++c) {
            const auto channel = static_cast<F::Channel>(c / 3);
            std::uint16_t& cursor = groups[c / 3]->cursor[c % 3];
            const std::uint8_t* track = tracks + c * F::kTrackSize;
            v[c] = kind == F::kQuantised ? F::readChannel<F::kQuantised>(layout, track, channel, at, cursor)
                   : kind == F::kKey8    ? F::readChannel<F::kKey8>(layout, track, channel, at, cursor)
                                         : F::readChannel<F::kKey16>(layout, track, channel, at, cursor);
        }
        Xellib::Matrix44 m;
        F::composeNodeMatrix(m, v, v + 3, v + 6);
        if (record.mirrorIndex >= 0) {
            F::mirrorMatrixX(m);
        }
        return m;
    };
    // Nodes beyond the records are ignored, as they have neither cursors nor a destination.
    const std::int32_t count = std::min<std::int32_t>(motion.getNodeCount(), std::int32_t(records.size()));
    const std::int32_t whole = F::truncFrame(frame);
    // INT32_MIN marks a frame with no usable whole part; its fraction is set to zero, so such a
    // frame is not blended. Negative frames truncate toward zero and leave a fraction of zero or
    // less: -1.5 gives -1 and -0.5, which the test for t > 0 below keeps from blending.
    const float t = whole == INT32_MIN ? 0.0f : frame - float(whole);
    for (std::int32_t i = 0; i < count; ++i) {
        const auto& r = records[i];
        // The upper bound on mirrorIndex has to be checked before records[r.mirrorIndex] is read
        // below. A skipped node is not read at all, so its cursors stay where they were, and the
        // caller compares them too.
        if (r.modelIndex < 0 || r.enabledIndex < 0 || r.mirrorIndex >= std::int32_t(records.size())) {
            continue;
        }
        // A node without a partner writes to its own slot, or to its model node when mapping. A
        // mirrored node writes to its partner's slot or its partner's model node instead, and that
        // model index may be negative, which the next check catches.
        const std::int32_t target = r.mirrorIndex < 0 ? (mapToModel ? r.modelIndex : i)
                                    : mapToModel      ? records[r.mirrorIndex].modelIndex
                                                      : r.mirrorIndex;
        if (target < 0) {
            continue;
        }
        // The frame itself is read before the one after it, so the cursors end up where the later
        // read left them. Swapping the two reads could give the same matrix and still leave
        // different cursors.
        Xellib::Matrix44 m = read(records[i], i, frame);
        // 16-byte keys already run between frames by themselves, so they are not blended again.
        // The next frame is cut to 16 bits: for 70000.5 it is 70001 - 65536 = 4465.
        if (interpolate && kind != F::kKey16 && t > 0.0f) {
            F::lerpMatrix(m, read(records[i], i, float(std::uint16_t(whole + 1))), t);
        }
        out[std::size_t(target)] = m;
    }
}

} // namespace

// Poses and the cursors left behind match the channel-by-channel reading to the last bit, for every key
// kind, through forward play, seeks back, jumps, frames outside the motion, holds and sparse keys, with
// mirrored, unmapped and disabled nodes.
TEST(CQmo, EvaluationMatchesTheChannelByChannelReading) {
    for (W::Kind kind : {W::kQuantised, W::kKey8, W::kKey16}) {
        SCOPED_TRACE(kind);
        // The curve below stays between -1 and 1, which integer keys could hardly show, so
        // quantised motions get it a thousand times larger.
        const float unit = kind == W::kQuantised ? 1000.0f : 1.0f;
        QmoWriter writer;
        writer.kind(kind).frames(40).positionScale(50.0f);
        for (int n = 0; n < 13; ++n) {
            writer.node("n" + std::to_string(n));
            for (int c = 0; c < 9; ++c) {
                // Keys every (n + c) % 4 + 1 frames, some channels without keys, one holding a single key.
                if ((n + c) % 5 == 4) {
                    continue;
                }
                // Step, start and end vary with node and channel to mix dense, sparse and short
                // tracks. Node 1, channel 2 has step 4, start 0 and end 13, so its keys fall on
                // frames 0, 4, 8 and 12.
                const int step = (n + c) % 4 + 1;
                const int last = (n * 7 + c * 3) % 40;
                for (int f = (n + c) % 3; f <= last; f += step) {
                    // Channels 6 to 8 are scale; adding one unit centres their values on it, so
                    // they run from about zero to two units.
                    const float value =
                        std::sin(0.3f * float(f + n) + float(c)) * unit + (c >= 6 ? unit : 0.0f);
                    // The mode cycles through 0 to 3 from key to key, so one track of 16-byte keys
                    // can both hold and run.
                    writer.key(c, std::uint16_t(f), value, std::uint16_t((f + c) % 4));
                }
            }
        }
        QmoBound b(writer.build());
        ASSERT_EQ(b.result, 0);
        auto records = identityRecords(13);
        // Nodes 2 and 5 mirror into each other, 7 is disabled, 9 has no model node, and 11 and 12
        // trade model nodes, so their output differs between mapped and unmapped runs.
        records[2].mirrorIndex = 5;
        records[5].mirrorIndex = 2;
        records[7].enabledIndex = -1;
        records[9].modelIndex = -1;
        records[11].modelIndex = 12;
        records[12].modelIndex = 11;
        // Each side moves the cursors of its own copy. With shared records, the second evaluation
        // would start from the cursors the first one left, and the comparison of the cursors would
        // prove nothing.
        auto expectedRecords = records;
        std::vector<float> frames;
        // The step of 1.03 makes nearly every frame fractional and runs a little past the 40
        // frames of the motion.
        for (float f = 0.0f; f < 42.0f; f += 1.03f) {
            frames.push_back(f);
        }
        for (float f :
             {3.5f, 2.25f, 39.9f, 0.0f, -1.5f, -0.25f, 17.0f, 17.75f, 70000.5f, 12.125f, 38.5f, 5.0f}) {
            frames.push_back(f);
        }
        // The records are not reset between the four passes, so each later pass starts from the
        // cursors left at the end of the one before.
        for (bool interpolate : {true, false}) {
            for (bool mapToModel : {false, true}) {
                for (float frame : frames) {
                    std::vector<Xellib::Matrix44> got(13, Xellib::Matrix44::identity());
                    std::vector<Xellib::Matrix44> expected = got;
                    b.motion.evaluate(records.data(), 13, got.data(), frame, interpolate, mapToModel);
                    referenceEvaluate(b.motion, b.copy.size(), expectedRecords, expected, frame, interpolate,
                                      mapToModel);
                    // Comparing bytes is stricter than comparing floats: 0 and -0 count as
                    // different here.
                    ASSERT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(Xellib::Matrix44)),
                              0)
                        << "frame " << frame << (interpolate ? " interpolated" : "")
                        << (mapToModel ? " mapped" : "");
                    ASSERT_EQ(std::memcmp(records.data(), expectedRecords.data(),
                                          records.size() * sizeof(Xellib::MotionNodeRecord)),
                              0)
                        << "cursors at frame " << frame;
                }
            }
        }
    }
}

// A mirrored node's pose is reflected in x and stored under its partner: node 0 at x = 1 ends up
// in slot 1 at x = -1.
TEST(CQmo, MirrorPairsSwapReflectedPoses) {
    QmoBound b(QmoWriter()
                   .frames(1)
                   .node("left")
                   .key(W::kTx, 0, 1.0f)
                   .key(W::kRy, 0, 0.3f)
                   .node("right")
                   .key(W::kTx, 0, -2.0f)
                   .key(W::kRz, 0, 0.2f)
                   .build());
    ASSERT_EQ(b.result, 0);
    auto records = identityRecords(2);
    records[0].mirrorIndex = 1;
    records[1].mirrorIndex = 0;
    // The two model indices differ from the node indices and from each other, so a wrong choice of
    // slot shows. Six output slots are needed to reach index 5.
    records[0].modelIndex = 5;
    records[1].modelIndex = 3;
    // Takes the matrix by value because mirrorMatrixX changes its argument in place.
    const auto mirrored = [](Xellib::Matrix44 m) {
        Xellib::QmoFormat::mirrorMatrixX(m);
        return m;
    };
    std::vector<Xellib::Matrix44> out(6, Xellib::Matrix44::identity());
    b.motion.evaluate(records.data(), 2, out.data(), 0.0f, false, false);
    EXPECT_TRUE(near(out[1], mirrored(pose(1.0f, 0, 0, 0, 0.3f, 0))));
    EXPECT_TRUE(near(out[0], mirrored(pose(-2.0f, 0, 0, 0, 0, 0.2f))));
    EXPECT_FLOAT_EQ(out[1].m[0][3], -1.0f);
    // Mapped to the model, each goes to its partner's model node.
    b.motion.evaluate(records.data(), 2, out.data(), 0.0f, false, true);
    // Node 0 has partner 1, whose model node is 3, so it lands in slot 3, and node 1 lands in slot
    // 5 in the same way.
    EXPECT_TRUE(near(out[3], mirrored(pose(1.0f, 0, 0, 0, 0.3f, 0))));
    EXPECT_TRUE(near(out[5], mirrored(pose(-2.0f, 0, 0, 0, 0, 0.2f))));
}

TEST(CQmo, NodesWithoutADestinationKeepTheirSlot) {
    QmoBound b(QmoWriter()
                   .frames(1)
                   .node("a")
                   .key(W::kTx, 0, 1)
                   .node("b")
                   .key(W::kTx, 0, 2)
                   .node("c")
                   .key(W::kTx, 0, 3)
                   .node("d")
                   .key(W::kTx, 0, 4)
                   .build());
    ASSERT_EQ(b.result, 0);
    auto records = identityRecords(4);
    records[0].modelIndex = -1;   // unmapped
    records[1].enabledIndex = -1; // disabled
    records[2].mirrorIndex = 40;  // partner outside the records
    records[3].mirrorIndex = 0;   // partner without a model node
    Xellib::Matrix44 marker = Xellib::Matrix44::identity();
    marker.m[0][3] = 99.0f;
    std::vector<Xellib::Matrix44> out(4, marker);
    // Mapping has to be on for the fourth record: unmapped, node 3 would write to slot 0, its
    // partner's own index, and only the partner's model index of -1 leaves it without a
    // destination.
    b.motion.evaluate(records.data(), 4, out.data(), 0.0f, false, true);
    for (const auto& m : out) {
        EXPECT_EQ(m.m[0][3], 99.0f);
    }
}

TEST(CQmo, EvaluatesNoMoreNodesThanRecordsGiven) {
    QmoWriter writer;
    writer.frames(1);
    for (int i = 0; i < 8; ++i) {
        // Each node's x equals its index, so the value in a slot tells which node was written
        // there.
        writer.node("n" + std::to_string(i)).key(W::kTx, 0, float(i));
    }
    QmoBound b(writer.build());
    ASSERT_EQ(b.result, 0);
    ASSERT_EQ(b.motion.getNodeCount(), 8);
    // Exactly sized, so a write past the third slot would be caught.
    auto records = identityRecords(3);
    std::vector<Xellib::Matrix44> out(3);
    b.motion.evaluate(records.data(), 3, out.data(), 0.0f, true, false);
    EXPECT_EQ(out[2].m[0][3], 2.0f);
}

// Binding marks the image it works on by setting byte 10 to 1. With a copy block the mark goes
// into the copy, and the stored image stays unchanged and can be bound again. Bound in place, the
// stored image carries the mark itself, so the next construct returns -1 and leaves its motion
// empty.
TEST(CQmo, CopiesBindAgainButAnImageInPlaceOnlyOnce) {
    const auto image = QmoWriter().frames(2).node("n").key(W::kTx, 0, 1).build();
    std::vector<std::uint8_t> stored = image;
    std::vector<std::uint8_t> copyA(image.size());
    std::vector<std::uint8_t> copyB(image.size());
    Xellib::CQmo first;
    Xellib::CQmo second;
    EXPECT_EQ(first.construct(stored.data(), stored.size(), copyA.data()), 0);
    EXPECT_EQ(second.construct(stored.data(), stored.size(), copyB.data()), 0);
    EXPECT_EQ(stored, image);
    EXPECT_EQ(copyA[10], 1);
    EXPECT_EQ(first.image(), copyA.data());

    Xellib::CQmo inPlace;
    Xellib::CQmo again;
    EXPECT_EQ(inPlace.construct(stored.data(), stored.size(), nullptr), 0);
    EXPECT_EQ(stored[10], 1);
    EXPECT_EQ(again.construct(stored.data(), stored.size(), nullptr), -1);
    EXPECT_FALSE(again.isBound());
    EXPECT_EQ(again.getNodeCount(), 0);
}

TEST(CQmo, ImageSizeFollowsTheCountsInSixtyFourBits) {
    QmoWriter::Offsets at;
    const auto plain = QmoWriter()
                           .kind(W::kKey16)
                           .frames(3)
                           .node("a")
                           .key(W::kTx, 0, 1)
                           .key(W::kTx, 2, 2)
                           .node("b")
                           .build(&at);
    EXPECT_EQ(Xellib::CQmo::computeImageSize(plain.data(), plain.size()), plain.size());
    auto huge = plain;
    // 0x7FFFFFFF tracks of 12 bytes and as many 16-byte keys pass 32 bits.
    for (std::size_t at44 : {std::size_t(44), std::size_t(52)}) {
        huge[at44] = 0xFF;
        huge[at44 + 1] = 0xFF;
        huge[at44 + 2] = 0xFF;
        huge[at44 + 3] = 0x7F;
    }
    // The parts are rounded up to 16 bytes: 64 + 8 becomes 80, then come 16 for the clip record,
    // 25769803776 for the tracks and 34359738352 for the keys, 60129542224 in all. The ull
    // suffixes keep the products from wrapping at 32 bits.
    const std::uint64_t expected =
        ((64 + 8 + 15) / 16 * 16) + 16 + (12ull * 0x7FFFFFFF + 15) / 16 * 16 + 16ull * 0x7FFFFFFF;
    EXPECT_EQ(Xellib::CQmo::computeImageSize(huge.data(), huge.size()), expected);
    // Forty bytes end before the counts at offsets 44 and 52, so no size can be worked out and the
    // result is 0.
    EXPECT_EQ(Xellib::CQmo::computeImageSize(plain.data(), 40), 0u);
}

TEST(CQmo, RefusesTruncatedAndCorruptImages) {
    QmoWriter::Offsets at;
    const auto good = QmoWriter()
                          .kind(W::kKey8)
                          .frames(4)
                          .leadingTracks(2)
                          .node("a")
                          .key(W::kTx, 0, 1)
                          .key(W::kTx, 3, 2)
                          .node("b")
                          .key(W::kRx, 1, 1)
                          .build(&at);
    // Works on a fresh copy of the good image, so that each case differs from it in a single
    // 32-bit field.
    const auto patched = [&](std::size_t offset, std::uint32_t value) {
        auto image = good;
        std::memcpy(image.data() + offset, &value, 4);
        return image;
    };
    const auto cut = [&](std::size_t size) {
        return std::vector<std::uint8_t>(good.begin(), good.begin() + size);
    };
    // The good image has 2 leading tracks and 2 * 9 node tracks, 20 in all. A first track index of
    // 10 would need 10 + 18 = 28. An index of 0xFFFFFFFE plus 18 wraps to 16 in 32 bits and would
    // look valid, so the sum must not wrap. Only three keys are written, numbered 0 to 2, so a
    // first key of 3 begins just past them.
    const struct {
        const char* name;
        std::vector<std::uint8_t> image;
    } cases[] = {
        {"empty", {}},
        {"head cut short", cut(40)},
        {"wrong magic", patched(0, 0x326F6D71)},
        {"already bound", patched(8, 0x00010001)},
        {"cut inside the keys", cut(good.size() - 3)},
        {"cut before the tracks", cut(at.tracks)},
        {"no clip record", patched(16, 0)},
        {"clip outside", patched(20, 0x7FFFFFF0)},
        {"negative clip offset", patched(20, 0x80000000)},
        {"negative node count", patched(at.clip, 0xFFFF0004)},
        {"node count past the tables", patched(at.clip, 0x00400004)},
        {"hash table outside", patched(40, static_cast<std::uint32_t>(good.size() - 4))},
        {"track count negative", patched(44, 0xFFFFFFFF)},
        {"first track index past the table", patched(at.clip + 8, 10)},
        {"first track index wraps", patched(at.clip + 8, 0xFFFFFFFE)},
        {"track table outside", patched(48, static_cast<std::uint32_t>(good.size()))},
        {"key count past the data", patched(52, 1000)},
        {"key data outside", patched(56, static_cast<std::uint32_t>(good.size() - 8))},
        {"track's keys past the key data", patched(at.tracks + 12 * 9 + 3 * 12, 3)},
        {"track's first key negative", patched(at.tracks, 0xFFFFFFFF)},
        {"track's key count past the data", patched(at.tracks + 4, 0x0000FFFF)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In place over an exactly sized image, then through a copy block, as the two callers bind.
        auto image = c.image;
        Xellib::CQmo inPlace;
        EXPECT_EQ(inPlace.construct(image.data(), image.size(), nullptr), -1);
        EXPECT_FALSE(inPlace.isBound());
        EXPECT_NE(inPlace.refusal(), nullptr);
        const std::uint64_t size = Xellib::CQmo::computeImageSize(c.image.data(), c.image.size());
        // A damaged count can ask for gigabytes and a short head gives 0, so the copy is tried
        // only for sizes above 0 and below 1 MiB.
        if (size > 0 && size < (1u << 20)) {
            std::vector<std::uint8_t> copy(static_cast<std::size_t>(size));
            Xellib::CQmo copied;
            EXPECT_EQ(copied.construct(c.image.data(), c.image.size(), copy.data()), -1);
            EXPECT_FALSE(copied.isBound());
        }
        std::vector<Xellib::Matrix44> out(2);
        auto records = identityRecords(2);
        // A refused motion must still accept this call and do nothing; there is no value to
        // compare, the call only has to return.
        inPlace.evaluate(records.data(), 2, out.data(), 1.0f, true, false);
    }
    // The unpatched image binds, which shows that the refusals above come from the changes and not
    // from the image they started with.
    auto image = good;
    Xellib::CQmo fine;
    EXPECT_EQ(fine.construct(image.data(), image.size(), nullptr), 0);
}

TEST(CQmo, NodeAndKeyQueries) {
    QmoBound b(QmoWriter()
                   .kind(W::kKey8)
                   .frames(40)
                   .node("hip")
                   .node("ido")
                   .key(W::kTx, 4, 1.0f)
                   .key(W::kTx, 9, 1.0f)
                   .key(W::kTx, 12, 2.0f)
                   .key(W::kTz, 6, 5.0f)
                   .key(W::kTz, 30, 5.000001f)
                   .key(W::kRy, 2, 0.5f)
                   .key(W::kRy, 8, 0.5f)
                   .key(W::kRy, 9, 0.7f)
                   .key(W::kSx, 0, 1.0f)
                   .key(W::kSx, 1, 1.0f)
                   .key(W::kSx, 2, 1.0f)
                   .key(W::kSx, 39, 1.0f)
                   .build());
    ASSERT_EQ(b.result, 0);
    EXPECT_EQ(b.motion.findNode("ido"), 1);
    EXPECT_EQ(b.motion.findNodeByHash(Xellib::hashName("hip")), 0);
    EXPECT_EQ(b.motion.findNode("none"), -1);
    // Scale keys do not count.
    EXPECT_EQ(b.motion.getNodeKeyCount(1), 3);
    EXPECT_EQ(b.motion.getNodeKeyCount(0), 0);
    EXPECT_EQ(b.motion.getNodeKeyCount(2), 0);
    std::uint16_t first = 77;
    std::uint16_t last = 77;
    // The range spans the tracks together: the first key comes from rotation y at frame 2 and the
    // last from translation z at frame 30. A node without keys gives 0 and 0, while an invalid
    // node leaves both values as they were.
    b.motion.getNodeKeyRange(1, first, last);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 30);
    b.motion.getNodeKeyRange(0, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    first = last = 77;
    b.motion.getNodeKeyRange(-1, first, last);
    EXPECT_EQ(first, 77);
    std::int32_t rotation = -1;
    std::int32_t translation = -1;
    // Translation counts two repeats, x from frame 4 to 9 and z from 6 to 30, where 5.000001
    // passes as equal to 5. Rotation counts one, from 2 to 8. The return value is 2, not the sum
    // of 3.
    EXPECT_EQ(b.motion.countRepeatedKeys(1, rotation, translation), 2);
    EXPECT_EQ(translation, 2);
    EXPECT_EQ(rotation, 1);
    std::uint16_t from = 0;
    std::uint16_t to = 0;
    // True asks for translation and false for rotation. Of the two translation holds, 4 to 9 and 6
    // to 30, the later one is returned.
    b.motion.findLastHold(1, from, to, true);
    EXPECT_EQ(from, 6);
    EXPECT_EQ(to, 30);
    b.motion.findLastHold(1, from, to, false);
    EXPECT_EQ(from, 2);
    EXPECT_EQ(to, 8);

    Xellib::Matrix44 m;
    Xellib::MotionNodeRecord record;
    // Frame 10.9 reads as frame 10, so x still holds its key from frame 9. That is the second key,
    // hence the cursor value of 1 below. Rotation y likewise holds 0.7 from frame 9.
    b.motion.getNodeMatrix(m, &record.translation, &record.rotation, &record.scale, 1, 10.9f);
    EXPECT_TRUE(near(m, pose(1.0f, 0, 5.0f, 0, 0.7f, 0)));
    EXPECT_EQ(record.translation.cursor[0], 1);
}

// A motion that was never bound behaves like an empty one: evaluate leaves the output alone, which
// the marker 4 proves, the counts are 0, and a hash lookup finds nothing even for hash 0.
TEST(CQmo, UnboundMotionEvaluatesNothing) {
    Xellib::CQmo motion;
    auto records = identityRecords(1);
    Xellib::Matrix44 out = Xellib::Matrix44::identity();
    out.m[0][3] = 4.0f;
    motion.evaluate(records.data(), 1, &out, 0.0f, true, true);
    EXPECT_EQ(out.m[0][3], 4.0f);
    EXPECT_EQ(motion.getNodeCount(), 0);
    EXPECT_EQ(motion.getNodeKeyCount(0), 0);
    EXPECT_EQ(motion.findNodeByHash(0), -1);
}
