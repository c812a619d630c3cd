/*
 * Checks the camera component by running it inside an engine arena and comparing the resulting
 * framework camera with values worked out by hand. A typical test takes a camera from the fixture,
 * sets its position, follow target or work fields, calls update and reads back eye, target and
 * lens. Smoothing is on by default, so tests that need exact positions after one update switch
 * smoothEye and smoothTarget off first, while a playing motion places the camera directly. The
 * motion tests share one generated shot that is linear in the frame, so a position tells which
 * frame was shown. The fixture lists the components it makes, and a test that deletes one of them
 * takes it off that list first.
 */
#include "Runtime/Private/Obj/Component/Camera/Camera.h"

#include "Platform/Rand.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "SampleGame/Writers/Qmd2Writer.h"
#include "SampleGame/Writers/QmoWriter.h"
#include "Xellib/Source/Graphic/Qmd/Qcm.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/Graphic/Qmd/Qmo.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/Xellib/Source/Graphic/Qmd/MotionTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using XelEngine::Component::Camera;
using XelEngine::Component::CameraMotionParam;
using XelEngine::Component::CameraPose;
using XelEngine::Component::CameraWork;
using XelEngine::Component::ComponentBase;
using Xellib::Vector4;
using W = TestSupport::QmoWriter;
using BoundQcm = MotionTest::Bound<Xellib::CQcm>;

// Eye moving along x by 0.5 a frame at height 2, target moving along z from 10 down by 1 a frame, lens
// at 10 mm with a 1-inch aperture (a wide field of view, far from the camera's default).
std::vector<std::uint8_t> shot(std::int16_t frames) {
    W w;
    w.kind(W::kKey8).frames(frames).camera(16.0f / 9.0f, 0.5f, 800.0f, 1.0f, 25.4f);
    // At frame n the eye is (n / 2, 2, 0) and the target (0, 0, 10 - n), so frame 5 gives (2.5, 2,
    // 0) and (0, 0, 5). The expected values of the motion tests are built on this, and changing a
    // ramp changes them all.
    w.node("camera").ramp(W::kTx, 0.0f, 0.5f).key(W::kTy, 0, 2.0f);
    w.node("target").ramp(W::kTz, 10.0f, -1.0f);
    // The 10 mm focal length is written as 0.1 here; kShotFov has to be changed together with it.
    w.node("lens").key(W::kTz, 0, 0.1f);
    return w.build();
}

// The full angle is 2 x atan(aperture / (2 x focal length)). One inch is 25.4 mm, so the ratio is
// 25.4 / (2 x 10) = 1.27 and the angle about 1.81 radians.
const float kShotFov = 2.0f * std::atan2(25.4f, 20.0f);

// Leaves w out of the comparison, so a test that cares about w has to check it separately.
void expectNear(const Vector4& v, float x, float y, float z, float tolerance = 1e-4f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

class CameraTest : public EngineTest::ArenaFixture {
protected:
    Camera* camera() {
        auto* c = XelEngine::createComponent<Camera>(true);
        // Cameras go to the back of the list, so the newest one is the element that pop_back
        // removes in the follow test.
        created.push_back(c);
        return c;
    }
    ComponentBase* node(const Vector4& at) {
        ComponentBase* c = nullptr;
        // The new component comes back through c, which is null until this call has filled it.
        XelEngine::createComponentBase(manager.get(), c, false);
        c->setLocalPosition(at);
        created.insert(created.begin(), c); // parents go last
        return c;
    }
};

TEST_F(CameraTest, StartsFreeOneUnitBehindWithItsMotionInstanceInEngineMemory) {
    Camera* c = camera();
    EXPECT_STREQ(c->getClassName(), "Camera");
    EXPECT_TRUE(c->hasClassHash(Xellib::hashName("ComponentBase")));
    EXPECT_EQ(c->work().mode, CameraWork::kModeFree);
    EXPECT_EQ(c->work().eyeRate, 0.3f);
    EXPECT_EQ(c->work().followOffset.w, 1.0f);
    expectNear(c->getLocalPosition(), 0.0f, 0.0f, -1.0f);
    EXPECT_EQ(c->getCamera().getViewMode(), 1);
    EXPECT_EQ(c->motionInstance().getNodeCount(), 8);
    XelEngine::EngineMemory::Block block{};
    ASSERT_TRUE(memory.findBlock(c->motionInstance().getMatrices(), block));
    // The owner is recorded as the address of the ComponentBase part, so the pointer is converted
    // to the base before it becomes an integer; the two addresses need not be equal for a derived
    // class.
    EXPECT_EQ(block.owner, reinterpret_cast<std::uintptr_t>(static_cast<ComponentBase*>(c)));
}

// Each step e of the smoothing moves by min(e x rate, 1) of the way: 2.5 at 0.3 is 0.75, 0.45, 0.15.
TEST_F(CameraTest, SmoothingStepsTheEyeAndTargetTowardsWhereTheyFollow) {
    // The factors are written out rather than computed, one per whole or partial step left: 5.0
    // counts down 5, 4, 3, 2, 1, which at 0.3 gives 1.5 and 1.2, both capped at 1, then 0.9, 0.6
    // and 0.3. A step of zero has no factors, so the eye and target must stay where they were.
    const struct {
        float step;
        float rate;
        std::vector<float> factors;
    } cases[] = {
        {2.5f, 0.3f, {0.75f, 0.45f, 0.15f}},
        {1.0f, 0.3f, {0.3f}},
        {5.0f, 0.3f, {1.0f, 1.0f, 0.9f, 0.6f, 0.3f}},
        {0.0f, 0.3f, {}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.step);
        Camera* c = camera();
        c->work().eyeRate = t.rate;
        c->work().targetRate = t.rate;
        c->setLocalPosition({10.0f, 0.0f, 0.0f, 1.0f});
        c->setFollowTarget({0.0f, 0.0f, 20.0f, 1.0f}); // free mode keeps it
        c->update(t.step);
        float eye = 0.0f;    // the last eye starts at the origin
        float target = 0.0f; // the framework camera's default target
        // Replays the smoothing by hand. For the 2.5 case the eye goes 7.5, then 7.5 x 0.55 + 4.5
        // = 8.625, then 8.625 x 0.85 + 1.5 = 8.83125, and the target follows at twice that.
        for (float g : t.factors) {
            eye = eye * (1.0f - g) + 10.0f * g;
            target = target * (1.0f - g) + 20.0f * g;
        }
        expectNear(c->getCamera().getPosition(), eye, 0.0f, 0.0f);
        expectNear(c->getCamera().getTarget(), 0.0f, 0.0f, target);
        // The last eye is the smoothed position, not the component's own, because the next update
        // continues from it.
        expectNear(c->getLastEye(), eye, 0.0f, 0.0f);
    }
    Camera* c = camera();
    // The two switches are independent: with only the target's off, the target jumps to 20 while
    // the eye still covers 0.3 of its 10 units.
    c->work().smoothTarget = 0;
    c->setLocalPosition({10.0f, 0.0f, 0.0f, 1.0f});
    c->setFollowTarget({0.0f, 0.0f, 20.0f, 1.0f});
    c->update(1.0f);
    expectNear(c->getCamera().getPosition(), 3.0f, 0.0f, 0.0f);
    expectNear(c->getCamera().getTarget(), 0.0f, 0.0f, 20.0f);
    c->work().smoothEye = 0;
    c->update(1.0f);
    expectNear(c->getCamera().getPosition(), 10.0f, 0.0f, 0.0f);
}

TEST_F(CameraTest, FollowsItsParentAndLooksAtIt) {
    ComponentBase* parent = node({5.0f, 0.0f, 0.0f, 1.0f});
    Camera* c = camera();
    // Junk values, so that the zeros checked after attaching prove that attachChild resets the
    // offset.
    c->work().followOffset = {9.0f, 9.0f, 9.0f, 9.0f};
    parent->attachChild(c);
    EXPECT_EQ(c->work().mode, CameraWork::kModeFollowParent);
    expectNear(c->work().followOffset, 0.0f, 0.0f, 0.0f);
    c->work().smoothEye = 0;
    c->work().smoothTarget = 0;
    c->update(1.0f);
    // The eye is the parent's position plus the camera's default local position (0, 0, -1).
    expectNear(c->getCamera().getPosition(), 5.0f, 0.0f, -1.0f);
    expectNear(c->getCamera().getTarget(), 5.0f, 0.0f, 0.0f);
    Vector4 forward = c->impl().worldAxes[0];
    expectNear(forward, 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(c->getCamera().getViewMatrix().m[2][2], -1.0f, 1e-5f); // view z points back at the eye

    // Offsets: forward along the line to the parent, up along the camera's up, side along d x up.
    c->work().followOffset = {2.0f, 3.0f, 4.0f, 0.0f};
    c->update(1.0f);
    // The direction d is +Z and up is +Y, so d x up is -X. The offset's x of 2 therefore moves the
    // target to 5 - 2, its y of 3 goes up and its z of 4 goes forward.
    expectNear(c->getFollowTarget(), 5.0f - 2.0f, 3.0f, 4.0f);

    parent->detachChild(c);
    EXPECT_EQ(c->work().mode, CameraWork::kModeFree);
    // Detaching keeps the last follow target, offset included, so the view does not jump.
    expectNear(c->getFollowTarget(), 3.0f, 3.0f, 4.0f);
    created.pop_back(); // detached: deleted on its own
    delete c;
}

TEST_F(CameraTest, AxisModeLooksAlongItsOwnAxes) {
    Camera* c = camera();
    c->setLocalPosition({1.0f, 2.0f, 3.0f, 1.0f});
    c->setLocalRotation({0.0f, 1.5707964f, 0.0f, 1.0f}); // +Z turns to +X
    c->setAxisMode();
    EXPECT_EQ(c->work().mode, CameraWork::kModeOwnAxes);
    // The target lies one unit ahead along the turned forward axis, (1, 2, 3) + (1, 0, 0), and is
    // already set before any update.
    expectNear(c->getFollowTarget(), 2.0f, 2.0f, 3.0f);
    c->work().smoothTarget = 0;
    c->work().smoothEye = 0;
    c->update(1.0f);
    expectNear(c->getCamera().getTarget(), 2.0f, 2.0f, 3.0f);
    expectNear(c->getCamera().getUp(), 0.0f, 1.0f, 0.0f);
}

TEST_F(CameraTest, ServesItsLayersAndIsTheMainCameraOnLayerOne) {
    Camera* other = camera();
    Camera* c = camera();
    c->setLocalPosition({4.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(manager->getMainCameraComponent(), nullptr);
    other->addLayer(3);
    c->addLayer(1);
    c->addLayer(1);
    EXPECT_EQ(c->getLayers(), std::vector<int>{1});
    // No update has run and setting the position does not move the last eye, so it is addLayer
    // that brings it to the camera. Smoothing then starts from there instead of from the origin.
    expectNear(c->getLastEye(), 4.0f, 0.0f, 0.0f);
    EXPECT_EQ(manager->getLayerCamera(1), &c->getCamera());
    // A camera added to layer 1 is returned for both 1 and 2, and the one added to layer 3 for 4,
    // so the numbers of addLayer and getLayerCamera do not match one to one.
    EXPECT_EQ(manager->getLayerCamera(2), &c->getCamera());
    EXPECT_EQ(manager->getLayerCamera(4), &other->getCamera());
    ComponentBase* plain = node({0.0f, 0.0f, 0.0f, 1.0f});
    plain->registerClassName("Camera"); // named like one, but no camera component
    EXPECT_EQ(manager->getCameras(), (std::vector<ComponentBase*>{other, c}));
    EXPECT_EQ(manager->getMainCameraComponent(), c);
    other->addLayer(1);
    // The camera added to layer 1 last takes it over from the earlier one.
    EXPECT_EQ(manager->getMainCameraComponent(), other);
    manager->setLayerCamera(nullptr, 1, false);
    EXPECT_EQ(manager->getMainCameraComponent(), nullptr);
    // Layer 1 was just emptied, so c takes it again; otherwise the null checks after the delete
    // would not show that the destructor clears its entries.
    c->addLayer(1);
    created.erase(std::find(created.begin(), created.end(), c));
    delete c;
    EXPECT_EQ(manager->getLayerCamera(1), nullptr);
    EXPECT_EQ(manager->getLayerCamera(2), nullptr);
    EXPECT_EQ(manager->getLayerCamera(4), &other->getCamera());
}

// A negative cycle count c gives max(1, whole part of duration / 7 x |c|) oscillations.
TEST_F(CameraTest, ShakeOscillatesItsCycleCountAlongTheCameraAxesThenStops) {
    const struct {
        float count;
        float duration;
        int cycles;
    } cases[] = {{-2.0f, 35.0f, 10}, {-0.1f, 35.0f, 1}, {3.0f, 35.0f, 3}, {-2.0f, 3.0f, 1}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.count);
        Camera* c = camera();
        // Smoothing would make the eye lag behind the shake offset and spoil the count of swings.
        c->work().smoothEye = 0;
        c->work().smoothTarget = 0;
        c->setFollowTarget({0.0f, 0.0f, 10.0f, 1.0f}); // looks along +Z from (0, 0, -1)
        c->startShake({0.0f, 0.0f, 10.0f, 0.0f}, t.duration, {0.0f, 0.0f, t.count, 0.0f},
                      CameraWork::kShakeEye, "LinerUpper");
        EXPECT_EQ(c->work().shakeCycles.z, static_cast<float>(t.cycles));
        int risings = 0;
        bool above = false;
        // Quarter steps cover exactly the duration: 35 x 4 = 140 updates, or 14 samples for each
        // of 10 cycles.
        for (int frame = 0; frame < static_cast<int>(t.duration * 4.0f); ++frame) {
            c->update(0.25f);
            const Vector4 eye = c->getCamera().getPosition();
            EXPECT_NEAR(eye.x, 0.0f, 1e-4f);
            EXPECT_NEAR(c->getCamera().getTarget().z, 10.0f, 1e-4f) << "the target is not shaken";
            const float offset = eye.z + 1.0f;
            if (!above && offset > 1e-3f) {
                ++risings;
            }
            // The state only flips beyond 0.001 on either side and is kept in between, so rounding
            // noise around zero is not counted as another swing.
            above = offset > 1e-3f ? true : offset < -1e-3f ? false : above;
        }
        EXPECT_EQ(risings, t.cycles);
        EXPECT_EQ(c->work().shakeState, 0);
        c->update(1.0f);
        EXPECT_NEAR(c->getCamera().getPosition().z, -1.0f, 1e-5f);
    }
}

TEST_F(CameraTest, ShakeWithRandomSignsAndWithoutDuration) {
    Crt::srand(11);
    // Draws the number that startShake is expected to draw, then seeds again so that it gets the
    // same one. This holds only while nothing between the second srand and startShake calls rand.
    const int r = Crt::rand() % 7;
    Crt::srand(11);
    Camera* c = camera();
    c->startShake({-1.0f, 2.0f, -3.0f, 4.0f}, 10.0f, {1.0f, 1.0f, 1.0f, 1.0f}, CameraWork::kShakeRandomSigns,
                  "LinerUpper");
    const Vector4& a = c->work().shakeAmplitude;
    // Bits 4, 2 and 1 choose the signs of x, y and z, a set bit meaning positive; 5 would give 1,
    // -2, 3. The signs passed in are dropped, and w is left alone.
    EXPECT_EQ(a.x, (r & 4) != 0 ? 1.0f : -1.0f);
    EXPECT_EQ(a.y, (r & 2) != 0 ? 2.0f : -2.0f);
    EXPECT_EQ(a.z, (r & 1) != 0 ? 3.0f : -3.0f);
    EXPECT_EQ(a.w, 4.0f);

    c->work().smoothEye = 0;
    // Replaces the shake of duration 10 that is still pending. With a duration of zero a single
    // update must end it, with no division by zero showing up in the eye.
    c->startShake({1.0f, 1.0f, 1.0f, 0.0f}, 0.0f, {1.0f, 1.0f, 1.0f, 0.0f}, 3, "LinerUpper");
    c->update(1.0f);
    EXPECT_EQ(c->work().shakeState, 0);
    const Vector4 eye = c->getCamera().getPosition();
    EXPECT_FALSE(Xellib::isVectorNaN(eye));
    expectNear(eye, 0.0f, 0.0f, -1.0f);
}

TEST_F(CameraTest, ACameraMotionDrivesEyeTargetAndFieldOfViewFromTheComponent) {
    BoundQcm m(shot(10));
    ASSERT_EQ(m.result, 0);
    Camera* c = camera();
    c->setLocalPosition({100.0f, 0.0f, 0.0f, 1.0f});
    const float defaultFov = c->getCamera().getFov();
    CameraMotionParam p;
    p.startFrame = 2.0f;
    p.speed = 2.0f;
    c->playCameraMotion(&m.motion, p);
    EXPECT_EQ(c->work().motion, &m.motion);
    EXPECT_FALSE(c->motionInstance().isLoop());
    // An update shows the current frame first and advances by step x speed afterwards, so the
    // start frame 2 is seen, then 4 and 6.
    for (int frame = 2; frame < 8; frame += 2) {
        c->update(1.0f);
        expectNear(c->getCamera().getPosition(), 100.0f + 0.5f * frame, 2.0f, 0.0f);
        expectNear(c->getCamera().getTarget(), 100.0f, 0.0f, 10.0f - frame);
        expectNear(c->getCamera().getUp(), 0.0f, 1.0f, 0.0f);
        EXPECT_NEAR(c->getCamera().getFov(), kShotFov, 1e-5f);
        EXPECT_EQ(c->getRotateOrder(), ComponentBase::rotateXZY);
        expectNear(c->getLocalRotation(), 0.0f, 0.0f, 0.0f); // no turning while a motion plays
    }
    EXPECT_NE(c->work().motion, nullptr);
    // This update runs into the end: the motion's last eye with the saved lens.
    c->update(1.0f);
    EXPECT_EQ(c->work().motion, nullptr);
    EXPECT_NEAR(c->getCamera().getFov(), defaultFov, 1e-6f);
    // Frame 8 is shown, 100 + 8 / 2 = 104, and the advance to 10 reaches the length of the shot.
    expectNear(c->getCamera().getPosition(), 104.0f, 2.0f, 0.0f);
}

TEST_F(CameraTest, AMotionBlendsInFromThePreviousViewLensIncluded) {
    BoundQcm m(shot(40));
    ASSERT_EQ(m.result, 0);
    Camera* c = camera();
    c->setLocalPosition({0.0f, 0.0f, 0.0f, 1.0f});
    // The view to blend from is the framework camera's, so it is set directly and before the
    // motion starts.
    c->getCamera().setPosition({-10.0f, 0.0f, 0.0f, 1.0f});
    c->getCamera().setTarget({0.0f, 0.0f, 0.0f, 1.0f});
    const float savedFov = c->getCamera().getFov();
    const float savedAspect = c->getCamera().getAspect();
    CameraMotionParam p;
    p.blendInTime = 10.0f;
    c->playCameraMotion(&m.motion, p);
    CameraPose pose;
    c->evaluateCameraMotion(pose, 5.0f); // frame 0, nothing blended in yet
    expectNear(pose.eye, -10.0f, 0.0f, 0.0f);
    EXPECT_NEAR(pose.fov, savedFov, 1e-6f);
    c->evaluateCameraMotion(pose, 5.0f); // frame 5, halfway
    // The weight is 5 / 10. The shot's eye at frame 5 is (2.5, 2, 0), so x is -3.75 and y is 1;
    // the target is halfway between 0 and 5.
    expectNear(pose.eye, (-10.0f + 2.5f) / 2.0f, 1.0f, 0.0f);
    expectNear(pose.target, 0.0f, 0.0f, 2.5f);
    EXPECT_NEAR(pose.fov, (savedFov + kShotFov) / 2.0f, 1e-5f);
    EXPECT_NEAR(pose.aspect, (savedAspect + 16.0f / 9.0f) / 2.0f, 1e-5f);
    // The step passed here only affects later calls; the frame shown comes from the two earlier
    // steps of 5.
    c->evaluateCameraMotion(pose, 1.0f); // frame 10: 10 frames of time have passed
    expectNear(pose.eye, 5.0f, 2.0f, 0.0f);
    EXPECT_NEAR(pose.fov, kShotFov, 1e-6f);
    EXPECT_NEAR(pose.nearZ, 0.5f, 1e-6f);
    EXPECT_NEAR(pose.farZ, 800.0f, 1e-3f);
    EXPECT_LE(c->work().blendLeft, 0.0f);
}

TEST_F(CameraTest, KeepAtEndLeavesTheCameraWhereTheMotionEnded) {
    BoundQcm m(shot(4));
    ASSERT_EQ(m.result, 0);
    Camera* c = camera();
    c->setLocalPosition({10.0f, 0.0f, 0.0f, 1.0f});
    CameraMotionParam p;
    p.keepAtEnd = 1;
    c->playCameraMotion(&m.motion, p);
    // Four updates show frames 0 to 3, and the fourth ends the motion. The last frame is therefore
    // 3, with the eye at 10 + 1.5 and the target at z = 10 - 3.
    for (int frame = 0; frame < 4; ++frame) {
        c->update(1.0f);
    }
    EXPECT_EQ(c->work().motion, nullptr);
    EXPECT_NEAR(c->getCamera().getFov(), kShotFov, 1e-5f) << "the motion's lens stays";
    // Local position := last eye - world position, follow target := last target.
    expectNear(c->getLocalPosition(), 11.5f - 10.0f, 2.0f, 0.0f);
    expectNear(c->getFollowTarget(), 10.0f, 0.0f, 7.0f);
}

TEST_F(CameraTest, AFollowedMotionTakesItsFrameFromTheModelAnimationWhileItLives) {
    BoundQcm m(shot(40));
    ASSERT_EQ(m.result, 0);
    TestSupport::Qmd2Writer skeleton;
    skeleton.joint("root", {0.0f, 0.0f, 0.0f}, -1);
    const std::vector<std::uint8_t> modelImage = skeleton.build();
    Xellib::CQmd2 model;
    ASSERT_EQ(model.construct(modelImage.data(), modelImage.size(), nullptr, nullptr), 1);
    MotionTest::Bound<Xellib::CQmo> body(W().frames(60).node("root").key(W::kTx, 0, 0.0f).build());
    ASSERT_EQ(body.result, 0);
    // Made without the fixture's list, so the test owns it and can delete it while the camera is
    // still playing.
    auto* anim = XelEngine::createComponent<XelEngine::Component::ModelAnim>(true);
    anim->setModel(&model, nullptr, 0);
    anim->setMotion(&body.motion);
    XelEngine::Component::MotionParam play;
    play.currentFrame = 12.0f;
    play.loop = 1;
    anim->setMotionParam(play);
    ASSERT_EQ(anim->getFrame(), 12.0f);

    Camera* c = camera();
    c->setLocalPosition({0.0f, 0.0f, 0.0f, 1.0f});
    CameraMotionParam p;
    p.follow = 1;
    p.frameSource = anim;
    p.startFrame = 30.0f; // not used when following
    c->playCameraMotion(&m.motion, p);
    for (int i = 0; i < 2; ++i) {
        c->update(5.0f); // the source's frame, however long the step
        // Frame 12 puts the eye at 12 / 2 = 6; the start frame of 30 would have given 15. The
        // animation is not updated here, so both passes see the same frame.
        expectNear(c->getCamera().getPosition(), 6.0f, 2.0f, 0.0f);
    }
    delete anim; // gone mid-shot: the motion goes on by its own clock from where it was
    c->update(5.0f);
    // The first update on its own clock still shows the kept frame 12 and only then advances by 5,
    // so the next one shows frame 17 with the eye at 8.5.
    expectNear(c->getCamera().getPosition(), 6.0f, 2.0f, 0.0f);
    c->update(5.0f);
    expectNear(c->getCamera().getPosition(), 8.5f, 2.0f, 0.0f);
}

} // namespace
