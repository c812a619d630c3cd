#include "Game/Camera/CameraZoom.h"

#include "Common/TimeScaleComponent.h"
#include "Game/Camera/GameCamera.h"
#include "Game/Camera/PlayerCamera.h"
#include "Runtime/Private/System/WorldManager.h"
#include "tests/Game/Camera/CameraFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace CameraTest;

constexpr float kFrame = 1.0f / 60.0f;

class CameraZoomTest : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        CTimeScaleComponent::TimeScaleFactor() = 1.0f;
        CTimeScaleComponent::BaseTimeScale() = 1.0f;
    }
    void TearDown() override {
        CTimeScaleComponent::TimeScaleFactor() = 1.0f;
        CameraFixture::TearDown();
    }

    // Steps of one frame until the phase changes; the number of steps taken.
    static int framesIn(CameraZoom& zoom, float step) {
        const CameraZoom::Phase phase = zoom.phase;
        int frames = 0;
        while (zoom.phase == phase && frames < 1000) {
            zoom.Step(step);
            ++frames;
        }
        return frames;
    }
};

TEST_F(CameraZoomTest, TheDefaultZoomGoesInInTenFramesAndOutInTwenty) {
    CGameCamera camera;
    const float start = camera.getFov();
    CameraZoom& zoom = CameraZoom::Global();
    zoom.camera = &camera;
    CameraZoom::Start(CameraZoomParam{});
    EXPECT_EQ(zoom.phase, CameraZoom::Phase::In);
    EXPECT_EQ(std::fabs(zoom.roll), 0.03f);
    EXPECT_EQ(framesIn(zoom, kFrame), 10);
    EXPECT_EQ(zoom.weight, 1.0f);
    EXPECT_FLOAT_EQ(camera.getFov(), 1.38f);
    // The hold runs in the slowed world's time.
    EXPECT_FLOAT_EQ(XelEngine::WorldManager::getInstance()->params()->worldTimeScale, 0.1f);
    EXPECT_EQ(framesIn(zoom, kFrame * 0.1f), 20);
    EXPECT_EQ(framesIn(zoom, kFrame), 20);
    EXPECT_EQ(zoom.phase, CameraZoom::Phase::Idle);
    EXPECT_EQ(camera.getFov(), start);
    zoom.camera = nullptr;
}

TEST_F(CameraZoomTest, WeightFollowsAHalfSineAndShortTimesTakeOneFrame) {
    CGameCamera camera;
    CameraZoom& zoom = CameraZoom::Global();
    zoom.camera = &camera;
    CameraZoomParam request;
    request.inTime = 1.0f;
    CameraZoom::Start(request);
    zoom.Step(0.25f);
    EXPECT_NEAR(zoom.weight, 0.1464466f, 1e-6f);
    zoom.Step(0.25f);
    EXPECT_NEAR(zoom.weight, 0.5f, 1e-6f);

    for (const float time : {0.0f, -1.0f}) {
        request.inTime = time;
        CameraZoom::Start(request);
        EXPECT_EQ(zoom.rate, 60.0f);
    }
    zoom.camera = nullptr;
}

TEST_F(CameraZoomTest, ARestartKeepsTheFirstStartFieldOfView) {
    CGameCamera camera;
    const float start = camera.getFov();
    CameraZoom& zoom = CameraZoom::Global();
    zoom.camera = &camera;
    CameraZoom::Start(CameraZoomParam{});
    zoom.Step(kFrame * 5.0f);
    ASSERT_NE(camera.getFov(), start);
    CameraZoom::Start(CameraZoomParam{});
    EXPECT_EQ(zoom.startFieldOfView, start);
    EXPECT_EQ(zoom.weight, 0.0f);
    zoom.camera = nullptr;
}

TEST_F(CameraZoomTest, TimeScaleNeedsAPositiveScaleAndTime) {
    float* scale = &XelEngine::WorldManager::getInstance()->params()->worldTimeScale;
    StartTimeScale(0.0f, 1.0f);
    StartTimeScale(0.5f, 0.0f);
    EXPECT_EQ(*scale, 1.0f);
    EXPECT_TRUE(manager->getComponents("ComponentBase").empty());

    StartTimeScale(0.5f, 1.0f);
    EXPECT_EQ(*scale, 0.5f);
    EXPECT_EQ(CTimeScaleComponent::TimeScaleFactor(), 0.5f);
}

TEST_F(CameraZoomTest, AtFullWeightTheEyeIsPulledToTheRangeFromTheFocus) {
    TPlayerCamera camera;
    const Vector4 focus{0, 1, 0, 1};
    camera.state.current.focus = focus;
    run(camera, 70);
    CameraZoomParam request;
    request.inTime = 0.0f;
    request.waitTime = 10.0f;
    CameraZoom::Start(request);
    camera.update(); // the pose at weight 0; the step brings the weight to 1
    EXPECT_EQ(CameraZoom::Global().weight, 1.0f);
    camera.update();
    const Vector4 eye = camera.GameCamera().getPosition();
    expectNear(camera.GameCamera().getTarget(), focus);
    const float dx = eye.x - focus.x;
    const float dy = eye.y - focus.y;
    const float dz = eye.z - focus.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 1.6f, 1e-4f);
}

TEST_F(CameraZoomTest, AZoomAfterTheCameraTaskEndedReachesNoCamera) {
    {
        TPlayerCamera camera;
        CameraZoom::Start(CameraZoomParam{});
    }
    CameraZoom& zoom = CameraZoom::Global();
    EXPECT_EQ(zoom.camera, nullptr);
    EXPECT_EQ(zoom.phase, CameraZoom::Phase::Idle);
    CameraZoom::Start(CameraZoomParam{});
    for (int i = 0; i < 40; ++i) {
        zoom.Step(kFrame);
    }
    EXPECT_EQ(zoom.phase, CameraZoom::Phase::Idle);
}

} // namespace
