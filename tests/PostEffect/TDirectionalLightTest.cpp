#include "PostEffect/TDirectionalLight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Common/EffectLightChanged.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/ShadowMap.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/support/GraphicsDevice.h"

namespace {

using Xellib::Matrix44;
using Xellib::Vector4;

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

Matrix44 rotationXY(float x, float y) {
    Matrix44 rx = Matrix44::identity();
    rx.m[1][1] = std::cos(x);
    rx.m[1][2] = -std::sin(x);
    rx.m[2][1] = std::sin(x);
    rx.m[2][2] = std::cos(x);
    Matrix44 ry = Matrix44::identity();
    ry.m[0][0] = std::cos(y);
    ry.m[0][2] = std::sin(y);
    ry.m[2][0] = -std::sin(y);
    ry.m[2][2] = std::cos(y);
    Matrix44 m;
    Xellib::multiplyMatrix(m, ry, rx);
    return m;
}

class DirectionalLightTask : public EngineTest::EngineFixture {
protected:
    TestSupport::GraphicsDevice gpu;
};

TEST_F(DirectionalLightTask, FirstMakesTheShadowingSunAndLeavesTheConstantUnset) {
    TDirectionalLight task;
    EXPECT_EQ(task.LightComponent(), nullptr);
    EXPECT_FALSE(task.FollowCamera());
    EXPECT_EQ(task.first(), Xellib::Task::Idle);
    CDirectionalLightComponent* light = task.LightComponent();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(manager->getDirectionalLight(), light);
    EXPECT_STREQ(light->getClassName(), "CDirectionalLightComponent");
    EXPECT_TRUE(light->hasClassHash(Xellib::hashName("CDirectionalLightComponent")));
    EXPECT_EQ(light->getShadowMap().getImpl()->getWidth(), 3072u);
    EXPECT_EQ(light->getShadowMap().getImpl()->getHeight(), 3072u);
    EXPECT_FALSE(light->getShadowMap().getImpl()->isVariance());
    EXPECT_EQ(light->getShadowMap().getImpl()->getBlurSigma(), 1.0f);
    EXPECT_EQ(light->getShadowFar(), 50.0f);
    EXPECT_EQ(light->getShadowBias(), 0.001f);
    EXPECT_TRUE(light->getShadowWarp());
    Matrix44 world;
    light->readWorldMatrix(world);
    const float s = 1.0f / std::sqrt(3.0f);
    expectDirection(Vector4{world.m[0][2], world.m[1][2], world.m[2][2], 0.0f}, -s, -s, s);

    const float sentinel[4] = {7, 7, 7, 7};
    Xellib::ConstantEngine::getInstance()->setFloat4Constant(Xellib::hashName("LightDirection"), sentinel);
    manager->draw(0);
    EXPECT_EQ(lightDirectionConstant(), (std::vector<float>{7, 7, 7, 7})) << "unset before the first update";

    task.SetRotation(rotationXY(0.3f, 0.5f));
    EXPECT_EQ(task.update(), task.state());
    manager->draw(0);
    const Vector4 published = task.LightDirection();
    EXPECT_EQ(lightDirectionConstant(), (std::vector<float>{published.x, published.y, published.z, 1.0f}));

    // A second first replaces the light.
    task.first();
    EXPECT_NE(task.LightComponent(), light);
    EXPECT_TRUE(manager->isDeleted(light));
}

TEST_F(DirectionalLightTask, PublishesTheReversedLightAxisAndFlagsOnlyRealChanges) {
    TDirectionalLight task;
    task.first();
    const Matrix44 rotation = rotationXY(0.3f, 0.5f);
    task.SetRotation(rotation);
    TakeEffectLightChanged();
    task.update();
    Matrix44 world;
    task.LightComponent()->readWorldMatrix(world);
    const Vector4 published = task.LightDirection();
    expectDirection(published, -world.m[0][2], -world.m[1][2], -world.m[2][2]);
    EXPECT_NEAR(-rotation.m[0][2], published.x, 1e-5f);
    EXPECT_EQ(published.w, 1.0f);
    EXPECT_EQ(std::memcmp(&LastLightDirection(), &published, sizeof published), 0);
    EXPECT_TRUE(TakeEffectLightChanged());

    task.update();
    EXPECT_FALSE(TakeEffectLightChanged()) << "the same direction again";
    task.SetRotation(rotationXY(0.3f, 0.6f));
    task.update();
    EXPECT_TRUE(TakeEffectLightChanged());
}

// The light shines along the axis the rotation turns +z to; the constant points back at the light.
TEST_F(DirectionalLightTask, ATurnedLightPublishesTheWayBackAlongItsRotation) {
    TDirectionalLight task;
    task.first();
    constexpr float kQuarter = 1.57079633f;
    const struct {
        const char* name;
        float pitch;
        float yaw;
        Vector4 shines;
    } cases[] = {{"yaw +90", 0.0f, kQuarter, {1.0f, 0.0f, 0.0f, 0.0f}},
                 {"yaw -90", 0.0f, -kQuarter, {-1.0f, 0.0f, 0.0f, 0.0f}},
                 {"pitch +90", kQuarter, 0.0f, {0.0f, -1.0f, 0.0f, 0.0f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        task.SetRotation(rotationXY(c.pitch, c.yaw));
        task.update();
        Matrix44 world;
        task.LightComponent()->readWorldMatrix(world);
        expectDirection(Vector4{world.m[0][2], world.m[1][2], world.m[2][2], 0.0f}, c.shines.x, c.shines.y,
                        c.shines.z);
        expectDirection(task.LightDirection(), -c.shines.x, -c.shines.y, -c.shines.z);
    }
}

TEST_F(DirectionalLightTask, ACameraRelativeLightKeepsItsDirectionOnScreen) {
    Xellib::Camera camera;
    camera.setViewMode(1);
    manager->setLayerCamera(&camera, 1, true);
    TDirectionalLight task;
    task.first();
    task.SetFollowCamera(true);
    task.SetRotation(rotationXY(0.0f, 0.4f)); // a level light, turned off the view axis
    Vector4 first;
    for (const float yaw : {0.0f, 0.7f, -1.9f}) {
        SCOPED_TRACE(yaw);
        camera.setPosition({10.0f * std::sin(yaw), 0.0f, 10.0f * std::cos(yaw), 1.0f});
        camera.update(1.0f);
        task.update();
        const Vector4 d = task.LightDirection();
        Vector4 onScreen;
        Xellib::transformDirection(onScreen, camera.getViewMatrix(), {d.x, d.y, d.z, 0.0f});
        if (yaw == 0.0f) {
            first = onScreen;
        } else {
            expectDirection(onScreen, first.x, first.y, first.z);
        }
    }

    // Without a layer-1 camera the light matrix stands in world space.
    manager->clearLayerCamera(1);
    manager->clearLayerCamera(2);
    task.SetRotation(Matrix44::identity());
    task.update();
    expectDirection(task.LightDirection(), 0.0f, 0.0f, -1.0f);
}

TEST_F(DirectionalLightTask, DestroyingTheTaskRemovesItsLight) {
    auto task = std::make_unique<TDirectionalLight>();
    task->first();
    task->update();
    task.reset();
    manager->deleteQueued();
    EXPECT_EQ(manager->getDirectionalLight(), nullptr);
    manager->draw(0); // the constant's callback went with the task
}

} // namespace
