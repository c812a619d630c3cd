/*
 * Checks how a directional light task turns its rotation, and optionally a camera, into a light
 * direction. The task has no light component until its first update, which creates one and
 * registers it with the component manager. Later updates reuse that light and recompute the
 * direction from the current settings. The shader constant lags behind: it changes when the
 * manager draws, not when the task updates.
 */
#include "Game/Presentation/TDirectionalLight.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Private/Obj/Component/Light/DirectionalLightComponent.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/support/GraphicsDevice.h"

namespace {

using Xellib::Matrix44;
using Xellib::Vector4;

// Copies the constant's four floats out, so a result taken before a draw can be compared with one
// taken after it.
std::vector<float> lightDirectionConstant() {
    const Xellib::ConstantEngine* engine = Xellib::ConstantEngine::getInstance();
    const void* value = engine->valueOf(engine->indexOf(Xellib::hashName("LightDirection"), 2));
    float v[4];
    std::memcpy(v, value, sizeof v);
    return {v[0], v[1], v[2], v[3]};
}

void expectDirection(const Vector4& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
}

// Light angles (90, 0): a quarter turn about x.
Matrix44 tiltedDown() {
    // The direction is read from column 2, so moving the 1 there from row 2 to row 1 as -1 turns
    // +z into (0, -1, 0), straight down.
    Matrix44 m = Matrix44::identity();
    m.m[1][1] = 0.0f;
    m.m[1][2] = -1.0f;
    m.m[2][1] = 1.0f;
    m.m[2][2] = 0.0f;
    return m;
}

class DirectionalLightTask : public EngineTest::EngineFixture {
protected:
    TestSupport::GraphicsDevice gpu;
};

TEST_F(DirectionalLightTask, FirstUpdateCreatesTheLightAndTurnsItByTheRotation) {
    TDirectionalLight task;
    EXPECT_EQ(task.LightComponent(), nullptr);
    EXPECT_FALSE(task.FollowCamera());
    expectDirection(task.LightDirection(), 0.0f, 0.0f, 1.0f);

    task.SetRotation(tiltedDown());
    EXPECT_EQ(task.update(), Xellib::Task::Running);
    XelEngine::Component::DirectionalLightComponent* light = task.LightComponent();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(manager->getDirectionalLight(), light);
    Matrix44 world;
    light->readWorldMatrix(world);
    // The light's own world matrix must agree with the direction the task reports, so its column 2
    // is checked as well.
    expectDirection(Vector4{world.m[0][2], world.m[1][2], world.m[2][2], 0.0f}, 0.0f, -1.0f, 0.0f);
    expectDirection(task.LightDirection(), 0.0f, -1.0f, 0.0f);

    // The constant follows when the next frame's drawing starts.
    EXPECT_EQ(lightDirectionConstant(), (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
    manager->draw(0);
    const std::vector<float> published = lightDirectionConstant();
    EXPECT_NEAR(published[1], -1.0f, 1e-6f);
    // The fourth component was 1 before the draw; the published direction carries 0 there.
    EXPECT_EQ(published[3], 0.0f);

    task.update();
    EXPECT_EQ(task.LightComponent(), light) << "one light for the task's life";
}

TEST_F(DirectionalLightTask, FollowingTheCameraTurnsTheRotationWithIt) {
    Xellib::Camera camera; // at (10, 0, 0) looking back at the origin along -x
    camera.setViewMode(1);
    camera.setPosition(Vector4{10.0f, 0.0f, 0.0f, 1.0f});
    camera.update(1.0f);
    TDirectionalLight task;
    task.SetFollowCamera(true);
    task.update();
    // No layer-1 camera: the rotation alone.
    expectDirection(task.LightDirection(), 0.0f, 0.0f, 1.0f);

    // The camera sits at x = 10 and looks along -x, so its back axis is +x and the unrotated light
    // (0, 0, 1) becomes (1, 0, 0).
    manager->setLayerCamera(&camera, 1, true);
    task.update();
    // Light +z on the camera's back axis.
    expectDirection(task.LightDirection(), 1.0f, 0.0f, 0.0f);
    // Straight down has no horizontal part, so the level camera's turn leaves it unchanged.
    task.SetRotation(tiltedDown());
    task.update();
    expectDirection(task.LightDirection(), 0.0f, -1.0f, 0.0f);

    // The camera stays registered on layer 1, so the return to +z shows that the flag alone
    // decides whether it counts.
    task.SetFollowCamera(false);
    task.SetRotation(Matrix44::identity());
    task.update();
    expectDirection(task.LightDirection(), 0.0f, 0.0f, 1.0f);
}

TEST_F(DirectionalLightTask, DestroyingTheTaskRemovesItsLight) {
    auto task = std::make_unique<TDirectionalLight>();
    task->update();
    task.reset();
    // Deleted components wait in the manager's queue, so it is emptied before the manager is asked
    // for its light.
    manager->deleteQueued();
    EXPECT_EQ(manager->getDirectionalLight(), nullptr);
    manager->draw(0); // the constant's callback went with the task
}

} // namespace
