/*
 * Checks how the root's movement is taken out of a playing motion and handed to a game object.
 * walk() builds the motion, Bound binds it, and Walker joins an instance, its movable and an
 * object that sums the deltas. A step evaluates the current frame and then advances, so the first
 * step reports frame 0 and no movement. The cases cover steady play, a wrap into a loop, a root
 * name the motion lacks, and a jump on plain and expanded motions.
 */
#include "Xellib/Source/Graphic/Qmd/QmoMovable.h"

#include "SampleGame/Writers/QmoWriter.h"
#include "Xellib/Source/Graphic/Qmd/Qmo.h"
#include "Xellib/Source/Graphic/Qmd/QmoExpand.h"
#include "Xellib/Source/Graphic/Qmd/QmoInstance.h"
#include "tests/Xellib/Source/Graphic/Qmd/MotionTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

using TestSupport::QmoWriter;
using W = TestSupport::QmoWriter;

namespace {

// A root walking 2 units along z and turning 0.01 rad per frame, keyed on frames 0 to 60 of a 60-frame
// motion, under a hip that does not move.
std::vector<std::uint8_t> walk() {
    QmoWriter w;
    w.kind(W::kKey8).frames(61);
    w.node("hip").key(W::kTy, 0, 1.0f);
    w.node("ido").ramp(W::kTz, 0.0f, 2.0f).ramp(W::kRy, 0.0f, 0.01f);
    auto image = w.frames(60).build();
    return image;
}

// What the engine's caller does with root motion: moves and turns its game object.
struct GameObject {
    float x = 0.0f;
    float z = 0.0f;
    float heading = 0.0f;
    void take(const Xellib::CQmoMovable& movable) {
        x += movable.getDeltaTranslation().x;
        z += movable.getDeltaTranslation().z;
        heading += movable.getDeltaRotation().y;
    }
};

struct Walker {
    explicit Walker(Xellib::CQmo& motion) : matrices(4, Xellib::Matrix44::identity()) {
        instance.construct(4, nullptr);
        instance.setMatrices(matrices.data());
        // The movable is attached before the motion is bound, and the tests read its root index
        // straight after construction.
        instance.setMovable(&movable);
        instance.bindMotion(&motion);
    }
    void step(float dt) {
        instance.update(dt);
        // Take exactly once after each update: the object adds the deltas up, so a second take
        // would count the same movement twice.
        object.take(movable);
    }
    std::vector<Xellib::Matrix44> matrices;
    Xellib::CQmoInstance instance;
    Xellib::CQmoMovable movable;
    GameObject object;
};

struct Bound : MotionTest::Bound<Xellib::CQmo> {
    // EXPECT is used because gtest's ASSERT macros cannot stand in a constructor; a failed bind is
    // reported and the test runs on.
    Bound() : MotionTest::Bound<Xellib::CQmo>(walk()) { EXPECT_EQ(result, 0); }
};

} // namespace

TEST(CQmoMovable, HandsTheRootsMovementOverEachFrame) {
    Bound b;
    Walker w(b.motion);
    EXPECT_EQ(w.movable.getRootIndex(), 1);
    for (int frame = 0; frame < 20; ++frame) {
        w.step(1.0f);
        // The object stands where the root was at the frame just evaluated.
        EXPECT_FLOAT_EQ(w.object.z, 2.0f * frame);
        EXPECT_NEAR(w.object.heading, 0.01f * frame, 1e-5f);
        EXPECT_EQ(w.movable.getDeltaTranslation().w, 1.0f);
    }
    // Twenty steps evaluate frames 0 to 19, so the last root position is 2 * 19 = 38.
    EXPECT_FLOAT_EQ(w.movable.getPreviousTranslation().z, 38.0f);
    EXPECT_EQ(w.movable.getPreviousRotation().x, 0.0f);
}

TEST(CQmoMovable, AWrapAddsTheWayToTheEndAndFromTheLoopStart) {
    Bound b;
    Walker w(b.motion);
    w.instance.setLoopStart(10.0f);
    w.instance.setFrame(59.0f);
    // Frame 59 is reached by a jump and yields no movement. The advance then passes the end: 59 +
    // 2.5 = 61.5 is 1.5 past 60 and lands at 10 + 1.5 = 11.5.
    w.step(2.5f);
    EXPECT_FLOAT_EQ(w.movable.getDeltaTranslation().z, 0.0f);
    EXPECT_FLOAT_EQ(w.instance.getFrame(), 11.5f);
    w.step(1.0f);
    // (end 120 - 118 at frame 59) + (22 at frame 11 - 20 at the loop start).
    EXPECT_FLOAT_EQ(w.movable.getDeltaTranslation().z, 4.0f);
    EXPECT_NEAR(w.movable.getDeltaRotation().y, 0.02f, 1e-5f);
    w.step(1.0f);
    EXPECT_FLOAT_EQ(w.movable.getDeltaTranslation().z, 2.0f);
}

TEST(CQmoMovable, ARootMissingFromTheMotionStaysAtRest) {
    Bound b;
    Walker w(b.motion);
    w.movable.setRootName("nope");
    w.movable.onMotionChanged(w.instance);
    EXPECT_EQ(w.movable.getRootIndex(), -1);
    for (int i = 0; i < 3; ++i) {
        w.step(1.0f);
    }
    const Xellib::Vector4 d = w.movable.getDeltaTranslation();
    EXPECT_EQ(d.x, 0.0f);
    EXPECT_EQ(d.z, 0.0f);
    EXPECT_EQ(d.w, 1.0f);
    EXPECT_EQ(w.movable.getDeltaRotation().y, 0.0f);
    w.movable.setRootName("hip");
    w.movable.onMotionChanged(w.instance);
    EXPECT_EQ(w.movable.getRootIndex(), 0);
}

TEST(CQmoMovable, ExpandedMotionsTurnTheSameWayAfterAJump) {
    Bound b;
    // The division drops a remainder, so one more matrix keeps the block at least as large as
    // asked for. Declared before the motion, the table also outlives it.
    std::vector<Xellib::Matrix44> table(
        Xellib::QmoExpand::computeBlockSize(b.image.data(), b.image.size()) / sizeof(Xellib::Matrix44) + 1);
    Xellib::QmoExpand expanded;
    ASSERT_EQ(expanded.construct(b.image.data(), b.image.size(), table.data()), 0);
    Walker plain(b.motion);
    Walker fast(expanded);
    for (Walker* w : {&plain, &fast}) {
        w->instance.setFrame(30.0f);
        w->step(1.0f);
        w->step(1.0f);
    }
    // A jump re-seeds from the root's own pose: no turn on the jump, then the motion's own turn.
    EXPECT_NEAR(plain.object.heading, 0.01f, 1e-5f);
    EXPECT_NEAR(fast.object.heading, plain.object.heading, 1e-5f);
    EXPECT_FLOAT_EQ(fast.object.z, plain.object.z);
    Xellib::Vector4 a{};
    Xellib::Vector4 c{};
    plain.instance.getNodeRotation(a, 1, 40.0f);
    fast.instance.getNodeRotation(c, 1, 40.0f);
    EXPECT_NEAR(a.y, 0.4f, 1e-6f);
    EXPECT_NEAR(c.y, a.y, 1e-6f);
}
