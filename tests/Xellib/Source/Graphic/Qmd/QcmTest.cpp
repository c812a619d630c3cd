/*
 * Checks camera motions from the raw image up to the playing instance. One writer builds the shot
 * used throughout, with eye, target and lens as nodes 0, 1 and 2, and the tests bind it to a
 * motion, evaluate it directly or play it through an instance. The field of view has two sources:
 * construction takes it from the camera block, and evaluating the lens node replaces it. Many
 * expectations depend on which of the two has happened last.
 */
#include "Xellib/Source/Graphic/Qmd/Qcm.h"

#include "SampleGame/Writers/QmoWriter.h"
#include "Xellib/Source/Graphic/Qmd/QcmInstance.h"
#include "tests/Xellib/Source/Graphic/Qmd/MotionTestHelpers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

using MotionTest::identityRecords;
using TestSupport::QmoWriter;
using W = TestSupport::QmoWriter;

namespace {

// Eye moving along x (0.5 a frame) and rising to y = 3 halfway, target moving along z, lens at 35 mm;
// extra nodes beyond the three a camera uses when asked.
QmoWriter shot(std::int16_t frames, int extraNodes = 0) {
    QmoWriter w;
    w.kind(W::kKey8).frames(frames).camera(16.0f / 9.0f, 0.1f, 500.0f, 1.0f, 25.4f);
    w.node("camera")
        .ramp(W::kTx, 0.0f, 0.5f)
        .key(W::kTy, 0, 1.0f)
        .key(W::kTy, frames / 2, 3.0f)
        .key(W::kTy, frames - 1, 2.0f);
    w.node("target").ramp(W::kTz, 10.0f, -1.0f);
    w.node("lens").key(W::kTz, 0, 0.35f);
    for (int i = 0; i < extraNodes; ++i) {
        // The far-off x of 1000 would show at once if an extra node were counted into the eye's
        // extents.
        w.node("extra" + std::to_string(i)).key(W::kTx, 0, 1000.0f);
    }
    return w;
}

using Bound = MotionTest::Bound<Xellib::CQcm>;

} // namespace

TEST(CQcm, FieldOfViewFromTheCameraBlockThenTheLens) {
    Bound b(shot(20).build());
    ASSERT_EQ(b.result, 0);
    EXPECT_EQ(b.copy.size(), b.image.size());
    EXPECT_NEAR(b.motion.getFieldOfView(), 2.0f * std::atan(0.5f), 1e-6f);
    EXPECT_NEAR(b.motion.getFieldOfView(), 0.9273f, 1e-4f);
    EXPECT_FLOAT_EQ(b.motion.getAspect(), 16.0f / 9.0f);
    EXPECT_FLOAT_EQ(b.motion.getNear(), 0.1f);
    EXPECT_FLOAT_EQ(b.motion.getFar(), 500.0f);
    EXPECT_FLOAT_EQ(b.motion.getAperture(), 25.4f);
    // The image itself is left as it was: the word at 10 still names the camera block.
    EXPECT_EQ(b.copy[10], 64);
    auto records = identityRecords(3);
    std::vector<Xellib::Matrix44> out(3);
    // Passing three nodes brings the lens into the evaluation. Its 0.35 becomes a focal length of
    // 0.35 * 200 = 70, so the angle drops from 0.9273 to 2 * atan(25.4 / 70) = 0.6962.
    b.motion.evaluate(records.data(), 3, out.data(), 4.0f, false, false);
    EXPECT_NEAR(b.motion.getFieldOfView(), 2.0f * std::atan2(25.4f, 70.0f), 1e-6f);
    EXPECT_NEAR(b.motion.getFieldOfView(), 0.6962f, 1e-4f);
}

TEST(CQcm, ExtentsCoverTheEyeOverEveryFrameForAnyNodeCount) {
    for (int extra : {0, 5}) {
        SCOPED_TRACE(extra);
        Bound b(shot(20, extra).build());
        ASSERT_EQ(b.result, 0);
        EXPECT_EQ(b.motion.getNodeCount(), 3 + extra);
        const Xellib::Vector4& e = b.motion.getExtents();
        // Extents are the largest value on each axis: x peaks in the last frame at 19 * 0.5 = 9.5,
        // while y peaks halfway at 3 and ends at 2, so looking at the last frame alone would not
        // do.
        EXPECT_FLOAT_EQ(e.x, 9.5f);
        EXPECT_FLOAT_EQ(e.y, 3.0f);
        EXPECT_FLOAT_EQ(e.z, 0.0f);
        EXPECT_EQ(e.w, 1.0f);
        // Extents are taken without touching the construction field of view.
        EXPECT_NEAR(b.motion.getFieldOfView(), 0.9273f, 1e-4f);
    }
    // With no frames there is nothing to take a maximum of, so the extents keep their starting
    // value.
    Bound empty(shot(0).build());
    ASSERT_EQ(empty.result, 0);
    EXPECT_EQ(empty.motion.getExtents().x, -FLT_MAX);
}

TEST(CQcm, RefusesImagesWithoutAUsableCameraBlock) {
    QmoWriter::Offsets at;
    const auto good = shot(10).build(&at);
    // Overwrites one 16-bit word in a fresh copy of the good image, so each patched case breaks a
    // single field.
    const auto patched = [&](std::size_t offset, std::uint16_t value) {
        auto image = good;
        std::memcpy(image.data() + offset, &value, 2);
        return image;
    };
    QmoWriter plainWriter;
    plainWriter.frames(2).node("n");
    const struct {
        const char* name;
        std::vector<std::uint8_t> image;
    } cases[] = {
        {"plain motion", plainWriter.build()},
        {"wrong magic", patched(0, 0x4D51)},
        {"camera block outside", patched(10, 0xFFF0)},
        {"sub-header outside", patched(4, 0xFFF0)},
        {"cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 100)},
        {"cut in the keys", std::vector<std::uint8_t>(good.begin(), good.end() - 2)},
        {"negative node count", patched(at.clip + 2, 0xFFFF)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Xellib::CQcm inPlace;
        // A null destination asks for binding in place, and the loop below repeats the refusal
        // with a separate copy.
        EXPECT_EQ(inPlace.construct(c.image.data(), c.image.size(), nullptr), -1);
        EXPECT_FALSE(inPlace.isBound());
        const std::uint64_t size = Xellib::CQcm::computeImageSize(c.image.data(), c.image.size());
        // A damaged header can yield a size of zero or a huge one, so a copy is allocated only for
        // sizes below 1 MiB.
        if (size > 0 && size < (1u << 20)) {
            std::vector<std::uint8_t> copy(static_cast<std::size_t>(size));
            Xellib::CQcm copied;
            EXPECT_EQ(copied.construct(c.image.data(), c.image.size(), copy.data()), -1);
        }
    }
}

TEST(CQcmInstance, HandsTheCameraItsEyeTargetUpAndLens) {
    Bound b(shot(20).build());
    ASSERT_EQ(b.result, 0);
    Xellib::CQcmInstance instance;
    instance.construct(8, nullptr);
    instance.bindCameraMotion(&b.motion);
    // Each update poses first and advances afterwards, so the first pass sees frame 0 and the
    // fifth sees frame 4, with the eye at x = 2 and the target at z = 6.
    for (int frame = 0; frame < 5; ++frame) {
        instance.update(1.0f);
        Xellib::Vector4 eye;
        Xellib::Vector4 target;
        Xellib::Vector4 up;
        instance.getPosition(eye);
        instance.getTarget(target);
        instance.getUp(up);
        EXPECT_FLOAT_EQ(eye.x, 0.5f * frame);
        // The height key at frame 0 holds until the next one at frame 10, so y stays at 1 here and
        // does not blend towards 3.
        EXPECT_FLOAT_EQ(eye.y, 1.0f);
        EXPECT_EQ(eye.w, 1.0f);
        EXPECT_FLOAT_EQ(target.z, 10.0f - frame);
        EXPECT_FLOAT_EQ(up.y, 1.0f);
        // Position is a point with w = 1, while up is a direction with w = 0, which a translation
        // leaves unchanged.
        EXPECT_EQ(up.w, 0.0f);
    }
    EXPECT_NEAR(instance.getFieldOfView(), 0.6962f, 1e-4f);
    EXPECT_FLOAT_EQ(instance.getFar(), 500.0f);
    EXPECT_FLOAT_EQ(instance.getExtents()->x, 9.5f);
    // Plain-motion operations leave a camera instance alone.
    std::vector<Xellib::Matrix44> elsewhere(8);
    Xellib::Matrix44* own = instance.getMatrices();
    instance.setMatrices(elsewhere.data());
    instance.bindMotion(&b.motion);
    EXPECT_EQ(instance.getMatrices(), own);
    EXPECT_FALSE(instance.hasMotion());
    // An empty handle is rejected before anything changes, so the camera motion bound earlier
    // remains.
    EXPECT_THROW(instance.bindCameraMotionResource({}), std::domain_error);
    EXPECT_EQ(instance.getCameraMotion(), &b.motion);
}

TEST(CQcmInstance, RestartsAtTheLoopStartOrStopsAtTheEnd) {
    Bound b(shot(120).build());
    ASSERT_EQ(b.result, 0);
    Xellib::CQcmInstance instance;
    instance.construct(3, nullptr);
    instance.bindCameraMotion(&b.motion);
    EXPECT_EQ(instance.getEndFrame(), -1.0f);
    // 119.5 + 1 = 120.5 lies past the 120 frames, and the restart goes to exactly 0 without
    // carrying the excess over.
    instance.setFrame(119.5f);
    instance.update(1.0f);
    EXPECT_EQ(instance.getFrame(), 0.0f);
    EXPECT_TRUE(instance.hasReachedEnd());
    instance.setEndFrame(0.0f);
    instance.setFrame(100.0f);
    instance.update(30.0f);
    EXPECT_EQ(instance.getFrame(), 0.0f);
    // With looping off the frame is clamped: 49 + 3 = 52 becomes the end frame 50, and the
    // instance stops.
    instance.setEndFrame(50.0f);
    instance.setLoop(false);
    instance.setFrame(49.0f);
    instance.update(3.0f);
    EXPECT_EQ(instance.getFrame(), 50.0f);
    EXPECT_TRUE(instance.isStopped());
}

TEST(CQcmInstance, FewerNodesThanTheLensKeepTheFieldOfView) {
    Bound b(shot(10).build());
    ASSERT_EQ(b.result, 0);
    Xellib::CQcmInstance instance;
    // The block size is in bytes, and a vector of matrices supplies storage with the right
    // alignment.
    std::vector<Xellib::Matrix44> block(Xellib::CQcmInstance::blockSize(2) / sizeof(Xellib::Matrix44));
    // Room for two nodes covers eye and target but leaves out the lens at index 2, so the angle
    // from the camera block stays in force.
    instance.construct(2, block.data());
    instance.bindCameraMotion(&b.motion);
    instance.update(1.0f);
    EXPECT_NEAR(instance.getFieldOfView(), 0.9273f, 1e-4f);
    Xellib::Vector4 target;
    instance.getTarget(target);
    EXPECT_FLOAT_EQ(target.z, 10.0f);
}
