/*
 * Checks that the 2D camera maps a 1920 by 1080 space centred on the origin onto the view with y
 * pointing down, and that its updates leave this mapping alone. Both tests create the camera,
 * drive it and hand it back to the fixture's manager for deletion. The corner checks run before
 * and after an update, so a step that moved the view would show.
 */
#include "Game/Presentation/C2DCamera.h"

#include "Xellib/Source/System/HashName.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

namespace {

using Xellib::Vector4;

class C2DCameraTest : public EngineTest::ArenaFixture {
protected:
    static Vector4 clipOf(const Xellib::Camera& camera, float x, float y) {
        Vector4 clip;
        // There is no divide by w here, so callers compare raw clip coordinates, which equal view
        // coordinates only while the projection leaves w at 1.
        Xellib::transformVector4(clip, camera.getViewProjection(), Vector4{x, y, 0.0f, 1.0f});
        return clip;
    }
    static void expectCorners(const Xellib::Camera& camera) {
        // The reference space's corners reach the view's corners; y grows downwards on the screen.
        const Vector4 bottomRight = clipOf(camera, 960.0f, 540.0f);
        EXPECT_NEAR(bottomRight.x, 1.0f, 1e-6f);
        EXPECT_NEAR(bottomRight.y, -1.0f, 1e-6f);
        const Vector4 topLeft = clipOf(camera, -960.0f, -540.0f);
        EXPECT_NEAR(topLeft.x, -1.0f, 1e-6f);
        EXPECT_NEAR(topLeft.y, 1.0f, 1e-6f);
        const Vector4 centre = clipOf(camera, 0.0f, 0.0f);
        EXPECT_GT(centre.z, 0.0f);
        EXPECT_LT(centre.z, 1.0f);
    }
};

TEST_F(C2DCameraTest, MapsTheReferenceSpaceOntoTheViewWithYDown) {
    C2DCamera* camera = C2DCamera::Create();
    EXPECT_STREQ(camera->getUserName(), "C2DCamera");
    EXPECT_STREQ(camera->getClassName(), "Camera");
    EXPECT_TRUE(camera->hasClassHash(Xellib::hashName("Camera")));
    expectCorners(camera->getCamera());
    camera->addLayer(3);
    EXPECT_EQ(manager->getLayerCamera(3), &camera->getCamera());
    // Only layer 3 was added, yet layer 4 answers with this camera too.
    EXPECT_EQ(manager->getLayerCamera(4), &camera->getCamera());

    // Its own steps keep the same view.
    camera->update(1.0f);
    expectCorners(camera->getCamera());
    manager->deleteComponent(camera);
}

TEST_F(C2DCameraTest, StepsWithoutTimeAndIgnoresThePause) {
    C2DCamera* camera = C2DCamera::Create();
    EXPECT_EQ(camera->getPauseGroupBits() & 1u, 1u);
    camera->startShake({1, 1, 1, 1}, 10.0f, {1, 1, 1, 1}, 3, "");
    camera->update(2.0f);
    EXPECT_EQ(camera->work().shakeElapsed, 0.0f) << "slow motion or not, its time stands still";
    manager->deleteComponent(camera);
}

} // namespace
